// SPDX-License-Identifier: ISC
// The LV2 UI instantiated as a host does it, in a window of the test's own:
// the editor embeds in the host's parent window and takes the size the host's
// ui:scaleFactor asks for, telling the host through ui:resize; a double click
// on a knob writes its port's default between the two touches of ui:touch.
// GoogleTest and the LV2 headers before Xlib, whose macros (Bool, None)
// would break them.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <lv2/atom/atom.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>

#include <cstdlib>
#include <vector>

#include "host/lv2_host.h"
#include "lv2/varnel_lv2_uris.h"
#include "params/varnel_parameters.h"
#include "resources/panel_layout.h"

// clang-format off: after everything above, whose names Xlib's macros break.
#include <X11/Xlib.h>

#include "tests/support/parent_window.h"
#include "tests/support/scale_menu.h"
#include "tests/support/sent_pointer.h"
#include "tests/support/shared_display.h"
#include "tests/support/temporary_config_home.h"
// clang-format on

namespace {

using varnel::test::ParentWindow;
using varnel::test::sharedDisplay;

struct Size {
  int width = 0, height = 0;
};

// Left loaded: what fontconfig keeps for the life of the process must stay
// attributable to the library (the leak checker's suppressions name it).
const LV2UI_Descriptor* uiDescriptor() {
  void* library = dlopen(VARNEL_LV2_UI_PATH, RTLD_NOW | RTLD_LOCAL);
  if (!library) return nullptr;
  const auto entry =
      reinterpret_cast<const LV2UI_Descriptor* (*)(uint32_t)>(dlsym(library, "lv2ui_descriptor"));
  return entry ? entry(0) : nullptr;
}

TEST(Lv2Ui, EmbedsAtTheScaleTheHostAsks) {
  Display* display = sharedDisplay();
  if (!display) GTEST_SKIP() << "no X display";
  // The editor's own guess must not decide: only the host's option.
  unsetenv("VARNEL_UI_SCALE");
  unsetenv("GDK_SCALE");
  const LV2UI_Descriptor* descriptor = uiDescriptor();
  ASSERT_TRUE(descriptor) << dlerror();

  const struct {
    float scale;  // 0: the host offers no scale
    int width, height;
  } cases[] = {{0.0f, 580, 521}, {2.0f, 1160, 1042}, {1.5f, 870, 782}, {1.0f, 580, 521}};
  for (const auto& c : cases) {
    const ParentWindow parent(display, 1200, 1100, false);
    varnel::lv2test::UridMap urids;
    Size told;
    LV2UI_Resize resize{&told, [](LV2UI_Feature_Handle handle, int width, int height) {
                          *static_cast<Size*>(handle) = {width, height};
                          return 0;
                        }};
    const float scale = c.scale;
    const LV2_Options_Option options[] = {{LV2_OPTIONS_INSTANCE, 0, urids.map(LV2_UI__scaleFactor),
                                           sizeof(float), urids.map(LV2_ATOM__Float), &scale},
                                          {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
    const LV2_Feature parentFeature{LV2_UI__parent, parent.handle()};
    const LV2_Feature resizeFeature{LV2_UI__resize, &resize};
    const LV2_Feature optionsFeature{LV2_OPTIONS__options,
                                     const_cast<LV2_Options_Option*>(options)};
    const LV2_Feature* features[] = {urids.feature(), &parentFeature, &resizeFeature,
                                     c.scale > 0 ? &optionsFeature : nullptr, nullptr};
    LV2UI_Widget widget = nullptr;
    LV2UI_Handle ui = descriptor->instantiate(
        descriptor, varnel::lv2::kStereoUri, "",
        [](LV2UI_Controller, uint32_t, uint32_t, uint32_t, const void*) {}, nullptr, &widget,
        features);
    ASSERT_TRUE(ui) << c.scale;
    EXPECT_EQ(told.width, c.width) << c.scale;
    EXPECT_EQ(told.height, c.height) << c.scale;
    XWindowAttributes attributes{};
    ASSERT_TRUE(XGetWindowAttributes(display, reinterpret_cast<Window>(widget), &attributes));
    EXPECT_EQ(attributes.width, c.width) << c.scale;
    EXPECT_EQ(attributes.height, c.height) << c.scale;
    descriptor->cleanup(ui);
  }
}

// What the UI tells the host about control ports: touches and values.
struct PortTalk {
  enum Kind { kGrab, kWrite, kRelease } kind;
  uint32_t port;
  float plain = 0;
};

TEST(Lv2Ui, ADoubleClickWritesThePortsDefaultBetweenTouches) {
  Display* display = sharedDisplay();
  if (!display) GTEST_SKIP() << "no X display";
  const LV2UI_Descriptor* descriptor = uiDescriptor();
  ASSERT_TRUE(descriptor) << dlerror();
  const ParentWindow parent(display, 600, 540, false);
  std::vector<PortTalk> talk;
  LV2UI_Touch touch{&talk, [](LV2UI_Feature_Handle handle, uint32_t port, bool grabbed) {
                      static_cast<std::vector<PortTalk>*>(handle)->push_back(
                          {grabbed ? PortTalk::kGrab : PortTalk::kRelease, port});
                    }};
  const auto write = [](LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t format,
                        const void* buffer) {
    if (format == 0 && size == sizeof(float))
      static_cast<std::vector<PortTalk>*>(controller)
          ->push_back({PortTalk::kWrite, port, *static_cast<const float*>(buffer)});
  };
  varnel::lv2test::UridMap urids;
  const LV2_Feature parentFeature{LV2_UI__parent, parent.handle()};
  const LV2_Feature touchFeature{LV2_UI__touch, &touch};
  const LV2_Feature* features[] = {urids.feature(), &parentFeature, &touchFeature, nullptr};
  LV2UI_Widget widget = nullptr;
  LV2UI_Handle ui = descriptor->instantiate(descriptor, varnel::lv2::kStereoUri, "", write, &talk,
                                            &widget, features);
  ASSERT_TRUE(ui);
  const auto* idle =
      static_cast<const LV2UI_Idle_Interface*>(descriptor->extension_data(LV2_UI__idleInterface));
  ASSERT_TRUE(idle);

  // The host moves the wet level away from its default first.
  constexpr uint32_t kPort = varnel::kWetLevel;
  const float moved = -20.0f;
  descriptor->port_event(ui, kPort, sizeof moved, 0, &moved);
  idle->idle(ui);
  const Window editor = reinterpret_cast<Window>(widget);
  const int x = varnel::layout::kKnobs[kPort].left + varnel::layout::kKnobWidth / 2;
  const int y = varnel::layout::kKnobs[kPort].top + varnel::layout::kKnobHeight / 2;
  // Two clicks 250 ms apart in the server's time.
  for (const unsigned long time : {1000ul, 1050ul, 1250ul, 1300ul}) {
    const bool press = time % 100 == 0;
    varnel::test::sendPointerEvent(display, editor, press ? ButtonPress : ButtonRelease, x, y,
                                   press ? 0 : Button1Mask, Button1, time);
  }
  // Until the server has passed the clicks on.
  varnel::test::idleUntil(
      display, [&] { idle->idle(ui); }, [&] { return talk.size() >= 5; });
  for (int round = 0; round < 5; ++round) idle->idle(ui);

  // The first click, a drag that never moved, then the reset.
  const float reset = varnel::kParameters[kPort].defaultValue;
  const std::vector<PortTalk> expected = {{PortTalk::kGrab, kPort},
                                          {PortTalk::kRelease, kPort},
                                          {PortTalk::kGrab, kPort},
                                          {PortTalk::kWrite, kPort, reset},
                                          {PortTalk::kRelease, kPort}};
  ASSERT_EQ(talk.size(), expected.size());
  for (size_t i = 0; i < talk.size(); ++i) {
    EXPECT_EQ(talk[i].kind, expected[i].kind) << i;
    EXPECT_EQ(talk[i].port, expected[i].port) << i;
  }
  EXPECT_NEAR(talk[3].plain, reset, 0.01f);
  descriptor->cleanup(ui);
}

// The user chooses 200 % in the window: the UI tells the host through
// ui:resize, in the same window, which the next UI opens at; a host that
// refuses keeps the old size.
TEST(Lv2Ui, AChosenScaleIsAskedOfTheHostThroughUiResize) {
  Display* display = sharedDisplay();
  if (!display) GTEST_SKIP() << "no X display";
  varnel::test::TemporaryConfigHome settings;
  unsetenv("VARNEL_UI_SCALE");
  unsetenv("GDK_SCALE");
  void* library = dlopen(VARNEL_LV2_UI_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_TRUE(library) << dlerror();
  const auto entry =
      reinterpret_cast<const LV2UI_Descriptor* (*)(uint32_t)>(dlsym(library, "lv2ui_descriptor"));
  ASSERT_TRUE(entry);
  const LV2UI_Descriptor* descriptor = entry(0);
  const auto* idle =
      static_cast<const LV2UI_Idle_Interface*>(descriptor->extension_data(LV2_UI__idleInterface));
  ASSERT_TRUE(idle);

  const ParentWindow parent(display, 1200, 1100, false);
  varnel::lv2test::UridMap urids;
  struct Told {
    Size size;
    int answer = 0;  // 0: done
  } told;
  LV2UI_Resize resize{&told, [](LV2UI_Feature_Handle handle, int width, int height) {
                        auto* t = static_cast<Told*>(handle);
                        t->size = {width, height};
                        return t->answer;
                      }};
  const LV2_Feature parentFeature{LV2_UI__parent, parent.handle()};
  const LV2_Feature resizeFeature{LV2_UI__resize, &resize};
  const LV2_Feature* features[] = {urids.feature(), &parentFeature, &resizeFeature, nullptr};
  const auto instantiate = [&](LV2UI_Widget* widget) {
    return descriptor->instantiate(
        descriptor, varnel::lv2::kStereoUri, "",
        [](LV2UI_Controller, uint32_t, uint32_t, uint32_t, const void*) {}, nullptr, widget,
        features);
  };
  LV2UI_Widget widget = nullptr;
  LV2UI_Handle ui = instantiate(&widget);
  ASSERT_TRUE(ui);
  const auto window = reinterpret_cast<Window>(widget);
  struct Case {
    int answer;
    int width;  // the window's afterwards
  };
  for (const Case& c : {Case{1, 580}, Case{0, 1160}}) {
    SCOPED_TRACE(c.answer);
    told = {};
    told.answer = c.answer;
    varnel::test::chooseScaleEntry(display, window, 1, 2, [&] {
      for (int i = 0; i < 5; ++i) idle->idle(ui);
    });
    EXPECT_EQ(told.size.width, 1160);
    EXPECT_EQ(told.size.height, 1042);
    XWindowAttributes attributes{};
    ASSERT_TRUE(XGetWindowAttributes(display, window, &attributes));
    EXPECT_EQ(attributes.width, c.width);
  }
  descriptor->cleanup(ui);

  told = {};
  ui = instantiate(&widget);
  ASSERT_TRUE(ui);
  EXPECT_EQ(told.size.width, 1160);
  EXPECT_EQ(told.size.height, 1042);
  descriptor->cleanup(ui);
  (void)library;
}

}  // namespace
