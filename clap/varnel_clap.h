// SPDX-License-Identifier: ISC
// Varnel as a CLAP plug-in: a thin adapter that owns one varnel::Effect and
// maps the CLAP calls onto it. Everything the effect does (signal chain,
// parameters, programs, state, MIDI learn) stays in the effect; this
// class only translates, splits blocks at event times and carries values
// between the host's threads.
#pragma once

#include <atomic>
#include <cstdint>

#include "clap/clap_abi.h"
#include "clap/varnel_clap_workflow.h"
#include "formats/block_renderer.h"
#include "formats/host_values.h"
#include "formats/layouts.h"
#include "formats/state_blob.h"
#include "plugin/effect.h"
#include "plugin/lattice2_view.h"

namespace varnel::clap {

inline constexpr char kPluginId[] = "com.quillon.varnel";
// Parameter ids are the effect's parameter indexes 0..16; the program
// selector follows them.
inline constexpr clap_id kProgramParamId = Effect::kParameterCount;
// The host's bypass (0 or 1), after the program selector.
inline constexpr clap_id kBypassParamId = kProgramParamId + 1;
inline constexpr uint32_t kParamCount = Effect::kParameterCount + 2;

// Parameter moves the editor makes on the UI thread, handed to the audio
// thread (or to flush) to be reported to the host as events.
struct EditorEvent {
  enum Kind : uint8_t { kBegin, kValue, kEnd } kind;
  uint8_t index;
  float value;
};

// Single-producer (UI thread), single-consumer (whoever runs process or
// flush) queue of fixed capacity; neither side allocates or blocks.
class EditorEventQueue {
 public:
  bool push(const EditorEvent& event);
  bool pop(EditorEvent* event);

 private:
  static constexpr uint32_t kCapacity = 1024;  // a power of two
  EditorEvent slots[kCapacity] = {};
  std::atomic<uint32_t> head{0};  // next slot to read
  std::atomic<uint32_t> tail{0};  // next slot to write
};

class ClapGui;

class VarnelClap final : public Lattice2View {
 public:
  explicit VarnelClap(const clap_host_t* host);
  ~VarnelClap();

  const clap_plugin_t* clapPlugin() const { return &plugin; }
  static VarnelClap* from(const clap_plugin_t* plugin);

  Effect& effect() { return effect_; }
  const clap_host_t* host() const { return clapHost; }
  const clap_host_params_t* hostParams() const { return hostParamsExt; }
  const clap_host_timer_support_t* hostTimers() const { return hostTimerExt; }

  // What the editor asks of the plug-in (UI thread).
  void beginGesture(int index);
  void changeParameter(int index, float normalized);
  void endGesture(int index);
  void toggleLearn(int index);
  // A program the editor chose: a gesture on the Program parameter through
  // the same queue, the program applied where the queue is read, as the
  // host's own change is. Renaming tells the host the texts and the
  // session changed.
  void editorSelectProgram(int program);
  void editorRenameProgram(const char* name);

  // Lattice2View: the effect reports every parameter move and learn
  // outline here, possibly on the audio thread. Only atomics are touched.
  void setParameter(int index, float value) override;
  void highlightControl(int index, bool on) override;

  // The plug-in's calls, public for the C trampolines in the source file.
  bool init();
  bool activate(double sampleRate);
  void deactivate();
  bool startProcessing();
  void stopProcessing();
  clap_process_status process(const clap_process_t* process);
  void onMainThread();

  uint32_t audioPortCount(bool isInput) const;
  bool audioPortInfo(uint32_t index, bool isInput, clap_audio_port_info_t* info) const;
  bool selectLayout(clap_id id);

  bool paramInfo(uint32_t index, clap_param_info_t* info) const;
  bool paramValue(clap_id id, double* value) const;
  bool valueToText(clap_id id, double value, char* text, uint32_t capacity) const;
  bool textToValue(clap_id id, const char* text, double* value) const;
  void flush(const clap_input_events_t* in, const clap_output_events_t* out);

  bool saveState(const clap_ostream_t* stream);
  bool loadState(const clap_istream_t* stream);

  // The editor's state while the host has a GUI created (clap_gui.cpp).
  std::atomic<ClapGui*>& guiState() { return editorGui; }
  bool isActive() const { return active.load(std::memory_order_acquire); }

 private:
  // Applies one input event at its place in the block; unknown kinds and
  // ids are ignored.
  void applyEvent(const clap_event_header_t* event);
  void applyProgram(double value);
  // Tells the host about parameter values it has not heard of yet (MIDI
  // moves, program changes, state loads), as events at `time`.
  void reportChanges(const clap_output_events_t* out, uint32_t time);
  void reportEditorEvents(const clap_output_events_t* out);
  void handleEvents(const clap_input_events_t* in, const clap_output_events_t* out,
                    formats::BlockRenderer& block);

  clap_plugin_t plugin;
  const clap_host_t* clapHost;
  const clap_host_params_t* hostParamsExt = nullptr;
  const clap_host_state_t* hostStateExt = nullptr;
  const clap_host_timer_support_t* hostTimerExt = nullptr;

  Effect effect_;

  std::atomic<bool> active{false};
  // The chosen port layout: its audio-ports-config id is its index in
  // formats::kChannelLayouts.
  std::atomic<clap_id> layout{formats::kStereoLayout};
  // Values the host was last told of (or told us), and the program number
  // it knows. Read and written by process/flush only.
  formats::HostValues hostValues{effect_};
  std::atomic<float> hostKnownProgram{0.0f};
  // Set when learning bound a controller: the host is told the state is
  // dirty on the main thread.
  std::atomic<bool> bindingsChanged{false};
  EditorEventQueue editorEvents;
  TailReporter tailReporter;
  // Made at the first gui.create, deleted with the plug-in; read by the
  // effect's hand-overs on any thread.
  std::atomic<ClapGui*> editorGui{nullptr};
};

// The magic of the state the plug-in saves with the host.
inline constexpr formats::StateMagic kStateMagic = {'V', 'R', 'N', 'L'};
// Reads one whole saved state of any version from the stream (all of it:
// anything after it means it is not ours); empty when it is none.
std::span<const uint8_t> readSavedState(const clap_istream_t* stream, formats::StateBytes& state);

// The plug-in's extension tables by id (null for ids it does not know).
const void* pluginExtension(const clap_plugin_t* plugin, const char* id);

}  // namespace varnel::clap

extern "C" const clap_plugin_entry_t clap_entry;
