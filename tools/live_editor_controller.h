// SPDX-License-Identifier: ISC
// The editor's way to the effect in `varnel live`: values, texts, learn and
// programs straight from the effect in this process. The JACK application
// has no host to tell of gestures or program changes, so a chosen program
// is selected at once; the application offers the bypass no host gives.
#pragma once

#include <functional>

#include "formats/embedded_editor.h"

namespace varnel::tool {

class LiveEditorController final : public formats::EffectEditorController {
 public:
  explicit LiveEditorController(Effect& effect) : EffectEditorController(effect) {}

  // The application has no host to bypass it: the editor's menu does.
  bool offersBypass() const override { return true; }
  bool isBypassed() const override { return effect_.isBypassed(); }
  void setBypassed(bool on) override { effect_.setBypass(on); }

  // The application's own window follows the editor's size.
  bool requestWindowSize(int width, int height) override {
    return resizeWindow && resizeWindow(width, height);
  }

  // Resizes the application's window; set once the window exists.
  std::function<bool(int, int)> resizeWindow;
};

}  // namespace varnel::tool
