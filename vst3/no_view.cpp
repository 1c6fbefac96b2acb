// SPDX-License-Identifier: ISC
// A VST 3 build without the editor library: no view, nothing to hand over.
#include "vst3/varnel_vst3.h"

namespace varnel::vst3 {

v3_plugin_view** createEditorView(VarnelVst3&) { return nullptr; }
void destroyEditor(VarnelVst3&) {}
void viewParameterChanged(VarnelVst3&, int, float) {}
void viewHighlight(VarnelVst3&, int, bool) {}
EditorController* editorController(VarnelVst3&) { return nullptr; }

}  // namespace varnel::vst3
