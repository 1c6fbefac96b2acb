// SPDX-License-Identifier: ISC
// The OSC side of a session manager client (NSM): `varnel live` announces
// itself to the manager named by NSM_URL, then answers its requests, all
// over one UDP socket (liblo), as the manager tells clients apart by the
// address they send from.
//
// Threads: the main thread only. Nothing runs behind the caller's back:
// poll() reads what arrived and keeps it as requests (open, save, show or
// hide the window) for the application to take and answer.
#pragma once

#include <lo/lo_types.h>

#include <optional>
#include <string>

namespace varnel::tool {

// The manager's error codes, as it expects them in /error.
enum class NsmError : int {
  kGeneral = -1,
  kIncompatibleApi = -2,
  kNotNow = -8,
  kBadProject = -9,
  kCreateFailed = -10,
};

class NsmClient {
 public:
  // What /nsm/client/open asks: the path our files start with, the name
  // the manager shows, and the unique id that becomes the JACK client name.
  struct Open {
    std::string path;
    std::string displayName;
    std::string clientId;
  };

  // The manager's OSC URL (NSM_URL). Throws ToolError for a URL that is no
  // OSC URL, or when no socket can be opened (then the manager still hears
  // of it, from a socket of the moment).
  explicit NsmClient(const std::string& url);
  ~NsmClient();
  NsmClient(const NsmClient&) = delete;
  NsmClient& operator=(const NsmClient&) = delete;

  // /nsm/server/announce with API 1.2 and this process's id.
  void announce(const std::string& application, const std::string& capabilities,
                const std::string& executable);
  // Reads every message that arrives within `timeoutMs` (0: only those
  // already there).
  void poll(int timeoutMs);

  // The manager's answer to the announce: its name once welcomed, or why it
  // refused us.
  bool welcomed() const { return welcomed_; }
  const std::string& managerName() const { return managerName_; }
  const std::optional<std::string>& refusal() const { return refusal_; }

  // Requests, each taken once.
  std::optional<Open> takeOpen();
  bool takeSave();
  std::optional<bool> takeGuiRequest();  // true: show

  // Answers to open and save (`path` is the request's).
  void reply(const std::string& path, const std::string& message);
  void fail(const std::string& path, NsmError code, const std::string& message);
  // News the manager shows: sent when they differ from the last sent (the
  // first is always sent); `always` sends it anyway.
  void reportDirty(bool dirty, bool always = false);
  void reportGuiShown(bool shown);

 private:
  struct Handlers;
  // Sends from our socket; a message that cannot go is reported on stderr
  // (there is no one else to tell).
  void send(const char* path, lo_message message);

  lo_address address_ = nullptr;  // the manager
  lo_server server_ = nullptr;    // our socket
  bool welcomed_ = false;
  std::string managerName_;
  std::optional<std::string> refusal_;
  std::optional<Open> open_;
  bool save_ = false;
  std::optional<bool> gui_;
  std::optional<bool> dirtySent_;
  std::optional<bool> guiSent_;
};

}  // namespace varnel::tool
