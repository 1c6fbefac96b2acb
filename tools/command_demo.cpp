// SPDX-License-Identifier: ISC
// varnel demo: a generated test signal through all twelve factory programs,
// with a response plot per program and an overview sheet.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numeric>
#include <ostream>

#include "tools/command_options.h"
#include "tools/commands.h"
#include "tools/demo_signal.h"
#include "tools/plugin_locator.h"
#include "tools/renderer.h"
#include "tools/response_plot.h"
#include "tools/sound_file.h"
#include "tools/tool_error.h"

namespace varnel::tool {

namespace {

// Generates a test signal, renders it through each program the plug-in reports, and plots each
// program's measured response plus one overview sheet. runDemo opens the plug-in and makes a probe
// instance that supplies the program count and names. It then writes input.wav and builds one
// RenderJob per program, each pointing at its own PluginSettings entry, and hands them all to
// renderBatch with a shared progress bar. Responses come afterwards from measurePrograms. The
// printed summary indexes the stems, curves and render results by program number, so all three
// must stay in program order.
constexpr const char* kDemoHelp = R"(usage: varnel demo [DIR] [--jobs N] [--plugin PATH]

Writes a generated stereo test signal (4 s: noise, an A major chord, kick,
snare and hi-hat) to DIR/input.wav, renders it through each of the twelve
factory programs (DIR/NN-name.wav, 32-bit float), draws each program's
measured response (DIR/NN-name.png) and all twelve on one sheet
(DIR/overview.png). DIR defaults to out/demo. The same files on every run.
)";

// Used for the written signal, the probe and render instances, and the response measurement alike.
constexpr int kSampleRate = 44100;
constexpr double kSeconds = 4.0;
constexpr int kBlockSize = 512;

// "03-mids-scoop" for program 3 "Mids Scoop".
std::string fileStem(int program, const std::string& name) {
  char number[16];
  std::snprintf(number, sizeof number, "%02d-", program);
  std::string stem = number;
  // Each letter or digit is lowercased; any run of other characters becomes one dash, because a
  // dash is added only when the stem does not already end in one. The loop after this strips
  // trailing dashes, so an empty name gives just "03".
  for (char c : name) {
    if (std::isalnum(static_cast<unsigned char>(c)))
      stem += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    else if (stem.back() != '-')
      stem += '-';
  }
  while (stem.back() == '-') stem.pop_back();
  return stem;
}

}  // namespace

int runDemo(const CommandContext& ctx, Arguments arguments) {
  // False leaves out --program, --set and the preset options; every render here picks its program
  // by index instead.
  const std::vector<OptionRule> rules = withCommonOptions({{"--jobs", true}}, false);
  const ParsedArguments args = parseArguments(arguments, rules);
  if (args.has("--help")) {
    ctx.out << kDemoHelp;
    return 0;
  }
  if (args.positionals.size() > 1) throw UsageError("demo takes at most one directory");
  const std::filesystem::path dir =
      args.positionals.empty() ? "out/demo" : args.positionals.front();
  const int threads = jobCount(args);

  // The probe is only asked for program names and counts; renderBatch and measurePrograms are
  // given the library, not this instance.
  auto library = openPlugin(args.value("--plugin"), ctx.executablePath);
  auto probe = createInstance(library, static_cast<float>(kSampleRate), 2, kBlockSize);
  std::error_code error;
  // The error_code form turns a failure into a ToolError instead of a filesystem exception; an
  // existing directory is not an error.
  std::filesystem::create_directories(dir, error);
  if (error) throw ToolError(dir.string() + ": cannot create (" + error.message() + ")");

  const std::string input = (dir / "input.wav").string();
  writeSoundFile(input, makeDemoSignal(kSampleRate, kSeconds), 2, kSampleRate,
                 SF_FORMAT_WAV | SF_FORMAT_FLOAT);

  // One render job and one plot per program.
  const int programCount = probe->numPrograms();
  // Sized once and never resized, because each job keeps a pointer into it; growing it would leave
  // those pointers dangling.
  std::vector<PluginSettings> settings(static_cast<size_t>(programCount));
  std::vector<std::string> stems;
  std::vector<RenderJob> jobs;
  RenderOptions options;
  options.blockSize = kBlockSize;
  int64_t totalFrames = 0;
  for (int p = 0; p < programCount; ++p) {
    settings[p].program = p;
    stems.push_back(fileStem(p, probe->programNameIndexed(p)));
    jobs.push_back(
        {planRender(input, (dir / (stems.back() + ".wav")).string(), options), &settings[p]});
    // Summed over all jobs so the single progress bar covers every render.
    totalFrames += jobs.back().plan.totalFrames();
  }
  ProgressBar progress("rendering", totalFrames);
  std::vector<RenderResult> results;
  const std::vector<std::string> errors =
      renderBatch(library, jobs, kBlockSize, threads, results, &progress);
  progress.finish();
  for (const std::string& message : errors)
    if (!message.empty()) throw ToolError(message);

  std::vector<int> programs(static_cast<size_t>(programCount));
  std::iota(programs.begin(), programs.end(), 0);
  // Default settings, so curve p is program p in its factory state.
  const auto curves = measurePrograms(library, PluginSettings{}, programs,
                                      static_cast<float>(kSampleRate), threads);
  for (int p = 0; p < programCount; ++p)
    writeResponsePlot((dir / (stems[p] + ".png")).string(), curves[p]);
  const std::string overview = (dir / "overview.png").string();
  writeResponseSheet(overview, curves, "Varnel factory programs: magnitude response at 44100 Hz");

  std::ostream& out = ctx.out;
  char line[256];
  out << "Varnel demo in " << std::filesystem::absolute(dir).lexically_normal().string() << "/\n";
  std::snprintf(line, sizeof line, "  %-26s generated test signal, %.1f s stereo, %d Hz\n",
                "input.wav", kSeconds, kSampleRate);
  out << line;
  for (int p = 0; p < programCount; ++p) {
    std::snprintf(line, sizeof line, "  %-26s %-22s program %2d %-16s peak %5.1f dBFS\n",
                  (stems[p] + ".wav").c_str(), (stems[p] + ".png").c_str(), p,
                  probe->programNameIndexed(p).c_str(),
                  20.0 * std::log10(std::max(1e-9, static_cast<double>(results[p].peak))));
    out << line;
  }
  std::snprintf(line, sizeof line, "  %-26s all twelve responses on one sheet\n", "overview.png");
  out << line;
  out << "Look first at the overview: "
      << std::filesystem::absolute(overview).lexically_normal().string() << "\n";
  return 0;
}

}  // namespace varnel::tool
