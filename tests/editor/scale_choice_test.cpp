// SPDX-License-Identifier: ISC
// The user's choice of the editor's scale, through the menu a right click
// on the panel opens: the host is asked for the new size, the window takes
// it only when the host agrees, and the choice is remembered for the next
// editors, ahead of the host's scale and the environment. Each test keeps
// its settings in a folder of its own (XDG_CONFIG_HOME).
// GoogleTest first: Xlib's macros (None, Bool, ...) would break its headers.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "editor/editor_controller.h"
#include "editor/editor_settings.h"
#include "editor/lattice2_editor.h"
#include "gui/ccontext_menu.h"
#include "resources/bitmap_ids.h"
#include "resources/panel_layout.h"
#include "tests/editor/editor_pixels.h"
#include "tests/editor/x_session.h"
#include "tests/support/saved_variable.h"
#include "tests/support/scale_menu.h"
#include "tests/support/temporary_config_home.h"

namespace {

namespace bitmaps = varnel::bitmaps;
namespace fs = std::filesystem;
using varnel::layout::kKnobCount;
using varnel::test::ParentWindow;
using varnel::test::Picture;
using varnel::test::SavedVariable;
using varnel::test::TemporaryConfigHome;
using varnel::test::XSession;

// A host that answers size requests as told and writes them down.
class SizingController : public EditorController {
 public:
  float parameterValue(int index) const override { return static_cast<float>(index) / 32.0f; }
  void beginGesture(int) override {}
  void changeParameter(int, float) override {}
  void endGesture(int) override {}
  void toggleLearn(int) override {}
  bool requestWindowSize(int width, int height) override {
    requests.emplace_back(width, height);
    // A host asks the plug-in for its size while it resizes.
    if (editor) sizeSeenByHost = {editor->width(), editor->height()};
    return agrees;
  }

  bool agrees = true;
  const Lattice2Editor* editor = nullptr;
  std::vector<std::pair<int, int>> requests;
  std::pair<int, int> sizeSeenByHost;
};

class ScaleChoice : public ::testing::Test {
 protected:
  void SetUp() override {
    session = XSession::get();
    if (!session && XSession::unavailable()) GTEST_SKIP() << XSession::failure();
    ASSERT_TRUE(session) << XSession::failure();
    display = session->display();
    unsetenv("VARNEL_UI_SCALE");
    unsetenv("GDK_SCALE");
    // Room for the window at its largest.
    host = std::make_unique<ParentWindow>(display, 1160, 1042);
    // The pointer away from every knob at every scale: no value readout.
    varnel::test::User(display, host->id()).moveTo(1159, 1041);
    editor = std::make_unique<Lattice2Editor>(controller);
    controller.editor = editor.get();
    editor->setScale(1);
    ASSERT_TRUE(editor->open(host->handle()));
    ASSERT_TRUE(idleUntil([&] { return showsPanel(1); })) << "the window never showed";
  }
  void TearDown() override {
    if (editor) editor->close();
  }

  bool idleUntil(const std::function<bool()>& condition) {
    return varnel::test::idleUntil(
        display, [this] { editor->idle(); }, condition);
  }
  void idleSome() {
    idleUntil([n = 0]() mutable { return ++n == 5; });
  }
  // Right click on the panel, then a left click on `entry` (0: 100 %, 1:
  // 150 %, 2: 200 %).
  void choose(int entry) {
    varnel::test::chooseScaleEntry(display, editor->nativeWindow(), editor->scale(), entry,
                                   [this] { idleSome(); });
  }
  void rightClick(int x, int y) {
    varnel::test::sendClick(display, editor->nativeWindow(), x, y, editor->scale(), Button3,
                            [this] { idleSome(); });
  }
  void leftClick(int x, int y) {
    varnel::test::sendClick(display, editor->nativeWindow(), x, y, editor->scale(), Button1,
                            [this] { idleSome(); });
  }
  std::pair<int, int> windowSize() const {
    XWindowAttributes own{};
    XGetWindowAttributes(display, editor->nativeWindow(), &own);
    return {own.width, own.height};
  }
  // The whole panel as drawn for `scale` (1 or 2), every knob at its value.
  bool showsPanel(int scale) const {
    if (varnel::test::differencesFrom(display, host->id(), Picture(bitmaps::kBackground, scale),
                                      true, -1, scale) != 0)
      return false;
    for (int i = 0; i < kKnobCount; ++i)
      if (varnel::test::drawnFrame(display, host->id(), i, scale) !=
          varnel::test::expectedFrame(controller.parameterValue(i)))
        return false;
    return true;
  }

  TemporaryConfigHome settings;
  XSession* session = nullptr;
  Display* display = nullptr;
  std::unique_ptr<ParentWindow> host;
  SizingController controller;
  std::unique_ptr<Lattice2Editor> editor;
};

TEST_F(ScaleChoice, ARightClickOnThePanelOpensTheScalesWithTheCurrentOneChecked) {
  rightClick(varnel::test::kMenuClickX, varnel::test::kMenuClickY);
  const CContextMenu* menu = editor->scaleMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->getChecked(), 0);
  // Where the tests of every format click.
  for (int entry = 0; entry < 3; ++entry)
    EXPECT_TRUE(menu->entryRect(entry).pointInside(
        CPoint(varnel::test::kMenuEntryX, varnel::test::menuEntryY(entry))))
        << entry;
  // Inside the window, whatever the place of the click.
  const CRect window(0, 0, bitmaps::kWindowWidth, bitmaps::kWindowHeight);
  EXPECT_EQ(menu->getViewSize().intersection(window), menu->getViewSize());

  // A click beside it closes it without a choice; the panel is whole again.
  leftClick(300, 20);
  EXPECT_EQ(editor->scaleMenu(), nullptr);
  EXPECT_TRUE(controller.requests.empty());
  EXPECT_TRUE(idleUntil([&] { return showsPanel(1); }));

  // Near the corner it opens inward.
  rightClick(bitmaps::kWindowWidth - 3, bitmaps::kWindowHeight - 30);
  ASSERT_NE(editor->scaleMenu(), nullptr);
  EXPECT_EQ(editor->scaleMenu()->getViewSize().intersection(window),
            editor->scaleMenu()->getViewSize());
  leftClick(300, 20);

  // Not over the information page, which takes every press.
  leftClick(varnel::layout::kInformationLeft + 5, varnel::layout::kInformationTop + 5);
  rightClick(varnel::test::kMenuClickX, varnel::test::kMenuClickY);
  EXPECT_EQ(editor->scaleMenu(), nullptr);
}

TEST_F(ScaleChoice, TheHostIsAskedForTheNewSizeAndTheWindowRedrawsAtIt) {
  choose(2);
  EXPECT_EQ(controller.requests, (std::vector<std::pair<int, int>>{{1160, 1042}}));
  EXPECT_EQ(controller.sizeSeenByHost, std::make_pair(1160, 1042));
  EXPECT_EQ(editor->scale(), 2.0);
  EXPECT_EQ(windowSize(), std::make_pair(1160, 1042));
  EXPECT_TRUE(idleUntil([&] { return showsPanel(2); })) << "not drawn at 200 %";
  EXPECT_EQ(varnel::editor_settings::readScale(settings.editorSettings()), 2.0);

  // The same menu at the new size, its check mark moved.
  rightClick(varnel::test::kMenuClickX, varnel::test::kMenuClickY);
  ASSERT_NE(editor->scaleMenu(), nullptr);
  EXPECT_EQ(editor->scaleMenu()->getChecked(), 2);
  leftClick(varnel::test::kMenuEntryX, varnel::test::menuEntryY(0));
  EXPECT_EQ(controller.requests.back(), std::make_pair(580, 521));
  EXPECT_EQ(windowSize(), std::make_pair(580, 521));
  EXPECT_TRUE(idleUntil([&] { return showsPanel(1); })) << "not drawn at 100 %";
  EXPECT_EQ(varnel::editor_settings::readScale(settings.editorSettings()), 1.0);

  // 150 %: the host is asked for the rounded-up size.
  choose(1);
  EXPECT_EQ(controller.requests.back(), std::make_pair(870, 782));
  EXPECT_EQ(windowSize(), std::make_pair(870, 782));
}

TEST_F(ScaleChoice, AHostThatRefusesKeepsTheOldSizeAndNothingIsRemembered) {
  controller.agrees = false;
  choose(2);
  EXPECT_EQ(controller.requests, (std::vector<std::pair<int, int>>{{1160, 1042}}));
  EXPECT_EQ(editor->scale(), 1.0);
  EXPECT_EQ(editor->width(), 580);
  EXPECT_EQ(windowSize(), std::make_pair(580, 521));
  EXPECT_TRUE(idleUntil([&] { return showsPanel(1); })) << "the panel was left broken";
  EXPECT_FALSE(fs::exists(settings.editorSettings()));
}

TEST_F(ScaleChoice, TheChoiceOpensTheNextEditorsAheadOfTheHostAndTheEnvironment) {
  choose(2);
  ASSERT_EQ(editor->scale(), 2.0);
  SavedVariable varnel("VARNEL_UI_SCALE");
  setenv("VARNEL_UI_SCALE", "1", 1);

  SizingController other;
  Lattice2Editor next(other);
  next.setScale(1.5);  // what a host says
  EXPECT_EQ(next.scale(), 2.0);
  EXPECT_EQ(next.width(), 1160);

  // Read again at each open: the window reopened after another choice.
  editor->close();
  settings.writeEditorSettings("scale=1.5\n");
  EXPECT_EQ(editor->scale(), 1.5);
  ASSERT_TRUE(editor->open(host->handle()));
  EXPECT_EQ(windowSize(), std::make_pair(870, 782));
}

TEST(ScaleSettings, ADamagedOrMissingChoiceLeavesTheHostsScaleThenTheEnvironments) {
  TemporaryConfigHome settings;
  SavedVariable varnel("VARNEL_UI_SCALE"), gdk("GDK_SCALE");
  unsetenv("GDK_SCALE");
  struct Case {
    const char* file;  // null: none
    double host;
    const char* environment;
    double scale;
  };
  // clang-format off
  const Case cases[] = {
      {"scale=2\n",        1.5, "1",   2.0},
      {"scale=1\n",        2.0, "2",   1.0},
      {"garbage\n",        1.5, "1",   1.5},
      {"scale=9\n",        0,   "1.5", 1.5},
      {"scale=0.001\n",    0,   "2",   2.0},
      {nullptr,            2.0, "1",   2.0},
  };
  // clang-format on
  SizingController controller;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file ? c.file : "no file");
    std::error_code ignored;
    fs::remove(settings.editorSettings(), ignored);
    if (c.file) settings.writeEditorSettings(c.file);
    setenv("VARNEL_UI_SCALE", c.environment, 1);
    Lattice2Editor editor(controller);
    editor.setScale(c.host);
    EXPECT_EQ(editor.scale(), c.scale);
  }
}

}  // namespace
