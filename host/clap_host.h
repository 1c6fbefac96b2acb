// SPDX-License-Identifier: ISC
// A small CLAP host: loads a .clap file (or an entry linked into this
// process), creates plug-in instances, drives their life cycle, parameters,
// events, state and GUI, and records what the plug-in asks of the host.
// Shared by the tests and the command-line tool. Main-thread calls are made
// on the thread that created the instance; process runs wherever the caller
// runs it (the tests use a second thread for the audio role).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "clap/clap_abi.h"

namespace varnel::host {

// One loaded plug-in file: its entry, initialised once, and its factory.
class ClapLibrary {
 public:
  // Returns null and sets *error when the file cannot be loaded, has no
  // clap_entry, an incompatible version, or refuses init.
  static std::shared_ptr<ClapLibrary> open(const std::string& path, std::string* error);
  // An entry already in this process (tests, fuzzers): initialised the same way.
  static std::shared_ptr<ClapLibrary> fromEntry(const clap_plugin_entry_t* entry,
                                                const std::string& path, std::string* error);
  ~ClapLibrary();  // deinit, then dlclose

  const clap_plugin_entry_t* entry() const { return entry_; }
  const clap_plugin_factory_t* factory() const { return factory_; }
  const std::string& path() const { return path_; }
  std::vector<const clap_plugin_descriptor_t*> descriptors() const;

 private:
  ClapLibrary() = default;
  void* handle_ = nullptr;
  const clap_plugin_entry_t* entry_ = nullptr;
  const clap_plugin_factory_t* factory_ = nullptr;
  std::string path_;
};

// Input events for one process or flush call, kept in time order of
// insertion (a test may insert them out of order on purpose).
class ClapEventList {
 public:
  ClapEventList();
  ClapEventList& paramValue(uint32_t time, clap_id id, double value);
  ClapEventList& midi(uint32_t time, uint8_t status, uint8_t data1, uint8_t data2,
                      uint16_t port = 0);
  ClapEventList& gesture(uint32_t time, clap_id id, bool begin);
  ClapEventList& raw(const clap_event_header_t& event);  // copies header.size bytes
  size_t size() const { return offsets_.size(); }
  void clear();
  const clap_input_events_t* input() const { return &list_; }

 private:
  std::vector<uint64_t> storage_;  // 8-byte aligned event bytes
  std::vector<size_t> offsets_;    // word offset of each event
  clap_input_events_t list_;
};

// One event the plug-in pushed, copied.
struct ClapOutputEvent {
  uint16_t type = 0;
  uint32_t time = 0;
  uint32_t flags = 0;
  clap_id paramId = CLAP_INVALID_ID;
  double value = 0.0;
};

// What the plug-in asked of the host, counted.
struct ClapHostRequests {
  std::atomic<int> restart{0};
  std::atomic<int> process{0};
  std::atomic<int> callback{0};
  std::atomic<int> flush{0};
  std::atomic<int> rescan{0};
  std::atomic<int> markDirty{0};
  std::atomic<int> resize{0};
  std::atomic<uint32_t> lastResizeWidth{0};
  std::atomic<uint32_t> lastResizeHeight{0};
  // The answer to gui.request_resize.
  std::atomic<bool> resizeAgreed{true};
  std::atomic<uint32_t> lastRescanFlags{0};
  std::atomic<int> tailChanged{0};  // tail.changed, on the audio thread
};

// What the plug-in told the host's preset-load extension: a preset loaded,
// or an error loading one.
struct ClapPresetReport {
  bool loaded = false;
  uint32_t kind = 0;
  std::optional<std::string> location;
  std::optional<std::string> loadKey;
  int32_t osError = 0;
  std::string message;
};

struct ClapTimer {
  clap_id id;
  uint32_t periodMs;
};

// A byte vector as a plug-in's state stream, moving at most `step` bytes a
// call, as hosts whose streams deliver in pieces do.
class ClapVectorStream {
 public:
  ClapVectorStream(std::vector<uint8_t>* out, size_t step);       // for saving
  ClapVectorStream(const std::vector<uint8_t>& in, size_t step);  // for loading
  ClapVectorStream(const ClapVectorStream&) = delete;             // the streams point at it
  ClapVectorStream& operator=(const ClapVectorStream&) = delete;
  const clap_ostream_t* out() const { return &ostream_; }
  const clap_istream_t* in() const { return &istream_; }

 private:
  std::vector<uint8_t>* data_ = nullptr;
  const std::vector<uint8_t>* source_ = nullptr;
  size_t position_ = 0;
  size_t step_;
  clap_ostream_t ostream_;
  clap_istream_t istream_;
};

class ClapInstance {
 public:
  // Creates and initialises the plug-in with `id` (empty: the first one).
  static std::unique_ptr<ClapInstance> create(std::shared_ptr<ClapLibrary> library,
                                              const std::string& id, std::string* error);
  // Stops, deactivates and destroys the plug-in in the documented order.
  ~ClapInstance();
  ClapInstance(const ClapInstance&) = delete;
  ClapInstance& operator=(const ClapInstance&) = delete;

  const clap_plugin_t* plugin() const { return plugin_; }
  const clap_plugin_descriptor_t* descriptor() const { return plugin_->desc; }
  template <typename Table>
  const Table* extension(const char* id) const {
    return static_cast<const Table*>(plugin_->get_extension(plugin_, id));
  }
  const clap_plugin_params_t* params() const { return params_; }
  const clap_plugin_state_t* state() const { return state_; }
  const clap_plugin_gui_t* gui() const { return gui_; }
  const clap_plugin_audio_ports_t* audioPorts() const { return audioPorts_; }
  const clap_plugin_note_ports_t* notePorts() const { return notePorts_; }

  // Life cycle. These keep track of the state for the destructor; the raw
  // plug-in calls stay available through plugin() for hostile orders.
  bool activate(double sampleRate, uint32_t minFrames = 1, uint32_t maxFrames = 4096);
  void deactivate();
  bool startProcessing();
  void stopProcessing();
  bool isActive() const { return active_; }

  // One block. Channel arrays as the plug-in's main ports take them; events
  // optional. Output events are collected (see outputEvents); nothing here
  // allocates once the instance exists, so it may run under the real-time
  // guard.
  clap_process_status process(float** inputs, uint32_t inputChannels, float** outputs,
                              uint32_t outputChannels, uint32_t frames,
                              const ClapEventList* events = nullptr);
  void flush(const ClapEventList* events = nullptr);
  // Events pushed since the last clearOutputEvents.
  std::vector<ClapOutputEvent> outputEvents() const;
  void clearOutputEvents() { outputCount_.store(0); }

  // Parameters.
  uint32_t paramCount() const;
  std::optional<clap_param_info_t> paramInfo(uint32_t index) const;
  std::optional<double> paramValue(clap_id id) const;
  std::optional<std::string> valueText(clap_id id, double value) const;
  std::optional<double> textValue(clap_id id, const std::string& text) const;

  // State through streams that move at most `step` bytes per call, to show
  // that the plug-in handles short reads and writes.
  bool saveState(std::vector<uint8_t>* data, size_t step = SIZE_MAX) const;
  bool loadState(const std::vector<uint8_t>& data, size_t step = SIZE_MAX) const;

  // Main-thread chores a host's loop would do: on_main_thread when asked,
  // and every registered timer once.
  void runMainThreadCallback();
  void fireTimers();
  std::vector<ClapTimer> timers() const { return timers_; }

  ClapHostRequests& requests() { return requests_; }

  // The controller pages, asked by the stable id, else the draft alias;
  // empty when the plug-in offers none (clap_host_workflow.cpp).
  std::vector<clap_remote_controls_page_t> remoteControlPages() const;
  // tail.get; nothing when the plug-in has no tail extension. Allocates
  // nothing, so it may run on the audio thread under the real-time guard.
  std::optional<uint32_t> tailSamples() const;
  // Presets (clap_presets.cpp): from_location through the plug-in's
  // preset-load extension (false without one), what the plug-in reported
  // back, and the state through "clap.state-context" in a context (streams
  // as for saveState and loadState).
  bool loadPreset(uint32_t kind, const char* location, const char* loadKey);
  const std::vector<ClapPresetReport>& presetReports() const { return presetReports_; }
  bool saveStateFor(uint32_t context, std::vector<uint8_t>* data, size_t step = SIZE_MAX) const;
  bool loadStateFor(uint32_t context, const std::vector<uint8_t>& data,
                    size_t step = SIZE_MAX) const;

 private:
  ClapInstance();
  static const void* hostExtension(const clap_host_t* host, const char* id);
  // The host's tail extension (clap_host_workflow.cpp), or null for other ids.
  static const void* workflowExtension(const char* id);
  static const void* presetHostExtension(const char* id);
  static ClapInstance* from(const clap_host_t* host);
  static bool tryPush(const clap_output_events_t* list, const clap_event_header_t* event);

  std::shared_ptr<ClapLibrary> library_;
  clap_host_t host_;
  const clap_plugin_t* plugin_ = nullptr;
  const clap_plugin_params_t* params_ = nullptr;
  const clap_plugin_state_t* state_ = nullptr;
  const clap_plugin_gui_t* gui_ = nullptr;
  const clap_plugin_audio_ports_t* audioPorts_ = nullptr;
  const clap_plugin_note_ports_t* notePorts_ = nullptr;
  bool active_ = false;
  bool processing_ = false;

  static constexpr size_t kMaxOutputEvents = 4096;
  std::vector<ClapOutputEvent> output_;
  std::atomic<size_t> outputCount_{0};
  clap_output_events_t outputList_;

  ClapHostRequests requests_;
  std::vector<ClapTimer> timers_;
  clap_id nextTimerId_ = 1;
  std::vector<ClapPresetReport> presetReports_;
};

}  // namespace varnel::host
