// SPDX-License-Identifier: ISC
// The component's state carries the whole bank (programs, names, values,
// controller bindings) and the current program; damaged, truncated or
// foreign state is refused without touching the running instance, and
// loading never calls back into the host.
#include <vector>

#include "formats/state_blob.h"
#include "tests/support/state_versions.h"
#include "vst3_fixture.h"

namespace varnel::test {
namespace {

std::vector<uint8_t> stateOf(host::Vst3Instance& plugin) {
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(plugin.saveState(&bytes));
  return bytes;
}

// An instance on program 5 with two values changed and a learned binding.
std::unique_ptr<host::Vst3Instance> editedInstance() {
  auto plugin = makeVst3(linkedModule());
  EXPECT_TRUE(plugin->start(44100.0, 64));
  host::Vst3ParamChanges changes;
  changes.add(vst3::kProgramParamId, 0, 5 / 11.0);
  EXPECT_EQ(plugin->process(nullptr, 0, nullptr, 0, 0, &changes), V3_OK);
  changes.clear();
  changes.add(2, 0, 0.125).add(15, 0, 0.75);
  adapterOf(*plugin).toggleLearn(9);
  changes.add(vst3::kMidiControllerParamBase + 20, 0, 0.0);
  changes.add(vst3::kMidiControllerParamBase + 20, 1, 0.0);
  EXPECT_EQ(plugin->process(nullptr, 0, nullptr, 0, 0, &changes), V3_OK);
  EXPECT_EQ(adapterOf(*plugin).effect().controller(9), 20);
  return plugin;
}

TEST(Vst3State, RoundTripKeepsProgramValuesAndBindings) {
  auto edited = editedInstance();
  const std::vector<uint8_t> saved = stateOf(*edited);
  EXPECT_EQ(saved.size(), formats::kStateSize);

  auto loaded = makeVst3(linkedModule());
  ASSERT_EQ(loaded->loadState(saved), V3_OK);
  for (v3_param_id id = 0; id < 18; ++id)
    EXPECT_EQ(loaded->parameterValue(id), edited->parameterValue(id)) << id;
  EXPECT_EQ(adapterOf(*loaded).effect().controller(9), 20);
  // Saving right after loading gives the same bytes.
  EXPECT_EQ(stateOf(*loaded), saved);
}

// The bypass is saved with the session; a state saved before the bypass
// existed (version 1) loads with its bank and program, not bypassed.
TEST(Vst3State, BypassIsSavedAndOlderStatesLoadNotBypassed) {
  auto bypassed = editedInstance();
  host::Vst3ParamChanges changes;
  changes.add(vst3::kBypassParamId, 0, 1.0);
  ASSERT_EQ(bypassed->process(nullptr, 0, nullptr, 0, 0, &changes), V3_OK);
  ASSERT_EQ(bypassed->parameterValue(vst3::kBypassParamId), 1.0);
  const std::vector<uint8_t> state = stateOf(*bypassed);

  auto restored = makeVst3(linkedModule());
  ASSERT_EQ(restored->loadState(state), V3_OK);
  EXPECT_EQ(restored->parameterValue(vst3::kBypassParamId), 1.0);
  EXPECT_EQ(stateOf(*restored), state);

  ASSERT_EQ(restored->loadState(versionOneOf(state)), V3_OK);
  EXPECT_EQ(restored->parameterValue(vst3::kBypassParamId), 0.0);
  for (v3_param_id id = 0; id <= vst3::kProgramParamId; ++id)
    EXPECT_EQ(restored->parameterValue(id), bypassed->parameterValue(id)) << id;
}

TEST(Vst3State, StreamsThatDeliverInPiecesAreRead) {
  auto edited = editedInstance();
  const std::vector<uint8_t> saved = stateOf(*edited);
  auto loaded = makeVst3();
  ASSERT_EQ(loaded->loadState(saved, 7), V3_OK);
  EXPECT_EQ(stateOf(*loaded), saved);
}

TEST(Vst3State, DamagedStateIsRefusedWithoutEffect) {
  const std::vector<uint8_t> good = stateOf(*editedInstance());
  struct Damage {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  auto changed = [&](size_t at, uint8_t value) {
    std::vector<uint8_t> b = good;
    b[at] = value;
    return b;
  };
  std::vector<uint8_t> longer = good;
  longer.push_back(0);
  const Damage damages[] = {
      {"empty", {}},
      {"truncated", std::vector<uint8_t>(good.begin(), good.end() - 1)},
      {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 16)},
      {"one byte more", longer},
      {"foreign magic", changed(0, 'X')},
      {"newer version", changed(4, 3)},
      {"older version, newer size", changed(4, 1)},
      {"program 12", changed(8, 12)},
      {"bank size", changed(12, static_cast<uint8_t>(good[12] + 1))},
      {"bank byte", changed(100, static_cast<uint8_t>(good[100] ^ 0x40))},
      {"checksum", changed(good.size() - 1, static_cast<uint8_t>(good.back() ^ 1))},
  };
  auto plugin = makeVst3();
  ASSERT_TRUE(plugin->start(44100.0, 64));
  const std::vector<uint8_t> before = stateOf(*plugin);
  for (const Damage& d : damages) {
    EXPECT_NE(plugin->loadState(d.bytes), V3_OK) << d.what;
    host::Vst3Stream stream(d.bytes);
    v3_edit_controller** c = plugin->controller();
    EXPECT_NE(methodsOf(c).set_component_state(c, stream.stream()), V3_OK) << d.what;
    EXPECT_EQ(stateOf(*plugin), before) << d.what;
  }
  v3_component** component = plugin->component();
  EXPECT_NE(methodsOf(component).set_state(component, nullptr), V3_OK);
  EXPECT_NE(methodsOf(component).get_state(component, nullptr), V3_OK);
}

// Hosts hold a lock around setState and setComponentState; a call back into
// them from there can deadlock. The values come back as output changes at
// the next block instead.
TEST(Vst3State, LoadingCallsNothingAndTheNextBlockReportsTheValues) {
  const std::vector<uint8_t> saved = stateOf(*editedInstance());
  auto plugin = makeVst3();
  ASSERT_TRUE(plugin->start(44100.0, 64));
  plugin->handler().busy = true;
  ASSERT_EQ(plugin->loadState(saved), V3_OK);
  plugin->handler().busy = false;
  EXPECT_EQ(plugin->handler().callsWhileBusy.load(), 0);
  EXPECT_EQ(plugin->handler().restarts.load(), 0);

  host::Vst3ParamChanges out;
  ASSERT_EQ(plugin->process(nullptr, 0, nullptr, 0, 0, nullptr, &out), V3_OK);
  double value = 0.0;
  ASSERT_TRUE(out.lastValue(2, &value));
  EXPECT_FLOAT_EQ(static_cast<float>(value), 0.125f);
  ASSERT_TRUE(out.lastValue(vst3::kProgramParamId, &value));
  EXPECT_DOUBLE_EQ(value, 5 / 11.0);
}

}  // namespace
}  // namespace varnel::test
