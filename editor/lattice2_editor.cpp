// SPDX-License-Identifier: ISC
#include "editor/lattice2_editor.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>

#include "editor/chighlight_frame.h"
#include "editor/compare_buttons.h"
#include "editor/editor_settings.h"
#include "editor/program_header.h"
#include "editor/response_view.h"
#include "gui/canim_knob.h"
#include "gui/cbitmap.h"
#include "gui/ccontext_menu.h"
#include "gui/csplash_screen.h"
#include "gui/ctext_bubble.h"
#include "gui/ctext_field.h"
#include "gui/display_scale.h"
#include "params/lattice2_parameter_manager.h"
#include "resources/bitmap_ids.h"
#include "resources/embedded_bitmaps.h"
#include "resources/palette.h"

static_assert(std::atomic<float>::is_always_lock_free);
static_assert(std::atomic<int64_t>::is_always_lock_free);

namespace {

bool isParameter(long tag) { return tag >= 0 && tag < varnel::layout::kKnobCount; }

// Gap between a knob and its readout.
constexpr int kReadoutGap = 3;
// Closest the readout comes to the window's edge.
constexpr int kReadoutMargin = 2;

// The scales the menu offers, in its order.
constexpr double kMenuScales[] = {1.0, 1.5, 2.0};
constexpr int kScaleMenuTag = 19;

constexpr int kMenuEntries = static_cast<int>(std::size(kMenuScales));
// After the scales, where the controller offers it.
constexpr const char* kBypassEntry = "Bypass";

// A knob's own menu, in this order.
constexpr int kKnobMenuTag = 20;
enum KnobMenuEntry { kTypeValueEntry, kDefaultEntry, kLearnEntry };

// The program menu: the programs, the user's saved ones, then these two.
constexpr int kProgramMenuTag = 21;
constexpr const char* kSaveAsEntry = "Save as\u2026";
constexpr const char* kRenameEntry = "Rename\u2026";
// Rows the window has room for below the header.
constexpr int kMostUserPrograms = 12;

// The field for typing a value or a program's name.
constexpr int kFieldTag = 22;
constexpr int kValueFieldWidth = 96;
constexpr int kFieldHeight = 18;

namespace palette = varnel::palette;

// The panel's palette in the kit's 8-bit colours.
constexpr CColor kitColour(const palette::Rgb& c, uint8_t alpha = 255) {
  auto channel = [](double v) { return static_cast<uint8_t>(v * 255 + 0.5); };
  return CColor{channel(c.r), channel(c.g), channel(c.b), alpha};
}

// The readout's third line (the knob's controller, or a learn waiting for
// one) in the accent; the menu's plate a little more opaque.
constexpr CPopupColours kReadoutColours{.plate = kitColour(palette::kPopupPlate, 235),
                                        .border = kitColour(palette::kAccent),
                                        .text = kitColour(palette::kText),
                                        .dimText = kitColour(palette::kAccent)};
// The field's note (why a text is no value) in the accent.
constexpr CPopupColours kFieldColours{.plate = kitColour(palette::kPopupPlate, 250),
                                      .border = kitColour(palette::kAccent),
                                      .text = kitColour(palette::kText),
                                      .dimText = kitColour(palette::kAccent),
                                      .lit = kitColour(palette::kAccent),
                                      .litText = kitColour(palette::kPopupPlate)};
constexpr CPopupColours kMenuColours{.plate = kitColour(palette::kPopupPlate, 242),
                                     .border = kitColour(palette::kAccent),
                                     .text = kitColour(palette::kText),
                                     .dimText = kitColour(palette::kDimText),
                                     .lit = kitColour(palette::kAccent),
                                     .litText = kitColour(palette::kPopupPlate)};

int menuEntryOf(double scale) {
  for (int i = 0; i < kMenuEntries; ++i)
    if (kMenuScales[i] == scale) return i;
  return CContextMenu::kNone;
}

std::string trimmed(const char* text) {
  std::string result(text);
  const auto first = result.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return result.substr(first, result.find_last_not_of(' ') - first + 1);
}

// A value as a host writes it with its unit: "-12.0 dB", "0.60".
std::string valueWithUnit(const char* display, const char* label) {
  std::string text = trimmed(display);
  const std::string unit = trimmed(label);
  if (!unit.empty()) text += " " + unit;
  return text;
}

}  // namespace

// The value readout, which also takes the pointer over itself and the gap
// above it, so the pointer can move on to it from its knob without it
// going, and a double click on it opens the field for typing the value.
class Lattice2Editor::ValueReadout : public CTextBubble {
 public:
  explicit ValueReadout(Lattice2Editor& editor) : editor(editor) {}

  void showBelow(const std::vector<std::string>& lines, CPoint where, int gapAbove) {
    show(lines, where);
    mouseableArea = CRect(size.left, size.top - gapAbove, size.right, size.bottom);
  }
  void hideAll() {
    hide();
    mouseableArea = CRect();
  }

  CMouseEventResult onMouseDown(CPoint /*where*/, long buttons) override {
    if (!(buttons & kLButton)) return kMouseEventNotHandled;
    if (buttons & kDoubleClick) editor.openValueFieldFromReadout();
    return kMouseEventHandled;
  }

 private:
  Lattice2Editor& editor;
};

Lattice2Editor::Lattice2Editor(EditorController& controller) : controller(controller) {
  // The kit has no pictures of its own; Varnel's are compiled into the library.
  CBitmap::setLoader(&embeddedBitmapPng);
}

Lattice2Editor::~Lattice2Editor() { close(); }

void Lattice2Editor::setScale(double hostScale) {
  requestedScale = hostScale;
  resolvedScale = 0;
}

double Lattice2Editor::scale() const {
  if (resolvedScale == 0) {
    const auto fromHost = display_scale::supported(requestedScale);
    const auto chosen = unsavedChoice > 0 ? std::optional<double>(unsavedChoice)
                                          : varnel::editor_settings::chosenScale();
    resolvedScale = chosen ? *chosen : fromHost ? *fromHost : display_scale::detect();
  }
  return resolvedScale;
}

int Lattice2Editor::width() const {
  return CFrame::devicePixels(varnel::bitmaps::kWindowWidth, scale());
}
int Lattice2Editor::height() const {
  return CFrame::devicePixels(varnel::bitmaps::kWindowHeight, scale());
}

int Lattice2Editor::eventConnection() const {
  return opened.load() && frame ? frame->windowConnection() : -1;
}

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
  handedOver.clear();
  outlineRequest.store(kNoOutlineRequest);

  // Logical pixels throughout; the frame maps them to the screen's.
  const double windowScale = scale();
  const CRect window(0, 0, varnel::bitmaps::kWindowWidth, varnel::bitmaps::kWindowHeight);
  frame = new CHighlightFrame(window, parentWindow, this, windowScale);
  const Lattice2ParameterManager& params = Lattice2ParameterManager::shared();
  CBitmap* background = new CBitmap(varnel::bitmaps::kBackground, windowScale);
  frame->setBackground(background);
  background->forget();

  for (int i = 0; i < kKnobCount; ++i) {
    const CRect size(kKnobs[i].left, kKnobs[i].top, kKnobs[i].left + kKnobWidth,
                     kKnobs[i].top + kKnobHeight);
    CBitmap* strip = new CBitmap(kFirstKnobStrip + i, windowScale);
    controls[i] = new CAnimKnob(size, this, i, kKnobFrames, kKnobFrameHeight, strip, CPoint(0, 0));
    controls[i]->setValue(controller.parameterValue(i));
    controls[i]->setDefaultValue(params.plainToNormalized(i, params.getDefault(i)));
    frame->addControl(controls[i]);
    strip->forget();
  }

  response = new ResponseView(CRect(kResponseLeft, kResponseTop, kResponseRight, kResponseBottom),
                              windowScale);
  frame->addView(response);
  // On the panel, under the readout, the information page and the menus.
  compare =
      new CompareButtons(CRect(kCompareLeft, kCompareTop, kCompareRight, kCompareBottom), *this);
  compare->setActive(otherSetValid && compareShowsB ? CompareButtons::kB : CompareButtons::kA);
  frame->addView(compare);
  header =
      new ProgramHeader(CRect(kProgramLeft, kProgramTop, kProgramRight, kProgramBottom), *this);
  frame->addView(header);
  updatePrograms();

  // Over the knobs, under the information picture.
  readout = new ValueReadout(*this);
  readout->setColours(kReadoutColours);
  frame->addView(readout);

  CBitmap* picture = new CBitmap(kInformation, windowScale);
  const CRect clickArea(kInformationLeft, kInformationTop, kInformationRight, kInformationBottom);
  information = new CSplashScreen(clickArea, this, kInformationTag, picture, window, CPoint(0, 0));
  frame->addView(information);
  picture->forget();

  // Over everything while open.
  menu = new CContextMenu(this, kScaleMenuTag);
  menu->setColours(kMenuColours);
  menu->setHeading("Window scale");
  std::vector<std::string> entries;
  for (double scale : kMenuScales)
    entries.push_back(std::to_string(std::lround(scale * 100)) + " %");
  if (controller.offersBypass()) entries.push_back(kBypassEntry);
  menu->setEntries(entries);
  menu->setChecked(menuEntryOf(windowScale));
  menu->setToggled(kMenuEntries, controller.isBypassed());
  frame->addView(menu);
  frame->setContextMenu(menu);

  knobMenu = new CContextMenu(this, kKnobMenuTag);
  knobMenu->setColours(kMenuColours);
  frame->addView(knobMenu);
  programMenu = new CContextMenu(this, kProgramMenuTag);
  programMenu->setColours(kMenuColours);
  frame->addView(programMenu);
  field = new CTextField(this, kFieldTag);
  field->setColours(kFieldColours);
  frame->addView(field);

  opened.store(true);
  return true;
}

void Lattice2Editor::setVisible(bool visible) {
  if (!frame) return;
  if (!visible) endGestureInProgress();
  frame->setWindowVisible(visible);
}

void Lattice2Editor::close() {
  if (!frame) return;
  // The release that would end a drag can no longer arrive: end the gesture
  // here, or the host's automation would stay in touch mode.
  endGestureInProgress();
  opened.store(false);
  readout = nullptr;  // these three are the frame's views
  information = nullptr;
  menu = nullptr;
  knobMenu = nullptr;
  knobMenuKnob = kNoGesture;
  compare = nullptr;
  header = nullptr;
  programMenu = nullptr;
  field = nullptr;
  fieldPurpose = FieldPurpose::kNone;
  readoutKnob = kNoGesture;
  earlierComputations += response->computations();
  response = nullptr;  // one of the frame's views
  pendingChoice = 0;
  frame->forget();
  frame = nullptr;
  resolvedScale = 0;  // the next open reads the user's choice again
}

void Lattice2Editor::idle() {
  if (!frame) return;
  frame->idle();  // runs doIdleStuff between input and repaint
  if (pendingChoice > 0) {
    const double wanted = pendingChoice;
    pendingChoice = 0;
    applyScaleChoice(wanted);
    if (frame) frame->idle();  // shows the new size at once
  }
}

const CContextMenu* Lattice2Editor::scaleMenu() const {
  return menu && menu->isOpen() ? menu : nullptr;
}

const CContextMenu* Lattice2Editor::knobMenuOpen() const {
  return knobMenu && knobMenu->isOpen() ? knobMenu : nullptr;
}

void Lattice2Editor::openKnobMenu(int index) {
  endGestureInProgress();
  knobMenuKnob = index;
  const Lattice2ParameterManager& params = Lattice2ParameterManager::shared();
  const float byDefault = params.plainToNormalized(index, params.getDefault(index));
  char shown[16] = {}, unit[16] = {};
  params.displayOf(index, byDefault, shown, 8);
  params.getLabel(index, unit, 8);
  const std::string defaultText = "Default: " + valueWithUnit(shown, unit);

  const int bound = controller.midiController(index);
  const bool waiting = frame->getHighlightedView() == controls[index];
  std::string learnText = "Learn MIDI controller";
  if (bound >= 0)
    learnText = "Forget controller CC " + std::to_string(bound);
  else if (waiting)
    learnText = "Stop learning";
  std::string heading = trimmed(varnel::kParameters[index].longName);
  if (bound >= 0) heading += "  \u00B7  CC " + std::to_string(bound);
  knobMenu->setHeading(heading);
  knobMenu->setEntries({"Type a value\u2026", defaultText, learnText});
  using namespace varnel::layout;
  knobMenu->popup(CPoint(kKnobs[index].left + kKnobWidth / 2, kKnobs[index].top + kKnobHeight / 2));
}

void Lattice2Editor::knobMenuChosen(int entry) {
  const int index = knobMenuKnob;
  knobMenuKnob = kNoGesture;
  if (!isParameter(index)) return;
  switch (entry) {
    case kTypeValueEntry:
      openValueField(index);
      break;
    case kDefaultEntry: {
      // One gesture, as a double click on the knob makes it.
      const Lattice2ParameterManager& params = Lattice2ParameterManager::shared();
      setFromEditor(index, params.plainToNormalized(index, params.getDefault(index)));
      break;
    }
    case kLearnEntry: {
      // Learning starts on the first toggle; a toggle while this knob waits
      // stops it and removes the knob's binding.
      const bool waiting = frame->getHighlightedView() == controls[index];
      controller.toggleLearn(index);
      if (!waiting && controller.midiController(index) >= 0) controller.toggleLearn(index);
      break;
    }
    default:
      break;
  }
}

void Lattice2Editor::setFromEditor(int index, float normalized) {
  beginEdit(index);
  controls[index]->setValue(normalized);
  controller.changeParameter(index, controls[index]->getValue());
  endEdit(index);
}

// In place of the readout, below the knob (above it where the window
// ends), holding the host's text of the value, all selected.
void Lattice2Editor::openValueField(int index) {
  endGestureInProgress();
  const ParameterTexts texts = controller.parameterTexts(index);
  const std::string text = valueWithUnit(texts.display, texts.label);
  using namespace varnel::layout;
  const int centre = kKnobs[index].left + kKnobWidth / 2;
  const int left = std::clamp(centre - kValueFieldWidth / 2, kReadoutMargin,
                              varnel::bitmaps::kWindowWidth - kReadoutMargin - kValueFieldWidth);
  int top = kKnobs[index].top + kKnobHeight + kReadoutGap;
  if (top + kFieldHeight > varnel::bitmaps::kWindowHeight - kReadoutMargin)
    top = kKnobs[index].top - kReadoutGap - kFieldHeight;
  fieldPurpose = FieldPurpose::kValue;
  fieldKnob = index;
  readout->hideAll();
  field->open(CRect(left, top, left + kValueFieldWidth, top + kFieldHeight), text);
}

void Lattice2Editor::openNameField(FieldPurpose purpose) {
  endGestureInProgress();
  fieldPurpose = purpose;
  fieldKnob = kNoGesture;
  const int program = controller.currentProgram();
  using namespace varnel::layout;
  field->open(CRect(kProgramLeft, kProgramTop, kProgramRight, kProgramBottom),
              program >= 0 ? controller.programName(program) : std::string());
}

// Return in the field: a value that parses becomes one gesture; a name is
// saved or given to the program. What cannot be used stays in the field
// with a note saying why; the value, the files and the program stay as
// they were.
void Lattice2Editor::fieldCommitted() {
  const std::string text = field->text();
  switch (fieldPurpose) {
    case FieldPurpose::kValue: {
      float normalized = 0.0f;
      if (!isParameter(fieldKnob) || !controller.parseValue(fieldKnob, text, &normalized)) {
        field->setMessage("Not a value");
        return;
      }
      field->close();
      fieldPurpose = FieldPurpose::kNone;
      setFromEditor(fieldKnob, normalized);
      return;
    }
    case FieldPurpose::kSaveAs:
    case FieldPurpose::kRename: {
      const std::string name = trimmed(text.c_str());
      if (name.empty()) {
        field->setMessage("Type a name");
        return;
      }
      const bool saving = fieldPurpose == FieldPurpose::kSaveAs;
      if (!(saving ? controller.saveUserProgram(name) : controller.renameProgram(name))) {
        field->setMessage(saving ? "Could not save" : "Could not rename");
        return;
      }
      field->close();
      fieldPurpose = FieldPurpose::kNone;
      updatePrograms();
      return;
    }
    case FieldPurpose::kNone:
      field->close();
      return;
  }
}

const CTextField* Lattice2Editor::valueField() const {
  return field && field->isOpen() ? field : nullptr;
}

// ---------------------------------------------------------------------------
// A/B compare

std::array<float, varnel::layout::kKnobCount> Lattice2Editor::shownValues() const {
  std::array<float, kKnobCount> values{};
  for (int i = 0; i < kKnobCount; ++i) values[i] = controls[i]->getValue();
  return values;
}

// Every value that differs becomes one gesture, so the host records it as
// an edit (automation, undo) and the effect glides to it.
void Lattice2Editor::showSet(const std::array<float, varnel::layout::kKnobCount>& values) {
  for (int i = 0; i < kKnobCount; ++i)
    if (values[i] != controls[i]->getValue()) setFromEditor(i, values[i]);
}

void Lattice2Editor::comparePressed(CompareButtons::Button button) {
  endGestureInProgress();
  const auto current = shownValues();
  if (button == CompareButtons::kCopy) {
    // A into B: the shown set when it is A; when B is shown, A is the other.
    if (compare->active() == CompareButtons::kA) {
      otherSet = current;
      otherSetValid = true;
    } else {
      showSet(otherSet);
    }
    return;
  }
  if (button == compare->active()) return;
  // The first switch starts the other set as a copy of this one.
  const auto target = otherSetValid ? otherSet : current;
  otherSet = current;
  otherSetValid = true;
  compareShowsB = button == CompareButtons::kB;
  compare->setActive(button);
  showSet(target);
}

// ---------------------------------------------------------------------------
// Programs

void Lattice2Editor::updatePrograms() {
  const int count = controller.programCount();
  const int program = count > 0 ? controller.currentProgram() : -1;
  if (program != compareProgram) {
    // A new program: the compare starts afresh on it.
    compareProgram = program;
    otherSetValid = false;
    compareShowsB = false;
    if (compare) compare->setActive(CompareButtons::kA);
  }
  if (header) header->setName(program >= 0 ? controller.programName(program) : std::string());
}

const CContextMenu* Lattice2Editor::programMenuOpen() const {
  return programMenu && programMenu->isOpen() ? programMenu : nullptr;
}

void Lattice2Editor::programHeaderPressed() {
  endGestureInProgress();
  const int count = controller.programCount();
  if (count <= 0) return;
  std::vector<std::string> entries;
  for (int p = 0; p < count; ++p) entries.push_back(controller.programName(p));
  menuUserPrograms = controller.userPrograms();
  if (menuUserPrograms.size() > kMostUserPrograms) menuUserPrograms.resize(kMostUserPrograms);
  for (const std::string& name : menuUserPrograms) entries.push_back("\u2605 " + name);
  entries.push_back(kSaveAsEntry);
  entries.push_back(kRenameEntry);
  programMenu->setHeading("Programs");
  programMenu->setEntries(entries);
  programMenu->setChecked(controller.currentProgram());
  programMenu->popup(CPoint(header->getViewSize().left, header->getViewSize().bottom));
}

void Lattice2Editor::programMenuChosen(int entry) {
  const int count = controller.programCount();
  const int users = static_cast<int>(menuUserPrograms.size());
  if (entry < 0) return;
  if (entry < count) {
    controller.selectProgram(entry);
  } else if (entry < count + users) {
    controller.loadUserProgram(menuUserPrograms[entry - count]);
  } else if (entry == count + users) {
    openNameField(FieldPurpose::kSaveAs);
  } else if (entry == count + users + 1) {
    openNameField(FieldPurpose::kRename);
  }
  updatePrograms();
}

void Lattice2Editor::applyScaleChoice(double wanted) {
  const double current = scale();
  if (wanted != current) {
    // The new size first: hosts ask the plug-in for it while they resize,
    // and some reopen the editor, which must then open at it too.
    const double earlierChoice = unsavedChoice;
    unsavedChoice = wanted;
    resolvedScale = wanted;
    rescaleWindow(wanted);
    if (!controller.requestWindowSize(width(), height())) {
      unsavedChoice = earlierChoice;
      resolvedScale = current;
      rescaleWindow(current);  // the window open now, whichever it is
      return;
    }
  }
  rememberChoice(wanted);
}

void Lattice2Editor::rescaleWindow(double newScale) {
  using varnel::bitmaps::kFirstKnobStrip;
  if (!frame) return;
  endGestureInProgress();
  frame->setScale(newScale);
  auto replace = [newScale](long id, auto&& give) {
    CBitmap* bitmap = new CBitmap(id, newScale);
    give(bitmap);
    bitmap->forget();
  };
  replace(varnel::bitmaps::kBackground, [this](CBitmap* b) { frame->setBackground(b); });
  for (int i = 0; i < kKnobCount; ++i)
    replace(kFirstKnobStrip + i, [this, i](CBitmap* b) { controls[i]->setBitmap(b); });
  replace(varnel::bitmaps::kInformation, [this](CBitmap* b) { information->setBitmap(b); });
  menu->setChecked(menuEntryOf(newScale));
  response->setScale(newScale);
}

void Lattice2Editor::rememberChoice(double chosen) {
  // A choice the file cannot keep still holds for this editor.
  unsavedChoice = varnel::editor_settings::rememberScale(chosen) ? 0 : chosen;
}

void Lattice2Editor::parameterChanged(int index, float normalized) {
  if (!isParameter(index)) return;
  handedOver.post(index, normalized);
}

void Lattice2Editor::highlightControl(int index, bool on) {
  const int64_t request =
      (static_cast<int64_t>(on) << 32) | static_cast<int64_t>(static_cast<uint32_t>(index));
  outlineRequest.store(request, std::memory_order_release);
}

void Lattice2Editor::doIdleStuff() {
  if (!opened.load()) return;
  applyHandedOverState();
  updatePrograms();
  updateReadout();
  updateResponse();
}

int Lattice2Editor::responseComputations() const {
  return earlierComputations + (response ? response->computations() : 0);
}

void Lattice2Editor::updateResponse() {
  std::array<float, kKnobCount> values{};
  for (int i = 0; i < kKnobCount; ++i) values[i] = controls[i]->getValue();
  const float rate = controller.sampleRate();
  // A rate a host has not set yet (or a damaged one) shows the default.
  response->update(values, rate > 0.0f && std::isfinite(rate) ? rate : 44100.0f);
  response->highlightBand(readoutKnob < varnel::BankResponse::kFilterCount ? readoutKnob
                                                                           : ResponseView::kNoBand);
}

const std::vector<std::string>& Lattice2Editor::readoutLines() const {
  static const std::vector<std::string> none;
  return readout ? readout->getLines() : none;
}

CRect Lattice2Editor::readoutRect() const { return readout ? readout->getViewSize() : CRect(); }

std::vector<std::string> Lattice2Editor::readoutFor(int index) const {
  const ParameterTexts texts = controller.parameterTexts(index);
  std::vector<std::string> lines{trimmed(texts.name), valueWithUnit(texts.display, texts.label)};
  const int midiController = controller.midiController(index);
  if (frame->getHighlightedView() == controls[index])
    lines.push_back("Waiting for a controller");
  else if (midiController >= 0)
    lines.push_back("CC " + std::to_string(midiController));
  return lines;
}

void Lattice2Editor::updateReadout() {
  if (field->isOpen()) {
    // The field stands where the readout would; its knob's band stays lit.
    readout->hideAll();
    readoutKnob = fieldPurpose == FieldPurpose::kValue ? fieldKnob : kNoGesture;
    return;
  }
  int knob = gestureInProgress;
  if (knob == kNoGesture) {
    const CView* underMouse = frame->getViewUnderMouse();
    for (int i = 0; i < kKnobCount; ++i)
      if (underMouse == controls[i]) knob = i;
    // On the readout itself: it stays, for a double click.
    if (underMouse == readout && readoutKnob != kNoGesture) knob = readoutKnob;
  }
  if (knob == kNoGesture) {
    readout->hideAll();
    readoutKnob = kNoGesture;
    return;
  }
  const std::vector<std::string> lines = readoutFor(knob);
  if (knob == readoutKnob && lines == readout->getLines()) return;
  readoutKnob = knob;
  // Below the knob, in the space its caption uses; above it where the
  // window ends. Never over the knob itself.
  using namespace varnel::layout;
  const CPoint extent = CTextBubble::measure(lines);
  const int centre = kKnobs[knob].left + kKnobWidth / 2;
  const int left = std::clamp(centre - extent.x / 2, kReadoutMargin,
                              varnel::bitmaps::kWindowWidth - kReadoutMargin - extent.x);
  int top = kKnobs[knob].top + kKnobHeight + kReadoutGap;
  if (top + extent.y > varnel::bitmaps::kWindowHeight - kReadoutMargin)
    top = kKnobs[knob].top - kReadoutGap - extent.y;
  readout->showBelow(lines, CPoint(left, top), kReadoutGap);
}

void Lattice2Editor::openValueFieldFromReadout() {
  if (isParameter(readoutKnob) && gestureInProgress == kNoGesture) openValueField(readoutKnob);
}

void Lattice2Editor::applyHandedOverState() {
  uint32_t changed = handedOver.take();
  // A knob being turned ignores what arrives for it meanwhile: hosts echo
  // earlier values back, and a drag that added its next step to such an
  // echo would lose the user's movement. What arrived waits for the
  // gesture's end.
  if (gestureInProgress != kNoGesture && (changed & (1u << gestureInProgress))) {
    changed &= ~(1u << gestureInProgress);
    handedOver.putBack(1u << gestureInProgress);
  }
  for (int i = 0; i < kKnobCount; ++i) {
    if (changed & (1u << i)) controls[i]->setValue(handedOver.value(i));
  }
  const int64_t request = outlineRequest.exchange(kNoOutlineRequest, std::memory_order_acquire);
  if (request != kNoOutlineRequest) {
    const auto tag = static_cast<int32_t>(static_cast<uint32_t>(request & 0xffffffff));
    frame->highlightControl(tag, (request >> 32) != 0);
  }
}

void Lattice2Editor::valueChanged(CControl* control) {
  const long tag = control->getTag();
  if (control == menu && menu->getChosen() >= 0 && menu->getChosen() < kMenuEntries) {
    pendingChoice = kMenuScales[menu->getChosen()];  // applied after the input, at idle
    return;
  }
  if (control == knobMenu) {
    knobMenuChosen(knobMenu->getChosen());
    return;
  }
  if (control == programMenu) {
    programMenuChosen(programMenu->getChosen());
    return;
  }
  if (control == field) {
    if (field->outcome() == CTextField::kCommitted)
      fieldCommitted();
    else
      fieldPurpose = FieldPurpose::kNone;  // cancelled: the field closed itself
    return;
  }
  if (control == menu && menu->getChosen() == kMenuEntries) {
    controller.setBypassed(!controller.isBypassed());
    menu->setToggled(kMenuEntries, controller.isBypassed());
    return;
  }
  if (isParameter(tag)) controller.changeParameter(static_cast<int>(tag), control->getValue());
}

// Control+Shift with any button learns; a right press or Control+click
// opens the knob's menu.
long Lattice2Editor::controlModifierClicked(CControl* control, long buttons) {
  const long tag = control->getTag();
  if (!isParameter(tag)) return 0;
  if ((buttons & kControl) && (buttons & kShift)) {
    controller.toggleLearn(static_cast<int>(tag));
    return 1;
  }
  if ((buttons & kRButton) || ((buttons & kControl) && (buttons & kLButton))) {
    openKnobMenu(static_cast<int>(tag));
    return 1;
  }
  return 0;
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
