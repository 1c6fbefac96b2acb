// SPDX-License-Identifier: ISC
// The hand-off of parameter values between threads that the editor and the
// LV2 and CLAP adapters share: a take returns each posted parameter once,
// with its latest value, and nothing posted is ever lost.
#include <gtest/gtest.h>

#include <thread>

#include "params/parameter_mailbox.h"

namespace {

using Mailbox = ParameterMailbox<17>;

TEST(ParameterMailbox, ATakeReturnsEachPostedParameterOnceWithItsLatestValue) {
  Mailbox mailbox;
  EXPECT_EQ(mailbox.take(), 0u);
  mailbox.post(3, 0.25f);
  mailbox.post(3, 0.5f);
  mailbox.post(16, 1.0f);
  for (int outside : {-1, 17, 32}) mailbox.post(outside, 0.75f);
  EXPECT_EQ(mailbox.take(), (1u << 3) | (1u << 16));
  EXPECT_EQ(mailbox.value(3), 0.5f);
  EXPECT_EQ(mailbox.value(16), 1.0f);
  EXPECT_EQ(mailbox.value(17), 0.0f);
  EXPECT_EQ(mailbox.take(), 0u);

  mailbox.putBack((1u << 5) | (1u << 31));  // bits past the parameters are dropped
  mailbox.mark(7);
  EXPECT_EQ(mailbox.take(), (1u << 5) | (1u << 7));
  mailbox.markAll();
  EXPECT_EQ(mailbox.take(), (1u << 17) - 1);
  mailbox.post(2, 0.1f);
  mailbox.clear();
  EXPECT_EQ(mailbox.take(), 0u);
}

// Writers on two threads, a reader on a third: once the writers are done,
// the reader has seen every parameter's last value.
TEST(ParameterMailbox, TheReaderEndsWithTheLastValueOfEveryWriter) {
  Mailbox mailbox;
  float seen[17] = {};
  std::atomic<bool> writing{true};
  std::thread reader([&] {
    auto drain = [&] {
      for (uint32_t bits = mailbox.take(); bits != 0; bits &= bits - 1) {
        const int i = __builtin_ctz(bits);
        seen[i] = mailbox.value(i);
      }
    };
    while (writing.load()) drain();
    drain();
  });
  auto write = [&](int first) {
    for (int round = 1; round <= 2000; ++round)
      for (int i = first; i < 17; i += 2) mailbox.post(i, static_cast<float>(round));
  };
  std::thread even(write, 0), odd(write, 1);
  even.join();
  odd.join();
  writing.store(false);
  reader.join();
  for (float value : seen) EXPECT_EQ(value, 2000.0f);
}

}  // namespace
