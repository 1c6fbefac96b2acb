#include "editor/lattice2_editor.h"

#include "editor/chighlight_frame.h"
#include "gui/canim_knob.h"
#include "gui/cbitmap.h"
#include "gui/csplash_screen.h"
#include "resources/bitmap_ids.h"
#include "resources/embedded_bitmaps.h"

static_assert(std::atomic<float>::is_always_lock_free);
static_assert(std::atomic<int64_t>::is_always_lock_free);

namespace {

bool isParameter(long tag) { return tag >= 0 && tag < varnel::layout::kKnobCount; }

}  // namespace

Lattice2Editor::Lattice2Editor(EditorController& controller) : controller(controller) {
  // The kit has no pictures of its own; Varnel's are compiled into the library.
  CBitmap::setLoader(&embeddedBitmapPng);
  background = new CBitmap(varnel::bitmaps::kBackground);
  for (std::atomic<float>& value : parameterValues) value.store(0.0f);
}

Lattice2Editor::~Lattice2Editor() {
  close();
  background->forget();
}

int Lattice2Editor::width() const { return background->getWidth(); }
int Lattice2Editor::height() const { return background->getHeight(); }

unsigned long Lattice2Editor::nativeWindow() const {
  return opened.load() && frame ? frame->nativeWindow() : 0;
}

bool Lattice2Editor::open(void* parentWindow) {
  using varnel::bitmaps::kFirstKnobStrip;
  using varnel::bitmaps::kInformation;
  using varnel::bitmaps::kKnobFrameHeight;
  using varnel::bitmaps::kKnobFrames;
  using namespace varnel::layout;
  close();  // a second open without close: start afresh

  // Requests made while closed are dropped: the knobs read the controller's
  // values below, and a pending learn shows no outline until the next
  // toggle. Cleared before reading, so nothing arriving later is lost.
  changedParameters.store(0);
  outlineRequest.store(kNoOutlineRequest);

  CBitmap* information = new CBitmap(kInformation);
  const CRect window(0, 0, width(), height());
  frame = new CHighlightFrame(window, parentWindow, this);
  frame->setBackground(background);

  for (int i = 0; i < kKnobCount; ++i) {
    const CRect size(kKnobs[i].left, kKnobs[i].top, kKnobs[i].left + kKnobWidth,
                     kKnobs[i].top + kKnobHeight);
    CBitmap* strip = new CBitmap(kFirstKnobStrip + i);
    controls[i] = new CAnimKnob(size, this, i, kKnobFrames, kKnobFrameHeight, strip, CPoint(0, 0));
    controls[i]->setValue(controller.parameterValue(i));
    frame->addControl(controls[i]);
    strip->forget();
  }

  const CRect clickArea(kInformationLeft, kInformationTop, kInformationRight, kInformationBottom);
  frame->addView(
      new CSplashScreen(clickArea, this, kInformationTag, information, window, CPoint(0, 0)));
  information->forget();

  opened.store(true);
  return true;
}

void Lattice2Editor::close() {
  if (!frame) return;
  // The release that would end a drag can no longer arrive: end the gesture
  // here, or the host's automation would stay in touch mode.
  endGestureInProgress();
  opened.store(false);
  frame->forget();
  frame = nullptr;
}

void Lattice2Editor::idle() {
  if (frame) frame->idle();  // runs doIdleStuff between input and repaint
}

void Lattice2Editor::parameterChanged(int index, float normalized) {
  if (!isParameter(index)) return;
  parameterValues[index].store(normalized, std::memory_order_relaxed);
  changedParameters.fetch_or(1u << index, std::memory_order_release);
}

void Lattice2Editor::highlightControl(int index, bool on) {
  const int64_t request =
      (static_cast<int64_t>(on) << 32) | static_cast<int64_t>(static_cast<uint32_t>(index));
  outlineRequest.store(request, std::memory_order_release);
}

void Lattice2Editor::doIdleStuff() {
  if (opened.load()) applyHandedOverState();
}

void Lattice2Editor::applyHandedOverState() {
  const uint32_t changed = changedParameters.exchange(0, std::memory_order_acquire);
  for (int i = 0; i < kKnobCount; ++i) {
    if (changed & (1u << i)) controls[i]->setValue(parameterValues[i].load(std::memory_order_relaxed));
  }
  const int64_t request = outlineRequest.exchange(kNoOutlineRequest, std::memory_order_acquire);
  if (request != kNoOutlineRequest) {
    const auto tag = static_cast<int32_t>(static_cast<uint32_t>(request & 0xffffffff));
    frame->highlightControl(tag, (request >> 32) != 0);
  }
}

void Lattice2Editor::valueChanged(CControl* control) {
  const long tag = control->getTag();
  if (isParameter(tag)) controller.changeParameter(static_cast<int>(tag), control->getValue());
}

long Lattice2Editor::controlModifierClicked(CControl* control, long buttons) {
  if (!(buttons & kControl) || !(buttons & kShift)) return 0;
  const long tag = control->getTag();
  if (!isParameter(tag)) return 0;
  controller.toggleLearn(static_cast<int>(tag));
  return 1;
}

void Lattice2Editor::beginEdit(long index) {
  if (!isParameter(index)) return;
  endGestureInProgress();  // gestures never nest; never leave one open
  gestureInProgress = static_cast<int>(index);
  controller.beginGesture(gestureInProgress);
}

void Lattice2Editor::endEdit(long index) {
  if (!isParameter(index)) return;
  if (gestureInProgress == index) gestureInProgress = kNoGesture;
  controller.endGesture(static_cast<int>(index));
}

void Lattice2Editor::endGestureInProgress() {
  if (gestureInProgress == kNoGesture) return;
  const int index = gestureInProgress;
  gestureInProgress = kNoGesture;
  controller.endGesture(index);
}
