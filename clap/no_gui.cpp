// SPDX-License-Identifier: ISC
// A build without the editor: the plug-in offers no GUI.
#include "clap/varnel_clap_gui.h"

namespace varnel::clap {

const void* guiExtension(const clap_plugin_t*, const char*) { return nullptr; }
void destroyGui(VarnelClap&) {}
void guiParameterChanged(VarnelClap&, int, float) {}
void guiHighlight(VarnelClap&, int, bool) {}
EditorController* guiController(VarnelClap&) { return nullptr; }

}  // namespace varnel::clap
