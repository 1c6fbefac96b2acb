#!/usr/bin/env python3
# SPDX-License-Identifier: ISC
"""Choosing the editor's scale inside a real host: Ardour 7's GUI under Xvfb.

Opens the VST 2 build's editor in Ardour's plug-in window at 100 % (as
ardour_editor_check.py does), then, with real input through XTEST, right-
clicks the panel to open the scale menu and picks 200 %. Checks that
Ardour's plug-in window then holds a 1160 x 1042 editor showing the panel
drawn for that scale, that the choice was written to the user's settings
in the private home, and that Ardour still quits cleanly. Saves a picture
of Ardour's plug-in window in that state as editor-200.png in the check's
work folder and in IMAGE_DIR (made if missing).

Usage: ardour_scale_choice_check.py PLUGIN BITMAP_DIR IMAGE_DIR, where
PLUGIN is varnel.so. Exits 77 (skipped) when Ardour, its Lua session tool,
its scanner, Xvfb or XTEST is not available.
"""
import os
import shutil
import sys
import time

sys.dont_write_bytecode = True  # no cache files in the source tree
import ardour_host as host  # noqa: E402

# Where the menu is opened and where its 200 % entry is, in the editor's
# logical pixels (as tests/support/scale_menu.h: the panel between the low
# pass and bandwidth knobs, and the third row below the menu's heading).
MENU_AT = (60, 260)
ENTRY_200 = (MENU_AT[0] + 40, MENU_AT[1] + 4 + 18 + 2 * 20 + 10)
CHOSEN_SIZE = (host.EDITOR_SIZE[0] * 2, host.EDITOR_SIZE[1] * 2)


def click(x, where, button):
    x.move_pointer(*where)
    time.sleep(0.2)
    x.button(button, True)
    time.sleep(0.05)
    x.button(button, False)


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        return 2
    plugin, bitmaps, image_dir = sys.argv[1], sys.argv[2], sys.argv[3]
    host.require("vst")
    with host.Run("varnel-ardour-scale-") as run:
        env, session_file = host.prepare(run.work, "vst", plugin)
        x = run.start_x(env, xtest=True)
        env.pop("VARNEL_UI_SCALE", None)
        env.pop("GDK_SCALE", None)
        ardour = run.start_ardour(env, session_file)
        top, editor = host.wait_for_editor(x, ardour, host.EDITOR_SIZE, run.work)
        host.check_panel(x, editor, host.EDITOR_SIZE, bitmaps)

        # The user: the plug-in window to the front, a right click on the
        # panel, then a click on 200 %.
        x.focus(top)
        origin = x.origin(editor)
        if not origin:
            host.fail("cannot place Varnel's editor on the screen")
        click(x, (origin[0] + MENU_AT[0], origin[1] + MENU_AT[1]), 3)
        time.sleep(0.5)
        click(x, (origin[0] + ENTRY_200[0], origin[1] + ENTRY_200[1]), 1)

        top, editor = host.look_for_editor(x, ardour, CHOSEN_SIZE, seconds=30)
        if not editor:
            host.fail("after choosing 200 %%, Ardour's window holds no %d x %d editor:\n%s"
                      % (CHOSEN_SIZE + (host.describe_windows(x),)))
        # The editor takes its new size at once; Ardour grows its window
        # around it from its own GUI loop.
        for _ in range(120):
            outer = x.attributes(top)
            if outer.width >= CHOSEN_SIZE[0] and outer.height >= CHOSEN_SIZE[1]:
                break
            time.sleep(0.25)
        else:
            host.fail("Ardour's plug-in window stayed %d x %d, smaller than the editor"
                      % (outer.width, outer.height))
        host.check_panel(x, editor, CHOSEN_SIZE, os.path.join(bitmaps, "2x"))
        print("Ardour's plug-in window is %d x %d" % (outer.width, outer.height))

        settings = os.path.join(env["XDG_CONFIG_HOME"], "varnel", "editor.conf")
        if "scale=2" not in (open(settings).read() if os.path.exists(settings) else ""):
            host.fail("the choice is not in %s" % settings)

        # The pointer now rests on a knob of the larger panel: moved off the
        # window, so the picture shows no value readout.
        x.move_pointer(1590, 1190)
        time.sleep(1)
        picture = x.pixels(top, outer.width, outer.height)
        if not picture:
            host.fail("cannot read Ardour's plug-in window back")
        shot = os.path.join(run.work, "editor-200.png")
        host.write_png(shot, picture)
        os.makedirs(image_dir, exist_ok=True)
        shutil.copy(shot, os.path.join(image_dir, "editor-200.png"))
        print("saved", shot, "and copied it to", image_dir)

        return run.finish(CHOSEN_SIZE)


if __name__ == "__main__":
    sys.exit(main())
