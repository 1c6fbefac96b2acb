#include "editor/lattice2_editor.h"

#include "editor/chighlight_frame.h"
#include "gui/canim_knob.h"
#include "gui/cbitmap.h"
#include "gui/csplash_screen.h"
#include "plugin/lattice2.h"
#include "resources/bitmap_ids.h"

static_assert(std::atomic<float>::is_always_lock_free);
static_assert(std::atomic<int64_t>::is_always_lock_free);

Lattice2View* Lattice2::createView() { return new Lattice2Editor(this); }

Lattice2Editor::Lattice2Editor(Lattice2* effect)
    : AEffGUIEditor(effect),
      lattice(effect),
      background(new CBitmap(varnel::bitmaps::kBackground)) {
  rect.top = 0;
  rect.left = 0;
  rect.bottom = static_cast<VstInt16>(background->getHeight());
  rect.right = static_cast<VstInt16>(background->getWidth());
  setKnobMode(kLinearMode);
  for (std::atomic<float>& value : parameterValues) value.store(0.0f);
}

Lattice2Editor::~Lattice2Editor() {
  if (opened.load()) close();
  background->forget();
}

CHighlightFrame* Lattice2Editor::highlightFrame() const {
  return static_cast<CHighlightFrame*>(frame);
}

bool Lattice2Editor::open(void* parentWindow) {
  using varnel::bitmaps::kFirstKnobStrip;
  using varnel::bitmaps::kInformation;
  using varnel::bitmaps::kKnobFrameHeight;
  using varnel::bitmaps::kKnobFrames;
  using namespace varnel::layout;
  if (opened.load()) close();  // a second open without close: start afresh
  AEffGUIEditor::open(parentWindow);

  // Requests made while closed are dropped: the knobs read the effect's
  // values below, and a pending learn shows no outline until the next
  // toggle. Cleared before reading, so nothing arriving later is lost.
  changedParameters.store(0);
  outlineRequest.store(kNoOutlineRequest);

  CBitmap* information = new CBitmap(kInformation);
  const CRect window(0, 0, background->getWidth(), background->getHeight());
  auto* newFrame = new CHighlightFrame(window, parentWindow, this);
  newFrame->setBackground(background);
  frame = newFrame;

  for (int i = 0; i < kKnobCount; ++i) {
    const CRect size(kKnobs[i].left, kKnobs[i].top, kKnobs[i].left + kKnobWidth,
                     kKnobs[i].top + kKnobHeight);
    CBitmap* strip = new CBitmap(kFirstKnobStrip + i);
    controls[i] = new CAnimKnob(size, this, i, kKnobFrames, kKnobFrameHeight, strip, CPoint(0, 0));
    controls[i]->setValue(lattice->getParameter(i));
    newFrame->addControl(controls[i]);
    strip->forget();
  }

  const CRect clickArea(kInformationLeft, kInformationTop, kInformationRight, kInformationBottom);
  newFrame->addView(
      new CSplashScreen(clickArea, this, kInformationTag, information, window, CPoint(0, 0)));
  information->forget();

  opened.store(true);
  return true;
}

void Lattice2Editor::close() {
  opened.store(false);
  if (frame) frame->forget();
  frame = nullptr;
  AEffGUIEditor::close();
}

void Lattice2Editor::setParameter(VstInt32 index, float value) {
  if (index < 0 || index >= kKnobCount) return;
  parameterValues[index].store(value, std::memory_order_relaxed);
  changedParameters.fetch_or(1u << index, std::memory_order_release);
}

void Lattice2Editor::highlightControl(VstInt32 index, bool on) {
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
    highlightFrame()->highlightControl(tag, (request >> 32) != 0);
  }
}

void Lattice2Editor::valueChanged(CControl* control) {
  const long tag = control->getTag();
  if (tag < 0 || tag >= kKnobCount) return;
  lattice->setParameterAutomated(static_cast<VstInt32>(tag), control->getValue());
}

long Lattice2Editor::controlModifierClicked(CControl* control, long buttons) {
  if (!(buttons & kControl) || !(buttons & kShift)) return 0;
  const long tag = control->getTag();
  if (tag < 0 || tag >= kKnobCount) return 0;
  lattice->toggleMidiLearn(static_cast<VstInt32>(tag));
  return 1;
}
