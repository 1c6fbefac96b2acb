// SPDX-License-Identifier: ISC
#include "tools/renderer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "tools/output_file.h"
#include "tools/sound_file.h"
#include "tools/tool_error.h"

namespace varnel::tool {

namespace {

// Process-wide: set by requestStop and checked by renderFile once per chunk.
std::atomic<bool> stopFlag{false};

// Frames per read and write of the files (rounded up to whole blocks).
constexpr int kIoFrames = 8192;

// Adds a chunk's peak and (for integer formats) its samples beyond full
// scale to `result`. Eight independent lanes, so the compiler can keep
// them in one vector register.
void measurePeak(const float* samples, size_t count, bool clips, RenderResult& result) {
  constexpr size_t kLanes = 8;
  float peaks[kLanes] = {};
  int32_t overs[kLanes] = {};
  size_t i = 0;
  for (; i + kLanes <= count; i += kLanes) {
    for (size_t k = 0; k < kLanes; ++k) {
      const float magnitude = std::fabs(samples[i + k]);
      peaks[k] = magnitude > peaks[k] ? magnitude : peaks[k];
      // Samples over full scale are counted in every lane but are added to the result only when
      // `clips` is set.
      overs[k] += magnitude > 1.0f;
    }
  }
  // Samples past the last full group of eight go to lane 0: for 21 samples, 16 fill the lanes and
  // 5 remain.
  for (; i < count; ++i) {
    const float magnitude = std::fabs(samples[i]);
    peaks[0] = magnitude > peaks[0] ? magnitude : peaks[0];
    overs[0] += magnitude > 1.0f;
  }
  for (size_t k = 0; k < kLanes; ++k) {
    result.peak = std::max(result.peak, peaks[k]);
    if (clips) result.clippedSamples += overs[k];
  }
}

}  // namespace

void requestStop() { stopFlag.store(true); }
bool stopRequested() { return stopFlag.load(); }

RenderPlan planRender(const std::string& input, const std::string& output,
                      const RenderOptions& options) {
  refuseToOverwrite(input, output);
  const SoundFile file = SoundFile::openForReading(input);
  const SF_INFO& info = file.info();
  RenderPlan plan;
  plan.input = input;
  plan.output = output;
  plan.sampleRate = info.samplerate;
  plan.inputChannels = info.channels;
  plan.inputFrames = info.frames;

  // Without --channels, a mono or stereo file keeps all its channels in order; a file with more
  // channels must have them picked.
  if (options.channels.empty()) {
    if (info.channels > 2)
      throw ToolError(input + ": has " + std::to_string(info.channels) +
                      " channels, Varnel takes 1 or 2; pick them with --channels 1,2");
    for (int c = 0; c < info.channels; ++c) plan.channels.push_back(c);
  } else {
    for (int pick : options.channels) {
      if (pick < 1 || pick > info.channels)
        throw ToolError(input + ": --channels asks for channel " + std::to_string(pick) +
                        ", the file has " + std::to_string(info.channels));
      // Picks are 1-based on the command line and kept in the order given, so --channels 2,1 swaps
      // left and right.
      plan.channels.push_back(pick - 1);
    }
  }
  if (info.samplerate < kMinSampleRate || info.samplerate > kMaxSampleRate)
    throw ToolError(input + ": sample rate " + std::to_string(info.samplerate) +
                    " Hz is not supported (Varnel's bands reach 8 kHz; use " +
                    std::to_string(kMinSampleRate) + ".." + std::to_string(kMaxSampleRate) +
                    " Hz)");
  plan.outputFormat = chooseOutputFormat(info.format, output, options.floatOutput,
                                         static_cast<int>(plan.channels.size()), info.samplerate);
  // Rounded to whole frames: 1.5 s at 44100 Hz gives 66150 tail frames.
  plan.tailFrames = static_cast<sf_count_t>(std::llround(options.tailSeconds * info.samplerate));
  return plan;
}

RenderResult renderFile(const RenderPlan& plan, int blockSize, BlockProcessor& processor,
                        std::atomic<int64_t>* progress) {
  SoundFile in = SoundFile::openForReading(plan.input);
  OutputFile outFile(plan.output);
  SF_INFO outInfo{};
  outInfo.samplerate = plan.sampleRate;
  outInfo.channels = static_cast<int>(plan.channels.size());
  outInfo.format = plan.outputFormat;
  SoundFile out = SoundFile::openForWriting(outFile.fd(), outInfo, plan.output);

  // The file is read and written in chunks of whole blocks: few library
  // calls and system calls, and the plug-in still sees the stream (input,
  // then tail) cut into blocks of blockSize with only the last one short.
  const int channels = outInfo.channels;
  const int inputChannels = plan.inputChannels;
  // kIoFrames rounded up to a multiple of blockSize: a block size of 512 keeps 8192, and 1000
  // gives 9000.
  const sf_count_t chunk = blockSize * ((kIoFrames + blockSize - 1) / blockSize);
  const auto chunkSize = static_cast<size_t>(chunk);
  std::vector<float> fileFrames(chunkSize * static_cast<size_t>(inputChannels));
  // Four planar buffers of one chunk each, two inputs then two outputs; for mono only the first of
  // each pair is used.
  std::vector<float> planar(chunkSize * 4);
  float* inputs[2] = {planar.data(), planar.data() + chunkSize};
  float* outputs[2] = {planar.data() + 2 * chunkSize, planar.data() + 3 * chunkSize};
  std::vector<float> outFrames(chunkSize * static_cast<size_t>(channels));
  // Float outputs can hold values beyond full scale, so only integer formats count clipped
  // samples.
  const bool clips = !isFloatFormat(plan.outputFormat);

  RenderResult result;
  sf_count_t tailLeft = plan.tailFrames;
  bool inputEnded = false;
  while (true) {
    if (stopRequested()) throw ToolError(plan.output + ": interrupted");
    sf_count_t frames = inputEnded ? 0 : in.read(fileFrames.data(), chunk);
    // A short read marks the end of the input, and no further reads are made; when the input ends
    // on a chunk boundary, the next, shorter read marks it.
    inputEnded = inputEnded || frames < chunk;
    // Deinterleaves the picked input channel for c, stepping inputChannels floats per frame.
    for (int c = 0; c < channels; ++c) {
      const float* from = fileFrames.data() + plan.channels[c];
      float* to = inputs[c];
      for (sf_count_t i = 0; i < frames; ++i) to[i] = from[i * inputChannels];
    }
    if (inputEnded) {
      // Tail silence fills the rest of the chunk until the tail runs out: with a chunk of 8192, a
      // last read of 3000 and 44100 tail frames, 5192 frames are added and 38908 remain for later
      // chunks of pure silence.
      const sf_count_t silence = std::min(chunk - frames, tailLeft);
      for (int c = 0; c < channels; ++c) std::fill_n(inputs[c] + frames, silence, 0.0f);
      frames += silence;
      tailLeft -= silence;
    }
    // With nothing read and no tail left, the loop ends.
    if (frames == 0) break;

    // Every chunk but the last holds whole blocks, so only the stream's final block can be short.
    for (sf_count_t start = 0; start < frames; start += blockSize) {
      float* blockIn[2] = {inputs[0] + start, inputs[1] + start};
      float* blockOut[2] = {outputs[0] + start, outputs[1] + start};
      processor.process(blockIn, blockOut,
                        static_cast<int>(std::min<sf_count_t>(blockSize, frames - start)));
    }
    for (int c = 0; c < channels; ++c) {
      const float* from = outputs[c];
      float* to = outFrames.data() + c;
      // Re-interleaves the processed channels for the output file.
      for (sf_count_t i = 0; i < frames; ++i) to[i * channels] = from[i];
    }
    measurePeak(outFrames.data(), static_cast<size_t>(frames * channels), clips, result);
    out.write(outFrames.data(), frames);
    result.frames += frames;
    if (progress) progress->fetch_add(frames, std::memory_order_relaxed);
  }
  // Closed before committing so all data is written first; any throw before this point, including
  // the stop check, leaves the output uncommitted.
  out.close();
  outFile.commit();
  return result;
}

std::unique_ptr<host::PluginInstance> createInstance(std::shared_ptr<host::PluginLibrary> library,
                                                     float sampleRate, int channels,
                                                     int blockSize) {
  host::HostConfig config;
  config.sampleRate = sampleRate;
  config.blockSize = blockSize;
  // The second input and output pins are connected only for stereo.
  config.inputPin1Connected = channels == 2;
  config.outputPin1Connected = channels == 2;
  std::string error;
  auto instance = host::PluginInstance::create(std::move(library), config, &error);
  // `error` holds the message that create left.
  if (!instance) throw ToolError(error);
  return instance;
}

void settle(BlockProcessor& processor, float sampleRate, int blockSize) {
  std::vector<float> silence(static_cast<size_t>(blockSize) * 2, 0.0f);
  std::vector<float> discard(static_cast<size_t>(blockSize) * 2);
  float* inputs[2] = {silence.data(), silence.data() + blockSize};
  float* outputs[2] = {discard.data(), discard.data() + blockSize};
  // Whole blocks, rounded up: 44100 Hz over 512-frame blocks is 86.13, so 87 blocks of silence.
  const auto blocks = static_cast<long>(std::ceil(sampleRate * kSettleSeconds / blockSize));
  for (long i = 0; i < blocks; ++i) processor.process(inputs, outputs, blockSize);
}

PluginProcessor::PluginProcessor(std::shared_ptr<host::PluginLibrary> library, float sampleRate,
                                 int channels, int blockSize, const PluginSettings& settings)
    : PluginProcessor(createInstance(std::move(library), sampleRate, channels, blockSize)) {
  // Settings are applied before settling, so the parameter glides reach the set values before any
  // audio.
  applySettings(*instance_, settings);
  settle(*this, sampleRate, blockSize);
}

PluginProcessor::PluginProcessor(std::unique_ptr<host::PluginInstance> instance)
    : instance_(std::move(instance)) {}

void PluginProcessor::process(float** inputs, float** outputs, int frames) {
  instance_->processReplacing(inputs, outputs, frames);
}

std::vector<std::string> renderBatch(std::shared_ptr<host::PluginLibrary> library,
                                     const std::vector<RenderJob>& jobs, int blockSize, int threads,
                                     std::vector<RenderResult>& results, ProgressBar* progress) {
  // Captures library and blockSize by reference; the factory is used only during the call below.
  const ProcessorFactory makeProcessor = [&](float rate, int channels,
                                             const PluginSettings& settings) {
    return std::make_unique<PluginProcessor>(library, rate, channels, blockSize, settings);
  };
  return renderBatch(makeProcessor, jobs, blockSize, threads, results, progress);
}

std::vector<std::string> renderBatch(const ProcessorFactory& makeProcessor,
                                     const std::vector<RenderJob>& jobs, int blockSize, int threads,
                                     std::vector<RenderResult>& results, ProgressBar* progress) {
  // One message per job, empty when the job succeeded; results are reset so that a failed job
  // keeps a zero result.
  std::vector<std::string> errors(jobs.size());
  results.assign(jobs.size(), RenderResult{});
  // Each instance keeps its own rate, so files of any rates run side by side.
  std::atomic<size_t> next{0};
  std::mutex mutex;
  std::condition_variable finished;
  // At least one thread and at most one per job; with no jobs no thread starts, and the wait loop
  // ends at once.
  size_t running = std::min<size_t>(static_cast<size_t>(std::max(threads, 1)), jobs.size());
  auto worker = [&] {
    // The atomic counter hands each job index to exactly one thread; a thread leaves the loop when
    // the indices run out.
    for (size_t n = next++; n < jobs.size(); n = next++) {
      const RenderJob& job = jobs[n];
      try {
        const auto processor =
            makeProcessor(static_cast<float>(job.plan.sampleRate),
                          static_cast<int>(job.plan.channels.size()), *job.settings);
        results[n] =
            renderFile(job.plan, blockSize, *processor, progress ? &progress->counter() : nullptr);
      } catch (const std::exception& e) {
        // A failed job records its message, and the thread goes on to the next job.
        errors[n] = e.what();
      }
    }
    // Decremented under the mutex so the waiting thread cannot miss the change.
    std::lock_guard<std::mutex> lock(mutex);
    --running;
    finished.notify_one();
  };
  std::vector<std::thread> pool;
  const size_t count = running;
  for (size_t t = 0; t < count; ++t) pool.emplace_back(worker);
  {
    std::unique_lock<std::mutex> lock(mutex);
    while (running > 0) {
      // The timeout redraws the progress bar every 100 ms, even when no thread finishes.
      finished.wait_for(lock, std::chrono::milliseconds(100));
      if (progress) progress->draw();
    }
  }
  // Every worker has signalled by now; join waits for each one to return.
  for (std::thread& t : pool) t.join();
  return errors;
}

}  // namespace varnel::tool
