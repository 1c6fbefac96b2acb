// SPDX-License-Identifier: ISC
// The host's threads around one LV2 instance: LV2 lets a host save state
// while run() goes on (the audio thread moving ports, learning and
// following MIDI controllers), and Ardour draws the inline picture on its
// GUI thread while run() goes on. Run under ThreadSanitizer too (label
// "threads").
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "host/lv2_host.h"
#include "plugin/lattice2.h"

using varnel::lv2test::Instance;
using varnel::lv2test::SavedState;

TEST(Lv2Threads, SaveWhileRunning) {
  varnel::lv2test::Library library(VARNEL_LV2_PATH);
  Instance lv2(library.descriptor(varnel::lv2::kStereoUri), 48000.0, 2);
  const LV2_URID bankKey = lv2.urids.map(varnel::lv2::kBankKey);
  const LV2_URID programKey = lv2.urids.map(varnel::lv2::kProgramKey);
  std::vector<float> in(256, 0.25f), out[2] = {std::vector<float>(256), std::vector<float>(256)};
  float* ins[2] = {in.data(), in.data()};
  float* outs[2] = {out[0].data(), out[1].data()};
  lv2.run(ins, outs, 256);  // every URID the audio thread needs is mapped now

  std::atomic<bool> done{false};
  std::thread audio([&] {
    for (int block = 0; block < 3000; ++block) {
      lv2.controls[block % 17] = (block % 3 == 0) ? -64.0f : 0.0f;
      if (block == 10) lv2.learn(6);
      lv2.controlChange(30, static_cast<uint8_t>(block % 128));
      lv2.run(ins, outs, 64);
      lv2.takeReports();
    }
    done = true;
  });
  int saves = 0;
  // At least one save, even where a loaded machine lets the audio thread
  // finish first.
  do {
    LV2_State_Status status;
    const SavedState state = lv2.save(&status);
    ASSERT_EQ(status, LV2_STATE_SUCCESS);
    ASSERT_EQ(state.at(bankKey).bytes.size(), Lattice2::kNumPrograms * sizeof(Lattice2Program));
    int32_t program;
    std::memcpy(&program, state.at(programKey).bytes.data(), sizeof program);
    ASSERT_EQ(program, 0);
    ++saves;
  } while (!done);
  audio.join();
  EXPECT_GT(saves, 0);
}

TEST(Lv2Threads, InlinePictureWhileRunning) {
  varnel::lv2test::Library library(VARNEL_LV2_PATH);
  Instance lv2(library.descriptor(varnel::lv2::kStereoUri), 48000.0, 2);
  std::vector<float> in(64, 0.25f), out[2] = {std::vector<float>(64), std::vector<float>(64)};
  float* ins[2] = {in.data(), in.data()};
  float* outs[2] = {out[0].data(), out[1].data()};
  lv2.run(ins, outs, 64);

  std::atomic<bool> done{false};
  std::thread audio([&] {
    for (int block = 0; block < 2000; ++block) {
      lv2.controls[block % 17] = (block % 3 == 0) ? -64.0f : 0.0f;
      lv2.controlChange(30, static_cast<uint8_t>(block % 128));
      lv2.run(ins, outs, 64);
      lv2.takeReports();
    }
    done = true;
  });
  int pictures = 0;
  do {
    const auto* image = lv2.render(pictures % 2 ? 200 : 90, 112);
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->width, pictures % 2 ? 200 : 90);
    ++pictures;
  } while (!done);
  audio.join();
  EXPECT_GT(lv2.drawRequests.load(), 0);
}
