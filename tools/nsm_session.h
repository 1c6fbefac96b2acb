// SPDX-License-Identifier: ISC
// `varnel live` in a session of a session manager (NSM): what the session
// asks of the application around the OSC conversation (tools/nsm_client.h).
//
// The manager gives us a path; our files go in a folder of that name:
// `state.fxb`, the same bank file `--state` writes (programs, names,
// bindings, the current program), and `gui`, whether the window was shown
// when the session was saved (the manager leaves remembering that to its
// clients). The manager's id for us becomes the JACK client's name.
//
// Threads: the main thread only. The effect is watched from there, by
// comparing its bank with the one last saved, never from the JACK callback.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "formats/preset_file.h"
#include "plugin/effect.h"
#include "tools/nsm_client.h"

namespace varnel::tool {

class NsmSession {
 public:
  // Joins the session named by NSM_URL; null when it is not set. With
  // `optionalGui`, the window is one the manager may show and hide.
  static std::unique_ptr<NsmSession> fromEnvironment(bool optionalGui);
  NsmSession(const std::string& url, bool optionalGui);

  // Announces Varnel and waits for the manager to open the session. False
  // when a stop was requested meanwhile; throws ToolError when the manager
  // refused us or never answered.
  bool waitForOpen(std::chrono::milliseconds patience = std::chrono::seconds(10));
  const std::string& clientId() const { return open_.clientId; }
  std::string statePath() const;

  // Makes the session's folder and reads its state when there is one,
  // through `read` (which throws ToolError for a damaged file). A failure
  // is answered to the manager, then thrown; the files stay as they were.
  using StateReader = std::function<formats::PresetFile(const std::string&)>;
  void prepare(const StateReader& read);
  // Whether the window was shown when the session was saved (false for a
  // new one: a client joins a session hidden).
  bool guiWasShown() const { return guiWasShown_; }

  // Answers the open with an error, unless it was answered already.
  void openFailed(const std::string& why);
  // The application runs: a new session's state is written, the open is
  // answered, and the window's state and the dirtiness are reported.
  void opened(Effect& effect, bool guiShown);

  // Called by the main loop: reads the manager's messages, saves when asked
  // and reports whether the effect differs from what was saved.
  void idle(Effect& effect);
  // The manager's wish to show (true) or hide the window, taken once.
  std::optional<bool> takeGuiRequest() { return client_.takeGuiRequest(); }
  // The window was shown or hidden (by the manager's wish or the user's).
  void guiChanged(bool shown);

 private:
  // Writes the state and the window's visibility, each to a temporary file
  // renamed over the old one; throws ToolError.
  void save(Effect& effect);
  std::vector<uint8_t> snapshot(Effect& effect) const;

  NsmClient client_;
  const bool optionalGui_;
  NsmClient::Open open_;
  bool answered_ = false;
  bool created_ = false;
  bool guiWasShown_ = false;
  bool guiShown_ = false;
  std::vector<uint8_t> saved_;  // the bank and the current program last saved
};

}  // namespace varnel::tool
