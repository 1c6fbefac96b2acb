// SPDX-License-Identifier: ISC
// CHighlightFrame without a window: controls filed by tag, the outline it
// draws over them, and the knob mode it insists on.
#include "editor/chighlight_frame.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "gui/ccontrol.h"
#include "gui/cdraw_context.h"
#include "gui/vstgui_editor_interface.h"

namespace {

// The drawing surface is made the same 120 × 60 size as the frame, so the frame's coordinates map
// directly to pixels.
constexpr CRect kWindow(0, 0, 120, 60);
constexpr CColor kWhite{255, 255, 255, 255};
constexpr CColor kBlack{0, 0, 0, 255};

// The editor reports circular knobs, so the tests can show that the highlight frame overrides this
// while a plain CFrame passes it on.
class CircularModeEditor : public VSTGUIEditorInterface {
 public:
  KnobMode getKnobMode() const override { return KnobMode::kCircular; }
};

// A frame with four controls side by side, tags 1, 3, 5, 7.
class HighlightFrameTest : public ::testing::Test {
 protected:
  // The controls are each 20 × 30 and sit at x 5, 30, 55 and 80. Their dirt is cleared so that
  // each test sees only the repaints its own requests cause.
  void SetUp() override {
    frame = new CHighlightFrame(kWindow, nullptr, &editor);
    for (int i = 0; i < 4; ++i) {
      controls.push_back(new CControl(CRect(5 + 25 * i, 10, 25 + 25 * i, 40), nullptr, 1 + 2 * i));
      frame->addControl(controls.back());
    }
    clearDirt();
  }
  // The frame owns the controls added to it, so forgetting the frame releases them too.
  void TearDown() override { frame->forget(); }

  void clearDirt() {
    frame->setDirty(false);
    for (CControl* control : controls) control->setDirty(false);
  }

  // In RGB24 each pixel is a 32-bit word with red in bits 16–23, green in 8–15 and blue in 0–7.
  // Alpha is set to 255 because the format stores none. Rows are found by stride rather than
  // width, because cairo may pad them.
  CColor pixel(int x, int y) const {
    const auto* row =
        reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(image.get()) +
                                          y * cairo_image_surface_get_stride(image.get()));
    const uint32_t value = row[x];
    return CColor{static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8),
                  static_cast<uint8_t>(value), 255};
  }

  // The surface is cleared to black first, so any pixel the frame leaves undrawn reads as black.
  // The context goes out of scope before cairo_destroy, and the flush makes the drawing visible in
  // the data that pixel reads.
  void paint() {
    cairo_t* cr = cairo_create(image.get());
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    {
      CDrawContext context(cr, kWindow);
      frame->drawRect(&context, kWindow);
    }
    cairo_destroy(cr);
    cairo_surface_flush(image.get());
  }

  // True when exactly the outermost pixels of `rect` have `colour` and the
  // pixels just inside do not.
  bool outlineOn(const CRect& rect, CColor colour) const {
    for (int x = rect.left; x < rect.right; ++x)
      if (pixel(x, rect.top) != colour || pixel(x, rect.bottom - 1) != colour) return false;
    for (int y = rect.top; y < rect.bottom; ++y)
      if (pixel(rect.left, y) != colour || pixel(rect.right - 1, y) != colour) return false;
    // Checking one pixel inside two opposite corners separates an outline from a filled rectangle.
    // For control 0 at (5, 10, 25, 40), these are pixels (6, 11) and (23, 38).
    return pixel(rect.left + 1, rect.top + 1) != colour &&
           pixel(rect.right - 2, rect.bottom - 2) != colour;
  }

  // Index into `controls` of the one outlined in white, -1 for none, -2
  // for more than one.
  int outlinedControl() {
    paint();
    int found = -1;
    for (size_t i = 0; i < controls.size(); ++i) {
      if (!outlineOn(controls[i]->getViewSize(), kWhite)) continue;
      // A second match sets found to -2. It then stays -2, because only -1 is replaced by an
      // index.
      found = found == -1 ? static_cast<int>(i) : -2;
    }
    return found;
  }

  CircularModeEditor editor;
  CHighlightFrame* frame = nullptr;
  std::vector<CControl*> controls;  // owned by the frame
  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> image{
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWindow.right, kWindow.bottom),
      &cairo_surface_destroy};
};

struct HighlightCase {
  const char* name;
  std::vector<std::pair<int32_t, bool>> before;  // requests before the one under test
  std::pair<int32_t, bool> request;
  int outlined;                // index into controls, -1 none
  std::vector<int> repainted;  // controls marked dirty by `request`
};

// Gives GoogleTest the case name to print instead of a byte dump of the struct.
void PrintTo(const HighlightCase& c, std::ostream* out) { *out << c.name; }

class HighlightRequests : public HighlightFrameTest,
                          public ::testing::WithParamInterface<HighlightCase> {};

TEST_P(HighlightRequests, OutlineAndRepaintFollowTheLastRequest) {
  const HighlightCase& c = GetParam();
  // The earlier requests are applied and their dirt is then cleared, so the repaint list reflects
  // only the request under test.
  for (const auto& [tag, on] : c.before) frame->highlightControl(tag, on);
  clearDirt();
  frame->highlightControl(c.request.first, c.request.second);
  std::vector<int> dirty;
  for (size_t i = 0; i < controls.size(); ++i)
    if (controls[i]->isDirty()) dirty.push_back(static_cast<int>(i));
  EXPECT_EQ(dirty, c.repainted);
  EXPECT_EQ(outlinedControl(), c.outlined);
}

// Moving the outline from tag 3 to tag 5 repaints both the old control (index 1) and the new one
// (index 2). Turning off with tag 7, or asking for unknown tag 40, removes the outline and
// repaints only the control that had it.
INSTANTIATE_TEST_SUITE_P(
    Requests, HighlightRequests,
    ::testing::Values(
        HighlightCase{"OnOutlinesTheTaggedControl", {}, {3, true}, 1, {1}},
        HighlightCase{"AnotherTagMovesTheOutline", {{3, true}}, {5, true}, 2, {1, 2}},
        HighlightCase{"OffWithAnyTagRemovesIt", {{3, true}}, {7, false}, -1, {1}},
        HighlightCase{"UnknownTagRemovesItAndShowsNone", {{3, true}}, {40, true}, -1, {1}},
        HighlightCase{"OffWithNothingOutlinedRepaintsNothing", {}, {3, false}, -1, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HighlightFrameTest, ANewFrameOutlinesNothing) { EXPECT_EQ(outlinedControl(), -1); }

TEST_F(HighlightFrameTest, TheControlFiledLastUnderATagIsOutlined) {
  // The second control with tag 3 sits below the row. Lookup by tag now returns it, so the earlier
  // control at index 1 is not outlined and outlinedControl finds none.
  auto* later = new CControl(CRect(10, 45, 50, 58), nullptr, 3);
  frame->addControl(later);
  frame->highlightControl(3, true);
  EXPECT_EQ(frame->getControlByTag(3), later);
  EXPECT_EQ(outlinedControl(), -1);
  EXPECT_TRUE(outlineOn(later->getViewSize(), kWhite));
}

TEST_F(HighlightFrameTest, ANewColourRepaintsTheWindowAndRecoloursTheOutline) {
  frame->highlightControl(5, true);
  clearDirt();
  // A new colour marks the whole frame dirty, and the existing outline on controls[2] (tag 5) is
  // redrawn in red.
  frame->setHighlightColor(CColor{255, 0, 0, 255});
  EXPECT_TRUE(frame->isDirty());
  paint();
  EXPECT_TRUE(outlineOn(controls[2]->getViewSize(), CColor{255, 0, 0, 255}));
  EXPECT_FALSE(outlineOn(controls[1]->getViewSize(), kBlack));
}

TEST_F(HighlightFrameTest, KnobsDragVerticallyWhateverTheEditorSays) {
  EXPECT_EQ(frame->getKnobMode(), KnobMode::kLinear);
  CFrame plain(kWindow, nullptr, &editor);
  EXPECT_EQ(plain.getKnobMode(), KnobMode::kCircular);
}

// Through CMultiTagView the control reports tags 21 and 22. addMultiTagView files it under those
// tags but not under its own tag 11.
class TwoTagControl : public CControl, public CMultiTagView {
 public:
  TwoTagControl() : CControl(CRect(0, 0, 4, 4), nullptr, 11) {}
  std::vector<int32_t> getTags() const override { return {21, 22}; }
};

TEST_F(HighlightFrameTest, FilesViewsByIdAndControlsByEveryTagTheyReport) {
  // A null view is refused, while a real one is filed under its id and becomes a child of the
  // frame.
  EXPECT_FALSE(frame->addViewWithId(nullptr, 9));
  auto* view = new CView(CRect(0, 0, 2, 2));
  EXPECT_TRUE(frame->addViewWithId(view, 9));
  EXPECT_EQ(frame->getViewById(9), view);
  EXPECT_EQ(frame->getViewById(8), nullptr);
  EXPECT_TRUE(frame->isChild(view));

  auto* multi = new TwoTagControl;
  frame->addMultiTagView(multi);
  EXPECT_EQ(frame->getControlByTag(21), multi);
  EXPECT_EQ(frame->getControlByTag(22), multi);
  EXPECT_EQ(frame->getControlByTag(11), nullptr);
  EXPECT_EQ(frame->getControlByTag(4), nullptr);

  // Null arguments to addControl and addMultiTagView must simply return, with no crash.
  frame->addControl(nullptr);
  frame->addMultiTagView(nullptr);
}

}  // namespace
