// SPDX-License-Identifier: ISC
// The LV2 UI's controller: what Varnel's editor window asks of the plug-in,
// answered across the host's ports and atom messages (see
// varnel_lv2_uris.h), since the UI may run apart from the DSP. The UI module
// wraps it in the LV2UI descriptor; tests drive it directly, with a host's
// write function and a DSP of their own.
#pragma once

#include <lv2/atom/forge.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <array>
#include <string>
#include <vector>

#include "editor/editor_controller.h"
#include "editor/lattice2_editor.h"
#include "lv2/varnel_lv2_uris.h"
#include "plugin/factory_programs.h"

namespace varnel::lv2 {

class VarnelLv2Ui final : public EditorController {
 public:
  // `touch` and `resize` may be null: a host that wants no gestures, or
  // takes no size requests.
  VarnelLv2Ui(int channels, LV2UI_Write_Function write, LV2UI_Controller controller,
              LV2_URID_Map* map, const LV2UI_Touch* touch, const LV2UI_Resize* resize);
  ~VarnelLv2Ui();

  LV2UI_Widget open(void* parent);
  void setScale(double scale) { editor_.setScale(scale); }
  void setRate(float rate) {
    if (rate > 0.0f) rate_ = rate;
  }
  int width() const { return editor_.width(); }
  int height() const { return editor_.height(); }
  int idle() {
    editor_.idle();
    return 0;
  }

  // The host: a control port's value (the host's own or ours echoed), or a
  // message from the notify port.
  void portEvent(uint32_t port, uint32_t size, uint32_t format, const void* buffer);

  // EditorController: the window asks, on the UI thread.
  float parameterValue(int index) const override;
  void beginGesture(int index) override;
  void changeParameter(int index, float normalized) override;
  void endGesture(int index) override;
  void toggleLearn(int index) override;
  float sampleRate() const override { return rate_; }
  // Through ui:resize; a host without it cannot follow a new scale.
  bool requestWindowSize(int width, int height) override;

  // Programs as the DSP reports them. A chosen program is asked of the DSP,
  // which switches; when it reports the switch, the UI writes the program's
  // values to the control ports. A rename is sent for the current program.
  int programCount() const override { return kFactoryProgramCount; }
  int currentProgram() const override { return program_; }
  std::string programName(int program) const override;
  void selectProgram(int program) override;
  bool renameProgram(const std::string& name) override;
  // The user's folder: loading goes through the knobs' gestures; saving
  // writes the values the UI knows (no bindings: the DSP keeps those).
  std::vector<std::string> userPrograms() const override;
  bool loadUserProgram(const std::string& name) override;
  bool saveUserProgram(const std::string& name) override;

 private:
  void show(int index, float normalized);
  void readReport(const LV2_Atom_Object* report);
  void programReported(int program);
  void writePort(int index, float normalized);
  // One object to the DSP's control port: `type` with an index (if >= 0),
  // a normalized value and a name (each if given).
  void sendObject(LV2_URID type, int index, const float* normalized,
                  const std::string* name = nullptr);

  const PortLayout layout_;
  LV2UI_Write_Function write_;
  LV2UI_Controller controller_;
  const LV2UI_Touch* touch_;    // null: the host does not want gestures
  const LV2UI_Resize* resize_;  // null: the host does not take size requests
  LV2_URID atomEventTransfer_, atomObject_, atomInt_, atomFloat_, atomString_, patchGet_;
  LV2_URID learn_, setParameter_, parameterChange_, highlight_, index_, normalized_;
  LV2_URID getPrograms_, selectProgram_, renameProgram_, currentProgram_, programName_, name_;
  LV2_Atom_Forge forge_{};
  float values_[kNumParams];  // normalized, as the DSP last reported or the knobs set
  float rate_ = 48000.0f;     // the host's rate when it tells (most run at 48 kHz)
  int gesture_ = -1;          // the parameter whose knob is being turned, or -1
  float heldValue_ = -1.0f;   // the latest value that arrived for it meanwhile, or -1
  int program_ = 0;           // the current program, as last reported
  int requested_ = -1;        // the program chosen here that the DSP has not reported yet
  std::array<std::string, kFactoryProgramCount> names_;
  Lattice2Editor editor_{*this};
};

}  // namespace varnel::lv2
