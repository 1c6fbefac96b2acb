# SPDX-License-Identifier: ISC
"""Ardour 7's GUI as a test host, shared by the checks in this folder.

Prepares, in a private home, an Ardour configuration that starts the Dummy
audio backend on its own (no sound card, no set-up dialog) and a session
with one stereo track carrying Varnel (the VST 2 build, the VST 3 bundle or
the LV2 bundle)
whose plug-in window the session lists as visible, so Ardour reopens that
window at start with no clicks (or as closed, for a check that opens it).
Runs Ardour under its own Xvfb and talks to
the server through Xlib (ctypes): the window tree, sizes and pixels, and
real input through the XTEST extension.
"""
import base64
import ctypes
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import zlib

SKIP = 77
ARDOUR = "ardour"
ARDOUR_LUA = "ardour7-lua"
VST_SCANNER = "/usr/lib/ardour7/ardour-vst-scanner"
VST3_SCANNER = "/usr/lib/ardour7/ardour-vst3-scanner"
EDITOR_SIZE = (580, 521)  # at scale 1
PROGRAM_PLACE = (300, 16, 470, 36)  # left, top, right, bottom of the program name
LV2_URI = "urn:quillon:varnel:stereo"


def fail(message):
    print("FAIL:", message)
    sys.exit(1)


# --- Xlib through ctypes: window tree, names, sizes, pixels and input -------

class XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int),
                ("height", ctypes.c_int), ("border_width", ctypes.c_int),
                ("depth", ctypes.c_int), ("visual", ctypes.c_void_p), ("root", ctypes.c_ulong),
                ("class", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int),
                ("backing_planes", ctypes.c_ulong), ("backing_pixel", ctypes.c_ulong),
                ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong),
                ("map_installed", ctypes.c_int), ("map_state", ctypes.c_int),
                ("all_event_masks", ctypes.c_long), ("your_event_mask", ctypes.c_long),
                ("do_not_propagate_mask", ctypes.c_long), ("override_redirect", ctypes.c_int),
                ("screen", ctypes.c_void_p)]


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int)]


class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]


class KeyEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("root", ctypes.c_ulong),
                ("subwindow", ctypes.c_ulong), ("time", ctypes.c_ulong), ("x", ctypes.c_int),
                ("y", ctypes.c_int), ("x_root", ctypes.c_int), ("y_root", ctypes.c_int),
                ("state", ctypes.c_uint), ("keycode", ctypes.c_uint), ("same_screen", ctypes.c_int)]


XK_RETURN = 0xFF0D
XK_CONTROL_L = 0xFFE3


class X:
    def __init__(self, display_name):
        self.lib = ctypes.cdll.LoadLibrary("libX11.so.6")
        lib = self.lib
        lib.XOpenDisplay.restype = ctypes.c_void_p
        lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        lib.XDefaultRootWindow.restype = ctypes.c_ulong
        lib.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                   ctypes.POINTER(ctypes.c_ulong),
                                   ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                                   ctypes.POINTER(ctypes.c_uint)]
        lib.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong,
                                   ctypes.POINTER(ctypes.c_char_p)]
        lib.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong,
                                             ctypes.POINTER(XWindowAttributes)]
        lib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                  ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        lib.XGetImage.restype = ctypes.POINTER(XImage)
        lib.XDestroyImage.argtypes = [ctypes.POINTER(XImage)]
        lib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        lib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        lib.XInternAtom.restype = ctypes.c_ulong
        lib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                   ctypes.c_void_p]
        lib.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        lib.XKeysymToKeycode.restype = ctypes.c_ubyte
        lib.XTranslateCoordinates.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong,
                                              ctypes.c_int, ctypes.c_int,
                                              ctypes.POINTER(ctypes.c_int),
                                              ctypes.POINTER(ctypes.c_int),
                                              ctypes.POINTER(ctypes.c_ulong)]
        lib.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                       ctypes.c_ulong]
        lib.XRaiseWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        lib.XGetInputFocus.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_ulong),
                                       ctypes.POINTER(ctypes.c_int)]
        lib.XFree.argtypes = [ctypes.c_void_p]
        # Windows may vanish between listing and asking: note errors, go on.
        self.handler = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(
            lambda display, event: 0)
        lib.XSetErrorHandler(self.handler)
        self.display = lib.XOpenDisplay(display_name.encode())
        if not self.display:
            fail("cannot open display " + display_name)
        self.root = lib.XDefaultRootWindow(self.display)
        self.xtest = None

    def children(self, window):
        root, parent = ctypes.c_ulong(), ctypes.c_ulong()
        kids, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        if not self.lib.XQueryTree(self.display, window, ctypes.byref(root), ctypes.byref(parent),
                                   ctypes.byref(kids), ctypes.byref(count)):
            return []
        result = [kids[i] for i in range(count.value)]
        if kids:
            self.lib.XFree(kids)
        return result

    def name(self, window):
        text = ctypes.c_char_p()
        if self.lib.XFetchName(self.display, window, ctypes.byref(text)) and text.value:
            return text.value.decode("utf-8", "replace")
        return ""

    def attributes(self, window):
        attributes = XWindowAttributes()
        if not self.lib.XGetWindowAttributes(self.display, window, ctypes.byref(attributes)):
            return None
        return attributes

    def origin(self, window):
        """Where the window's top-left pixel is on the screen."""
        x, y, child = ctypes.c_int(), ctypes.c_int(), ctypes.c_ulong()
        if not self.lib.XTranslateCoordinates(self.display, window, self.root, 0, 0,
                                              ctypes.byref(x), ctypes.byref(y),
                                              ctypes.byref(child)):
            return None
        return x.value, y.value

    def ask_to_close(self, window):
        """What a window manager sends when the user closes a window."""
        event = (ctypes.c_long * 24)()
        message = ClientMessage.from_buffer(event)
        message.type = 33  # ClientMessage
        message.window = window
        message.message_type = self.lib.XInternAtom(self.display, b"WM_PROTOCOLS", 0)
        message.format = 32
        message.data[0] = self.lib.XInternAtom(self.display, b"WM_DELETE_WINDOW", 0)
        self.lib.XSendEvent(self.display, window, 0, 0, ctypes.byref(event))
        self.lib.XSync(self.display, 0)

    def press_return(self, window):
        """Return pressed and released in `window` (the focused button answers)."""
        for kind in (2, 3):  # KeyPress, KeyRelease
            event = (ctypes.c_long * 24)()
            key = KeyEvent.from_buffer(event)
            key.type = kind
            key.window = window
            key.root = self.root
            key.same_screen = 1
            key.keycode = self.lib.XKeysymToKeycode(self.display, XK_RETURN)
            self.lib.XSendEvent(self.display, window, 1, 1 if kind == 2 else 2,
                                ctypes.byref(event))
        self.lib.XSync(self.display, 0)

    def descendants(self, window):
        for child in self.children(window):
            yield child
            yield from self.descendants(child)

    def pixels(self, window, width, height):
        image = self.lib.XGetImage(self.display, window, 0, 0, width, height, 0xFFFFFFFF, 2)
        if not image:
            return None
        picture = image.contents
        rows = []
        for y in range(height):
            line = ctypes.string_at(ctypes.addressof(picture.data.contents) +
                                    y * picture.bytes_per_line, width * 4)
            rows.append([(line[4 * x + 2], line[4 * x + 1], line[4 * x]) for x in range(width)])
        return rows

    def grab(self, window, left, top, width, height):
        """A rectangle of the window as bytes, B, G, R and a pad byte a
        pixel, rows width * 4 bytes apart; None if it cannot be read.
        Quicker than pixels() for a whole window, and it frees the image,
        so a check may poll with it."""
        image = self.lib.XGetImage(self.display, window, left, top, width, height, 0xFFFFFFFF, 2)
        if not image:
            return None
        picture = image.contents
        start = ctypes.addressof(picture.data.contents)
        data = b"".join(ctypes.string_at(start + y * picture.bytes_per_line, width * 4)
                        for y in range(height))
        self.lib.XDestroyImage(image)
        return data

    def rgb(self, window, left, top, width, height):
        """A rectangle of the window as bytes, R, G, B a pixel row by row,
        without the pad byte (whose value the server does not promise);
        None if it cannot be read. For telling whether a part of a window
        changed."""
        data = self.grab(window, left, top, width, height)
        if data is None:
            return None
        pixels = bytearray(data)
        del pixels[3::4]
        pixels[0::3], pixels[2::3] = pixels[2::3], pixels[0::3]
        return bytes(pixels)

    # Real input: XTEST makes the server generate the events as if from the
    # mouse and keyboard, so grabs, focus and event order are the server's.

    def has_xtest(self):
        try:
            self.xtest = ctypes.cdll.LoadLibrary("libXtst.so.6")
        except OSError:
            return False
        numbers = [ctypes.c_int() for _ in range(4)]
        self.xtest.XTestQueryExtension.argtypes = [ctypes.c_void_p] + \
            [ctypes.POINTER(ctypes.c_int)] * 4
        if not self.xtest.XTestQueryExtension(self.display, *[ctypes.byref(n) for n in numbers]):
            return False
        self.xtest.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                                    ctypes.c_int, ctypes.c_ulong]
        self.xtest.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                                    ctypes.c_ulong]
        self.xtest.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                                 ctypes.c_ulong]
        return True

    def move_pointer(self, x, y):
        self.xtest.XTestFakeMotionEvent(self.display, -1, x, y, 0)
        self.lib.XSync(self.display, 0)

    def button(self, number, pressed):
        self.xtest.XTestFakeButtonEvent(self.display, number, int(pressed), 0)
        self.lib.XSync(self.display, 0)

    def key(self, keysym, pressed):
        keycode = self.lib.XKeysymToKeycode(self.display, keysym)
        self.xtest.XTestFakeKeyEvent(self.display, keycode, int(pressed), 0)
        self.lib.XSync(self.display, 0)

    def focus(self, window):
        """What a window manager does when the user clicks a window's frame."""
        self.lib.XRaiseWindow(self.display, window)
        self.lib.XSetInputFocus(self.display, window, 2, 0)  # RevertToParent, CurrentTime
        self.lib.XSync(self.display, 0)

    def input_focus(self):
        """The window holding the X input focus (0 for none, 1 for
        PointerRoot)."""
        window, revert = ctypes.c_ulong(), ctypes.c_int()
        self.lib.XGetInputFocus(self.display, ctypes.byref(window), ctypes.byref(revert))
        return window.value


def read_png_rgb(path):
    """Rows of (r, g, b) from an 8-bit RGB PNG (as cairo writes them)."""
    data = open(path, "rb").read()
    position, idat, width, height = 8, b"", 0, 0
    while position < len(data):
        length, kind = struct.unpack(">I4s", data[position:position + 8])
        body = data[position + 8:position + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            if depth != 8 or colour != 2:
                fail(path + " is not an 8-bit RGB PNG")
        elif kind == b"IDAT":
            idat += body
        position += 12 + length
    raw = zlib.decompress(idat)
    stride, rows, previous = width * 3, [], bytearray(width * 3)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - 3] if i >= 3 else 0
            up = previous[i]
            corner = previous[i - 3] if i >= 3 else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                estimate = left + up - corner
                near = min((abs(estimate - left), 0), (abs(estimate - up), 1),
                           (abs(estimate - corner), 2))[1]
                line[i] = (line[i] + (left, up, corner)[near]) & 255
        rows.append([tuple(line[3 * x:3 * x + 3]) for x in range(width)])
        previous = line
    return rows


def write_png(path, rows):
    """An 8-bit RGB PNG of `rows` of (r, g, b)."""
    height, width = len(rows), len(rows[0])
    raw = b"".join(b"\0" + bytes(value for pixel in row for value in pixel) for row in rows)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + \
            struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" +
                  chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                  chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


# --- The prepared home, plug-in and session ---------------------------------

CONFIG = """<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="try-autostart-engine" value="1"/>
    <Option name="hide-dummy-backend" value="0"/>
  </Config>
  <Extra>
    <AudioMIDISetup>
      <EngineStates>
        <State backend="None (Dummy)" driver="" device="Silence" input-device="" output-device=""
               sample-rate="48000" buffer-size="1024" n-periods="0" input-latency="0"
               output-latency="0" input-channels="0" output-channels="0" active="1"
               use-buffered-io="0" midi-option="" lm-input="" lm-output="" lru="%d">
          <MIDIDevices/>
        </State>
      </EngineStates>
    </AudioMIDISetup>
  </Extra>
</Ardour>
"""

# 102400 is Ardour's 100 %.
UI_CONFIG = """<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <UI>
    <Option name="font-scale" value="%d"/>
  </UI>
</Ardour>
"""

# The Lua pieces the Ardour checks share (tests/support/ardour_common.lua).
COMMON_LUA = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..",
                                           "support", "ardour_common.lua"))

MAKE_SESSION = """
dofile("%(common)s")
AudioEngine:set_backend("None (Dummy)", "", "")
local s = create_session("%(folder)s", "varnel", 48000)
assert(s, "no session")
local route = new_track(s, 2, "Audio")
local plugin = insert_plugin(s, route, "%(plugin)s", "%(type)s")
s:save_state("", false, false, false, false, false)
print("IDS " .. route:to_stateful():id():to_s() .. " " .. plugin:to_stateful():id():to_s())
"""

KINDS = ("vst", "vst3", "lv2")
SCANNERS = {"vst": VST_SCANNER, "vst3": VST3_SCANNER}


def skip(reason):
    """Ends the check as skipped, CTest's SKIP_RETURN_CODE."""
    print("SKIP:", reason)
    sys.exit(SKIP)


def missing_tool(kind):
    """Why the check cannot run here, or None."""
    for tool in (ARDOUR, ARDOUR_LUA, "Xvfb"):
        if not shutil.which(tool):
            return "%s is not installed" % tool
    if kind in SCANNERS and not os.access(SCANNERS[kind], os.X_OK):
        return "Ardour's %s scanner is not installed" % kind.upper()
    return None


def require(kind):
    """Skips the check unless what it needs for `kind` is installed."""
    missing = missing_tool(kind)
    if missing:
        skip(missing)


class Run:
    """One check's work folder, Xvfb and Ardour.

    Used as `with Run(prefix) as run:`: whatever still runs is stopped on
    the way out, however the check ends; finish() removes the work folder
    once the check has passed (a failure leaves it, and Ardour's log, to
    look at).
    """

    def __init__(self, prefix):
        self.work = tempfile.mkdtemp(prefix=prefix)
        self.server = self.ardour = self.x = None

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        stop(self.ardour, self.server)
        return False

    def start_x(self, env, xtest=False):
        """Xvfb for Ardour (env's DISPLAY) and the check's own connection to
        it; skips the check if `xtest` is asked for and the server has none."""
        self.server, display = start_xvfb(self.work)
        env["DISPLAY"] = display
        self.x = X(display)
        if xtest and not self.x.has_xtest():
            skip("the X server has no XTEST")
        return self.x

    def start_ardour(self, env, session_file, log_name="ardour.log"):
        self.ardour = start_ardour(self.work, env, session_file, log_name)
        return self.ardour

    def finish(self, size):
        """Quits Ardour as a user does (see quit_ardour); the check passed."""
        quit_ardour(self.x, self.ardour, size, self.work)
        shutil.rmtree(self.work, ignore_errors=True)
        return 0


def prepare(work, kind, plugin, ui_scale=1, window_open=True, window_at=(10, 10),
            main_size=None):
    """A private home and a session holding Varnel with its window open.

    `plugin` is the VST 2 build's varnel.so, or the VST 3 or LV2 bundle's
    folder. `ui_scale` is Ardour's own interface scale (its preference
    "GUI and font scaling"), which it hands to a VST 3 editor. With
    `window_open` false the session lists the plug-in window as closed;
    `window_at` is where the window shows, whenever it does (there is no
    window manager to place it). `main_size`, (width, height), sizes
    Ardour's main window instead of its default.
    Returns the environment to run Ardour in and the session file.
    """
    home = os.path.join(work, "home")
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
               XDG_CACHE_HOME=os.path.join(home, ".cache"),
               XDG_DATA_HOME=os.path.join(home, ".local", "share"),
               LXVST_PATH=os.path.join(work, "vst"), VST_PATH=os.path.join(work, "vst"),
               LV2_PATH=os.path.join(work, "lv2"))
    env.pop("DISPLAY", None)
    config = os.path.join(home, ".config", "ardour7")
    os.makedirs(config)
    os.makedirs(env["LXVST_PATH"])
    if kind == "vst":
        shutil.copy(plugin, env["LXVST_PATH"])
        os.makedirs(env["LV2_PATH"])
    elif kind == "vst3":
        scanned = os.path.join(home, ".vst3", "Varnel.vst3")
        shutil.copytree(plugin, scanned)
        os.makedirs(env["LV2_PATH"])
    else:
        # A copy of the bundle alone: no other bundle (nor a rebuild while
        # the check runs) comes into it.
        shutil.copytree(plugin, os.path.join(env["LV2_PATH"], os.path.basename(plugin)))
    # Ardour trusts a scanner's cache only if it is newer than the plug-in's
    # file, to the second: the copies are dated a minute back so that a scan
    # in the same second as the copy still counts.
    stamp = time.time() - 60
    for root, dirs, files in os.walk(work):
        for name in dirs + files:
            os.utime(os.path.join(root, name), (stamp, stamp))
    # Been here before: no first-run wizard.
    open(os.path.join(config, ".a7"), "w").close()
    with open(os.path.join(config, "config"), "w") as out:
        out.write(CONFIG % int(time.time()))
    with open(os.path.join(config, "ui_config"), "w") as out:
        out.write(UI_CONFIG % int(102400 * ui_scale))

    # Ardour lists a VST 2 plug-in from its scanner's cache only once it has
    # logged the plug-in's file as seen: one run of the Lua tool first, then
    # the scanner, then the run that makes the session. The Lua tool
    # sometimes dies on quit before it has written that log, or before it
    # has printed what it made (a fault of Ardour's, seen with its own
    # plug-ins too), so the sequence gets a few tries.
    first_look = os.path.join(work, "first_look.lua")
    with open(first_look, "w") as out:
        out.write('print("plug-ins listed")\n')
    folder = os.path.join(work, "session")
    script = os.path.join(work, "make_session.lua")
    with open(script, "w") as out:
        if kind in SCANNERS:
            out.write(MAKE_SESSION % {"common": COMMON_LUA, "folder": folder, "plugin": "Varnel",
                                      "type": "LXVST" if kind == "vst" else "VST3"})
        else:
            out.write(MAKE_SESSION % {"common": COMMON_LUA, "folder": folder, "plugin": LV2_URI,
                                      "type": "LV2"})
    scanner_env = dict(env, LD_LIBRARY_PATH="/usr/lib/ardour7")
    scan = None
    for attempt in range(4):
        if kind in SCANNERS:
            subprocess.run([ARDOUR_LUA, first_look], env=env, capture_output=True, timeout=120)
            scanned = os.path.join(env["LXVST_PATH"], "varnel.so") if kind == "vst" else \
                os.path.join(home, ".vst3", "Varnel.vst3")
            scan = subprocess.run([SCANNERS[kind], "-f", "-q", scanned],
                                  env=scanner_env, capture_output=True, text=True, timeout=60)
            if scan.returncode != 0:
                fail("the %s scanner refused %s:\n" % (kind.upper(), scanned) + scan.stdout +
                     scan.stderr)
        shutil.rmtree(folder, ignore_errors=True)
        made = subprocess.run([ARDOUR_LUA, script], env=env, capture_output=True, text=True,
                              timeout=120)
        ids = [line.split()[1:] for line in made.stdout.splitlines() if line.startswith("IDS ")]
        if ids:
            break
    if not ids:
        said = made.stdout + made.stderr
        if scan:
            said += "\nscanner said:\n" + scan.stdout + scan.stderr
        fail("making the session failed:\n" + said)
    route_id, plugin_id = ids[0]

    session_file = os.path.join(folder, "varnel.ardour")
    text = open(session_file).read()
    # Hints of the engine that made it (the Lua tool's) would make the GUI
    # warn about a changed device; the configuration above chooses instead.
    text = "\n".join(line for line in text.splitlines() if "<EngineHints" not in line) + "\n"
    # A size for the window would also size an LV2 editor that suil embeds
    # (it fills the window): an LV2 window takes the editor's own size.
    size = ' x-size="600" y-size="560"' if kind in SCANNERS else ""
    window = ('  <Extra>\n    <UI>\n      <Window name="P-%s-%s" visible="%d" x-off="%d" '
              'y-off="%d"%s/>\n    </UI>\n  </Extra>\n'
              % ((route_id, plugin_id, int(window_open)) + tuple(window_at) + (size,)))
    text = text.replace("</Session>", window + "</Session>")
    with open(session_file, "w") as out:
        out.write(text)
    if main_size:
        # The user's GUI state, which Ardour reads when it builds the main
        # window (before the session is loaded).
        with open(os.path.join(config, "instant.xml"), "w") as out:
            out.write('<?xml version="1.0" encoding="UTF-8"?>\n<instant>\n'
                      '  <Main x="0" y="0" w="%d" h="%d"/>\n</instant>\n' % tuple(main_size))
    return env, session_file


def start_xvfb(work):
    ready = os.path.join(work, "display")
    with open(ready, "w") as out:
        server = subprocess.Popen(["Xvfb", "-displayfd", str(out.fileno()), "-screen", "0",
                                   "1600x1200x24", "-nolisten", "tcp"], pass_fds=[out.fileno()],
                                  stderr=subprocess.DEVNULL)
    for _ in range(200):
        number = open(ready).read().strip()
        if number:
            return server, ":" + number
        time.sleep(0.05)
    server.kill()
    fail("Xvfb did not start")


def start_ardour(work, env, session_file, log_name="ardour.log"):
    log = open(os.path.join(work, log_name), "w")
    return subprocess.Popen([ARDOUR, "-n", "-a", session_file], env=env, stdout=log,
                            stderr=subprocess.STDOUT, start_new_session=True)


def stop(ardour, server):
    """Whatever is still running at the end, however the check ended."""
    if ardour and ardour.poll() is None:
        os.killpg(ardour.pid, signal.SIGKILL)
        ardour.wait()
    if server:
        server.terminate()
        server.wait()


def find_editor(x, size):
    """The plug-in window Ardour opened for Varnel and our editor inside it."""
    for top in x.children(x.root):
        if "Varnel" not in x.name(top):
            continue
        for window in x.descendants(top):
            attributes = x.attributes(window)
            if attributes and (attributes.width, attributes.height) == size and \
                    attributes.map_state == 2:
                return top, window
    return None, None


def describe_windows(x):
    """The shown top-level windows and, in Varnel's, the shown windows'
    sizes: what a failure report needs to tell a generic view or a
    stretched editor from no window at all."""
    lines = []
    for top in x.children(x.root):
        attributes = x.attributes(top)
        if not attributes or attributes.map_state != 2:
            continue
        lines.append("'%s' %d x %d" % (x.name(top), attributes.width, attributes.height))
        if "Varnel" in x.name(top):
            sizes = []
            for window in x.descendants(top):
                inner = x.attributes(window)
                if inner and inner.map_state == 2:
                    sizes.append("%d x %d" % (inner.width, inner.height))
            lines.append("  holding " + ", ".join(sizes))
    return "\n".join(lines)


def look_for_editor(x, ardour, size, seconds=90):
    """The plug-in window and editor once Ardour shows them, or (None, None)
    when it has not within `seconds` or has exited."""
    deadline = time.time() + seconds
    while time.time() < deadline and ardour.poll() is None:
        top, editor = find_editor(x, size)
        if editor:
            print("Ardour's window '%s' holds the %d x %d editor" % ((x.name(top),) + size))
            return top, editor
        time.sleep(0.5)
    return None, None


def wait_for_editor(x, ardour, size, work):
    top, editor = look_for_editor(x, ardour, size)
    if not editor:
        fail("Ardour never showed Varnel's editor (log in %s)" % work)
    return top, editor


def open_editor(run, env, session_file, size, tries=3):
    """Ardour started in `run` with Varnel's editor showing: (plug-in
    window, editor).

    Should Ardour exit while starting up, it is started again (a fault that
    repeats still fails); Ardour running without our editor fails at once,
    so nothing a check does after this is ever tried twice.
    """
    x, work = run.x, run.work
    for attempt in range(1, tries + 1):
        ardour = run.start_ardour(env, session_file, "ardour-%d.log" % attempt)
        top, editor = look_for_editor(x, ardour, size)
        if editor:
            return top, editor
        if ardour.poll() is None:
            shown = describe_windows(x)
            stop(ardour, None)
            fail("Ardour runs but never showed Varnel's editor (log in %s); windows:\n%s"
                 % (work, shown))
        print("Ardour exited with status %d while starting; again" % ardour.returncode)
        # What a crashed run leaves would make the next one ask about
        # recovering it.
        folder = os.path.dirname(session_file)
        for name in os.listdir(folder):
            if name.endswith(".pending"):
                os.remove(os.path.join(folder, name))
    fail("Ardour did not start in %d tries (logs in %s)" % (tries, work))


def check_panel(x, editor, size, bitmaps):
    """Varnel's own panel, drawn (not blank, not a host's generic controls)."""
    # Once drawn, the panel's title rows are those of the committed
    # background, and the window shows many colours.
    scale = size[0] // EDITOR_SIZE[0]
    background = read_png_rgb(os.path.join(bitmaps, "10000.png"))
    rows, shown = 48 * scale, None

    def title_rows(picture):
        # The program's name is drawn over the header (panel_layout.h's
        # kProgram* place): left out.
        left, right = PROGRAM_PLACE[0] * scale, PROGRAM_PLACE[2] * scale
        top, bottom = PROGRAM_PLACE[1] * scale, PROGRAM_PLACE[3] * scale
        return [row[:left] + row[right:] if top <= y < bottom else row
                for y, row in enumerate(picture[:rows])]

    for _ in range(40):
        shown = x.pixels(editor, size[0], size[1])
        if shown and title_rows(shown) == title_rows(background):
            break
        time.sleep(0.25)
    if not shown or title_rows(shown) != title_rows(background):
        fail("the editor does not show Varnel's panel")
    colours = {pixel for row in shown for pixel in row}
    if len(colours) < 100:
        fail("the editor looks blank: %d colours" % len(colours))
    print("the editor shows the panel (%d colours)" % len(colours))


def main_window(x):
    windows = [w for w in x.children(x.root) if x.name(w).endswith(" - Ardour")]
    if not windows:
        fail("no Ardour main window")
    return windows[0]


def save_session(x, session_file, work):
    """Ctrl+S in Ardour's main window, as a user saves; waits for the
    rewritten session."""
    before = os.stat(session_file).st_mtime_ns
    main = main_window(x)
    left, top = x.origin(main)
    x.move_pointer(left + 200, top + 200)
    x.focus(main)
    time.sleep(0.3)
    x.key(XK_CONTROL_L, True)
    x.key(ord("s"), True)
    x.key(ord("s"), False)
    x.key(XK_CONTROL_L, False)
    deadline = time.time() + 30
    while time.time() < deadline:
        if os.path.exists(session_file) and os.stat(session_file).st_mtime_ns != before:
            time.sleep(1)  # the state files and the rename settle
            return
        time.sleep(0.2)
    fail("Ctrl+S in Ardour's main window did not save the session (log in %s)" % work)


def quit_ardour(x, ardour, size, work):
    """Quit as a user does and check that Ardour takes the editor with it.

    Closes the main window (what a window manager sends), then answers
    Ardour's question, if it asks one, with Return on its focused button.
    """
    before = set(x.children(x.root))
    x.ask_to_close(main_window(x))
    question = None
    for _ in range(40):
        fresh = [w for w in x.children(x.root) if w not in before]
        shown = [w for w in fresh if x.attributes(w) and x.attributes(w).map_state == 2]
        if shown:
            question = shown[0]
            break
        if ardour.poll() is not None:
            break
        time.sleep(0.25)
    if question:
        x.press_return(question)
    try:
        status = ardour.wait(timeout=60)
    except subprocess.TimeoutExpired:
        fail("Ardour did not exit within a minute of being asked to")
    if status != 0:
        fail("Ardour exited with status %d (log in %s)" % (status, work))
    if find_editor(x, size)[1]:
        fail("the editor window outlived Ardour")
    print("Ardour closed the editor and exited with status 0")


# --- What Ardour saved ------------------------------------------------------

PROGRAM_SIZE = 112
PROGRAM_COUNT = 12
PARAMETER_COUNT = 17
VALUES_AT = 24  # after the name


def lv2_state(session_file):
    """(port values by symbol, program records' normalized values, program).

    Ardour keeps an LV2 plug-in's port values in the session file and the
    plug-in's own state in a state.ttl in the session folder, in the state
    directory that the session file names.
    """
    text = open(session_file).read()
    node = re.search(r"<lv2\b[^>]*>(.*?)</lv2>", text, re.S)
    if not node:
        fail("the session holds no LV2 plug-in state")
    ports = {symbol: float(value) for symbol, value in
             re.findall(r'<Port symbol="([^"]+)" value="([^"]+)"', node.group(1))}
    directory = re.search(r'<lv2\b[^>]*\bstate-dir="([^"]+)"', text)
    if not directory:
        fail("the session names no LV2 state directory")
    plugin_id = re.search(r'<Processor\b[^>]*\bid="(\d+)"[^>]*\btype="lv2"', text) or \
        re.search(r'<Processor\b[^>]*\btype="lv2"[^>]*\bid="(\d+)"', text)
    folder = os.path.dirname(session_file)
    candidates = [os.path.join(folder, "plugins", plugin_id.group(1) if plugin_id else "",
                               directory.group(1), "state.ttl")]
    found = [path for path in candidates if os.path.exists(path)]
    if not found:
        for parent, _, files in os.walk(os.path.join(folder, "plugins")):
            if os.path.basename(parent) == directory.group(1) and "state.ttl" in files:
                found.append(os.path.join(parent, "state.ttl"))
    if len(found) != 1:
        fail("no single state.ttl for state directory %s: %s" % (directory.group(1), found))
    turtle = open(found[0]).read()
    bank = re.search(r'<urn:quillon:varnel#bank>\s*"""?([A-Za-z0-9+/=\s]+)"""?\^\^', turtle)
    program = re.search(r'<urn:quillon:varnel#program>\s*"?(-?\d+)', turtle)
    if not bank or not program:
        fail("%s holds no bank or no program:\n%s" % (found[0], turtle))
    chunk = base64.b64decode("".join(bank.group(1).split()))
    if len(chunk) != PROGRAM_SIZE * PROGRAM_COUNT:
        fail("the saved bank is %d bytes" % len(chunk))
    programs = [struct.unpack_from("<%df" % PARAMETER_COUNT, chunk, p * PROGRAM_SIZE + VALUES_AT)
                for p in range(PROGRAM_COUNT)]
    return ports, programs, int(program.group(1))


def vst_state(session_file):
    """(program records' normalized values, current program, the values of
    Ardour's controls by parameter index) of the VST 2 plug-in.

    Varnel keeps its programs in chunks, so Ardour saves the bank chunk
    (base64) and the number of the current program in the session file,
    beside a control for each parameter holding its host value.
    """
    text = open(session_file).read()
    node = re.search(r"<lxvst\b[^>]*>(.*?)</lxvst>(.*?)</Processor>", text, re.S)
    if not node:
        fail("the session holds no VST 2 plug-in state")
    chunk = re.search(r'<chunk program="(\d+)">([A-Za-z0-9+/=\s]+)</chunk>', node.group(1))
    if not chunk:
        fail("the session holds no chunk for Varnel")
    bank = base64.b64decode("".join(chunk.group(2).split()))
    if len(bank) != PROGRAM_SIZE * PROGRAM_COUNT:
        fail("the saved chunk is %d bytes, not a bank" % len(bank))
    programs = [struct.unpack_from("<%df" % PARAMETER_COUNT, bank, p * PROGRAM_SIZE + VALUES_AT)
                for p in range(PROGRAM_COUNT)]
    controls = {int(index): float(value) for value, index in
                re.findall(r'<Controllable\b[^>]*\bvalue="([^"]+)"[^>]*\bparameter="(\d+)"',
                           node.group(2))}
    return programs, int(chunk.group(1)), controls
