#!/usr/bin/env python3
# SPDX-License-Identifier: ISC
"""Varnel's editor inside a real host: Ardour 7's GUI under Xvfb.

Prepares, in a private home, an Ardour configuration that starts the Dummy
audio backend on its own (no sound card, no set-up dialog), a scanner cache
entry for the plug-in under test (the VST 2 or the VST 3 build), and a
session with one track carrying Varnel whose plug-in window the session
lists as visible. Ardour reopens that window at start, with no clicks. Checks that the window appears and
holds Varnel's editor (580 x 521, or 1160 x 1042 at scale 2: the size the
plug-in reported) showing its panel (not blank), then asks Ardour to quit
and checks that the editor window goes and Ardour exits with status 0.

Usage: ardour_editor_check.py KIND PLUGIN BITMAP_DIR SCALE, where KIND is
vst (PLUGIN: varnel.so) or vst3 (PLUGIN: the Varnel.vst3 bundle). Exits 77
(skipped) when Ardour, its Lua session tool, its scanner or Xvfb is not
installed.
"""
import os
import sys

sys.dont_write_bytecode = True  # no cache files in the source tree
import ardour_host as host  # noqa: E402


def main():
    if len(sys.argv) != 5 or sys.argv[1] not in ("vst", "vst3"):
        print(__doc__)
        return 2
    kind, plugin, bitmaps, scale = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
    size = (host.EDITOR_SIZE[0] * scale, host.EDITOR_SIZE[1] * scale)
    if scale != 1:
        bitmaps = os.path.join(bitmaps, "%dx" % scale)
    host.require(kind)
    with host.Run("varnel-ardour-") as run:
        # A VST 3 host tells the editor its scale (Ardour: from its own
        # interface scale, which wins over the environment); a VST 2 editor
        # takes it from the environment.
        env, session_file = host.prepare(run.work, kind, plugin,
                                         ui_scale=scale if kind == "vst3" else 1)
        x = run.start_x(env)
        if kind == "vst":
            env["VARNEL_UI_SCALE"] = str(scale)
        ardour = run.start_ardour(env, session_file)
        top, editor = host.wait_for_editor(x, ardour, size, run.work)
        host.check_panel(x, editor, size, bitmaps)
        return run.finish(size)


if __name__ == "__main__":
    sys.exit(main())
