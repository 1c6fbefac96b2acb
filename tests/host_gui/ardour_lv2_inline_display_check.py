#!/usr/bin/env python3
# SPDX-License-Identifier: ISC
"""Ardour 7's mixer strip shows the LV2 build's inline display, and redraws
it when a preset is chosen in Ardour's plug-in window.

Ardour (GUI, Dummy backend at 48 kHz, under Xvfb) opens a session with
Varnel (LV2, stereo) on a track at program 0, its plug-in window closed.
With real input through XTEST the check shows the Mixer (Alt+M in the main
window), then looks in a screenshot for the picture Ardour paints in the
strip's processor box: the longest row of our background colour gives its
left edge and width roughly, the rows of background above and below the
plot its top and height. The picture must be the very one `varnel plot
--inline WxH` draws for program 0 at that size (or at one a few pixels
wider), pixel for pixel, except where Ardour's rounded frame and outline
cover the edges.

Then, as a user: a double click on the picture opens the plug-in window,
a click opens its preset selector, and Down/Return choose "Mids Scoop"
(program 3; the menu lists the presets by name). The strip must then show
program 3's picture. Saves a crop of the strip around the processor box as
IMAGE_DIR/ardour-mixer-inline.png, and Ardour must quit cleanly.

Usage: ardour_lv2_inline_display_check.py LV2_BUNDLE_DIR VARNEL_TOOL
VST_PLUGIN IMAGE_DIR, where VARNEL_TOOL is the varnel command and
VST_PLUGIN the varnel.so it draws with. Exits 77 (skipped) when Ardour,
its Lua session tool, Xvfb or XTEST is missing.
"""
import os
import re
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # no cache files in the source tree
import ardour_host as host  # noqa: E402
from ardour_host import fail  # noqa: E402

RATE = 48000  # the Dummy backend's, as ardour_host configures it
CHOSEN_PRESET, CHOSEN_PROGRAM = "Mids Scoop", 3
# Large enough that the processor box needs no scroll bar (with one, Ardour
# caps the picture's height at the height it has).
MAIN_SIZE = (1500, 1100)
# Where the plug-in window shows: clear of the strip, so the strip stays in
# view while it is open.
PLUGIN_WINDOW_AT = (700, 40)
# Ardour's toolbar above the editor is packed from the right; the preset
# selector's arrow is this far from the window's right edge and top.
PRESET_SELECTOR_FROM_RIGHT, PRESET_SELECTOR_DOWN = 225, 16
# Ardour's processor box asks for a picture at least 56 pixels wide: a
# shorter run of our background is something else.
SHORTEST_RUN = 40
# What Ardour's frame covers: the outermost columns and the bottom row
# (its 1-pixel outline), and the four rounded corners.
CORNER_WIDTH, CORNER_HEIGHT = 8, 7
# The crop saved for the README, around the picture.
CROP_SIDE, CROP_ABOVE, CROP_BELOW = 12, 122, 100
START_TRIES = 3
XK_ALT_L, XK_DOWN = 0xFFE9, 0xFF54


class References:
    """The pictures `varnel plot --inline` draws, by program and size."""

    def __init__(self, tool, plugin, work):
        self.tool, self.plugin, self.work = tool, plugin, work
        self.cache = {}

    def picture(self, program, width, height):
        key = (program, width, height)
        if key not in self.cache:
            path = os.path.join(self.work, "reference-%d-%dx%d.png" % key)
            made = subprocess.run([self.tool, "plot", path, "--inline", "%dx%d" % (width, height),
                                   "--program", str(program), "--rate", str(RATE),
                                   "--plugin", self.plugin],
                                  capture_output=True, text=True, timeout=60)
            if made.returncode != 0:
                fail("varnel plot failed:\n" + made.stdout + made.stderr)
            self.cache[key] = host.read_png_rgb(path)
        return self.cache[key]

    def background(self):
        """Our picture's background, as X stores a pixel (B, G, R, pad)."""
        r, g, b = self.picture(0, 60, 30)[0][30]
        return bytes((b, g, r, 0))


class Shot:
    """A screenshot of a window, pad bytes cleared so that a pixel is four
    known bytes."""

    def __init__(self, x, window):
        attributes = x.attributes(window)
        if not attributes:
            fail("cannot read Ardour's main window")
        self.width, self.height = attributes.width, attributes.height
        data = x.grab(window, 0, 0, self.width, self.height)
        if data is None:
            fail("cannot read Ardour's main window back")
        data = bytearray(data)
        data[3::4] = bytes(len(data) // 4)
        self.data = bytes(data)

    def row(self, y, left=0, right=None):
        right = self.width if right is None else right
        start = (y * self.width) * 4
        return self.data[start + left * 4:start + right * 4]

    def differs_from(self, other):
        """The share of pixels that differ from `other`, of the same window."""
        if (self.width, self.height) != (other.width, other.height):
            return 1.0
        rows = range(0, self.height, 4)  # every fourth row is enough
        differing = sum(1 for y in rows
                        for a, b in zip(memoryview(self.row(y)).cast("I"),
                                        memoryview(other.row(y)).cast("I")) if a != b)
        return differing / (len(rows) * self.width)

    def rgb(self, left, top, width, height):
        rows = []
        for y in range(top, top + height):
            line = self.row(y, left, left + width)
            rows.append([(line[i + 2], line[i + 1], line[i]) for i in range(0, len(line), 4)])
        return rows


def frame_covers(column, row, width, height):
    """Whether Ardour's rounded frame or its outline may cover this pixel."""
    if column < 1 or column > width - 2 or row > height - 2:
        return True
    return (column < CORNER_WIDTH or column >= width - CORNER_WIDTH) and \
        (row < CORNER_HEIGHT or row >= height - CORNER_HEIGHT - 1)


def mismatches(shown, reference):
    """Pixels that differ, outside what Ardour's frame covers."""
    height, width = len(reference), len(reference[0])
    return sum(1 for row in range(height) for column in range(width)
               if not frame_covers(column, row, width, height) and
               shown[row][column] != reference[row][column])


def find_block(shot, background):
    """Where our picture seems to be: (left, top, width, height), or None.

    The plot keeps two columns of background at each side and three rows
    at the top and bottom; Ardour's outline covers the outermost column on
    each side and the bottom row. So the longest row of background (top
    rows, or a plot row above the curve) spans the picture less one column
    each side, and the rows whose middle is all background are the three
    at the top (perhaps more, above the curve) and two at the bottom.
    """
    pattern = re.compile(b"(?:" + re.escape(background) + b"){%d,}" % SHORTEST_RUN)
    best = None  # (length, left, row)
    for y in range(shot.height):
        for run in pattern.finditer(shot.row(y)):
            length = (run.end() - run.start()) // 4
            if best is None or length > best[0]:
                best = (length, run.start() // 4, y)
    if best is None:
        return None
    length, left, row = best
    middle = background * (length - 2 * CORNER_WIDTH)

    def plain(y):
        return 0 <= y < shot.height and \
            shot.row(y, left + CORNER_WIDTH, left + length - CORNER_WIDTH) == middle

    top = row
    while plain(top - 1):
        top -= 1
    bottom = max(y for y in range(row, min(row + 2 * length, shot.height)) if plain(y))
    return left - 1, top, length + 2, bottom - top + 2


def look(shot, references, program, background):
    """(found, errors): the block in the shot and how many of its pixels
    differ from `program`'s picture at the size that fits best; found is
    None if the shot holds no block of our background."""
    block = find_block(shot, background)
    if not block:
        return None, None
    left, top, width, height = block
    best = None
    # The estimate first; should the curve reach the plot's top row in
    # every column, the longest run lies in a rounded top row and is short:
    # a few wider blocks are tried too.
    for more in range(0, 7):
        for shift in range(0, more + 1):
            for taller in (0, 1, -1):
                w, h, x0 = width + more, height + taller, left - shift
                if x0 < 0 or top + h > shot.height or h < 1:
                    continue
                errors = mismatches(shot.rgb(x0, top, w, h), references.picture(program, w, h))
                if best is None or errors < best[1]:
                    best = ((x0, top, w, h), errors)
                if errors == 0:
                    return best
    return best


def wait_for_picture(run, ardour, references, program, background, seconds, nudge=None):
    """The strip's picture once it is `program`'s: ((left, top, width,
    height) in the main window, the shot). `nudge`, if given, is called
    once the main window has settled, and again every few seconds for as
    long as the window looks as it did before (Ardour missed the keys)."""
    x = run.x
    found, errors, before = None, None, None
    if nudge:
        before, last_nudge = settled(x, ardour), time.time()
        nudge()
    deadline = time.time() + seconds
    while time.time() < deadline and ardour.poll() is None:
        shot = Shot(x, host.main_window(x))
        found, errors = look(shot, references, program, background)
        if found and errors == 0:
            return found, shot
        if before and not found and time.time() - last_nudge > 4:
            if shot.differs_from(before) < 0.2:
                nudge()
            else:
                before = None  # it took the keys: once more would undo them
            last_nudge = time.time()
        time.sleep(0.5)
    if ardour.poll() is not None:
        fail("Ardour exited with status %d (log in %s)" % (ardour.returncode, run.work))
    if not found:
        fail("no picture of our background colour in Ardour's main window (log in %s)"
             % run.work)
    left, top, width, height = found
    shown = shot.rgb(left, top, width, height)
    matching = [p for p in range(12)
                if mismatches(shown, references.picture(p, width, height)) == 0]
    fail("the %d x %d block at (%d, %d) is not program %d's picture (%d pixels differ); it "
         "matches programs %s" % (width, height, left, top, program, errors, matching or "none"))


def settled(x, ardour, seconds=30):
    """The main window once it has stopped changing (or after `seconds`)."""
    deadline = time.time() + seconds
    shot = Shot(x, host.main_window(x))
    while time.time() < deadline and ardour.poll() is None:
        time.sleep(0.5)
        again = Shot(x, host.main_window(x))
        if again.differs_from(shot) < 0.01:
            return again
        shot = again
    return shot


def open_ardour(run, env, session_file):
    """Ardour with its main window up. Should Ardour exit while starting,
    it is started again (a fault that repeats still fails)."""
    x = run.x
    for attempt in range(1, START_TRIES + 1):
        ardour = run.start_ardour(env, session_file, "ardour-%d.log" % attempt)
        deadline = time.time() + 90
        while time.time() < deadline and ardour.poll() is None:
            shown = [w for w in x.children(x.root) if x.name(w).endswith(" - Ardour") and
                     x.attributes(w) and x.attributes(w).map_state == 2]
            if shown:
                return ardour
            time.sleep(0.5)
        if ardour.poll() is None:
            fail("Ardour runs but never showed its main window (log in %s)" % run.work)
        print("Ardour exited with status %d while starting; again" % ardour.returncode)
        folder = os.path.dirname(session_file)
        for name in os.listdir(folder):
            if name.endswith(".pending"):
                os.remove(os.path.join(folder, name))
    fail("Ardour did not start in %d tries (logs in %s)" % (START_TRIES, run.work))


def press(x, keysym, modifier=None):
    if modifier:
        x.key(modifier, True)
    x.key(keysym, True)
    x.key(keysym, False)
    if modifier:
        x.key(modifier, False)


def click(x, where, times=1):
    x.move_pointer(*where)
    time.sleep(0.2)
    for _ in range(times):
        x.button(1, True)
        time.sleep(0.03)
        x.button(1, False)
        time.sleep(0.03)


def show_mixer(x):
    """Alt+M in the main window: Ardour's "Show Mixer" (in the Mixer, the
    same keys show the Editor again)."""
    main = host.main_window(x)
    left, top = x.origin(main)
    x.move_pointer(left + 600, top + 400)
    x.focus(main)
    time.sleep(0.2)
    press(x, ord("m"), XK_ALT_L)


def preset_names(bundle):
    """The factory presets' names as the bundle lists them."""
    text = open(os.path.join(bundle, "presets.ttl")).read()
    return re.findall(r'rdfs:label "([^"]+)"', text)


def choose_preset(x, top, name, names):
    """Ardour's preset selector in the plug-in window's toolbar, opened with
    a click; the entry chosen with the keys (the menu lists by name)."""
    attributes = x.attributes(top)
    left, upper = x.origin(top)
    before = set(x.children(x.root))
    click(x, (left + attributes.width - PRESET_SELECTOR_FROM_RIGHT, upper + PRESET_SELECTOR_DOWN))
    menu, deadline = None, time.time() + 10
    while not menu and time.time() < deadline:
        for window in x.children(x.root):
            shown = x.attributes(window)
            if window not in before and shown and shown.map_state == 2 and \
                    shown.height >= 10 * len(names):
                menu = window
        time.sleep(0.2)
    if not menu:
        fail("a click on the preset selector opened no menu:\n" + host.describe_windows(x))
    for _ in range(sorted(names).index(name) + 1):
        press(x, XK_DOWN)
        time.sleep(0.05)
    time.sleep(0.2)
    press(x, host.XK_RETURN)
    deadline = time.time() + 10
    while time.time() < deadline:
        shown = x.attributes(menu)
        if not shown or shown.map_state != 2:
            return
        time.sleep(0.2)
    fail("the preset menu stayed open")


def main():
    if len(sys.argv) != 5:
        print(__doc__)
        return 2
    bundle, tool, plugin, image_dir = [os.path.abspath(a) for a in sys.argv[1:]]
    host.require("lv2")
    if not os.path.exists(os.path.join(bundle, "manifest.ttl")):
        fail("no LV2 bundle in " + bundle)
    names = preset_names(bundle)
    if len(names) != 12 or names[CHOSEN_PROGRAM] != CHOSEN_PRESET:
        fail("the bundle's presets are %s" % names)
    began = time.monotonic()

    with host.Run("varnel-ardour-inline-") as run:
        references = References(tool, plugin, run.work)
        background = references.background()
        env, session_file = host.prepare(run.work, "lv2", bundle, window_open=False,
                                         window_at=PLUGIN_WINDOW_AT, main_size=MAIN_SIZE)
        program = host.lv2_state(session_file)[2]
        if program != 0:
            fail("the new session is at program %d, not 0" % program)
        x = run.start_x(env, xtest=True)
        ardour = open_ardour(run, env, session_file)
        (left, top, width, height), first = wait_for_picture(
            run, ardour, references, 0, background, 45, lambda: show_mixer(x))
        # The plug-in answers with the width Ardour offers and chooses the
        # height: the width shown is what Ardour asked for.
        print("the mixer strip shows program 0's %d x %d picture at (%d, %d) (%.0f s in)"
              % (width, height, left, top, time.monotonic() - began))
        if height > (width + 1) // 2:
            fail("the picture is taller than the plug-in makes it")

        origin = x.origin(host.main_window(x))
        centre = (origin[0] + left + width // 2, origin[1] + top + height // 2)
        click(x, centre, times=2)
        window, editor = host.look_for_editor(x, ardour, host.EDITOR_SIZE, seconds=30)
        if not editor:
            fail("a double click on the picture opened no plug-in window:\n" +
                 host.describe_windows(x))
        choose_preset(x, window, CHOSEN_PRESET, names)
        print("chose \"%s\" in Ardour's preset menu" % CHOSEN_PRESET)

        found, second = wait_for_picture(run, ardour, references, CHOSEN_PROGRAM, background,
                                         30)
        if found != (left, top, width, height):
            fail("the picture moved or changed size: %s, then %s"
                 % ((left, top, width, height), found))
        changed = sum(1 for a, b in zip(first.rgb(left, top, width, height),
                                        second.rgb(left, top, width, height))
                      for p, q in zip(a, b) if p != q)
        if not changed:
            fail("the picture did not change")
        print("the strip now shows program %d's picture (%d pixels changed, %.0f s in)"
              % (CHOSEN_PROGRAM, changed, time.monotonic() - began))

        crop_left, crop_top = max(0, left - CROP_SIDE), max(0, top - CROP_ABOVE)
        crop = second.rgb(crop_left, crop_top,
                          min(second.width, left + width + CROP_SIDE) - crop_left,
                          min(second.height, top + height + CROP_BELOW) - crop_top)
        os.makedirs(image_dir, exist_ok=True)
        path = os.path.join(image_dir, "ardour-mixer-inline.png")
        host.write_png(path, crop)
        print("saved", path)

        status = run.finish(host.EDITOR_SIZE)
        print("took %.0f s" % (time.monotonic() - began))
        return status


if __name__ == "__main__":
    sys.exit(main())
