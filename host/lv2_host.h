// SPDX-License-Identifier: ISC
// A minimal LV2 host for tests and benchmarks: loads the plug-in binary (or
// takes its descriptor function directly), maps URIDs, owns the port
// buffers, sends MIDI and UI messages on the control port, reads what the
// plug-in reports on the notify port, and saves and restores state through
// plain key maps.
#pragma once

#include <dlfcn.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "lv2/inline_display.h"
#include "lv2/varnel_lv2_uris.h"

namespace varnel::lv2test {

using varnel::lv2::kNumParams;
using varnel::lv2::PortLayout;

class UridMap {
 public:
  UridMap() {
    feature_.handle = this;
    feature_.map = [](LV2_URID_Map_Handle h, const char* uri) {
      return static_cast<UridMap*>(h)->map(uri);
    };
    mapFeature_ = {LV2_URID__map, &feature_};
  }
  LV2_URID map(const char* uri) {
    for (size_t i = 0; i < uris_.size(); ++i)
      if (uris_[i] == uri) return static_cast<LV2_URID>(i + 1);
    uris_.emplace_back(uri);
    return static_cast<LV2_URID>(uris_.size());
  }
  std::string unmap(LV2_URID urid) const {
    return urid >= 1 && urid <= uris_.size() ? uris_[urid - 1] : std::string();
  }
  LV2_URID_Map* mapData() { return &feature_; }
  const LV2_Feature* feature() const { return &mapFeature_; }

 private:
  std::vector<std::string> uris_;
  LV2_URID_Map feature_{};
  LV2_Feature mapFeature_{};
};

using DescriptorFunction = const LV2_Descriptor* (*)(uint32_t);

inline const LV2_Descriptor* findDescriptor(DescriptorFunction entry, const char* uri) {
  for (uint32_t i = 0; const LV2_Descriptor* d = entry(i); ++i)
    if (std::strcmp(d->URI, uri) == 0) return d;
  return nullptr;
}

// The plug-in binary opened as a host opens it.
class Library {
 public:
  explicit Library(const char* path) : handle_(dlopen(path, RTLD_NOW | RTLD_LOCAL)) {
    if (!handle_) throw std::runtime_error(std::string("dlopen: ") + dlerror());
    entry_ = reinterpret_cast<DescriptorFunction>(dlsym(handle_, "lv2_descriptor"));
    if (!entry_) throw std::runtime_error("no lv2_descriptor");
  }
  ~Library() { dlclose(handle_); }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
  DescriptorFunction entry() const { return entry_; }
  const LV2_Descriptor* descriptor(const char* uri) const { return findDescriptor(entry_, uri); }

 private:
  void* handle_;
  DescriptorFunction entry_ = nullptr;
};

// A saved state: key -> (type, bytes), as a host keeps it in a session.
struct SavedValue {
  uint32_t type = 0;
  std::vector<uint8_t> bytes;
};
using SavedState = std::map<LV2_URID, SavedValue>;

// A message the plug-in reported on its notify port.
struct Report {
  LV2_URID otype = 0;
  int index = -2;  // ParameterChange: the parameter; Highlight: the outlined one, -1 none
  float normalized = 0.0f;
  float plain = 0.0f;
};

class Instance {
 public:
  static constexpr uint32_t kAtomCapacity = 8192;

  // `withMap` false: instantiate with no features at all. `withQueueDraw`
  // false: without Ardour's inline-display feature, as most hosts.
  Instance(const LV2_Descriptor* descriptor, double rate, int channels, bool withMap = true,
           bool connectAtoms = true, bool withQueueDraw = true)
      : descriptor_(descriptor), layout_{channels} {
    if (!descriptor_) throw std::runtime_error("no such plug-in");
    queueDraw_ = {this, [](void* self) {
                    static_cast<Instance*>(self)->drawRequests.fetch_add(1,
                                                                         std::memory_order_relaxed);
                  }};
    queueDrawFeature_ = {varnel::lv2::kInlineDisplayQueueDraw, &queueDraw_};
    const LV2_Feature* features[] = {withMap ? urids.feature() : nullptr,
                                     withMap && withQueueDraw ? &queueDrawFeature_ : nullptr,
                                     nullptr};
    handle_ = descriptor_->instantiate(descriptor_, rate, "/nonexistent/varnel.lv2/", features);
    if (!handle_) throw std::runtime_error("instantiate failed");
    lv2_atom_forge_init(&forge_, urids.mapData());
    // Mapped once, as a host does: every run needs them.
    sequenceType_ = urids.map(LV2_ATOM__Sequence);
    objectType_ = urids.map(LV2_ATOM__Object);
    for (int i = 0; i < kNumParams; ++i) descriptor_->connect_port(handle_, i, &controls[i]);
    descriptor_->connect_port(handle_, layout_.enabled(), &enabled);
    if (connectAtoms) {
      descriptor_->connect_port(handle_, layout_.control(), control_.data());
      descriptor_->connect_port(handle_, layout_.notify(), notify_.data());
    }
    clearControl();
    if (descriptor_->activate) descriptor_->activate(handle_);
  }
  ~Instance() {
    if (descriptor_->deactivate) descriptor_->deactivate(handle_);
    descriptor_->cleanup(handle_);
  }
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  LV2_Handle handle() const { return handle_; }
  // Deactivates and activates again, as hosts do on bypass, rate changes
  // and transport restarts.
  void reactivate() {
    if (descriptor_->deactivate) descriptor_->deactivate(handle_);
    if (descriptor_->activate) descriptor_->activate(handle_);
  }
  const PortLayout& layout() const { return layout_; }

  // Control port values in the parameters' own units.
  float controls[kNumParams] = {};
  // The lv2:enabled port: 0 bypasses, as a host's bypass button does.
  float enabled = 1.0f;

  // Events for the next run (all at frame 0).
  void controlChange(uint8_t controller, uint8_t value, uint8_t channel = 0) {
    const uint8_t msg[3] = {static_cast<uint8_t>(0xB0 | channel), controller, value};
    midi(msg, 3);
  }
  void midi(const uint8_t* bytes, uint32_t size) {
    lv2_atom_forge_frame_time(&forge_, 0);
    lv2_atom_forge_atom(&forge_, size, urids.map(LV2_MIDI__MidiEvent));
    lv2_atom_forge_write(&forge_, bytes, size);
  }
  void learn(int32_t parameter) {
    LV2_Atom_Forge_Frame frame;
    lv2_atom_forge_frame_time(&forge_, 0);
    lv2_atom_forge_object(&forge_, &frame, 0, urids.map(varnel::lv2::kLearnType));
    lv2_atom_forge_key(&forge_, urids.map(varnel::lv2::kIndexKey));
    lv2_atom_forge_int(&forge_, parameter);
    lv2_atom_forge_pop(&forge_, &frame);
  }
  // What Varnel's UI sends with a knob's port write: the exact value.
  void setParameterExactly(int32_t parameter, float normalized) {
    LV2_Atom_Forge_Frame frame;
    lv2_atom_forge_frame_time(&forge_, 0);
    lv2_atom_forge_object(&forge_, &frame, 0, urids.map(varnel::lv2::kSetParameterType));
    lv2_atom_forge_key(&forge_, urids.map(varnel::lv2::kIndexKey));
    lv2_atom_forge_int(&forge_, parameter);
    lv2_atom_forge_key(&forge_, urids.map(varnel::lv2::kNormalizedKey));
    lv2_atom_forge_float(&forge_, normalized);
    lv2_atom_forge_pop(&forge_, &frame);
  }
  // A program message of Varnel's UI (kGetProgramsType, kSelectProgramType,
  // kRenameProgramType): the index when not negative, the name when given.
  void programMessage(const char* type, int32_t index, const char* name = nullptr) {
    LV2_Atom_Forge_Frame frame;
    lv2_atom_forge_frame_time(&forge_, 0);
    lv2_atom_forge_object(&forge_, &frame, 0, urids.map(type));
    if (index >= 0) {
      lv2_atom_forge_key(&forge_, urids.map(varnel::lv2::kIndexKey));
      lv2_atom_forge_int(&forge_, index);
    }
    if (name) {
      lv2_atom_forge_key(&forge_, urids.map(varnel::lv2::kNameKey));
      lv2_atom_forge_string(&forge_, name, static_cast<uint32_t>(std::strlen(name)));
    }
    lv2_atom_forge_pop(&forge_, &frame);
  }
  void askForEverything() {
    LV2_Atom_Forge_Frame frame;
    lv2_atom_forge_frame_time(&forge_, 0);
    lv2_atom_forge_object(&forge_, &frame, 0, urids.map(LV2_PATCH__Get));
    lv2_atom_forge_pop(&forge_, &frame);
  }

  // One run over caller-owned audio buffers (`channels` each way).
  void run(float* const* inputs, float* const* outputs, uint32_t frames) {
    prepareRun(inputs, outputs);
    runOnly(frames);
    finishRun();
  }
  // The same in three steps, for tests that watch the plug-in's run() alone:
  // connect the buffers and close the event sequence; run; read the reports
  // and start a new sequence.
  void prepareRun(float* const* inputs, float* const* outputs) {
    for (int c = 0; c < layout_.channels; ++c) {
      descriptor_->connect_port(handle_, layout_.firstAudioIn() + c, inputs[c]);
      descriptor_->connect_port(handle_, layout_.firstAudioOut() + c, outputs[c]);
    }
    lv2_atom_forge_pop(&forge_, &sequenceFrame_);
    prepareNotify();
  }
  void runOnly(uint32_t frames) { descriptor_->run(handle_, frames); }
  void finishRun() {
    collectReports();
    clearControl();
  }

  // Everything reported since the last call.
  std::vector<Report> takeReports() { return std::exchange(reports_, {}); }

  SavedState save(LV2_State_Status* status = nullptr) {
    SavedState state;
    const auto* iface = stateInterface();
    const LV2_State_Status s = iface->save(
        handle_,
        [](LV2_State_Handle h, uint32_t key, const void* value, size_t size, uint32_t type,
           uint32_t) {
          (*static_cast<SavedState*>(h))[key] = {
              type, std::vector<uint8_t>(static_cast<const uint8_t*>(value),
                                         static_cast<const uint8_t*>(value) + size)};
          return LV2_STATE_SUCCESS;
        },
        &state, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, nullptr);
    if (status) *status = s;
    return state;
  }

  LV2_State_Status restore(const SavedState& state) {
    return stateInterface()->restore(
        handle_,
        [](LV2_State_Handle h, uint32_t key, size_t* size, uint32_t* type,
           uint32_t* flags) -> const void* {
          const auto& saved = *static_cast<const SavedState*>(h);
          const auto it = saved.find(key);
          if (it == saved.end()) return nullptr;
          *size = it->second.bytes.size();
          *type = it->second.type;
          *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
          // A zero-length value still needs a non-null pointer.
          static const uint8_t empty = 0;
          return it->second.bytes.empty() ? &empty : it->second.bytes.data();
        },
        const_cast<SavedState*>(&state), 0, nullptr);
  }

  // Ardour's inline display: the picture at most `width` x `maxHeight`.
  const varnel::lv2::InlineDisplayImage* render(uint32_t width, uint32_t maxHeight) {
    const auto* display = static_cast<const varnel::lv2::InlineDisplayInterface*>(
        descriptor_->extension_data(varnel::lv2::kInlineDisplayInterface));
    return display ? display->render(handle_, width, maxHeight) : nullptr;
  }
  // How often the plug-in asked for a new picture (queue_draw).
  std::atomic<int> drawRequests{0};

  const LV2_State_Interface* stateInterface() const {
    return static_cast<const LV2_State_Interface*>(
        descriptor_->extension_data(LV2_STATE__interface));
  }

  UridMap urids;

 private:
  // 8-byte aligned atom buffers, as LV2 requires.
  using AtomBuffer = std::vector<uint64_t>;

  void clearControl() {
    lv2_atom_forge_set_buffer(&forge_, reinterpret_cast<uint8_t*>(control_.data()), kAtomCapacity);
    lv2_atom_forge_sequence_head(&forge_, &sequenceFrame_, 0);
  }
  void prepareNotify() {
    auto* seq = reinterpret_cast<LV2_Atom_Sequence*>(notify_.data());
    seq->atom.type = sequenceType_;
    seq->atom.size = kAtomCapacity - sizeof(LV2_Atom);
  }
  void collectReports() {
    const auto* seq = reinterpret_cast<const LV2_Atom_Sequence*>(notify_.data());
    if (seq->atom.type != sequenceType_) return;
    if (seq->atom.size > kAtomCapacity - sizeof(LV2_Atom)) return;  // plug-in left it unwritten
    LV2_ATOM_SEQUENCE_FOREACH(seq, event) {
      if (event->body.type != objectType_) continue;
      const auto* object = reinterpret_cast<const LV2_Atom_Object*>(&event->body);
      Report report;
      report.otype = object->body.otype;
      const LV2_Atom *index = nullptr, *normalized = nullptr, *value = nullptr;
      lv2_atom_object_get(object, urids.map(varnel::lv2::kIndexKey), &index,
                          urids.map(varnel::lv2::kNormalizedKey), &normalized,
                          urids.map(varnel::lv2::kValueKey), &value, 0);
      if (index) report.index = reinterpret_cast<const LV2_Atom_Int*>(index)->body;
      if (normalized) report.normalized = reinterpret_cast<const LV2_Atom_Float*>(normalized)->body;
      if (value) report.plain = reinterpret_cast<const LV2_Atom_Float*>(value)->body;
      reports_.push_back(report);
    }
  }

  const LV2_Descriptor* descriptor_;
  PortLayout layout_;
  varnel::lv2::InlineDisplayHost queueDraw_{};
  LV2_Feature queueDrawFeature_{};
  LV2_Handle handle_ = nullptr;
  AtomBuffer control_ = AtomBuffer(kAtomCapacity / 8);
  AtomBuffer notify_ = AtomBuffer(kAtomCapacity / 8);
  LV2_Atom_Forge forge_{};
  LV2_URID sequenceType_ = 0, objectType_ = 0;
  LV2_Atom_Forge_Frame sequenceFrame_{};
  std::vector<Report> reports_;
};

}  // namespace varnel::lv2test
