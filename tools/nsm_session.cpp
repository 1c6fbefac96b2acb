// SPDX-License-Identifier: ISC
#include "tools/nsm_session.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

#include "tools/output_file.h"
#include "tools/renderer.h"
#include "tools/tool_error.h"
#include "varnel_version.h"

namespace varnel::tool {

namespace {

// Runs `varnel live` inside a session. waitForOpen announces Varnel and blocks until the manager
// opens the session; prepare makes the folder and loads any saved state; opened answers the open;
// idle() then serves saves and reports dirtiness from the main loop. Dirtiness is found by
// comparing snapshot() (the bank bytes, then the current program as four bytes, low byte first)
// with saved_, which prepare and save fill in the same layout.
constexpr const char* kOpen = "/nsm/client/open";
constexpr const char* kSave = "/nsm/client/save";

// The name we were started by (argv[0]): the manager starts that again
// when the session opens, so it must not be the file the link leads to.
std::string launchedAs() {
  // The first NUL-terminated field of /proc/self/cmdline is argv[0]; when it cannot be read, the
  // link's name is announced instead.
  std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
  std::string first;
  std::getline(cmdline, first, '\0');
  return first.empty() ? std::string("varnel-live") : first;
}

bool isFolder(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool exists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0;
}

void writeAtomically(const std::string& path, const void* data, size_t size) {
  OutputFile output(path);
  output.write(data, size);
  output.commit();
}

}  // namespace

std::unique_ptr<NsmSession> NsmSession::fromEnvironment(bool optionalGui) {
  const char* url = std::getenv("NSM_URL");
  // An empty value counts as unset, so the tool runs without a session.
  if (!url || !*url) return nullptr;
  return std::make_unique<NsmSession>(url, optionalGui);
}

NsmSession::NsmSession(const std::string& url, bool optionalGui)
    : client_(url), optionalGui_(optionalGui) {}

std::string NsmSession::statePath() const { return open_.path + "/state.fxb"; }

bool NsmSession::waitForOpen(std::chrono::milliseconds patience) {
  // No :switch:: a second session means a new JACK client under another
  // name, and the manager starting Varnel again does that cleanly.
  client_.announce("Varnel", optionalGui_ ? ":optional-gui:dirty:" : ":dirty:", launchedAs());
  // The deadline holds only until the welcome. After that the loop waits for the open without
  // limit, checking for a stop request every 50 ms.
  const auto end = std::chrono::steady_clock::now() + patience;
  while (!stopRequested()) {
    client_.poll(50);
    // The refusal is checked first, so it throws even when an open arrived in the same poll.
    if (client_.refusal())
      throw ToolError("the session manager refused Varnel: " + *client_.refusal());
    if (auto open = client_.takeOpen()) {
      open_ = *open;
      return true;
    }
    if (!client_.welcomed() && std::chrono::steady_clock::now() >= end)
      throw ToolError(
          "the session manager at NSM_URL did not answer (unset NSM_URL to run "
          "without it)");
  }
  return false;
}

void NsmSession::prepare(const StateReader& read) {
  const std::string state = statePath();
  if (!isFolder(open_.path)) {
    // mkdir creates only the last component, so a missing parent folder is answered with
    // kCreateFailed.
    if (mkdir(open_.path.c_str(), 0777) != 0) {
      const std::string why =
          "cannot create the session folder " + open_.path + " (" + std::strerror(errno) + ")";
      client_.fail(kOpen, NsmError::kCreateFailed, why);
      answered_ = true;
      throw ToolError(why);
    }
  }
  if (!exists(state)) {
    // Without a state file the session is new, and opened() writes one before answering.
    created_ = true;
    return;
  }
  try {
    const PresetFile file = read(state);
    // saved_ takes snapshot()'s layout: program 5 appends 05 00 00 00, so an effect that still
    // holds the loaded state compares equal.
    saved_ = file.chunk;
    const auto program = static_cast<uint32_t>(file.currentProgram);
    for (int shift = 0; shift < 32; shift += 8) saved_.push_back(uint8_t(program >> shift));
  } catch (const ToolError& e) {
    client_.fail(kOpen, NsmError::kBadProject, e.what());
    answered_ = true;
    // The open has been answered, so a later openFailed() sends nothing more.
    throw;
  }
  // A missing gui file leaves word empty, and the window starts hidden.
  std::ifstream gui(open_.path + "/gui");
  std::string word;
  gui >> word;
  guiWasShown_ = word == "shown";
}

void NsmSession::openFailed(const std::string& why) {
  if (answered_) return;
  client_.fail(kOpen, NsmError::kGeneral, why);
  answered_ = true;
}

void NsmSession::opened(Effect& effect, bool guiShown) {
  guiShown_ = guiShown;
  if (created_) {
    try {
      // A new session is saved before the reply, so its files exist once the manager hears that
      // the open succeeded.
      save(effect);
    } catch (const ToolError& e) {
      client_.fail(kOpen, NsmError::kCreateFailed, e.what());
      answered_ = true;
      throw;
    }
  }
  client_.reply(kOpen, created_ ? "created a new Varnel state" : "loaded the Varnel state");
  answered_ = true;
  if (optionalGui_) client_.reportGuiShown(guiShown);
  client_.reportDirty(snapshot(effect) != saved_);
}

void NsmSession::idle(Effect& effect) {
  client_.poll(0);
  // An open during the run is refused with kNotNow; the current session stays.
  if (client_.takeOpen())
    client_.fail(kOpen, NsmError::kNotNow,
                 "Varnel opens one session per run: restart it to open another");
  if (client_.takeSave()) {
    try {
      save(effect);
      client_.reply(kSave, "saved");
      // Sent even when the last report was already clean, so the manager hears it after each save.
      client_.reportDirty(false, true);
    } catch (const ToolError& e) {
      client_.fail(kSave, NsmError::kGeneral, e.what());
    }
  }
  client_.reportDirty(snapshot(effect) != saved_);
}

void NsmSession::guiChanged(bool shown) {
  guiShown_ = shown;
  if (optionalGui_) client_.reportGuiShown(shown);
}

std::vector<uint8_t> NsmSession::snapshot(Effect& effect) const {
  const std::span<const uint8_t> bank = effect.bankBytes();
  std::vector<uint8_t> bytes(bank.begin(), bank.end());
  const auto program = static_cast<uint32_t>(effect.program());
  for (int shift = 0; shift < 32; shift += 8) bytes.push_back(uint8_t(program >> shift));
  return bytes;
}

void NsmSession::save(Effect& effect) {
  // One copy of the bank is both written and remembered, so a change made
  // while saving shows as unsaved afterwards.
  std::vector<uint8_t> bytes = snapshot(effect);
  // The bank is the first kBankBytes bytes of the snapshot. The program is rebuilt from the four
  // bytes after it, highest first: 05 00 00 00 gives 5.
  const std::span<const uint8_t> bank(bytes.data(), Effect::kBankBytes);
  int32_t program = 0;
  for (int i = 3; i >= 0; --i) program = program << 8 | bytes[Effect::kBankBytes + i];
  const std::vector<uint8_t> file =
      formats::encodeBankFile(varnel::kVendorVersion, Effect::kProgramCount, bank, program);
  // If the second write throws, saved_ keeps its old value and the effect still shows as unsaved.
  writeAtomically(statePath(), file.data(), file.size());
  const std::string gui = guiShown_ ? "shown\n" : "hidden\n";
  writeAtomically(open_.path + "/gui", gui.data(), gui.size());
  saved_ = std::move(bytes);
}

}  // namespace varnel::tool
