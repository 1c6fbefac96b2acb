// SPDX-License-Identifier: ISC
// Varnel as a VST 3 plug-in: a thin adapter that owns one varnel::Effect and
// answers the host through the component, audio processor, edit controller,
// MIDI mapping and unit info interfaces of one object (a "single component" effect:
// the controller is the component itself, so both always see the same
// effect and need no messages between them). Everything the effect does
// stays in the effect; this class translates, splits blocks at parameter
// points and carries values between the host's threads.
#pragma once

#include <atomic>
#include <cstdint>
#include <span>

#include "formats/host_values.h"
#include "formats/layouts.h"
#include "formats/state_blob.h"
#include "plugin/effect.h"
#include "plugin/lattice2_view.h"
#include "vst3/vst3_abi.h"

class EditorController;

namespace varnel::vst3 {

// The class id hosts store in their sessions: never change it.
inline constexpr v3_tuid kClassId = V3_ID(0x0D019EF0, 0xB8B746A4, 0xA6507E3F, 0xAD3EC8C9);
inline constexpr char kClassName[] = "Varnel";
inline constexpr char kVendor[] = "Quillon, Inc.";
inline constexpr char kSubCategories[] = "Fx|EQ|Filter";

// Parameter ids are the effect's parameter indexes 0..16, so hosts that
// number what they show in list order give every control its VST number;
// the program selector follows them.
inline constexpr v3_param_id kProgramParamId = Effect::kParameterCount;
// The host's bypass (kIsBypass: 0 or 1), after the program selector.
inline constexpr v3_param_id kBypassParamId = kProgramParamId + 1;
inline constexpr int32_t kParamCount = Effect::kParameterCount + 2;
// MIDI controllers 0..127 reach the processor as these parameter ids
// (IMidiMapping). They are not listed: hosts neither show nor automate them.
inline constexpr v3_param_id kMidiControllerParamBase = 0x10000;

class Vst3Editor;

class VarnelVst3 final : public Lattice2View {
 public:
  VarnelVst3();
  ~VarnelVst3();

  // The object as the host receives it from the factory: its component face.
  void* componentInterface() { return &componentFace; }
  uint32_t addRef();
  uint32_t release();
  v3_result queryInterface(const v3_tuid iid, void** object);

  Effect& effect() { return effect_; }
  // The object behind any interface pointer it handed out (tests).
  static VarnelVst3* fromInterface(void* face) { return from(face); }

  // IPluginBase (component and controller share it: initialize and
  // terminate may come once through each face).
  v3_result initialize(v3_funknown** context);
  v3_result terminate();

  // IComponent
  int32_t busCount(int32_t mediaType, int32_t direction) const;
  v3_result busInfo(int32_t mediaType, int32_t direction, int32_t index, v3_bus_info* info) const;
  v3_result activateBus(int32_t mediaType, int32_t direction, int32_t index) const;
  v3_result setActive(bool state);
  v3_result setState(v3_bstream** stream);
  v3_result getState(v3_bstream** stream);

  // IAudioProcessor
  v3_result setBusArrangements(const v3_speaker_arrangement* inputs, int32_t inputCount,
                               const v3_speaker_arrangement* outputs, int32_t outputCount);
  v3_result busArrangement(int32_t direction, int32_t index, v3_speaker_arrangement* out) const;
  v3_result setupProcessing(const v3_process_setup* setup);
  v3_result setProcessing(bool state);
  v3_result process(v3_process_data* data);
  // The effect's tail at the processing rate the host set up.
  uint32_t tailSamples() const;

  // IEditController
  v3_result setComponentState(v3_bstream** stream);
  v3_result parameterInfo(int32_t index, v3_param_info* info) const;
  v3_result valueToText(v3_param_id id, double value, int16_t* text) const;
  v3_result textToValue(v3_param_id id, const int16_t* text, double* value) const;
  double normalizedToPlain(v3_param_id id, double value) const;
  double plainToNormalized(v3_param_id id, double plain) const;
  double parameterNormalized(v3_param_id id) const;
  v3_result setComponentHandler(v3_component_handler** handler);
  v3_plugin_view** createView(const char* name);

  // IMidiMapping
  v3_result midiControllerAssignment(int32_t bus, int16_t channel, int16_t controller,
                                     v3_param_id* id) const;

  // What the editor asks of the plug-in (UI thread): the moves reach the
  // host as beginEdit / performEdit / endEdit.
  void beginGesture(int index);
  void changeParameter(int index, float normalized);
  void endGesture(int index);
  void toggleLearn(int index);
  // A program the editor chose reaches the host as an edit of the Program
  // parameter; the processor selects it when the host passes it back, as
  // the host's own change (at once when nothing processes or no host
  // listens). A rename has the host read the values' texts again.
  void editorSelectProgram(int program);
  void editorRenameProgram(const char* name);
  // Tells the host the session changed after a controller was learned
  // (UI thread; the processor only flags it).
  void reportLearnedBindings();

  // Lattice2View: every parameter move and learn outline, possibly on the
  // audio thread. Only atomics are touched.
  void setParameter(int index, float value) override;
  void highlightControl(int index, bool on) override;

  // The editor, made at the first createView and kept until the plug-in
  // goes (view file).
  std::atomic<Vst3Editor*>& editorState() { return editor; }

 private:
  struct Face {
    const void* vtable;
    VarnelVst3* owner;
  };
  static VarnelVst3* from(void* self) { return static_cast<Face*>(self)->owner; }
  friend struct Vtables;

  std::span<const uint8_t> readState(v3_bstream** stream, formats::StateBytes& state) const;
  bool applyState(std::span<const uint8_t> state);
  void applyChange(v3_param_id id, double value);
  void reportChanges(v3_param_changes** out, int32_t offset);
  void reportOne(v3_param_changes** out, v3_param_id id, double value, int32_t offset);

  Face componentFace;
  Face processorFace;
  Face controllerFace;
  Face midiMappingFace;
  Face unitInfoFace;
  std::atomic<uint32_t> references{1};
  int initializeCount = 0;

  Effect effect_;

  v3_component_handler** handler = nullptr;
  v3_component_handler2** handler2 = nullptr;

  std::atomic<bool> active{false};
  std::atomic<bool> processing{false};
  // The main buses' chosen layout, an index of formats::kChannelLayouts.
  std::atomic<int> layout{formats::kStereoLayout};
  // Set up on the main thread; the tail is asked on any.
  std::atomic<double> sampleRate{44100.0};
  // Values the host was last told of (or told us), and the program's
  // normalized value it knows.
  formats::HostValues hostValues{effect_};
  std::atomic<float> hostKnownProgram{0.0f};
  // Set by the processor when learning bound a controller.
  std::atomic<bool> bindingsLearned{false};
  std::atomic<Vst3Editor*> editor{nullptr};
};

// The view's side, from the view file (or no_view.cpp in a build without
// the editor).
v3_plugin_view** createEditorView(VarnelVst3& plugin);
void destroyEditor(VarnelVst3& plugin);
void viewParameterChanged(VarnelVst3& plugin, int index, float normalized);
void viewHighlight(VarnelVst3& plugin, int index, bool on);
// What the window asks of the plug-in, once a view was made (null before,
// and without the editor); tests drive it directly.
EditorController* editorController(VarnelVst3& plugin);
// IUnitInfo's table: the root unit and the program list
// (varnel_vst3_units.cpp).
const void* unitInfoTable();

}  // namespace varnel::vst3

// The module's entry points (exported; see exports.map).
extern "C" {
__attribute__((visibility("default"))) v3_plugin_factory** GetPluginFactory();
__attribute__((visibility("default"))) bool ModuleEntry(void* libraryHandle);
__attribute__((visibility("default"))) bool ModuleExit();
}
