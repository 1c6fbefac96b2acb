// SPDX-License-Identifier: ISC
#include "tools/gui_command.h"

#include <X11/Xlib.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/plugin_host.h"
#include "tools/command_options.h"
#include "tools/commands.h"
#include "tools/parameter_table.h"
#include "tools/plugin_locator.h"
#include "tools/plugin_settings.h"
#include "tools/renderer.h"
#include "tools/tool_error.h"
#include "tools/top_level_window.h"

namespace varnel::tool {

namespace {

constexpr const char* kGuiHelp =
    R"(usage: varnel gui [options]

Opens the plug-in's editor in a window of its own, through the same calls a
host makes, and runs it until the window is closed.

options:
  --program N|NAME         start on factory program N (0-based) or NAME
  --set NAME=VALUE         a parameter in its own units, e.g. --set wet=-6
                           (repeatable)
  --set-normalized NAME=V  a parameter as a host value 0..1 (repeatable)
  --preset FILE            load a .fxp program or .fxb bank first
  --rate HZ                the sample rate the plug-in runs at, which the
                           response view shows (default 44100)
  --scale S                draw the window at S device pixels per pixel, for
                           high-density screens (1, 1.5 or 2; default: from
                           VARNEL_UI_SCALE, GDK_SCALE or the X server's
                           Xft.dpi); a scale chosen in the editor (right
                           click on its panel) comes first
  --screenshot FILE.png    show the window, save what the X server shows of
                           it as a PNG and exit (works under Xvfb)
  --plugin PATH            the plug-in to use (default: found next to varnel)
)";

// An empty plugin path leaves the lookup to openPlugin; an empty screenshot path means the editor
// runs until the window closes.
struct GuiOptions {
  std::string plugin;
  std::string screenshot;
  float rate = 44100.0f;
  SettingsRequest settings;
};

int showEditor(const GuiOptions& options, const std::string& executablePath) {
  auto library = openPlugin(options.plugin, executablePath);
  std::string error;
  host::HostConfig config;
  config.sampleRate = options.rate;
  auto plugin = host::PluginInstance::create(library, config, &error);
  if (!plugin) throw ToolError("the plug-in refused to start: " + error);
  // Settings are applied before the editor opens, so it first shows them.
  applySettings(*plugin, resolveSettings(*plugin, options.settings));
  // Connected before the plug-in is asked for its size, as in a host: the
  // plug-in may look at the X server for the screen's density, and a
  // server whose last client leaves resets and refuses connections for a
  // moment.
  std::unique_ptr<Display, decltype(&XCloseDisplay)> display(XOpenDisplay(nullptr), &XCloseDisplay);
  if (!display) {
    const char* name = std::getenv("DISPLAY");
    throw ToolError(name && *name ? std::string("cannot open the X display ") + name
                                  : std::string("no X display: DISPLAY is not set"));
  }
  ERect rect{};
  // The editor is used only if the flag is set and editorRect also reports a size.
  if (!(plugin->effect()->flags & effFlagsHasEditor) || !plugin->editorRect(&rect))
    throw ToolError("the plug-in has no editor");
  int width = rect.right - rect.left;
  int height = rect.bottom - rect.top;

  // Only a failed screenshot write sets this to 1.
  int result = 0;
  {
    // The window lives in this block, so it is destroyed after editorClose and before the display
    // it uses is closed at the end of the function.
    TopLevelWindow window(display.get(), width, height);
    // The user may choose another scale in the editor: the window follows.
    plugin->config().sizeWindow = [&](int newWidth, int newHeight) {
      // A zero or negative size is refused and the window keeps its size.
      if (newWidth <= 0 || newHeight <= 0) return false;
      window.resize(newWidth, newHeight);
      width = newWidth;
      height = newHeight;
      return true;
    };
    plugin->editorOpen(window.handle());
    if (options.screenshot.empty()) {
      while (window.stillOpen()) {
        plugin->editorIdle();
        std::this_thread::sleep_for(kEditorIdlePeriod);
      }
    } else {
      // The loop ends once at least kScreenshotIdles idles have run and the window is mapped; a
      // closed window or a count past 300 ends it with an error instead.
      for (int idles = 0; idles < kScreenshotIdles || !window.isMapped(); ++idles) {
        if (!window.stillOpen()) throw ToolError("the window closed before the screenshot");
        plugin->editorIdle();
        std::this_thread::sleep_for(kEditorIdlePeriod);
        if (idles > 300) throw ToolError("the window never appeared");
      }
      // width and height follow any resize, so the capture has the window's current size.
      if (!saveScreenshot(display.get(), window.id(), width, height, options.screenshot)) {
        std::fprintf(stderr, "varnel gui: cannot write %s\n", options.screenshot.c_str());
        result = 1;
      }
    }
    plugin->editorClose();
    plugin->config().sizeWindow = nullptr;
  }
  return result;
}

}  // namespace

int runGui(const CommandContext& ctx, Arguments arguments) {
  const std::vector<OptionRule> rules =
      withCommonOptions({{"--screenshot", true}, {"--scale", true}, {"--rate", true}}, true);
  const ParsedArguments args = parseArguments(arguments, rules);
  if (args.has("--help")) {
    ctx.out << kGuiHelp;
    return 0;
  }
  if (!args.positionals.empty()) throw UsageError("gui takes no arguments, only options");
  // --screenshot given with an empty value is refused here rather than at the write.
  if (args.has("--screenshot") && args.value("--screenshot").empty())
    throw UsageError("--screenshot needs a file name");
  if (args.has("--scale")) {
    const std::string& text = args.value("--scale");
    double scale = 0;
    // from_chars must consume the whole text, so "1.5x" fails; !(scale > 0) also rejects zero,
    // negatives and NaN.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), scale);
    if (error != std::errc() || end != text.data() + text.size() || !(scale > 0))
      throw UsageError("--scale needs a positive number such as 1, 1.5 or 2");
    // A VST 2 host cannot tell the plug-in its scale; the plug-in reads it
    // from its environment, which it shares with this process.
    setenv("VARNEL_UI_SCALE", text.c_str(), 1);
  }
  GuiOptions options;
  options.plugin = args.value("--plugin");
  options.screenshot = args.value("--screenshot");
  if (args.has("--rate"))
    options.rate = static_cast<float>(
        parseInteger(args.value("--rate"), "--rate", kMinSampleRate, kMaxSampleRate));
  // Settings are parsed before the plug-in is opened, so a bad --set fails before any window
  // appears.
  options.settings = settingsFromArguments(args, ParameterTable());
  return showEditor(options, ctx.executablePath);
}

}  // namespace varnel::tool
