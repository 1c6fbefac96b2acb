// SPDX-License-Identifier: ISC
// varnel render: audio files through the plug-in.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <set>

#include "tools/command_options.h"
#include "tools/commands.h"
#include "tools/format_processor.h"
#include "tools/output_file.h"
#include "tools/plugin_locator.h"
#include "tools/renderer.h"
#include "tools/sound_file.h"
#include "tools/tool_error.h"

namespace varnel::tool {

namespace {

// The text printed for --help; runRender writes it unchanged and returns 0 before any option value
// is converted or any file is looked at.
constexpr const char* kRenderHelp = R"(usage: varnel render IN OUT [options]
       varnel render -o DIR IN... [options]

Processes audio files through the plug-in: WAV, FLAC, AIFF, Ogg and whatever
else libsndfile reads. Mono files take the plug-in's mono path and stay mono;
stereo stays stereo. The sample rate (22050..384000 Hz) is kept, and the
format and bit depth too unless OUT's extension names another format or
--float is given. Several inputs are rendered in parallel.

options:
  -o, --output-dir DIR     write each input to DIR under its own name
  --program N|NAME         program 0..11 or its name (default: 0)
  --set NAME=VALUE         a parameter in its own units: gains and levels in dB,
                           Bandwidth 0.05..0.95; NAME is an index 0..16 or a
                           name like 125Hz, "Low Pass", "Wet Level" (repeatable)
  --set-normalized NAME=V  a parameter as a host value 0..1 (repeatable)
  --preset FILE            load a .fxp program or .fxb bank first
  --float                  write 32-bit float samples
  --block N                host block size, 1..8192 (default 512)
  --tail SECONDS           silence fed after the input for the bands'
                           ringing, 0..60 (default 1)
  --channels A[,B]         take these channels (1-based) of a wider file
  --jobs N                 parallel renders (default: number of cores)
  --plugin PATH            the plug-in to use (default: found next to varnel);
                           a .clap file renders through the CLAP build,
                           a .vst3 bundle through the VST 3 build
                           (--preset needs the VST build)

Settings apply in this order: bank preset, program, program preset, --set.
The plug-in first runs 1 s on silence so its parameter glides have settled.
Outputs are written to a temporary file and renamed when complete; an
input is never overwritten.
)";

// Splits the text at commas into channel numbers, each checked by parseInteger to 1..1024: "3"
// gives {3}, "1,2" gives {1, 2}. Because the loop runs while start is at most the text's size, an
// empty text or a trailing comma hands an empty field to parseInteger.
std::vector<int> parseChannels(const std::string& text) {
  std::vector<int> channels;
  size_t start = 0;
  while (start <= text.size()) {
    // find returns npos once no comma is left; the min clamps it to the end, so the last field
    // runs to the end and start then steps past the size, ending the loop.
    const size_t comma = std::min(text.find(',', start), text.size());
    channels.push_back(
        static_cast<int>(parseInteger(text.substr(start, comma - start), "--channels", 1, 1024)));
    start = comma + 1;
  }
  // The count is checked only after every field has parsed, so "1,x,3" reports the bad number
  // first.
  if (channels.size() > 2)
    throw UsageError("--channels takes one or two channels, e.g. --channels 1,2");
  return channels;
}

// Only options present on the command line replace RenderOptions' defaults; --float takes no
// value, so its presence alone sets floatOutput.
RenderOptions renderOptions(const ParsedArguments& args) {
  RenderOptions options;
  if (args.has("--block"))
    options.blockSize = static_cast<int>(parseInteger(args.value("--block"), "--block", 1, 8192));
  if (args.has("--tail")) options.tailSeconds = parseReal(args.value("--tail"), "--tail", 0, 60);
  options.floatOutput = args.has("--float");
  if (args.has("--channels")) options.channels = parseChannels(args.value("--channels"));
  return options;
}

// Turns a linear peak into dBFS text: 0.5 gives 20·log10(0.5) ≈ -6.0, printed "peak -6.0 dBFS",
// and 1.0 gives 0.0. Zero or below returns "silent", where log10 would give minus infinity or NaN.
std::string decibels(float peak) {
  char text[32];
  if (peak <= 0.0f) return "silent";
  std::snprintf(text, sizeof text, "peak %.1f dBFS", 20.0 * std::log10(static_cast<double>(peak)));
  return text;
}

}  // namespace

// Every input, output and setting is checked and the plug-in opened before any directory is
// created or any file written. A failing render is printed and counted rather than thrown, so the
// other files still finish; the exit code is 1 if any failed.
int runRender(const CommandContext& ctx, Arguments arguments) {
  const std::vector<OptionRule> rules = withCommonOptions({{"--output-dir", true, "-o"},
                                                           {"--float", false},
                                                           {"--block", true},
                                                           {"--tail", true},
                                                           {"--channels", true},
                                                           {"--jobs", true}},
                                                          true);
  const ParsedArguments args = parseArguments(arguments, rules);
  if (args.has("--help")) {
    ctx.out << kRenderHelp;
    return 0;
  }
  const RenderOptions options = renderOptions(args);
  const int threads = jobCount(args);

  // Inputs and outputs.
  std::vector<std::pair<std::string, std::string>> files;
  // With -o each output is DIR joined with the input's file name, so a/x.wav and b/x.wav would
  // both write DIR/x.wav; the second one is refused.
  if (args.has("--output-dir")) {
    if (args.positionals.empty()) throw UsageError("render -o DIR needs at least one input file");
    const std::filesystem::path dir = args.value("--output-dir");
    std::set<std::string> names;
    for (const std::string& input : args.positionals) {
      const std::string name = std::filesystem::path(input).filename().string();
      if (!names.insert(name).second)
        throw ToolError(input + ": another input has the same name " + name +
                        " and would write the same output");
      files.emplace_back(input, (dir / name).string());
    }
  } else {
    // Without -o the two positionals are IN and OUT, in that order.
    if (args.positionals.size() != 2)
      throw UsageError("render takes IN and OUT, or -o DIR and one or more inputs");
    files.emplace_back(args.positionals[0], args.positionals[1]);
  }

  // Check everything before writing anything.
  const ParameterTable table;
  // The settings are parsed once against the parameter table and shared by every job.
  const SettingsRequest request = settingsFromArguments(args, table);
  std::vector<RenderPlan> plans;
  for (const auto& [input, output] : files) {
    // Each output is compared with every input of the batch, its own included, so "render a.wav
    // a.wav" fails here; the plans are also built now, so a bad input fails the command before
    // anything is rendered.
    for (const auto& other : files) refuseToOverwrite(other.first, output);
    plans.push_back(planRender(input, output, options));
  }
  // A .clap file renders through the CLAP build, a .vst3 bundle through the
  // VST 3 build; anything else is the VST.
  const bool clap = isClapPath(args.value("--plugin"));
  const bool vst3 = isVst3Path(args.value("--plugin"));
  std::shared_ptr<host::PluginLibrary> library;
  FormatPlugin formatPlugin;
  PluginSettings settings;
  if (clap || vst3) {
    formatPlugin =
        clap ? openClapPlugin(args.value("--plugin")) : openVst3Plugin(args.value("--plugin"));
    settings = resolveFormatSettings(formatPlugin, request);
  } else {
    library = openPlugin(args.value("--plugin"), ctx.executablePath);
    // A stereo instance at 44100 Hz and 512 frames is made only to resolve program names and
    // parameters, and it lives only until the end of this statement.
    settings = resolveSettings(*createInstance(library, 44100.0f, 2, 512), request);
  }
  // The directory is made only after all checks and the plug-in load have passed, so a command
  // that fails earlier leaves no new directory behind.
  if (args.has("--output-dir")) {
    std::error_code error;
    std::filesystem::create_directories(args.value("--output-dir"), error);
    if (error)
      throw ToolError(args.value("--output-dir") + ": cannot create (" + error.message() + ")");
  }

  std::vector<RenderJob> jobs;
  int64_t totalFrames = 0;
  for (const RenderPlan& plan : plans) {
    // Every job points at this one settings object, which stays alive until renderBatch has
    // returned.
    jobs.push_back({plan, &settings});
    // The frames of all files add up to the progress bar's total, so it tracks the whole batch.
    totalFrames += plan.totalFrames();
  }
  ProgressBar progress("rendering", totalFrames);
  std::vector<RenderResult> results;
  // Captures formatPlugin and options by reference; each call builds a fresh FormatProcessor for
  // one file's rate and channel count.
  const ProcessorFactory makeFormatProcessor = [&](float rate, int channels,
                                                   const PluginSettings& s) {
    return std::make_unique<FormatProcessor>(formatPlugin, rate, channels, options.blockSize, s);
  };
  const std::vector<std::string> errors =
      clap || vst3
          ? renderBatch(makeFormatProcessor, jobs, options.blockSize, threads, results, &progress)
          : renderBatch(library, jobs, options.blockSize, threads, results, &progress);
  progress.finish();

  int failures = 0;
  // errors and results are read at the same index as jobs, an empty error meaning success. The
  // duration is frames over rate: 441000 frames at 44100 Hz prints 10.00 s.
  for (size_t i = 0; i < jobs.size(); ++i) {
    if (!errors[i].empty()) {
      std::fprintf(stderr, "varnel render: %s\n", errors[i].c_str());
      ++failures;
      continue;
    }
    const RenderPlan& plan = jobs[i].plan;
    char line[512];
    std::snprintf(line, sizeof line, "%s: %.2f s, %d ch, %d Hz, %s, %s\n", plan.output.c_str(),
                  static_cast<double>(results[i].frames) / plan.sampleRate,
                  static_cast<int>(plan.channels.size()), plan.sampleRate,
                  formatDescription(plan.outputFormat).c_str(), decibels(results[i].peak).c_str());
    ctx.out << line;
    // The clipping warning goes to stderr, so the summary lines on ctx.out stay one per file.
    if (results[i].clippedSamples > 0)
      std::fprintf(stderr,
                   "varnel render: %s: %lld samples clipped at full scale; --float keeps them\n",
                   plan.output.c_str(), static_cast<long long>(results[i].clippedSamples));
  }
  return failures ? 1 : 0;
}

}  // namespace varnel::tool
