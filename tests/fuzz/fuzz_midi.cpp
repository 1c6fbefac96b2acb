// SPDX-License-Identifier: ISC
// MIDI: arbitrary event lists into processEvents, interleaved with learn
// gestures, program and parameter changes and audio.
// Input: one pin byte (bit 0: second input, bit 1: second output
// unconnected), then operations, each an operation byte and its arguments:
//   0 event list: count (0..16), then per event a kind byte (255: null
//     pointer, 254: SysEx, 253: the kind byte as type, else MIDI) and three
//     MIDI bytes
//   1 learn gesture on a parameter index (byte - 2, so -2..253)
//   2 audio block of 0..64 frames
//   3 effSetProgram with (byte - 1)
//   4 damaged list: null, or a negative count
//   5 setParameter(byte - 2, byte / 127)
#include "fuzz_support.h"
#include "host/vst_event_list.h"

using namespace varnel::fuzz;

namespace {

constexpr int kMaxEvents = 16;

VstInt32 sendEvents(Lattice2& effect, VstEvents* list) {
  AEffect* e = effect.getAeffect();
  return static_cast<VstInt32>(e->dispatcher(e, effProcessEvents, 0, 0, list, 0.0f));
}

void sendList(Lattice2& effect, ByteReader& input) {
  const int count = input.u8() % (kMaxEvents + 1);
  varnel::host::VstEventList<kMaxEvents> list;
  for (int i = 0; i < count; ++i) {
    const uint8_t kind = input.u8();
    const VstInt32 type = kind == 254   ? VstInt32{kVstSysExType}
                          : kind == 253 ? VstInt32{input.u8()}
                                        : VstInt32{kVstMidiType};
    int data[3];
    for (int& b : data) b = input.u8();
    if (kind == 255)
      list.addNull();
    else
      list.add(data[0], data[1], data[2], 0, type);
  }
  check(sendEvents(effect, list.events()) == 1, "processEvents did not answer 1");
}

// A controller byte is a MIDI controller 0..127 or "none".
void checkBindings(Lattice2& effect) {
  const VstInt32 current = effect.getProgram();
  check(current >= 0 && current < Lattice2::kNumPrograms, "current program out of range");
  for (VstInt32 i = 0; i < Lattice2::kNumParams; ++i) {
    const uint8_t live = effect.controllerOf(i);
    const uint8_t stored = effect.program(current).controller(i);
    check(live <= 127 || live == Lattice2::kNoController, "live binding is not a controller");
    check(stored <= 127 || stored == Lattice2::kNoController, "stored binding is not a controller");
    check(live == stored, "live binding and the current program's byte disagree");
  }
  if (effect.isLearning()) {
    const VstInt32 learned = effect.learnedParameter();
    check(learned >= 0 && learned < Lattice2::kNumParams,
          "learning a parameter that does not exist");
  }
}

// The last controller seen while learning is process-wide: start every
// input from "none" so that a run does not depend on the inputs before it.
void forgetLastController(Lattice2& effect) {
  varnel::host::VstEventList<2> list;
  list.controlChange(99, 0).controlChange(99, 0);
  effect.toggleMidiLearn(0);
  sendEvents(effect, list.events());  // completes the learn at the first or second event
  effect.toggleMidiLearn(0);          // learn again, and cancel: the binding goes
  effect.toggleMidiLearn(0);
  check(!effect.isLearning() && effect.controllerOf(0) == Lattice2::kNoController,
        "could not reset the learn state");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ByteReader input(data, size);
  const uint8_t pins = input.u8();
  Lattice2& effect = EffectPool::take(!(pins & 1), !(pins & 2));
  forgetLastController(effect);
  AEffect* e = effect.getAeffect();

  while (!input.empty()) {
    switch (input.u8() % 6) {
      case 0:
        sendList(effect, input);
        break;
      case 1:
        effect.toggleMidiLearn(static_cast<VstInt32>(input.u8()) - 2);
        break;
      case 2:
        processBlock(effect, input.u8() % 65);
        break;
      case 3:
        e->dispatcher(e, effSetProgram, 0, static_cast<VstIntPtr>(input.u8()) - 1, nullptr, 0.0f);
        break;
      case 4: {
        const uint8_t how = input.u8();
        VstEvents list{};
        list.numEvents = -1 - how;
        check(sendEvents(effect, how & 1 ? nullptr : &list) == 1, "processEvents did not answer 1");
        break;
      }
      case 5: {
        const VstInt32 index = static_cast<VstInt32>(input.u8()) - 2;
        e->setParameter(e, index, static_cast<float>(input.u8()) / 127.0f);
        break;
      }
    }
    checkBindings(effect);
    checkParametersInRange(effect);
  }
  processBlock(effect, 33);
  return 0;
}
