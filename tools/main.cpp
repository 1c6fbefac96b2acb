// SPDX-License-Identifier: ISC
// varnel: the command-line tool. Drives the plug-in through the same binary
// interface a host uses, so what it renders is what the plug-in does.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "tools/commands.h"
#include "tools/gui_command.h"
#include "tools/live_command.h"
#include "tools/renderer.h"
#include "tools/tool_error.h"
#include "varnel_version.h"

namespace {

constexpr const char* kUsage = R"(usage: varnel COMMAND [ARGS] [--help]

commands:
  info [PLUGIN]        identity, buses, flags, parameters and programs
  render IN OUT        process audio files through the plug-in
  plot OUT.png         draw the measured magnitude response
  preset save|show|load  VST 2 preset files (.fxp program, .fxb bank)
  demo [DIR]           test signal through all twelve programs, with plots
  gui                  open the plug-in's editor window
  live                 run Varnel as a JACK application, with its editor

'varnel COMMAND --help' describes each command; 'varnel --version' prints
the version of the tool and of the plug-ins it came with.
)";

std::string executablePath() {
  char path[4096];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
}

// Ctrl-C or a termination request: renders stop at their next block and
// remove their temporary files; a second signal ends the process at once.
void onSignal(int signal) {
  if (varnel::tool::stopRequested()) {
    std::signal(signal, SIG_DFL);
    std::raise(signal);
  }
  varnel::tool::requestStop();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace varnel::tool;
  std::vector<std::string> words(argv + 1, argv + argc);
  // `varnel-live`, a link to varnel, is `varnel live`: a session manager
  // starts its clients by name, without arguments.
  const std::string launchedAs = argc > 0 ? argv[0] : "";
  if (launchedAs.substr(launchedAs.rfind('/') + 1) == "varnel-live")
    words.insert(words.begin(), "live");
  if (words.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::string command = words[0];
  if (command == "--help" || command == "-h" || command == "help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (command == "--version") {
    std::printf("varnel %s\nCopyright 2026 Quillon, Inc. Released under the ISC license.\n",
                varnel::kVersionString);
    return 0;
  }

  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  const std::vector<std::string> args(words.begin() + 1, words.end());
  const CommandContext ctx{std::cout, executablePath()};
  try {
    int code = 2;
    if (command == "info")
      code = runInfo(ctx, args);
    else if (command == "render")
      code = runRender(ctx, args);
    else if (command == "plot")
      code = runPlot(ctx, args);
    else if (command == "preset")
      code = runPreset(ctx, args);
    else if (command == "demo")
      code = runDemo(ctx, args);
    else if (command == "gui")
      code = runGui(ctx, args);
    else if (command == "live")
      code = runLive(ctx, args);
    else
      std::fprintf(stderr, "varnel: unknown command '%s' (see 'varnel --help')\n", command.c_str());
    return code != 0 && stopRequested() ? 130 : code;
  } catch (const UsageError& e) {
    std::fprintf(stderr, "varnel %s: %s (see 'varnel %s --help')\n", command.c_str(), e.what(),
                 command.c_str());
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "varnel %s: %s\n", command.c_str(), e.what());
    return stopRequested() ? 130 : 1;
  }
}
