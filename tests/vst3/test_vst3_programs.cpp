// SPDX-License-Identifier: ISC
// The VST 3 program list as REAPER and Bitwig read it: one root unit tied
// to the Program parameter, one list of the twelve programs under the names
// the session keeps, and plain refusals for what the effect does not have.
#include <string>
#include <vector>

#include "host/vst3_programs.h"
#include "vst3_fixture.h"

namespace varnel::test {
namespace {

// The factory programs' names in table order, which is the order the list must report.
std::vector<std::string> factoryNames() {
  std::vector<std::string> names;
  for (const FactoryProgram& program : kFactoryPrograms) names.push_back(program.name);
  return names;
}

TEST(Vst3ProgramList, TheTwelveProgramsInTheRootUnitOfTheProgramParameter) {
  auto vst3 = makeVst3();
  const std::optional<host::Vst3Programs> programs = host::readProgramLists(*vst3);
  ASSERT_TRUE(programs);
  ASSERT_EQ(programs->units.size(), 1u);
  ASSERT_EQ(programs->lists.size(), 1u);
  const host::Vst3Unit& root = programs->units[0];
  const host::Vst3ProgramList& list = programs->lists[0];
  EXPECT_EQ(root.id, 0);
  // Parent -1 marks a unit with no parent, which is how the root is shown.
  EXPECT_EQ(root.parent, -1);
  EXPECT_EQ(root.programListId, list.id);
  // A list id of -1 would mean no list, so the root must point at a real one.
  EXPECT_NE(list.id, -1);
  EXPECT_EQ(list.count, 12);
  EXPECT_EQ(list.programs, factoryNames());

  // The host finds the list through the program-change parameter's unit.
  v3_param_info info = {};
  ASSERT_TRUE(vst3->parameterInfo(static_cast<int32_t>(vst3::kProgramParamId), &info));
  EXPECT_NE(info.flags & V3_PARAM_PROGRAM_CHANGE, 0);
  // The host goes from the program-change parameter to its unit, then from that unit to its
  // program list, so the unit ids must match.
  EXPECT_EQ(info.unit_id, root.id);
}

// The controller is the component: both answer, with the same object.
TEST(Vst3ProgramList, TheComponentAndTheControllerAnswer) {
  auto vst3 = makeVst3();
  // The unit interface is asked for through both the component and the controller pointer.
  for (void* face :
       {static_cast<void*>(vst3->component()), static_cast<void*>(vst3->controller())}) {
    void* units = nullptr;
    ASSERT_EQ(unknownOf(face).query_interface(face, v3_unit_information_iid, &units), V3_OK);
    ASSERT_NE(units, nullptr);
    auto** unitInfo = static_cast<v3_unit_information**>(units);
    EXPECT_EQ(methodsOf(unitInfo).get_program_list_count(unitInfo), 1);
    void* back = nullptr;
    ASSERT_EQ(unknownOf(units).query_interface(units, v3_component_iid, &back), V3_OK);
    // Querying the component back from the unit interface must give the same pointer the instance
    // holds, which shows it is a single object.
    EXPECT_EQ(back, static_cast<void*>(vst3->component()));
    // Each successful query adds a reference, so both are released before the next pass.
    unknownOf(back).unref(back);
    unknownOf(units).unref(units);
  }
}

TEST(Vst3ProgramList, NamesFollowTheSession) {
  auto vst3 = makeVst3(linkedModule());
  Effect& effect = adapterOf(*vst3).effect();
  // The rename applies to the selected program, which is program 3 here.
  effect.selectProgram(3);
  effect.renameProgram("Scooped Out");
  std::vector<std::string> names = factoryNames();
  names[3] = "Scooped Out";
  EXPECT_EQ(host::readProgramLists(*vst3)->lists[0].programs, names);

  // A loaded session brings its names.
  std::vector<uint8_t> state;
  // The state saved from this instance is loaded into a new one, whose list must then show the
  // renamed program too.
  ASSERT_TRUE(vst3->saveState(&state));
  auto other = makeVst3();
  ASSERT_EQ(other->loadState(state), V3_OK);
  EXPECT_EQ(host::readProgramLists(*other)->lists[0].programs, names);
}

TEST(Vst3ProgramList, RefusesWhatTheEffectDoesNotHave) {
  auto vst3 = makeVst3();
  v3_unit_information** units = host::unitInfoOf(*vst3);
  ASSERT_NE(units, nullptr);
  const v3_unit_information& calls = methodsOf(units);
  // The real list id is read first, so list + 1 below is an id the plug-in does not have.
  const int32_t list = host::readProgramLists(*vst3)->lists[0].id;
  v3_unit_info unit = {};
  v3_program_list_info info = {};
  v3_str_128 name = {};
  // Each call runs while the array is built, and its result is stored beside the one expected;
  // indexes out of range and null outputs give V3_INVALID_ARG, features the effect lacks give
  // V3_FALSE, and program data gives V3_NOT_IMPLEMENTED.
  const struct {
    const char* call;
    v3_result result;
    v3_result expected;
  } cases[] = {
      {"unit 1", calls.get_unit_info(units, 1, &unit), V3_INVALID_ARG},
      {"unit -1", calls.get_unit_info(units, -1, &unit), V3_INVALID_ARG},
      {"unit without info", calls.get_unit_info(units, 0, nullptr), V3_INVALID_ARG},
      {"list 1", calls.get_program_list_info(units, 1, &info), V3_INVALID_ARG},
      {"list without info", calls.get_program_list_info(units, 0, nullptr), V3_INVALID_ARG},
      {"program 12", calls.get_program_name(units, list, 12, name), V3_INVALID_ARG},
      {"program -1", calls.get_program_name(units, list, -1, name), V3_INVALID_ARG},
      {"another list", calls.get_program_name(units, list + 1, 0, name), V3_INVALID_ARG},
      {"no room for the name", calls.get_program_name(units, list, 0, nullptr), V3_INVALID_ARG},
      {"program info", calls.get_program_info(units, list, 0, "MIDI Program", name), V3_FALSE},
      {"pitch names", calls.has_program_pitch_names(units, list, 0), V3_FALSE},
      {"pitch name", calls.get_program_pitch_name(units, list, 0, 60, name), V3_FALSE},
      {"select the root", calls.select_unit(units, 0), V3_OK},
      {"select unit 1", calls.select_unit(units, 1), V3_INVALID_ARG},
      {"unit by bus", calls.get_unit_by_bus(units, V3_AUDIO, V3_INPUT, 0, 0, &unit.id), V3_FALSE},
      {"program data", calls.set_unit_program_data(units, list, 0, nullptr), V3_NOT_IMPLEMENTED},
  };
  for (const auto& c : cases) EXPECT_EQ(c.result, c.expected) << c.call;
  // The refused select of unit 1 leaves the root selected.
  EXPECT_EQ(calls.get_selected_unit(units), 0);
  EXPECT_EQ(calls.get_unit_count(units), 1);
  // The reference held through units is released once the checks are done.
  unknownOf(units).unref(units);
}

}  // namespace
}  // namespace varnel::test
