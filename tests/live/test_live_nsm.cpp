// SPDX-License-Identifier: ISC
// `varnel live` as a session manager's (NSM) client, against a manager of
// the test's own (nsm_manager.h) and a JACK server of its own: the announce,
// opening a new, an existing or a damaged session, saving (atomically),
// reporting unsaved changes, and quitting on SIGTERM. The window's part is
// in test_live_gui.cpp.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "../tools/temp_dir.h"
#include "jack_fixture.h"
#include "nsm_manager.h"
#include "plugin/lattice2.h"
#include "tests/support/saved_variable.h"
#include "tools/preset_file.h"

namespace varnel::livetest {
namespace {

using tool::testing::TempDir;

// `varnel-live` (the link the manager starts) with NSM_URL naming `manager`,
// and no display: a session starts with its window hidden.
std::unique_ptr<Child> startClient(const TestManager& manager, const std::string& log,
                                   std::vector<std::string> args = {}) {
  test::SavedVariable url("NSM_URL"), display("DISPLAY");
  setenv("NSM_URL", manager.url().c_str(), 1);
  unsetenv("DISPLAY");
  const std::string tool = VARNEL_TOOL_PATH;
  std::vector<std::string> argv = {tool.substr(0, tool.rfind('/')) + "/varnel-live", "--plugin",
                                   VARNEL_PLUGIN_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  return std::make_unique<Child>(argv, log);
}

// A state file as `--state` writes it: the bank of `effect`, program 0.
std::vector<uint8_t> stateOf(Lattice2& effect) {
  void* bank = nullptr;
  const VstInt32 size = effect.getChunk(&bank, false);
  return tool::encodeBankFile(1, Lattice2::kNumPrograms,
                              {static_cast<const uint8_t*>(bank), static_cast<size_t>(size)}, 0);
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

float savedValue(const std::string& path, int index) {
  const tool::PresetFile state = tool::readPresetFile(path);
  Lattice2Program program;
  std::memcpy(&program, state.chunk.data(), sizeof program);
  return program.value(index);
}

class NsmLive : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!JackServer::available()) GTEST_SKIP() << "jackd is not installed";
    server = std::make_unique<JackServer>(48000, 256, dir / "jackd.log");
    ASSERT_TRUE(server->ready()) << fileText(dir / "jackd.log");
  }

  // Waits for the announce and checks what it says of the client.
  void expectAnnounce(TestManager& manager, const Child& client, const std::string& log) {
    const auto announce = manager.take("/nsm/server/announce");
    ASSERT_TRUE(announce) << fileText(log);
    EXPECT_EQ(announce->types, "sssiii");
    ASSERT_EQ(announce->strings.size(), 3u);
    EXPECT_EQ(announce->strings[0], "Varnel");
    EXPECT_EQ(announce->strings[1], ":optional-gui:dirty:");
    EXPECT_TRUE(announce->strings[2].ends_with("varnel-live")) << announce->strings[2];
    EXPECT_EQ(announce->ints, (std::vector<int>{1, 2, client.pid()}));
  }

  TempDir dir;
  std::unique_ptr<JackServer> server;
};

// Each kind of session the manager may open: the answer, the exit when it
// is an error, and what is left on disk.
TEST_F(NsmLive, OpensASessionOrSaysWhyNot) {
  writeFile(dir / "not-a-folder", {1, 2, 3});
  const std::vector<uint8_t> damaged(700, 0x5A);
  Lattice2 defaults(nullptr);
  writeFile(dir / "fresh.fxb", stateOf(defaults));
  const struct {
    const char* what;
    std::string path;
    std::vector<uint8_t> state;  // written to PATH/state.fxb first, unless empty
    bool malformedFirst;         // an open with the wrong arguments comes first
    int error;                   // the /error code expected, or 0 for a /reply
  } cases[] = {
      {"a new session", dir / "Varnel.nNEW", {}, false, 0},
      {"a malformed open, then a good one", dir / "Varnel.nBAD", {}, true, 0},
      {"a damaged state", dir / "Varnel.nDMG", damaged, false, -9},
      {"a folder that cannot be made", dir / "not-a-folder/Varnel.nNOT", {}, false, -10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string id = std::filesystem::path(c.path).filename().string();
    if (!c.state.empty()) {
      std::filesystem::create_directory(c.path);
      writeFile(c.path + "/state.fxb", c.state);
    }
    TestManager manager;
    const std::string log = dir / (id + ".log");
    auto client = startClient(manager, log);
    expectAnnounce(manager, *client, log);
    manager.welcome();
    if (c.malformedFirst) {
      manager.send("/nsm/client/open", "si", {c.path}, {7});
      const auto error = manager.take("/error");
      ASSERT_TRUE(error) << manager.pending() << fileText(log);
      EXPECT_EQ(error->strings.at(0), "/nsm/client/open");
      EXPECT_EQ(error->ints, std::vector<int>{-1});
    }
    manager.open(c.path, id);
    if (c.error) {
      const auto error = manager.take("/error");
      ASSERT_TRUE(error) << manager.pending() << fileText(log);
      EXPECT_EQ(error->strings.at(0), "/nsm/client/open");
      EXPECT_EQ(error->ints, std::vector<int>{c.error});
      EXPECT_EQ(client->waitExit(10), 1) << fileText(log);
      if (!c.state.empty()) {
        EXPECT_EQ(fileText(c.path + "/state.fxb"), std::string(c.state.begin(), c.state.end()));
      }
      continue;
    }
    const auto reply = manager.take("/reply");
    ASSERT_TRUE(reply) << manager.pending() << fileText(log);
    EXPECT_EQ(reply->strings.at(0), "/nsm/client/open");
    EXPECT_TRUE(manager.take("/nsm/client/gui_is_hidden")) << manager.pending();
    EXPECT_TRUE(manager.take("/nsm/client/is_clean")) << manager.pending();
    // The new state, and the manager's id as the JACK client's name.
    const tool::PresetFile created = tool::readPresetFile(c.path + "/state.fxb");
    EXPECT_TRUE(created.chunk == tool::readPresetFile(dir / "fresh.fxb").chunk);
    EXPECT_EQ(created.currentProgram, 0);
    EXPECT_TRUE(liveIsRunning(log)) << fileText(log);
    EXPECT_NE(fileText(log).find("'" + id + "'"), std::string::npos) << fileText(log);
    client->signal(SIGTERM);
    EXPECT_EQ(client->waitExit(10), 0) << fileText(log);
  }
}

// A session with a state: loaded (its silent levels are heard), a
// controller's move makes it dirty, a save writes it by renaming a new file
// over the old and makes it clean, a malformed save is answered with an
// error, and SIGTERM ends the client at once without saving.
TEST_F(NsmLive, LoadsSavesAndReportsChangesUntilSigterm) {
  const std::string session = dir / "Varnel.nLIVE";
  const std::string state = session + "/state.fxb";
  Lattice2 silent(nullptr);
  silent.setParameter(varnel::kWetLevel, 0.0f);  // -80 dB, as the dry level
  silent.setParameter(varnel::kDryLevel, 0.0f);
  silent.toggleMidiLearn(varnel::kWetLevel);
  silent.controlChange(74, 0);
  silent.controlChange(74, 0);
  std::filesystem::create_directory(session);
  writeFile(state, stateOf(silent));

  TestManager manager;
  const std::string log = dir / "live.log";
  auto client = startClient(manager, log);
  expectAnnounce(manager, *client, log);
  manager.welcome();
  manager.open(session, "Varnel.nLIVE");
  ASSERT_TRUE(manager.take("/reply")) << manager.pending() << fileText(log);
  EXPECT_TRUE(manager.take("/nsm/client/is_clean")) << manager.pending();
  ASSERT_TRUE(liveIsRunning(log)) << fileText(log);

  TestClient tester(2, "Varnel.nLIVE");
  ASSERT_TRUE(tester.ready());
  std::vector<std::vector<float>> signal(2, std::vector<float>(24000));
  for (size_t i = 0; i < signal[0].size(); ++i)
    signal[0][i] = signal[1][i] = static_cast<float>(0.3 * std::sin(0.05 * i));
  const auto level = [&] {
    double sum = 0;
    const std::vector<float>& take = tester.recorded(0);
    for (size_t i = take.size() / 2; i < take.size(); ++i) sum += take[i] * take[i];
    return std::sqrt(sum / static_cast<double>(take.size() / 2));
  };
  ASSERT_TRUE(tester.playAndRecord(signal, signal[0].size()));
  EXPECT_LT(level(), 1e-3) << "the session's levels were not loaded";

  tester.controlChange(74, 127);  // Wet Level to its top
  EXPECT_TRUE(manager.take("/nsm/client/is_dirty")) << manager.pending();
  // The old file keeps its bytes under a second name: a save that wrote in
  // place would change them.
  const std::string before = fileText(state);
  std::filesystem::create_hard_link(state, dir / "old-state.fxb");
  manager.send("/nsm/client/save", "");
  const auto saved = manager.take("/reply");
  ASSERT_TRUE(saved) << manager.pending() << fileText(log);
  EXPECT_EQ(saved->strings.at(0), "/nsm/client/save");
  EXPECT_TRUE(manager.take("/nsm/client/is_clean")) << manager.pending();
  EXPECT_EQ(savedValue(state, varnel::kWetLevel), 1.0f);
  EXPECT_EQ(fileText(dir / "old-state.fxb"), before);
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(session))
    files.push_back(entry.path().filename().string());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"gui", "state.fxb"})) << "a temporary file is left";
  EXPECT_EQ(fileText(session + "/gui"), "hidden\n");

  manager.send("/nsm/client/save", "i", {}, {1});
  const auto refused = manager.take("/error");
  ASSERT_TRUE(refused) << manager.pending();
  EXPECT_EQ(refused->strings.at(0), "/nsm/client/save");
  EXPECT_EQ(refused->ints, std::vector<int>{-1});

  const std::string afterSave = fileText(state);
  tester.controlChange(74, 0);
  EXPECT_TRUE(manager.take("/nsm/client/is_dirty")) << manager.pending();
  client->signal(SIGTERM);
  EXPECT_EQ(client->waitExit(10), 0) << fileText(log);
  EXPECT_EQ(fileText(state), afterSave) << "saved on the way out";
}

// What the session owns is refused on the command line, before anything
// else happens (no manager or server is asked).
TEST(NsmLiveOptions, RefusesWhatTheSessionOwns) {
  const std::vector<std::string> cases[] = {
      {"--state", "state.fxb"}, {"--auto-connect"}, {"--name", "Other"}};
  TestManager manager;
  for (const auto& args : cases) {
    SCOPED_TRACE(args[0]);
    TempDir dir;
    auto client = startClient(manager, dir / "live.log", args);
    EXPECT_EQ(client->waitExit(10), 2);
    const std::string said = fileText(dir / "live.log");
    EXPECT_NE(said.find(args[0] + " is not for a session manager's client"), std::string::npos)
        << said;
  }
  EXPECT_EQ(manager.pending(), "");
}

}  // namespace
}  // namespace varnel::livetest
