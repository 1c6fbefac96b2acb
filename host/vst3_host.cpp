// SPDX-License-Identifier: ISC
// The VST 3 host of the tests and the tool. See vst3_host.h.
#include "host/vst3_host.h"

#include <dlfcn.h>
#include <poll.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace varnel::host {

// Reads up to capacity units or up to the first zero; units 1 through 127 become their ASCII
// character and any other unit becomes '?', so a non-ASCII name comes back with question marks.
std::string fromUtf16(const int16_t* text, size_t capacity) {
  std::string s;
  for (size_t i = 0; i < capacity && text[i]; ++i)
    s += text[i] > 0 && text[i] < 128 ? static_cast<char>(text[i]) : '?';
  return s;
}

void toUtf16(int16_t* to, size_t capacity, const std::string& from) {
  size_t i = 0;
  // Copies at most capacity - 1 bytes, each widened on its own, and always writes a terminator;
  // with capacity 4, "hello" becomes "hel" followed by 0.
  for (; i + 1 < capacity && i < from.size(); ++i) to[i] = static_cast<unsigned char>(from[i]);
  to[i] = 0;
}

namespace {

// Our host objects are owned by the host: references are not counted.
uint32_t V3_API noCount(void*) { return 1; }

// ---------------------------------------------------------------------------
// IHostApplication.

struct HostApplication {
  // The vtable pointer is the only member, so the object's address can be handed out as a
  // v3_funknown**.
  const v3_host_application_cpp* vtable;
};

const v3_host_application_cpp kHostApplicationTable = {
    {[](void* self, const v3_tuid iid, void** obj) -> v3_result {
       if (!obj) return V3_INVALID_ARG;
       // Both FUnknown and the host application interface are the same object, so self is returned
       // for either.
       if (v3_tuid_match(iid, v3_funknown_iid) || v3_tuid_match(iid, v3_host_application_iid)) {
         *obj = self;
         return V3_OK;
       }
       *obj = nullptr;
       return V3_NO_INTERFACE;
     },
     noCount, noCount},
    {[](void*, v3_str_128 name) -> v3_result {
       // Writes the host name into the plug-in's 128-unit buffer through toUtf16, which keeps it
       // terminated.
       toUtf16(name, 128, "Varnel host");
       return V3_OK;
     },
     // create_instance: no messages or attribute lists on offer.
     [](void*, v3_tuid, v3_tuid, void** obj) -> v3_result {
       if (obj) *obj = nullptr;
       // The out pointer is cleared so a caller that ignores the result does not use stale memory.
       return V3_NOT_IMPLEMENTED;
     }},
};

HostApplication hostApplication = {&kHostApplicationTable};

}  // namespace

// A single static object serves every module and component as their host context.
v3_funknown** hostContext() { return reinterpret_cast<v3_funknown**>(&hostApplication); }

// ---------------------------------------------------------------------------
// Module.

std::shared_ptr<Vst3Module> Vst3Module::open(const std::string& path, std::string* error) {
  namespace fs = std::filesystem;
  std::string library = path;
  std::error_code ec;
  // A bundle directory is mapped to its Linux library, e.g. "/x/Gain.vst3" gives
  // "/x/Gain.vst3/Contents/x86_64-linux/Gain.so"; any other path is opened as given.
  if (fs::is_directory(path, ec)) {
    const std::string stem = fs::path(path).filename().replace_extension().string();
    library = (fs::path(path) / "Contents" / "x86_64-linux" / (stem + ".so")).string();
  }
  void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    if (error) *error = dlerror();
    return nullptr;
  }
  auto getFactory = reinterpret_cast<V3GetFactoryProc>(dlsym(handle, "GetPluginFactory"));
  auto entry = reinterpret_cast<V3ModuleEntryProc>(dlsym(handle, "ModuleEntry"));
  auto exit = reinterpret_cast<V3ModuleExitProc>(dlsym(handle, "ModuleExit"));
  // All three exports are required, and the handle is closed on failure since no Vst3Module owns
  // it yet.
  if (!getFactory || !entry || !exit) {
    if (error) *error = library + ": GetPluginFactory, ModuleEntry or ModuleExit missing";
    dlclose(handle);
    return nullptr;
  }
  // ModuleEntry receives the dlopen handle and must succeed before the factory is fetched.
  if (!entry(handle)) {
    if (error) *error = library + ": ModuleEntry failed";
    dlclose(handle);
    return nullptr;
  }
  v3_plugin_factory** factory = getFactory();
  if (!factory || !*factory) {
    if (error) *error = library + ": no factory";
    // ModuleEntry succeeded, so ModuleExit is called before the library is closed.
    exit();
    dlclose(handle);
    return nullptr;
  }
  std::shared_ptr<Vst3Module> module(new Vst3Module);
  module->handle_ = handle;
  module->exit_ = exit;
  module->factory_ = factory;
  // Factory 3 hosts hand over their context first.
  void* third = nullptr;
  // Only factories that also offer the third interface get the host context; query_interface adds
  // a reference, which the unref below gives back.
  if (unknownOf(factory).query_interface(factory, v3_plugin_factory_3_iid, &third) == V3_OK &&
      third) {
    v3Table<v3_plugin_factory_cpp>(third).v3.set_host_context(third, hostContext());
    unknownOf(third).unref(third);
  }
  return module;
}

// Wraps a factory that is already loaded; handle_ and exit_ stay null, so the destructor neither
// releases the factory nor unloads anything.
std::shared_ptr<Vst3Module> Vst3Module::fromFactory(v3_plugin_factory** factory) {
  std::shared_ptr<Vst3Module> module(new Vst3Module);
  module->factory_ = factory;
  return module;
}

Vst3Module::~Vst3Module() {
  // The factory reference is given back only for modules this class loaded; then ModuleExit runs,
  // and only after that is the library closed.
  if (factory_ && handle_) unknownOf(factory_).unref(factory_);
  if (exit_) exit_();
  if (handle_) dlclose(handle_);
}

std::string Vst3Module::vendor() const {
  v3_factory_info info = {};
  if (v3Table<v3_plugin_factory_cpp>(factory_).v1.get_factory_info(factory_, &info) != V3_OK)
    return {};
  // strnlen bounds the copy by the field size, so a field that fills its array without a
  // terminator still gives a bounded string.
  return std::string(info.vendor, strnlen(info.vendor, sizeof info.vendor));
}

std::vector<Vst3ClassInfo> Vst3Module::classes() const {
  const v3_plugin_factory_cpp& table = v3Table<v3_plugin_factory_cpp>(factory_);
  void* second = nullptr;
  // The second factory interface is optional; when it is missing, only the first one's shorter
  // class info is used.
  if (table.query_interface(factory_, v3_plugin_factory_2_iid, &second) != V3_OK) second = nullptr;
  std::vector<Vst3ClassInfo> list;
  const int32_t count = table.v1.num_classes(factory_);
  for (int32_t i = 0; i < count; ++i) {
    Vst3ClassInfo c;
    v3_class_info_2 info2 = {};
    v3_class_info info = {};
    // The richer class info 2 is preferred; the plain info fills only id, category and name, and
    // an index neither call describes is skipped.
    if (second &&
        v3Table<v3_plugin_factory_cpp>(second).v2.get_class_info_2(second, i, &info2) == V3_OK) {
      std::memcpy(c.classId, info2.class_id, sizeof(v3_tuid));
      c.category = std::string(info2.category, strnlen(info2.category, sizeof info2.category));
      c.name = std::string(info2.name, strnlen(info2.name, sizeof info2.name));
      c.subCategories = std::string(info2.sub_categories,
                                    strnlen(info2.sub_categories, sizeof info2.sub_categories));
      c.vendor = std::string(info2.vendor, strnlen(info2.vendor, sizeof info2.vendor));
      c.version = std::string(info2.version, strnlen(info2.version, sizeof info2.version));
    } else if (table.v1.get_class_info(factory_, i, &info) == V3_OK) {
      std::memcpy(c.classId, info.class_id, sizeof(v3_tuid));
      c.category = std::string(info.category, strnlen(info.category, sizeof info.category));
      c.name = std::string(info.name, strnlen(info.name, sizeof info.name));
    } else {
      continue;
    }
    list.push_back(c);
  }
  // Gives back the reference query_interface added for the second interface.
  if (second) unknownOf(second).unref(second);
  return list;
}

bool Vst3Module::firstAudioClass(Vst3ClassInfo* info) const {
  // Scans classes() in factory order and returns the first whose category matches; *info is left
  // untouched when none does.
  for (const Vst3ClassInfo& c : classes()) {
    if (c.category == kV3AudioEffectClass) {
      *info = c;
      return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------------------
// Stream.

namespace {

Vst3Stream* streamOf(void* self) {
  // Each face is laid out as a vtable pointer followed by its owner pointer, and self points at
  // the face, so the owner sits one pointer past self.
  return *reinterpret_cast<Vst3Stream**>(static_cast<uint8_t*>(self) + sizeof(void*));
}

const v3_bstream_cpp kStreamTable = {
    {[](void* self, const v3_tuid iid, void** obj) -> v3_result {
       if (!obj) return V3_INVALID_ARG;
       if (v3_tuid_match(iid, v3_funknown_iid) || v3_tuid_match(iid, v3_bstream_iid)) {
         *obj = self;
         return V3_OK;
       }
       *obj = nullptr;
       return V3_NO_INTERFACE;
     },
     noCount, noCount},
    {
        [](void* self, void* buffer, int32_t size, int32_t* done) -> v3_result {
          Vst3Stream* s = streamOf(self);
          if (!buffer || size < 0) return V3_INVALID_ARG;
          // Reads stop at the end of the data, e.g. with 10 bytes and the position at 8, a request
          // for 4 gives 2.
          size_t n = std::min(static_cast<size_t>(size), s->bytes.size() - s->position);
          // A positive readPiece caps every read, producing the short reads a plug-in must cope
          // with; with readPiece 3, a request for 10 gives 3.
          if (s->readPiece > 0) n = std::min(n, static_cast<size_t>(s->readPiece));
          if (n > 0) std::memcpy(buffer, s->bytes.data() + s->position, n);
          s->position += n;
          if (done) *done = static_cast<int32_t>(n);
          // Reading at the end succeeds with done set to 0, not with an error.
          return V3_OK;
        },
        [](void* self, void* buffer, int32_t size, int32_t* done) -> v3_result {
          Vst3Stream* s = streamOf(self);
          if (!buffer || size < 0) return V3_INVALID_ARG;
          const auto* from = static_cast<const uint8_t*>(buffer);
          // The buffer grows only when the write goes past its end, so a write after a seek back
          // overwrites in place.
          s->bytes.resize(std::max(s->bytes.size(), s->position + static_cast<size_t>(size)));
          std::memcpy(s->bytes.data() + s->position, from, static_cast<size_t>(size));
          s->position += static_cast<size_t>(size);
          if (done) *done = size;
          return V3_OK;
        },
        [](void* self, int64_t pos, int32_t mode, int64_t* result) -> v3_result {
          Vst3Stream* s = streamOf(self);
          // Any mode other than set or current counts from the end of the data.
          int64_t base = mode == V3_SEEK_SET   ? 0
                         : mode == V3_SEEK_CUR ? static_cast<int64_t>(s->position)
                                               : static_cast<int64_t>(s->bytes.size());
          const int64_t to = base + pos;
          // The target must lie within 0 and the size inclusive; with 10 bytes, seeking from the
          // end by -11 gives -1 and is refused with the position unchanged.
          if (to < 0 || to > static_cast<int64_t>(s->bytes.size())) return V3_INVALID_ARG;
          s->position = static_cast<size_t>(to);
          if (result) *result = to;
          return V3_OK;
        },
        [](void* self, int64_t* pos) -> v3_result {
          if (!pos) return V3_INVALID_ARG;
          *pos = static_cast<int64_t>(streamOf(self)->position);
          return V3_OK;
        },
    },
};

}  // namespace

Vst3Stream::Vst3Stream() : face_{&kStreamTable, this} {}
Vst3Stream::Vst3Stream(std::vector<uint8_t> data)
    : bytes(std::move(data)), face_{&kStreamTable, this} {}

// ---------------------------------------------------------------------------
// Parameter changes.

namespace {

v3_result V3_API noInterface(void*, const v3_tuid, void** obj) {
  if (obj) *obj = nullptr;
  return V3_NO_INTERFACE;
}

const v3_param_value_queue_cpp kQueueTable = {
    {noInterface, noCount, noCount},
    {
        [](void* self) -> v3_param_id { return static_cast<Vst3ParamChanges::Queue*>(self)->id; },
        [](void* self) -> int32_t { return static_cast<Vst3ParamChanges::Queue*>(self)->count; },
        [](void* self, int32_t index, int32_t* offset, double* value) -> v3_result {
          auto* q = static_cast<Vst3ParamChanges::Queue*>(self);
          // Only points below count are readable, and both out pointers are required.
          if (index < 0 || index >= q->count || !offset || !value) return V3_INVALID_ARG;
          *offset = q->points[index].offset;
          *value = q->points[index].value;
          return V3_OK;
        },
        [](void* self, int32_t offset, double value, int32_t* index) -> v3_result {
          auto* q = static_cast<Vst3ParamChanges::Queue*>(self);
          // A full queue answers V3_FALSE and keeps its points.
          if (q->count >= Vst3ParamChanges::kMaxPoints) return V3_FALSE;
          q->points[q->count] = {offset, value};
          // The new point's index is its slot before count is raised.
          if (index) *index = q->count;
          ++q->count;
          return V3_OK;
        },
    },
};

Vst3ParamChanges* changesOf(void* self) {
  return *reinterpret_cast<Vst3ParamChanges**>(static_cast<uint8_t*>(self) + sizeof(void*));
}

const v3_param_changes_cpp kChangesTable = {
    {noInterface, noCount, noCount},
    {
        [](void* self) -> int32_t { return changesOf(self)->queueCount(); },
        [](void* self, int32_t index) -> v3_param_value_queue** {
          Vst3ParamChanges* c = changesOf(self);
          if (index < 0 || index >= c->queueCount()) return nullptr;
          // A Queue's first member is its vtable, so the Queue's address works as the interface
          // pointer.
          return reinterpret_cast<v3_param_value_queue**>(
              const_cast<Vst3ParamChanges::Queue*>(&c->queue(index)));
        },
        [](void* self, v3_param_id* id, int32_t* index) -> v3_param_value_queue** {
          Vst3ParamChanges* c = changesOf(self);
          if (!id) return nullptr;
          // Finds the queue for the id or opens a new one, so adding the same id twice returns the
          // same queue.
          Vst3ParamChanges::Queue* q = c->queueFor(*id);
          if (!q) return nullptr;
          // The index is the queue's position in the array, e.g. 2 for the third queue opened.
          if (index) *index = static_cast<int32_t>(q - &c->queue(0));
          return reinterpret_cast<v3_param_value_queue**>(q);
        },
    },
};

}  // namespace

// queues_ is sized once here and queueFor only indexes into it, so queue addresses handed to the
// plug-in stay put.
Vst3ParamChanges::Vst3ParamChanges() : face_{&kChangesTable, this}, queues_(kMaxQueues) {}

Vst3ParamChanges::Queue* Vst3ParamChanges::find(v3_param_id id) {
  for (int i = 0; i < count_; ++i)
    if (queues_[static_cast<size_t>(i)].id == id) return &queues_[static_cast<size_t>(i)];
  return nullptr;
}

Vst3ParamChanges::Queue* Vst3ParamChanges::queueFor(v3_param_id id) {
  if (Queue* q = find(id)) return q;
  // Null when all kMaxQueues queues are in use by other ids.
  if (count_ >= kMaxQueues) return nullptr;
  Queue* q = &queues_[static_cast<size_t>(count_++)];
  // The vtable and id are set again on each reuse because clear leaves old queue contents in
  // place.
  q->vtable = &kQueueTable;
  q->id = id;
  q->count = 0;
  return q;
}

Vst3ParamChanges& Vst3ParamChanges::add(v3_param_id id, int32_t offset, double value) {
  Queue* q = queueFor(id);
  // When the queues or the points are full, the change is dropped silently and the chain of add
  // calls still continues.
  if (q && q->count < kMaxPoints) q->points[q->count++] = {offset, value};
  return *this;
}

// Only the queue count is reset; queueFor reinitializes each queue as it is reused.
void Vst3ParamChanges::clear() { count_ = 0; }

bool Vst3ParamChanges::lastValue(v3_param_id id, double* value) const {
  for (int i = 0; i < count_; ++i) {
    const Queue& q = queues_[static_cast<size_t>(i)];
    if (q.id == id && q.count > 0) {
      *value = q.points[q.count - 1].value;
      return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------------------
// Component handler.

struct Vst3HandlerTables {
  static Vst3Handler* of(void* self) {
    return *reinterpret_cast<Vst3Handler**>(static_cast<uint8_t*>(self) + sizeof(void*));
  }
  static v3_result V3_API query(void* self, const v3_tuid iid, void** obj) {
    if (!obj) return V3_INVALID_ARG;
    Vst3Handler* h = of(self);
    if (v3_tuid_match(iid, v3_funknown_iid) || v3_tuid_match(iid, v3_component_handler_iid)) {
      *obj = &h->face_;
      return V3_OK;
    }
    if (v3_tuid_match(iid, v3_component_handler2_iid)) {
      *obj = &h->face2_;
      return V3_OK;
    }
    *obj = nullptr;
    return V3_NO_INTERFACE;
  }
  static void busyCheck(Vst3Handler* h) {
    // Counts calls that arrive while the busy flag is set, so a caller can tell whether the
    // plug-in called back during that time.
    if (h->busy.load()) ++h->callsWhileBusy;
  }
  static constexpr v3_component_handler_cpp handler = {
      {query, noCount, noCount},
      {
          [](void* self, v3_param_id id) -> v3_result {
            of(self)->record(Vst3Edit::kBegin, id, 0.0);
            return V3_OK;
          },
          [](void* self, v3_param_id id, double value) -> v3_result {
            of(self)->record(Vst3Edit::kPerform, id, value);
            return V3_OK;
          },
          [](void* self, v3_param_id id) -> v3_result {
            of(self)->record(Vst3Edit::kEnd, id, 0.0);
            return V3_OK;
          },
          [](void* self, int32_t flags) -> v3_result {
            Vst3Handler* h = of(self);
            busyCheck(h);
            // Counts restarts and keeps only the most recent flags.
            ++h->restarts;
            h->lastRestartFlags = flags;
            return V3_OK;
          },
      }};
  static constexpr v3_component_handler2_cpp handler2 = {
      {query, noCount, noCount},
      {
          [](void* self, v3_bool state) -> v3_result {
            busyCheck(of(self));
            // Only set_dirty(true) is counted, each call separately; false calls are checked
            // against busy but not counted.
            if (state) ++of(self)->dirty;
            return V3_OK;
          },
          [](void*, const char*) -> v3_result { return V3_NOT_IMPLEMENTED; },
          [](void*) -> v3_result { return V3_OK; },
          [](void*) -> v3_result { return V3_OK; },
      }};
};

Vst3Handler::Vst3Handler()
    : face_{&Vst3HandlerTables::handler, this}, face2_{&Vst3HandlerTables::handler2, this} {}

void Vst3Handler::record(Vst3Edit::Kind kind, v3_param_id id, double value) {
  // The busy check comes before the lock, so it counts the call even while another thread holds
  // lock_.
  Vst3HandlerTables::busyCheck(this);
  std::lock_guard<std::mutex> guard(lock_);
  edits_.push_back({kind, id, value});
}

std::vector<Vst3Edit> Vst3Handler::edits() const {
  std::lock_guard<std::mutex> guard(lock_);
  // Returns a copy made under the lock.
  return edits_;
}

// ---------------------------------------------------------------------------
// Frame and run loop.

struct Vst3FrameTables {
  static Vst3Frame* of(void* self) {
    return *reinterpret_cast<Vst3Frame**>(static_cast<uint8_t*>(self) + sizeof(void*));
  }
  static v3_result V3_API query(void* self, const v3_tuid iid, void** obj) {
    if (!obj) return V3_INVALID_ARG;
    Vst3Frame* f = of(self);
    if (v3_tuid_match(iid, v3_funknown_iid) || v3_tuid_match(iid, v3_plugin_frame_iid)) {
      *obj = &f->frameFace_;
      return V3_OK;
    }
    if (v3_tuid_match(iid, v3_run_loop_iid)) {
      *obj = &f->loopFace_;
      return V3_OK;
    }
    *obj = nullptr;
    return V3_NO_INTERFACE;
  }
  static constexpr v3_plugin_frame_cpp frame = {
      {query, noCount, noCount},
      {[](void* self, v3_plugin_view** view, v3_view_rect* rect) -> v3_result {
        if (!rect) return V3_INVALID_ARG;
        Vst3Frame* frame = of(self);
        // Every request is recorded, even one that is refused.
        frame->resizes.push_back(*rect);
        // A resizeAnswer other than V3_OK refuses the request without telling the view; otherwise
        // the view's on_size answer is recorded too.
        if (frame->resizeAnswer != V3_OK) return frame->resizeAnswer;
        if (view) frame->onSizeAnswers.push_back(methodsOf(view).on_size(view, rect));
        return V3_OK;
      }}};
  static constexpr v3_run_loop_cpp loop = {
      {query, noCount, noCount},
      {
          [](void* self, v3_event_handler** handler, int fd) -> v3_result {
            // A null handler or a negative descriptor is refused.
            if (!handler || fd < 0) return V3_INVALID_ARG;
            of(self)->eventHandlers_.push_back({handler, fd});
            return V3_OK;
          },
          [](void* self, v3_event_handler** handler) -> v3_result {
            auto& list = of(self)->eventHandlers_;
            // Removes every registration of the handler, so registering twice is undone by one
            // call.
            list.erase(std::remove_if(
                           list.begin(), list.end(),
                           [&](const Vst3Frame::EventHandler& e) { return e.handler == handler; }),
                       list.end());
            return V3_OK;
          },
          [](void* self, v3_timer_handler** handler, uint64_t ms) -> v3_result {
            if (!handler) return V3_INVALID_ARG;
            // The interval is stored but fireTimers ignores it and fires every timer on each call.
            of(self)->timers_.push_back({handler, ms});
            return V3_OK;
          },
          [](void* self, v3_timer_handler** handler) -> v3_result {
            auto& list = of(self)->timers_;
            list.erase(
                std::remove_if(list.begin(), list.end(),
                               [&](const Vst3Frame::Timer& t) { return t.handler == handler; }),
                list.end());
            return V3_OK;
          },
      }};
};

Vst3Frame::Vst3Frame()
    : frameFace_{&Vst3FrameTables::frame, this}, loopFace_{&Vst3FrameTables::loop, this} {}

void Vst3Frame::fireTimers() {
  // A copy: a handler may unregister itself while it runs.
  const std::vector<Timer> now = timers_;
  for (const Timer& t : now) methodsOf(t.handler).on_timer(t.handler);
}

int Vst3Frame::fireReadyEventHandlers(int waitMs) {
  // Works on a copy for the same reason; watched[i] belongs to now[i] because both are built in
  // the same order.
  const std::vector<EventHandler> now = eventHandlers_;
  std::vector<pollfd> watched;
  for (const EventHandler& e : now) watched.push_back({e.fd, POLLIN, 0});
  // Gives 0 when nothing is registered, when poll times out after waitMs, or when poll fails.
  if (watched.empty() || poll(watched.data(), watched.size(), waitMs) <= 0) return 0;
  int called = 0;
  for (size_t i = 0; i < now.size(); ++i) {
    if (!(watched[i].revents & POLLIN)) continue;
    methodsOf(now[i].handler).on_fd_is_set(now[i].handler, now[i].fd);
    ++called;
  }
  // The count of handlers that were told their descriptor is readable.
  return called;
}

// ---------------------------------------------------------------------------
// Instance.

std::unique_ptr<Vst3Instance> Vst3Instance::create(std::shared_ptr<Vst3Module> module,
                                                   const v3_tuid classId, std::string* error) {
  std::unique_ptr<Vst3Instance> instance(new Vst3Instance);
  instance->module_ = module;
  v3_plugin_factory** factory = module->factory();
  const auto& table = v3Table<v3_plugin_factory_cpp>(factory).v1;
  void* object = nullptr;
  // The factory must make the component; its object pointer is the first reference this instance
  // owns.
  if (table.create_instance(factory, classId, v3_component_iid, &object) != V3_OK || !object) {
    if (error) *error = "the factory made no component";
    return nullptr;
  }
  auto** component = static_cast<v3_component**>(object);
  instance->component_ = component;
  // Returning null on any later failure destroys the partly built instance, and its destructor
  // releases whatever it holds by then.
  if (baseOf(component).initialize(component, hostContext()) != V3_OK) {
    if (error) *error = "the component refused initialize";
    return nullptr;
  }
  // The processor is a second interface of the same component.
  if (unknownOf(component).query_interface(component, v3_audio_processor_iid, &object) != V3_OK ||
      !object) {
    if (error) *error = "the component has no audio processor";
    return nullptr;
  }
  instance->processor_ = static_cast<v3_audio_processor**>(object);
  // The controller: the component itself, or the class it names.
  if (unknownOf(component).query_interface(component, v3_edit_controller_iid, &object) == V3_OK &&
      object) {
    instance->controller_ = static_cast<v3_edit_controller**>(object);
  } else {
    v3_tuid controllerId = {};
    if (methodsOf(component).get_controller_class_id(component, controllerId) == V3_OK &&
        table.create_instance(factory, controllerId, v3_edit_controller_iid, &object) == V3_OK &&
        object) {
      instance->controller_ = static_cast<v3_edit_controller**>(object);
      instance->separate_ = true;
    }
  }
  if (v3_edit_controller** c = instance->controller_) {
    if (instance->separate_ && baseOf(c).initialize(c, hostContext()) != V3_OK) {
      if (error) *error = "the controller refused initialize";
      return nullptr;
    }
    // The handler is set before the state is passed, so edits the controller reports while reading
    // it are recorded.
    methodsOf(c).set_component_handler(c, instance->handler_.handler());
    // The controller starts from the component's state.
    std::vector<uint8_t> state;
    // The controller starts from the component's state; if get_state fails, the controller keeps
    // its own defaults.
    if (instance->saveState(&state)) {
      Vst3Stream stream(state);
      methodsOf(c).set_component_state(c, stream.stream());
    }
  }
  return instance;
}

Vst3Instance::~Vst3Instance() {
  // Processing is stopped first, then the handler is cleared before the controller is terminated
  // and released, and the component goes last.
  stop();
  if (controller_) {
    methodsOf(controller_).set_component_handler(controller_, nullptr);
    // Only a separate controller was initialized here, so only it is terminated; a shared one is
    // terminated with the component below.
    if (separate_) baseOf(controller_).terminate(controller_);
    unknownOf(controller_).unref(controller_);
  }
  if (processor_) unknownOf(processor_).unref(processor_);
  if (component_) {
    baseOf(component_).terminate(component_);
    unknownOf(component_).unref(component_);
  }
}

bool Vst3Instance::start(double sampleRate, int32_t maxBlock) {
  // Setup is always realtime and 32-bit, with the given maximum block and sample rate.
  v3_process_setup setup = {V3_REALTIME, V3_SAMPLE_32, maxBlock, sampleRate};
  if (methodsOf(processor_).setup_processing(processor_, &setup) != V3_OK) return false;
  if (methodsOf(component_).set_active(component_, 1) != V3_OK) return false;
  // active_ is set before set_processing, so stop still deactivates the component when
  // set_processing fails and this returns false.
  active_ = true;
  return methodsOf(processor_).set_processing(processor_, 1) == V3_OK;
}

void Vst3Instance::stop() {
  // Does nothing unless start got as far as activating the component.
  if (!active_) return;
  methodsOf(processor_).set_processing(processor_, 0);
  methodsOf(component_).set_active(component_, 0);
  active_ = false;
}

bool Vst3Instance::setLayout(int32_t inputs, int32_t outputs) {
  // One channel gives mono and any other count gives stereo, for one input and one output bus.
  auto arrangement = [](int32_t n) { return n == 1 ? kV3ArrangementMono : kV3ArrangementStereo; };
  v3_speaker_arrangement in = arrangement(inputs), out = arrangement(outputs);
  return methodsOf(processor_).set_bus_arrangements(processor_, &in, 1, &out, 1) == V3_OK;
}

v3_result Vst3Instance::process(float* const* in, int32_t inChannels, float* const* out,
                                int32_t outChannels, int32_t frames, Vst3ParamChanges* params,
                                Vst3ParamChanges* outParams) {
  v3_audio_bus_buffers inputs = {};
  inputs.num_channels = inChannels;
  inputs.channel_buffers_32 = const_cast<float**>(in);
  v3_audio_bus_buffers outputs = {};
  outputs.num_channels = outChannels;
  outputs.channel_buffers_32 = const_cast<float**>(out);
  v3_process_data data = {};
  data.process_mode = V3_REALTIME;
  data.symbolic_sample_size = V3_SAMPLE_32;
  data.nframes = frames;
  data.num_input_buses = 1;
  data.num_output_buses = 1;
  data.inputs = &inputs;
  data.outputs = &outputs;
  data.input_params = params ? params->changes() : nullptr;
  // Without a caller's list, a cleared internal one is used, so the plug-in always has somewhere
  // to write output changes.
  if (!outParams) {
    unreadOutput_.clear();
    outParams = &unreadOutput_;
  }
  data.output_params = outParams->changes();
  return methodsOf(processor_).process(processor_, &data);
}

int32_t Vst3Instance::parameterCount() const {
  return controller_ ? methodsOf(controller_).get_parameter_count(controller_) : 0;
}

bool Vst3Instance::parameterInfo(int32_t index, v3_param_info* info) const {
  return controller_ &&
         methodsOf(controller_).get_parameter_info(controller_, index, info) == V3_OK;
}

std::string Vst3Instance::parameterText(v3_param_id id, double value) const {
  v3_str_128 text = {};
  if (!controller_ ||
      methodsOf(controller_).get_parameter_string_for_value(controller_, id, value, text) != V3_OK)
    return "(none)";
  return fromUtf16(text, 128);
}

bool Vst3Instance::parameterFromText(v3_param_id id, const std::string& text, double* value) const {
  v3_str_128 wide = {};
  toUtf16(wide, 128, text);
  return controller_ &&
         methodsOf(controller_).get_parameter_value_for_string(controller_, id, wide, value) ==
             V3_OK;
}

double Vst3Instance::parameterValue(v3_param_id id) const {
  // 0.0 when there is no controller.
  return controller_ ? methodsOf(controller_).get_parameter_normalised(controller_, id) : 0.0;
}

bool Vst3Instance::saveState(std::vector<uint8_t>* bytes) const {
  Vst3Stream stream;
  // get_state writes into a fresh stream; on failure *bytes is left as it was.
  if (methodsOf(component_).get_state(component_, stream.stream()) != V3_OK) return false;
  *bytes = stream.bytes;
  return true;
}

v3_result Vst3Instance::loadState(const std::vector<uint8_t>& bytes, int32_t readPiece) {
  Vst3Stream stream(bytes);
  // readPiece applies only to the component's stream, letting it be fed short reads.
  stream.readPiece = readPiece;
  const v3_result result = methodsOf(component_).set_state(component_, stream.stream());
  if (result == V3_OK && controller_) {
    // The controller gets a fresh stream at position 0 with normal reads, and only after the
    // component accepted the state.
    Vst3Stream again(bytes);
    methodsOf(controller_).set_component_state(controller_, again.stream());
  }
  return result;
}

}  // namespace varnel::host
