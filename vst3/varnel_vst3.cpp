// SPDX-License-Identifier: ISC
// The VST 3 side of Varnel: module entry points, the factory, and the
// component, audio processor, edit controller and MIDI mapping of one
// object. See varnel_vst3.h.
#include "vst3/varnel_vst3.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "formats/block_renderer.h"
#include "formats/program_parameter.h"
#include "formats/state_blob.h"
#include "params/lattice2_parameter_manager.h"
#include "varnel_version.h"

namespace varnel::vst3 {
namespace {

// Shorthand for the memory order of values that carry no ordering with other data (layout, sample
// rate, the host's known program, the learned flag). The active and processing flags use acquire
// and release instead.
constexpr auto relaxed = std::memory_order_relaxed;

// ---------------------------------------------------------------------------
// Texts: hosts pass UTF-16; our texts are ASCII.

void toUtf16(int16_t* to, size_t capacity, const char* from) {
  // Writes at most capacity - 1 characters and always ends with a terminator, so capacity must be
  // at least 1. For example, capacity 4 and "Input" give "Inp". Each byte is widened through
  // unsigned char so that a byte above 127 does not turn negative.
  size_t i = 0;
  for (; i + 1 < capacity && from[i]; ++i) to[i] = static_cast<unsigned char>(from[i]);
  to[i] = 0;
}

// Characters outside ASCII cannot be part of any text we parse: they
// become '?', which every parser refuses.
void fromUtf16(char* to, size_t capacity, const int16_t* from) {
  // Uses the same bound as toUtf16. A negative int16_t, which covers every code unit of 0x8000 and
  // above, fails the > 0 test and becomes '?', just like any unit from 128 upwards.
  size_t i = 0;
  for (; i + 1 < capacity && from[i]; ++i)
    to[i] = from[i] > 0 && from[i] < 128 ? static_cast<char>(from[i]) : '?';
  to[i] = 0;
}

using formats::ChannelLayout;
using formats::kChannelLayoutCount;
using formats::kChannelLayouts;
using formats::kProgramSteps;
using formats::skipBlanks;

// Any count other than 1 maps to stereo. Layouts are therefore matched and reported only as mono
// or stereo, whatever channel counts the table holds.
v3_speaker_arrangement arrangementOf(int32_t channels) {
  return channels == 1 ? kV3ArrangementMono : kV3ArrangementStereo;
}

// ---------------------------------------------------------------------------
// State: the shared state blob (formats/state_blob.h) under our magic.

constexpr formats::StateMagic kStateMagic = {'V', 'R', 'N', '3'};
// The state size as int32_t, the size type the stream calls and readAll/writeAll take.
constexpr auto kStateSize = static_cast<int32_t>(formats::kStateSize);

// Streams may move fewer bytes than asked: loop until all have moved. An
// error, no progress, or more than asked is a failure.
bool readAll(v3_bstream** stream, uint8_t* data, int32_t size) {
  // Example: asking for 10 bytes when the stream moves 4 and then 6 ends with size 0 and true. A
  // size of 0 or less reads nothing and succeeds. The n > size test keeps data from running past
  // the buffer and size from going negative.
  while (size > 0) {
    int32_t n = 0;
    if (methodsOf(stream).read(stream, data, size, &n) != V3_OK || n <= 0 || n > size) return false;
    data += n;
    size -= n;
  }
  return true;
}

// Mirrors readAll for writing. A stream that reports 0 bytes written ends the loop with false
// instead of spinning.
bool writeAll(v3_bstream** stream, uint8_t* data, int32_t size) {
  while (size > 0) {
    int32_t n = 0;
    if (methodsOf(stream).write(stream, data, size, &n) != V3_OK || n <= 0 || n > size)
      return false;
    data += n;
    size -= n;
  }
  return true;
}

// Checks the stream pointer, its vtable pointer, and both the read and write entries. Only then
// may readAll, writeAll or the one-byte probe in readState call through it.
bool usableStream(v3_bstream** stream) {
  return stream && *stream && methodsOf(stream).read && methodsOf(stream).write;
}

// Zeroes whatever output channels the host handed over, for a block the
// plug-in cannot render.
void silenceOutputs(const v3_process_data& d) {
  // Does nothing for 64-bit blocks, empty blocks, or when there are no outputs. Within a bus, null
  // buffer arrays and null channel pointers are skipped, so a partly filled bus list is still
  // zeroed where possible.
  if (!d.outputs || d.nframes <= 0 || d.symbolic_sample_size != V3_SAMPLE_32) return;
  for (int32_t bus = 0; bus < d.num_output_buses; ++bus) {
    const v3_audio_bus_buffers& buffers = d.outputs[bus];
    if (!buffers.channel_buffers_32) continue;
    for (int32_t c = 0; c < buffers.num_channels; ++c)
      if (buffers.channel_buffers_32[c])
        std::memset(buffers.channel_buffers_32[c], 0,
                    static_cast<size_t>(d.nframes) * sizeof(float));
  }
}

// One parameter queue of the block being processed, read in time order.
struct QueueCursor {
  // The host's queue; it is only read through get_point.
  v3_param_value_queue** queue;
  v3_param_id id;
  // Number of points the queue reported when the cursor was set up.
  int32_t count;
  // Index of the point to load next. process advances it after applying a point.
  int32_t next;
  int32_t offset;  // of point `next`
  // The point's normalized value as the host sent it. applyChange clamps it.
  double value;

  // Reads point `next` (if any) into offset and value; false past the end
  // or on a point the queue refuses.
  bool load() {
    // A point that get_point refuses is skipped, not retried. After false, next equals count, and
    // process drops the cursor.
    while (next < count) {
      if (methodsOf(queue).get_point(queue, next, &offset, &value) == V3_OK) return true;
      ++next;
    }
    return false;
  }
};

// Queues one block can carry: our parameters and controllers, with room for
// a host that repeats ids. Queues beyond it are ignored.
constexpr int32_t kMaxQueues = 160;

// Parameter metadata from the parameter table.
const Lattice2ParameterManager& texts() { return Lattice2ParameterManager::shared(); }

}  // namespace

// ---------------------------------------------------------------------------
// Vtables: C function tables whose `self` is the face the host holds.

struct Vtables {
  // Each face stores this object next to its vtable, so from(self) reaches the same VarnelVst3
  // whichever interface the host called.
  static v3_result V3_API query(void* self, const v3_tuid iid, void** obj) {
    return VarnelVst3::from(self)->queryInterface(iid, obj);
  }
  static uint32_t V3_API ref(void* self) { return VarnelVst3::from(self)->addRef(); }
  static uint32_t V3_API unref(void* self) { return VarnelVst3::from(self)->release(); }
  // Short form of from() for the lambdas below. Their order in each table must match the field
  // order of the v3 C structs.
  static VarnelVst3* of(void* self) { return VarnelVst3::from(self); }

  // The component face. Initialize and terminate are shared with the controller face and go
  // through the same counter.
  static constexpr v3_component_cpp component = {
      {query, ref, unref},
      {[](void* self, v3_funknown** context) { return of(self)->initialize(context); },
       [](void* self) { return of(self)->terminate(); }},
      {
          // get_controller_class_id: the component is its own controller.
          [](void*, v3_tuid) -> v3_result { return V3_NOT_IMPLEMENTED; },
          [](void*, int32_t mode) -> v3_result {
            // Accepts every io mode from simple through offline. The mode is not stored, so
            // realtime and offline processing run the same way.
            return mode >= V3_SIMPLE && mode <= V3_OFFLINE_PROCESSING ? V3_OK : V3_INVALID_ARG;
          },
          [](void* self, int32_t type, int32_t dir) { return of(self)->busCount(type, dir); },
          [](void* self, int32_t type, int32_t dir, int32_t index, v3_bus_info* info) {
            return of(self)->busInfo(type, dir, index, info);
          },
          [](void*, v3_routing_info*, v3_routing_info*) -> v3_result { return V3_NOT_IMPLEMENTED; },
          [](void* self, int32_t type, int32_t dir, int32_t index, v3_bool) {
            return of(self)->activateBus(type, dir, index);
          },
          [](void* self, v3_bool state) { return of(self)->setActive(state != 0); },
          [](void* self, v3_bstream** stream) { return of(self)->setState(stream); },
          [](void* self, v3_bstream** stream) { return of(self)->getState(stream); },
      }};

  // The processor face. It supports only 32-bit samples, and the latency is fixed at 0.
  static constexpr v3_audio_processor_cpp processor = {
      {query, ref, unref},
      {
          [](void* self, v3_speaker_arrangement* ins, int32_t nIns, v3_speaker_arrangement* outs,
             int32_t nOuts) { return of(self)->setBusArrangements(ins, nIns, outs, nOuts); },
          [](void* self, int32_t dir, int32_t index, v3_speaker_arrangement* arrangement) {
            return of(self)->busArrangement(dir, index, arrangement);
          },
          [](void*, int32_t size) -> v3_result { return size == V3_SAMPLE_32 ? V3_OK : V3_FALSE; },
          [](void*) -> uint32_t { return 0; },  // latency
          [](void* self, v3_process_setup* setup) { return of(self)->setupProcessing(setup); },
          [](void* self, v3_bool state) { return of(self)->setProcessing(state != 0); },
          [](void* self, v3_process_data* data) { return of(self)->process(data); },
          // Tail: the narrowest bands ring for a while, longer the narrower.
          [](void* self) -> uint32_t { return of(self)->tailSamples(); },
      }};

  // The controller face. It reads values from the effect itself, so component and controller can
  // never disagree.
  static constexpr v3_edit_controller_cpp controller = {
      {query, ref, unref},
      {[](void* self, v3_funknown** context) { return of(self)->initialize(context); },
       [](void* self) { return of(self)->terminate(); }},
      {
          [](void* self, v3_bstream** stream) { return of(self)->setComponentState(stream); },
          // The controller keeps nothing of its own: the component's state
          // holds everything.
          [](void*, v3_bstream**) -> v3_result { return V3_OK; },
          [](void*, v3_bstream**) -> v3_result { return V3_OK; },
          [](void*) -> int32_t { return kParamCount; },
          [](void* self, int32_t index, v3_param_info* info) {
            return of(self)->parameterInfo(index, info);
          },
          [](void* self, v3_param_id id, double value, v3_str_128 text) {
            return of(self)->valueToText(id, value, text);
          },
          [](void* self, v3_param_id id, int16_t* text, double* value) {
            return of(self)->textToValue(id, text, value);
          },
          [](void* self, v3_param_id id, double value) {
            return of(self)->normalizedToPlain(id, value);
          },
          [](void* self, v3_param_id id, double plain) {
            return of(self)->plainToNormalized(id, plain);
          },
          [](void* self, v3_param_id id) { return of(self)->parameterNormalized(id); },
          // set_parameter_normalised: values reach the effect through the
          // processor's queues at their sample; the controller reads the
          // effect, so there is nothing to store here.
          [](void*, v3_param_id id, double value) -> v3_result {
            // Accepts any effect, program, bypass or controller id below kParamCount with a finite
            // value. Nothing is stored.
            return id < static_cast<v3_param_id>(kParamCount) && std::isfinite(value)
                       ? V3_OK
                       : V3_INVALID_ARG;
          },
          [](void* self, v3_component_handler** h) { return of(self)->setComponentHandler(h); },
          [](void* self, const char* name) { return of(self)->createView(name); },
      }};

  // The MIDI mapping face. Continuous controllers become the controller parameter ids that
  // applyChange turns back into control changes.
  static constexpr v3_midi_mapping_cpp midiMapping = {
      {query, ref, unref},
      {[](void* self, int32_t bus, int16_t channel, int16_t cc, v3_param_id* id) {
        return of(self)->midiControllerAssignment(bus, channel, cc, id);
      }}};
};

// ---------------------------------------------------------------------------
// Construction, references, interfaces.

VarnelVst3::VarnelVst3()
    : componentFace{&Vtables::component, this},
      processorFace{&Vtables::processor, this},
      controllerFace{&Vtables::controller, this},
      midiMappingFace{&Vtables::midiMapping, this},
      unitInfoFace{unitInfoTable(), this} {
  // The effect reports its own value changes back to this object, through setParameter and
  // highlightControl.
  effect_.setView(this);
}

// The editor is destroyed while the effect still points at this object. Only then is the view
// detached, and the component handlers release the references taken in setComponentHandler.
VarnelVst3::~VarnelVst3() {
  destroyEditor(*this);
  effect_.setView(nullptr);
  if (handler2) unknownOf(handler2).unref(handler2);
  if (handler) unknownOf(handler).unref(handler);
}

// fetch_add returns the old count, so adding 1 gives the new count.
uint32_t VarnelVst3::addRef() { return references.fetch_add(1) + 1; }

// left is a local, so returning it after delete this touches no member.
uint32_t VarnelVst3::release() {
  const uint32_t left = references.fetch_sub(1) - 1;
  if (left == 0) delete this;
  return left;
}

// The unknown, plugin base and component ids all resolve to the component face. Each success adds
// one reference, which the host must release. On failure *object stays null.
v3_result VarnelVst3::queryInterface(const v3_tuid iid, void** object) {
  if (!object) return V3_INVALID_ARG;
  *object = nullptr;
  if (!iid) return V3_NO_INTERFACE;
  void* face = nullptr;
  if (v3_tuid_match(iid, v3_funknown_iid) || v3_tuid_match(iid, v3_plugin_base_iid) ||
      v3_tuid_match(iid, v3_component_iid))
    face = &componentFace;
  else if (v3_tuid_match(iid, v3_audio_processor_iid))
    face = &processorFace;
  else if (v3_tuid_match(iid, v3_edit_controller_iid))
    face = &controllerFace;
  else if (v3_tuid_match(iid, v3_midi_mapping_iid))
    face = &midiMappingFace;
  else if (v3_tuid_match(iid, v3_unit_information_iid))
    face = &unitInfoFace;
  if (!face) return V3_NO_INTERFACE;
  addRef();
  *object = face;
  return V3_OK;
}

// Hosts may initialize through the component and again through the controller face. The counter
// lets terminate release the handler only when the last one ends.
v3_result VarnelVst3::initialize(v3_funknown**) {
  // Through the component and again through the controller face: both are
  // this object, so the second call finds it ready.
  ++initializeCount;
  return V3_OK;
}

// The count never goes below zero. The component handler is dropped only when no initialize is
// left outstanding.
v3_result VarnelVst3::terminate() {
  if (initializeCount > 0) --initializeCount;
  if (initializeCount == 0) setComponentHandler(nullptr);
  return V3_OK;
}

// ---------------------------------------------------------------------------
// Buses and arrangements.

int32_t VarnelVst3::busCount(int32_t mediaType, int32_t direction) const {
  // One main audio input, one main audio output and one event input. Every other pairing has no
  // buses.
  if (mediaType == V3_AUDIO) return direction == V3_INPUT || direction == V3_OUTPUT ? 1 : 0;
  if (mediaType == V3_EVENT) return direction == V3_INPUT ? 1 : 0;
  return 0;
}

v3_result VarnelVst3::busInfo(int32_t mediaType, int32_t direction, int32_t index,
                              v3_bus_info* info) const {
  // Only index 0 exists. The event bus is described as 16 MIDI channels; an audio bus takes its
  // channel count from the layout currently chosen.
  if (!info || index != 0 || index >= busCount(mediaType, direction)) return V3_INVALID_ARG;
  *info = {};
  info->media_type = mediaType;
  info->direction = direction;
  info->bus_type = V3_MAIN;
  info->flags = V3_DEFAULT_ACTIVE;
  if (mediaType == V3_EVENT) {
    info->channel_count = 16;
    toUtf16(info->bus_name, 128, "MIDI In");
    return V3_OK;
  }
  // layout is always an index set by setBusArrangements from within kChannelLayouts, so this
  // lookup stays in range.
  const ChannelLayout& chosen = kChannelLayouts[layout.load(relaxed)];
  info->channel_count = direction == V3_INPUT ? chosen.inputs : chosen.outputs;
  toUtf16(info->bus_name, 128, direction == V3_INPUT ? "Input" : "Output");
  return V3_OK;
}

// Only bus 0 of an existing kind can be switched. The on/off flag is ignored, because the buses
// are always in use.
v3_result VarnelVst3::activateBus(int32_t mediaType, int32_t direction, int32_t index) const {
  return index == 0 && index < busCount(mediaType, direction) ? V3_OK : V3_INVALID_ARG;
}

// Refused while active, because the effect was prepared for the current layout. The first table
// entry whose input and output arrangements match wins, and the effect gets its channel counts at
// once. Example: a mono input with stereo output is accepted only if some layout has 1 input and 2
// outputs. Anything that is neither mono nor stereo never matches.
v3_result VarnelVst3::setBusArrangements(const v3_speaker_arrangement* inputs, int32_t inputCount,
                                         const v3_speaker_arrangement* outputs,
                                         int32_t outputCount) {
  if (active.load(std::memory_order_acquire)) return V3_FALSE;
  if (inputCount != 1 || outputCount != 1 || !inputs || !outputs) return V3_FALSE;
  for (int l = 0; l < kChannelLayoutCount; ++l) {
    if (inputs[0] == arrangementOf(kChannelLayouts[l].inputs) &&
        outputs[0] == arrangementOf(kChannelLayouts[l].outputs)) {
      layout.store(l, relaxed);
      effect_.setChannels(kChannelLayouts[l].inputs, kChannelLayouts[l].outputs);
      return V3_OK;
    }
  }
  return V3_FALSE;
}

v3_result VarnelVst3::busArrangement(int32_t direction, int32_t index,
                                     v3_speaker_arrangement* out) const {
  // Reports the chosen layout's arrangement for bus 0 of either direction.
  if (!out || index != 0 || (direction != V3_INPUT && direction != V3_OUTPUT))
    return V3_INVALID_ARG;
  const ChannelLayout& chosen = kChannelLayouts[layout.load(relaxed)];
  *out = arrangementOf(direction == V3_INPUT ? chosen.inputs : chosen.outputs);
  return V3_OK;
}

// ---------------------------------------------------------------------------
// Life cycle.

v3_result VarnelVst3::setupProcessing(const v3_process_setup* setup) {
  // Refused while active, since setActive(true) has already prepared the effect at the stored
  // rate. NaN fails the > 0.0 test, and a rate above 1e7 is rejected as invalid.
  if (!setup || active.load(std::memory_order_acquire)) return V3_FALSE;
  if (setup->symbolic_sample_size != V3_SAMPLE_32) return V3_FALSE;
  if (!(setup->sample_rate > 0.0) || !std::isfinite(setup->sample_rate) || setup->sample_rate > 1e7)
    return V3_INVALID_ARG;
  sampleRate.store(setup->sample_rate, relaxed);
  return V3_OK;
}

// Repeating the current state does nothing, so the effect is not prepared twice. Preparing happens
// before active is published with release order, so a process call that sees active sees a
// prepared effect. Deactivation first clears processing.
v3_result VarnelVst3::setActive(bool state) {
  if (state == active.load(std::memory_order_acquire)) return V3_OK;
  if (state) {
    const ChannelLayout& chosen = kChannelLayouts[layout.load(relaxed)];
    effect_.prepare(static_cast<float>(sampleRate.load(relaxed)), chosen.inputs, chosen.outputs);
  } else {
    processing.store(false, std::memory_order_release);
  }
  active.store(state, std::memory_order_release);
  return V3_OK;
}

// VST 3 has no way to say the tail changed short of a restart that makes
// hosts recompute their delay compensation: hosts read the figure when
// they need it (offline renders, silence detection), and it is current then.
uint32_t VarnelVst3::tailSamples() const {
  // Asks the effect for its tail at the current rate.
  return effect_.tailSamples(static_cast<float>(sampleRate.load(relaxed)));
}

v3_result VarnelVst3::setProcessing(bool state) {
  // Processing can start only after activation. Stopping is always allowed.
  if (state && !active.load(std::memory_order_acquire)) return V3_FALSE;
  processing.store(state, std::memory_order_release);
  return V3_OK;
}

// ---------------------------------------------------------------------------
// Processing: the block is rendered in pieces between parameter points, so
// each point acts at its own sample, in time order across all queues.

v3_result VarnelVst3::process(v3_process_data* d) {
  if (!d) return V3_INVALID_ARG;
  // Before setActive(true) and setProcessing(true) the host is wrong.
  if (!active.load(std::memory_order_acquire) || !processing.load(std::memory_order_acquire)) {
    silenceOutputs(*d);
    return V3_NOT_INITIALIZED;
  }
  // A negative frame count is treated as an empty block.
  const int32_t frames = std::max(d->nframes, 0);
  // Audio is rendered only for 32-bit blocks that have at least one bus each way. Otherwise the
  // renderer gets null buffers and zero channels, and only parameter points are applied.
  const bool buses = d->symbolic_sample_size == V3_SAMPLE_32 && d->num_input_buses >= 1 &&
                     d->num_output_buses >= 1 && d->inputs && d->outputs;
  const v3_audio_bus_buffers* input = buses ? &d->inputs[0] : nullptr;
  const v3_audio_bus_buffers* output = buses ? &d->outputs[0] : nullptr;
  formats::BlockRenderer block(
      effect_, kChannelLayouts[layout.load(relaxed)], input ? input->channel_buffers_32 : nullptr,
      input ? static_cast<uint32_t>(std::max(input->num_channels, 0)) : 0,
      output ? output->channel_buffers_32 : nullptr,
      output ? static_cast<uint32_t>(std::max(output->num_channels, 0)) : 0,
      static_cast<uint32_t>(frames));
  // Null when the host supplied no output parameter changes. reportOne then reports nothing.
  v3_param_changes** out = d->output_params && *d->output_params ? d->output_params : nullptr;

  QueueCursor cursors[kMaxQueues];
  int32_t queues = 0;
  v3_param_changes** in = d->input_params;
  if (in && *in) {
    // At most kMaxQueues queues are read. A negative count skips the loop.
    const int32_t count = std::min(methodsOf(in).get_param_count(in), kMaxQueues);
    for (int32_t q = 0; q < count; ++q) {
      v3_param_value_queue** queue = methodsOf(in).get_param_data(in, q);
      if (!queue || !*queue) continue;
      // The slot is kept only when the queue has a point to load. An empty or wholly refused queue
      // leaves queues unchanged, and its slot is reused by the next queue.
      QueueCursor& c = cursors[queues];
      c = {queue,
           methodsOf(queue).get_param_id(queue),
           methodsOf(queue).get_point_count(queue),
           0,
           0,
           0.0};
      if (c.load()) ++queues;
    }
  }

  // Reports, at the first sample, changes made since the last block, for example by a state load
  // or a program switch.
  reportChanges(out, 0);
  // Merges the queues by offset. The earliest pending point is found, the audio up to it is
  // rendered, and then it is applied and reported at the time the renderer reached. Ties go to the
  // lower slot. Example: queue A with points at 0 and 64 and queue B with a point at 32 are
  // applied as A@0, B@32, A@64.
  while (queues > 0) {
    int32_t first = 0;
    for (int32_t q = 1; q < queues; ++q)
      if (cursors[q].offset < cursors[first].offset) first = q;
    QueueCursor& c = cursors[first];
    const auto time = static_cast<int32_t>(block.renderUntil(c.offset));
    applyChange(c.id, c.value);
    reportChanges(out, time);
    ++c.next;
    // An exhausted cursor is replaced by the last one. Slot order changes, but the search by
    // minimum offset keeps time order.
    if (!c.load()) cursors[first] = cursors[--queues];
  }
  // Renders the frames left after the last point.
  block.finish();
  // A block the renderer found invalid is silenced and reported as an error. An empty block
  // succeeds, since it only carried parameters.
  if (!block.valid() && frames > 0) {
    silenceOutputs(*d);
    return V3_INVALID_ARG;
  }
  return V3_OK;
}

// Values that are not finite are dropped, and the rest are clamped to 0..1. Ids below
// kProgramParamId are the effect's own parameters.
void VarnelVst3::applyChange(v3_param_id id, double value) {
  if (!std::isfinite(value)) return;
  value = std::clamp(value, 0.0, 1.0);
  if (id < kProgramParamId) {
    const auto index = static_cast<int>(id);
    effect_.setValue(index, static_cast<float>(value));
    // Records the value the effect actually holds as known to the host, so that reportChanges does
    // not send it back.
    hostValues.setKnown(index, effect_.value(index));
  } else if (id == kProgramParamId) {
    // Program k arrives as k / (programs - 1).
    const int program = static_cast<int>(std::lround(value * kProgramSteps));
    if (program != effect_.program()) effect_.selectProgram(program);
    // Stores the host's value even when the program did not change, so that reportChanges sees
    // nothing new to report.
    hostKnownProgram.store(static_cast<float>(value), relaxed);
  } else if (id == kBypassParamId) {
    // Bypass is on from 0.5 upwards.
    effect_.setBypass(value >= 0.5);
  } else if (id >= kMidiControllerParamBase && id < kMidiControllerParamBase + 128) {
    const bool wasLearning = effect_.isLearning();
    effect_.controlChange(static_cast<uint8_t>(id - kMidiControllerParamBase),
                          static_cast<uint8_t>(std::lround(value * 127.0)));
    // If learning ended during this control change, a binding was made. The atomic flag carries
    // that to reportLearnedBindings on the UI thread.
    if (wasLearning && !effect_.isLearning()) bindingsLearned.store(true, relaxed);
  }
}

// Each change is added as one point in the host's queue for that id. The returned queue index and
// point index are not needed.
void VarnelVst3::reportOne(v3_param_changes** out, v3_param_id id, double value, int32_t offset) {
  if (!out) return;
  int32_t index = 0;
  v3_param_value_queue** queue = methodsOf(out).add_param_data(out, &id, &index);
  if (!queue || !*queue) return;
  int32_t point = 0;
  methodsOf(queue).add_point(queue, offset, value, &point);
}

// Tells the host, as output parameter changes at `offset`, of values it has
// not heard of: moves made by MIDI controllers, program changes (hosts do
// not read the other parameters again after one) and loaded state.
void VarnelVst3::reportChanges(v3_param_changes** out, int32_t offset) {
  // The host's program is derived from the last value it sent or was told. If that rounds to a
  // different program than the effect's, the effect's program is reported.
  const int program = effect_.program();
  if (std::lround(hostKnownProgram.load(relaxed) * kProgramSteps) != program) {
    const double value = static_cast<double>(program) / kProgramSteps;
    hostKnownProgram.store(static_cast<float>(value), relaxed);
    reportOne(out, kProgramParamId, value, offset);
  }
  // Reports each parameter that hostValues holds as moved and not yet known to the host, all at
  // the same offset.
  hostValues.reportMoved(effect_, [&](int index, float value) {
    reportOne(out, static_cast<v3_param_id>(index), value, offset);
  });
}

// Called with changes made within the effect. The index is marked for the next reportChanges, and
// the editor, if any, is updated.
void VarnelVst3::setParameter(int index, float value) {
  hostValues.markMoved(index);
  viewParameterChanged(*this, index, value);
}

void VarnelVst3::highlightControl(int index, bool on) { viewHighlight(*this, index, on); }

// ---------------------------------------------------------------------------
// State.

v3_result VarnelVst3::getState(v3_bstream** stream) {
  // Always writes the whole state in the current layout, under this format's magic.
  if (!usableStream(stream)) return V3_INVALID_ARG;
  formats::StateBytes state;
  formats::writeState(effect_, kStateMagic, state);
  return writeAll(stream, state, kStateSize) ? V3_OK : V3_FALSE;
}

// Reads and checks a whole state of any version (its header says how long
// it is); anything after it means it is not ours. Empty when it is not.
std::span<const uint8_t> VarnelVst3::readState(v3_bstream** stream,
                                               formats::StateBytes& state) const {
  // The header is read first. stateSize gives the full length of a state under our magic, or 0 for
  // anything else. Only then is the rest read into the same buffer.
  constexpr auto kHeader = static_cast<int32_t>(formats::kStateHeaderSize);
  if (!usableStream(stream) || !readAll(stream, state, kHeader)) return {};
  const auto size = static_cast<int32_t>(formats::stateSize(state, kStateMagic));
  if (size == 0 || !readAll(stream, state + kHeader, size - kHeader)) return {};
  uint8_t extra = 0;
  int32_t n = 0;
  // A one-byte probe. An error or zero bytes count as end of stream; any byte found means the
  // stream holds more than our state.
  if (methodsOf(stream).read(stream, &extra, 1, &n) == V3_OK && n > 0) return {};
  const std::span<const uint8_t> whole(state, static_cast<size_t>(size));
  // Only a state that passes the full check is returned. The caller treats an empty span as
  // refusal.
  return formats::isValidState(whole, kStateMagic) ? whole : std::span<const uint8_t>();
}

bool VarnelVst3::applyState(std::span<const uint8_t> state) {
  // After a successful load every parameter is marked, so the processor reports them all at the
  // start of its next block.
  if (!formats::applyState(effect_, state)) return false;
  // The processor reports every value at its next block; nothing calls the
  // host from here (hosts may hold locks around setState).
  hostValues.markAll();
  return true;
}

// Host-driven load. V3_FALSE when the stream is not a valid state of ours or the effect refuses
// it.
v3_result VarnelVst3::setState(v3_bstream** stream) {
  formats::StateBytes bytes;
  const std::span<const uint8_t> state = readState(stream, bytes);
  if (state.empty()) return V3_FALSE;
  return applyState(state) ? V3_OK : V3_FALSE;
}

// The host hands the controller the component's state after setState. The
// controller is the component, so a state it already holds changes nothing;
// a different valid one is applied as setState would.
v3_result VarnelVst3::setComponentState(v3_bstream** stream) {
  formats::StateBytes bytes;
  const std::span<const uint8_t> state = readState(stream, bytes);
  if (state.empty()) return V3_FALSE;
  formats::StateBytes current;
  formats::writeState(effect_, kStateMagic, current);
  if (state.size() == kStateSize && std::memcmp(state.data(), current, kStateSize) == 0)
    return V3_OK;
  return applyState(state) ? V3_OK : V3_FALSE;
}

// ---------------------------------------------------------------------------
// Parameters (UI thread).

v3_result VarnelVst3::parameterInfo(int32_t index, v3_param_info* info) const {
  // Parameter ids equal their indexes. The program and bypass parameters get fixed entries; every
  // other index comes from the parameter table.
  if (!info || index < 0 || index >= kParamCount) return V3_INVALID_ARG;
  *info = {};
  info->param_id = static_cast<v3_param_id>(index);
  info->unit_id = 0;  // the root unit
  // kProgramSteps steps give kProgramSteps + 1 list entries, from 0 to kProgramSteps. The flag
  // marks this parameter as the host's program selector.
  if (index == static_cast<int32_t>(kProgramParamId)) {
    toUtf16(info->title, 128, formats::kProgramParameterName);
    toUtf16(info->short_title, 128, formats::kProgramParameterName);
    info->step_count = kProgramSteps;
    info->default_normalised_value = 0.0;
    info->flags = V3_PARAM_IS_LIST | V3_PARAM_PROGRAM_CHANGE;
    return V3_OK;
  }
  if (index == static_cast<int32_t>(kBypassParamId)) {
    toUtf16(info->title, 128, formats::kBypassParameterName);
    toUtf16(info->short_title, 128, formats::kBypassParameterName);
    // One step gives two states, off and on, matching the 0.5 threshold used elsewhere.
    info->step_count = 1;
    info->default_normalised_value = 0.0;
    info->flags = V3_PARAM_CAN_AUTOMATE | V3_PARAM_IS_BYPASS;
    return V3_OK;
  }
  char text[Effect::kTextSize] = {};
  // The title uses the long name and the short title the effect's name text, both with leading
  // blanks skipped. The units come from the label text as it is.
  toUtf16(info->title, 128, skipBlanks(texts().getLongName(index).c_str()));
  Effect::nameText(index, text, sizeof text);
  toUtf16(info->short_title, 128, skipBlanks(text));
  Effect::labelText(index, text, sizeof text);
  toUtf16(info->units, 128, text);
  info->step_count = 0;
  // The default is given in plain units and converted to the normalized scale the host expects.
  info->default_normalised_value = texts().plainToNormalized(index, texts().getDefault(index));
  info->flags = V3_PARAM_CAN_AUTOMATE;
  return V3_OK;
}

v3_result VarnelVst3::valueToText(v3_param_id id, double value, int16_t* text) const {
  // Values that are not finite are rejected, and the rest are clamped to 0..1 before they are
  // shown.
  if (!text || !std::isfinite(value)) return V3_INVALID_ARG;
  value = std::clamp(value, 0.0, 1.0);
  if (id == kProgramParamId) {
    char name[Effect::kProgramNameSize] = {};
    // The index is rounded the same way applyChange rounds it, so the name shown is the program
    // the value would select.
    formats::programText(effect_, static_cast<int>(std::lround(value * kProgramSteps)), name,
                         sizeof name);
    toUtf16(text, 128, name);
    return V3_OK;
  }
  if (id == kBypassParamId) {
    toUtf16(text, 128, formats::bypassText(value >= 0.5));
    return V3_OK;
  }
  // Any other id at or past the program id, such as a controller id, has no text.
  if (id >= kProgramParamId) return V3_INVALID_ARG;
  // The VST build's display text; its label is the parameter's units.
  char display[Effect::kTextSize] = {};
  formats::valueText(static_cast<int>(id), static_cast<float>(value), false, display,
                     sizeof display);
  toUtf16(text, 128, display);
  return V3_OK;
}

v3_result VarnelVst3::textToValue(v3_param_id id, const int16_t* text, double* value) const {
  if (!text || !value) return V3_INVALID_ARG;
  char ascii[128] = {};
  // Host text is reduced to ASCII. Characters outside ASCII become '?', which the parsers refuse.
  fromUtf16(ascii, sizeof ascii, text);
  if (id == kProgramParamId) {
    const std::optional<int> program = formats::parseProgram(effect_, ascii);
    if (!program) return V3_FALSE;
    *value = static_cast<double>(*program) / kProgramSteps;
    return V3_OK;
  }
  if (id == kBypassParamId) {
    const std::optional<bool> on = formats::parseBypass(ascii);
    if (!on) return V3_FALSE;
    *value = *on ? 1.0 : 0.0;
    return V3_OK;
  }
  if (id >= kProgramParamId) return V3_INVALID_ARG;
  float normalized = 0.0f;
  // The effect parses the text and yields a normalized value. V3_FALSE when the text does not
  // parse.
  if (!Effect::parseText(static_cast<int>(id), ascii, &normalized)) return V3_FALSE;
  *value = normalized;
  return V3_OK;
}

// The program value becomes a program index, bypass becomes 0 or 1, controller ids pass through
// unchanged, and effect parameters use the table's scale.
double VarnelVst3::normalizedToPlain(v3_param_id id, double value) const {
  if (!std::isfinite(value)) return 0.0;
  value = std::clamp(value, 0.0, 1.0);
  if (id == kProgramParamId) return static_cast<double>(std::lround(value * kProgramSteps));
  if (id == kBypassParamId) return value >= 0.5 ? 1.0 : 0.0;
  if (id >= kProgramParamId) return value;
  return texts().normalizedToPlain(static_cast<int>(id), static_cast<float>(value));
}

// Bypass and controller ids fall into the plain clamp to 0..1. Effect parameters are converted by
// the table and clamped as well.
double VarnelVst3::plainToNormalized(v3_param_id id, double plain) const {
  if (!std::isfinite(plain)) return 0.0;
  if (id == kProgramParamId) return std::clamp(plain / kProgramSteps, 0.0, 1.0);
  if (id >= kProgramParamId) return std::clamp(plain, 0.0, 1.0);
  return std::clamp(texts().plainToNormalized(static_cast<int>(id), static_cast<float>(plain)),
                    0.0f, 1.0f);
}

// Reads the effect's own values, so the controller always shows what the processor uses.
double VarnelVst3::parameterNormalized(v3_param_id id) const {
  if (id == kProgramParamId) return static_cast<double>(effect_.program()) / kProgramSteps;
  if (id == kBypassParamId) return effect_.isBypassed() ? 1.0 : 0.0;
  if (id >= kProgramParamId) return 0.0;
  return effect_.value(static_cast<int>(id));
}

// The same handler again is a no-op, so its only reference is not released. Otherwise both old
// references are dropped. A new handler gets a reference of its own, and the optional second
// interface comes with the reference its query added. Passing null, as terminate does, simply
// releases both.
v3_result VarnelVst3::setComponentHandler(v3_component_handler** newHandler) {
  if (newHandler == handler) return V3_OK;
  if (handler2) unknownOf(handler2).unref(handler2);
  if (handler) unknownOf(handler).unref(handler);
  handler = nullptr;
  handler2 = nullptr;
  if (newHandler && *newHandler) {
    handler = newHandler;
    unknownOf(handler).ref(handler);
    void* second = nullptr;
    if (unknownOf(handler).query_interface(handler, v3_component_handler2_iid, &second) == V3_OK &&
        second)
      handler2 = static_cast<v3_component_handler2**>(second);
  }
  return V3_OK;
}

// Only the view named "editor" exists. createEditorView gives null in a build without the editor
// library.
v3_plugin_view** VarnelVst3::createView(const char* name) {
  if (!name || std::strcmp(name, "editor") != 0) return nullptr;
  return createEditorView(*this);
}

// Only bus 0. Every channel from 0 to 15 maps a controller to the same parameter, so the channel
// plays no part in the id.
v3_result VarnelVst3::midiControllerAssignment(int32_t bus, int16_t channel, int16_t controller,
                                               v3_param_id* id) const {
  if (!id || bus != 0 || channel < 0 || channel > 15 || controller < 0 ||
      controller >= kV3MidiControllerCount)
    return V3_FALSE;
  *id = kMidiControllerParamBase + static_cast<v3_param_id>(controller);
  return V3_OK;
}

// ---------------------------------------------------------------------------
// The editor's side (UI thread).

void VarnelVst3::beginGesture(int index) {
  // Gestures apply only to the effect's own parameters. Without a handler there is nobody to tell.
  if (index < 0 || index >= Effect::kParameterCount || !handler) return;
  methodsOf(handler).begin_edit(handler, static_cast<v3_param_id>(index));
}

// The effect may adjust the value. The host is sent the value the effect kept, not the one the
// editor asked for.
void VarnelVst3::changeParameter(int index, float normalized) {
  if (index < 0 || index >= Effect::kParameterCount) return;
  effect_.setValue(index, normalized);
  const float value = effect_.value(index);
  // The host hears of this move from performEdit: the processor need not
  // report it again.
  hostValues.setKnown(index, value);
  if (handler) methodsOf(handler).perform_edit(handler, static_cast<v3_param_id>(index), value);
}

void VarnelVst3::endGesture(int index) {
  if (index < 0 || index >= Effect::kParameterCount || !handler) return;
  methodsOf(handler).end_edit(handler, static_cast<v3_param_id>(index));
}

// The host is told of the switch as one complete edit. While processing with a handler, that edit
// comes back through the processor's queue and applyChange switches the program at its sample.
// Otherwise it switches here.
void VarnelVst3::editorSelectProgram(int program) {
  if (program < 0 || program >= Effect::kProgramCount) return;
  const double value = static_cast<double>(program) / kProgramSteps;
  if (handler) {
    methodsOf(handler).begin_edit(handler, kProgramParamId);
    methodsOf(handler).perform_edit(handler, kProgramParamId, value);
    methodsOf(handler).end_edit(handler, kProgramParamId);
  }
  if (handler && processing.load(std::memory_order_acquire)) return;
  // Nothing would bring it back: the effect switches now, and the host,
  // told by the edit, hears of the program no second time.
  effect_.selectProgram(program);
  hostKnownProgram.store(static_cast<float>(value), relaxed);
}

// After a rename the host rereads parameter values and their texts, so the program list shows the
// new name. The session is marked dirty when the host offers that.
void VarnelVst3::editorRenameProgram(const char* name) {
  effect_.renameProgram(name);
  // The Program parameter's texts are the programs' names.
  if (handler) methodsOf(handler).restart_component(handler, V3_RESTART_PARAM_VALUES_CHANGED);
  if (handler2) methodsOf(handler2).set_dirty(handler2, 1);
}

// The session is marked dirty only when the effect reports that bindings changed and the host
// supports marking it.
void VarnelVst3::toggleLearn(int index) {
  // Cancelling a bound knob's learn removes its binding: the session changed.
  if (effect_.toggleLearn(index) && handler2) methodsOf(handler2).set_dirty(handler2, 1);
}

// exchange clears the flag, so each learned binding marks the session dirty once.
void VarnelVst3::reportLearnedBindings() {
  if (bindingsLearned.exchange(false, relaxed) && handler2)
    methodsOf(handler2).set_dirty(handler2, 1);
}

// ---------------------------------------------------------------------------
// Factory and entry points.

namespace {

// snprintf truncates to capacity - 1 characters and always terminates. A capacity of 0 writes
// nothing.
void copyText(char* to, size_t capacity, const char* from) {
  std::snprintf(to, capacity, "%s", from);
}

// Only class index 0 exists, matching the class count of 1 below.
v3_result classInfo(int32_t index, v3_class_info* info) {
  if (!info || index != 0) return V3_INVALID_ARG;
  *info = {};
  std::memcpy(info->class_id, kClassId, sizeof(v3_tuid));
  info->cardinality = kV3ManyInstances;
  copyText(info->category, sizeof info->category, kV3AudioEffectClass);
  copyText(info->name, sizeof info->name, kClassName);
  return V3_OK;
}

// Laid out as the host expects an interface: a pointer to an object whose first field points at
// the vtable.
struct Factory {
  const v3_plugin_factory_cpp* vtable;
};

// One object answers for the unknown interface and for factory versions 1, 2 and 3. The single
// vtable therefore holds the sections of all three.
v3_result V3_API factoryQuery(void* self, const v3_tuid iid, void** obj) {
  if (!obj) return V3_INVALID_ARG;
  *obj = nullptr;
  if (!iid) return V3_NO_INTERFACE;
  if (v3_tuid_match(iid, v3_funknown_iid) || v3_tuid_match(iid, v3_plugin_factory_iid) ||
      v3_tuid_match(iid, v3_plugin_factory_2_iid) || v3_tuid_match(iid, v3_plugin_factory_3_iid)) {
    *obj = self;
    return V3_OK;
  }
  return V3_NO_INTERFACE;
}

// The factory is static: references are not counted.
uint32_t V3_API factoryRef(void*) { return 1; }

// Sections in struct order: unknown, factory info, class count, class info and instance creation,
// then the version 2 and version 3 class info and host context.
constexpr v3_plugin_factory_cpp kFactoryVtable = {
    {factoryQuery, factoryRef, factoryRef},
    {
        [](void*, v3_factory_info* info) -> v3_result {
          // Reports the vendor and says that texts in class info 3 are UTF-16.
          if (!info) return V3_INVALID_ARG;
          *info = {};
          copyText(info->vendor, sizeof info->vendor, kVendor);
          info->flags = kV3FactoryUnicode;
          return V3_OK;
        },
        [](void*) -> int32_t { return 1; },
        [](void*, int32_t index, v3_class_info* info) { return classInfo(index, info); },
        [](void*, const v3_tuid cid, const v3_tuid iid, void** instance) -> v3_result {
          // Only our class id yields an instance. queryInterface adds a reference for the host on
          // success. The release that follows drops the one held here, so an unknown interface id
          // leaves nothing behind.
          if (!instance) return V3_INVALID_ARG;
          *instance = nullptr;
          if (!cid || !iid || !v3_tuid_match(cid, kClassId)) return V3_NO_INTERFACE;
          VarnelVst3* plugin = nullptr;
          try {
            plugin = new VarnelVst3();
          } catch (...) {
            return V3_NOMEM;  // no instance rather than an exception across the C interface
          }
          const v3_result result = plugin->queryInterface(iid, instance);
          plugin->release();  // the host's reference, if any, keeps it
          return result;
        },
    },
    {
        [](void*, int32_t index, v3_class_info_2* info) -> v3_result {
          // Class info 2 adds sub-categories, vendor, version and SDK version to what classInfo
          // gives.
          if (!info || index != 0) return V3_INVALID_ARG;
          *info = {};
          std::memcpy(info->class_id, kClassId, sizeof(v3_tuid));
          info->cardinality = kV3ManyInstances;
          copyText(info->category, sizeof info->category, kV3AudioEffectClass);
          copyText(info->name, sizeof info->name, kClassName);
          info->class_flags = 0;
          copyText(info->sub_categories, sizeof info->sub_categories, kSubCategories);
          copyText(info->vendor, sizeof info->vendor, kVendor);
          copyText(info->version, sizeof info->version, varnel::kVersionString);
          copyText(info->sdk_version, sizeof info->sdk_version, kV3SdkVersion);
          return V3_OK;
        },
    },
    {
        [](void*, int32_t index, v3_class_info_3* info) -> v3_result {
          // Class info 3 repeats that set with the name, vendor, version and SDK version in
          // UTF-16, each at most 63 units. Category and sub-categories stay 8-bit.
          if (!info || index != 0) return V3_INVALID_ARG;
          *info = {};
          std::memcpy(info->class_id, kClassId, sizeof(v3_tuid));
          info->cardinality = kV3ManyInstances;
          copyText(info->category, sizeof info->category, kV3AudioEffectClass);
          toUtf16(info->name, 64, kClassName);
          info->class_flags = 0;
          copyText(info->sub_categories, sizeof info->sub_categories, kSubCategories);
          toUtf16(info->vendor, 64, kVendor);
          toUtf16(info->version, 64, varnel::kVersionString);
          toUtf16(info->sdk_version, 64, kV3SdkVersion);
          return V3_OK;
        },
        // set_host_context: nothing of the host is needed at this level.
        [](void*, v3_funknown**) -> v3_result { return V3_OK; },
    },
};

// The one factory object. Its address is what every GetPluginFactory call returns.
Factory factory = {&kFactoryVtable};

}  // namespace
}  // namespace varnel::vst3

extern "C" {

// The static factory's address, recast to the pointer type the host expects. Calling it more than
// once yields the same object.
v3_plugin_factory** GetPluginFactory() {
  return reinterpret_cast<v3_plugin_factory**>(&varnel::vst3::factory);
}

// Nothing to set up or tear down: the effect keeps no module-wide resources
// beyond what each instance owns.
bool ModuleEntry(void*) { return true; }
// Returns true unconditionally; there is no module-wide state to release.
bool ModuleExit() { return true; }
}
