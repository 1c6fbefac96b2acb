// SPDX-License-Identifier: ISC
// Rendering audio files through the plug-in: checking an input and choosing
// its output (planRender), streaming one file through a block processor
// (renderFile), and rendering many files on several threads (renderBatch).
#pragma once

#include <sndfile.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/plugin_host.h"
#include "tools/plugin_settings.h"
#include "tools/progress_bar.h"

namespace varnel::tool {

// The plug-in's 8000 Hz high-pass needs a rate above 16000 Hz; below 22050
// Hz the upper bands crowd the Nyquist frequency, so such files are refused.
constexpr int kMinSampleRate = 22050;
constexpr int kMaxSampleRate = 384000;
// Before the audio, the plug-in runs this long on silence so that its
// parameter glides (which start from 0 in a new instance) have settled.
constexpr double kSettleSeconds = 1.0;

struct RenderOptions {
  int blockSize = 512;
  double tailSeconds = 1.0;  // silence fed after the input, for the ringing
  bool floatOutput = false;
  std::vector<int> channels;  // 1-based picks from the input; empty: all of a 1- or 2-channel file
};

// What renderFile runs the audio through, one block at a time.
class BlockProcessor {
 public:
  virtual ~BlockProcessor() = default;
  virtual void process(float** inputs, float** outputs, int frames) = 0;
};

struct RenderPlan {
  std::string input;
  std::string output;
  int sampleRate = 0;
  int inputChannels = 0;
  std::vector<int> channels;  // 0-based input channel of each processed channel (1 or 2)
  int outputFormat = 0;
  sf_count_t inputFrames = 0;
  sf_count_t tailFrames = 0;
  sf_count_t totalFrames() const { return inputFrames + tailFrames; }
};

// Opens the input to check it (channels, rate, format) and chooses the
// output format; writes nothing. Throws ToolError.
RenderPlan planRender(const std::string& input, const std::string& output,
                      const RenderOptions& options);

struct RenderResult {
  sf_count_t frames = 0;
  sf_count_t clippedSamples = 0;  // beyond full scale in an integer output format
  float peak = 0.0f;
};

// Streams the input through `processor` into the output, adds the tail,
// and renames the finished file into place. Adds frames done to `progress`.
RenderResult renderFile(const RenderPlan& plan, int blockSize, BlockProcessor& processor,
                        std::atomic<int64_t>* progress = nullptr);

// The plug-in as a BlockProcessor. One or two channels: one uses the
// plug-in's mono path (one input pin, one output pin).
class PluginProcessor : public BlockProcessor {
 public:
  // Applies the settings, then settles.
  PluginProcessor(std::shared_ptr<host::PluginLibrary> library, float sampleRate, int channels,
                  int blockSize, const PluginSettings& settings);
  // The instance as it is: neither set up nor settled.
  explicit PluginProcessor(std::unique_ptr<host::PluginInstance> instance);
  void process(float** inputs, float** outputs, int frames) override;
  host::PluginInstance& instance() { return *instance_; }

 private:
  std::unique_ptr<host::PluginInstance> instance_;
};

// Creates an instance; serialized, since a new instance sets the plug-in's
// process-wide sample rate. Throws ToolError.
std::unique_ptr<host::PluginInstance> createInstance(std::shared_ptr<host::PluginLibrary> library,
                                                     float sampleRate, int channels, int blockSize);
// Runs the settle time of silence through `processor`, in blocks of
// `blockSize` (two channels of buffers, whichever it uses).
void settle(BlockProcessor& processor, float sampleRate, int blockSize);

struct RenderJob {
  RenderPlan plan;
  const PluginSettings* settings = nullptr;
};

// Renders every job, up to `threads` at once. Jobs are grouped by sample
// rate, one rate after the other, because the plug-in keeps one sample rate
// for the whole process. Returns one error message per job ("" when it
// succeeded) and fills `results`.
std::vector<std::string> renderBatch(std::shared_ptr<host::PluginLibrary> library,
                                     const std::vector<RenderJob>& jobs, int blockSize, int threads,
                                     std::vector<RenderResult>& results, ProgressBar* progress);
// The same with any processor: `makeProcessor(rate, channels, settings)`
// creates one per job (the CLAP and VST 3 builds use it).
using ProcessorFactory = std::function<std::unique_ptr<BlockProcessor>(
    float sampleRate, int channels, const PluginSettings& settings)>;
std::vector<std::string> renderBatch(const ProcessorFactory& makeProcessor,
                                     const std::vector<RenderJob>& jobs, int blockSize, int threads,
                                     std::vector<RenderResult>& results, ProgressBar* progress);

// Asked by an interrupt (Ctrl-C): running renders stop at their next block
// with an error, and their temporary files are removed.
void requestStop();
bool stopRequested();

}  // namespace varnel::tool
