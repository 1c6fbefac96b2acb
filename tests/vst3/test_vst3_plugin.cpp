// SPDX-License-Identifier: ISC
// Varnel.vst3 as a host meets it: the factory and its class, the buses and
// arrangements, the parameters with the VST build's texts, and the host
// mistakes the plug-in must survive.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "params/lattice2_parameter_manager.h"
#include "varnel_version.h"
#include "vst3_fixture.h"

namespace varnel::test {
namespace {

// The factory must list exactly one class, and each identity field must match what the build
// declares: the class id is compared bytewise over the whole v3_tuid against vst3::kClassId, and
// the version against kVersionString.
TEST(Vst3Factory, ListsOneAudioEffectClassWithItsIdentity) {
  auto module = vst3Module();
  ASSERT_TRUE(module);
  EXPECT_EQ(module->vendor(), "Quillon, Inc.");
  const auto classes = module->classes();
  ASSERT_EQ(classes.size(), 1u);
  const host::Vst3ClassInfo& c = classes[0];
  EXPECT_EQ(std::memcmp(c.classId, vst3::kClassId, sizeof(v3_tuid)), 0);
  EXPECT_EQ(c.category, "Audio Module Class");
  EXPECT_EQ(c.name, "Varnel");
  EXPECT_EQ(c.subCategories, "Fx|EQ|Filter");
  EXPECT_EQ(c.vendor, "Quillon, Inc.");
  EXPECT_EQ(c.version, varnel::kVersionString);
}

TEST(Vst3Factory, RefusesUnknownClassesAndInterfaces) {
  v3_plugin_factory** factory = vst3Module()->factory();
  const auto& table = v3Table<v3_plugin_factory_cpp>(factory).v1;
  // The output pointer starts as a non-null sentinel so the test can see that a refused
  // create_instance writes nullptr into it rather than leaving it as it was.
  void* object = reinterpret_cast<void*>(1);
  // An id that is neither the class nor an interface the plug-in offers; it serves first as an
  // unknown class, then as an unknown interface.
  const v3_tuid other = V3_ID(1, 2, 3, 4);
  EXPECT_NE(table.create_instance(factory, other, v3_component_iid, &object), V3_OK);
  EXPECT_EQ(object, nullptr);
  EXPECT_NE(table.create_instance(factory, vst3::kClassId, other, &object), V3_OK);
  EXPECT_EQ(object, nullptr);
  v3_class_info info;
  // With one class, index 1 is past the end and -1 is below it, so both lookups must fail.
  EXPECT_NE(table.get_class_info(factory, 1, &info), V3_OK);
  EXPECT_NE(table.get_class_info(factory, -1, &info), V3_OK);
}

TEST(Vst3Instance, IsItsOwnControllerWithStereoAndMidiBuses) {
  auto plugin = makeVst3();
  ASSERT_TRUE(plugin);
  // False here means the component also answers as the edit controller, so a host finds no
  // separate controller class to create.
  EXPECT_FALSE(plugin->separateController());
  v3_component** c = plugin->component();
  const v3_component& component = methodsOf(c);
  EXPECT_EQ(component.get_bus_count(c, V3_AUDIO, V3_INPUT), 1);
  EXPECT_EQ(component.get_bus_count(c, V3_AUDIO, V3_OUTPUT), 1);
  EXPECT_EQ(component.get_bus_count(c, V3_EVENT, V3_INPUT), 1);
  // The plug-in takes events in but sends none out, so there is no event output bus and index 0 of
  // that kind is refused below.
  EXPECT_EQ(component.get_bus_count(c, V3_EVENT, V3_OUTPUT), 0);
  v3_bus_info info = {};
  ASSERT_EQ(component.get_bus_info(c, V3_AUDIO, V3_INPUT, 0, &info), V3_OK);
  EXPECT_EQ(info.channel_count, 2);
  EXPECT_EQ(info.bus_type, V3_MAIN);
  // Indexes and kinds that do not exist are refused.
  EXPECT_NE(component.get_bus_info(c, V3_AUDIO, V3_INPUT, 1, &info), V3_OK);
  EXPECT_NE(component.get_bus_info(c, V3_AUDIO, V3_INPUT, -1, &info), V3_OK);
  EXPECT_NE(component.get_bus_info(c, V3_EVENT, V3_OUTPUT, 0, &info), V3_OK);
  // 7 is passed as a media type the plug-in does not have, so get_bus_info must fail.
  EXPECT_NE(component.get_bus_info(c, 7, V3_INPUT, 0, &info), V3_OK);
  EXPECT_NE(component.activate_bus(c, V3_AUDIO, V3_OUTPUT, 3, 1), V3_OK);
}

TEST(Vst3Instance, AcceptsStereoMonoAndMonoToStereoOnly) {
  auto plugin = makeVst3();
  v3_audio_processor** p = plugin->processor();
  struct Case {
    v3_speaker_arrangement in, out;
    bool accepted;
    int32_t channelsIn, channelsOut;
  };
  // Each case gives the arrangements asked for, whether they are accepted, and the channel counts
  // expected afterwards; refused cases carry 2, 2, but those counts are never checked because the
  // bus info is only compared when accepted is true.
  const Case cases[] = {
      {kV3ArrangementMono, kV3ArrangementMono, true, 1, 1},
      {kV3ArrangementMono, kV3ArrangementStereo, true, 1, 2},
      {kV3ArrangementStereo, kV3ArrangementStereo, true, 2, 2},
      {kV3ArrangementStereo, kV3ArrangementMono, false, 2, 2},
      {V3_SPEAKER_L | V3_SPEAKER_R | V3_SPEAKER_C, kV3ArrangementStereo, false, 2, 2},
      {0, 0, false, 2, 2},
  };
  for (const Case& c : cases) {
    v3_speaker_arrangement in = c.in, out = c.out;
    // The result is compared as a bool, so any refusal code satisfies a case marked as not
    // accepted.
    EXPECT_EQ(methodsOf(p).set_bus_arrangements(p, &in, 1, &out, 1) == V3_OK, c.accepted);
    v3_bus_info info = {};
    methodsOf(plugin->component()).get_bus_info(plugin->component(), V3_AUDIO, V3_INPUT, 0, &info);
    if (c.accepted) {
      EXPECT_EQ(info.channel_count, c.channelsIn);
    }
    methodsOf(plugin->component()).get_bus_info(plugin->component(), V3_AUDIO, V3_OUTPUT, 0, &info);
    if (c.accepted) {
      EXPECT_EQ(info.channel_count, c.channelsOut);
    }
    // Back to stereo for the next case.
    in = out = kV3ArrangementStereo;
    // Resetting to stereo means each case starts from the same layout whatever the previous one
    // left; the result is not checked.
    methodsOf(p).set_bus_arrangements(p, &in, 1, &out, 1);
  }
  v3_speaker_arrangement two[2] = {kV3ArrangementStereo, kV3ArrangementStereo};
  // Two input buses are offered where the plug-in has one, and then a null input array with a
  // count of 1; both must be refused.
  EXPECT_NE(methodsOf(p).set_bus_arrangements(p, two, 2, two, 1), V3_OK);
  EXPECT_NE(methodsOf(p).set_bus_arrangements(p, nullptr, 1, two, 1), V3_OK);
  // Not while active.
  ASSERT_TRUE(plugin->start(44100.0, 512));
  // Arrangements cannot change once processing is set up, so asking for mono through setLayout
  // after start fails.
  EXPECT_FALSE(plugin->setLayout(1, 1));
}

TEST(Vst3Parameters, SeventeenInVstOrderThenTheProgramAndTheBypass) {
  auto plugin = makeVst3();
  auto vst = makeVst();
  // 19 is the 17 effect parameters plus the Program and Bypass parameters that only the VST 3
  // build has.
  ASSERT_EQ(plugin->parameterCount(), 19);
  for (int32_t i = 0; i < 17; ++i) {
    v3_param_info info = {};
    ASSERT_TRUE(plugin->parameterInfo(i, &info));
    // For the first 17, the id equals the index, which lets the test compare each one with the VST
    // build at the same index.
    EXPECT_EQ(info.param_id, static_cast<v3_param_id>(i));
    EXPECT_EQ(info.flags, V3_PARAM_CAN_AUTOMATE);
    // A step count of 0 marks a continuous parameter.
    EXPECT_EQ(info.step_count, 0);
    EXPECT_EQ(host::fromUtf16(info.units, 128), vst->paramLabel(i)) << i;
    // The parameter table's default, as the other builds give it.
    Lattice2ParameterManager table;
    EXPECT_FLOAT_EQ(static_cast<float>(info.default_normalised_value),
                    table.plainToNormalized(i, table.getDefault(i)))
        << i;
    // A new instance starts at the same value the VST build reports from getParameter for that
    // index.
    EXPECT_FLOAT_EQ(static_cast<float>(plugin->parameterValue(info.param_id)),
                    vst->getParameter(i));
  }
  v3_param_info info = {};
  ASSERT_TRUE(plugin->parameterInfo(17, &info));
  EXPECT_EQ(info.param_id, vst3::kProgramParamId);
  EXPECT_EQ(host::fromUtf16(info.title, 128), "Program");
  // Eleven steps give twelve values, 0, 1/11 up to 1, one for each program.
  EXPECT_EQ(info.step_count, 11);
  EXPECT_TRUE(info.flags & V3_PARAM_PROGRAM_CHANGE);
  EXPECT_TRUE(info.flags & V3_PARAM_IS_LIST);
  // The program parameter may not be automated; only the plain parameters and bypass are.
  EXPECT_FALSE(info.flags & V3_PARAM_CAN_AUTOMATE);
  ASSERT_TRUE(plugin->parameterInfo(18, &info));
  EXPECT_EQ(info.param_id, vst3::kBypassParamId);
  EXPECT_EQ(host::fromUtf16(info.title, 128), "Bypass");
  // One step makes bypass a two-state switch, 0 for off and 1 for on.
  EXPECT_EQ(info.step_count, 1);
  EXPECT_EQ(info.flags, V3_PARAM_CAN_AUTOMATE | V3_PARAM_IS_BYPASS);
  EXPECT_EQ(info.default_normalised_value, 0.0);
  // Index 19 is one past the last parameter and -1 is below the first; both are refused.
  EXPECT_FALSE(plugin->parameterInfo(19, &info));
  EXPECT_FALSE(plugin->parameterInfo(-1, &info));
  // Titles as hosts show them: 6 is the 700 Hz band, 14 the bandwidth.
  plugin->parameterInfo(6, &info);
  // find returning 0 means the title begins with "700".
  EXPECT_EQ(host::fromUtf16(info.title, 128).find("700"), 0u);
  plugin->parameterInfo(14, &info);
  EXPECT_NE(host::fromUtf16(info.title, 128).find("Band"), std::string::npos);
}

TEST(Vst3Parameters, TextsAreTheVstBuildsAndParseBack) {
  auto plugin = makeVst3();
  auto vst = makeVst();
  // The values include both ends of the range and points between, so each parameter's formatting
  // is checked across its span.
  const float values[] = {0.0f, 0.1f, 0.25f, 0.5f, 0.731f, 0.99f, 1.0f};
  for (int32_t i = 0; i < 17; ++i) {
    for (float v : values) {
      vst->setParameter(i, v);
      std::string display = vst->paramDisplay(i);
      // The VST build pads its display text with leading spaces; they are stripped before
      // comparing.
      display.erase(0, display.find_first_not_of(' '));
      const std::string text = plugin->parameterText(static_cast<v3_param_id>(i), v);
      EXPECT_EQ(text, display) << i << " at " << v;
      // The text parses back to a value showing the same number ("-0"
      // comes back as "0").
      double parsed = -1.0;
      ASSERT_TRUE(plugin->parameterFromText(static_cast<v3_param_id>(i), text, &parsed)) << text;
      const std::string again = plugin->parameterText(static_cast<v3_param_id>(i), parsed);
      // strtod reads only the leading number, so whatever follows it in the text does not affect
      // the comparison.
      EXPECT_EQ(std::strtod(again.c_str(), nullptr), std::strtod(text.c_str(), nullptr)) << text;
    }
  }
  double value = 0.0;
  // Text that is not a number is refused, as is an id that is not a parameter.
  EXPECT_FALSE(plugin->parameterFromText(3, "loud", &value));
  EXPECT_FALSE(plugin->parameterFromText(99, "0", &value));
  // Formatting an unknown id or a NaN value gives "(none)" instead of failing.
  EXPECT_EQ(plugin->parameterText(99, 0.5), "(none)");
  EXPECT_EQ(plugin->parameterText(3, std::nan("")), "(none)");
}

TEST(Vst3Parameters, ProgramNamesAsTextsAtStepsOfOneEleventh) {
  auto plugin = makeVst3();
  auto vst = makeVst();
  // Program p is the normalised value p/11; for example p = 3 gives 3/11 ≈ 0.2727, whose text must
  // be the VST build's name for program 3 and must parse back to exactly 3/11.
  for (int p = 0; p < 12; ++p) {
    const std::string name = vst->programNameIndexed(p);
    EXPECT_EQ(plugin->parameterText(vst3::kProgramParamId, p / 11.0), name);
    double value = -1.0;
    ASSERT_TRUE(plugin->parameterFromText(vst3::kProgramParamId, name, &value));
    EXPECT_DOUBLE_EQ(value, p / 11.0);
  }
  double value = 0.0;
  EXPECT_FALSE(plugin->parameterFromText(vst3::kProgramParamId, "No Such Program", &value));
  // An unknown name is refused, and so is a bare number like "12", even though it would be past
  // the last program.
  EXPECT_FALSE(plugin->parameterFromText(vst3::kProgramParamId, "12", &value));
}

TEST(Vst3Lifecycle, ProcessRefusedBeforeActivationAndWithBadBuffers) {
  auto plugin = makeVst3();
  // The outputs are prefilled with 1.0, so a refused block that silences them is visible as 0.0.
  std::vector<float> l(64, 0.5f), r(64, 0.5f), ol(64, 1.0f), orr(64, 1.0f);
  float* in[2] = {l.data(), r.data()};
  float* out[2] = {ol.data(), orr.data()};
  // Before setActive / setProcessing: refused, outputs silenced.
  EXPECT_NE(plugin->process(in, 2, out, 2, 64), V3_OK);
  EXPECT_EQ(ol[10], 0.0f);
  v3_audio_processor** p = plugin->processor();
  // set_processing and a process call without data are both refused before activation.
  EXPECT_NE(methodsOf(p).set_processing(p, 1), V3_OK);
  EXPECT_NE(methodsOf(p).process(p, nullptr), V3_OK);
  // Doubles are not offered.
  EXPECT_NE(methodsOf(p).can_process_sample_size(p, V3_SAMPLE_64), V3_OK);
  // The fields are process mode, sample size, maximum block size and sample rate; only 32-bit
  // samples are offered, so this setup is refused.
  v3_process_setup doubles = {V3_REALTIME, V3_SAMPLE_64, 512, 44100.0};
  EXPECT_NE(methodsOf(p).setup_processing(p, &doubles), V3_OK);
  v3_process_setup badRate = {V3_REALTIME, V3_SAMPLE_32, 512, -1.0};
  // A negative sample rate is refused even with 32-bit samples.
  EXPECT_NE(methodsOf(p).setup_processing(p, &badRate), V3_OK);

  ASSERT_TRUE(plugin->start(44100.0, 64));
  // Missing buffers, too few channels: refused without reading them.
  float* missing[2] = {l.data(), nullptr};
  EXPECT_NE(plugin->process(missing, 2, out, 2, 64), V3_OK);
  // One input channel for a stereo input bus is too few.
  EXPECT_NE(plugin->process(in, 1, out, 2, 64), V3_OK);
  EXPECT_NE(plugin->process(nullptr, 2, out, 2, 64), V3_OK);
  // A block of no frames only applies parameters; one without buffers too.
  host::Vst3ParamChanges changes;
  changes.add(3, 0, 0.25);
  // Zero frames with no buffers is accepted, and the queued change to parameter 3 still takes
  // effect.
  EXPECT_EQ(plugin->process(nullptr, 0, nullptr, 0, 0, &changes), V3_OK);
  EXPECT_FLOAT_EQ(static_cast<float>(plugin->parameterValue(3)), 0.25f);
  // A normal block succeeds while active, but the same call fails again once stop has run.
  EXPECT_EQ(plugin->process(in, 2, out, 2, 64), V3_OK);
  plugin->stop();
  EXPECT_NE(plugin->process(in, 2, out, 2, 64), V3_OK);
}

TEST(Vst3Lifecycle, ManyInstancesAndRepeatedActivation) {
  auto a = makeVst3();
  auto b = makeVst3();
  // Instance a is started and stopped three times while b exists; after that, b must still start
  // at another rate and block size.
  for (int round = 0; round < 3; ++round) {
    ASSERT_TRUE(a->start(48000.0, 256));
    a->stop();
  }
  ASSERT_TRUE(b->start(96000.0, 32));
}

// The host's bypass acts at its sample: before it the block is the effect's,
// once the 10 ms fade is over the input itself.
TEST(Vst3Parameters, BypassActsAtItsSampleAndPassesTheInput) {
  auto bypassed = makeVst3();
  // Both instances get the same input; plain has no bypass, so its output is what the effect
  // produces.
  auto plain = makeVst3();
  for (auto* p : {bypassed.get(), plain.get()}) ASSERT_TRUE(p->start(44100.0, 1024));
  // kFade is 10 ms at 44100 Hz, or 441 samples, so output is compared with input only from sample
  // kAt + kFade = 541.
  constexpr int32_t kFrames = 1024, kAt = 100, kFade = 441;
  Audio in = signalAudio(kFrames, 2), out(kFrames, 2), expected(kFrames, 2);
  float* ins[2] = {in.at(0, 0), in.at(1, 0)};
  float* outs[2] = {out.at(0, 0), out.at(1, 0)};
  float* expectedOuts[2] = {expected.at(0, 0), expected.at(1, 0)};
  host::Vst3ParamChanges changes;
  changes.add(vst3::kBypassParamId, kAt, 1.0);
  ASSERT_EQ(bypassed->process(ins, 2, outs, 2, kFrames, &changes), V3_OK);
  ASSERT_EQ(plain->process(ins, 2, expectedOuts, 2, kFrames), V3_OK);
  for (int c = 0; c < 2; ++c) {
    // Samples before offset 100 must match the unbypassed instance exactly.
    EXPECT_TRUE(std::equal(out.channels[c].begin(), out.channels[c].begin() + kAt,
                           expected.channels[c].begin()));
    // Samples 100 to 540 fall in the fade and are not checked; from 541 on, the output equals the
    // input sample for sample.
    EXPECT_TRUE(std::equal(out.channels[c].begin() + kAt + kFade, out.channels[c].end(),
                           in.channels[c].begin() + kAt + kFade));
  }
  EXPECT_EQ(bypassed->parameterValue(vst3::kBypassParamId), 1.0);
  EXPECT_EQ(bypassed->parameterText(vst3::kBypassParamId, 1.0), "On");
  EXPECT_EQ(bypassed->parameterText(vst3::kBypassParamId, 0.0), "Off");
}

}  // namespace
}  // namespace varnel::test
