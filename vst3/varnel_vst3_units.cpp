// SPDX-License-Identifier: ISC
// The VST 3 program list (IUnitInfo): one root unit holding the Program
// parameter, and one list of the twelve programs under their current names,
// so hosts that read program lists (REAPER, Bitwig) show them by name in
// their preset menus. Selecting one goes through the Program parameter, as
// before; hosts that list programs through that parameter (Ardour) see no
// change. Nothing here is per unit beyond the root: the effect has no parts.
#include <cstring>

#include "formats/program_parameter.h"
#include "vst3/varnel_vst3.h"

namespace varnel::vst3 {
namespace {

// Hosts keep these ids with the program list: never change them.
constexpr int32_t kRootUnitId = 0;  // the unit the parameters' infos name
constexpr int32_t kNoParentUnit = -1;
constexpr int32_t kProgramListId = 1;

VarnelVst3& pluginOf(void* self) { return *VarnelVst3::fromInterface(self); }

// Our names are ASCII.
void copyUtf16(int16_t* to, const char* from) {
  size_t i = 0;
  for (; i + 1 < 128 && from[i]; ++i) to[i] = static_cast<unsigned char>(from[i]);
  to[i] = 0;
}

v3_result unitInfo(int32_t index, v3_unit_info* info) {
  if (!info || index != 0) return V3_INVALID_ARG;
  *info = {};
  info->id = kRootUnitId;
  info->parent_unit_id = kNoParentUnit;
  copyUtf16(info->name, "Root");
  info->program_list_id = kProgramListId;
  return V3_OK;
}

v3_result programListInfo(int32_t index, v3_program_list_info* info) {
  if (!info || index != 0) return V3_INVALID_ARG;
  *info = {};
  info->id = kProgramListId;
  copyUtf16(info->name, "Programs");
  info->programCount = Effect::kProgramCount;
  return V3_OK;
}

// The names the Program parameter lists too: what the session keeps.
v3_result programName(VarnelVst3& plugin, int32_t list, int32_t index, int16_t* name) {
  if (!name || list != kProgramListId || index < 0 || index >= Effect::kProgramCount)
    return V3_INVALID_ARG;
  char text[Effect::kProgramNameSize] = {};
  formats::programText(plugin.effect(), index, text, sizeof text);
  copyUtf16(name, text);
  return V3_OK;
}

v3_result V3_API query(void* self, const v3_tuid iid, void** obj) {
  return pluginOf(self).queryInterface(iid, obj);
}
uint32_t V3_API ref(void* self) { return pluginOf(self).addRef(); }
uint32_t V3_API unref(void* self) { return pluginOf(self).release(); }

constexpr v3_unit_information_cpp kUnitInfo = {
    {query, ref, unref},
    {
        [](void*) -> int32_t { return 1; },
        [](void*, int32_t index, v3_unit_info* info) { return unitInfo(index, info); },
        [](void*) -> int32_t { return 1; },
        [](void*, int32_t index, v3_program_list_info* info) {
          return programListInfo(index, info);
        },
        [](void* self, int32_t list, int32_t index, v3_str_128 name) {
          return programName(pluginOf(self), list, index, name);
        },
        // Programs carry no attributes, pitch names or per-bus units.
        [](void*, int32_t, int32_t, const char*, v3_str_128) -> v3_result { return V3_FALSE; },
        [](void*, int32_t, int32_t) -> v3_result { return V3_FALSE; },
        [](void*, int32_t, int32_t, int16_t, v3_str_128) -> v3_result { return V3_FALSE; },
        [](void*) -> int32_t { return kRootUnitId; },
        [](void*, int32_t unit) -> v3_result {
          return unit == kRootUnitId ? V3_OK : V3_INVALID_ARG;
        },
        [](void*, int32_t, int32_t, int32_t, int32_t, int32_t*) -> v3_result { return V3_FALSE; },
        // Programs arrive through the Program parameter and the state, not
        // as data of their own.
        [](void*, int32_t, int32_t, v3_bstream**) -> v3_result { return V3_NOT_IMPLEMENTED; },
    }};

}  // namespace

const void* unitInfoTable() { return &kUnitInfo; }

}  // namespace varnel::vst3
