// SPDX-License-Identifier: ISC
// Our VST 3 host against a plug-in we did not write: Debian's zam-plugins
// build of ZamGEQ31 (a separate controller class, made with another
// framework). It loads, lists its class and parameters, and processes.
#include <cmath>
#include <filesystem>

#include "vst3_fixture.h"

namespace varnel::test {
namespace {

constexpr char kZamBundle[] = "/usr/lib/vst3/ZamGEQ31.vst3";

TEST(Vst3Peers, OurHostLoadsListsAndProcessesZamGeq31) {
  if (!std::filesystem::exists(kZamBundle)) GTEST_SKIP() << kZamBundle << " not installed";
  std::string error;
  auto module = host::Vst3Module::open(kZamBundle, &error);
  ASSERT_TRUE(module) << error;
  host::Vst3ClassInfo info;
  ASSERT_TRUE(module->firstAudioClass(&info));
  EXPECT_NE(info.name.find("GEQ31"), std::string::npos) << info.name;

  auto plugin = host::Vst3Instance::create(module, info.classId, &error);
  ASSERT_TRUE(plugin) << error;
  EXPECT_GT(plugin->parameterCount(), 30);
  v3_param_info param = {};
  ASSERT_TRUE(plugin->parameterInfo(0, &param));
  EXPECT_FALSE(host::fromUtf16(param.title, 128).empty());

  ASSERT_TRUE(plugin->setLayout(1, 1));
  ASSERT_TRUE(plugin->start(48000.0, 256));
  std::vector<float> in = testSignal(256, 0), out(256, 0.0f);
  float* ins[1] = {in.data()};
  float* outs[1] = {out.data()};
  for (int block = 0; block < 8; ++block) ASSERT_EQ(plugin->process(ins, 1, outs, 1, 256), V3_OK);
  double energy = 0.0;
  for (float s : out) {
    ASSERT_TRUE(std::isfinite(s));
    energy += static_cast<double>(s) * s;
  }
  EXPECT_GT(energy, 0.0);
}

}  // namespace
}  // namespace varnel::test
