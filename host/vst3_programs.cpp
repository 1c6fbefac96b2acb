// SPDX-License-Identifier: ISC
#include "host/vst3_programs.h"

namespace varnel::host {

// Asks the controller first, then the component, skipping whichever is null. The first one whose
// query_interface returns V3_OK with a non-null pointer wins, and the reference it added is handed
// to the caller.
v3_unit_information** unitInfoOf(const Vst3Instance& instance) {
  for (void* object :
       {static_cast<void*>(instance.controller()), static_cast<void*>(instance.component())}) {
    void* found = nullptr;
    if (object &&
        unknownOf(object).query_interface(object, v3_unit_information_iid, &found) == V3_OK &&
        found)
      return static_cast<v3_unit_information**>(found);
  }
  return nullptr;
}

std::optional<Vst3Programs> readProgramLists(const Vst3Instance& instance) {
  v3_unit_information** units = unitInfoOf(instance);
  if (!units) return std::nullopt;
  const v3_unit_information& calls = methodsOf(units);
  Vst3Programs programs;
  // A unit whose get_unit_info fails is skipped, so the indices in programs.units need not match
  // the plug-in's unit indices.
  const int32_t unitCount = calls.get_unit_count(units);
  for (int32_t u = 0; u < unitCount; ++u) {
    v3_unit_info info = {};
    if (calls.get_unit_info(units, u, &info) != V3_OK) continue;
    programs.units.push_back(
        {info.id, info.parent_unit_id, fromUtf16(info.name, 128), info.program_list_id});
  }
  const int32_t listCount = calls.get_program_list_count(units);
  for (int32_t l = 0; l < listCount; ++l) {
    v3_program_list_info info = {};
    if (calls.get_program_list_info(units, l, &info) != V3_OK) continue;
    Vst3ProgramList list{info.id, fromUtf16(info.name, 128), info.programCount, {}};
    for (int32_t p = 0; p < info.programCount; ++p) {
      v3_str_128 name = {};
      // The first refused name ends that list's names. programs may then be shorter than count,
      // and the list is still kept.
      if (calls.get_program_name(units, info.id, p, name) != V3_OK) break;
      list.programs.push_back(fromUtf16(name, 128));
    }
    programs.lists.push_back(std::move(list));
  }
  // Releases the reference unitInfoOf took. That reference is not released on any earlier path,
  // since none returns after it was found.
  unknownOf(units).unref(units);
  return programs;
}

}  // namespace varnel::host
