// SPDX-License-Identifier: ISC
// The effect as a host sees it: identity, buses, capabilities, pins,
// default answers and safe handling of bad requests.
#include <cmath>
#include <cstring>

#include "host_fixture.h"

using namespace varnel;
using varnel::test::loadPlugin;

// A host that reports version 0 must get no instance from load; the error out-parameter is passed
// so load has somewhere to put its reason.
TEST(HostInterface, HostAnsweringVersionZeroGetsNoEffect) {
  host::HostConfig config;
  config.version = 0;
  std::string error;
  EXPECT_EQ(host::PluginInstance::load(VARNEL_PLUGIN_PATH, config, &error), nullptr);
}

TEST(HostInterface, IdentityAndBuses) {
  auto plugin = loadPlugin();
  const AEffect* e = plugin->effect();
  EXPECT_EQ(e->magic, kEffectMagic);
  EXPECT_EQ(e->numPrograms, 12);
  EXPECT_EQ(e->numParams, 17);
  EXPECT_EQ(e->numInputs, 2);
  EXPECT_EQ(e->numOutputs, 2);
  EXPECT_EQ(e->initialDelay, 0);
  EXPECT_EQ(e->uniqueID, vstFourCC('V', 'R', 'N', 'L'));
  // The second check pins the packing order of vstFourCC: the first character lands in the highest
  // byte, so 'V','R','N','L' reads as 0x56524E4C.
  EXPECT_EQ(e->uniqueID, 0x56524E4C);
  EXPECT_EQ(e->version, 1);
  // The editor flag depends on the build option, so the expected flags change with
  // VARNEL_WITH_EDITOR while replacing and program chunks are always set.
  const VstInt32 expectedFlags =
      effFlagsCanReplacing | effFlagsProgramChunks | (VARNEL_WITH_EDITOR ? effFlagsHasEditor : 0);
  EXPECT_EQ(e->flags, expectedFlags);

  EXPECT_EQ(plugin->effectName(), "Varnel");
  EXPECT_EQ(plugin->productString(), "Varnel");
  EXPECT_EQ(plugin->vendorString(), "Quillon, Inc.");
  EXPECT_EQ(plugin->vendorVersion(), 1100);
  EXPECT_EQ(plugin->category(), kPlugCategEffect);
  EXPECT_EQ(plugin->dispatch(effGetVstVersion), 2400);
}

// The plug-in must match host texts byte for byte: a trailing space, a changed first letter or an
// empty text all answer 0.
TEST(HostInterface, CanDoAnswersExactTextsOnly) {
  const struct {
    const char* text;
    VstIntPtr answer;
  } cases[] = {
      {"plugAsChannelInsert", 1},
      {"plugAsSend", 1},
      {"receiveVstMidiEvent", 1},
      {"1in1out", 1},
      {"1in2out", 1},
      {"2in2out", 1},
      {"receiveVstEvents", 0},
      {"receiveVstTimeInfo", 0},
      {"bypass", 0},
      {"2in2out ", 0},
      {"ReceiveVstMidiEvent", 0},
      {"", 0},
  };
  auto plugin = loadPlugin();
  for (const auto& c : cases) EXPECT_EQ(plugin->canDo(c.text), c.answer) << c.text;
  // A null text pointer must also answer 0 rather than be read.
  EXPECT_EQ(plugin->dispatch(effCanDo, 0, 0, nullptr), 0);
}

// Automation is allowed for indexes 0 to 16 and refused at 17, one past numParams. Every other
// listed opcode, and the unknown opcodes 9999 and -1, answer 0.
TEST(HostInterface, DefaultAnswers) {
  auto plugin = loadPlugin();
  const struct {
    VstInt32 opcode;
    VstInt32 index;
    VstIntPtr answer;
  } cases[] = {
      {effCanBeAutomated, 0, 1},
      {effCanBeAutomated, 16, 1},
      {effCanBeAutomated, 17, 0},
      {effString2Parameter, 0, 0},
      {effGetParameterProperties, 0, 0},
      {effGetInputProperties, 0, 0},
      {effGetOutputProperties, 0, 0},
      {effSetSpeakerArrangement, 0, 0},
      {effSetBypass, 0, 0},
      {effGetTailSize, 0, 0},
      {effGetProgram, 0, 0},
      {9999, 0, 0},
      {-1, 0, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(plugin->dispatch(c.opcode, c.index), c.answer) << "opcode " << c.opcode;
}

TEST(HostInterface, ResumeReadsPinsAndAsksForMidiTwice) {
  auto plugin = loadPlugin();
  // clearCalls drops whatever loading asked of the host, so only the calls made by resume are
  // counted.
  plugin->clearCalls();
  plugin->resume();
  int pinQueries = 0, midiRequests = 0;
  for (const auto& call : plugin->calls()) {
    if (call.opcode == audioMasterPinConnected) {
      // Both pin queries name index 1, the second pin, which is the pin the processing path
      // depends on.
      EXPECT_EQ(call.index, 1);
      ++pinQueries;
    }
    if (call.opcode == audioMasterWantMidi) {
      // Each MIDI request passes value 1.
      EXPECT_EQ(call.value, 1);
      ++midiRequests;
    }
  }
  EXPECT_EQ(pinQueries, 2);
  EXPECT_EQ(midiRequests, 2);
}

// The path follows the second input and output pins: mono writes output 0
// only, mono-to-both writes the same samples to both, stereo filters each
// channel with its own set.
TEST(HostInterface, PinsSelectTheProcessingPath) {
  const struct {
    bool input1, output1;
    const char* path;
  } cases[] = {{false, false, "mono"},
               {false, true, "mono to both"},
               {true, true, "stereo"},
               {true, false, "stereo"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    host::HostConfig config;
    config.inputPin1Connected = c.input1;
    config.outputPin1Connected = c.output1;
    auto plugin = loadPlugin(config);
    const int n = 256;
    // The right input is silent and the right output is prefilled with 7.0f, so a path that never
    // writes output 1 leaves every 7.0f in place.
    std::vector<float> left(n), right(n, 0.0f), outLeft(n), outRight(n, 7.0f);
    for (int i = 0; i < n; ++i) left[i] = std::sin(0.05f * i);
    float* in[2] = {left.data(), right.data()};
    float* out[2] = {outLeft.data(), outRight.data()};
    plugin->processReplacing(in, out, n);
    const std::string path = c.path;
    if (path == "mono") {
      // The mono path must leave output 1 exactly as the host filled it.
      for (float v : outRight) ASSERT_EQ(v, 7.0f);
    } else if (path == "mono to both") {
      // memcmp over the 4 bytes of a float compares bit patterns, so both outputs must carry the
      // very same samples, not merely close ones.
      for (int i = 0; i < n; ++i) ASSERT_EQ(std::memcmp(&outLeft[i], &outRight[i], 4), 0);
    } else {
      // The right set hears silence: only the Butterworth sections' tiny
      // anti-denormal signal comes through.
      for (float v : outRight) ASSERT_LT(std::fabs(v), 1e-11f);
    }
    // Summing two trailing samples keeps a single zero crossing of the filtered sine from failing
    // the check that the left path produced signal.
    EXPECT_GT(std::fabs(outLeft[n - 1]) + std::fabs(outLeft[n - 2]), 0.0f);
  }
}

TEST(HostInterface, ParameterTextsAfterConstruction) {
  auto plugin = loadPlugin();
  // Parameter 14 starts at a normalized 0.94444, which displays as 1 once decimals are dropped.
  EXPECT_NEAR(plugin->getParameter(14), 0.94444f, 1e-5f);
  EXPECT_EQ(plugin->paramName(0), "Low Pass");
  EXPECT_EQ(plugin->paramName(1), " 125Hz");
  EXPECT_EQ(plugin->paramName(7), "1000Hz");
  EXPECT_EQ(plugin->paramName(13), "Hi Pass");
  EXPECT_EQ(plugin->paramName(14), "Bandwdth");
  EXPECT_EQ(plugin->paramLabel(1), "dB");
  EXPECT_EQ(plugin->paramLabel(14), "");
  EXPECT_EQ(plugin->paramDisplay(1), " 0.0");
  EXPECT_EQ(plugin->paramDisplay(14), "   1");  // 0.9 without decimals
  EXPECT_EQ(plugin->paramDisplay(15), "   2");  // program 0: wet +2 dB
  EXPECT_EQ(plugin->paramDisplay(16), " -80");
}

// Indexes 17 and -1 lie outside the 17 parameters: setting them must not touch parameter 0,
// reading them gives 0, and their texts are empty.
TEST(HostInterface, ParametersOutsideTheRangeAreIgnored) {
  auto plugin = loadPlugin();
  const float before = plugin->getParameter(0);
  plugin->setParameter(17, 0.5f);
  plugin->setParameter(-1, 0.5f);
  EXPECT_EQ(plugin->getParameter(17), 0.0f);
  EXPECT_EQ(plugin->getParameter(-1), 0.0f);
  EXPECT_EQ(plugin->getParameter(0), before);
  EXPECT_EQ(plugin->paramName(17), "");
  EXPECT_EQ(plugin->paramDisplay(-5), "");
}

// Every text written for the host stays inside the size hosts allocate.
TEST(HostInterface, TextsStayInsideHostBuffers) {
  // Every byte from the allowed size up to 128 must still hold 0xAA after the call, and a
  // terminator must appear inside the allowed bytes.
  auto plugin = loadPlugin();
  const struct {
    VstInt32 opcode;
    VstInt32 index;
    size_t allowed;  // bytes the host owns
  } cases[] = {
      {effGetParamName, 0, 9},           {effGetParamLabel, 0, 9},    {effGetParamDisplay, 0, 9},
      {effGetParamDisplay, 15, 9},       {effGetParamDisplay, 16, 9}, {effGetProgramName, 0, 24},
      {effGetEffectName, 0, 32},         {effGetVendorString, 0, 64}, {effGetProductString, 0, 64},
      {effGetProgramNameIndexed, 5, 24},
  };
  for (const auto& c : cases) {
    unsigned char buffer[128];
    std::memset(buffer, 0xAA, sizeof buffer);
    plugin->dispatch(c.opcode, c.index, 0, buffer);
    for (size_t i = c.allowed; i < sizeof buffer; ++i)
      ASSERT_EQ(buffer[i], 0xAA) << "opcode " << c.opcode << " wrote byte " << i;
    EXPECT_NE(std::memchr(buffer, 0, c.allowed), nullptr) << "opcode " << c.opcode;
  }
}

TEST(HostInterface, NullPointersAreAnsweredSafely) {
  auto plugin = loadPlugin();
  for (VstInt32 opcode :
       {effSetProgramName, effGetProgramName, effGetParamLabel, effGetParamDisplay, effGetParamName,
        effEditGetRect, effGetChunk, effSetChunk, effGetProgramNameIndexed, effGetEffectName,
        effGetVendorString, effGetProductString, effCanDo})
    EXPECT_EQ(plugin->dispatch(opcode, 0, 112, nullptr), 0) << "opcode " << opcode;
  // A null event list is still acknowledged with 1, just as processEvents answers 1 for real
  // lists.
  EXPECT_EQ(plugin->dispatch(effProcessEvents, 0, 0, nullptr), 1);
}
