// SPDX-License-Identifier: ISC
#include "tools/live_command.h"

#include <X11/Xlib.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "editor/lattice2_editor.h"
#include "tools/command_options.h"
#include "tools/live_editor_controller.h"
#include "tools/live_engine.h"
#include "tools/nsm_session.h"
#include "tools/output_file.h"
#include "tools/parameter_table.h"
#include "tools/plugin_locator.h"
#include "tools/plugin_settings.h"
#include "tools/preset_file.h"
#include "tools/renderer.h"
#include "tools/tool_error.h"
#include "tools/top_level_window.h"
#include "varnel_version.h"

namespace varnel::tool {

namespace {

// The usage text runLive prints for --help. It also states the order in which settings apply and
// the exit statuses that runOpened produces.
constexpr const char* kLiveHelp =
    R"(usage: varnel live [options]

Runs Varnel as a JACK application: a client with two audio inputs, two
audio outputs (one each with --mono) and a MIDI input, running the same
effect as the plug-ins, with the editor in a window of its own. Ctrl+C,
SIGTERM or closing the window stops it. Under PipeWire, start it as
'pw-jack varnel live'. MIDI controllers move the parameters they are bound
to; bind one with Control+Shift+click on a knob, then move the controller.

options:
  --name NAME              the JACK client's name (default: Varnel)
  --mono                   one audio input and one output
  --program N|NAME         program 0..11 or its name
  --set NAME=VALUE         a parameter in its own units, as for render
                           (repeatable)
  --set-normalized NAME=V  a parameter as a host value 0..1 (repeatable)
  --preset FILE            load a .fxp program or .fxb bank
  --state FILE             load programs, names, bindings, the current
                           program and values from FILE at start (when it
                           exists) and save them there on exit
  --connect-in PORT        connect this JACK port to the next input
                           (repeatable: the first to in_1, the second to in_2)
  --connect-out PORT       connect the next output to this JACK port
                           (repeatable)
  --auto-connect           connect to the system's capture and playback ports
  --no-gui                 no editor window: a headless filter
  --bypass                 start bypassed: the input passes unchanged until
                           "Bypass" is unchecked in the editor's menu
                           (right-click the panel)
  --scale S                draw the editor at S device pixels per pixel (1, 1.5
                           or 2; default: as for gui)
  --screenshot FILE.png    show the editor, save a picture of it and exit
  --plugin PATH            the VST plug-in whose programs and preset handling
                           the settings go through (default: found next to
                           varnel)

Under a session manager (NSM: nsmd with its GUI, Agordejo, RaySession),
which starts it as 'varnel-live' (a link to varnel that means 'varnel
live') with NSM_URL set, it is the session's client: the manager names the
JACK client and gives the folder the state is loaded from and saved to
(state.fxb, as --state writes it; gui, whether the window was shown). It
saves when the manager asks, reports unsaved changes, starts with the
window hidden unless it was shown when the session was saved, shows and
hides it at the manager's wish, and closing the window hides it. SIGTERM
ends it at once without saving. --state, --auto-connect and --name are
refused there: the session keeps the state, the connections and the name.

Settings apply in this order: the state file, bank preset, program, program
preset, --set. The state file is written to a temporary file and renamed,
so a crash never leaves half a file; a damaged state file is refused and
left as it is. Exit status: 0 when stopped, 1 on an error or when the JACK
server went away.
)";

// The byte size of a whole bank in this build's Effect. Both the probe plug-in's chunk and a state
// file's chunk must match it exactly, so loadBank later gets a bank it accepts.
constexpr size_t kBankSize = Effect::kBankBytes;

// The command line's choices as parseOptions reads them. Under a session manager, run replaces
// clientName and statePath with the session's own.
struct LiveOptions {
  std::string clientName = "Varnel";
  bool mono = false;
  bool bypass = false;
  bool gui = true;
  bool autoConnect = false;
  double scale = 0;  // 0: automatic
  std::string statePath;
  std::string screenshot;
  std::string plugin;
  std::vector<std::string> connectIn;
  std::vector<std::string> connectOut;
};

// The bank and current program the effect starts with: the state file, then
// the command line's settings, applied to a probe instance of the plug-in
// exactly as `varnel render` applies them.
struct StartState {
  std::vector<uint8_t> bank;
  int program = 0;
};

// Any successful stat counts, whatever the kind of file. A missing state file is not an error: the
// run starts from the command line's settings, and saveState creates the file on exit.
bool fileExists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0;
}

// A state file is a Varnel bank file (.fxb, format version 2, which records
// the current program); anything else is refused before it touches the
// effect, and the file stays as it is.
PresetFile readStateFile(const std::string& path) {
  // Every refusal gets the same suffix, so the user learns that the file on disk was not touched.
  const auto refuse = [&](const std::string& why) {
    return ToolError(why + "; the state file is refused and left as it is");
  };
  PresetFile state;
  // A ToolError from reading is rethrown with the refusal suffix. Other exceptions pass through
  // unchanged.
  try {
    state = readPresetFile(path);
  } catch (const ToolError& e) {
    throw refuse(e.what());
  }
  // The file must be a bank with an opaque chunk of exactly kBankSize bytes. Its current program
  // must be a valid index from 0 to kProgramCount - 1. A program bank of the wrong size, or a
  // current program of -1, is refused here.
  if (state.kind != PresetFile::Kind::Bank || !state.opaque || state.chunk.size() != kBankSize ||
      state.currentProgram < 0 || state.currentProgram >= Effect::kProgramCount)
    throw refuse(path + ": not a state file of Varnel (a bank of " +
                 std::to_string(Effect::kProgramCount) + " programs with its current program)");
  return state;
}

// Builds the starting bank on a throwaway plug-in instance, so a bad setting throws before any
// JACK client exists. The probe is released on return, and only the bank bytes and the program
// number go on to the engine.
StartState resolveStartState(const ParsedArguments& args, const LiveOptions& options,
                             const std::string& executablePath) {
  auto library = openPlugin(options.plugin, executablePath);
  std::string error;
  auto probe = host::PluginInstance::create(library, host::HostConfig{}, &error);
  if (!probe) throw ToolError("the plug-in refused to start: " + error);
  // A plug-in whose bank chunk has a different size belongs to another build. Refusing it here
  // keeps engine.loadBank from failing later.
  if (probe->getChunk(false).size() != kBankSize)
    throw ToolError(library->path() + " is not the Varnel this tool was built with");

  // The state file goes first and the command line's settings after it, so --program, --preset and
  // --set override what was saved.
  if (!options.statePath.empty() && fileExists(options.statePath))
    applyPreset(*probe, readStateFile(options.statePath), options.statePath);
  const ParameterTable table;
  resolveSettings(*probe, settingsFromArguments(args, table));
  // Returns the bank chunk, the same one whose size was checked above, together with the probe's
  // current program after all settings.
  return {probe->getChunk(false), probe->getProgram()};
}

// Writes the effect's whole bank and its current program as a bank file that readStateFile
// accepts. Per the usage text, the file only replaces the old one at commit(), so a throw before
// that leaves the previous state in place.
void saveState(Effect& effect, const std::string& path) {
  const std::vector<uint8_t> file = encodeBankFile(varnel::kVendorVersion, Effect::kProgramCount,
                                                   effect.bankBytes(), effect.program());
  OutputFile output(path);
  output.write(file.data(), file.size());
  output.commit();
}

LiveOptions parseOptions(const ParsedArguments& args) {
  LiveOptions options;
  if (args.has("--name")) options.clientName = args.value("--name");
  // Also refuses an explicit empty --name "", not only a missing value.
  if (options.clientName.empty()) throw UsageError("--name needs a client name");
  // JACK limits client names (jack_client_name_size, 64 with the terminator).
  if (options.clientName.size() > 63) throw UsageError("--name takes at most 63 characters");
  // Flags are read by presence alone. Values that are absent come back empty and are checked just
  // below.
  options.mono = args.has("--mono");
  options.gui = !args.has("--no-gui");
  options.bypass = args.has("--bypass");
  options.autoConnect = args.has("--auto-connect");
  options.statePath = args.value("--state");
  options.screenshot = args.value("--screenshot");
  options.plugin = args.value("--plugin");
  if (args.has("--state") && options.statePath.empty())
    throw UsageError("--state needs a file name");
  if (args.has("--screenshot") && options.screenshot.empty())
    throw UsageError("--screenshot needs a file name");
  if (!options.gui && !options.screenshot.empty())
    throw UsageError("--screenshot needs the editor, not --no-gui");
  // parseReal keeps the scale between 1 and 2. Without --scale it stays 0, so the editor picks its
  // own scale.
  if (args.has("--scale")) options.scale = parseReal(args.value("--scale"), "--scale", 1, 2);
  // Walks the options in command-line order, so the first --connect-in goes to the first input and
  // the second to the second.
  for (const auto& [name, value] : args.options) {
    if (name == "--connect-in") options.connectIn.push_back(value);
    if (name == "--connect-out") options.connectOut.push_back(value);
  }
  // Stereo takes at most two ports per direction, mono one. For example, two --connect-in with
  // --mono are refused here, before any server is asked.
  const size_t channels = options.mono ? 1 : 2;
  if (options.connectIn.size() > channels || options.connectOut.size() > channels)
    throw UsageError("--connect-in and --connect-out take at most " + std::to_string(channels) +
                     " port(s) each" + (options.mono ? " with --mono" : ""));
  // The two ways of connecting are exclusive.
  if (options.autoConnect && (!options.connectIn.empty() || !options.connectOut.empty()))
    throw UsageError("--auto-connect or --connect-in/--connect-out, not both");
  // A session manager keeps the state in its session, restores the JACK
  // connections with its patchbay and names the client: these would fight it.
  if (const char* url = std::getenv("NSM_URL"); url && *url)
    for (const char* option : {"--state", "--auto-connect", "--name"})
      if (args.has(option))
        throw UsageError(std::string(option) +
                         " is not for a session manager's client (NSM_URL is set): the "
                         "session keeps the state, connections and name");
  return options;
}

// The editor and its window while the application shows them.
struct EditorWindow {
  // The X connection closes through XCloseDisplay. Declared first, it is destroyed last, after the
  // controller and editor that use it.
  std::unique_ptr<Display, decltype(&XCloseDisplay)> display{nullptr, &XCloseDisplay};
  std::unique_ptr<LiveEditorController> controller;
  std::unique_ptr<Lattice2Editor> editor;
  std::unique_ptr<TopLevelWindow> window;

  // The editor is closed while its window still exists, and then the window goes. The remaining
  // members are then destroyed: the editor before the controller it holds a reference to, and the
  // display last.
  ~EditorWindow() {
    if (editor) editor->close();
    window.reset();
  }
};

// Opens the X display, creates the controller, editor and window in that order, and embeds the
// editor in the window. If there is no display, the partly built EditorWindow is destroyed and a
// ToolError suggests --no-gui.
std::unique_ptr<EditorWindow> openEditor(Effect& effect, const LiveOptions& options,
                                         const std::string& title) {
  auto shown = std::make_unique<EditorWindow>();
  shown->display.reset(XOpenDisplay(nullptr));
  if (!shown->display) {
    const char* name = std::getenv("DISPLAY");
    throw ToolError((name && *name ? std::string("cannot open the X display ") + name
                                   : std::string("no X display: DISPLAY is not set")) +
                    " (--no-gui runs without the editor)");
  }
  shown->controller = std::make_unique<LiveEditorController>(effect);
  shown->editor = std::make_unique<Lattice2Editor>(*shown->controller);
  shown->editor->setScale(options.scale);
  shown->window = std::make_unique<TopLevelWindow>(shown->display.get(), shown->editor->width(),
                                                   shown->editor->height(), title.c_str());
  // Captures the window's raw pointer. The EditorWindow owns both the window and the controller
  // holding this function.
  shown->controller->resizeWindow = [window = shown->window.get()](int width, int height) {
    window->resize(width, height);
    return true;
  };
  shown->editor->open(shown->window->handle());
  return shown;
}

// The manager's wish to show or hide the window. The editor opens at the
// first show and from then on only hides, as the JACK callback may still be
// handing it moves. Without a display the window stays hidden.
template <typename ShowEditor>
void showOrHideForSession(NsmSession& session, std::unique_ptr<EditorWindow>& shown,
                          ShowEditor showEditor) {
  // No value means the manager asked nothing since the last call.
  const std::optional<bool> wish = session.takeGuiRequest();
  if (!wish) return;
  // The first show builds the editor. If that fails, the error goes to stderr and the manager
  // hears the window stayed hidden; the loop then carries on headless.
  if (*wish && !shown) {
    try {
      showEditor();
    } catch (const ToolError& e) {
      std::fprintf(stderr, "varnel live: %s\n", e.what());
      session.guiChanged(false);
      return;
    }
  } else if (*wish) {
    shown->window->show();
  } else if (shown) {
    shown->window->hide();
  }
  // Reports the state just reached, whether shown or hidden.
  session.guiChanged(*wish);
}

// Declared ahead so run can wrap it in the session's failure report.
int runOpened(const ParsedArguments& args, const LiveOptions& options, const CommandContext& ctx,
              NsmSession* session);

// Takes the options by value because a session overrides the client name and the state path.
int run(const ParsedArguments& args, LiveOptions options, const CommandContext& ctx) {
  // Under a session manager the session gives the name and the state file,
  // and hears of every failure before it ends the run.
  const std::unique_ptr<NsmSession> session = NsmSession::fromEnvironment(options.gui);
  if (session) {
    // A session that never opens ends the run quietly, with status 0.
    if (!session->waitForOpen()) return 0;
    options.clientName = session->clientId();
    options.statePath = session->statePath();
    // Gives the session the same state-file check, so the manager's loads refuse damaged files
    // just as --state does.
    session->prepare(&readStateFile);
  }
  try {
    // Any exception during startup or the run is told to the manager as a failed open, then
    // rethrown for the exit status.
    return runOpened(args, options, ctx, session.get());
  } catch (const std::exception& e) {
    if (session) session->openFailed(e.what());
    throw;
  }
}

int runOpened(const ParsedArguments& args, const LiveOptions& options, const CommandContext& ctx,
              NsmSession* session) {
  // Everything the command line asks is checked before the server is asked.
  const StartState start = resolveStartState(args, options, ctx.executablePath);

  // Opens the JACK client and registers its ports. It throws when no server runs.
  LiveEngine engine(options.clientName, options.mono);
  if (!engine.loadBank(start.bank, start.program))
    throw ToolError("the effect refused the settings");  // sizes checked above: not expected
  if (options.bypass) {
    engine.effect().setBypass(true);
    engine.effect().reset();  // nothing has played: bypassed from the first sample, no fade
  }
  // The server may change the requested name. The granted name titles the window and appears in
  // the messages.
  const std::string name = engine.clientName();

  // Declared before detachEditor, so it is destroyed after the process callback has stopped and
  // forgotten the editor.
  std::unique_ptr<EditorWindow> shown;
  // However run() ends, the process callback stops and forgets the editor
  // before the editor goes (declared after it, so destroyed first).
  struct DetachEditor {
    LiveEngine& engine;
    ~DetachEditor() {
      engine.stop();
      engine.setEditor(nullptr);
    }
  } detachEditor{engine};
  // The editor is handed to the engine only once its window is open. Until then the effect's
  // reports go nowhere.
  const auto showEditor = [&] {
    shown = openEditor(engine.effect(), options, name);
    engine.setEditor(shown->editor.get());
  };
  // Under a session, the window opens at start only if it was shown when the session was saved.
  if (options.gui && (!session || session->guiWasShown())) showEditor();

  // Activates the client before connecting, as JACK only connects the ports of an active client.
  engine.start();
  if (options.autoConnect) engine.autoConnect();
  engine.connectInputs(options.connectIn);
  engine.connectOutputs(options.connectOut);
  // The manager hears of the open only once the ports are up and connected, along with whether the
  // window is shown.
  if (session) session->opened(engine.effect(), shown != nullptr);
  ctx.out << "varnel live: running as JACK client '" << name << "' at " << engine.sampleRate()
          << " Hz, " << engine.bufferSize() << " frames per period; Ctrl+C stops it" << std::endl;

  // The last values printed, so each change is reported once.
  uint32_t reportedXruns = 0, reportedRate = engine.sampleRate(),
           reportedSize = engine.bufferSize();
  // The epoch start time lets the first xrun be reported at once.
  auto lastXrunReport = std::chrono::steady_clock::time_point{};
  int idles = 0;
  bool screenshotTaken = false;
  while (!stopRequested() && !engine.serverGone()) {
    if (session) {
      session->idle(engine.effect());
      if (options.gui) showOrHideForSession(*session, shown, showEditor);
    }
    if (shown) {
      // The window was closed. Without a session, or if the window is destroyed, the loop ends;
      // otherwise it only hides.
      if (!shown->window->stillOpen()) {
        // A session's window hides: the manager, not the user, ends a client.
        if (!session || shown->window->isDestroyed()) break;
        shown->window->hide();
        session->guiChanged(false);
      }
      shown->editor->idle();
      // The picture waits kScreenshotIdles passes and a mapped window, so the editor has drawn at
      // least once. Success ends the loop.
      if (!options.screenshot.empty() && ++idles >= kScreenshotIdles && shown->window->isMapped()) {
        screenshotTaken =
            saveScreenshot(shown->display.get(), shown->window->id(), shown->editor->width(),
                           shown->editor->height(), options.screenshot);
        if (!screenshotTaken) throw ToolError("cannot write " + options.screenshot);
        break;
      }
      // After 300 passes without a mapped window, the screenshot run gives up rather than waiting
      // forever.
      if (!options.screenshot.empty() && idles > 300) throw ToolError("the window never appeared");
    }
    // Tracks rate and size changes that the JACK callbacks store.
    if (engine.sampleRate() != reportedRate || engine.bufferSize() != reportedSize) {
      reportedRate = engine.sampleRate();
      reportedSize = engine.bufferSize();
      ctx.out << "varnel live: the server now runs at " << reportedRate << " Hz, " << reportedSize
              << " frames per period" << std::endl;
    }
    // Xruns are the server's missed deadlines; reported at most once a
    // second, so a burst of them does not flood the terminal.
    const auto now = std::chrono::steady_clock::now();
    if (engine.xruns() != reportedXruns && now - lastXrunReport >= std::chrono::seconds(1)) {
      reportedXruns = engine.xruns();
      lastXrunReport = now;
      ctx.out << "varnel live: " << reportedXruns << " xrun(s) so far" << std::endl;
    }
    // One pass per kEditorIdlePeriod drives both the editor's redraws and the polling of the
    // session.
    std::this_thread::sleep_for(kEditorIdlePeriod);
  }

  // Deactivating first makes the effect the main thread's alone, so the saved bank is not being
  // changed by the callback.
  engine.stop();
  // A session saves when its manager asks, and never on the way out: the
  // manager's SIGTERM means quit now, unsaved changes or not.
  const bool saveOnExit = !options.statePath.empty() && !session;
  if (saveOnExit) saveState(engine.effect(), options.statePath);
  // The engine forgets the editor before the editor is destroyed.
  engine.setEditor(nullptr);
  shown.reset();
  // A vanished server is an error, which per the usage text means exit status 1. The message names
  // any saved state.
  if (engine.serverGone()) {
    const std::string reason = engine.shutdownReason();
    throw ToolError("the JACK server went away" + (reason.empty() ? "" : " (" + reason + ")") +
                    "; Varnel stopped" +
                    (saveOnExit ? ", its state saved in " + options.statePath : ""));
  }
  // A screenshot run ends silently once the picture is saved.
  if (!screenshotTaken) ctx.out << "varnel live: stopped" << std::endl;
  return 0;
}

}  // namespace

// Parses the live command's options and prints help if asked. Otherwise it refuses positional
// arguments and hands the parsed options to run.
int runLive(const CommandContext& ctx, Arguments arguments) {
  const std::vector<OptionRule> rules = withCommonOptions({{"--name", true},
                                                           {"--mono", false},
                                                           {"--state", true},
                                                           {"--connect-in", true},
                                                           {"--connect-out", true},
                                                           {"--auto-connect", false},
                                                           {"--no-gui", false},
                                                           {"--bypass", false},
                                                           {"--scale", true},
                                                           {"--screenshot", true}},
                                                          true);
  const ParsedArguments args = parseArguments(arguments, rules);
  if (args.has("--help")) {
    ctx.out << kLiveHelp;
    return 0;
  }
  // Everything here is set by options, so any bare word is a usage error.
  if (!args.positionals.empty()) throw UsageError("live takes no arguments, only options");
  return run(args, parseOptions(args), ctx);
}

}  // namespace varnel::tool
