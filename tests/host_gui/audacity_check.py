#!/usr/bin/env python3
# SPDX-License-Identifier: ISC
"""Audacity 3.2 finds Varnel and applies it: the LV2 bundle or the VST 2 build.

Audacity runs under its own Xvfb with a fresh home in a scratch folder (no
user setting is read or touched) and sees only the build under test of
Varnel: LV2_PATH names a folder holding just our bundle, VST_PATH one holding
just varnel.so (an empty folder for the other format). Audacity registers
and enables new plug-ins as it starts. The check drives it through its
scripting module, mod-script-pipe, enabled in the fresh audacity.cfg:

- GetInfo lists the commands, effects included: Varnel must be one of them
  (Varnel Mono too for LV2), and Audacity's plug-in registry must hold it as
  an enabled, valid effect of the expected family loaded from our files;
- a 48 kHz stereo file (lv2_wav_check's signal: 1 s of silence, then noise,
  clicks and tones) is imported, Varnel applied with its default settings,
  and the result exported as 32-bit float WAV;
- the export must be bit-identical to `varnel render` of the same file
  (program 0) from the end of the silent lead-in on. Audacity applies a new
  instance, whose controls all glide up from zero as it starts, while the
  tool lets the glides settle on a second of silence first; the lead-in
  gives Audacity's glides that second too. There both outputs carry only the
  filter cascades' alternating 1e-12 offset times the gliding gains, and may
  differ by a few 1e-12 (bounded at LEAD_IN_BOUND);
- asked to exit with an empty project, Audacity must end by itself, cleanly.

Audacity has no inline display: the LV2 run shows the bundle loads in hosts
without that extension.

Usage: audacity_check.py lv2|vst PLUGIN VARNEL_TOOL WAV_CHECK, with PLUGIN the
LV2 bundle folder or varnel.so. Exits 77 (skipped) where Audacity, its
scripting module or Xvfb is missing, or where another Audacity runs as this
user (the script pipes have one name per user).
"""
import ctypes
import errno
import fcntl
import glob
import json
import os
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

SKIP = 77
RATE = 48000
LEAD_IN = RATE  # frames of silence at the start of lv2_wav_check's signal
LEAD_IN_BOUND = 1e-10  # -200 dBFS
START_SECONDS = 90  # the plug-in scan runs first
COMMAND_SECONDS = 60
EXIT_SECONDS = 30
# Every wait ends by then, well inside CTest's TIMEOUT, so a failing check
# still stops Audacity and Xvfb itself.
TOTAL_SECONDS = 200
MODULE_DIRS = ["/usr/lib/audacity/modules", "/usr/lib/*/audacity/modules",
               "/usr/local/lib/audacity/modules"]
# What each build must register as: the command ids GetInfo lists, and the
# effect family in Audacity's plug-in registry.
EXPECTED = {
    "lv2": {"ids": ["Varnel", "VarnelMono"], "family": "LV2"},
    "vst": {"ids": ["Varnel"], "family": "VST"},
}


def fail(message):
    print("FAIL:", message, flush=True)
    sys.exit(1)


def skip(reason):
    print("SKIP:", reason, flush=True)
    sys.exit(SKIP)


def step(message):
    print(message, flush=True)


def script_module():
    """mod-script-pipe.so as Audacity finds it, or None."""
    for pattern in MODULE_DIRS:
        found = sorted(glob.glob(os.path.join(pattern, "mod-script-pipe.so")))
        if found:
            return found[0]
    return None


def other_audacity():
    """The id of an Audacity already running as this user, or None."""
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            if os.stat("/proc/" + entry).st_uid != os.getuid():
                continue
            with open("/proc/%s/comm" % entry) as comm:
                if comm.read().strip() == "audacity":
                    return entry
        except OSError:
            continue
    return None


def die_with_parent():
    """In the child before exec: killed if the check itself is killed."""
    ctypes.CDLL(None, use_errno=True).prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG


def installed_version():
    """Audacity's version as (major, minor, micro) from the package, or None."""
    try:
        text = subprocess.run(["dpkg-query", "-W", "-f", "${Version}", "audacity"],
                              capture_output=True, text=True, timeout=30).stdout
        parts = text.split("+")[0].split("-")[0].split(".")
        return tuple(int(p) for p in parts[:3]) if len(parts) >= 3 else None
    except (OSError, ValueError, subprocess.SubprocessError):
        return None


def write_config(config_dir, work, module):
    """A fresh audacity.cfg: the scripting module on, no dialogs in the way,
    exports as 32-bit float WAV, temporary projects inside the scratch folder."""
    # Audacity enables a module only if the path and time stamp it finds match
    # those recorded with the setting; it reads the stamp in local time.
    stamp = time.strftime("%Y-%m-%dT%H:%M:%S", time.localtime(os.stat(module).st_mtime))
    lines = [
        "[Directories]", "TempDir=" + os.path.join(work, "projects"),
        "[Module]", "mod-script-pipe=1",
        "[ModulePath]", "mod-script-pipe=" + module,
        "[ModuleDateTime]", "mod-script-pipe=" + stamp,
        # No welcome dialog, and closing an emptied project asks nothing.
        "[GUI]", "ShowSplashScreen=0", "EmptyCanBeDirty=0",
        # Exports do not open the metadata editor.
        "[AudioFiles]", "ShowId3Dialog=0",
        # WAV (0x10000), 32-bit float (6).
        "[FileFormats]", "ExportFormat_SF1=%d" % (0x10000 | 6),
        "[FileFormats/ExportFormat_SF1_Type]", "WAV_10000=6",
    ]
    version = installed_version()
    if version:
        # Without the version Audacity takes the configuration for an older
        # one's and shows the welcome dialog all the same.
        lines += ["[Version]", "Major=%d" % version[0], "Minor=%d" % version[1],
                  "Micro=%d" % version[2]]
    os.makedirs(config_dir)
    with open(os.path.join(config_dir, "audacity.cfg"), "w") as out:
        out.write("\n".join(lines) + "\n")


def registered_effects(config_dir):
    """The plug-in registry's effects: one dict of its keys per entry."""
    effects, current = [], None
    try:
        with open(os.path.join(config_dir, "pluginregistry.cfg"), errors="replace") as registry:
            for line in registry:
                line = line.rstrip("\n")
                if line.startswith("["):
                    current = {} if line.startswith("[pluginregistry/Effect/") else None
                    if current is not None:
                        effects.append(current)
                elif current is not None and "=" in line:
                    key, value = line.split("=", 1)
                    current[key] = value
    except OSError:
        pass
    return effects


def wav_floats(path):
    """A 32-bit float WAV file's format fields and interleaved samples."""
    with open(path, "rb") as wav:
        data = wav.read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        fail("%s is not a WAV file" % path)
    at, fields, samples = 12, None, None
    while at + 8 <= len(data):
        kind, size = data[at:at + 4], struct.unpack("<I", data[at + 4:at + 8])[0]
        body = data[at + 8:at + 8 + size]
        if kind == b"fmt ":
            tag, channels, rate = struct.unpack("<HHI", body[:8])
            bits = struct.unpack("<H", body[14:16])[0]
            fields = (tag, channels, rate, bits)
        elif kind == b"data":
            samples = body
        at += 8 + size + (size & 1)
    if fields is None or samples is None:
        fail("%s has no format or no data" % path)
    if fields[0] != 3 or fields[3] != 32:
        fail("%s is not 32-bit float (format tag %d, %d bits)" % (path, fields[0], fields[3]))
    return fields, struct.unpack("<%df" % (len(samples) // 4), samples)


class Audacity:
    """Xvfb and Audacity, and the session on Audacity's script pipes."""

    def __init__(self, work, end):
        self.work = work
        self.end = end  # the time.monotonic() by which every wait is over
        self.server = self.audacity = None
        self.to_pipe = self.from_pipe = None
        self.pending = b""
        self.env = None

    def start(self, env):
        ready = os.path.join(self.work, "display")
        with open(ready, "w") as out:
            self.server = subprocess.Popen(
                ["Xvfb", "-displayfd", str(out.fileno()), "-screen", "0", "1280x1024x24",
                 "-nolisten", "tcp"], pass_fds=[out.fileno()], stderr=subprocess.DEVNULL,
                preexec_fn=die_with_parent)
        deadline = time.monotonic() + 20
        display = ""
        while not display and time.monotonic() < deadline:
            display = open(ready).read().strip()
            if not display:
                time.sleep(0.05)
        if not display:
            fail("Xvfb did not start")
        self.env = dict(env, DISPLAY=":" + display)
        log = open(os.path.join(self.work, "audacity.log"), "w")
        # The working folder must hold no "lv2": Audacity 3.2 appends a
        # relative "lv2" to LV2_PATH, and lilv 0.24 crashes on a bundle found
        # through a relative path.
        self.audacity = subprocess.Popen(["audacity"], env=self.env, cwd=self.env["HOME"],
                                         stdout=log, stderr=subprocess.STDOUT,
                                         start_new_session=True, preexec_fn=die_with_parent)

    def connect(self):
        """Opens the pipes once Audacity reads its end. A pipe left by an
        earlier run has no reader (ENXIO) until Audacity has made it anew."""
        uid = os.getuid()
        to_name = "/tmp/audacity_script_pipe.to.%d" % uid
        from_name = "/tmp/audacity_script_pipe.from.%d" % uid
        deadline = min(time.monotonic() + START_SECONDS, self.end)
        while True:
            try:
                self.to_pipe = os.open(to_name, os.O_WRONLY | os.O_NONBLOCK)
                break
            except OSError as error:
                if error.errno not in (errno.ENOENT, errno.ENXIO):
                    raise
            self.check_running("while starting")
            if time.monotonic() > deadline:
                self.explain("its script pipe did not open in time")
            time.sleep(0.1)
        flags = fcntl.fcntl(self.to_pipe, fcntl.F_GETFL)
        fcntl.fcntl(self.to_pipe, fcntl.F_SETFL, flags & ~os.O_NONBLOCK)
        self.from_pipe = os.open(from_name, os.O_RDONLY | os.O_NONBLOCK)

    def wait_until_ready(self):
        """Before its project window is up, Audacity answers every command
        with an empty line: ask until a command runs."""
        deadline = min(time.monotonic() + START_SECONDS, self.end)
        while True:
            answer = self.command("Help: Command=Help", deadline - time.monotonic(),
                                  empty_ok=True)
            if answer is not None:
                return
            self.check_running("while starting")
            time.sleep(0.2)

    def command(self, text, seconds=COMMAND_SECONDS, empty_ok=False):
        """Sends a command, returns its answer without the status line; fails
        unless the status is OK. With empty_ok, an empty answer gives None."""
        os.write(self.to_pipe, (text + "\n").encode())
        deadline = min(time.monotonic() + seconds, self.end)
        while True:
            if self.pending == b"\n" and empty_ok:
                self.pending = b""
                return None
            end = self.pending.find(b"\n\n")
            if end >= 0 and b"BatchCommand finished:" in self.pending[:end]:
                answer = self.pending[:end + 1].decode(errors="replace")
                self.pending = self.pending[end + 2:]
                body, _, status = answer.rstrip("\n").rpartition("\n")
                if not status.startswith("BatchCommand finished:"):
                    body, status = "", answer.strip()
                if status != "BatchCommand finished: OK":
                    fail("%s: %s\n%s" % (text, status, body))
                return body
            left = deadline - time.monotonic()
            if left <= 0:
                self.explain("no answer to '%s' in time" % text)
            readable, _, _ = select.select([self.from_pipe], [], [], min(left, 1.0))
            if readable:
                chunk = os.read(self.from_pipe, 65536)
                if not chunk:
                    self.check_running("after '%s'" % text)
                    time.sleep(0.1)
                self.pending += chunk
            else:
                self.check_running("after '%s'" % text)

    def check_running(self, when):
        if self.audacity.poll() is not None:
            self.explain("Audacity ended %s (exit code %d)" % (when, self.audacity.returncode))

    def explain(self, problem):
        """Fails with what may tell why: the windows open (a dialog waiting
        for a click), a crash report, the module settings, Audacity's log."""
        print("FAIL:", problem)
        if self.audacity.poll() is None and shutil.which("xwininfo"):
            tree = subprocess.run(["xwininfo", "-root", "-children"], env=self.env,
                                  capture_output=True, text=True).stdout
            titles = [line.split('"')[1] for line in tree.splitlines() if line.count('"') >= 2]
            print("windows:", ", ".join(t for t in titles if t != "audacity") or "none")
        reports = glob.glob(os.path.join(self.work, "*", "Audacity_dbgrpt-*"))
        if reports:
            print("Audacity wrote a crash report:", reports[0])
        config = os.path.join(self.env["HOME"], ".config", "audacity", "audacity.cfg")
        if os.path.exists(config):
            module_lines = [line.strip() for line in open(config, errors="replace")
                            if line.startswith("mod-script-pipe=")]
            print("module settings now:", ", ".join(module_lines))
        log = os.path.join(self.work, "audacity.log")
        tail = [line for line in open(log, errors="replace")
                if line.strip() and "Gdk-CRITICAL" not in line]
        print("Audacity's log ends:\n" + "".join(tail[-20:]))
        sys.exit(1)

    def quit(self):
        """Exit with an empty project: Audacity must end by itself."""
        self.command("SelectAll:")
        self.command("RemoveTracks:")
        self.command("Exit:")
        os.close(self.to_pipe)
        self.to_pipe = None
        try:
            code = self.audacity.wait(max(0, min(EXIT_SECONDS, self.end - time.monotonic())))
        except subprocess.TimeoutExpired:
            self.explain("Audacity still runs %d s after Exit" % EXIT_SECONDS)
        if code != 0:
            self.explain("Audacity exited with code %d" % code)

    def stop(self):
        """Whatever still runs, however the check ended."""
        for pipe in (self.to_pipe, self.from_pipe):
            if pipe is not None:
                os.close(pipe)
        self.to_pipe = self.from_pipe = None
        if self.audacity and self.audacity.poll() is None:
            os.killpg(self.audacity.pid, signal.SIGKILL)
            self.audacity.wait()
        if self.server:
            self.server.terminate()
            self.server.wait()
            self.server = None
        # The pipes of an Audacity that ended without its pipe server's
        # clean-up stay behind; none other runs as this user (checked first).
        uid = os.getuid()
        for name in ("to", "from"):
            path = "/tmp/audacity_script_pipe.%s.%d" % (name, uid)
            if self.audacity and os.path.exists(path) and other_audacity() is None:
                os.unlink(path)


def check_listing(audacity, config_dir, kind, plugin_path):
    """Varnel among the commands GetInfo lists, and in the registry as an
    enabled, valid effect of the expected family from our files."""
    expected = EXPECTED[kind]
    varnel = [e for e in registered_effects(config_dir) if e.get("Name", "").startswith("Varnel")]
    ours = "urn:quillon:varnel:stereo" if kind == "lv2" else plugin_path + ";0"
    stereo = [e for e in varnel if e.get("Path") == ours]
    if len(stereo) != 1:
        fail("the registry holds no effect %s; Varnel's entries: %s" % (ours, varnel))
    entry = stereo[0]
    if (entry.get("EffectFamily"), entry.get("Enabled"), entry.get("Valid")) != (
            expected["family"], "1", "1"):
        fail("Varnel's registry entry is not an enabled, valid %s effect: %s" %
             (expected["family"], entry))
    others = [e.get("Path") for e in varnel if e.get("EffectFamily") != expected["family"]]
    if others:
        # Audacity also searches the system's LV2 folders, whatever LV2_PATH
        # says; an installed copy there would answer to the same command.
        skip("another build of Varnel is installed where Audacity always looks: %s" %
             ", ".join(others))
    step("registered: %s %s (%s), enabled" % (expected["family"], entry.get("Name"),
                                                entry.get("Path")))
    listing = json.loads(audacity.command("GetInfo: Type=Commands Format=JSON"))
    ids = [entry.get("id") for entry in listing]
    for wanted in expected["ids"]:
        if ids.count(wanted) != 1:
            fail("GetInfo lists the command %s %d times (want once)" % (wanted, ids.count(wanted)))
    step("GetInfo lists %s among %d commands" % (" and ".join(expected["ids"]), len(ids)))


def compare(reference, exported, wav_check):
    """Bit identity from the end of the lead-in, a bound during it."""
    result = subprocess.run([wav_check, "same", reference, exported, str(LEAD_IN)],
                            capture_output=True, text=True)
    if result.returncode != 0:
        fail("Audacity's render differs from the tool's after the lead-in:\n" +
             result.stdout + result.stderr)
    step(result.stdout.strip())
    (_, channels, rate, _), ours = wav_floats(exported)
    if (channels, rate) != (2, RATE):
        fail("the export has %d channels at %d Hz" % (channels, rate))
    _, theirs = wav_floats(reference)
    worst = max(abs(a - b) for a, b in zip(ours[:LEAD_IN * 2], theirs[:LEAD_IN * 2]))
    if worst > LEAD_IN_BOUND:
        fail("during the lead-in the renders differ by up to %g (bound %g)" %
             (worst, LEAD_IN_BOUND))
    step("lead-in: the renders differ by at most %.3g" % worst)


def main():
    if len(sys.argv) != 5 or sys.argv[1] not in EXPECTED:
        print(__doc__)
        return 2
    kind, plugin, tool, wav_check = sys.argv[1:]
    plugin = os.path.abspath(plugin)
    for program in ("audacity", "Xvfb"):
        if not shutil.which(program):
            skip("%s is not installed" % program)
    module = script_module()
    if not module:
        skip("Audacity's scripting module mod-script-pipe is not installed")
    # CTest's timeout ends the check with SIGTERM or SIGKILL: the first still
    # runs the clean-up, and the children die with the check on either.
    signal.signal(signal.SIGTERM, lambda *_: fail("terminated"))
    running = other_audacity()
    if running:
        skip("another Audacity runs as this user (process %s)" % running)

    started = time.monotonic()
    work = tempfile.mkdtemp(prefix="varnel-audacity-")
    home = os.path.join(work, "home")
    config_dir = os.path.join(home, ".config", "audacity")
    write_config(config_dir, work, module)
    folders = {name: os.path.join(work, name)
               for name in ("lv2", "vst", "ladspa", "tmp", "projects")}
    for folder in folders.values():
        os.makedirs(folder)
    # Only the build under test; the other format's folder stays empty.
    name = "varnel.lv2" if kind == "lv2" else "varnel.so"
    plugin_path = os.path.join(folders[kind], name)
    os.symlink(plugin, plugin_path)
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
               XDG_DATA_HOME=os.path.join(home, ".local", "share"),
               XDG_CACHE_HOME=os.path.join(home, ".cache"), TMPDIR=folders["tmp"],
               LV2_PATH=folders["lv2"], VST_PATH=folders["vst"], LADSPA_PATH=folders["ladspa"],
               # No sound card is needed, and no JACK server of anyone else.
               JACK_NO_START_SERVER="1", JACK_DEFAULT_SERVER="varnel-audacity-%d" % os.getpid(),
               NO_AT_BRIDGE="1", GTK_A11Y="none")

    signal_file = os.path.join(work, "in.wav")
    reference = os.path.join(work, "tool.wav")
    exported = os.path.join(work, "audacity.wav")
    subprocess.run([wav_check, "make", signal_file, "2", str(RATE)], check=True)
    subprocess.run([tool, "render", signal_file, reference, "--tail", "0", "--program", "0"],
                   check=True, stdout=subprocess.DEVNULL)

    audacity = Audacity(work, started + TOTAL_SECONDS)
    try:
        audacity.start(env)
        audacity.connect()
        audacity.wait_until_ready()
        step("Audacity ready after %.1f s" % (time.monotonic() - started))
        check_listing(audacity, config_dir, kind, plugin_path)
        audacity.command("Import2: Filename=" + signal_file)
        audacity.command("SelectAll:")
        began = time.monotonic()
        audacity.command("Varnel:")
        step("Varnel applied in %.1f s" % (time.monotonic() - began))
        audacity.command("Export2: Filename=%s NumChannels=2" % exported)
        audacity.quit()
        step("Audacity exited cleanly")
        compare(reference, exported, wav_check)
    except BaseException as end:
        audacity.stop()
        if getattr(end, "code", None) == SKIP:
            shutil.rmtree(work, ignore_errors=True)
        else:
            print("scratch folder kept:", work)
        raise
    finally:
        audacity.stop()
    shutil.rmtree(work, ignore_errors=True)
    step("passed in %.1f s" % (time.monotonic() - started))
    return 0


if __name__ == "__main__":
    sys.exit(main())
