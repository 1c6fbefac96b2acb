// SPDX-License-Identifier: ISC
// varnel.clap through our CLAP host: identity, life cycle (documented and
// hostile orders), ports, parameters and their texts, host mistakes.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "clap_fixture.h"
#include "params/lattice2_parameter_manager.h"

namespace varnel::test {
namespace {

// The library must offer exactly one descriptor. Its features field is a C array of strings that
// ends with a null pointer, and the loop stops at that slot. The vector comparison checks order as
// well as content.
TEST(ClapEntry, FactoryDescribesVarnel) {
  auto library = clapLibrary();
  ASSERT_TRUE(library);
  const auto list = library->descriptors();
  ASSERT_EQ(list.size(), 1u);
  const clap_plugin_descriptor_t* d = list[0];
  EXPECT_STREQ(d->id, "com.quillon.varnel");
  EXPECT_STREQ(d->name, "Varnel");
  EXPECT_STREQ(d->vendor, "Quillon, Inc.");
  EXPECT_STREQ(d->version, "1.1.0");
  EXPECT_GE(d->clap_version.major, 1u);
  std::vector<std::string> features;
  for (const char* const* f = d->features; *f; ++f) features.push_back(*f);
  EXPECT_EQ(features,
            (std::vector<std::string>{"audio-effect", "equalizer", "filter", "stereo", "mono"}));

  const clap_plugin_factory_t* factory = library->factory();
  // Index 1 is one past the only descriptor, so the factory must answer null rather than read
  // beyond its list.
  EXPECT_EQ(factory->get_plugin_descriptor(factory, 1), nullptr);
  // Beside the plug-in factory, the presets' (test_clap_presets.cpp).
  EXPECT_NE(library->entry()->get_factory("clap.preset-discovery-factory/2"), nullptr);
  // Any id the entry does not know, including a misspelt one, gives null instead of some default
  // factory.
  EXPECT_EQ(library->entry()->get_factory("no.such.factory"), nullptr);
}

// The host struct is zero-initialised, so get_extension and every request callback are null
// pointers. Only the version and the two name strings are filled in.
TEST(ClapEntry, CreateRefusesUnknownIdsAndMissingHost) {
  auto library = clapLibrary();
  const clap_plugin_factory_t* factory = library->factory();
  clap_host_t host = {};
  host.clap_version = CLAP_VERSION;
  host.name = "h";
  host.version = "1";
  // An unknown id, an empty id, a null id and a null host must each be refused with null before
  // any instance exists.
  EXPECT_EQ(factory->create_plugin(factory, &host, "com.quillon.other"), nullptr);
  EXPECT_EQ(factory->create_plugin(factory, &host, ""), nullptr);
  EXPECT_EQ(factory->create_plugin(factory, &host, nullptr), nullptr);
  EXPECT_EQ(factory->create_plugin(factory, nullptr, clap::kPluginId), nullptr);
  // A host without any callbacks at all still gets a working instance: the
  // plug-in calls nothing during create and checks every slot later.
  const clap_plugin_t* plugin = factory->create_plugin(factory, &host, clap::kPluginId);
  ASSERT_NE(plugin, nullptr);
  // Init and activate must succeed with that bare host, so neither may depend on a host extension
  // being offered.
  EXPECT_TRUE(plugin->init(plugin));
  EXPECT_TRUE(plugin->activate(plugin, 48000.0, 1, 512));
  plugin->deactivate(plugin);
  // Deactivating before destroy is the documented order; the hostile orders are exercised in the
  // destroy test further down.
  plugin->destroy(plugin);
}

// Three inits followed by three deinits on the same entry, with the same path each time. The
// factory must still be handed out afterwards, so repeated calls may neither fail nor leave the
// entry unusable.
TEST(ClapEntry, RepeatedInitAndDeinitAreTolerated) {
  const clap_plugin_entry_t* entry = clapLibrary()->entry();
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(entry->init(VARNEL_CLAP_PATH));
  for (int i = 0; i < 3; ++i) entry->deinit();
  EXPECT_NE(entry->get_factory(CLAP_PLUGIN_FACTORY_ID), nullptr);
}

// ---------------------------------------------------------------------------
// Life cycle

TEST(ClapLifeCycle, DocumentedOrderProcesses) {
  // The arguments to activate are the sample rate, the minimum frame count and the maximum frame
  // count.
  auto clap = makeClap();
  ASSERT_TRUE(clap->activate(48000.0, 1, 512));
  ASSERT_TRUE(clap->startProcessing());
  // Each pointer in ins and outs is the first sample of one channel, which is the per-channel
  // pointer array that CLAP's 32-bit buffers expect.
  Audio in = signalAudio(256, 2), out(256, 2);
  float* ins[2] = {in.at(0, 0), in.at(1, 0)};
  float* outs[2] = {out.at(0, 0), out.at(1, 0)};
  EXPECT_EQ(clap->process(ins, 2, outs, 2, 256), CLAP_PROCESS_CONTINUE);
  // Reset is called between two blocks, without stopping processing first, and the next block must
  // still continue.
  clap->plugin()->reset(clap->plugin());
  EXPECT_EQ(clap->process(ins, 2, outs, 2, 256), CLAP_PROCESS_CONTINUE);
  clap->stopProcessing();
  // Processing is restarted after stop_processing without any deactivation in between.
  ASSERT_TRUE(clap->startProcessing());  // a restart of processing after a pause
  EXPECT_EQ(clap->process(ins, 2, outs, 2, 256), CLAP_PROCESS_CONTINUE);
  clap->deactivate();
  // The instance is deactivated and activated again at a different rate, and the block is
  // processed straight after that second activation.
  ASSERT_TRUE(clap->activate(44100.0, 1, 512));  // a restart
  EXPECT_EQ(clap->process(ins, 2, outs, 2, 256), CLAP_PROCESS_CONTINUE);
}

// Three places where processing is refused: start_processing before any activation, process before
// activation, and process after deactivation. Each block is refused with CLAP_PROCESS_ERROR.
TEST(ClapLifeCycle, ProcessOutsideActivationIsRefusedWithSilence) {
  auto clap = makeClap();
  Audio in = signalAudio(64, 2), out(64, 2);
  float* ins[2] = {in.at(0, 0), in.at(1, 0)};
  float* outs[2] = {out.at(0, 0), out.at(1, 0)};
  const clap_plugin_t* plugin = clap->plugin();
  EXPECT_FALSE(plugin->start_processing(plugin));  // not active yet
  EXPECT_EQ(clap->process(ins, 2, outs, 2, 64), CLAP_PROCESS_ERROR);
  ASSERT_TRUE(clap->activate(44100.0));
  // This call goes through the raw plug-in interface rather than the fixture, and it asks for a
  // second activation while the instance is already active.
  EXPECT_FALSE(plugin->activate(plugin, 44100.0, 1, 64));  // already active
  clap->deactivate();
  EXPECT_EQ(clap->process(ins, 2, outs, 2, 64), CLAP_PROCESS_ERROR);
}

// Zero, negative, NaN and infinite sample rates must each fail to activate. The streamed rate
// names the failing case. The final activation at 96 kHz shows that those refusals left the
// instance inactive and still usable.
TEST(ClapLifeCycle, ActivateRefusesUnusableRates) {
  auto clap = makeClap();
  for (double rate :
       {0.0, -44100.0, static_cast<double>(std::nan("")), static_cast<double>(INFINITY)}) {
    EXPECT_FALSE(clap->activate(rate)) << rate;
  }
  EXPECT_TRUE(clap->activate(96000.0));
}

// Two passes, one only active and one also processing. Each instance is destroyed without
// stop_processing or deactivate, so destroy has to unwind whatever state the instance has reached.
// The test passes if none of this crashes.
TEST(ClapLifeCycle, DestroyWhileActiveOrProcessingIsSafe) {
  auto library = clapLibrary();
  const clap_plugin_factory_t* factory = library->factory();
  clap_host_t host = {};
  host.clap_version = CLAP_VERSION;
  host.name = "h";
  host.version = "1";
  for (bool processing : {false, true}) {
    // A fresh instance is created in each pass, so the two passes share no state.
    const clap_plugin_t* plugin = factory->create_plugin(factory, &host, clap::kPluginId);
    ASSERT_TRUE(plugin->init(plugin));
    ASSERT_TRUE(plugin->activate(plugin, 44100.0, 1, 512));
    if (processing) {
      ASSERT_TRUE(plugin->start_processing(plugin));
    }
    plugin->destroy(plugin);  // no deactivate: a host mistake
  }
  // Destroy straight after create, without init.
  const clap_plugin_t* plugin = factory->create_plugin(factory, &host, clap::kPluginId);
  // Destroy runs straight after create, with neither init nor activate before it.
  plugin->destroy(plugin);
}

// Each malformed block must be refused with CLAP_PROCESS_ERROR. A block of zero frames with full
// buffers is the only case here that continues.
TEST(ClapLifeCycle, MissingOrShortBuffersAreRefusedWithoutReadingThem) {
  auto clap = makeClap();
  ASSERT_TRUE(clap->activate(44100.0));
  Audio in = signalAudio(32, 2), out(32, 2);
  // The output is filled with 1.0 first, so the later check can show that the refused block wrote
  // zeros into the output it was handed.
  out.channels[0].assign(32, 1.0f);
  float* ins[2] = {in.at(0, 0), in.at(1, 0)};
  float* outs[2] = {out.at(0, 0), out.at(1, 0)};
  // One input channel on the stereo port.
  EXPECT_EQ(clap->process(ins, 1, outs, 2, 32), CLAP_PROCESS_ERROR);
  EXPECT_EQ(out.channels[0], std::vector<float>(32, 0.0f));
  // The second input channel pointer is null.
  float* missing[2] = {in.at(0, 0), nullptr};
  EXPECT_EQ(clap->process(missing, 2, outs, 2, 32), CLAP_PROCESS_ERROR);
  // Here the whole input pointer array is null.
  EXPECT_EQ(clap->process(nullptr, 2, outs, 2, 32), CLAP_PROCESS_ERROR);
  // A null process struct is passed, so there are no buffers, events or frame count at all.
  EXPECT_EQ(clap->plugin()->process(clap->plugin(), nullptr), CLAP_PROCESS_ERROR);
  // A block of no frames is fine.
  EXPECT_EQ(clap->process(ins, 2, outs, 2, 0), CLAP_PROCESS_CONTINUE);
}

// ---------------------------------------------------------------------------
// Ports

TEST(ClapPorts, StereoMainPortsAndOneMidiInput) {
  // Each direction has a single main stereo port at index 0, and asking for index 1 fails. The
  // note side has one input port that prefers MIDI and no output port.
  auto clap = makeClap();
  const auto* audio = clap->audioPorts();
  ASSERT_NE(audio, nullptr);
  for (bool input : {true, false}) {
    ASSERT_EQ(audio->count(clap->plugin(), input), 1u);
    clap_audio_port_info_t info;
    ASSERT_TRUE(audio->get(clap->plugin(), 0, input, &info));
    EXPECT_EQ(info.channel_count, 2u);
    EXPECT_STREQ(info.port_type, "stereo");
    // Only the main flag is tested with the mask, so other flags on the port are allowed.
    EXPECT_EQ(info.flags & CLAP_AUDIO_PORT_IS_MAIN, CLAP_AUDIO_PORT_IS_MAIN);
    EXPECT_FALSE(audio->get(clap->plugin(), 1, input, &info));
  }
  const auto* notes = clap->notePorts();
  ASSERT_NE(notes, nullptr);
  EXPECT_EQ(notes->count(clap->plugin(), true), 1u);
  EXPECT_EQ(notes->count(clap->plugin(), false), 0u);
  clap_note_port_info_t note;
  ASSERT_TRUE(notes->get(clap->plugin(), 0, true, &note));
  EXPECT_EQ(note.supported_dialects & CLAP_NOTE_DIALECT_MIDI, CLAP_NOTE_DIALECT_MIDI);
  EXPECT_EQ(note.preferred_dialect, static_cast<uint32_t>(CLAP_NOTE_DIALECT_MIDI));
  // Index 0 is refused on the output side because the output note port count is zero.
  EXPECT_FALSE(notes->get(clap->plugin(), 0, false, &note));
}

// Three layouts are offered, with ids equal to their indices: 2 in and 2 out, 1 in and 1 out, and
// 1 in and 2 out. Selecting layout 1 while inactive makes the output port mono. Once the instance
// is active, select is refused.
TEST(ClapPorts, LayoutsAreChosenOnlyWhileDeactivated) {
  auto clap = makeClap();
  const auto* config = clap->extension<clap_plugin_audio_ports_config_t>(kClapExtAudioPortsConfig);
  ASSERT_NE(config, nullptr);
  ASSERT_EQ(config->count(clap->plugin()), 3u);
  struct Expected {
    uint32_t in, out;
  } expected[] = {{2, 2}, {1, 1}, {1, 2}};
  for (uint32_t i = 0; i < 3; ++i) {
    clap_audio_ports_config_t c;
    ASSERT_TRUE(config->get(clap->plugin(), i, &c));
    EXPECT_EQ(c.id, i);
    EXPECT_EQ(c.main_input_channel_count, expected[i].in);
    EXPECT_EQ(c.main_output_channel_count, expected[i].out);
  }
  clap_audio_ports_config_t unused;
  // Index 3 is one past the last layout, and 7 is no layout id at all.
  EXPECT_FALSE(config->get(clap->plugin(), 3, &unused));
  EXPECT_FALSE(config->select(clap->plugin(), 7));

  ASSERT_TRUE(config->select(clap->plugin(), 1));
  clap_audio_port_info_t info;
  ASSERT_TRUE(clap->audioPorts()->get(clap->plugin(), 0, false, &info));
  EXPECT_EQ(info.channel_count, 1u);
  EXPECT_STREQ(info.port_type, "mono");
  ASSERT_TRUE(clap->activate(44100.0));
  EXPECT_FALSE(config->select(clap->plugin(), 0));
}

// ---------------------------------------------------------------------------
// Parameters

TEST(ClapParams, InfoComesFromTheParameterTable) {
  // There are 19 parameters in all. Ids 0 to 16 mirror the parameter table; Program and Bypass
  // follow them. Each table parameter is exposed normalised to 0..1 and flagged only automatable,
  // and its current value must equal the VST build's value exactly.
  auto clap = makeClap();
  auto vst = makeVst();
  ASSERT_EQ(clap->paramCount(), 19u);
  const Lattice2ParameterManager table;
  for (uint32_t i = 0; i < 17; ++i) {
    auto info = clap->paramInfo(i);
    ASSERT_TRUE(info) << i;
    EXPECT_EQ(info->id, i);
    EXPECT_EQ(info->flags, static_cast<uint32_t>(CLAP_PARAM_IS_AUTOMATABLE));
    std::string longName = table.getLongName(static_cast<int>(i));
    // The table's long names may carry leading spaces, which the CLAP name drops. A name made only
    // of spaces would make find_first_not_of return npos, and substr would then throw
    // out_of_range.
    EXPECT_EQ(info->name, longName.substr(longName.find_first_not_of(' ')));
    EXPECT_EQ(info->min_value, 0.0);
    EXPECT_EQ(info->max_value, 1.0);
    EXPECT_FLOAT_EQ(
        info->default_value,
        table.plainToNormalized(static_cast<int>(i), table.getDefault(static_cast<int>(i))));
    EXPECT_EQ(*clap->paramValue(i), vst->getParameter(static_cast<VstInt32>(i))) << i;
  }
  auto program = clap->paramInfo(clap::kProgramParamId);
  ASSERT_TRUE(program);
  EXPECT_STREQ(program->name, "Program");
  EXPECT_EQ(program->flags & CLAP_PARAM_IS_STEPPED, static_cast<uint32_t>(CLAP_PARAM_IS_STEPPED));
  // The program parameter is stepped with a maximum of 11, which gives twelve choices from 0 to
  // 11.
  EXPECT_EQ(program->max_value, 11.0);
  // The host's bypass: the one parameter flagged so, a stepped 0..1.
  auto bypass = clap->paramInfo(clap::kBypassParamId);
  ASSERT_TRUE(bypass);
  // Bypass has id 18, the last one. That is why 19, and UINT32_MAX, must find no parameter info.
  EXPECT_EQ(bypass->id, 18u);
  EXPECT_STREQ(bypass->name, "Bypass");
  EXPECT_EQ(bypass->flags, static_cast<uint32_t>(CLAP_PARAM_IS_BYPASS | CLAP_PARAM_IS_STEPPED |
                                                 CLAP_PARAM_IS_AUTOMATABLE));
  EXPECT_EQ(bypass->max_value, 1.0);
  EXPECT_EQ(bypass->default_value, 0.0);
  EXPECT_FALSE(clap->paramInfo(19));
  EXPECT_FALSE(clap->paramInfo(UINT32_MAX));
}

// Ids 19, 1000 and CLAP_INVALID_ID are refused by get_value, value_to_text and text_to_value
// alike. The same goes for null output pointers, a null input text and a text buffer of size zero.
TEST(ClapParams, UnknownIdsAndNullBuffersAreRefused) {
  auto clap = makeClap();
  const auto* params = clap->params();
  const clap_plugin_t* plugin = clap->plugin();
  double value = 0.0;
  char text[64];
  for (clap_id id : {19u, 1000u, CLAP_INVALID_ID}) {
    EXPECT_FALSE(params->get_value(plugin, id, &value));
    EXPECT_FALSE(params->value_to_text(plugin, id, 0.5, text, sizeof text));
    EXPECT_FALSE(params->text_to_value(plugin, id, "0.5", &value));
  }
  EXPECT_FALSE(params->get_value(plugin, 0, nullptr));
  EXPECT_FALSE(params->value_to_text(plugin, 0, 0.5, nullptr, 10));
  EXPECT_FALSE(params->value_to_text(plugin, 0, 0.5, text, 0));
  EXPECT_FALSE(params->text_to_value(plugin, 0, nullptr, &value));
  EXPECT_FALSE(params->get_info(plugin, 0, nullptr));
  // A short buffer gets a cut, terminated text.
  ASSERT_TRUE(params->value_to_text(plugin, 15, 0.5, text, 4));
  EXPECT_EQ(std::strlen(text), 3u);
}

// The texts are the VST build's display and label, for the same value.
TEST(ClapParams, TextsMatchTheVstBuildAndParseBack) {
  // Each table parameter is checked at ten values. The VST build receives the same value and
  // serves as the reference: its display with leading spaces dropped, followed by a space and the
  // label when the label is not empty.
  auto clap = makeClap();
  auto vst = makeVst();
  for (VstInt32 i = 0; i < 17; ++i) {
    for (float v : {0.0f, 0.01f, 0.1f, 0.25f, 0.5f, 0.6f, 0.77f, 0.9f, 0.999f, 1.0f}) {
      vst->setParameter(i, v);
      std::string display = vst->paramDisplay(i);
      display = display.substr(display.find_first_not_of(' '));
      const std::string label = vst->paramLabel(i);
      // For example, a display of " 3.5" with the label "dB" is expected as "3.5 dB". With an
      // empty label it is just "3.5".
      const std::string expected = label.empty() ? display : display + " " + label;
      auto text = clap->valueText(static_cast<clap_id>(i), v);
      ASSERT_TRUE(text);
      EXPECT_EQ(*text, expected) << "parameter " << i << " value " << v;
      // The lowest gain position shows the taper's -72.3 dB, below the
      // table's -64 dB minimum; typed text is limited to the range (as in
      // the VST build's text entry), so that one text cannot come back.
      const Lattice2ParameterManager table;
      // std::stod reads the leading number and ignores the label. It would throw invalid_argument
      // on a text that does not start with a number, so every table parameter's text must start
      // numerically. getMinimum is in plain units, the same units the text shows.
      if (std::stod(*text) < table.getMinimum(i)) continue;
      // The text parses back to a value that shows the same number.
      auto parsed = clap->textValue(static_cast<clap_id>(i), *text);
      ASSERT_TRUE(parsed) << *text;
      EXPECT_GE(*parsed, 0.0);
      EXPECT_LE(*parsed, 1.0);
      // (Numerically: a value just below 0 dB shows as "-0.0", which reads
      // back as 0 dB and then shows as "0.0".)
      EXPECT_EQ(std::stod(*clap->valueText(static_cast<clap_id>(i), *parsed)), std::stod(*text))
          << "parameter " << i << " text " << *text;
    }
  }
  // Text that is not a number, and empty text, cannot be parsed.
  EXPECT_FALSE(clap->textValue(0, "loud"));
  EXPECT_FALSE(clap->textValue(0, ""));
}

// For each of the twelve programs, the value text is the VST build's program name. Both that name
// and the decimal index parse back to the index. "12" is past the last program, and an unknown
// name is refused.
TEST(ClapParams, ProgramParameterNamesTheFactoryPrograms) {
  auto clap = makeClap();
  auto vst = makeVst();
  for (int p = 0; p < 12; ++p) {
    const std::string name = vst->programNameIndexed(p);
    EXPECT_EQ(*clap->valueText(clap::kProgramParamId, p), name);
    EXPECT_EQ(*clap->textValue(clap::kProgramParamId, name), p);
    EXPECT_EQ(*clap->textValue(clap::kProgramParamId, std::to_string(p)), p);
  }
  EXPECT_FALSE(clap->textValue(clap::kProgramParamId, "12"));
  EXPECT_FALSE(clap->textValue(clap::kProgramParamId, "No Such Program"));
}

// Choosing a program through the stepped parameter, while deactivated
// (flush on the main thread), gives the VST build's program values.
TEST(ClapParams, ProgramChoiceThroughFlushSetsTheProgramValues) {
  // The choices 4, 11 and 0 are applied one after another on the same instances. Each choice must
  // report at least one table value to the host, so every choice has to change some value from the
  // program chosen before it.
  auto clap = makeClap();
  auto vst = makeVst();
  for (int p : {4, 11, 0}) {
    host::ClapEventList events;
    // The program parameter is stepped, so 4.7 selects program 4, not program 5.
    events.paramValue(0, clap::kProgramParamId, p + 0.7);  // stepped: truncated
    // Output events are cleared first, so only the events from this flush are counted.
    clap->clearOutputEvents();
    clap->flush(&events);
    vst->setProgram(p);
    EXPECT_EQ(*clap->paramValue(clap::kProgramParamId), p);
    int reported = 0;
    for (const auto& e : clap->outputEvents())
      if (e.type == CLAP_EVENT_PARAM_VALUE && e.paramId < 17) {
        // The values that follow from a program change carry DONT_RECORD, and each one must equal
        // the VST build's value after setProgram.
        EXPECT_EQ(e.flags & CLAP_EVENT_DONT_RECORD, static_cast<uint32_t>(CLAP_EVENT_DONT_RECORD));
        EXPECT_EQ(e.value, vst->getParameter(static_cast<VstInt32>(e.paramId)));
        ++reported;
      }
    for (VstInt32 i = 0; i < 17; ++i)
      EXPECT_EQ(*clap->paramValue(static_cast<clap_id>(i)), vst->getParameter(i)) << p << "/" << i;
    EXPECT_GT(reported, 0) << "the host hears of the program's values";
  }
}

// One list mixes valid values, an unknown id, NaN, an out-of-range value, a gesture and two
// malformed raw events. Flush applies 0.25 to parameter 15, maps NaN to 0 and clamps 7.0 to 1. It
// leaves parameters 1 and 2 untouched and throws nothing.
TEST(ClapParams, FlushAppliesValuesWhileDeactivatedAndIgnoresStrangeEvents) {
  auto clap = makeClap();
  host::ClapEventList events;
  events.paramValue(0, 15, 0.25)
      .paramValue(0, 999, 0.5)          // unknown id
      .paramValue(0, 16, std::nan(""))  // not a number: the lowest value
      .paramValue(0, 14, 7.0)           // beyond the range: the highest value
      .gesture(0, 3, true);
  clap_event_param_value_t shortEvent = {};
  // The header fields are size, time, space id, type and flags. A size of 20 is smaller than the
  // value event struct, so the value field lies outside the declared event.
  shortEvent.header = {20, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
  shortEvent.param_id = 1;
  shortEvent.value = 0.0;
  events.raw(shortEvent.header);  // too short to hold a value: ignored
  clap_event_param_value_t otherSpace = {};
  // The size is right, but space id 7 is not the core space, so the type is not read as a
  // parameter value.
  otherSpace.header = {sizeof otherSpace, 0, 7, CLAP_EVENT_PARAM_VALUE, 0};
  otherSpace.param_id = 2;
  otherSpace.value = 0.0;
  events.raw(otherSpace.header);  // another event space: ignored
  // Both values are read before the flush, so the test can show that the two ignored events left
  // them as they were.
  const double before1 = *clap->paramValue(1), before2 = *clap->paramValue(2);
  clap->flush(&events);
  EXPECT_EQ(*clap->paramValue(15), 0.25);
  EXPECT_EQ(*clap->paramValue(16), 0.0);
  EXPECT_EQ(*clap->paramValue(14), 1.0);
  EXPECT_EQ(*clap->paramValue(1), before1);
  EXPECT_EQ(*clap->paramValue(2), before2);
  // Nothing the host sent is echoed back to it.
  for (const auto& e : clap->outputEvents()) EXPECT_NE(e.paramId, 15u);
  // A null event list must be accepted as a flush with nothing to apply.
  clap->flush(nullptr);  // nothing to do
}

// The host's bypass acts at its sample: before it the block is the effect's,
// once the 10 ms fade is over the input itself; texts say On and Off.
TEST(ClapParams, BypassActsAtItsSampleAndPassesTheInput) {
  // Two instances receive the same input, and only one of them gets the bypass event at sample 100
  // of 1024. Samples 0 to 99 must match the unbypassed instance bit for bit, and from sample 541
  // onward the output must equal the input. The fade in between is not checked.
  auto bypassed = makeClap();
  auto plain = makeClap();
  for (auto* c : {bypassed.get(), plain.get()}) {
    ASSERT_TRUE(c->activate(44100.0));
    ASSERT_TRUE(c->startProcessing());
  }
  // The fade is 441 frames: 10 ms at 44100 Hz is 44100 × 0.010 = 441.
  constexpr uint32_t kFrames = 1024, kAt = 100, kFade = 441;
  Audio in = signalAudio(kFrames, 2), out(kFrames, 2), expected(kFrames, 2);
  float* ins[2] = {in.at(0, 0), in.at(1, 0)};
  float* outs[2] = {out.at(0, 0), out.at(1, 0)};
  float* expectedOuts[2] = {expected.at(0, 0), expected.at(1, 0)};
  host::ClapEventList events;
  events.paramValue(kAt, clap::kBypassParamId, 1.0);
  ASSERT_EQ(bypassed->process(ins, 2, outs, 2, kFrames, &events), CLAP_PROCESS_CONTINUE);
  ASSERT_EQ(plain->process(ins, 2, expectedOuts, 2, kFrames), CLAP_PROCESS_CONTINUE);
  for (int c = 0; c < 2; ++c) {
    // std::equal compares floats with ==, so the comparison is exact, not approximate.
    EXPECT_TRUE(std::equal(out.channels[c].begin(), out.channels[c].begin() + kAt,
                           expected.channels[c].begin()));
    EXPECT_TRUE(std::equal(out.channels[c].begin() + kAt + kFade, out.channels[c].end(),
                           in.channels[c].begin() + kAt + kFade));
  }
  EXPECT_EQ(*bypassed->paramValue(clap::kBypassParamId), 1.0);
  EXPECT_EQ(bypassed->valueText(clap::kBypassParamId, 1.0), "On");
  EXPECT_EQ(bypassed->valueText(clap::kBypassParamId, 0.0), "Off");
  // The parse is case-insensitive for "off" and also accepts "1". Any other word, such as "maybe",
  // fails.
  EXPECT_EQ(bypassed->textValue(clap::kBypassParamId, "off"), 0.0);
  EXPECT_EQ(bypassed->textValue(clap::kBypassParamId, "1"), 1.0);
  EXPECT_FALSE(bypassed->textValue(clap::kBypassParamId, "maybe"));
}

}  // namespace
}  // namespace varnel::test
