// SPDX-License-Identifier: ISC
// The VST 3 editor: Varnel's window embedded in the host's X11 window
// (platform type "X11EmbedWindowID"), driven by the host's run loop
// (IRunLoop, from the plug-in frame): a timer for repaints and what other
// threads hand over, and an event handler on the window's X connection so
// input is handled as soon as it arrives. The plug-in runs no thread of its
// own.
//
// Two objects. Vst3Editor (the EditorController and the window) is made at
// the first createView and lives as long as the plug-in, so the effect's
// hand-overs, which may come from the audio thread, always reach a live
// object. PlugView is what the host holds (IPlugView, content scaling and
// the timer handler); it is counted by references and keeps the plug-in
// alive. attached opens the window, removed closes it; a view can be
// attached again after removed, and a new view made after the last one went.
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "formats/embedded_editor.h"
#include "vst3/varnel_vst3.h"

namespace varnel::vst3 {

class Vst3Editor final : public formats::EmbeddedEditor {
 public:
  explicit Vst3Editor(VarnelVst3& owner) : EmbeddedEditor(owner.effect()), plugin(owner) {}

  VarnelVst3& plugin;
  // The view whose window is open, if any (UI thread).
  void* attachedView = nullptr;

  // The host hears of moves as edits, of removed bindings as a dirty state.
  void beginGesture(int index) override { plugin.beginGesture(index); }
  void changeParameter(int index, float normalized) override {
    plugin.changeParameter(index, normalized);
  }
  void endGesture(int index) override { plugin.endGesture(index); }
  void toggleLearn(int index) override { plugin.toggleLearn(index); }
  // A chosen program reaches the host as an edit of the Program parameter.
  void selectProgram(int program) override { plugin.editorSelectProgram(program); }
  bool renameProgram(const std::string& name) override {
    plugin.editorRenameProgram(name.c_str());
    return true;
  }
  // Through the attached view's frame (IPlugFrame::resizeView).
  bool requestWindowSize(int width, int height) override;
};

namespace {

class PlugView {
 public:
  explicit PlugView(VarnelVst3& owner, Vst3Editor& editorOf);
  ~PlugView();

  v3_plugin_view** viewInterface() { return reinterpret_cast<v3_plugin_view**>(&viewFace); }

  v3_result query(const v3_tuid iid, void** obj);
  uint32_t addRef() { return references.fetch_add(1) + 1; }
  uint32_t release() {
    const uint32_t left = references.fetch_sub(1) - 1;
    if (left == 0) delete this;
    return left;
  }

  v3_result attached(void* parent, const char* type);
  v3_result removed();
  v3_result size(v3_view_rect* rect) const;
  v3_result setFrame(v3_plugin_frame** newFrame);
  v3_result setScale(float factor);
  // Asks the frame for a new size; true when it agreed.
  bool requestResize(int width, int height);
  void onTimer() {
    if (editor.attachedView != this) return;
    editor.window.idle();
    plugin.reportLearnedBindings();
  }
  // Input waits on the X connection: idle reads all of it.
  void onEvents() {
    if (editor.attachedView == this) editor.window.idle();
  }

  struct Face {
    const void* vtable;
    PlugView* owner;
  };
  static PlugView* of(void* self) { return static_cast<Face*>(self)->owner; }

 private:
  bool openWindow();
  void closeWindow();
  v3_run_loop** runLoop() const;

  Face viewFace;
  Face scaleFace;
  Face timerFace;
  Face eventFace;
  std::atomic<uint32_t> references{1};
  VarnelVst3& plugin;
  Vst3Editor& editor;
  v3_plugin_frame** frame = nullptr;
  unsigned long parent = 0;
  bool timerRegistered = false;
  bool eventsRegistered = false;
};

bool isX11(const char* type) { return type && std::strcmp(type, V3_VIEW_PLATFORM_TYPE_X11) == 0; }

v3_result V3_API viewQuery(void* self, const v3_tuid iid, void** obj) {
  return PlugView::of(self)->query(iid, obj);
}
uint32_t V3_API viewRef(void* self) { return PlugView::of(self)->addRef(); }
uint32_t V3_API viewUnref(void* self) { return PlugView::of(self)->release(); }

const v3_plugin_view_cpp kViewTable = {
    {viewQuery, viewRef, viewUnref},
    {
        [](void*, const char* type) -> v3_result { return isX11(type) ? V3_OK : V3_FALSE; },
        [](void* self, void* parent, const char* type) {
          return PlugView::of(self)->attached(parent, type);
        },
        [](void* self) { return PlugView::of(self)->removed(); },
        [](void*, float) -> v3_result { return V3_FALSE; },  // on_wheel: the window's own
        [](void*, int16_t, int16_t, int16_t) -> v3_result { return V3_FALSE; },
        [](void*, int16_t, int16_t, int16_t) -> v3_result { return V3_FALSE; },
        [](void* self, v3_view_rect* rect) { return PlugView::of(self)->size(rect); },
        // on_size: the window has one size; any other is refused.
        [](void* self, v3_view_rect* rect) -> v3_result {
          v3_view_rect own = {};
          if (!rect || PlugView::of(self)->size(&own) != V3_OK) return V3_INVALID_ARG;
          return rect->right - rect->left == own.right && rect->bottom - rect->top == own.bottom
                     ? V3_OK
                     : V3_FALSE;
        },
        [](void*, v3_bool) -> v3_result { return V3_OK; },  // on_focus
        [](void* self, v3_plugin_frame** frame) { return PlugView::of(self)->setFrame(frame); },
        [](void*) -> v3_result { return V3_FALSE; },  // can_resize
        [](void* self, v3_view_rect* rect) -> v3_result {
          v3_view_rect own = {};
          if (!rect || PlugView::of(self)->size(&own) != V3_OK) return V3_INVALID_ARG;
          rect->right = rect->left + own.right;
          rect->bottom = rect->top + own.bottom;
          return V3_OK;
        },
    }};

const v3_plugin_view_content_scale_cpp kScaleTable = {
    {viewQuery, viewRef, viewUnref},
    {[](void* self, float factor) { return PlugView::of(self)->setScale(factor); }}};

const v3_timer_handler_cpp kTimerTable = {{viewQuery, viewRef, viewUnref},
                                          {[](void* self) { PlugView::of(self)->onTimer(); }}};

const v3_event_handler_cpp kEventTable = {
    {viewQuery, viewRef, viewUnref}, {[](void* self, int) { PlugView::of(self)->onEvents(); }}};

PlugView::PlugView(VarnelVst3& owner, Vst3Editor& editorOf)
    : viewFace{&kViewTable, this},
      scaleFace{&kScaleTable, this},
      timerFace{&kTimerTable, this},
      eventFace{&kEventTable, this},
      plugin(owner),
      editor(editorOf) {
  plugin.addRef();
}

PlugView::~PlugView() {
  closeWindow();
  if (frame) unknownOf(frame).unref(frame);
  plugin.release();
}

v3_result PlugView::query(const v3_tuid iid, void** obj) {
  if (!obj) return V3_INVALID_ARG;
  *obj = nullptr;
  if (!iid) return V3_NO_INTERFACE;
  void* face = nullptr;
  if (v3_tuid_match(iid, v3_funknown_iid) || v3_tuid_match(iid, v3_plugin_view_iid))
    face = &viewFace;
  else if (v3_tuid_match(iid, v3_plugin_view_content_scale_iid))
    face = &scaleFace;
  else if (v3_tuid_match(iid, v3_timer_handler_iid))
    face = &timerFace;
  else if (v3_tuid_match(iid, v3_event_handler_iid))
    face = &eventFace;
  if (!face) return V3_NO_INTERFACE;
  addRef();
  *obj = face;
  return V3_OK;
}

v3_run_loop** PlugView::runLoop() const {
  if (!frame) return nullptr;
  void* loop = nullptr;
  if (unknownOf(frame).query_interface(frame, v3_run_loop_iid, &loop) != V3_OK || !loop)
    return nullptr;
  return static_cast<v3_run_loop**>(loop);
}

// The window in the parent, driven by the host's run loop. The window's own
// X connection has finished making it when open returns, so the host sees
// the child at once. The timer is required; a host without file-descriptor
// watching still works through the timer alone.
bool PlugView::openWindow() {
  if (editor.attachedView) return false;  // another view shows the editor
  v3_run_loop** loop = runLoop();
  if (!loop) return false;
  timerRegistered =
      methodsOf(loop).register_timer(loop, reinterpret_cast<v3_timer_handler**>(&timerFace),
                                     formats::kEditorIdlePeriodMs) == V3_OK;
  if (timerRegistered) {
    editor.window.open(reinterpret_cast<void*>(parent));
    editor.attachedView = this;
    const int connection = editor.window.eventConnection();
    eventsRegistered =
        connection >= 0 &&
        methodsOf(loop).register_event_handler(
            loop, reinterpret_cast<v3_event_handler**>(&eventFace), connection) == V3_OK;
  }
  unknownOf(loop).unref(loop);
  return timerRegistered;
}

// The handlers go first: the host stops watching the X connection before
// the window closes it.
void PlugView::closeWindow() {
  if (timerRegistered || eventsRegistered) {
    if (v3_run_loop** loop = runLoop()) {
      if (eventsRegistered)
        methodsOf(loop).unregister_event_handler(loop,
                                                 reinterpret_cast<v3_event_handler**>(&eventFace));
      if (timerRegistered)
        methodsOf(loop).unregister_timer(loop, reinterpret_cast<v3_timer_handler**>(&timerFace));
      unknownOf(loop).unref(loop);
    }
    timerRegistered = eventsRegistered = false;
  }
  if (editor.attachedView == this) {
    editor.window.close();
    editor.attachedView = nullptr;
  }
}

v3_result PlugView::attached(void* parentWindow, const char* type) {
  if (!isX11(type) || !parentWindow) return V3_INVALID_ARG;
  if (parent != 0) return V3_FALSE;  // already attached
  parent = reinterpret_cast<unsigned long>(parentWindow);
  if (!openWindow()) {
    parent = 0;
    return V3_FALSE;
  }
  return V3_OK;
}

v3_result PlugView::removed() {
  if (parent == 0) return V3_FALSE;
  closeWindow();
  parent = 0;
  return V3_OK;
}

v3_result PlugView::size(v3_view_rect* rect) const {
  if (!rect) return V3_INVALID_ARG;
  *rect = {0, 0, editor.window.width(), editor.window.height()};
  return V3_OK;
}

v3_result PlugView::setFrame(v3_plugin_frame** newFrame) {
  if (newFrame == frame) return V3_OK;
  // The run loop belongs to the frame: a window open on the old frame's
  // timer closes first.
  const bool wasOpen = parent != 0;
  if (wasOpen) closeWindow();
  if (frame) unknownOf(frame).unref(frame);
  frame = newFrame && *newFrame ? newFrame : nullptr;
  if (frame) unknownOf(frame).ref(frame);
  if (wasOpen && !openWindow()) parent = 0;
  return V3_OK;
}

// The host's scale for the whole window (1, 1.5 or 2; others round to the
// nearest). An open window reopens at the new size and asks the frame for it.
v3_result PlugView::setScale(float factor) {
  if (!(factor > 0.0f) || !std::isfinite(factor)) return V3_INVALID_ARG;
  const bool open = editor.attachedView == this;
  if (!editor.rescale(
          factor, open, [this] { closeWindow(); }, [this] { return openWindow(); }))
    return V3_FALSE;
  if (!open) return V3_OK;
  if (frame) {
    v3_view_rect rect = {};
    size(&rect);
    methodsOf(frame).resize_view(frame, viewInterface(), &rect);
  }
  return V3_OK;
}

// The host resizes its window and calls on_size with the rectangle, which
// the window (already at its new scale) accepts.
bool PlugView::requestResize(int width, int height) {
  if (!frame) return false;
  v3_view_rect rect = {0, 0, width, height};
  return methodsOf(frame).resize_view(frame, viewInterface(), &rect) == V3_OK;
}

}  // namespace

bool Vst3Editor::requestWindowSize(int width, int height) {
  return attachedView && static_cast<PlugView*>(attachedView)->requestResize(width, height);
}

v3_plugin_view** createEditorView(VarnelVst3& plugin) {
  Vst3Editor* editor = plugin.editorState().load(std::memory_order_acquire);
  if (!editor) {
    try {
      editor = new Vst3Editor(plugin);
    } catch (...) {
      return nullptr;  // no view rather than an exception across the C interface
    }
    plugin.editorState().store(editor, std::memory_order_release);
  }
  PlugView* view = new (std::nothrow) PlugView(plugin, *editor);
  return view ? view->viewInterface() : nullptr;
}

void destroyEditor(VarnelVst3& plugin) { formats::destroyEditor(plugin.editorState()); }

void viewParameterChanged(VarnelVst3& plugin, int index, float normalized) {
  formats::reportParameter(plugin.editorState(), index, normalized);
}

void viewHighlight(VarnelVst3& plugin, int index, bool on) {
  formats::reportHighlight(plugin.editorState(), index, on);
}

EditorController* editorController(VarnelVst3& plugin) {
  return plugin.editorState().load(std::memory_order_acquire);
}

}  // namespace varnel::vst3
