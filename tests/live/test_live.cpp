// SPDX-License-Identifier: ISC
// `varnel live` against a JACK server of the test's own (jackd's dummy
// driver): what it plays equals `varnel render` of the same signal at the
// server's period, MIDI controllers move bound parameters, its state is
// saved on exit and loaded at start (a damaged one refused and kept), it
// follows buffer-size changes, and it stops cleanly when the server goes
// away or none runs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "../tools/temp_dir.h"
#include "jack_fixture.h"
#include "plugin/lattice2.h"
#include "tools/commands.h"
#include "tools/parameter_table.h"
#include "tools/preset_file.h"
#include "tools/sound_file.h"

namespace varnel::livetest {
namespace {

using tool::testing::TempDir;

constexpr size_t kBankSize = Lattice2::kNumPrograms * sizeof(Lattice2Program);

// `varnel live --no-gui` (unless the arguments say otherwise) as a child.
std::unique_ptr<Child> startLive(std::vector<std::string> args, const std::string& log,
                                 bool gui = false) {
  std::vector<std::string> argv = {VARNEL_TOOL_PATH, "live", "--plugin", VARNEL_PLUGIN_PATH};
  if (!gui) argv.push_back("--no-gui");
  argv.insert(argv.end(), args.begin(), args.end());
  return std::make_unique<Child>(argv, log);
}

// Half a second of deterministic noise, tones and a click per channel.
std::vector<std::vector<float>> testSignal(int channels, int rate) {
  std::vector<std::vector<float>> signal(static_cast<size_t>(channels));
  uint32_t noise = 12345;
  for (int c = 0; c < channels; ++c)
    for (int i = 0; i < rate / 2; ++i) {
      noise = noise * 1664525u + 1013904223u;
      signal[c].push_back(static_cast<float>(
          0.2 * std::sin(2 * M_PI * (180.0 + 900.0 * c) * i / rate) +
          0.1 * (static_cast<double>(noise >> 8) / (1 << 24) - 0.5) + (i == rate / 7 ? 0.5 : 0)));
    }
  return signal;
}

// `varnel render --block PERIOD` of the signal, one vector per channel.
std::vector<std::vector<float>> render(const std::vector<std::vector<float>>& signal, int rate,
                                       int block, const std::vector<std::string>& settings,
                                       const TempDir& dir) {
  const int channels = static_cast<int>(signal.size());
  std::vector<float> interleaved;
  for (size_t i = 0; i < signal[0].size(); ++i)
    for (int c = 0; c < channels; ++c) interleaved.push_back(signal[c][i]);
  tool::writeSoundFile(dir / "in.wav", interleaved, channels, rate,
                       SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  std::vector<std::string> args = {dir / "in.wav",     dir / "ref.wav", "--plugin",
                                   VARNEL_PLUGIN_PATH, "--block",       std::to_string(block),
                                   "--tail",           "0.1",           "--float"};
  args.insert(args.end(), settings.begin(), settings.end());
  std::ostringstream out;
  EXPECT_EQ(tool::runRender({out, ""}, args), 0);
  tool::SoundFile file = tool::SoundFile::openForReading(dir / "ref.wav");
  std::vector<float> frames(static_cast<size_t>(file.info().frames * channels));
  file.read(frames.data(), file.info().frames);
  std::vector<std::vector<float>> result(static_cast<size_t>(channels));
  for (size_t i = 0; i < frames.size(); ++i) result[i % channels].push_back(frames[i]);
  return result;
}

// The offset (in frames, a whole number of periods up to three) at which
// the recording equals the reference over the whole signal, or -1.
long matchingOffset(const TestClient& tester, const std::vector<std::vector<float>>& reference,
                    size_t length, int period) {
  for (long periods = 0; periods <= 3; ++periods) {
    const size_t offset = static_cast<size_t>(periods * period);
    bool equal = true;
    for (size_t c = 0; c < reference.size() && equal; ++c)
      equal = std::equal(reference[c].begin(), reference[c].begin() + length,
                         tester.recorded(static_cast<int>(c)).begin() + offset);
    if (equal) return static_cast<long>(offset);
  }
  return -1;
}

// A bank whose program 0 has Wet Level bound to controller 74, learnt as
// the editor and a MIDI device would teach it.
std::vector<uint8_t> bankWithWetLevelOn74() {
  Lattice2 effect(nullptr);
  effect.toggleMidiLearn(varnel::kWetLevel);
  effect.controlChange(74, 100);
  effect.controlChange(74, 100);
  void* bank = nullptr;
  const VstInt32 size = effect.getChunk(&bank, false);
  const auto* bytes = static_cast<const uint8_t*>(bank);
  return tool::encodeBankFile(1, Lattice2::kNumPrograms, {bytes, static_cast<size_t>(size)}, 0);
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// A saved state, as the effect would load it.
Lattice2Program savedProgram(const std::string& path, int program, int* current = nullptr) {
  const tool::PresetFile state = tool::readPresetFile(path);
  EXPECT_EQ(state.chunk.size(), kBankSize);
  Lattice2Program result;
  std::memcpy(&result, state.chunk.data() + program * sizeof(Lattice2Program), sizeof result);
  if (current) *current = state.currentProgram;
  return result;
}

class Live : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!JackServer::available()) GTEST_SKIP() << "jackd is not installed";
  }
  // Starts the server; false (with a failure) when it does not come up.
  bool startServer(int rate, int period) {
    server = std::make_unique<JackServer>(rate, period, dir / "jackd.log");
    if (!server->ready()) ADD_FAILURE() << "jackd did not start:\n" << fileText(dir / "jackd.log");
    return server->ready();
  }
  std::string log() const { return fileText(dir / "live.log"); }

  TempDir dir;
  std::unique_ptr<JackServer> server;
};

TEST_F(Live, PlaysWhatRenderRendersAtTheServersPeriod) {
  const struct {
    const char* what;
    int rate, period, channels;
    std::vector<std::string> settings;
    int newPeriod;  // the buffer size the test switches to before playing, or 0
  } cases[] = {
      {"stereo, a program and a --set",
       48000,
       256,
       2,
       {"--program", "3", "--set", "Wet Level=6"},
       0},
      {"mono, a period that is no multiple of 16", 44100, 200, 1, {"--program", "Twin Peaks"}, 0},
      {"buffer size changed while running", 48000, 256, 2, {"--program", "9"}, 1024},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir caseDir;
    JackServer jack(c.rate, c.period, caseDir / "jackd.log");
    ASSERT_TRUE(jack.ready()) << fileText(caseDir / "jackd.log");
    std::vector<std::string> args = c.settings;
    if (c.channels == 1) args.push_back("--mono");
    auto live = startLive(args, caseDir / "live.log");
    ASSERT_TRUE(liveIsRunning(caseDir / "live.log")) << fileText(caseDir / "live.log");
    TestClient tester(c.channels, "Varnel");
    ASSERT_TRUE(tester.ready());
    int period = c.period;
    if (c.newPeriod) {
      ASSERT_EQ(jack_set_buffer_size(tester.client(), static_cast<jack_nframes_t>(c.newPeriod)), 0);
      period = c.newPeriod;
      ASSERT_TRUE(waitFor(
          [&] { return fileText(caseDir / "live.log").find("now runs at") != std::string::npos; },
          10))
          << fileText(caseDir / "live.log");
    }

    const auto signal = testSignal(c.channels, c.rate);
    const auto reference = render(signal, c.rate, period, c.settings, caseDir);
    ASSERT_TRUE(tester.playAndRecord(signal, signal[0].size() + 4 * static_cast<size_t>(period)));
    const long offset = matchingOffset(tester, reference, signal[0].size(), period);
    // No offset: the recorder runs after Varnel in the period the player
    // played (see TestClient).
    EXPECT_EQ(offset, 0) << "the recording matches render at no offset of 0..3 periods";
    live->signal(SIGTERM);
    EXPECT_EQ(live->waitExit(10), 0) << fileText(caseDir / "live.log");
  }
}

// Started with --bypass, the application passes its input unchanged from
// the first sample (no fade: nothing played before).
TEST_F(Live, BypassPassesTheInputUnchanged) {
  TempDir caseDir;
  JackServer jack(48000, 256, caseDir / "jackd.log");
  ASSERT_TRUE(jack.ready()) << fileText(caseDir / "jackd.log");
  auto live = startLive({"--bypass", "--program", "3"}, caseDir / "live.log");
  ASSERT_TRUE(liveIsRunning(caseDir / "live.log")) << fileText(caseDir / "live.log");
  TestClient tester(2, "Varnel");
  ASSERT_TRUE(tester.ready());
  const auto signal = testSignal(2, 48000);
  ASSERT_TRUE(tester.playAndRecord(signal, signal[0].size() + 4 * 256));
  EXPECT_EQ(matchingOffset(tester, signal, signal[0].size(), 256), 0);
  live->signal(SIGTERM);
  EXPECT_EQ(live->waitExit(10), 0) << fileText(caseDir / "live.log");
}

TEST_F(Live, ControllerMovesItsBoundParameterAndStateIsSavedOnSigterm) {
  ASSERT_TRUE(startServer(48000, 256));
  writeFile(dir / "bound.fxb", bankWithWetLevelOn74());
  auto live =
      startLive({"--preset", dir / "bound.fxb", "--state", dir / "state.fxb"}, dir / "live.log");
  ASSERT_TRUE(liveIsRunning(dir / "live.log")) << log();
  TestClient tester(2, "Varnel");
  ASSERT_TRUE(tester.ready());

  const auto signal = testSignal(2, 48000);
  // Over the second half of a take, after the glide.
  const auto level = [&] {
    const std::vector<float>& take = tester.recorded(0);
    double sum = 0;
    for (size_t i = take.size() / 2; i < take.size(); ++i)
      sum += static_cast<double>(take[i]) * take[i];
    return std::sqrt(sum / static_cast<double>(take.size() / 2));
  };
  ASSERT_TRUE(tester.playAndRecord(signal, signal[0].size()));
  const double before = level();
  tester.controlChange(74, 0);  // Wet Level to its bottom, -80 dB (dry is -80 dB too)
  ASSERT_TRUE(tester.playAndRecord(signal, signal[0].size()));
  const double after = level();
  EXPECT_GT(before, 0.01);
  EXPECT_LT(after, before * 1e-3) << "the controller did not turn the wet level down";

  live->signal(SIGTERM);
  ASSERT_EQ(live->waitExit(10), 0) << log();
  // What the effect itself makes of the same bank and controller move.
  Lattice2 expected(nullptr);
  const tool::PresetFile bound = tool::readPresetFile(dir / "bound.fxb");
  std::vector<uint8_t> chunk = bound.chunk;
  expected.setChunk(chunk.data(), static_cast<VstInt32>(chunk.size()), false);
  expected.controlChange(74, 0);
  const Lattice2Program saved = savedProgram(dir / "state.fxb", 0);
  EXPECT_EQ(saved.value(varnel::kWetLevel), expected.getParameter(varnel::kWetLevel));
  EXPECT_EQ(saved.controller(varnel::kWetLevel), 74);
}

TEST_F(Live, StateIsLoadedAtStartAndSavedAgainOnCtrlC) {
  ASSERT_TRUE(startServer(44100, 512));
  const std::string state = dir / "state.fxb";
  {
    auto live =
        startLive({"--state", state, "--program", "2", "--set", "Wet Level=6"}, dir / "live.log");
    ASSERT_TRUE(liveIsRunning(dir / "live.log")) << log();
    live->signal(SIGTERM);
    ASSERT_EQ(live->waitExit(10), 0) << log();
  }
  int current = -1;
  const Lattice2Program saved = savedProgram(state, 2, &current);
  EXPECT_EQ(current, 2);
  const tool::ParameterTable table;
  EXPECT_EQ(saved.value(varnel::kWetLevel), table.plainToNormalized(varnel::kWetLevel, 6.0f));
  const std::string first = fileText(state);

  // Started from the state alone and stopped with Ctrl+C: the same state.
  auto live = startLive({"--state", state}, dir / "live2.log");
  ASSERT_TRUE(liveIsRunning(dir / "live2.log")) << fileText(dir / "live2.log");
  live->signal(SIGINT);
  ASSERT_EQ(live->waitExit(10), 0) << fileText(dir / "live2.log");
  EXPECT_EQ(fileText(state), first);
  // Nothing but the state file is left in the folder (no temporary file).
  for (const auto& name : dir.files())
    EXPECT_TRUE(name == "state.fxb" || name.ends_with(".log")) << name;
}

// The connections made at start: --auto-connect to the dummy driver's
// "system" ports, or the ports named; a port that does not exist stops
// Varnel with one line naming it.
TEST_F(Live, ConnectsWhatTheCommandLineAsks) {
  ASSERT_TRUE(startServer(48000, 256));
  const struct {
    const char* what;
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> connections;  // (ours, theirs)
    const char* error;                                             // for a refused command line
  } cases[] = {
      {"auto-connect",
       {"--auto-connect"},
       {{"Varnel:in_1", "system:capture_1"},
        {"Varnel:in_2", "system:capture_2"},
        {"Varnel:out_1", "system:playback_1"},
        {"Varnel:out_2", "system:playback_2"}},
       nullptr},
      {"mono, named ports",
       {"--mono", "--connect-in", "system:capture_2", "--connect-out", "system:playback_1"},
       {{"Varnel:in", "system:capture_2"}, {"Varnel:out", "system:playback_1"}},
       nullptr},
      {"a port that does not exist",
       {"--connect-out", "nowhere:at_all"},
       {},
       "there is no JACK port 'nowhere:at_all'"},
  };
  jack_status_t status;
  jack_client_t* watcher = jack_client_open("watcher", JackNoStartServer, &status);
  ASSERT_NE(watcher, nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string logPath = dir / (std::string(c.what) + ".log");
    auto live = startLive(c.args, logPath);
    if (c.error) {
      EXPECT_EQ(live->waitExit(15), 1);
      EXPECT_NE(fileText(logPath).find(c.error), std::string::npos) << fileText(logPath);
      continue;
    }
    ASSERT_TRUE(liveIsRunning(logPath)) << fileText(logPath);
    for (const auto& [ours, theirs] : c.connections) {
      jack_port_t* port = jack_port_by_name(watcher, ours.c_str());
      ASSERT_NE(port, nullptr) << ours;
      EXPECT_TRUE(jack_port_connected_to(port, theirs.c_str())) << ours << " -> " << theirs;
    }
    live->signal(SIGTERM);
    EXPECT_EQ(live->waitExit(10), 0) << fileText(logPath);
  }
  jack_client_close(watcher);
}

// A damaged state is refused before any server is asked (none runs here),
// with one line, and the file stays as it was.
TEST(LiveState, DamagedStateIsRefusedAndKept) {
  const std::vector<uint8_t> good = [] {
    std::vector<uint8_t> bank(kBankSize, 0);
    return tool::encodeBankFile(1, Lattice2::kNumPrograms, bank, 0);
  }();
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"garbage", std::vector<uint8_t>(700, 0x5A)},
      {"cut short", std::vector<uint8_t>(good.begin(), good.begin() + 900)},
      {"a bank without its current program",
       tool::encodeBankFile(1, Lattice2::kNumPrograms, std::vector<uint8_t>(kBankSize, 0))},
      {"a program file", tool::encodeProgramFile(1, 17, "one", std::vector<uint8_t>(112, 0))},
      {"a current program out of range",
       [&] {
         std::vector<uint8_t> bytes = good;
         bytes[31] = 12;
         return bytes;
       }()},
      {"empty", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    writeFile(dir / "state.fxb", c.bytes);
    setenv("JACK_DEFAULT_SERVER", "varnel-test-no-server", 1);
    Child live({VARNEL_TOOL_PATH, "live", "--no-gui", "--plugin", VARNEL_PLUGIN_PATH, "--state",
                dir / "state.fxb"},
               dir / "live.log");
    EXPECT_EQ(live.waitExit(10), 1);
    const std::string said = fileText(dir / "live.log");
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find("refused"), std::string::npos) << said;
    EXPECT_EQ(fileText(dir / "state.fxb"), std::string(c.bytes.begin(), c.bytes.end()));
  }
}

TEST(LiveServer, NoServerGivesOneLineAndExitCode1) {
  TempDir dir;
  setenv("JACK_DEFAULT_SERVER", "varnel-test-no-server", 1);
  const auto start = Clock::now();
  Child live({VARNEL_TOOL_PATH, "live", "--no-gui", "--plugin", VARNEL_PLUGIN_PATH},
             dir / "live.log");
  EXPECT_EQ(live.waitExit(10), 1);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
  const std::string said = fileText(dir / "live.log");
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_NE(said.find("no JACK server is running"), std::string::npos) << said;
  EXPECT_NE(said.find("jackd"), std::string::npos) << said;
}

TEST_F(Live, ServerKilledWhileRunningStopsVarnelWithItsStateSaved) {
  ASSERT_TRUE(startServer(48000, 256));
  auto live = startLive({"--state", dir / "state.fxb", "--program", "5"}, dir / "live.log");
  ASSERT_TRUE(liveIsRunning(dir / "live.log")) << log();
  server->kill();
  EXPECT_EQ(live->waitExit(15), 1) << log();
  EXPECT_NE(log().find("the JACK server went away"), std::string::npos) << log();
  // Only our own lines: libjack's explanations are kept quiet.
  std::istringstream lines(log());
  for (std::string line; std::getline(lines, line);)
    EXPECT_TRUE(line.starts_with("varnel live: ")) << line;
  int current = -1;
  savedProgram(dir / "state.fxb", 0, &current);
  EXPECT_EQ(current, 5);
}

}  // namespace
}  // namespace varnel::livetest
