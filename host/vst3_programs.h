// SPDX-License-Identifier: ISC
// The program lists of a VST 3 instance, read as REAPER and Bitwig read them:
// the units and program lists its controller (or component) declares
// through IUnitInfo, and each list's program names.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/vst3_host.h"

namespace varnel::host {

struct Vst3Unit {
  int32_t id = 0;
  int32_t parent = 0;
  std::string name;
  int32_t programListId = -1;
};

struct Vst3ProgramList {
  int32_t id = 0;
  std::string name;
  int32_t count = 0;                  // as the list's info says
  std::vector<std::string> programs;  // the names get_program_name gave
};

struct Vst3Programs {
  std::vector<Vst3Unit> units;
  std::vector<Vst3ProgramList> lists;
};

// Null when neither the controller nor the component answers IUnitInfo.
// Units or lists whose info is refused are left out.
std::optional<Vst3Programs> readProgramLists(const Vst3Instance& instance);

// IUnitInfo of the controller, else of the component (a reference the
// caller releases), or null.
v3_unit_information** unitInfoOf(const Vst3Instance& instance);

}  // namespace varnel::host
