#!/usr/bin/env python3
# SPDX-License-Identifier: ISC
"""Writes the fuzz targets' seed corpora into corpus/<target>/.

Each seed is a small, valid-looking input in the target's own input format
(described at the top of each fuzz_<target>.cpp); the fuzzers mutate from
there. Findings are added beside the seeds by hand (a descriptive name), and
this script leaves those alone.
"""
import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(bytes(data))


def record(name=b"Seed", values=None, controllers=None, terminate=True):
    """One 112-byte program record, as the effect stores and saves it."""
    values = values if values is not None else [0.5] * 17
    controllers = controllers if controllers is not None else [255] * 17
    field = name[:24] if not terminate else name[:23] + b"\0"
    field = field.ljust(24, b"\0")
    return field + struct.pack("<17f", *values) + bytes(controllers) + b"\0\0\0"


# --- chunk: mode byte (bit 0 program, bits 1-4 program, bits 5-6 pins), chunk
bank = b"".join(record(b"Program %d" % p, [p / 11.0] * 17) for p in range(12))
write("chunk", "bank_valid", [0] + list(bank))
write("chunk", "program_valid_p3", [1 | 3 << 1] + list(record(b"Loaded", controllers=[7] + [255] * 16)))
damaged = record(b"NoTerminatorInThisName!!", [math.nan, math.inf, -math.inf, -1.0, 2.0, 1e30] + [0.25] * 11,
                 [7, 200, 128, 0] + [255] * 13, terminate=False)
write("chunk", "program_damaged_mono", [1 | 0x20] + list(damaged))
write("chunk", "bank_one_byte_short", [0 | 0x40] + list(bank[:-1]))
write("chunk", "empty", [0x60])

# --- midi: pin byte, then operations (see fuzz_midi.cpp)
def cc(controller, value, channel=0):
    return [0, 0xB0 | channel, controller, value]  # kind 0: MIDI

learn_and_move = [0,
                  1, 3 + 2,                      # learn parameter 3
                  0, 2] + cc(7, 10) + cc(7, 11) + [  # controller 7 twice: bound
                  2, 64,                         # audio
                  0, 1] + cc(7, 127, 15) + [     # moves parameter 3, channel 16
                  3, 5 + 1,                      # program 5
                  1, 3 + 2, 1, 3 + 2,            # learn and cancel
                  2, 17]
write("midi", "learn_bind_move", learn_and_move)
odd_events = [3,                                 # mono in, mono out
              1, 2 + 2, 1, 5 + 2,                # learn 2, then 5 instead
              0, 5, 255, 0, 0, 0,                # null pointer
              254, 0xF0, 1, 2,                   # SysEx
              253, 9, 0xB0, 8, 1,                # an unknown event type
              0, 0x90, 60, 100,                  # note-on
              0, 0xBF, 8, 1,                     # controller 8 on channel 16
              0, 1] + cc(8, 2) + [
              4, 0, 4, 1,                        # negative count, null list
              5, 16 + 2, 127, 2, 16]
write("midi", "odd_events", odd_events)
# Finding: a list longer than the two pointers VstEvents declares was indexed
# through the declared array (undefined behaviour, caught by -fsanitize=bounds).
write("midi", "finding_list_longer_than_declared", [0, 0, 3] + cc(7, 1) + cc(8, 2) + cc(9, 3))

# --- dispatcher: pin byte, then calls (opcode, index+20, value+20, opt, pointer)
def call(opcode, index=0, value=0, opt=0, pointer=()):
    return [opcode, index + 20, value + 20, opt] + list(pointer)

session = [0]
session += call(45) + call(47) + call(48) + call(49)            # names, vendor version
session += call(10, opt=4)                                      # sample rate 48000
session += call(12, value=1)                                    # resume
session += call(2, value=5) + call(5) + call(29, index=11)      # program 5, names
session += call(51, pointer=[19] + list(b"receiveVstMidiEvent"))
session += call(4, pointer=[40] + list(b"A name far longer than twenty-four bytes"))
session += call(23, index=1)                                    # program chunk
session += call(24, index=1, pointer=[112 // 8, 112 % 8] + list(record(b"Set")))
session += call(7, index=14) + call(6, index=16) + call(8, index=17)
session += call(25, pointer=[2, 1, 0xB0, 7, 1, 1, 0xB0, 7, 2])
session += call(13) + call(19) + call(15)                       # editor rect, idle, close
session += call(1) + [0xC1, 0]                                  # close: a new effect follows
session += call(10, opt=10) + call(10, opt=1)                   # NaN, then 1 Hz
write("dispatcher", "host_session", session)
write("dispatcher", "mono_rates", [3] + call(10, opt=0) + call(10, opt=12) + call(10, opt=13) +
      call(11, value=-20) + call(12, value=1) + call(2, value=-20))

# --- preset: .fxp / .fxb files (big-endian headers)
def be(*ints):
    return struct.pack(">" + "i" * len(ints), *ints)


def cc4(text):
    return struct.unpack(">i", text)[0]


VRNL = cc4(b"VRNL")


def fxp_chunk(chunk, name=b"Seed"):
    body = be(cc4(b"FPCh"), 1, VRNL, 1100, 17) + name.ljust(28, b"\0") + be(len(chunk)) + chunk
    return be(cc4(b"CcnK"), len(body)) + body


def fxb_chunk(chunk, version=1, current=0):
    reserved = (be(current) + bytes(124)) if version == 2 else bytes(128)
    body = be(cc4(b"FBCh"), version, VRNL, 1100, 12) + reserved + be(len(chunk)) + chunk
    return be(cc4(b"CcnK"), len(body)) + body


def fxp_params(values, name=b"Params"):
    body = be(cc4(b"FxCk"), 1, VRNL, 1100, len(values)) + name.ljust(28, b"\0")
    body += struct.pack(">%df" % len(values), *values)
    return be(cc4(b"CcnK"), len(body)) + body


def fxb_params(programs):
    inner = b"".join(programs)
    body = be(cc4(b"FxBk"), 1, VRNL, 1100, len(programs)) + bytes(128) + inner
    return be(cc4(b"CcnK"), len(body)) + body


write("preset", "program.fxp", fxp_chunk(record(b"Seed")))
write("preset", "bank.fxb", fxb_chunk(bank))
write("preset", "bank_v2.fxb", fxb_chunk(bank, version=2, current=4))
write("preset", "params.fxp", fxp_params([0.5] * 17))
write("preset", "params_bank.fxb", fxb_params([fxp_params([0.1] * 17), fxp_params([0.9] * 17)]))
write("preset", "truncated.fxb", fxb_chunk(bank)[:200])
# A user's program file whose values are damaged and whose controllers are bound.
write("preset", "program_nan_bound.fxp",
      fxp_chunk(record(b"Bound", values=[math.nan] * 17, controllers=[7] * 17), b"Bound"))

# --- text_entry: parameter selector (index + 1), maximum length, caller's float, text
def entry(index, text, max_length=8, callers=0.0):
    return [index + 1, max_length] + list(struct.pack("<f", callers)) + list(text)


for name, index, text in [("linear", 0, b"0.3"), ("decibel", 5, b" -6.5 dB"),
                          ("note_value", 7, b"1/8 T"), ("sync_rate", 14, b"1/16 T "),
                          ("integer_wide", 18, b"99999999999"), ("midi_note", 12, b"C#3"),
                          ("position", 10, b"1500"), ("nan", 3, b"nan"),
                          ("undefined", 21, b"0.5")]:
    write("text_entry", name, entry(index, text))
write("text_entry", "callers_nan_long", entry(4, b"x", 20, math.nan))

# --- lv2_state: selected program, then entries of key (0 bank, 1 program,
# else foreign), type (0 Chunk, 1 Int, 2 Float, else String), 16-bit size, bytes
def state_entry(key, type_, data):
    return bytes([key, type_]) + struct.pack("<H", len(data)) + bytes(data)


seed_bank = b"".join(record(b"Seed %d" % p, [0.5] * 17, [255] * 16 + [p]) for p in range(12))
write("lv2_state", "session_valid",
      b"\x03" + state_entry(0, 0, seed_bank) + state_entry(1, 1, struct.pack("<i", 7)))
write("lv2_state", "preset_program_only", b"\x01" + state_entry(1, 1, struct.pack("<i", 5)))
write("lv2_state", "bank_truncated",
      b"\x02" + state_entry(0, 0, seed_bank[:-1]) + state_entry(1, 1, struct.pack("<i", 2)))
write("lv2_state", "bank_without_program", b"\x00" + state_entry(0, 0, seed_bank))
write("lv2_state", "program_out_of_range",
      b"\x00" + state_entry(0, 0, seed_bank) + state_entry(1, 1, struct.pack("<i", 12)))
write("lv2_state", "program_as_float", b"\x04" + state_entry(1, 2, struct.pack("<f", 3.0)))
write("lv2_state", "foreign_state", b"\x05" + state_entry(2, 3, b"another plug-in\0"))
write("lv2_state", "bank_out_of_range_values",
      b"\x06" + state_entry(0, 0, record(b"NaN", [math.nan, 2.0, -1.0] + [0.25] * 14, [0] * 17) * 12)
      + state_entry(1, 1, struct.pack("<i", 6)))
write("lv2_state", "empty", b"")
