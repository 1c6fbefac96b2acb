// SPDX-License-Identifier: ISC
// A session manager of the tests' own for `varnel live` as its client: a
// UDP socket on 127.0.0.1 (nothing beyond this machine hears it), with OSC
// messages encoded and decoded by liblo. It answers the announce, sends the
// requests a manager sends, and keeps every message the client sent for the
// test to look through.
#pragma once

#include <arpa/inet.h>
#include <lo/lo.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "jack_fixture.h"

namespace varnel::livetest {

class TestManager {
 public:
  // One message as the client sent it: its path, types and arguments
  // (strings and integers, in order of their kinds).
  struct Message {
    std::string path;
    std::string types;
    std::vector<std::string> strings;
    std::vector<int> ints;
  };

  TestManager() {
    socket_ = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t size = sizeof address;
    getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
  }
  ~TestManager() { close(socket_); }
  TestManager(const TestManager&) = delete;
  TestManager& operator=(const TestManager&) = delete;

  std::string url() const { return "osc.udp://127.0.0.1:" + std::to_string(port_) + "/"; }

  // The first message with `path` not taken before, waiting up to `seconds`.
  std::optional<Message> take(const std::string& path, double seconds = 10) {
    std::optional<Message> found;
    waitFor(
        [&] {
          receive();
          for (auto it = messages_.begin(); it != messages_.end(); ++it)
            if (it->path == path) {
              found = *it;
              messages_.erase(it);
              return true;
            }
          return false;
        },
        seconds);
    return found;
  }
  // The paths of the messages not taken yet, for failure reports.
  std::string pending() {
    receive();
    std::string paths;
    for (const auto& m : messages_) paths += m.path + " ";
    return paths;
  }
  // Drops what arrived so far.
  void forget() {
    receive();
    messages_.clear();
  }

  // Sends to where the announce came from; `types` says what each argument
  // is ('s' takes the next of `strings`, 'i' of `ints`).
  void send(const std::string& path, const std::string& types,
            const std::vector<std::string>& strings = {}, const std::vector<int>& ints = {}) {
    lo_message message = lo_message_new();
    size_t s = 0, i = 0;
    for (char type : types) {
      if (type == 's') lo_message_add_string(message, strings.at(s++).c_str());
      if (type == 'i') lo_message_add_int32(message, ints.at(i++));
    }
    size_t size = 0;
    void* data = lo_message_serialise(message, path.c_str(), nullptr, &size);
    sendto(socket_, data, size, 0, reinterpret_cast<const sockaddr*>(&client_), sizeof client_);
    std::free(data);
    lo_message_free(message);
  }
  // The announce's answer a manager gives, then the open.
  void welcome() {
    send("/reply", "ssss", {"/nsm/server/announce", "Welcome", "Test Manager", ":optional-gui:"});
  }
  void open(const std::string& path, const std::string& clientId) {
    send("/nsm/client/open", "sss", {path, "Varnel", clientId});
  }

 private:
  void receive() {
    char buffer[65536];
    for (;;) {
      sockaddr_in from{};
      socklen_t size = sizeof from;
      const ssize_t length = recvfrom(socket_, buffer, sizeof buffer, MSG_DONTWAIT,
                                      reinterpret_cast<sockaddr*>(&from), &size);
      if (length <= 0) return;
      int result = 0;
      lo_message message = lo_message_deserialise(buffer, static_cast<size_t>(length), &result);
      if (!message) continue;
      Message m;
      m.path = lo_get_path(buffer, length);
      m.types = lo_message_get_types(message);
      lo_arg** argv = lo_message_get_argv(message);
      for (size_t i = 0; i < m.types.size(); ++i) {
        // liblo's arguments sit 4-byte aligned in the message: read bytes,
        // not lo_arg members (whose union wants 8).
        const char* at = reinterpret_cast<const char*>(argv[i]);
        if (m.types[i] == 's') m.strings.emplace_back(at);
        if (m.types[i] == 'i') {
          int32_t value = 0;
          std::memcpy(&value, at, sizeof value);
          m.ints.push_back(value);
        }
      }
      lo_message_free(message);
      if (m.path == "/nsm/server/announce") client_ = from;
      messages_.push_back(std::move(m));
    }
  }

  int socket_ = -1;
  int port_ = 0;
  sockaddr_in client_{};
  std::vector<Message> messages_;
};

}  // namespace varnel::livetest
