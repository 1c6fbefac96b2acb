// SPDX-License-Identifier: ISC
#include "host/clap_host.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <thread>

namespace varnel::host {

// ---------------------------------------------------------------------------
// Library

std::shared_ptr<ClapLibrary> ClapLibrary::open(const std::string& path, std::string* error) {
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    if (error) *error = dlerror();
    return nullptr;
  }
  const auto* entry = static_cast<const clap_plugin_entry_t*>(dlsym(handle, "clap_entry"));
  if (!entry) {
    if (error) *error = path + ": no clap_entry symbol";
    dlclose(handle);
    return nullptr;
  }
  auto library = fromEntry(entry, path, error);
  if (!library) {
    dlclose(handle);
    return nullptr;
  }
  library->handle_ = handle;
  return library;
}

std::shared_ptr<ClapLibrary> ClapLibrary::fromEntry(const clap_plugin_entry_t* entry,
                                                    const std::string& path, std::string* error) {
  if (entry->clap_version.major < 1) {
    if (error) *error = path + ": CLAP version before 1.0";
    return nullptr;
  }
  if (!entry->init || !entry->deinit || !entry->get_factory || !entry->init(path.c_str())) {
    if (error) *error = path + ": the plug-in's init failed";
    return nullptr;
  }
  std::shared_ptr<ClapLibrary> library(new ClapLibrary);
  library->entry_ = entry;
  library->path_ = path;
  library->factory_ =
      static_cast<const clap_plugin_factory_t*>(entry->get_factory(CLAP_PLUGIN_FACTORY_ID));
  if (!library->factory_) {
    if (error) *error = path + ": no plug-in factory";
    return nullptr;  // the destructor deinits
  }
  return library;
}

ClapLibrary::~ClapLibrary() {
  if (entry_) entry_->deinit();
  if (handle_) dlclose(handle_);
}

std::vector<const clap_plugin_descriptor_t*> ClapLibrary::descriptors() const {
  std::vector<const clap_plugin_descriptor_t*> list;
  const uint32_t count = factory_->get_plugin_count(factory_);
  for (uint32_t i = 0; i < count; ++i)
    if (const auto* d = factory_->get_plugin_descriptor(factory_, i)) list.push_back(d);
  return list;
}

// ---------------------------------------------------------------------------
// Input events

ClapEventList::ClapEventList() {
  list_.ctx = this;
  list_.size = [](const clap_input_events_t* list) {
    return static_cast<uint32_t>(static_cast<const ClapEventList*>(list->ctx)->offsets_.size());
  };
  list_.get = [](const clap_input_events_t* list, uint32_t index) -> const clap_event_header_t* {
    const auto* self = static_cast<const ClapEventList*>(list->ctx);
    if (index >= self->offsets_.size()) return nullptr;
    return reinterpret_cast<const clap_event_header_t*>(self->storage_.data() +
                                                        self->offsets_[index]);
  };
}

ClapEventList& ClapEventList::raw(const clap_event_header_t& event) {
  const size_t words = (event.size + 7) / 8;
  offsets_.push_back(storage_.size());
  storage_.resize(storage_.size() + words, 0);
  std::memcpy(storage_.data() + offsets_.back(), &event, event.size);
  return *this;
}

ClapEventList& ClapEventList::paramValue(uint32_t time, clap_id id, double value) {
  clap_event_param_value_t e = {};
  e.header = {sizeof e, time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
  e.param_id = id;
  e.note_id = -1;
  e.port_index = -1;
  e.channel = -1;
  e.key = -1;
  e.value = value;
  return raw(e.header);
}

ClapEventList& ClapEventList::midi(uint32_t time, uint8_t status, uint8_t data1, uint8_t data2,
                                   uint16_t port) {
  clap_event_midi_t e = {};
  e.header = {sizeof e, time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI, 0};
  e.port_index = port;
  e.data[0] = status;
  e.data[1] = data1;
  e.data[2] = data2;
  return raw(e.header);
}

ClapEventList& ClapEventList::gesture(uint32_t time, clap_id id, bool begin) {
  clap_event_param_gesture_t e = {};
  e.header = {
      sizeof e, time, CLAP_CORE_EVENT_SPACE_ID,
      static_cast<uint16_t>(begin ? CLAP_EVENT_PARAM_GESTURE_BEGIN : CLAP_EVENT_PARAM_GESTURE_END),
      0};
  e.param_id = id;
  return raw(e.header);
}

void ClapEventList::clear() {
  storage_.clear();
  offsets_.clear();
}

// ---------------------------------------------------------------------------
// Instance: the host side

ClapInstance::ClapInstance() : output_(kMaxOutputEvents) {
  host_ = {};
  host_.clap_version = CLAP_VERSION;
  host_.host_data = this;
  host_.name = "Varnel test host";
  host_.vendor = "Quillon, Inc.";
  host_.url = "";
  host_.version = "1.1.0";
  host_.get_extension = hostExtension;
  host_.request_restart = [](const clap_host_t* h) { ++from(h)->requests_.restart; };
  host_.request_process = [](const clap_host_t* h) { ++from(h)->requests_.process; };
  host_.request_callback = [](const clap_host_t* h) { ++from(h)->requests_.callback; };
  outputList_.ctx = this;
  outputList_.try_push = tryPush;
}

ClapInstance* ClapInstance::from(const clap_host_t* host) {
  return static_cast<ClapInstance*>(host->host_data);
}

bool ClapInstance::tryPush(const clap_output_events_t* list, const clap_event_header_t* event) {
  auto* self = static_cast<ClapInstance*>(list->ctx);
  const size_t n = self->outputCount_.load(std::memory_order_relaxed);
  if (!event || n >= kMaxOutputEvents) return false;
  ClapOutputEvent& out = self->output_[n];
  out = {};
  out.type = event->type;
  out.time = event->time;
  out.flags = event->flags;
  if (event->space_id == CLAP_CORE_EVENT_SPACE_ID) {
    if (event->type == CLAP_EVENT_PARAM_VALUE && event->size >= sizeof(clap_event_param_value_t)) {
      const auto* v = reinterpret_cast<const clap_event_param_value_t*>(event);
      out.paramId = v->param_id;
      out.value = v->value;
    } else if ((event->type == CLAP_EVENT_PARAM_GESTURE_BEGIN ||
                event->type == CLAP_EVENT_PARAM_GESTURE_END) &&
               event->size >= sizeof(clap_event_param_gesture_t)) {
      out.paramId = reinterpret_cast<const clap_event_param_gesture_t*>(event)->param_id;
    }
  }
  self->outputCount_.store(n + 1, std::memory_order_release);
  return true;
}

const void* ClapInstance::hostExtension(const clap_host_t*, const char* id) {
  static const clap_host_params_t params = {
      [](const clap_host_t* h, clap_param_rescan_flags flags) {
        ++from(h)->requests_.rescan;
        from(h)->requests_.lastRescanFlags = flags;
      },
      [](const clap_host_t*, clap_id, clap_param_clear_flags) {},
      [](const clap_host_t* h) { ++from(h)->requests_.flush; },
  };
  static const clap_host_state_t state = {
      [](const clap_host_t* h) { ++from(h)->requests_.markDirty; },
  };
  static const clap_host_timer_support_t timers = {
      [](const clap_host_t* h, uint32_t periodMs, clap_id* id) {
        if (!id) return false;
        ClapInstance* self = from(h);
        *id = self->nextTimerId_++;
        self->timers_.push_back({*id, periodMs});
        return true;
      },
      [](const clap_host_t* h, clap_id id) {
        auto& list = from(h)->timers_;
        const auto it =
            std::find_if(list.begin(), list.end(), [id](const ClapTimer& t) { return t.id == id; });
        if (it == list.end()) return false;
        list.erase(it);
        return true;
      },
  };
  static const clap_host_gui_t gui = {
      [](const clap_host_t*) {},
      [](const clap_host_t* h, uint32_t width, uint32_t height) {
        ClapHostRequests& requests = from(h)->requests_;
        requests.lastResizeWidth = width;
        requests.lastResizeHeight = height;
        ++requests.resize;
        return requests.resizeAgreed.load();
      },
      [](const clap_host_t*) { return true; },
      [](const clap_host_t*) { return true; },
      [](const clap_host_t*, bool) {},
  };
  if (!id) return nullptr;
  if (std::strcmp(id, CLAP_EXT_PARAMS) == 0) return &params;
  if (std::strcmp(id, CLAP_EXT_STATE) == 0) return &state;
  if (std::strcmp(id, CLAP_EXT_TIMER_SUPPORT) == 0) return &timers;
  if (std::strcmp(id, CLAP_EXT_GUI) == 0) return &gui;
  if (const void* workflow = workflowExtension(id)) return workflow;
  return presetHostExtension(id);
}

// ---------------------------------------------------------------------------
// Instance: driving the plug-in

std::unique_ptr<ClapInstance> ClapInstance::create(std::shared_ptr<ClapLibrary> library,
                                                   const std::string& id, std::string* error) {
  std::string wanted = id;
  if (wanted.empty()) {
    const auto list = library->descriptors();
    if (list.empty() || !list.front()->id) {
      if (error) *error = library->path() + ": the factory lists no plug-in";
      return nullptr;
    }
    wanted = list.front()->id;
  }
  std::unique_ptr<ClapInstance> instance(new ClapInstance);
  instance->library_ = library;
  const clap_plugin_factory_t* factory = library->factory();
  instance->plugin_ = factory->create_plugin(factory, &instance->host_, wanted.c_str());
  if (!instance->plugin_) {
    if (error) *error = library->path() + ": cannot create plug-in " + wanted;
    return nullptr;
  }
  if (!instance->plugin_->init(instance->plugin_)) {
    instance->plugin_->destroy(instance->plugin_);
    instance->plugin_ = nullptr;
    if (error) *error = library->path() + ": the plug-in's init failed";
    return nullptr;
  }
  instance->params_ = instance->extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
  instance->state_ = instance->extension<clap_plugin_state_t>(CLAP_EXT_STATE);
  instance->gui_ = instance->extension<clap_plugin_gui_t>(CLAP_EXT_GUI);
  instance->audioPorts_ = instance->extension<clap_plugin_audio_ports_t>(CLAP_EXT_AUDIO_PORTS);
  instance->notePorts_ = instance->extension<clap_plugin_note_ports_t>(CLAP_EXT_NOTE_PORTS);
  return instance;
}

ClapInstance::~ClapInstance() {
  if (!plugin_) return;
  if (processing_) stopProcessing();
  if (active_) deactivate();
  plugin_->destroy(plugin_);
}

bool ClapInstance::activate(double sampleRate, uint32_t minFrames, uint32_t maxFrames) {
  active_ = plugin_->activate(plugin_, sampleRate, minFrames, maxFrames);
  return active_;
}

void ClapInstance::deactivate() {
  if (processing_) stopProcessing();
  plugin_->deactivate(plugin_);
  active_ = false;
}

bool ClapInstance::startProcessing() {
  processing_ = plugin_->start_processing(plugin_);
  return processing_;
}

void ClapInstance::stopProcessing() {
  plugin_->stop_processing(plugin_);
  processing_ = false;
}

clap_process_status ClapInstance::process(float** inputs, uint32_t inputChannels, float** outputs,
                                          uint32_t outputChannels, uint32_t frames,
                                          const ClapEventList* events) {
  static const clap_input_events_t kNoEvents = {
      nullptr, [](const clap_input_events_t*) -> uint32_t { return 0; },
      [](const clap_input_events_t*, uint32_t) -> const clap_event_header_t* { return nullptr; }};
  clap_audio_buffer_t in = {inputs, nullptr, inputChannels, 0, 0};
  clap_audio_buffer_t out = {outputs, nullptr, outputChannels, 0, 0};
  clap_process_t p = {};
  p.steady_time = -1;
  p.frames_count = frames;
  p.transport = nullptr;
  p.audio_inputs = &in;
  p.audio_outputs = &out;
  p.audio_inputs_count = 1;
  p.audio_outputs_count = 1;
  p.in_events = events ? events->input() : &kNoEvents;
  p.out_events = &outputList_;
  return plugin_->process(plugin_, &p);
}

void ClapInstance::flush(const ClapEventList* events) {
  static const clap_input_events_t kNoEvents = {
      nullptr, [](const clap_input_events_t*) -> uint32_t { return 0; },
      [](const clap_input_events_t*, uint32_t) -> const clap_event_header_t* { return nullptr; }};
  if (params_) params_->flush(plugin_, events ? events->input() : &kNoEvents, &outputList_);
}

std::vector<ClapOutputEvent> ClapInstance::outputEvents() const {
  const size_t n = outputCount_.load(std::memory_order_acquire);
  return std::vector<ClapOutputEvent>(output_.begin(), output_.begin() + static_cast<long>(n));
}

uint32_t ClapInstance::paramCount() const { return params_ ? params_->count(plugin_) : 0; }

std::optional<clap_param_info_t> ClapInstance::paramInfo(uint32_t index) const {
  clap_param_info_t info = {};
  if (!params_ || !params_->get_info(plugin_, index, &info)) return std::nullopt;
  return info;
}

std::optional<double> ClapInstance::paramValue(clap_id id) const {
  double value = 0.0;
  if (!params_ || !params_->get_value(plugin_, id, &value)) return std::nullopt;
  return value;
}

std::optional<std::string> ClapInstance::valueText(clap_id id, double value) const {
  char text[256] = {};
  if (!params_ || !params_->value_to_text(plugin_, id, value, text, sizeof text))
    return std::nullopt;
  return std::string(text);
}

std::optional<double> ClapInstance::textValue(clap_id id, const std::string& text) const {
  double value = 0.0;
  if (!params_ || !params_->text_to_value(plugin_, id, text.c_str(), &value)) return std::nullopt;
  return value;
}

ClapVectorStream::ClapVectorStream(std::vector<uint8_t>* out, size_t step)
    : data_(out), step_(std::max<size_t>(step, 1)) {
  data_->clear();
  ostream_ = {this, [](const clap_ostream_t* s, const void* buffer, uint64_t size) {
                auto* self = static_cast<ClapVectorStream*>(s->ctx);
                const size_t n = std::min<uint64_t>(size, self->step_);
                const auto* bytes = static_cast<const uint8_t*>(buffer);
                self->data_->insert(self->data_->end(), bytes, bytes + n);
                return static_cast<int64_t>(n);
              }};
  istream_ = {};
}

ClapVectorStream::ClapVectorStream(const std::vector<uint8_t>& in, size_t step)
    : source_(&in), step_(std::max<size_t>(step, 1)) {
  ostream_ = {};
  istream_ = {this, [](const clap_istream_t* s, void* buffer, uint64_t size) {
                auto* self = static_cast<ClapVectorStream*>(s->ctx);
                const size_t left = self->source_->size() - self->position_;
                const size_t n = std::min<uint64_t>({size, self->step_, left});
                if (n > 0) std::memcpy(buffer, self->source_->data() + self->position_, n);
                self->position_ += n;
                return static_cast<int64_t>(n);
              }};
}

bool ClapInstance::saveState(std::vector<uint8_t>* data, size_t step) const {
  if (!state_) return false;
  const ClapVectorStream stream(data, step);
  return state_->save(plugin_, stream.out());
}

bool ClapInstance::loadState(const std::vector<uint8_t>& data, size_t step) const {
  if (!state_) return false;
  const ClapVectorStream stream(data, step);
  return state_->load(plugin_, stream.in());
}

void ClapInstance::runMainThreadCallback() {
  if (requests_.callback.exchange(0) > 0) plugin_->on_main_thread(plugin_);
}

void ClapInstance::fireTimers() {
  const auto* timer = extension<clap_plugin_timer_support_t>(CLAP_EXT_TIMER_SUPPORT);
  if (!timer) return;
  for (const ClapTimer& t : std::vector<ClapTimer>(timers_)) timer->on_timer(plugin_, t.id);
}

}  // namespace varnel::host
