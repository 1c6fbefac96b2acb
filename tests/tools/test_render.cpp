// SPDX-License-Identifier: ISC
// Rendering files: the output equals the plug-in's own processing of the
// same samples, formats and rates are kept, bad inputs are refused before
// anything is written, and no run ever leaves a partial file or touches
// its input.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <thread>

#include "temp_dir.h"
#include "tools/commands.h"
#include "tools/demo_signal.h"
#include "tools/renderer.h"
#include "tools/sound_file.h"
#include "tools/tool_error.h"

namespace varnel::tool {
namespace {

using testing::TempDir;

// A few hundred milliseconds of a deterministic multi-tone with a click.
std::vector<float> testSignal(int channels, int frames, int rate) {
  // The samples are interleaved, frame by frame, so sample c of frame i sits at i * channels + c.
  // Each channel gets its own tone at 220 + 770 * c Hz (220, 990 and 1760 Hz for three channels),
  // plus a shared 3100 Hz tone and a 0.4 click at frame frames / 3. The peak stays at or below
  // 0.9, so 16-bit files hold it without clipping.
  std::vector<float> samples(static_cast<size_t>(channels * frames));
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      samples[static_cast<size_t>(i * channels + c)] = static_cast<float>(
          0.3 * std::sin(2 * M_PI * (220.0 + 770.0 * c) * i / rate) +
          0.2 * std::sin(2 * M_PI * 3100.0 * i / rate) + (i == frames / 3 ? 0.4 : 0.0));
  return samples;
}

// Reads every frame into one interleaved buffer of frames * channels floats. When asked, it copies
// the file's SF_INFO out after the read so callers can check format, channels, rate and length.
std::vector<float> readAll(const std::string& path, SF_INFO* info = nullptr) {
  SoundFile file = SoundFile::openForReading(path);
  std::vector<float> samples(static_cast<size_t>(file.info().frames * file.info().channels));
  file.read(samples.data(), file.info().frames);
  if (info) *info = file.info();
  return samples;
}

// Returns the raw bytes of a file as a string, so tests can compare files byte for byte or check
// that a file was left untouched.
std::string contents(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Fails on its third block, like a disk filling up halfway.
class FailingProcessor : public BlockProcessor {
 public:
  // The first two calls copy channels 0 and 1 straight through, so it expects two channel buffers.
  // The third call throws before it writes any output.
  void process(float** inputs, float** outputs, int frames) override {
    if (++blocks_ == 3) throw ToolError("processing failed");
    std::copy_n(inputs[0], frames, outputs[0]);
    std::copy_n(inputs[1], frames, outputs[1]);
  }

 private:
  // Counts calls to process; the pre-increment makes the third call see 3.
  int blocks_ = 0;
};

// Every case must throw a ToolError whose message contains the expected text. No file may appear
// in the folder afterwards.
TEST(Render, RefusesBadInputsBeforeWritingAnything) {
  TempDir dir;
  writeSoundFile(dir / "three.wav", testSignal(3, 100, 44100), 3, 44100,
                 SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  writeSoundFile(dir / "low.wav", testSignal(1, 100, 16000), 1, 16000,
                 SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  writeSoundFile(dir / "ok.wav", testSignal(2, 100, 48000), 2, 48000,
                 SF_FORMAT_WAV | SF_FORMAT_PCM_24);
  // A file with a .wav name but text inside, which must be refused as not audio.
  std::ofstream(dir / "text.wav") << "not audio at all";

  // The channel numbers in options count from 1. pickFourth asks for channel 4 of a three-channel
  // file.
  RenderOptions plain, pickThird, pickFourth, asFloat;
  pickThird.channels = {3};
  pickFourth.channels = {1, 4};
  asFloat.floatOutput = true;
  const struct {
    std::string input, output;
    RenderOptions options;
    const char* message;
  } cases[] = {
      {dir / "missing.wav", dir / "o.wav", plain, "missing.wav: no such file"},
      {dir.path().string(), dir / "o.wav", plain, "is a directory"},
      {dir / "text.wav", dir / "o.wav", plain, "text.wav: not an audio format"},
      {dir / "three.wav", dir / "o.wav", plain,
       "has 3 channels, Varnel takes 1 or 2; pick them with --channels 1,2"},
      {dir / "three.wav", dir / "o.wav", pickFourth,
       "--channels asks for channel 4, the file has 3"},
      {dir / "low.wav", dir / "o.wav", plain, "sample rate 16000 Hz is not supported"},
      {dir / "ok.wav", dir / "o.flac", asFloat, "o.flac: FLAC cannot hold 32-bit float"},
      {dir / "ok.wav", dir / "ok.wav", plain, "is the input file; refusing to overwrite it"},
  };
  // If planRender returns instead of throwing, the failure names the message that was expected.
  for (const auto& c : cases) {
    try {
      planRender(c.input, c.output, c.options);
      ADD_FAILURE() << c.message;
    } catch (const ToolError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  // Channel 3, counted from 1, becomes index 2 in the plan.
  EXPECT_EQ(planRender(dir / "three.wav", dir / "o.wav", pickThird).channels, std::vector<int>{2});
  // Only the four inputs (three.wav, low.wav, ok.wav and text.wav) exist; no o.wav or o.flac was
  // created by any case.
  EXPECT_EQ(dir.files().size(), 4u);  // nothing written
}

// The output name's extension picks the container, ignoring case (o.WAV). Float input going to
// FLAC becomes 24-bit PCM, and a 16-bit FLAC going to AIFF keeps 16 bits. An unknown extension
// keeps the input's container, and .ogg gives Vorbis.
TEST(Render, ChoosesTheOutputFormat) {
  const int wav24 = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
  const struct {
    int input;
    const char* output;
    bool asFloat;
    int expected;
  } cases[] = {
      {wav24, "o.wav", false, wav24},
      {wav24, "o.WAV", true, SF_FORMAT_WAV | SF_FORMAT_FLOAT},
      {wav24, "o.flac", false, SF_FORMAT_FLAC | SF_FORMAT_PCM_24},
      {SF_FORMAT_WAV | SF_FORMAT_FLOAT, "o.flac", false, SF_FORMAT_FLAC | SF_FORMAT_PCM_24},
      {SF_FORMAT_FLAC | SF_FORMAT_PCM_16, "o.aiff", false, SF_FORMAT_AIFF | SF_FORMAT_PCM_16},
      {SF_FORMAT_AIFF | SF_FORMAT_PCM_16, "o.unknown", false, SF_FORMAT_AIFF | SF_FORMAT_PCM_16},
      {wav24, "o.ogg", false, SF_FORMAT_OGG | SF_FORMAT_VORBIS},
  };
  for (const auto& c : cases)
    EXPECT_EQ(chooseOutputFormat(c.input, c.output, c.asFloat, 2, 44100), c.expected) << c.output;
}

// The demo promises the same files on every run: float files carry no
// time stamp.
TEST(Render, EqualSamplesMakeEqualFiles) {
  TempDir dir;
  writeSoundFile(dir / "a.wav", makeDemoSignal(44100, 0.1), 2, 44100,
                 SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  // The wait is over a second, so a header time stamp in seconds would differ between the two
  // files.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // a time stamp would change
  writeSoundFile(dir / "b.wav", makeDemoSignal(44100, 0.1), 2, 44100,
                 SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  EXPECT_EQ(contents(dir / "a.wav"), contents(dir / "b.wav"));
}

// At 256 frames a block, 5000 frames need about 20 blocks, and the processor throws on the third.
// The old out.wav must keep its text, and only in.wav and out.wav may remain.
TEST(Render, AFailedRenderLeavesNoFileAndKeepsTheOldOutput) {
  TempDir dir;
  writeSoundFile(dir / "in.wav", testSignal(2, 5000, 44100), 2, 44100,
                 SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  std::ofstream(dir / "out.wav") << "previous output";
  RenderOptions options;
  options.blockSize = 256;
  const RenderPlan plan = planRender(dir / "in.wav", dir / "out.wav", options);
  FailingProcessor processor;
  EXPECT_THROW(renderFile(plan, options.blockSize, processor), ToolError);
  EXPECT_EQ(contents(dir / "out.wav"), "previous output");
  EXPECT_EQ(dir.files().size(), 2u);  // no temporary file left behind
}

#ifdef VARNEL_PLUGIN_PATH

// What a host would get: the same samples through the plug-in, after the
// same settling on silence, in blocks of the same size.
std::vector<float> processDirectly(const std::vector<float>& input, int channels, int rate,
                                   int block, int program, int tailFrames) {
  // Pin 1 is connected only for stereo, so a mono file drives the plug-in through its one-input
  // path.
  host::HostConfig config;
  config.sampleRate = static_cast<float>(rate);
  config.blockSize = block;
  config.inputPin1Connected = config.outputPin1Connected = channels == 2;
  std::string error;
  auto plugin = host::PluginInstance::load(VARNEL_PLUGIN_PATH, config, &error);
  EXPECT_TRUE(plugin) << error;
  plugin->setProgram(program);

  // The output runs for the input's frames plus the tail, which is fed as silence.
  const int frames = static_cast<int>(input.size()) / channels + tailFrames;
  std::vector<float> in[2], out[2];
  for (int c = 0; c < 2; ++c) {
    // Each buffer has one spare block of zeros, so pointers into the last, shorter block stay
    // inside it. For mono, channel 1 stays silent.
    in[c].assign(static_cast<size_t>(frames + block), 0.0f);
    out[c].assign(static_cast<size_t>(frames + block), 0.0f);
  }
  // Sample i goes to channel i % channels, at frame i / channels.
  for (size_t i = 0; i < input.size(); ++i) in[i % channels][i / channels] = input[i];
  // Two block-long silent channels and a scratch output for the settling passes.
  std::vector<float> zeros(static_cast<size_t>(block) * 2, 0.0f), discard(zeros.size());
  float* silentIn[2] = {zeros.data(), zeros.data() + block};
  float* silentOut[2] = {discard.data(), discard.data() + block};
  // The settling runs ceil(rate * kSettleSeconds / block) blocks of silence and discards their
  // output, so the plug-in's state matches the renderer's when the real input starts.
  for (int n = 0; n < static_cast<int>(std::ceil(rate * kSettleSeconds / block)); ++n)
    plugin->processReplacing(silentIn, silentOut, block);
  for (int start = 0; start < frames; start += block) {
    float* ins[2] = {in[0].data() + start, in[1].data() + start};
    float* outs[2] = {out[0].data() + start, out[1].data() + start};
    // The last block is shorter: for example, 3000 + 4410 = 7410 frames in blocks of 512 leave 242
    // frames after 14 full blocks.
    plugin->processReplacing(ins, outs, std::min(block, frames - start));
  }
  std::vector<float> result;
  // Only the file's own channels are interleaved back; for mono, output channel 1 is dropped.
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c) result.push_back(out[c][static_cast<size_t>(i)]);
  return result;
}

// Block 17 is not a power of two and does not divide the length. A tail of "0" adds no frames
// after the input.
TEST(Render, OutputEqualsThePluginsOwnProcessing) {
  const struct {
    int channels, rate, block, program;
    const char* tail;
  } cases[] = {
      {2, 44100, 512, 3, "0.1"},
      {1, 48000, 100, 4, "0.05"},  // mono in, mono out: the plug-in's one-input path
      {2, 96000, 17, 11, "0"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const std::vector<float> input = testSignal(c.channels, 3000, c.rate);
    writeSoundFile(dir / "in.wav", input, c.channels, c.rate, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    std::ostringstream out;
    const std::vector<std::string> args = {dir / "in.wav", dir / "out.wav",
                                           "--plugin",     VARNEL_PLUGIN_PATH,
                                           "--program",    std::to_string(c.program),
                                           "--block",      std::to_string(c.block),
                                           "--tail",       c.tail};
    ASSERT_EQ(runRender({out, ""}, args), 0);
    SF_INFO info;
    const std::vector<float> rendered = readAll(dir / "out.wav", &info);
    EXPECT_EQ(info.channels, c.channels);
    EXPECT_EQ(info.samplerate, c.rate);
    // The tail in frames is rounded as the renderer must round it: 0.05 s at 48000 Hz is 2400
    // frames.
    const int tailFrames = static_cast<int>(std::lround(std::stod(c.tail) * c.rate));
    const std::vector<float> expected =
        processDirectly(input, c.channels, c.rate, c.block, c.program, tailFrames);
    // Comparing sizes first reports a length mismatch plainly, before the sample-by-sample
    // comparison.
    ASSERT_EQ(rendered.size(), expected.size());
    EXPECT_EQ(rendered, expected) << c.channels << " channels, block " << c.block;
  }
}

TEST(Render, KeepsFormatAndNeverWritesOverAnInput) {
  TempDir dir;
  writeSoundFile(dir / "a.wav", testSignal(2, 2000, 48000), 2, 48000,
                 SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  writeSoundFile(dir / "b.flac", testSignal(1, 2000, 44100), 1, 44100,
                 SF_FORMAT_FLAC | SF_FORMAT_PCM_24);
  const std::string original = contents(dir / "a.wav");
  std::ostringstream out;
  const CommandContext ctx{out, ""};
  // Every call gets the plug-in path and a half-second tail appended.
  auto render = [&](std::vector<std::string> args) {
    args.insert(args.end(), {"--plugin", VARNEL_PLUGIN_PATH, "--tail", "0.5"});
    return runRender(ctx, args);
  };

  EXPECT_THROW(render({dir / "a.wav", dir / "a.wav"}), ToolError);
  // Writing into the input's own folder would put a.wav over the input, so the run is refused.
  EXPECT_THROW(render({"-o", dir.path().string(), dir / "a.wav"}), ToolError);
  // One missing input fails the whole batch, so the out folder is never made.
  EXPECT_THROW(render({"-o", dir / "out", dir / "a.wav", dir / "b.flac", dir / "missing.wav"}),
               ToolError);
  EXPECT_FALSE(std::filesystem::exists(dir / "out"));  // checked before anything was written
  EXPECT_EQ(contents(dir / "a.wav"), original);

  ASSERT_EQ(render({"-o", dir / "out", dir / "a.wav", dir / "b.flac", "--jobs", "2"}), 0);
  const struct {
    std::string path;
    int format, channels, rate;
    sf_count_t frames;
  } outputs[] = {{dir / "out/a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000, 2000 + 24000},
                 {dir / "out/b.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 1, 44100, 2000 + 22050}};
  for (const auto& expected : outputs) {
    SF_INFO info;
    readAll(expected.path, &info);
    EXPECT_EQ(info.format, expected.format) << expected.path;
    EXPECT_EQ(info.channels, expected.channels) << expected.path;
    EXPECT_EQ(info.samplerate, expected.rate) << expected.path;
    EXPECT_EQ(info.frames, expected.frames) << expected.path;
  }
}

#endif  // VARNEL_PLUGIN_PATH

}  // namespace
}  // namespace varnel::tool
