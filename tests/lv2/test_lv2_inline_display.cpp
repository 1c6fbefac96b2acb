// SPDX-License-Identifier: ISC
// Ardour's inline display in the LV2 build: render() draws the values the
// effect runs with, at the size the host allows, only when something
// changed; run() only asks for a picture, once per change, and only of a
// host that offered the feature.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include "host/lv2_host.h"
#include "plugin/factory_programs.h"
#include "response/response_picture.h"

using namespace varnel;
using lv2::InlineDisplayImage;
using lv2test::Instance;
using lv2test::SavedState;

namespace {

const lv2test::Library& library() {
  static lv2test::Library lib(VARNEL_LV2_PATH);
  return lib;
}

std::unique_ptr<Instance> makeInstance(double rate = 48000.0, bool withQueueDraw = true) {
  auto lv2 = std::make_unique<Instance>(library().descriptor(lv2::kStereoUri), rate, 2, true, true,
                                        withQueueDraw);
  for (int i = 0; i < lv2test::kNumParams; ++i) lv2->controls[i] = kFactoryPrograms[0].plain[i];
  return lv2;
}

void runOnce(Instance& lv2, uint32_t frames = 64) {
  std::vector<float> in(frames), out[2] = {std::vector<float>(frames), std::vector<float>(frames)};
  float* ins[2] = {in.data(), in.data()};
  float* outs[2] = {out[0].data(), out[1].data()};
  lv2.run(ins, outs, frames);
}

// The values as the plug-in reports them to its UI: the exact normalized
// values it runs with.
ResponsePicture::Values reportedValues(Instance& lv2) {
  lv2.askForEverything();
  runOnce(lv2);
  ResponsePicture::Values values{};
  for (const lv2test::Report& r : lv2.takeReports())
    if (r.index >= 0 && r.index < kParameterCount) values[r.index] = r.normalized;
  return values;
}

std::vector<uint32_t> pixelsOf(const InlineDisplayImage* image) {
  std::vector<uint32_t> pixels(static_cast<size_t>(image->width) * image->height);
  for (int y = 0; y < image->height; ++y)
    std::memcpy(pixels.data() + static_cast<size_t>(y) * image->width,
                image->data + static_cast<size_t>(y) * image->stride,
                static_cast<size_t>(image->width) * 4);
  return pixels;
}

std::vector<uint32_t> expectedPicture(const ResponsePicture::Values& values, float rate, int width,
                                      int height) {
  ResponsePicture picture;
  picture.draw(values, rate, width, height);
  return {picture.pixels(), picture.pixels() + static_cast<size_t>(width) * height};
}

SavedState presetOf(Instance& lv2, int32_t program) {
  SavedState state;
  state[lv2.urids.map(lv2::kProgramKey)] = {
      lv2.urids.map(LV2_ATOM__Int),
      {reinterpret_cast<uint8_t*>(&program), reinterpret_cast<uint8_t*>(&program) + 4}};
  return state;
}

}  // namespace

// Ardour asks with the strip's width and a height limit; the plug-in answers
// half as tall as wide within it, and never more than it can hold.
TEST(Lv2InlineDisplay, AnswersWithinTheSizeTheHostAllows) {
  const struct {
    uint32_t width, maxHeight;
    int expectedWidth, expectedHeight;
  } cases[] = {{200, 112, 200, 100}, {80, 112, 80, 40},
               {56, 60, 56, 28},     {400, 112, 400, 112},
               {300, 300, 300, 150}, {1, 1, 1, 1},
               {0, 112, 0, 0},       {100000, 100000, ResponsePicture::kMaxSide, 1024}};
  auto lv2 = makeInstance();
  for (const auto& c : cases) {
    const InlineDisplayImage* image = lv2->render(c.width, c.maxHeight);
    ASSERT_NE(image, nullptr) << "a null picture hides the display";
    EXPECT_EQ(image->width, c.expectedWidth) << c.width << "x" << c.maxHeight;
    EXPECT_EQ(image->height, c.expectedHeight) << c.width << "x" << c.maxHeight;
    EXPECT_EQ(image->stride, image->width * 4);
    if (image->width > 0) {
      ASSERT_NE(image->data, nullptr);
    }
  }
}

// What a user changes (a port, a factory preset through the host's menu,
// a whole session) shows in the next picture, drawn from the values the
// plug-in reports to its UI; before the first run too.
TEST(Lv2InlineDisplay, ShowsTheValuesTheEffectRunsWith) {
  auto lv2 = makeInstance();
  const struct {
    const char* what;
    void (*change)(Instance&);
  } steps[] = {
      {"a new instance", [](Instance&) {}},
      {"a port moved", [](Instance& l) { l.controls[kBandwidth] = 0.2f; }},
      {"a factory preset loaded",
       [](Instance& l) {
         ASSERT_EQ(l.restore(presetOf(l, 3)), LV2_STATE_SUCCESS);
         for (int i = 0; i < lv2test::kNumParams; ++i) l.controls[i] = kFactoryPrograms[3].plain[i];
       }},
      {"a session restored",
       [](Instance& l) {
         auto other = makeInstance();
         for (int i = 0; i < lv2test::kNumParams; ++i)
           other->controls[i] = kFactoryPrograms[9].plain[i];
         runOnce(*other);
         ASSERT_EQ(l.restore(other->save()), LV2_STATE_SUCCESS);
       }},
  };
  std::vector<uint32_t> before;
  for (const auto& step : steps) {
    step.change(*lv2);
    if (&step == &steps[0]) {
      // Ardour may draw before the first run: the new instance's values.
      EXPECT_EQ(pixelsOf(lv2->render(200, 112)),
                expectedPicture(reportedValues(*makeInstance()), 48000.0f, 200, 100));
    }
    runOnce(*lv2);
    const std::vector<uint32_t> shown = pixelsOf(lv2->render(200, 112));
    EXPECT_EQ(shown, expectedPicture(reportedValues(*lv2), 48000.0f, 200, 100)) << step.what;
    if (!before.empty()) {
      EXPECT_NE(shown, before) << step.what << " left the picture as it was";
    }
    before = shown;
  }
}

// The same values at another rate: an LV2 host makes a new instance for a
// new rate, and the picture is cut at that rate's Nyquist frequency.
TEST(Lv2InlineDisplay, FollowsTheRate) {
  std::map<double, std::vector<uint32_t>> pictures;
  for (double rate : {44100.0, 22050.0, 96000.0}) {
    auto lv2 = makeInstance(rate);
    runOnce(*lv2);
    pictures[rate] = pixelsOf(lv2->render(300, 112));
    EXPECT_EQ(pictures[rate],
              expectedPicture(reportedValues(*lv2), static_cast<float>(rate), 300, 112))
        << rate;
  }
  EXPECT_NE(pictures[44100.0], pictures[22050.0]);
  EXPECT_NE(pictures[44100.0], pictures[96000.0]);
}

// run() asks for one picture per change and draws none itself; render()
// hands back the picture it has while nothing changed: a mark the host
// leaves on it stays until a value moves.
TEST(Lv2InlineDisplay, RunOnlyAsksAndRenderDrawsOnlyAfterAChange) {
  auto lv2 = makeInstance();
  runOnce(*lv2);
  const int afterFirstRun = lv2->drawRequests.load();
  runOnce(*lv2);
  runOnce(*lv2);
  EXPECT_EQ(lv2->drawRequests.load(), afterFirstRun) << "asked with nothing changed";

  InlineDisplayImage* image = const_cast<InlineDisplayImage*>(lv2->render(200, 112));
  const std::vector<uint32_t> drawn = pixelsOf(image);
  image->data[0] ^= 0x5A;  // a mark only a new drawing removes
  const std::vector<uint32_t> marked = pixelsOf(image);

  lv2->controls[kWetLevel] = -6.0f;
  lv2->controls[kDryLevel] = -12.0f;
  runOnce(*lv2);
  EXPECT_EQ(lv2->drawRequests.load(), afterFirstRun + 1) << "two moves in a block, one request";
  EXPECT_EQ(pixelsOf(image), marked) << "run drew the picture";
  runOnce(*lv2);
  EXPECT_EQ(lv2->drawRequests.load(), afterFirstRun + 1);

  const std::vector<uint32_t> redrawn = pixelsOf(lv2->render(200, 112));
  EXPECT_NE(redrawn, marked);
  EXPECT_NE(redrawn, drawn);

  // Nothing changed since: the same surface, the mark kept.
  image = const_cast<InlineDisplayImage*>(lv2->render(200, 112));
  image->data[0] ^= 0x5A;
  const InlineDisplayImage* again = lv2->render(200, 112);
  EXPECT_EQ(again, image);
  EXPECT_NE(pixelsOf(again), redrawn) << "drawn again with nothing changed";

  // A MIDI controller moving a learned knob is a change like any other.
  lv2->learn(kBandwidth);
  lv2->controlChange(30, 10);
  lv2->controlChange(30, 11);
  runOnce(*lv2);
  lv2->controlChange(30, 90);
  const int beforeController = lv2->drawRequests.load();
  runOnce(*lv2);
  EXPECT_EQ(lv2->drawRequests.load(), beforeController + 1);
  EXPECT_EQ(pixelsOf(lv2->render(200, 112)),
            expectedPicture(reportedValues(*lv2), 48000.0f, 200, 100));
}

// Most hosts offer no queue_draw: the plug-in runs as before, and a host
// that calls render anyway still gets the picture.
TEST(Lv2InlineDisplay, WorksWithoutTheHostsFeature) {
  auto lv2 = makeInstance(48000.0, false);
  lv2->controls[3] = -20.0f;
  runOnce(*lv2);
  EXPECT_EQ(lv2->drawRequests.load(), 0);
  EXPECT_EQ(pixelsOf(lv2->render(120, 112)),
            expectedPicture(reportedValues(*lv2), 48000.0f, 120, 60));
}
