#!/usr/bin/env python3
# SPDX-License-Identifier: ISC
"""A fast knob drag in Varnel's LV2 editor inside Ardour 7 keeps every pixel.

Ardour (GUI, Dummy backend, under Xvfb) opens a session whose Varnel LV2
plug-in window is listed as visible; Ardour embeds Varnel's own editor
through suil. The check makes sure that window holds our editor (580 x 521,
showing its panel) rather than Ardour's generic controls, then drags the
700 Hz knob down with real pointer events (XTEST): press on the knob, one
pixel down every STEP_MS milliseconds for 60 pixels, release. Then it saves
as a user does (focus Ardour's main window, Ctrl+S), waits for the session
file to be rewritten, and reads what Ardour saved: the plug-in's state (the
bank of program records) and the port values in the session file.

The knob moves 1/200 of its range per pixel, so from program 0's 1.0 the
drag must end at 0.700 in the current program's record, whatever the host
echoes back to the editor while the drag goes on. Nothing else in the
program may change. Finally Ardour is asked to quit and must exit cleanly.

Usage: ardour_lv2_drag_check.py LV2_BUNDLE_DIR BITMAP_DIR [STEP_MS]. Exits 77
(skipped) when Ardour, its Lua session tool, Xvfb or XTEST is missing.
"""
import os
import sys
import time

sys.dont_write_bytecode = True  # no cache files in the source tree
import ardour_host as host  # noqa: E402
from ardour_host import fail  # noqa: E402

BAND_700 = 6  # parameter index and LV2 port index
BAND_700_SYMBOL = "band_700"
KNOB_CENTRE = (218 + 55 // 2, 306 + 54 // 2)  # in the editor, from the parameter table
PIXELS = 60
PER_PIXEL = 1.0 / 200.0
TOLERANCE = 1e-4
START_TRIES = 3


def drag(x, editor, step):
    """Press on the knob, move down one pixel per step, release."""
    left, top = x.origin(editor)
    start_x, start_y = left + KNOB_CENTRE[0], top + KNOB_CENTRE[1]
    x.move_pointer(start_x, start_y)
    time.sleep(0.3)
    x.button(1, True)
    time.sleep(step)
    began = time.monotonic()
    for pixel in range(1, PIXELS + 1):
        x.move_pointer(start_x, start_y + pixel)
        # Against the clock, so the steps keep their pace however long
        # each request takes.
        delay = began + pixel * step - time.monotonic()
        if delay > 0:
            time.sleep(delay)
    x.button(1, False)
    return time.monotonic() - began


def main():
    if len(sys.argv) not in (3, 4):
        print(__doc__)
        return 2
    bundle, bitmaps = os.path.abspath(sys.argv[1]), sys.argv[2]
    step = (float(sys.argv[3]) if len(sys.argv) == 4 else 10.0) / 1000.0
    size = host.EDITOR_SIZE
    host.require("lv2")
    if not os.path.exists(os.path.join(bundle, "manifest.ttl")):
        fail("no LV2 bundle in " + bundle)

    with host.Run("varnel-ardour-lv2-") as run:
        env, session_file = host.prepare(run.work, "lv2", bundle)
        # Where the drag starts: the session as made holds program 0, whose
        # 700 Hz gain is at the top of its range.
        ports, programs, program = host.lv2_state(session_file)
        if program != 0 or programs[0][BAND_700] != 1.0:
            fail("the new session is at program %d with 700 Hz at %r, not program 0 at 1.0"
                 % (program, programs[0][BAND_700]))
        print("before: program 0, 700 Hz normalized %.6f, port %s = %r"
              % (programs[0][BAND_700], BAND_700_SYMBOL, ports.get(BAND_700_SYMBOL)))
        before = programs[0]

        x = run.start_x(env, xtest=True)
        editor = host.open_editor(run, env, session_file, size, START_TRIES)[1]
        host.check_panel(x, editor, size, bitmaps)

        took = drag(x, editor, step)
        print("dragged %d pixels down in %.3f s (%.0f ms a step)"
              % (PIXELS, took, step * 1000))
        time.sleep(1)  # the last port write reaches the plug-in
        host.save_session(x, session_file, run.work)

        ports, programs, program = host.lv2_state(session_file)
        value, port = programs[program][BAND_700], ports.get(BAND_700_SYMBOL)
        expected = before[BAND_700] - PIXELS * PER_PIXEL
        print("saved: program %d, 700 Hz normalized %.7f (expected %.7f), port %s = %r"
              % (program, value, expected, BAND_700_SYMBOL, port))
        if program != 0:
            fail("the saved session is at program %d, not 0" % program)
        if abs(value - expected) > TOLERANCE:
            fail("the drag of %d pixels ended at %.6f, not %.6f" % (PIXELS, value, expected))
        moved = [i for i in range(len(before)) if i != BAND_700 and programs[0][i] != before[i]]
        if moved:
            fail("the drag also changed parameters %s" % moved)
        if port is None or port >= 0.0:
            fail("the session file holds port %s = %r, not a cut" % (BAND_700_SYMBOL, port))

        return run.finish(size)


if __name__ == "__main__":
    sys.exit(main())
