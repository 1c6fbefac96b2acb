// SPDX-License-Identifier: ISC
// Varnel's programs in a CLAP host's preset browser: indexing (without an
// instance) lists the twelve factory programs and the user's .fxp files,
// loading a key selects that program, loading a file replaces the current
// program with its bindings, and a damaged or missing file is reported and
// changes nothing. Also the state saved and loaded with a context.
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "clap/varnel_clap_presets.h"
#include "clap_fixture.h"
#include "formats/preset_file.h"
#include "formats/user_presets.h"
#include "host/clap_presets.h"
#include "tests/support/temporary_data_home.h"

namespace varnel::test {
namespace {

using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

// Every listed preset must name exactly this pair of plug-in format and plug-in id.
const std::pair<std::string, std::string> kOurId = {"clap", clap::kPluginId};

// Runs the preset indexer over the library and hands back whatever it collected. A failed run is
// recorded as a test failure with the indexer's message, but the index is still returned.
host::ClapPresetIndex indexPresets() {
  host::ClapPresetIndex index;
  std::string error;
  EXPECT_TRUE(host::indexClapPresets(*clapLibrary(), &index, &error)) << error;
  return index;
}

// A program as a user leaves it: program 5 of a new effect with the wet
// level moved, renamed, and `controller` bound to parameter `index`.
Bytes editedProgram(const char* name, int index, uint8_t controller) {
  Effect effect;
  effect.selectProgram(5);
  effect.setValue(kWetLevel, 0.9f);
  // Learning is armed for parameter `index`. The binding to `controller` is checked only after two
  // messages from that controller.
  effect.toggleLearn(index);
  effect.controlChange(controller, 10);
  effect.controlChange(controller, 20);
  EXPECT_EQ(effect.controller(index), controller);
  effect.renameProgram(name);
  // The effect's raw record for its current program, copied into a byte vector, is the chunk that
  // a program file wraps.
  const auto record = effect.programBytes();
  return Bytes(record.begin(), record.end());
}

Bytes programFile(const Bytes& record, const std::string& name) {
  // Wraps a program record in a program file with format version 1, the effect's parameter count
  // and the given name.
  return formats::encodeProgramFile(1, Effect::kParameterCount, name, record);
}

// Writes the most significant byte first. For example, 0x01020304 written at offset 4 sets bytes 4
// to 7 to 01 02 03 04. The caller must leave four bytes of room at `at`.
void putBigEndian(Bytes& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

// An .fxp with one float per parameter ('FxCk'), as some hosts write.
Bytes parameterFile(const std::string& name, const std::vector<float>& values) {
  // The layout is a 56-byte header followed by four bytes per value. The magic is at offset 0 and
  // the size of everything after the first eight bytes at 4. The type, a version of 1, the plug-in
  // id, a second 1 and the value count follow, with the name from offset 28. Seventeen values give
  // 56 + 68 = 124 bytes and a size field of 116.
  Bytes bytes(56 + 4 * values.size(), 0);
  putBigEndian(bytes, 0, static_cast<uint32_t>(formats::presetFourCC('C', 'c', 'n', 'K')));
  putBigEndian(bytes, 4, static_cast<uint32_t>(bytes.size() - 8));
  putBigEndian(bytes, 8, static_cast<uint32_t>(formats::presetFourCC('F', 'x', 'C', 'k')));
  putBigEndian(bytes, 12, 1);
  putBigEndian(bytes, 16, static_cast<uint32_t>(formats::kPresetPluginId));
  putBigEndian(bytes, 20, 1);
  putBigEndian(bytes, 24, static_cast<uint32_t>(values.size()));
  // The vector starts zero-filled, so a name shorter than the name field is left terminated.
  std::memcpy(bytes.data() + 28, name.data(), name.size());
  for (size_t i = 0; i < values.size(); ++i) {
    uint32_t bits;
    // The float's bits are copied as an integer, so the value travels unchanged and is then stored
    // big-endian like the header.
    std::memcpy(&bits, &values[i], 4);
    putBigEndian(bytes, 56 + 4 * i, bits);
  }
  return bytes;
}

// A failed save fails the test, and the data gathered so far is returned anyway.
Bytes saved(const host::ClapInstance& clap) {
  Bytes data;
  EXPECT_TRUE(clap.saveState(&data));
  return data;
}

// Collects every program's name through a fixed-size buffer, so tests can tell which slots a load
// changed.
std::vector<std::string> programNames(Effect& effect) {
  std::vector<std::string> names;
  for (int p = 0; p < Effect::kProgramCount; ++p) {
    char name[Effect::kProgramNameSize];
    effect.programName(p, name);
    names.push_back(name);
  }
  return names;
}

// ---------------------------------------------------------------------------
// Indexing

TEST(ClapPresetDiscovery, ListsTheFactoryProgramsAndTheUsersFiles) {
  // The user folder holds a program file, a parameter file in a subfolder, and a text file that
  // the indexer must skip by its extension.
  TemporaryDataHome home;
  home.writePreset("Scoop.fxp", programFile(editedProgram("My Scoop", 4, 21), "My Scoop"));
  home.writePreset("more/Soft.fxp", parameterFile("Soft", std::vector<float>(17, 0.5f)));
  home.writePreset("notes.txt", {'h', 'i'});  // not a program file: never asked about

  const host::ClapPresetIndex index = indexPresets();
  EXPECT_EQ(index.providers, std::vector<std::string>{clap::kPresetProviderId});
  EXPECT_TRUE(index.problems.empty()) << index.problems.front();
  EXPECT_TRUE(index.errors.empty()) << index.errors.front().message;
  EXPECT_TRUE(index.failedLocations.empty());
  ASSERT_EQ(index.filetypes.size(), 1u);
  EXPECT_EQ(index.filetypes[0].extension, "fxp");

  // Exactly two locations are declared: the factory programs, which have no path, and the user
  // folder.
  ASSERT_EQ(index.locations.size(), 2u);
  EXPECT_EQ(index.locations[0].kind, kClapPresetLocationPlugin);
  EXPECT_EQ(index.locations[0].flags, kClapPresetIsFactoryContent);
  EXPECT_EQ(index.locations[0].location, std::nullopt);
  EXPECT_EQ(index.locations[1].kind, kClapPresetLocationFile);
  EXPECT_EQ(index.locations[1].flags, kClapPresetIsUserContent);
  EXPECT_EQ(index.locations[1].location, home.presets().string());

  // There are 14 presets: the 12 factory programs come first, in program order and keyed by their
  // decimal index, followed by the two files.
  ASSERT_EQ(index.presets.size(), 14u);
  for (int p = 0; p < Effect::kProgramCount; ++p) {
    const host::ClapPreset& preset = index.presets[static_cast<size_t>(p)];
    EXPECT_EQ(preset.kind, kClapPresetLocationPlugin);
    EXPECT_EQ(preset.name, kFactoryPrograms[p].name);
    EXPECT_EQ(preset.loadKey, std::to_string(p));
    EXPECT_EQ(preset.pluginIds, std::vector{kOurId});
  }
  // One preset per file, named by the program it stores, without a key.
  const struct {
    fs::path file;
    const char* name;
  } files[] = {{home.presets() / "Scoop.fxp", "My Scoop"},
               {home.presets() / "more" / "Soft.fxp", "Soft"}};
  // The files come after the factory programs, in the order given here. Each is named from its
  // stored program, not from its file name.
  for (size_t f = 0; f < std::size(files); ++f) {
    const host::ClapPreset& preset = index.presets[12 + f];
    EXPECT_EQ(preset.kind, kClapPresetLocationFile);
    EXPECT_EQ(preset.location, files[f].file.string());
    EXPECT_EQ(preset.name, files[f].name);
    EXPECT_EQ(preset.loadKey, std::nullopt);
    EXPECT_EQ(preset.pluginIds, std::vector{kOurId});
  }
}

// The discovery factory answers to its id and its compatibility alias with the same pointer, and
// refuses the "/1" id. It has one provider, so index 1 is null. Create refuses an unknown provider
// id and a null indexer.
TEST(ClapPresetDiscovery, TheFactoryAnswersItsIdAndItsAliasOnly) {
  const clap_plugin_entry_t* entry = clapLibrary()->entry();
  const void* factory = entry->get_factory(kClapPresetDiscoveryFactoryId);
  ASSERT_NE(factory, nullptr);
  EXPECT_EQ(entry->get_factory(kClapPresetDiscoveryFactoryIdCompat), factory);
  EXPECT_EQ(entry->get_factory("clap.preset-discovery-factory/1"), nullptr);
  const auto* discovery = static_cast<const clap_preset_discovery_factory_t*>(factory);
  ASSERT_EQ(discovery->count(discovery), 1u);
  EXPECT_EQ(discovery->get_descriptor(discovery, 1), nullptr);
  clap_preset_discovery_indexer_t indexer = {};
  EXPECT_EQ(discovery->create(discovery, &indexer, "com.quillon.other"), nullptr);
  EXPECT_EQ(discovery->create(discovery, nullptr, clap::kPresetProviderId), nullptr);
}

// Hosts refuse a location that does not exist: without the folder only the
// factory programs are declared, and indexing still succeeds.
TEST(ClapPresetDiscovery, AMissingFolderLeavesTheFactoryPrograms) {
  TemporaryDataHome home;
  SavedVariable savedHome("HOME");
  const struct {
    const char* data;  // XDG_DATA_HOME, relative to the temporary folder or as given
    const char* home;
  } cases[] = {{"nothing-here", "/nonexistent"}, {"relative", "relative"}, {nullptr, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.data ? c.data : "(unset)");
    if (!c.data)
      unsetenv("XDG_DATA_HOME");
    else if (std::string(c.data) == "relative")
      setenv("XDG_DATA_HOME", "relative/data", 1);
    else
      setenv("XDG_DATA_HOME", (home.path() / c.data).c_str(), 1);
    // The conditional runs only for its side effect: HOME is set when the case gives one and
    // removed otherwise.
    c.home ? setenv("HOME", c.home, 1) : unsetenv("HOME");
    const host::ClapPresetIndex index = indexPresets();
    EXPECT_TRUE(index.problems.empty()) << index.problems.front();
    ASSERT_EQ(index.locations.size(), 1u);
    EXPECT_EQ(index.locations[0].kind, kClapPresetLocationPlugin);
    EXPECT_EQ(index.presets.size(), 12u);
  }
}

// Every damaged or foreign file is reported through on_error and its
// get_metadata answers false; the good file beside them is still listed.
TEST(ClapPresetDiscovery, DamagedFilesAreReportedNotListed) {
  // Nine damaged files sit beside one good file. Each damaged file must be reported once through
  // the errors and once as a failed location, and only the good one may be listed.
  TemporaryDataHome home;
  const Bytes good = programFile(editedProgram("Good", 1, 7), "Good");
  const struct {
    const char* file;
    std::function<Bytes()> bytes;
  } cases[] = {
      {"empty.fxp", [] { return Bytes{}; }},
      {"cut.fxp", [&] { return Bytes(good.begin(), good.begin() + 100); }},
      {"bank.fxp", [] { return formats::encodeBankFile(1, 12, Bytes(Effect::kBankBytes)); }},
      {"small-chunk.fxp", [] { return programFile(Bytes(100), "Small"); }},
      {"foreign.fxp",
       [&] {
         Bytes b = good;
         // Offset 16 is where the plug-in id sits, the same field that parameterFile fills, so
         // this file belongs to another plug-in.
         putBigEndian(b, 16, 0x41424344);
         return b;
       }},
      {"few-values.fxp", [] { return parameterFile("Few", std::vector<float>(16, 0.5f)); }},
      {"loud.fxp", [] { return parameterFile("Loud", std::vector<float>(17, 2.0f)); }},
      {"nan.fxp",
       [] {
         return parameterFile("NaN",
                              std::vector<float>(17, std::numeric_limits<float>::quiet_NaN()));
       }},
      {"huge.fxp",
       [&] {
         Bytes b = good;
         // resize pads with zeros up to one byte past the largest program file allowed.
         b.resize(formats::kMaxProgramFileBytes + 1);
         return b;
       }},
  };
  home.writePreset("good.fxp", good);
  for (const auto& c : cases) home.writePreset(c.file, c.bytes());

  const host::ClapPresetIndex index = indexPresets();
  EXPECT_TRUE(index.problems.empty()) << index.problems.front();
  // The 12 factory programs plus the good file make 13.
  ASSERT_EQ(index.presets.size(), 13u);
  EXPECT_EQ(index.presets.back().name, "Good");
  std::vector<std::string> reported, failed = index.failedLocations;
  for (const auto& error : index.errors) {
    // rfind with position 0 is a prefix test, so every message must start with the path it
    // reports.
    EXPECT_EQ(error.message.rfind(error.location, 0), 0u) << error.message;
    reported.push_back(error.location);
  }
  std::vector<std::string> expected;
  for (const auto& c : cases) expected.push_back((home.presets() / c.file).string());
  // The order of reports is not part of the contract, so the lists are sorted first. Each must
  // then equal the nine damaged paths exactly, with no path repeated or left out.
  std::sort(expected.begin(), expected.end());
  std::sort(reported.begin(), reported.end());
  std::sort(failed.begin(), failed.end());
  EXPECT_EQ(reported, expected);
  EXPECT_EQ(failed, expected);
}

// ---------------------------------------------------------------------------
// Loading into an instance

TEST(ClapPresetLoad, AKeySelectsThatProgramAsTheProgramParameterDoes) {
  // Loading a key and choosing the same program through the program parameter must give identical
  // saved states. The load makes one successful report and one rescan request with the values
  // flag. After a flush, the new program is reported to the host.
  for (const int program : {0, 3, 11}) {
    SCOPED_TRACE(program);
    auto loaded = makeClap();
    ASSERT_TRUE(
        loaded->loadPreset(kClapPresetLocationPlugin, nullptr, std::to_string(program).c_str()));
    auto selected = makeClap();
    host::ClapEventList events;
    events.paramValue(0, clap::kProgramParamId, program);
    selected->flush(&events);
    EXPECT_EQ(saved(*loaded), saved(*selected));
    EXPECT_EQ(loaded->paramValue(clap::kProgramParamId), program);

    ASSERT_EQ(loaded->presetReports().size(), 1u);
    const host::ClapPresetReport& report = loaded->presetReports()[0];
    EXPECT_TRUE(report.loaded);
    EXPECT_EQ(report.kind, kClapPresetLocationPlugin);
    EXPECT_EQ(report.location, std::nullopt);
    EXPECT_EQ(report.loadKey, std::to_string(program));
    // The host reads the values again, and hears of the program change.
    EXPECT_EQ(loaded->requests().rescan.load(), 1);
    EXPECT_NE(loaded->requests().lastRescanFlags.load() & CLAP_PARAM_RESCAN_VALUES, 0u);
    // A flush with no events collects the events the load left for the host.
    loaded->flush();
    bool programReported = false;
    for (const host::ClapOutputEvent& event : loaded->outputEvents())
      if (event.paramId == clap::kProgramParamId) programReported = event.value == program;
    // Program 0 must produce no final program event with value 0, while 3 and 11 must end on their
    // own index.
    EXPECT_EQ(programReported, program != 0);
  }
}

TEST(ClapPresetLoad, UnknownKeysAndKindsAreReportedAndChangeNothing) {
  // Keys outside 0..11, signed, empty, zero-padded or spaced keys, a program name, a null key, a
  // file load with no location, and the unknown kind 7 are all refused. Each must leave one failed
  // report with a message and request no rescan.
  const struct {
    uint32_t kind;
    const char* key;
  } cases[] = {{kClapPresetLocationPlugin, "12"},         {kClapPresetLocationPlugin, "-1"},
               {kClapPresetLocationPlugin, ""},           {kClapPresetLocationPlugin, "03"},
               {kClapPresetLocationPlugin, " 3"},         {kClapPresetLocationPlugin, "3 "},
               {kClapPresetLocationPlugin, "Mids Scoop"}, {kClapPresetLocationPlugin, nullptr},
               {kClapPresetLocationFile, nullptr},        {7, "3"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key ? c.key : "(null)");
    auto clap = makeClap();
    host::ClapEventList events;
    // Program 5 and a changed wet level make the starting state differ from the default, so a load
    // that reset it would be caught.
    events.paramValue(0, clap::kProgramParamId, 5).paramValue(0, kWetLevel, 0.25);
    clap->flush(&events);
    const Bytes before = saved(*clap);
    EXPECT_FALSE(clap->loadPreset(c.kind, nullptr, c.key));
    EXPECT_EQ(saved(*clap), before);
    ASSERT_EQ(clap->presetReports().size(), 1u);
    EXPECT_FALSE(clap->presetReports()[0].loaded);
    EXPECT_EQ(clap->presetReports()[0].kind, c.kind);
    EXPECT_FALSE(clap->presetReports()[0].message.empty());
    EXPECT_EQ(clap->requests().rescan.load(), 0);
  }
}

// A file replaces only the selected program, slot 2. The program index is kept, the stored record
// comes in byte for byte with its controller binding and wet level, and only slot 2's name
// changes.
TEST(ClapPresetLoad, AFileReplacesTheCurrentProgramWithItsBindings) {
  TemporaryDataHome home;
  const Bytes record = editedProgram("Mine", 4, 21);
  const fs::path file = home.writePreset("Mine.fxp", programFile(record, "Mine"));

  // The linked library lets the test reach the effect behind the CLAP adapter directly.
  auto clap = makeClap(linkedLibrary());
  Effect& effect = adapterOf(*clap).effect();
  effect.selectProgram(2);
  std::vector<std::string> names = programNames(effect);
  ASSERT_TRUE(clap->loadPreset(kClapPresetLocationFile, file.c_str(), nullptr));
  EXPECT_EQ(effect.program(), 2);
  const auto current = effect.programBytes();
  EXPECT_EQ(Bytes(current.begin(), current.end()), record);
  EXPECT_EQ(effect.controller(4), 21);
  EXPECT_FLOAT_EQ(effect.value(kWetLevel), 0.9f);
  names[2] = "Mine";
  EXPECT_EQ(programNames(effect), names);  // only the current program changed

  ASSERT_EQ(clap->presetReports().size(), 1u);
  const host::ClapPresetReport& report = clap->presetReports()[0];
  EXPECT_TRUE(report.loaded);
  EXPECT_EQ(report.kind, kClapPresetLocationFile);
  EXPECT_EQ(report.location, file.string());
  EXPECT_EQ(report.loadKey, std::nullopt);
  EXPECT_EQ(clap->requests().rescan.load(), 1);

  // A file with one value per parameter sets the values and the name; the
  // program keeps its bindings.
  const fs::path soft = home.writePreset("Soft.fxp", parameterFile("Soft", std::vector(17, 0.5f)));
  ASSERT_TRUE(clap->loadPreset(kClapPresetLocationFile, soft.c_str(), nullptr));
  // An exact comparison is fine here, because 0.5 is exactly representable as a float.
  for (int i = 0; i < Effect::kParameterCount; ++i) EXPECT_EQ(effect.value(i), 0.5f) << i;
  names[2] = "Soft";
  EXPECT_EQ(programNames(effect), names);
  EXPECT_EQ(effect.controller(4), 21);
}

TEST(ClapPresetLoad, DamagedOrMissingFilesAreReportedAndChangeNothing) {
  TemporaryDataHome home;
  const Bytes good = programFile(editedProgram("Good", 1, 7), "Good");
  const fs::path fifo = home.presets() / "fifo.fxp";
  fs::create_directories(home.presets());
  // mkfifo creates a named pipe. Opening one for reading blocks until a writer appears, so this
  // case only finishes if the loader refuses it without reading it.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    const char* what;
    fs::path file;
    int osError;
  } cases[] = {
      {"missing", home.presets() / "missing.fxp", ENOENT},
      {"empty", home.writePreset("empty.fxp", {}), 0},
      {"cut", home.writePreset("cut.fxp", Bytes(good.begin(), good.end() - 1)), 0},
      {"bank", home.writePreset("bank.fxp", formats::encodeBankFile(1, 12, Bytes(1344))), 0},
      {"wrong chunk size", home.writePreset("small.fxp", programFile(Bytes(111), "x")), 0},
      {"folder", home.presets(), 0},
      {"fifo", fifo, 0},
  };
  // Each case must fail, leave the saved state as it was, request no rescan, and make one report
  // with the path. Only the missing file carries an OS error, ENOENT; the others report 0.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto clap = makeClap();
    const Bytes before = saved(*clap);
    EXPECT_FALSE(clap->loadPreset(kClapPresetLocationFile, c.file.c_str(), nullptr));
    EXPECT_EQ(saved(*clap), before);
    EXPECT_EQ(clap->requests().rescan.load(), 0);
    ASSERT_EQ(clap->presetReports().size(), 1u);
    const host::ClapPresetReport& report = clap->presetReports()[0];
    EXPECT_FALSE(report.loaded);
    EXPECT_EQ(report.location, c.file.string());
    EXPECT_EQ(report.osError, c.osError);
    EXPECT_EQ(report.message.rfind(c.file.string(), 0), 0u) << report.message;
  }
}

// ---------------------------------------------------------------------------
// State with a context

TEST(ClapStateContext, EverySaveIsTheWholeState) {
  // After program 7 is chosen and parameter 3 set, every context, including the unknown 0 and 99,
  // must save the same bytes as a plain save.
  auto clap = makeClap();
  host::ClapEventList events;
  events.paramValue(0, clap::kProgramParamId, 7).paramValue(0, 3, 0.125);
  clap->flush(&events);
  const Bytes whole = saved(*clap);
  for (const uint32_t context : {kClapStateContextForPreset, kClapStateContextForDuplicate,
                                 kClapStateContextForProject, 0u, 99u}) {
    Bytes data;
    ASSERT_TRUE(clap->saveStateFor(context, &data)) << context;
    EXPECT_EQ(data, whole) << context;
  }
  // The draft id of the state-context extension is not offered, and the preset-load alias gives
  // the same pointer as the current id.
  EXPECT_EQ(clap->extension<void>("clap.state-context.draft/1"), nullptr);
  EXPECT_EQ(clap->extension<void>(kClapExtPresetLoadCompat),
            clap->extension<void>(kClapExtPresetLoad));
}

// A preset is one program: loading for a preset puts the saved current
// program in place of the current one and keeps the rest of the session;
// every other context restores the whole state.
TEST(ClapStateContext, APresetLoadReplacesTheCurrentProgramOnly) {
  // The source selects program 7 and changes its parameter 2, name and binding to controller 30.
  // Its record and whole state are captured. Each target changes program 4, then selects 2, and so
  // shows what a load keeps.
  auto source = makeClap(linkedLibrary());
  Effect& from = adapterOf(*source).effect();
  from.selectProgram(7);
  from.setValue(2, 0.125f);
  from.renameProgram("Saved");
  from.toggleLearn(2);
  from.controlChange(30, 1);
  from.controlChange(30, 2);
  const auto record = from.programBytes();
  const Bytes savedProgram(record.begin(), record.end());
  const Bytes state = saved(*source);

  for (const uint32_t context : {kClapStateContextForPreset, kClapStateContextForDuplicate,
                                 kClapStateContextForProject, 0u, 99u}) {
    SCOPED_TRACE(context);
    auto target = makeClap(linkedLibrary());
    Effect& to = adapterOf(*target).effect();
    to.selectProgram(4);
    to.setValue(9, 0.75f);
    to.selectProgram(2);
    std::vector<std::string> names = programNames(to);
    const auto bank = to.bankBytes();
    Bytes expected(bank.begin(), bank.end());

    // Every context loads successfully and asks for exactly one rescan. Contexts other than the
    // preset context must then save exactly the source's state.
    ASSERT_TRUE(target->loadStateFor(context, state));
    EXPECT_EQ(target->requests().rescan.load(), 1);
    if (context != kClapStateContextForPreset) {
      EXPECT_EQ(saved(*target), state);
      continue;
    }
    // A preset load keeps the target's current program index, 2, not the source's 7.
    EXPECT_EQ(to.program(), 2);
    // The bank stores the programs one after another, kProgramBytes each, so slot 2 starts at 2 ×
    // kProgramBytes. The expected bank is the target's bank with only that slot replaced.
    std::copy(savedProgram.begin(), savedProgram.end(),
              expected.begin() + 2 * static_cast<long>(Effect::kProgramBytes));
    const auto after = to.bankBytes();
    EXPECT_EQ(Bytes(after.begin(), after.end()), expected);
    // The binding travels with the program record, and so does the name, so only slot 2's name
    // changes.
    EXPECT_EQ(to.controller(2), 30);
    names[2] = "Saved";
    EXPECT_EQ(programNames(to), names);
  }
}

TEST(ClapStateContext, DamagedStateIsRefusedInEveryContext) {
  // An empty state, a state one byte short, a state one byte long, and a state with one bit
  // flipped are each refused in both the preset and the project context. The target, set to
  // program 9 beforehand, must save the same bytes afterwards.
  auto source = makeClap();
  const Bytes state = saved(*source);
  const struct {
    const char* what;
    std::function<Bytes()> bytes;
  } cases[] = {
      {"empty", [] { return Bytes{}; }},
      {"cut", [&] { return Bytes(state.begin(), state.end() - 1); }},
      {"longer",
       [&] {
         Bytes b = state;
         b.push_back(0);
         return b;
       }},
      {"flipped",
       [&] {
         Bytes b = state;
         // The flipped case keeps the length, so it can only be refused by looking at the content.
         // It also assumes the saved state is longer than 200 bytes.
         b[200] ^= 1;
         return b;
       }},
  };
  for (const auto& c : cases) {
    for (const uint32_t context : {kClapStateContextForPreset, kClapStateContextForProject}) {
      SCOPED_TRACE(std::string(c.what) + " in context " + std::to_string(context));
      auto target = makeClap();
      host::ClapEventList events;
      events.paramValue(0, clap::kProgramParamId, 9);
      target->flush(&events);
      const Bytes before = saved(*target);
      EXPECT_FALSE(target->loadStateFor(context, c.bytes()));
      EXPECT_EQ(saved(*target), before);
    }
  }
}

}  // namespace
}  // namespace varnel::test
