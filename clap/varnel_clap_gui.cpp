// SPDX-License-Identifier: ISC
// The GUI side of the CLAP adapter: Varnel's editor window embedded in the
// host's window (API "x11", through set_parent), driven by the host's timer
// on the main thread; the plug-in runs no thread of its own.
//
// When the user chooses another scale in the window, the host is asked to
// resize through its gui.request_resize (called from the timer, on the main
// thread).
//
// The editor object is made at the first gui.create and lives as long as the
// plug-in, so the effect's hand-overs (which may come from the audio thread)
// always reach a live object; gui.destroy only closes its window. The window
// is made, embedded and mapped by set_parent, because some hosts (Bitwig)
// look for the plug-in's child right after set_parent returns and never
// call show; hide unmaps it and show maps it again.
#include "clap/varnel_clap_gui.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "formats/embedded_editor.h"

namespace varnel::clap {

class ClapGui final : public formats::EmbeddedEditor {
 public:
  explicit ClapGui(VarnelClap& owner) : EmbeddedEditor(owner.effect()), plugin(owner) {}

  VarnelClap& plugin;
  bool created = false;
  unsigned long parent = 0;
  clap_id timer = CLAP_INVALID_ID;

  bool visible = true;  // false between hide and show

  // The window in the parent, driven by the host's timer; mapped unless
  // hidden. The window's own X connection has finished making it when
  // open returns, so the host's connection sees the child at once.
  bool openWindow() {
    if (!created || parent == 0) return false;
    if (window.isOpen()) return true;
    const clap_host_timer_support_t* timers = plugin.hostTimers();
    if (!timers || !timers->register_timer(plugin.host(), formats::kEditorIdlePeriodMs, &timer)) {
      timer = CLAP_INVALID_ID;
      return false;
    }
    window.open(reinterpret_cast<void*>(parent));
    if (!visible) window.setVisible(false);
    return true;
  }

  void closeWindow() {
    window.close();
    if (timer != CLAP_INVALID_ID) plugin.hostTimers()->unregister_timer(plugin.host(), timer);
    timer = CLAP_INVALID_ID;
  }

  bool show() {
    visible = true;
    if (!openWindow()) return false;
    window.setVisible(true);
    return true;
  }

  void hide() {
    visible = false;
    window.setVisible(false);
  }

  // What the window asks of the plug-in: the host hears of moves as
  // events, of removed bindings as a changed state.
  void beginGesture(int index) override { plugin.beginGesture(index); }
  void changeParameter(int index, float normalized) override {
    plugin.changeParameter(index, normalized);
  }
  void endGesture(int index) override { plugin.endGesture(index); }
  void toggleLearn(int index) override { plugin.toggleLearn(index); }
  // A chosen program reaches the host as a gesture on the Program
  // parameter; a new name as changed texts and a changed session.
  void selectProgram(int program) override { plugin.editorSelectProgram(program); }
  bool renameProgram(const std::string& name) override {
    plugin.editorRenameProgram(name.c_str());
    return true;
  }
  // The host's gui.request_resize: true when it will give the window the
  // size (and then calls set_size with it, which the window accepts).
  bool requestWindowSize(int width, int height) override {
    const clap_host_t* host = plugin.host();
    if (!host || !host->get_extension) return false;
    const auto* hostGui =
        static_cast<const clap_host_gui_t*>(host->get_extension(host, CLAP_EXT_GUI));
    return hostGui && hostGui->request_resize &&
           hostGui->request_resize(host, static_cast<uint32_t>(width),
                                   static_cast<uint32_t>(height));
  }
};

namespace {

ClapGui* guiOf(const clap_plugin_t* p) {
  return VarnelClap::from(p)->guiState().load(std::memory_order_acquire);
}

bool isX11(const char* api) { return api && std::strcmp(api, CLAP_WINDOW_API_X11) == 0; }

const clap_plugin_gui_t kGui = {
    // is_api_supported: embedded X11. (Scanners ask with a host that offers
    // no extensions at all; create is where a missing timer counts.)
    [](const clap_plugin_t*, const char* api, bool floating) { return isX11(api) && !floating; },
    [](const clap_plugin_t*, const char** api, bool* floating) {
      if (!api || !floating) return false;
      *api = CLAP_WINDOW_API_X11;
      *floating = false;
      return true;
    },
    // create: the window needs the host's timer for its events and repaints.
    [](const clap_plugin_t* p, const char* api, bool floating) {
      VarnelClap* plugin = VarnelClap::from(p);
      if (!isX11(api) || floating || !plugin->hostTimers()) return false;
      ClapGui* gui = guiOf(p);
      if (gui && gui->created) return false;
      if (!gui) {
        gui = new ClapGui(*plugin);
        plugin->guiState().store(gui, std::memory_order_release);
      }
      gui->created = true;
      gui->parent = 0;
      return true;
    },
    // destroy
    [](const clap_plugin_t* p) {
      ClapGui* gui = guiOf(p);
      if (!gui || !gui->created) return;
      gui->closeWindow();
      gui->created = false;
      gui->parent = 0;
      gui->visible = true;
    },
    // set_scale: the host's scale for the whole window (1, 1.5 or 2; others
    // round to the nearest), before the editor's own guess from the
    // environment and the X server. An open window reopens at the new size.
    [](const clap_plugin_t* p, double scale) {
      ClapGui* gui = guiOf(p);
      if (!gui || !gui->created || !(scale > 0.0) || !std::isfinite(scale)) return false;
      return gui->rescale(
          scale, gui->window.isOpen(), [gui] { gui->closeWindow(); },
          [gui] { return gui->openWindow(); });
    },
    // get_size
    [](const clap_plugin_t* p, uint32_t* width, uint32_t* height) {
      ClapGui* gui = guiOf(p);
      if (!gui || !gui->created || !width || !height) return false;
      *width = static_cast<uint32_t>(gui->window.width());
      *height = static_cast<uint32_t>(gui->window.height());
      return true;
    },
    [](const clap_plugin_t*) { return false; },  // can_resize
    [](const clap_plugin_t*, clap_gui_resize_hints_t* hints) {
      if (!hints) return false;
      *hints = {};
      return true;
    },
    // adjust_size: the only usable size is the window's own.
    [](const clap_plugin_t* p, uint32_t* width, uint32_t* height) {
      ClapGui* gui = guiOf(p);
      if (!gui || !gui->created || !width || !height) return false;
      *width = static_cast<uint32_t>(gui->window.width());
      *height = static_cast<uint32_t>(gui->window.height());
      return true;
    },
    // set_size: accepted only at the window's own size.
    [](const clap_plugin_t* p, uint32_t width, uint32_t height) {
      ClapGui* gui = guiOf(p);
      return gui && gui->created && width == static_cast<uint32_t>(gui->window.width()) &&
             height == static_cast<uint32_t>(gui->window.height());
    },
    // set_parent: the window opens in the parent now (a window already open
    // moves there), shown unless the host has hidden it.
    [](const clap_plugin_t* p, const clap_window_t* window) {
      ClapGui* gui = guiOf(p);
      if (!gui || !gui->created || !window || !isX11(window->api) || window->x11 == 0) return false;
      gui->closeWindow();
      gui->parent = window->x11;
      return gui->openWindow();
    },
    [](const clap_plugin_t*, const clap_window_t*) { return false; },  // set_transient
    [](const clap_plugin_t*, const char*) {},                          // suggest_title
    [](const clap_plugin_t* p) {                                       // show
      ClapGui* gui = guiOf(p);
      return gui && gui->show();
    },
    [](const clap_plugin_t* p) {  // hide
      ClapGui* gui = guiOf(p);
      if (!gui || !gui->created) return false;
      gui->hide();
      return true;
    },
};

const clap_plugin_timer_support_t kTimer = {
    [](const clap_plugin_t* p, clap_id id) {
      ClapGui* gui = guiOf(p);
      if (gui && gui->created && id == gui->timer) gui->window.idle();
    },
};

}  // namespace

const void* guiExtension(const clap_plugin_t*, const char* id) {
  if (std::strcmp(id, CLAP_EXT_GUI) == 0) return &kGui;
  if (std::strcmp(id, CLAP_EXT_TIMER_SUPPORT) == 0) return &kTimer;
  return nullptr;
}

// The timer goes with the window: closeWindow before the editor is freed.
void destroyGui(VarnelClap& plugin) {
  if (ClapGui* gui = plugin.guiState().load(std::memory_order_acquire)) gui->closeWindow();
  formats::destroyEditor(plugin.guiState());
}

void guiParameterChanged(VarnelClap& plugin, int index, float normalized) {
  formats::reportParameter(plugin.guiState(), index, normalized);
}

void guiHighlight(VarnelClap& plugin, int index, bool on) {
  formats::reportHighlight(plugin.guiState(), index, on);
}

EditorController* guiController(VarnelClap& plugin) {
  return plugin.guiState().load(std::memory_order_acquire);
}

}  // namespace varnel::clap
