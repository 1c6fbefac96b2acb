// varnel.clap in a host's workflow: the controller pages hosts map onto
// hardware knobs.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "clap_fixture.h"

namespace varnel::test {
namespace {

// ---------------------------------------------------------------------------
// Controller pages

constexpr clap_id kUnused = CLAP_INVALID_ID;

struct ExpectedPage {
  const char* section;
  clap_id id;
  const char* name;
  clap_id knobs[8];
};

// Low Pass, 125..700 Hz, Bandwidth | 1000..5600 Hz, Hi Pass, Bandwidth | the mix.
// clang-format off
const ExpectedPage kExpectedPages[] = {
    {"Bands", 1, "Low Bands",  {0, 1, 2, 3, 4, 5, 6, 14}},
    {"Bands", 2, "High Bands", {7, 8, 9, 10, 11, 12, 13, 14}},
    {"Mix",   3, "Mix",        {0, 13, 14, 15, 16, kUnused, kUnused, kUnused}},
};
// clang-format on

TEST(ClapRemoteControls, BandAndMixPagesUnderBothIds) {
  auto clap = makeClap();
  const auto* stable = clap->extension<clap_plugin_remote_controls_t>("clap.remote-controls/2");
  const auto* draft =
      clap->extension<clap_plugin_remote_controls_t>("clap.remote-controls.draft/2");
  ASSERT_NE(stable, nullptr);
  EXPECT_EQ(draft, stable);
  ASSERT_EQ(stable->count(clap->plugin()), std::size(kExpectedPages));

  for (uint32_t i = 0; i < std::size(kExpectedPages); ++i) {
    const ExpectedPage& expected = kExpectedPages[i];
    // The host hands over whatever its memory held: every field is written.
    clap_remote_controls_page_t page;
    std::memset(&page, 0x5A, sizeof page);
    ASSERT_TRUE(stable->get(clap->plugin(), i, &page)) << expected.name;
    EXPECT_STREQ(page.section_name, expected.section);
    EXPECT_EQ(page.page_id, expected.id);
    EXPECT_STREQ(page.page_name, expected.name);
    EXPECT_TRUE(std::equal(std::begin(page.param_ids), std::end(page.param_ids),
                           std::begin(expected.knobs)))
        << expected.name;
    EXPECT_FALSE(page.is_for_preset) << expected.name;
  }
  clap_remote_controls_page_t page = {};
  EXPECT_FALSE(stable->get(clap->plugin(), std::size(kExpectedPages), &page));
  EXPECT_FALSE(stable->get(clap->plugin(), 0, nullptr));

  // What our host lists is the same, and every sound control is on a page.
  const auto listed = clap->remoteControlPages();
  ASSERT_EQ(listed.size(), std::size(kExpectedPages));
  std::vector<bool> reachable(Effect::kParameterCount, false);
  for (const auto& p : listed)
    for (clap_id id : p.param_ids) {
      if (id == kUnused) continue;
      ASSERT_LT(id, static_cast<clap_id>(Effect::kParameterCount)) << p.page_name;
      reachable[id] = true;
    }
  for (int i = 0; i < Effect::kParameterCount; ++i) EXPECT_TRUE(reachable[i]) << i;
}

}  // namespace
}  // namespace varnel::test
