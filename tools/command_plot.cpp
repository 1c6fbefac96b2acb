// SPDX-License-Identifier: ISC
// varnel plot: the measured magnitude response as a PNG.
#include <numeric>
#include <ostream>
#include <string>
#include <utility>

#include "params/varnel_indexes.h"
#include "response/response_picture.h"
#include "tools/command_options.h"
#include "tools/commands.h"
#include "tools/output_file.h"
#include "tools/plugin_locator.h"
#include "tools/renderer.h"
#include "tools/response_plot.h"
#include "tools/tool_error.h"

namespace varnel::tool {

namespace {

// Draws the plug-in's response for one setting, every program on one sheet, or, with --inline, a
// picture computed from parameter values instead of measured. runPlot rejects conflicting options
// before loading anything. It then builds a SettingsRequest, opens the plug-in and resolves the
// settings on a mono probe instance at the chosen rate. The probe supplies the parameter values
// for --inline and the program count for --all, while measureResponse and measurePrograms receive
// the library and the resolved settings.
constexpr const char* kPlotHelp = R"(usage: varnel plot OUT.png [options]

Measures the plug-in's magnitude response and draws it: after the parameter
glides have settled on 1 s of silence, an impulse goes through the plug-in
(mono path) and is transformed. Log frequency axis 20 Hz..20 kHz, dB axis;
each band's contribution in colour (measured by soloing the band, the
others at their minimum) and the total output in black, titled with the
program.

options:
  --program N|NAME         program 0..11 or its name (default: 0)
  --set NAME=VALUE         a parameter in its own units (see render --help)
  --set-normalized NAME=V  a parameter as a host value 0..1
  --preset FILE            load a .fxp program or .fxb bank first
  --all                    all twelve programs on one sheet
  --inline WIDTHxHEIGHT    draw the small picture a host shows in its mixer
                           strip (Ardour's inline display of the LV2 build)
                           at this size in pixels, computed from the filters
                           rather than measured
  --rate HZ                sample rate of the measurement (default 44100)
  --jobs N                 parallel measurements for --all (default: cores)
  --plugin PATH            the plug-in to use
)";

// "WIDTHxHEIGHT", each 1..the picture's largest side.
std::pair<int, int> parsePictureSize(const std::string& text) {
  // Split at the first 'x': "200x100" gives 200 by 100, while "200x" or "x100" fail in
  // parseInteger on the empty side.
  const size_t x = text.find('x');
  if (x == std::string::npos) throw UsageError("--inline wants WIDTHxHEIGHT, as 200x100");
  const int largest = ResponsePicture::kMaxSide;
  return {static_cast<int>(parseInteger(text.substr(0, x), "--inline width", 1, largest)),
          static_cast<int>(parseInteger(text.substr(x + 1), "--inline height", 1, largest))};
}

}  // namespace

int runPlot(const CommandContext& ctx, Arguments arguments) {
  const std::vector<OptionRule> rules = withCommonOptions(
      {{"--all", false}, {"--inline", true}, {"--rate", true}, {"--jobs", true}}, true);
  const ParsedArguments args = parseArguments(arguments, rules);
  if (args.has("--help")) {
    ctx.out << kPlotHelp;
    return 0;
  }
  if (args.positionals.size() != 1) throw UsageError("plot takes one output file, OUT.png");
  const std::string output = args.positionals.front();
  const bool all = args.has("--all");
  // --all ignores any program choice, so naming one is refused rather than silently dropped.
  if (all && args.has("--program"))
    throw UsageError("--all draws every program; leave out --program");
  // A whole number between kMinSampleRate and kMaxSampleRate, else 44100; the same rate serves the
  // probe, the measurement and the sheet title.
  const auto rate =
      static_cast<float>(args.has("--rate") ? parseInteger(args.value("--rate"), "--rate",
                                                           kMinSampleRate, kMaxSampleRate)
                                            : 44100);
  if (all && args.has("--inline")) throw UsageError("--inline draws one setting; leave out --all");
  const int threads = jobCount(args);
  if (args.has("--preset")) refuseToOverwrite(args.value("--preset"), output);

  const ParameterTable table;
  const SettingsRequest request = settingsFromArguments(args, table);
  auto library = openPlugin(args.value("--plugin"), ctx.executablePath);
  // One channel, so settings are resolved on the mono layout the measurement uses.
  auto probe = createInstance(library, rate, 1, 512);
  const PluginSettings settings = resolveSettings(*probe, request);
  // Checked only after resolveSettings has read the file, since its kind is not known before; a
  // bank passes and its programs are measured.
  if (all && settings.preset && settings.preset->kind == PresetFile::Kind::Program)
    throw UsageError("--all draws every program; a .fxp preset holds only one");

  if (args.has("--inline")) {
    const auto [width, height] = parsePictureSize(args.value("--inline"));
    ResponsePicture::Values values{};
    // Read after resolveSettings, so the values include the program, preset and --set changes;
    // slots run 0..kParameterCount-1.
    for (int i = 0; i < kParameterCount; ++i) values[i] = probe->getParameter(i);
    ResponsePicture picture;
    picture.draw(values, rate, width, height);
    writeInlinePicture(output, picture);
  } else if (all) {
    std::vector<int> programs(static_cast<size_t>(probe->numPrograms()));
    std::iota(programs.begin(), programs.end(), 0);
    const auto curves = measurePrograms(library, settings, programs, rate, threads);
    // With a preset the title names its path, since the programs measured are the preset's rather
    // than the factory ones.
    const std::string title =
        std::string(settings.preset ? "Varnel programs of " + settings.presetPath
                                    : "Varnel factory programs") +
        ": magnitude response at " + std::to_string(static_cast<int>(rate)) + " Hz";
    writeResponseSheet(output, curves, title);
  } else {
    writeResponsePlot(output, measureResponse(library, settings, rate));
  }
  // The output path is printed only once writing has returned without throwing.
  ctx.out << output << "\n";
  return 0;
}

}  // namespace varnel::tool
