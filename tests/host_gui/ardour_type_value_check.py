#!/usr/bin/env python3
# SPDX-License-Identifier: ISC
"""Typing a value into Varnel's editor inside Ardour 7, with real input.

Ardour (GUI, Dummy backend, under Xvfb) opens a session whose Varnel plug-in
window, the VST 2 build's or the LV2 bundle's, is listed as visible. Then,
as a user does, through XTEST: the plug-in window to the front, a right
click on the 1 kHz knob opens its menu, a click on "Type a value…" opens
the field below the knob, and the keys minus, 1, 2 and Return type -12 into
it. Each step is awaited on the screen: the menu, its lit first row, the
field, each typed key changing the field, the field gone after Return.
While the field is open the X input focus must be on the editor: it takes
the focus itself, so the X server hands it the keys and Ardour never sees
them (Ardour's keyboard toggle in the plug-in window stays as a new session
has it). After Return the focus must be back on the window that had it.

Then Ctrl+S in Ardour's main window, and what Ardour saved: in the current
program's record, 1 kHz must hold exactly the host value the parameter
layer gives for -12 dB (asked of `varnel preset save --set 1000Hz=-12`),
and so must Ardour's control of parameter 7 (VST 2); the LV2 port band_1000
holds -12 exactly, the value the user typed, as the host shows and saves it. Nothing else in any program, control
or port may change. Finally Ardour is asked to quit and must exit cleanly.

Pictures of the editor's header and top row of knobs with the menu open
(its first entry lit) and with -12 typed are saved in the work folder as
editor-knob-menu.png and editor-type-value.png, and copied to IMAGE_DIR
when it is given.

Usage: ardour_type_value_check.py KIND PLUGIN TOOL BITMAP_DIR [IMAGE_DIR],
where KIND is vst (PLUGIN: varnel.so) or lv2 (PLUGIN: the varnel.lv2
bundle) and TOOL is the varnel command. Exits 77 (skipped) when Ardour, its
Lua session tool, its scanner, Xvfb or XTEST is missing.
"""
import os
import shutil
import struct
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # no cache files in the source tree
import ardour_host as host  # noqa: E402
from ardour_host import fail  # noqa: E402

BAND_1000 = 7  # parameter index and LV2 port index
BAND_1000_SYMBOL = "band_1000"
TYPED = "-12"
KEYS = ((0x2D, "minus"), (0x31, "1"), (0x32, "2"))  # XK_minus, XK_1, XK_2

# In the editor's logical pixels. The knob's place is in the parameter table
# (55 x 54 knobs). Its menu opens at the knob's centre, where it fits, as a
# 4-pixel padding, an 18-pixel heading and a 20-pixel row per entry, the
# first "Type a value…". The field stands in place of the value readout,
# 96 x 18, centred 3 pixels below the knob.
KNOB = (306, 64)
KNOB_CENTRE = (KNOB[0] + 55 // 2, KNOB[1] + 54 // 2)
MENU_TOP = KNOB_CENTRE[1]
ENTRY_0 = (KNOB_CENTRE[0] + 40, MENU_TOP + 4 + 18 + 10)
FIELD = (KNOB_CENTRE[0] - 96 // 2, KNOB[1] + 54 + 3, 96, 18)  # left, top, width, height
# Where the menu is, and the field is not: right of the field.
MENU_ONLY = (FIELD[0] + FIELD[2] + 4, MENU_TOP + 4, 60, 60)
# Where the field is, and the menu is not: left of the knob's centre.
FIELD_ONLY = (FIELD[0], FIELD[1], KNOB_CENTRE[0] - FIELD[0] - 2, FIELD[3])
ENTRY_0_ROW = (KNOB_CENTRE[0] + 6, MENU_TOP + 4 + 18, 90, 20)
# The pictures for the README: the header and the top row of knobs, with
# what opens there.
CROP = (0, 0, 580, 204)  # left, top, width, height
STEP_SECONDS = 10  # for each step to show on the screen


def expected_value(tool, work):
    """The host value (a float32) the parameter layer gives 1 kHz for
    -12 dB: the value in a program file the tool saves with it."""
    path = os.path.join(work, "minus12.fxp")
    made = subprocess.run([tool, "preset", "save", path, "--set", "1000Hz=" + TYPED],
                          capture_output=True, text=True, timeout=60)
    if made.returncode != 0:
        fail("varnel preset save failed:\n" + made.stdout + made.stderr)
    data = open(path, "rb").read()
    # 'CcnK', size, 'FPCh', version, id, version, programs, a 28-byte
    # name, the chunk's size, then the program record.
    if data[0:4] != b"CcnK" or data[8:12] != b"FPCh" or \
            struct.unpack(">I", data[56:60])[0] != host.PROGRAM_SIZE:
        fail("%s is not a program file of one record" % path)
    at = 60 + host.VALUES_AT + 4 * BAND_1000
    return struct.unpack("<f", data[at:at + 4])[0]


def bits(value):
    return struct.pack("<f", value).hex()


def saved_state(kind, session_file):
    """(programs' values, current program, the host's values by parameter
    or port symbol) as Ardour saved them."""
    if kind == "vst":
        return host.vst_state(session_file)
    ports, programs, program = host.lv2_state(session_file)
    return programs, program, ports


def wait_until(what, done, seconds=STEP_SECONDS):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if done():
            return
        time.sleep(0.05)
    if not done():
        fail(what)


def click(x, where, button):
    x.move_pointer(*where)
    time.sleep(0.2)
    x.button(button, True)
    time.sleep(0.05)
    x.button(button, False)


def describe_focus(x, window):
    if window in (0, 1):
        return "none" if window == 0 else "PointerRoot"
    attributes = x.attributes(window)
    size = "%d x %d" % (attributes.width, attributes.height) if attributes else "gone"
    return "0x%x '%s' (%s)" % (window, x.name(window), size)


def main():
    if len(sys.argv) not in (5, 6) or sys.argv[1] not in ("vst", "lv2"):
        print(__doc__)
        return 2
    kind, plugin, tool, bitmaps = sys.argv[1], os.path.abspath(sys.argv[2]), sys.argv[3], \
        sys.argv[4]
    image_dir = sys.argv[5] if len(sys.argv) == 6 else None
    size = host.EDITOR_SIZE
    host.require(kind)
    if kind == "lv2" and not os.path.exists(os.path.join(plugin, "manifest.ttl")):
        fail("no LV2 bundle in " + plugin)
    began = time.monotonic()

    with host.Run("varnel-ardour-type-") as run:
        expected = expected_value(tool, run.work)
        env, session_file = host.prepare(run.work, kind, plugin)
        programs_before, program, values_before = saved_state(kind, session_file)
        if program != 0 or programs_before[0][BAND_1000] != 1.0:
            fail("the new session is at program %d with 1 kHz at %r, not program 0 at 1.0"
                 % (program, programs_before[0][BAND_1000]))
        x = run.start_x(env, xtest=True)
        env.pop("VARNEL_UI_SCALE", None)
        env.pop("GDK_SCALE", None)
        top, editor = host.open_editor(run, env, session_file, size)
        host.check_panel(x, editor, size, bitmaps)
        opened = time.monotonic()
        print("Ardour showed the editor %.0f s in" % (opened - began))

        # The user brings the plug-in window to the front; the pointer
        # starts off the knobs.
        x.focus(top)
        origin = x.origin(editor)
        if not origin:
            fail("cannot place Varnel's editor on the screen")

        def at(point):
            return origin[0] + point[0], origin[1] + point[1]

        def part(rect):
            return x.rgb(editor, *rect)

        # The panel as it stays while nothing happens: the same twice,
        # 200 ms apart (the knobs take the plug-in's values as it idles).
        x.move_pointer(*at((KNOB[0] - 30, KNOB[1] - 20)))

        def settled():
            first = part((0, 0) + size)
            time.sleep(0.2)
            return part((0, 0) + size) == first

        wait_until("the editor's panel kept changing", settled)
        panel = {rect: part(rect) for rect in (MENU_ONLY, FIELD_ONLY, FIELD, ENTRY_0_ROW)}

        click(x, at(KNOB_CENTRE), 3)
        wait_until("a right click on the 1 kHz knob opened no menu there",
                   lambda: part(MENU_ONLY) != panel[MENU_ONLY])
        unlit = part(ENTRY_0_ROW)
        x.move_pointer(*at(ENTRY_0))
        wait_until("the menu's first row did not light up under the pointer",
                   lambda: part(ENTRY_0_ROW) != unlit)
        shots = {"editor-knob-menu.png": x.pixels(editor, *size)}

        focus_before = x.input_focus()
        click(x, at(ENTRY_0), 1)
        wait_until("\"Type a value…\" opened no field below the knob",
                   lambda: part(MENU_ONLY) == panel[MENU_ONLY] and
                   part(FIELD_ONLY) != panel[FIELD_ONLY])
        ours = {editor} | set(x.descendants(editor))
        deadline = time.monotonic() + STEP_SECONDS
        while x.input_focus() not in ours and time.monotonic() < deadline:
            time.sleep(0.05)
        if x.input_focus() not in ours:
            fail("the field is open but the X input focus is on %s, not on the editor"
                 % describe_focus(x, x.input_focus()))
        print("the field is open and holds the X input focus (%s; before: %s)"
              % (describe_focus(x, x.input_focus()), describe_focus(x, focus_before)))

        for keysym, name in KEYS:
            shown = part(FIELD)
            x.key(keysym, True)
            x.key(keysym, False)
            wait_until("the key %s did not reach the field (X input focus: %s)"
                       % (name, describe_focus(x, x.input_focus())),
                       lambda: part(FIELD) != shown)
        shots["editor-type-value.png"] = x.pixels(editor, *size)
        x.key(host.XK_RETURN, True)
        x.key(host.XK_RETURN, False)
        # Back to the panel as it was: the pointer rests off the knobs, so
        # no readout takes the field's place.
        deadline = time.monotonic() + STEP_SECONDS
        while part(FIELD) != panel[FIELD] and time.monotonic() < deadline:
            time.sleep(0.05)
        if part(FIELD) != panel[FIELD]:
            host.write_png(os.path.join(run.work, "editor-after-return.png"),
                           x.pixels(editor, *size))
            fail("the field stayed open after Return (picture in %s)" % run.work)
        wait_until("after Return the X input focus stayed on %s, not back on %s"
                   % (describe_focus(x, x.input_focus()), describe_focus(x, focus_before)),
                   lambda: x.input_focus() == focus_before)
        typed = time.monotonic()
        print("typed %s and Return in %.1f s; the field closed and the focus went back"
              % (TYPED, typed - opened))

        for name, picture in shots.items():
            left, upper, width, height = CROP
            path = os.path.join(run.work, name)
            host.write_png(path, [row[left:left + width] for row in picture[upper:upper + height]])
            if image_dir:
                os.makedirs(image_dir, exist_ok=True)
                shutil.copy(path, os.path.join(image_dir, name))
        if image_dir:
            print("saved the pictures in", image_dir)

        # An LV2 port value reaches the plug-in through Ardour's queue: a
        # save that came first is made again.
        for attempt in range(5):
            host.save_session(x, session_file, run.work)
            programs, program, values = saved_state(kind, session_file)
            if programs[program][BAND_1000] != programs_before[0][BAND_1000]:
                break
        value = programs[program][BAND_1000]
        print("saved: program %d, 1 kHz normalized %.8f (%s; expected %.8f, %s)"
              % (program, value, bits(value), expected, bits(expected)))
        if program != 0:
            fail("the saved session is at program %d, not 0" % program)
        if bits(value) != bits(expected):
            fail("1 kHz holds %r, not %r, the host value of %s dB" % (value, expected, TYPED))
        moved = ["program %d parameter %d" % (p, i)
                 for p in range(host.PROGRAM_COUNT) for i in range(host.PARAMETER_COUNT)
                 if (p, i) != (0, BAND_1000) and
                 bits(programs[p][i]) != bits(programs_before[p][i])]
        if moved:
            fail("typing also changed %s" % ", ".join(moved))
        key = BAND_1000 if kind == "vst" else BAND_1000_SYMBOL
        host_value = values.get(key)
        print("Ardour's value of %s: %r" % (key, host_value))
        if kind == "vst":
            if host_value is None or bits(host_value) != bits(expected):
                fail("Ardour's control of parameter %d holds %r, not %r"
                     % (BAND_1000, host_value, expected))
        elif host_value != float(TYPED):
            fail("the session file holds port %s = %r, not %s" % (key, host_value, TYPED))
        others = sorted(k for k in set(values) | set(values_before)
                        if k != key and values.get(k) != values_before.get(k))
        if others:
            fail("typing also changed Ardour's values of %s" % others)

        status = run.finish(size)
        print("took %.0f s" % (time.monotonic() - began))
        return status


if __name__ == "__main__":
    sys.exit(main())
