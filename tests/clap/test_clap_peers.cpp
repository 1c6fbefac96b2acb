// SPDX-License-Identifier: ISC
// Our CLAP host against a CLAP plug-in we did not write: Debian's
// zam-plugins build of ZamGEQ31 loads, lists, processes, and has no state
// extension, which the host reports instead of failing.
#include <filesystem>

#include "clap_fixture.h"

namespace varnel::test {
namespace {

constexpr const char* kPeer = "/usr/lib/clap/ZamGEQ31.clap";

TEST(ClapPeer, ZamGeq31LoadsListsAndProcesses) {
  if (!std::filesystem::exists(kPeer)) GTEST_SKIP() << kPeer << " is not installed (zam-plugins)";
  std::string error;
  auto library = host::ClapLibrary::open(kPeer, &error);
  ASSERT_TRUE(library) << error;
  const auto list = library->descriptors();
  ASSERT_FALSE(list.empty());
  EXPECT_NE(std::string(list[0]->name).find("ZamGEQ31"), std::string::npos) << list[0]->name;

  auto peer = host::ClapInstance::create(library, "", &error);
  ASSERT_TRUE(peer) << error;
  EXPECT_GE(peer->paramCount(), 30u);  // a gain per band and more
  auto info = peer->paramInfo(0);
  ASSERT_TRUE(info);
  EXPECT_TRUE(peer->valueText(info->id, info->default_value));
  // (This build answers true for an index past its count, with garbage: the
  // host only ever asks for 0..count-1.)

  // No state extension: saving and loading report false, nothing breaks.
  EXPECT_EQ(peer->state(), nullptr);
  std::vector<uint8_t> data;
  EXPECT_FALSE(peer->saveState(&data));
  EXPECT_FALSE(peer->loadState({1, 2, 3}));

  ASSERT_TRUE(peer->activate(48000.0, 1, 512));
  ASSERT_TRUE(peer->startProcessing());
  uint32_t channels = 2;
  if (const auto* ports = peer->audioPorts()) {
    clap_audio_port_info_t port;
    if (ports->count(peer->plugin(), true) > 0 && ports->get(peer->plugin(), 0, true, &port))
      channels = port.channel_count;
  }
  ASSERT_GE(channels, 1u);
  ASSERT_LE(channels, 2u);
  Audio in = signalAudio(512, 2), out(512, 2);
  float* ins[2] = {in.at(0, 0), in.at(1, 0)};
  float* outs[2] = {out.at(0, 0), out.at(1, 0)};
  host::ClapEventList events;
  events.paramValue(100, info->id, info->min_value);
  for (int block = 0; block < 8; ++block)
    EXPECT_NE(peer->process(ins, channels, outs, channels, 512, &events), CLAP_PROCESS_ERROR);
  double energy = 0.0;
  for (float x : out.channels[0]) energy += static_cast<double>(x) * x;
  EXPECT_GT(energy, 0.0) << "the equalizer passed the signal through";
}

}  // namespace
}  // namespace varnel::test
