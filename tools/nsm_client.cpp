// SPDX-License-Identifier: ISC
#include "tools/nsm_client.h"

#include <lo/lo.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

#include "tools/tool_error.h"

namespace varnel::tool {

namespace {

// The client's half of the session manager conversation, over one liblo server socket. The
// constructor resolves the manager's address, opens the socket and registers one static handler
// per path, each bound to this object. poll() drains what arrived, and the handlers only record it
// in members that the take methods hand out once each. Every outgoing message goes through send(),
// which uses the same socket as its source and frees the message.
constexpr int kApiMajor = 1;
constexpr int kApiMinor = 2;

// liblo's arguments sit 4-byte aligned in the message while lo_arg's union
// wants 8: read their bytes, never lo_arg members.
const char* textOf(lo_arg* argument) { return reinterpret_cast<const char*>(argument); }

// Copies the four bytes into an aligned local, so a misaligned argument is never read through a
// wider type.
int32_t int32Of(lo_arg* argument) {
  int32_t value = 0;
  std::memcpy(&value, argument, sizeof value);
  return value;
}

// Empty for a missing index or for a type other than string or symbol, so the handlers can compare
// the result without checking argc themselves.
std::string stringArgument(const char* types, lo_arg** argv, int argc, int index) {
  if (index >= argc || (types[index] != LO_STRING && types[index] != LO_SYMBOL)) return {};
  return textOf(argv[index]);
}

// liblo reports a socket it cannot open through this, before returning null.
std::string lastServerError;
// Only the last report is kept, and the constructor clears it before opening the socket. Example:
// number 5, message "m" and location "w" give "m (5, w)".
void onServerError(int number, const char* message, const char* where) {
  lastServerError = std::string(message ? message : "unknown error") + " (" +
                    std::to_string(number) + (where ? std::string(", ") + where : "") + ")";
}

}  // namespace

// liblo's callbacks: each returns 0 when it handled the message, 1 to let a
// later handler see it.
struct NsmClient::Handlers {
  static NsmClient& self(void* data) { return *static_cast<NsmClient*>(data); }

  // Registered with the type string "sss", so it is called with three string arguments; other
  // shapes reach other().
  static int open(const char*, const char*, lo_arg** argv, int, lo_message, void* data) {
    self(data).open_ = Open{textOf(argv[0]), textOf(argv[1]), textOf(argv[2])};
    return 0;
  }
  // Only raises a flag: the save and its answer happen when the application takes it, and several
  // saves before one take count as one.
  static int save(const char*, const char*, lo_arg**, int, lo_message, void* data) {
    self(data).save_ = true;
    return 0;
  }
  // show and hide write the same optional, so only the last wish before takeGuiRequest() survives.
  static int show(const char*, const char*, lo_arg**, int, lo_message, void* data) {
    self(data).gui_ = true;
    return 0;
  }
  static int hide(const char*, const char*, lo_arg**, int, lo_message, void* data) {
    self(data).gui_ = false;
    return 0;
  }
  // session_is_loaded needs no answer; handling it here keeps it out of other().
  static int ignore(const char*, const char*, lo_arg**, int, lo_message, void*) { return 0; }

  // The manager's answers to what we sent: only the announce expects one.
  static int reply(const char*, const char* types, lo_arg** argv, int argc, lo_message,
                   void* data) {
    NsmClient& client = self(data);
    // A /reply names the request it answers as its first argument; the manager's name is the
    // third.
    if (stringArgument(types, argv, argc, 0) != "/nsm/server/announce") return 0;
    client.welcomed_ = true;
    client.managerName_ = stringArgument(types, argv, argc, 2);
    return 0;
  }
  static int error(const char*, const char* types, lo_arg** argv, int argc, lo_message,
                   void* data) {
    NsmClient& client = self(data);
    if (stringArgument(types, argv, argc, 0) != "/nsm/server/announce") return 0;
    std::string why = stringArgument(types, argv, argc, 2);
    // The text is the third argument plus the code from the second, e.g. "busy" with code -8 gives
    // "busy (error -8)"; an empty text with no code gives "no reason given".
    if (argc > 1 && types[1] == LO_INT32)
      why += " (error " + std::to_string(int32Of(argv[1])) + ")";
    client.refusal_ = why.empty() ? std::string("no reason given") : why;
    return 0;
  }

  // Whatever no handler above took. A request that needs an answer but
  // came with the wrong arguments gets an /error, so the manager does not
  // wait for one in vain.
  static int other(const char* path, const char* types, lo_arg**, int, lo_message, void* data) {
    const std::string request = path ? path : "";
    // Only open and save expect an answer. Any other unmatched message is dropped, and a null path
    // counts as empty.
    if (request == "/nsm/client/open" || request == "/nsm/client/save")
      self(data).fail(request, NsmError::kGeneral,
                      "Varnel cannot read " + request + " with arguments '" + types + "'");
    return 0;
  }
};

NsmClient::NsmClient(const std::string& url) {
  address_ = lo_address_new_from_url(url.c_str());
  // A URL without a port is refused as well, since nothing could be sent to it.
  if (!address_ || !lo_address_get_port(address_))
    throw ToolError("NSM_URL '" + url + "' is not the OSC URL of a session manager");
  const int protocol = lo_address_get_protocol(address_);
  // Cleared first, because the callback runs only on failure and the message must come from this
  // attempt.
  lastServerError.clear();
  server_ = lo_server_new_with_proto(nullptr, protocol, &onServerError);
  if (!server_) {
    const std::string why = "Varnel cannot open an OSC socket: " + lastServerError;
    // From a socket of the moment: the manager may not know whose it is,
    // but whoever watches its log does.
    lo_send(address_, "/error", "sis", "/nsm/server/announce", static_cast<int>(NsmError::kGeneral),
            why.c_str());
    // The constructor throws next, so the destructor never runs: the address is freed here.
    lo_address_free(address_);
    throw ToolError(why);
  }
  // Each handler gets this object as its user data, so the object must stay where it is while the
  // server lives.
  lo_server_add_method(server_, "/nsm/client/open", "sss", &Handlers::open, this);
  lo_server_add_method(server_, "/nsm/client/save", "", &Handlers::save, this);
  lo_server_add_method(server_, "/nsm/client/show_optional_gui", nullptr, &Handlers::show, this);
  lo_server_add_method(server_, "/nsm/client/hide_optional_gui", nullptr, &Handlers::hide, this);
  lo_server_add_method(server_, "/nsm/client/session_is_loaded", nullptr, &Handlers::ignore, this);
  lo_server_add_method(server_, "/reply", nullptr, &Handlers::reply, this);
  lo_server_add_method(server_, "/error", nullptr, &Handlers::error, this);
  // Registered last, so it sees only messages that no earlier handler took.
  lo_server_add_method(server_, nullptr, nullptr, &Handlers::other, this);
}

NsmClient::~NsmClient() {
  lo_server_free(server_);
  lo_address_free(address_);
}

void NsmClient::send(const char* path, lo_message message) {
  if (lo_send_message_from(address_, server_, path, message) < 0)
    std::fprintf(stderr, "varnel live: cannot send %s to the session manager (%s)\n", path,
                 lo_address_errstr(address_));
  lo_message_free(message);
}

void NsmClient::announce(const std::string& application, const std::string& capabilities,
                         const std::string& executable) {
  lo_message message = lo_message_new();
  lo_message_add_string(message, application.c_str());
  lo_message_add_string(message, capabilities.c_str());
  lo_message_add_string(message, executable.c_str());
  lo_message_add_int32(message, kApiMajor);
  lo_message_add_int32(message, kApiMinor);
  lo_message_add_int32(message, static_cast<int32_t>(getpid()));
  send("/nsm/server/announce", message);
}

// Only the first wait uses the whole timeout. After each message the timeout drops to 0, so
// poll(50) waits at most 50 ms for the first message and then only drains what is queued.
void NsmClient::poll(int timeoutMs) {
  while (lo_server_recv_noblock(server_, timeoutMs) > 0) timeoutMs = 0;
}

// std::exchange returns the pending request and clears it, so each request is taken once.
std::optional<NsmClient::Open> NsmClient::takeOpen() { return std::exchange(open_, std::nullopt); }
bool NsmClient::takeSave() { return std::exchange(save_, false); }
std::optional<bool> NsmClient::takeGuiRequest() { return std::exchange(gui_, std::nullopt); }

void NsmClient::reply(const std::string& path, const std::string& message) {
  lo_message reply = lo_message_new();
  lo_message_add_string(reply, path.c_str());
  lo_message_add_string(reply, message.c_str());
  send("/reply", reply);
}

void NsmClient::fail(const std::string& path, NsmError code, const std::string& message) {
  lo_message error = lo_message_new();
  lo_message_add_string(error, path.c_str());
  lo_message_add_int32(error, static_cast<int32_t>(code));
  lo_message_add_string(error, message.c_str());
  send("/error", error);
}

void NsmClient::reportDirty(bool dirty, bool always) {
  // dirtySent_ starts empty, so the first call always sends. After that only a change or `always`
  // sends, e.g. false, false, true sends is_clean and then is_dirty.
  if (!always && dirtySent_ == dirty) return;
  dirtySent_ = dirty;
  send(dirty ? "/nsm/client/is_dirty" : "/nsm/client/is_clean", lo_message_new());
}

void NsmClient::reportGuiShown(bool shown) {
  if (guiSent_ == shown) return;
  guiSent_ = shown;
  send(shown ? "/nsm/client/gui_is_shown" : "/nsm/client/gui_is_hidden", lo_message_new());
}

}  // namespace varnel::tool
