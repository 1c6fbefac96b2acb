// SPDX-License-Identifier: ISC
// The GUI side of the CLAP adapter, as the plug-in side calls it. Built from
// clap_gui.cpp when the editor library exists, from no_gui.cpp otherwise.
#pragma once

#include "clap/varnel_clap.h"

class EditorController;

namespace varnel::clap {

// The "clap.gui" and "clap.timer-support" tables, or null for other ids.
const void* guiExtension(const clap_plugin_t* plugin, const char* id);
// Closes and frees the editor if the host left it created.
void destroyGui(VarnelClap& plugin);
// Hand-overs from the effect to an open editor; any thread, lock-free.
void guiParameterChanged(VarnelClap& plugin, int index, float normalized);
void guiHighlight(VarnelClap& plugin, int index, bool on);
// What the window asks of the plug-in, once the host created the GUI (null
// before, and in a build without the editor); tests drive it directly.
EditorController* guiController(VarnelClap& plugin);

}  // namespace varnel::clap
