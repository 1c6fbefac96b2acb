// SPDX-License-Identifier: ISC
// A small VST 3 host: loads a .vst3 bundle (or a factory linked into this
// process), lists its classes, creates an instance (the component, its
// audio processor, and the edit controller: the component itself or the
// class it names), drives the life cycle, parameters, parameter changes,
// state and views, and records what the plug-in asks of the host. Shared by
// the tests and the command-line tool.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "vst3/vst3_abi.h"

namespace varnel::host {

struct Vst3ClassInfo {
  v3_tuid classId = {};
  std::string category;
  std::string name;
  std::string subCategories;
  std::string vendor;
  std::string version;
};

// One loaded module: its library, ModuleEntry called once, its factory.
class Vst3Module {
 public:
  // A bundle folder (X.vst3, whose Contents/x86_64-linux/X.so is loaded) or
  // the .so itself. Null and *error set when it cannot be loaded or has no
  // factory.
  static std::shared_ptr<Vst3Module> open(const std::string& path, std::string* error);
  // A factory already in this process (tests): no library, no entry calls.
  static std::shared_ptr<Vst3Module> fromFactory(v3_plugin_factory** factory);
  ~Vst3Module();  // ModuleExit, then dlclose

  v3_plugin_factory** factory() const { return factory_; }
  std::string vendor() const;
  std::vector<Vst3ClassInfo> classes() const;
  // The first audio effect class, if any.
  bool firstAudioClass(Vst3ClassInfo* info) const;

 private:
  Vst3Module() = default;
  void* handle_ = nullptr;
  V3ModuleExitProc exit_ = nullptr;
  v3_plugin_factory** factory_ = nullptr;
};

// A memory stream (IBStream). Reads may be cut into pieces of at most
// `readPiece` bytes, as some hosts' streams deliver them.
class Vst3Stream {
 public:
  Vst3Stream();
  explicit Vst3Stream(std::vector<uint8_t> bytes);
  v3_bstream** stream() { return reinterpret_cast<v3_bstream**>(&face_); }
  std::vector<uint8_t> bytes;
  size_t position = 0;
  int32_t readPiece = 0;  // 0: no limit

 private:
  struct Face {
    const v3_bstream_cpp* vtable;
    Vst3Stream* owner;
  } face_;
};

// Parameter changes of one block (IParameterChanges and its queues), with a
// fixed capacity so a plug-in adding output points never makes the host
// allocate inside process.
class Vst3ParamChanges {
 public:
  static constexpr int kMaxQueues = 64;
  static constexpr int kMaxPoints = 64;
  Vst3ParamChanges();
  // Appends a point to the queue of `id` (made on first use). Points are
  // kept in the order added: a test may add them out of order on purpose.
  Vst3ParamChanges& add(v3_param_id id, int32_t offset, double value);
  void clear();
  v3_param_changes** changes() { return reinterpret_cast<v3_param_changes**>(&face_); }

  struct Point {
    int32_t offset;
    double value;
  };
  struct Queue {
    const v3_param_value_queue_cpp* vtable;
    v3_param_id id;
    int32_t count;
    Point points[kMaxPoints];
  };
  int queueCount() const { return count_; }
  const Queue& queue(int i) const { return queues_[static_cast<size_t>(i)]; }
  // The last value given for `id` in this block; false if none.
  bool lastValue(v3_param_id id, double* value) const;
  Queue* find(v3_param_id id);
  // The queue of `id`, made empty on first use; null when all are taken.
  Queue* queueFor(v3_param_id id);

 private:
  struct Face {
    const v3_param_changes_cpp* vtable;
    Vst3ParamChanges* owner;
  } face_;
  std::vector<Queue> queues_;
  int count_ = 0;
};

// What the plug-in told the host through IComponentHandler(2), on the thread
// it called from.
struct Vst3Edit {
  enum Kind { kBegin, kPerform, kEnd } kind;
  v3_param_id id;
  double value;
};

class Vst3Handler {
 public:
  Vst3Handler();
  v3_component_handler** handler() { return reinterpret_cast<v3_component_handler**>(&face_); }
  std::vector<Vst3Edit> edits() const;
  std::atomic<int> restarts{0};
  std::atomic<int> lastRestartFlags{0};
  std::atomic<int> dirty{0};
  // Set by a test to see whether the plug-in calls back while the host holds
  // a lock around one of its calls.
  std::atomic<bool> busy{false};
  std::atomic<int> callsWhileBusy{0};

 private:
  friend struct Vst3HandlerTables;
  struct Face {
    const void* vtable;
    Vst3Handler* owner;
  } face_, face2_;
  mutable std::mutex lock_;
  std::vector<Vst3Edit> edits_;
  void record(Vst3Edit::Kind kind, v3_param_id id, double value);
};

// The frame a view lives in (IPlugFrame) with the host's run loop
// (IRunLoop): timers and file-descriptor handlers are recorded and run when
// the host (a test) says so, on its own thread.
class Vst3Frame {
 public:
  Vst3Frame();
  v3_plugin_frame** frame() { return reinterpret_cast<v3_plugin_frame**>(&frameFace_); }
  struct Timer {
    v3_timer_handler** handler;
    uint64_t periodMs;
  };
  const std::vector<Timer>& timers() const { return timers_; }
  struct EventHandler {
    v3_event_handler** handler;
    int fd;
  };
  const std::vector<EventHandler>& eventHandlers() const { return eventHandlers_; }
  void fireTimers();
  // Waits up to `waitMs` for a handler's file descriptor to become
  // readable, then calls those that are, as a run loop does; returns how
  // many were called.
  int fireReadyEventHandlers(int waitMs = 0);
  // Sizes the view asked for through resize_view.
  std::vector<v3_view_rect> resizes;
  // The answer to resize_view. Agreeing, the frame then calls the view's
  // on_size with the rectangle, as hosts do, and keeps its answers here.
  v3_result resizeAnswer = V3_OK;
  std::vector<v3_result> onSizeAnswers;

 private:
  friend struct Vst3FrameTables;
  struct Face {
    const void* vtable;
    Vst3Frame* owner;
  } frameFace_, loopFace_;
  std::vector<Timer> timers_;
  std::vector<EventHandler> eventHandlers_;
};

// One instance of a class, initialised with our host context.
class Vst3Instance {
 public:
  static std::unique_ptr<Vst3Instance> create(std::shared_ptr<Vst3Module> module,
                                              const v3_tuid classId, std::string* error);
  ~Vst3Instance();  // stops, deactivates, terminates and releases

  v3_component** component() const { return component_; }
  v3_audio_processor** processor() const { return processor_; }
  v3_edit_controller** controller() const { return controller_; }
  bool separateController() const { return separate_; }
  Vst3Handler& handler() { return handler_; }

  // setupProcessing, setActive(true), setProcessing(true).
  bool start(double sampleRate, int32_t maxBlock);
  void stop();  // setProcessing(false), setActive(false)
  // One main input and output of these channel counts (1 or 2).
  bool setLayout(int32_t inputs, int32_t outputs);

  // Processes one block of planar audio; params and outParams may be null
  // (the plug-in still gets somewhere to write output changes).
  v3_result process(float* const* in, int32_t inChannels, float* const* out, int32_t outChannels,
                    int32_t frames, Vst3ParamChanges* params = nullptr,
                    Vst3ParamChanges* outParams = nullptr);

  int32_t parameterCount() const;
  bool parameterInfo(int32_t index, v3_param_info* info) const;
  std::string parameterText(v3_param_id id, double value) const;
  bool parameterFromText(v3_param_id id, const std::string& text, double* value) const;
  double parameterValue(v3_param_id id) const;

  // The component's state; the controller's is ignored (ours keeps none).
  bool saveState(std::vector<uint8_t>* bytes) const;
  // component.setState, then controller.setComponentState as hosts do; the
  // first result is returned.
  v3_result loadState(const std::vector<uint8_t>& bytes, int32_t readPiece = 0);

 private:
  Vst3Instance() = default;
  std::shared_ptr<Vst3Module> module_;
  v3_component** component_ = nullptr;
  v3_audio_processor** processor_ = nullptr;
  v3_edit_controller** controller_ = nullptr;
  bool separate_ = false;
  bool active_ = false;
  Vst3Handler handler_;
  // Output changes of a block whose caller wants none: hosts always pass
  // them, and some plug-ins count on it.
  Vst3ParamChanges unreadOutput_;
};

// UTF-16 from the interface to a string (ASCII kept, others as '?').
std::string fromUtf16(const int16_t* text, size_t capacity);
void toUtf16(int16_t* to, size_t capacity, const std::string& from);
// The host context handed to initialize (IHostApplication named "Varnel host").
v3_funknown** hostContext();

}  // namespace varnel::host
