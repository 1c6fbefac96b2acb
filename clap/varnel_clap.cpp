// SPDX-License-Identifier: ISC
// The CLAP side of Varnel: entry, factory, descriptor, the plug-in's calls
// and its extensions (audio ports and their layouts, the MIDI note port,
// parameters, state; controller pages and the tail are in
// varnel_clap_workflow.cpp). See varnel_clap.h.
#include "clap/varnel_clap.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "clap/varnel_clap_gui.h"
#include "clap/varnel_clap_presets.h"
#include "formats/program_parameter.h"
#include "formats/state_blob.h"
#include "params/lattice2_parameter_manager.h"
#include "plugin/processing_fp_mode.h"
#include "varnel_version.h"

namespace varnel::clap {
namespace {

// Shorthand for atomic loads and stores whose order against other memory does not matter; the
// stores that publish work (active, the queue indexes) use release and acquire instead.
constexpr auto relaxed = std::memory_order_relaxed;

// CLAP reads the feature list up to its null entry, so the trailing nullptr must stay last.
const char* const kFeatures[] = {"audio-effect", "equalizer", "filter", "stereo", "mono", nullptr};

// The single descriptor: the factory returns it for index 0 and every instance points its desc at
// it. The three empty strings fill the URL slots that follow the vendor.
const clap_plugin_descriptor_t kDescriptor = {
    kVarnelClapVersion,
    kPluginId,
    "Varnel",
    "Quillon, Inc.",
    "",
    "",
    "",
    varnel::kVersionString,
    "Fourteen-band filter bank with wet and dry levels",
    const_cast<const char**>(kFeatures),
};

// ---------------------------------------------------------------------------
// Host extensions: fetched in init, each only when its table and every slot
// we call are present.

template <typename Table>
const Table* hostExtension(const clap_host_t* host, const char* id) {
  // A missing host or get_extension slot yields null, so each caller in init has only one pointer
  // to test.
  if (!host || !host->get_extension) return nullptr;
  // The cast takes the table to be the one the id names; init then checks each slot it will call
  // before keeping the pointer.
  return static_cast<const Table*>(host->get_extension(host, id));
}

using formats::ChannelLayout;
using formats::kChannelLayoutCount;
using formats::kChannelLayouts;

// Only a count of exactly 1 is reported as mono; every other count is reported as stereo.
const char* portType(uint32_t channels) {
  return channels == 1 ? CLAP_PORT_MONO : CLAP_PORT_STEREO;
}

// ---------------------------------------------------------------------------
// State: the shared state blob (formats/state_blob.h) under our magic.

// Streams may move fewer bytes than asked: loop until all have moved. A
// negative answer, a premature end, a zero write or an answer larger than
// the request is a failure.
bool writeAll(const clap_ostream_t* stream, const uint8_t* data, uint64_t size) {
  // A missing stream or write slot fails before any byte moves.
  if (!stream || !stream->write) return false;
  while (size > 0) {
    const int64_t n = stream->write(stream, data, size);
    // The n > size test keeps the unsigned size from wrapping. Example: asked for 100, the stream
    // writes 60, so the loop asks again for the remaining 40.
    if (n <= 0 || static_cast<uint64_t>(n) > size) return false;
    data += n;
    size -= static_cast<uint64_t>(n);
  }
  return true;
}

// Expects the stream and its read slot to be present already; readSavedState checks both before
// its first call.
bool readAll(const clap_istream_t* stream, uint8_t* data, uint64_t size) {
  while (size > 0) {
    const int64_t n = stream->read(stream, data, size);
    // A zero here means the stream ended before all the bytes arrived.
    if (n <= 0 || static_cast<uint64_t>(n) > size) return false;
    data += n;
    size -= static_cast<uint64_t>(n);
  }
  // A size of zero returns true without calling read.
  return true;
}

// ---------------------------------------------------------------------------
// Texts.

void copyText(char* to, uint32_t capacity, const char* from) {
  // snprintf with "%s" copies the text literally, truncating to capacity - 1 characters and
  // terminating; a capacity of zero leaves the buffer untouched.
  if (capacity == 0) return;
  std::snprintf(to, capacity, "%s", from);
}

using formats::skipBlanks;

// Parameter metadata from the parameter table.
const Lattice2ParameterManager& texts() { return Lattice2ParameterManager::shared(); }

}  // namespace

// ---------------------------------------------------------------------------
// The editor's event queue.

bool EditorEventQueue::push(const EditorEvent& event) {
  // Only the producer writes tail, so a relaxed load is enough. The unsigned difference stays
  // right across the 32-bit wrap: with t = 5 after wrapping and head 1019 slots behind, t - head
  // is 1024 and the queue counts as full, so the event is not stored.
  const uint32_t t = tail.load(relaxed);
  if (t - head.load(std::memory_order_acquire) == kCapacity) return false;
  // Because 1024 divides 2^32, t % kCapacity keeps naming the same slot sequence after the
  // counters wrap.
  slots[t % kCapacity] = event;
  // Release makes the slot's contents visible before the consumer's acquire load can see the new
  // tail.
  tail.store(t + 1, std::memory_order_release);
  return true;
}

bool EditorEventQueue::pop(EditorEvent* event) {
  // The consumer alone writes head; equal head and tail means the queue is empty and nothing is
  // copied.
  const uint32_t h = head.load(relaxed);
  if (h == tail.load(std::memory_order_acquire)) return false;
  *event = slots[h % kCapacity];
  // Release ensures the copy out of the slot is done before the producer can see the slot as free
  // and overwrite it.
  head.store(h + 1, std::memory_order_release);
  return true;
}

// Zeroes whatever output channels the host handed over, for a block the
// plug-in refuses.
static void silenceOutputs(const clap_process_t& p) {
  // Only 32-bit buffers are cleared; null port arrays, buffers and channel pointers are each
  // skipped, so a partly supplied block is silenced as far as it goes.
  if (!p.audio_outputs) return;
  for (uint32_t port = 0; port < p.audio_outputs_count; ++port) {
    const clap_audio_buffer_t& buffer = p.audio_outputs[port];
    if (!buffer.data32) continue;
    for (uint32_t c = 0; c < buffer.channel_count; ++c)
      if (buffer.data32[c]) std::memset(buffer.data32[c], 0, p.frames_count * sizeof(float));
  }
}

// ---------------------------------------------------------------------------
// Construction and life cycle.

VarnelClap::VarnelClap(const clap_host_t* host) : clapHost(host) {
  // Every callback recovers the instance through plugin_data, so it must point at this object
  // before the host sees the plugin.
  plugin.desc = &kDescriptor;
  plugin.plugin_data = this;
  plugin.init = [](const clap_plugin_t* p) { return from(p)->init(); };
  // Instances come from new in the factory; the host's destroy call is what deletes them.
  plugin.destroy = [](const clap_plugin_t* p) { delete from(p); };
  // The host's minimum and maximum frame counts are ignored; only the sample rate reaches
  // activate.
  plugin.activate = [](const clap_plugin_t* p, double rate, uint32_t, uint32_t) {
    return from(p)->activate(rate);
  };
  plugin.deactivate = [](const clap_plugin_t* p) { from(p)->deactivate(); };
  plugin.start_processing = [](const clap_plugin_t* p) { return from(p)->startProcessing(); };
  plugin.stop_processing = [](const clap_plugin_t* p) { from(p)->stopProcessing(); };
  // Hosts reset on transport jumps and before bounces: what plays next must
  // not depend on what played before.
  plugin.reset = [](const clap_plugin_t* p) { from(p)->effect().reset(); };
  plugin.process = [](const clap_plugin_t* p, const clap_process_t* process) {
    return from(p)->process(process);
  };
  plugin.get_extension = [](const clap_plugin_t* p, const char* id) -> const void* {
    return pluginExtension(p, id);
  };
  plugin.on_main_thread = [](const clap_plugin_t* p) { from(p)->onMainThread(); };

  // From here the effect reports parameter moves and learn outlines to setParameter and
  // highlightControl.
  effect_.setView(this);
}

VarnelClap::~VarnelClap() {
  // The editor goes first, while the effect can still reach this view; then the effect is detached
  // so no later callback lands on a dying object.
  destroyGui(*this);
  effect_.setView(nullptr);
}

// No check on plugin_data: the pointer must be one this class created.
VarnelClap* VarnelClap::from(const clap_plugin_t* plugin) {
  return static_cast<VarnelClap*>(plugin->plugin_data);
}

// Each host extension is kept only when every slot this code calls is present (rescan and
// request_flush for parameters, mark_dirty for state, both timer slots), so later code tests just
// the pointer. A host with none of them still initializes: the result is always true.
bool VarnelClap::init() {
  hostParamsExt = hostExtension<clap_host_params_t>(clapHost, CLAP_EXT_PARAMS);
  if (hostParamsExt && (!hostParamsExt->rescan || !hostParamsExt->request_flush))
    hostParamsExt = nullptr;
  hostStateExt = hostExtension<clap_host_state_t>(clapHost, CLAP_EXT_STATE);
  if (hostStateExt && !hostStateExt->mark_dirty) hostStateExt = nullptr;
  hostTimerExt = hostExtension<clap_host_timer_support_t>(clapHost, CLAP_EXT_TIMER_SUPPORT);
  if (hostTimerExt && (!hostTimerExt->register_timer || !hostTimerExt->unregister_timer))
    hostTimerExt = nullptr;
  tailReporter.init(clapHost);
  return true;
}

bool VarnelClap::activate(double sampleRate) {
  // A second activate without deactivate is refused rather than preparing the effect again.
  if (active.load(relaxed)) return false;
  // The !(x > 0) form also catches NaN, which fails every comparison; zero, negatives, infinity
  // and rates above 1e7 are refused too.
  if (!(sampleRate > 0.0) || !std::isfinite(sampleRate) || sampleRate > 1e7) return false;
  // The layout cannot change now: selectLayout refuses while active, so these channel counts hold
  // until deactivate.
  const ChannelLayout& chosen = kChannelLayouts[layout.load(relaxed)];
  effect_.prepare(static_cast<float>(sampleRate), chosen.inputs, chosen.outputs);
  tailReporter.activate(effect_);
  // Release publishes the prepared effect to the audio thread, whose process call loads active
  // with acquire.
  active.store(true, std::memory_order_release);
  return true;
}

// The effect keeps its preparation; process simply refuses blocks until the next activate.
void VarnelClap::deactivate() { active.store(false, std::memory_order_release); }

// Processing needs no preparation beyond activate. A host that calls process
// while active without start_processing is served all the same; only
// activation decides.
bool VarnelClap::startProcessing() { return active.load(std::memory_order_acquire); }

void VarnelClap::stopProcessing() {}

void VarnelClap::onMainThread() {
  // exchange clears the flag even without the state extension, so bindings made before are never
  // reported late; several bindings between callbacks produce one mark_dirty.
  if (bindingsChanged.exchange(false) && hostStateExt) hostStateExt->mark_dirty(clapHost);
}

// ---------------------------------------------------------------------------
// Processing: the block is rendered in pieces between event times, so each
// event acts at its own sample and nothing before it changes.

clap_process_status VarnelClap::process(const clap_process_t* p) {
  // Before activate or after deactivate the host is wrong: refuse.
  if (!p || !active.load(std::memory_order_acquire)) return CLAP_PROCESS_ERROR;
  // Events become parameter values here too, so the whole call, not only
  // the effect's processing, runs in the effect's own mode.
  const ProcessingFpMode fpMode(effect_.flushesSubnormals());
  // Both a count and a pointer are required on each side; without them the renderer gets null
  // buffers and zero channels. Only port 0 and its 32-bit data are used.
  const bool buses = p->audio_inputs_count >= 1 && p->audio_outputs_count >= 1 && p->audio_inputs &&
                     p->audio_outputs;
  const clap_audio_buffer_t* input = buses ? &p->audio_inputs[0] : nullptr;
  const clap_audio_buffer_t* output = buses ? &p->audio_outputs[0] : nullptr;
  formats::BlockRenderer block(effect_, kChannelLayouts[layout.load(relaxed)],
                               input ? input->data32 : nullptr, input ? input->channel_count : 0,
                               output ? output->data32 : nullptr,
                               output ? output->channel_count : 0, p->frames_count);
  // Rendering happens inside handleEvents, piece by piece between event times, and finishes there.
  handleEvents(p->in_events, p->out_events, block);
  // Runs after all events, so it sees the effect with every change from this block applied.
  tailReporter.check(effect_);
  // A block the renderer refused leaves whatever the host provided in the outputs, so they are
  // zeroed before reporting the error.
  if (!block.valid()) {
    silenceOutputs(*p);
    return CLAP_PROCESS_ERROR;
  }
  return CLAP_PROCESS_CONTINUE;
}

// Outside processing: the events act, no audio is rendered.
void VarnelClap::flush(const clap_input_events_t* in, const clap_output_events_t* out) {
  // No buffers and zero frames: events are applied and reported, and the layout passed only fills
  // the renderer's argument.
  formats::BlockRenderer none(effect_, kChannelLayouts[0], nullptr, 0, nullptr, 0, 0);
  handleEvents(in, out, none);
}

void VarnelClap::handleEvents(const clap_input_events_t* in, const clap_output_events_t* out,
                              formats::BlockRenderer& block) {
  // Editor moves are drained and reported first, and then moves the effect made since the last
  // call, all stamped at time 0, before the host's own events.
  reportEditorEvents(out);
  reportChanges(out, 0);
  // A missing event list or slot counts as no events, so the block is still rendered whole by
  // finish.
  const uint32_t count = in && in->size && in->get ? in->size(in) : 0;
  for (uint32_t e = 0; e < count; ++e) {
    const clap_event_header_t* event = in->get(in, e);
    if (!event) continue;
    // Audio before the event is rendered with the old settings; the reports that follow are
    // stamped with the time renderUntil returns, not the event's own.
    const uint32_t time = block.renderUntil(event->time);
    applyEvent(event);
    reportChanges(out, time);
  }
  // Renders whatever remains of the block after the last event.
  block.finish();
}

void VarnelClap::applyEvent(const clap_event_header_t* event) {
  // Only core events are understood; other spaces pass without effect.
  if (event->space_id != CLAP_CORE_EVENT_SPACE_ID) return;
  switch (event->type) {
    case CLAP_EVENT_PARAM_VALUE: {
      // A header claiming a shorter size than the full struct is ignored, so the cast below never
      // reads past the event.
      if (event->size < sizeof(clap_event_param_value_t)) return;
      const auto* change = reinterpret_cast<const clap_event_param_value_t*>(event);
      // Ids 0..kParameterCount-1 are effect parameters, then Program, then Bypass; ids above
      // Bypass fall through every branch and are ignored.
      if (change->param_id == kProgramParamId) {
        applyProgram(change->value);
      } else if (change->param_id == kBypassParamId) {
        // Any value of 0.5 or more bypasses.
        effect_.setBypass(change->value >= 0.5);
      } else if (change->param_id < kProgramParamId) {
        const auto index = static_cast<int>(change->param_id);
        const double v = change->value;
        // Values above 1 are cut to 1 before reaching the effect.
        effect_.setValue(index, static_cast<float>(v > 1.0 ? 1.0 : v));
        // The effect's resulting value is recorded as the one the host knows, so reportChanges
        // does not send the host's own change back.
        hostValues.setKnown(index, effect_.value(index));
      }
      return;
    }
    case CLAP_EVENT_MIDI: {
      if (event->size < sizeof(clap_event_midi_t)) return;
      const auto* midi = reinterpret_cast<const clap_event_midi_t*>(event);
      // Only note port 0 is offered, and only control changes (status 0xB0 on any channel, the low
      // nibble masked) are acted on.
      if (midi->port_index != 0 || (midi->data[0] & 0xF0) != 0xB0) return;
      const bool wasLearning = effect_.isLearning();
      effect_.controlChange(midi->data[1], midi->data[2]);
      // Learning ending on this message means this controller was just bound.
      if (wasLearning && !effect_.isLearning()) {
        // A controller was bound: the session changed beyond the parameter
        // values, which the host hears of on the main thread.
        bindingsChanged.store(true);
        // request_callback makes the host call on_main_thread, where onMainThread marks the state
        // dirty.
        if (clapHost && clapHost->request_callback) clapHost->request_callback(clapHost);
      }
      return;
    }
    default:
      return;
  }
}

void VarnelClap::applyProgram(double value) {
  // NaN and infinities change nothing.
  if (!std::isfinite(value)) return;
  // Clamped to the program range, then truncated: 2.7 selects program 2, -3 selects 0.
  const int program = static_cast<int>(std::clamp(value, 0.0, Effect::kProgramCount - 1.0));
  // A repeat of the current program does not select it again.
  if (program != effect_.program()) effect_.selectProgram(program);
  // Recorded as known so reportChanges does not echo the host's own program change.
  hostKnownProgram.store(static_cast<float>(program), relaxed);
}

void VarnelClap::reportEditorEvents(const clap_output_events_t* out) {
  EditorEvent event;
  while (editorEvents.pop(&event)) {
    // A Program value from editorSelectProgram is applied here, on the thread reading the queue,
    // as a host change would be; other values were already set in the effect by changeParameter.
    if (event.kind == EditorEvent::kValue && event.index == kProgramParamId) {
      applyProgram(event.value);
    } else if (event.kind == EditorEvent::kValue) {
      hostValues.setKnown(event.index, event.value);
      hostValues.markMoved(event.index);
    }
    // Without an output queue the events still act but the host hears nothing of them.
    if (!out || !out->try_push) continue;
    if (event.kind == EditorEvent::kValue) {
      clap_event_param_value_t value = {};
      // Time 0 and the live flag, without DONT_RECORD: the editor's moves are for the host to
      // record.
      value.header = {sizeof value, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE,
                      CLAP_EVENT_IS_LIVE};
      value.param_id = event.index;
      // -1 in these four fields means the value applies to every note, port, channel and key.
      value.note_id = -1;
      value.port_index = -1;
      value.channel = -1;
      value.key = -1;
      value.value = event.value;
      out->try_push(out, &value.header);
    } else {
      clap_event_param_gesture_t gesture = {};
      gesture.header = {
          sizeof gesture, 0, CLAP_CORE_EVENT_SPACE_ID,
          static_cast<uint16_t>(event.kind == EditorEvent::kBegin ? CLAP_EVENT_PARAM_GESTURE_BEGIN
                                                                  : CLAP_EVENT_PARAM_GESTURE_END),
          CLAP_EVENT_IS_LIVE};
      gesture.param_id = event.index;
      out->try_push(out, &gesture.header);
    }
  }
}

void VarnelClap::reportChanges(const clap_output_events_t* out, uint32_t time) {
  const auto report = [&](clap_id id, float value) {
    // Reports are dropped when the host gave no output queue.
    if (!out || !out->try_push) return;
    clap_event_param_value_t event = {};
    // Moves the plug-in made itself (MIDI controllers, program changes,
    // loaded state): the host shows them but does not record them.
    event.header = {sizeof event, time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE,
                    CLAP_EVENT_DONT_RECORD};
    event.param_id = id;
    event.note_id = -1;
    event.port_index = -1;
    event.channel = -1;
    event.key = -1;
    event.value = value;
    out->try_push(out, &event.header);
  };
  const float program = static_cast<float>(effect_.program());
  // The known program is updated before the report so the change is sent once.
  if (hostKnownProgram.load(relaxed) != program) {
    hostKnownProgram.store(program, relaxed);
    report(kProgramParamId, program);
  }
  // reportMoved calls back once for each parameter it holds as moved, with the value to send.
  hostValues.reportMoved(
      effect_, [&](int index, float value) { report(static_cast<clap_id>(index), value); });
}

// ---------------------------------------------------------------------------
// The editor's side (UI thread).

void VarnelClap::beginGesture(int index) {
  // The index is checked before it narrows to the event's uint8_t.
  if (index < 0 || index >= Effect::kParameterCount) return;
  // push returns false on a full queue; the event is then not queued.
  editorEvents.push({EditorEvent::kBegin, static_cast<uint8_t>(index), 0.0f});
  // request_flush asks the host to run flush or process, which drains the queue.
  if (hostParamsExt) hostParamsExt->request_flush(clapHost);
}

void VarnelClap::changeParameter(int index, float normalized) {
  if (index < 0 || index >= Effect::kParameterCount) return;
  // The effect takes the value at once on the UI thread; the queued value is the one the effect
  // then holds.
  effect_.setValue(index, normalized);
  editorEvents.push({EditorEvent::kValue, static_cast<uint8_t>(index), effect_.value(index)});
  if (hostParamsExt) hostParamsExt->request_flush(clapHost);
}

void VarnelClap::endGesture(int index) {
  if (index < 0 || index >= Effect::kParameterCount) return;
  editorEvents.push({EditorEvent::kEnd, static_cast<uint8_t>(index), 0.0f});
  if (hostParamsExt) hostParamsExt->request_flush(clapHost);
}

void VarnelClap::editorSelectProgram(int program) {
  // Out-of-range programs are ignored before anything is queued.
  if (program < 0 || program >= Effect::kProgramCount) return;
  // A host without the parameters extension has nothing to hear: at once.
  if (!hostParamsExt) {
    effect_.selectProgram(program);
    return;
  }
  // The Program id fits the event's uint8_t index.
  constexpr auto id = static_cast<uint8_t>(kProgramParamId);
  // Begin, value and end reach the host as one gesture; applyProgram runs when reportEditorEvents
  // reads the value.
  editorEvents.push({EditorEvent::kBegin, id, 0.0f});
  editorEvents.push({EditorEvent::kValue, id, static_cast<float>(program)});
  editorEvents.push({EditorEvent::kEnd, id, 0.0f});
  hostParamsExt->request_flush(clapHost);
}

void VarnelClap::editorRenameProgram(const char* name) {
  // Names are part of the saved state, hence the mark_dirty below.
  effect_.renameProgram(name);
  // The Program parameter's texts are the programs' names.
  if (hostParamsExt) hostParamsExt->rescan(clapHost, CLAP_PARAM_RESCAN_TEXT);
  if (hostStateExt) hostStateExt->mark_dirty(clapHost);
}

void VarnelClap::toggleLearn(int index) {
  // The state is marked dirty only when toggleLearn returns true.
  if (effect_.toggleLearn(index) && hostStateExt) hostStateExt->mark_dirty(clapHost);
}

void VarnelClap::setParameter(int index, float value) {
  // May run on the audio thread: marking the move lets the next reportChanges tell the host, and
  // the editor is updated with the value.
  hostValues.markMoved(index);
  guiParameterChanged(*this, index, value);
}

// Forwarded to the editor; the build without one ignores it.
void VarnelClap::highlightControl(int index, bool on) { guiHighlight(*this, index, on); }

// ---------------------------------------------------------------------------
// Audio ports and layouts (main thread).

uint32_t VarnelClap::audioPortCount(bool) const { return 1; }

bool VarnelClap::audioPortInfo(uint32_t index, bool isInput, clap_audio_port_info_t* info) const {
  // Exactly one port per direction, index 0.
  if (index != 0 || !info) return false;
  const ChannelLayout& chosen = kChannelLayouts[layout.load(relaxed)];
  const uint32_t channels = isInput ? chosen.inputs : chosen.outputs;
  *info = {};
  info->id = 0;
  copyText(info->name, sizeof info->name, isInput ? "Input" : "Output");
  info->flags = CLAP_AUDIO_PORT_IS_MAIN;
  info->channel_count = channels;
  info->port_type = portType(channels);
  // Id 0 names the paired port in the other direction; only layouts with equal input and output
  // counts are offered in place, so one with differing counts gets CLAP_INVALID_ID.
  info->in_place_pair = chosen.inputs == chosen.outputs ? 0 : CLAP_INVALID_ID;
  return true;
}

bool VarnelClap::selectLayout(clap_id id) {
  // Out-of-range ids are refused, and so is any change while active: the host must deactivate
  // first, and activate then prepares the effect with the new counts.
  if (id >= static_cast<clap_id>(kChannelLayoutCount) || active.load(std::memory_order_acquire))
    return false;
  layout.store(id, relaxed);
  // The effect takes the new channel counts now, ahead of activation.
  effect_.setChannels(kChannelLayouts[id].inputs, kChannelLayouts[id].outputs);
  return true;
}

// ---------------------------------------------------------------------------
// Parameters. Values are the effect's normalized 0..1 values; hosts show the
// text value_to_text gives. The program selector counts programs.

bool VarnelClap::paramInfo(uint32_t index, clap_param_info_t* info) const {
  // A parameter's id is its index, so paramInfo and the id checks elsewhere agree.
  if (index >= kParamCount || !info) return false;
  *info = {};
  info->id = index;
  if (index == kProgramParamId) {
    // Stepped and shown as a list, from 0 to kProgramSteps; the host cannot automate it.
    info->flags = CLAP_PARAM_IS_STEPPED | kClapParamIsEnum;
    copyText(info->name, sizeof info->name, formats::kProgramParameterName);
    info->min_value = 0.0;
    info->max_value = formats::kProgramSteps;
    info->default_value = 0.0;
    return true;
  }
  if (index == kBypassParamId) {
    info->flags = CLAP_PARAM_IS_BYPASS | CLAP_PARAM_IS_STEPPED | CLAP_PARAM_IS_AUTOMATABLE;
    copyText(info->name, sizeof info->name, formats::kBypassParameterName);
    info->min_value = 0.0;
    info->max_value = 1.0;
    info->default_value = 0.0;
    return true;
  }
  const int i = static_cast<int>(index);
  info->flags = CLAP_PARAM_IS_AUTOMATABLE;
  // The long name with its leading blanks skipped, as skipBlanks gives it.
  copyText(info->name, sizeof info->name, skipBlanks(texts().getLongName(i).c_str()));
  copyText(info->module, sizeof info->module,
           varnel::kParameters[i].group == varnel::ParameterGroup::kMix ? "Mix" : "Bands");
  info->min_value = 0.0;
  info->max_value = 1.0;
  // The default is stored as a plain value and turned into the 0..1 range hosts see.
  info->default_value = texts().plainToNormalized(i, texts().getDefault(i));
  return true;
}

bool VarnelClap::paramValue(clap_id id, double* value) const {
  if (!value) return false;
  if (id == kProgramParamId) {
    *value = effect_.program();
    return true;
  }
  if (id == kBypassParamId) {
    *value = effect_.isBypassed() ? 1.0 : 0.0;
    return true;
  }
  // Ids past Bypass are unknown.
  if (id >= kProgramParamId) return false;
  *value = effect_.value(static_cast<int>(id));
  return true;
}

bool VarnelClap::valueToText(clap_id id, double value, char* text, uint32_t capacity) const {
  // A NaN or infinite value has no text, so the call fails.
  if (!text || capacity == 0 || !std::isfinite(value)) return false;
  if (id == kProgramParamId) {
    // Clamped to 0..kProgramSteps and truncated before the name is looked up.
    formats::programText(effect_,
                         static_cast<int>(std::clamp(value, 0.0, double{formats::kProgramSteps})),
                         text, capacity);
    return true;
  }
  if (id == kBypassParamId) {
    copyText(text, capacity, formats::bypassText(value >= 0.5));
    return true;
  }
  if (id >= kProgramParamId) return false;
  // The same texts the VST build shows: its display, then its label.
  formats::valueText(static_cast<int>(id), static_cast<float>(std::clamp(value, 0.0, 1.0)), true,
                     text, capacity);
  return true;
}

bool VarnelClap::textToValue(clap_id id, const char* text, double* value) const {
  if (!text || !value) return false;
  if (id == kProgramParamId) {
    const std::optional<int> program = formats::parseProgram(effect_, text);
    // Text naming no program fails, so the host keeps the old value.
    if (!program) return false;
    *value = *program;
    return true;
  }
  if (id == kBypassParamId) {
    const std::optional<bool> on = formats::parseBypass(text);
    if (!on) return false;
    *value = *on ? 1.0 : 0.0;
    return true;
  }
  if (id >= kProgramParamId) return false;
  float normalized = 0.0f;
  // Other parameters parse through the effect, which yields a normalized 0..1 value.
  if (!Effect::parseText(static_cast<int>(id), text, &normalized)) return false;
  *value = normalized;
  return true;
}

// ---------------------------------------------------------------------------
// State (main thread).

bool VarnelClap::saveState(const clap_ostream_t* stream) {
  formats::StateBytes state;
  // The full StateBytes buffer is filled and written, sizeof state bytes in all.
  formats::writeState(effect_, kStateMagic, state);
  return writeAll(stream, state, sizeof state);
}

std::span<const uint8_t> readSavedState(const clap_istream_t* stream, formats::StateBytes& state) {
  // A missing stream or read slot is not a state.
  if (!stream || !stream->read) return {};
  // The header says which version, and so how much follows.
  if (!readAll(stream, state, formats::kStateHeaderSize)) return {};
  // Zero means the header is not ours or names no known version.
  const size_t size = formats::stateSize(state, kStateMagic);
  // Only the rest after the header is read, so the header bytes already in the buffer stay in
  // place.
  if (size == 0 ||
      !readAll(stream, state + formats::kStateHeaderSize, size - formats::kStateHeaderSize))
    return {};
  // Anything after our state means it is not ours.
  uint8_t extra;
  // A one-byte probe: if the stream still has data, the state is refused whole.
  if (stream->read(stream, &extra, 1) > 0) return {};
  const std::span<const uint8_t> whole(state, size);
  // The magic and header alone are not enough; the whole span is validated before use.
  return formats::isValidState(whole, kStateMagic) ? whole : std::span<const uint8_t>();
}

bool VarnelClap::loadState(const clap_istream_t* stream) {
  formats::StateBytes bytes;
  const std::span<const uint8_t> state = readSavedState(stream, bytes);
  // Nothing is applied unless the whole state was read and validated first.
  if (state.empty() || !formats::applyState(effect_, state)) return false;
  // Values and program names may both have changed, so hosts are asked to reread both.
  if (hostParamsExt)
    hostParamsExt->rescan(clapHost, CLAP_PARAM_RESCAN_VALUES | CLAP_PARAM_RESCAN_TEXT);
  return true;
}

// ---------------------------------------------------------------------------
// Extension tables.

namespace {

// One port per direction; the channel counts come from the chosen layout.
const clap_plugin_audio_ports_t kAudioPorts = {
    [](const clap_plugin_t* p, bool isInput) {
      return VarnelClap::from(p)->audioPortCount(isInput);
    },
    [](const clap_plugin_t* p, uint32_t index, bool isInput, clap_audio_port_info_t* info) {
      return VarnelClap::from(p)->audioPortInfo(index, isInput, info);
    },
};

// One configuration per entry of kChannelLayouts, its id the index that selectLayout takes.
const clap_plugin_audio_ports_config_t kAudioPortsConfig = {
    [](const clap_plugin_t*) { return static_cast<uint32_t>(kChannelLayoutCount); },
    [](const clap_plugin_t*, uint32_t index, clap_audio_ports_config_t* config) {
      if (index >= static_cast<uint32_t>(kChannelLayoutCount) || !config) return false;
      const ChannelLayout& l = kChannelLayouts[index];
      *config = {};
      config->id = index;
      copyText(config->name, sizeof config->name, l.name);
      config->input_port_count = 1;
      config->output_port_count = 1;
      config->has_main_input = true;
      config->main_input_channel_count = l.inputs;
      config->main_input_port_type = portType(l.inputs);
      config->has_main_output = true;
      config->main_output_channel_count = l.outputs;
      config->main_output_port_type = portType(l.outputs);
      return true;
    },
    [](const clap_plugin_t* p, clap_id id) { return VarnelClap::from(p)->selectLayout(id); },
};

// One MIDI input port, index 0, matching the port applyEvent accepts.
const clap_plugin_note_ports_t kNotePorts = {
    [](const clap_plugin_t*, bool isInput) -> uint32_t { return isInput ? 1 : 0; },
    [](const clap_plugin_t*, uint32_t index, bool isInput, clap_note_port_info_t* info) {
      if (index != 0 || !isInput || !info) return false;
      *info = {};
      info->id = 0;
      info->supported_dialects = CLAP_NOTE_DIALECT_MIDI;
      info->preferred_dialect = CLAP_NOTE_DIALECT_MIDI;
      copyText(info->name, sizeof info->name, "MIDI In");
      return true;
    },
};

// Slots in CLAP's order: count, info, value, value to text, text to value, flush.
const clap_plugin_params_t kParams = {
    [](const clap_plugin_t*) { return kParamCount; },
    [](const clap_plugin_t* p, uint32_t index, clap_param_info_t* info) {
      return VarnelClap::from(p)->paramInfo(index, info);
    },
    [](const clap_plugin_t* p, clap_id id, double* value) {
      return VarnelClap::from(p)->paramValue(id, value);
    },
    [](const clap_plugin_t* p, clap_id id, double value, char* text, uint32_t capacity) {
      return VarnelClap::from(p)->valueToText(id, value, text, capacity);
    },
    [](const clap_plugin_t* p, clap_id id, const char* text, double* value) {
      return VarnelClap::from(p)->textToValue(id, text, value);
    },
    [](const clap_plugin_t* p, const clap_input_events_t* in, const clap_output_events_t* out) {
      VarnelClap::from(p)->flush(in, out);
    },
};

// Save and load, run on the main thread.
const clap_plugin_state_t kState = {
    [](const clap_plugin_t* p, const clap_ostream_t* stream) {
      return VarnelClap::from(p)->saveState(stream);
    },
    [](const clap_plugin_t* p, const clap_istream_t* stream) {
      return VarnelClap::from(p)->loadState(stream);
    },
};

}  // namespace

// Own tables first, then the workflow and preset tables, then the editor's; the build without one
// returns null from guiExtension.
const void* pluginExtension(const clap_plugin_t* plugin, const char* id) {
  // A null id matches nothing.
  if (!id) return nullptr;
  if (std::strcmp(id, CLAP_EXT_AUDIO_PORTS) == 0) return &kAudioPorts;
  if (std::strcmp(id, kClapExtAudioPortsConfig) == 0) return &kAudioPortsConfig;
  if (std::strcmp(id, CLAP_EXT_NOTE_PORTS) == 0) return &kNotePorts;
  if (std::strcmp(id, CLAP_EXT_PARAMS) == 0) return &kParams;
  if (std::strcmp(id, CLAP_EXT_STATE) == 0) return &kState;
  if (const void* workflow = workflowExtension(plugin, id)) return workflow;
  if (const void* presets = presetExtension(id)) return presets;
  return guiExtension(plugin, id);
}

// ---------------------------------------------------------------------------
// Entry and factory.

namespace {

// Counts entry init calls against deinit ones; no other state is set up.
std::mutex initMutex;
int initCount = 0;

bool entryInit(const char*) {
  // Repeated init/deinit pairs are allowed; there is nothing to set up.
  std::lock_guard<std::mutex> lock(initMutex);
  ++initCount;
  return true;
}

void entryDeinit() {
  std::lock_guard<std::mutex> lock(initMutex);
  // An extra deinit never takes the count below zero.
  if (initCount > 0) --initCount;
}

// A factory with one plug-in: count, descriptor by index, create by id.
const clap_plugin_factory_t kFactory = {
    [](const clap_plugin_factory_t*) -> uint32_t { return 1; },
    [](const clap_plugin_factory_t*, uint32_t index) -> const clap_plugin_descriptor_t* {
      return index == 0 ? &kDescriptor : nullptr;
    },
    [](const clap_plugin_factory_t*, const clap_host_t* host,
       const char* id) -> const clap_plugin_t* {
      // Only this plug-in's id is created; a missing host or id yields no instance.
      if (!host || !id || std::strcmp(id, kPluginId) != 0) return nullptr;
      // Hosts below CLAP 1.x are refused.
      if (host->clap_version.major < 1) return nullptr;
      try {
        // The instance lives until the host calls destroy, whose callback deletes it.
        return (new VarnelClap(host))->clapPlugin();
      } catch (...) {
        return nullptr;  // out of memory: no instance rather than an exception
      }
    },
};

// Other factory ids go to preset discovery, which answers for its own.
const void* entryFactory(const char* id) {
  if (id && std::strcmp(id, CLAP_PLUGIN_FACTORY_ID) == 0) return &kFactory;
  return presetDiscoveryFactory(id);
}

}  // namespace

}  // namespace varnel::clap

// The exported symbol hosts look up first; it ties the three entry functions to the CLAP version.
extern "C" CLAP_EXPORT const clap_plugin_entry_t clap_entry = {
    kVarnelClapVersion,
    varnel::clap::entryInit,
    varnel::clap::entryDeinit,
    varnel::clap::entryFactory,
};
