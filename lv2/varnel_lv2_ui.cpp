// SPDX-License-Identifier: ISC
// The LV2 UI: Varnel's editor window (ui:X11UI) embedded in the host's
// parent window and driven by the host's idle calls. It reaches the DSP only
// through ports and atom messages, so it works in hosts that run the UI
// apart from the plug-in instance:
// - a knob writes its control port in the parameter's units and sends the
//   exact normalized value as a message, so the DSP sets what the knob set;
// - Control+Shift+click sends a Learn message;
// - the DSP's reports (every parameter move, MIDI ones included, and the
//   learn outline) arrive from its notify port;
// - a scale the user chooses in the window is asked of the host through
//   ui:resize, keeping the same window;
// - a program chosen in the window is asked of the DSP, and its values are
//   written to the control ports once the DSP has switched.
#include "lv2/varnel_lv2_ui.h"

#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/patch/patch.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

#include "formats/editor_programs.h"

namespace varnel::lv2 {

namespace {

// Conversions between port units and normalized values.
const Lattice2ParameterManager& params() { return Lattice2ParameterManager::shared(); }

// What a program record keeps of a name.
constexpr size_t kNameLength = 23;

}  // namespace

VarnelLv2Ui::VarnelLv2Ui(int channels, LV2UI_Write_Function write, LV2UI_Controller controller,
                         LV2_URID_Map* map, const LV2UI_Touch* touch, const LV2UI_Resize* resize)
    : layout_{channels}, write_(write), controller_(controller), touch_(touch), resize_(resize) {
  const auto m = [map](const char* uri) { return map->map(map->handle, uri); };
  atomEventTransfer_ = m(LV2_ATOM__eventTransfer);
  atomObject_ = m(LV2_ATOM__Object);
  atomInt_ = m(LV2_ATOM__Int);
  atomFloat_ = m(LV2_ATOM__Float);
  atomString_ = m(LV2_ATOM__String);
  patchGet_ = m(LV2_PATCH__Get);
  learn_ = m(kLearnType);
  setParameter_ = m(kSetParameterType);
  parameterChange_ = m(kParameterChangeType);
  highlight_ = m(kHighlightType);
  index_ = m(kIndexKey);
  normalized_ = m(kNormalizedKey);
  getPrograms_ = m(kGetProgramsType);
  selectProgram_ = m(kSelectProgramType);
  renameProgram_ = m(kRenameProgramType);
  currentProgram_ = m(kCurrentProgramType);
  programName_ = m(kProgramNameType);
  name_ = m(kNameKey);
  lv2_atom_forge_init(&forge_, map);
  // Until the DSP answers: program 0, as a new instance starts.
  for (int i = 0; i < kNumParams; ++i)
    values_[i] = params().plainToNormalized(i, kFactoryPrograms[0].plain[i]);
  for (int p = 0; p < kFactoryProgramCount; ++p) names_[p] = kFactoryPrograms[p].name;
}

VarnelLv2Ui::~VarnelLv2Ui() { editor_.close(); }

LV2UI_Widget VarnelLv2Ui::open(void* parent) {
  editor_.open(parent);
  // The window, then everything it must show: current values and outline,
  // the program and the names.
  sendObject(patchGet_, -1, nullptr);
  sendObject(getPrograms_, -1, nullptr);
  return reinterpret_cast<LV2UI_Widget>(static_cast<uintptr_t>(editor_.nativeWindow()));
}

void VarnelLv2Ui::portEvent(uint32_t port, uint32_t size, uint32_t format, const void* buffer) {
  const int p = static_cast<int>(port);
  if (p < kNumParams && format == 0 && size == sizeof(float)) {
    const float plain = *static_cast<const float*>(buffer);
    // Our own value echoed back would only lose precision.
    if (plain == portValueOf(p, values_[p])) return;
    show(p, params().plainToNormalized(p, plain));
  } else if (p == layout_.notify() && format == atomEventTransfer_ && size >= sizeof(LV2_Atom)) {
    const auto* atom = static_cast<const LV2_Atom*>(buffer);
    if (atom->type == atomObject_ && size >= lv2_atom_total_size(atom))
      readReport(reinterpret_cast<const LV2_Atom_Object*>(atom));
  }
}

float VarnelLv2Ui::parameterValue(int index) const {
  return index >= 0 && index < kNumParams ? values_[index] : 0.0f;
}

void VarnelLv2Ui::beginGesture(int index) {
  if (index < 0 || index >= kNumParams) return;
  gesture_ = index;
  heldValue_ = -1.0f;
  if (touch_) touch_->touch(touch_->handle, index, true);
}

void VarnelLv2Ui::changeParameter(int index, float normalized) {
  if (index < 0 || index >= kNumParams) return;
  values_[index] = normalized;
  // The port first (the host sees, shows and records it), then the exact
  // value for the DSP.
  writePort(index, normalized);
  sendObject(setParameter_, index, &normalized);
}

void VarnelLv2Ui::endGesture(int index) {
  if (index < 0 || index >= kNumParams) return;
  if (index == gesture_) {
    gesture_ = -1;
    if (heldValue_ >= 0.0f) values_[index] = heldValue_;
  }
  if (touch_) touch_->touch(touch_->handle, index, false);
}

void VarnelLv2Ui::toggleLearn(int index) { sendObject(learn_, index, nullptr); }

bool VarnelLv2Ui::requestWindowSize(int width, int height) {
  return resize_ && resize_->ui_resize && resize_->ui_resize(resize_->handle, width, height) == 0;
}

std::string VarnelLv2Ui::programName(int program) const {
  return program >= 0 && program < kFactoryProgramCount ? names_[program] : std::string();
}

void VarnelLv2Ui::selectProgram(int program) {
  if (program < 0 || program >= kFactoryProgramCount) return;
  requested_ = program;
  sendObject(selectProgram_, program, nullptr);
}

bool VarnelLv2Ui::renameProgram(const std::string& name) {
  const std::string kept = name.substr(0, std::min(name.size(), kNameLength));
  names_[program_] = kept;
  sendObject(renameProgram_, program_, nullptr, &kept);
  return true;
}

std::vector<std::string> VarnelLv2Ui::userPrograms() const { return formats::userProgramNames(); }

bool VarnelLv2Ui::loadUserProgram(const std::string& name) {
  return formats::applyUserProgram(*this, name);
}

bool VarnelLv2Ui::saveUserProgram(const std::string& name) {
  return formats::saveUserProgramValues(name, values_);
}

// While a knob is turned, the host echoes earlier port values and the
// DSP reports moves the knob has already passed: the knob's own value
// stays the one shown (the editor holds the knob likewise), and the
// latest arrival is taken when the gesture ends.
void VarnelLv2Ui::show(int index, float normalized) {
  if (index == gesture_)
    heldValue_ = normalized;
  else
    values_[index] = normalized;
  editor_.parameterChanged(index, normalized);
}

void VarnelLv2Ui::readReport(const LV2_Atom_Object* report) {
  const LV2_Atom *index = nullptr, *normalized = nullptr, *name = nullptr;
  lv2_atom_object_get(report, index_, &index, normalized_, &normalized, name_, &name, 0);
  if (!index || index->type != atomInt_ || index->size != sizeof(int32_t)) return;
  const int i = reinterpret_cast<const LV2_Atom_Int*>(index)->body;
  const LV2_URID type = report->body.otype;
  if (type == parameterChange_ && normalized && normalized->type == atomFloat_ &&
      normalized->size == sizeof(float) && i >= 0 && i < kNumParams) {
    show(i, reinterpret_cast<const LV2_Atom_Float*>(normalized)->body);
  } else if (type == highlight_) {
    editor_.highlightControl(i, i >= 0);
  } else if (type == currentProgram_ && i >= 0 && i < kFactoryProgramCount) {
    programReported(i);
  } else if (type == programName_ && i >= 0 && i < kFactoryProgramCount && name &&
             name->type == atomString_ && name->size > 0) {
    const auto* text = static_cast<const char*>(LV2_ATOM_BODY_CONST(name));
    names_[i].assign(text, strnlen(text, std::min<size_t>(name->size, kNameLength)));
  }
}

// The DSP reports the program after the values it moved, so they are here
// already: the ports follow the program the user chose. (The host's own
// program changes, presets and restored sessions, set the ports itself.)
void VarnelLv2Ui::programReported(int program) {
  program_ = program;
  if (program != requested_) return;
  requested_ = -1;
  for (int i = 0; i < kNumParams; ++i) writePort(i, values_[i]);
}

void VarnelLv2Ui::writePort(int index, float normalized) {
  const float plain = portValueOf(index, normalized);
  write_(controller_, index, sizeof plain, 0, &plain);
}

void VarnelLv2Ui::sendObject(LV2_URID type, int index, const float* normalized,
                             const std::string* name) {
  alignas(8) uint8_t buffer[160];
  lv2_atom_forge_set_buffer(&forge_, buffer, sizeof buffer);
  LV2_Atom_Forge_Frame frame;
  auto* message = reinterpret_cast<LV2_Atom*>(lv2_atom_forge_object(&forge_, &frame, 0, type));
  if (index >= 0) {
    lv2_atom_forge_key(&forge_, index_);
    lv2_atom_forge_int(&forge_, index);
  }
  if (normalized) {
    lv2_atom_forge_key(&forge_, normalized_);
    lv2_atom_forge_float(&forge_, *normalized);
  }
  if (name) {
    lv2_atom_forge_key(&forge_, name_);
    lv2_atom_forge_string(&forge_, name->c_str(), static_cast<uint32_t>(name->size()));
  }
  lv2_atom_forge_pop(&forge_, &frame);
  write_(controller_, layout_.control(), lv2_atom_total_size(message), atomEventTransfer_, message);
}

namespace {

const void* findFeature(const LV2_Feature* const* features, const char* uri) {
  for (; features && *features; ++features)
    if (std::strcmp((*features)->URI, uri) == 0) return (*features)->data;
  return nullptr;
}

// A float among the host's options (`key`: its URI), or 0 when absent.
float floatOption(const LV2_Feature* const* features, LV2_URID_Map* map, const char* key) {
  const auto* options =
      static_cast<const LV2_Options_Option*>(findFeature(features, LV2_OPTIONS__options));
  if (!options) return 0;
  const LV2_URID wanted = map->map(map->handle, key);
  const LV2_URID atomFloat = map->map(map->handle, LV2_ATOM__Float);
  for (; options->key != 0; ++options)
    if (options->key == wanted && options->type == atomFloat && options->size == sizeof(float) &&
        options->value)
      return *static_cast<const float*>(options->value);
  return 0;
}

LV2UI_Handle instantiate(const LV2UI_Descriptor*, const char* pluginUri, const char*,
                         LV2UI_Write_Function write, LV2UI_Controller controller,
                         LV2UI_Widget* widget, const LV2_Feature* const* features) {
  auto* map = static_cast<LV2_URID_Map*>(const_cast<void*>(findFeature(features, LV2_URID__map)));
  void* parent = const_cast<void*>(findFeature(features, LV2_UI__parent));
  const auto* touch = static_cast<const LV2UI_Touch*>(findFeature(features, LV2_UI__touch));
  const auto* resize = static_cast<const LV2UI_Resize*>(findFeature(features, LV2_UI__resize));
  if (!map || !parent || !write) return nullptr;
  const int channels = std::strcmp(pluginUri, kMonoUri) == 0 ? 1 : 2;
  VarnelLv2Ui* ui = nullptr;
  try {
    ui = new VarnelLv2Ui(channels, write, controller, map, touch, resize);
  } catch (...) {
    return nullptr;
  }
  // The scale the host asks for (0: the editor chooses from the environment
  // and the X server) and the rate the DSP runs at (0: unknown).
  ui->setScale(floatOption(features, map, LV2_UI__scaleFactor));
  ui->setRate(floatOption(features, map, LV2_PARAMETERS__sampleRate));
  *widget = ui->open(parent);
  if (resize) resize->ui_resize(resize->handle, ui->width(), ui->height());
  return ui;
}

VarnelLv2Ui* self(LV2UI_Handle handle) { return static_cast<VarnelLv2Ui*>(handle); }

void cleanup(LV2UI_Handle handle) { delete self(handle); }

void portEvent(LV2UI_Handle handle, uint32_t port, uint32_t size, uint32_t format,
               const void* buffer) {
  self(handle)->portEvent(port, size, format, buffer);
}

int idle(LV2UI_Handle handle) { return self(handle)->idle(); }

const void* extensionData(const char* uri) {
  static const LV2UI_Idle_Interface idleInterface = {idle};
  if (std::strcmp(uri, LV2_UI__idleInterface) == 0) return &idleInterface;
  return nullptr;
}

const LV2UI_Descriptor kDescriptor = {kUiUri, instantiate, cleanup, portEvent, extensionData};

}  // namespace

}  // namespace varnel::lv2

extern "C" __attribute__((visibility("default"))) const LV2UI_Descriptor* lv2ui_descriptor(
    uint32_t index) {
  return index == 0 ? &varnel::lv2::kDescriptor : nullptr;
}
