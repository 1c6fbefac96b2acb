// SPDX-License-Identifier: ISC
// The VST 3 binary interface as Varnel uses it: Debian's travesty headers
// (package dpf-source), a pure-C declaration of the interfaces, completed by
// the few names they lack. Every structure we read or fill is checked here
// against the layout 64-bit Linux hosts use (natural alignment, no packing),
// so a header that drifted fails the build instead of corrupting memory.
#pragma once

#include <travesty/audio_processor.h>
#include <travesty/base.h>
#include <travesty/bstream.h>
#include <travesty/component.h>
#include <travesty/edit_controller.h>
#include <travesty/events.h>
#include <travesty/factory.h>
#include <travesty/host.h>
#include <travesty/message.h>
#include <travesty/unit.h>
#include <travesty/view.h>

#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------------------
// Names the travesty headers lack.

// Class categories of the factory's class infos.
inline constexpr char kV3AudioEffectClass[] = "Audio Module Class";
// Version of the interface rules Varnel follows, shown by hosts' scanners.
inline constexpr char kV3SdkVersion[] = "VST 3.7.7";
// Factory flag: the class names and vendor are UTF-16 where asked (factory 3).
inline constexpr int32_t kV3FactoryUnicode = 1 << 4;
// Cardinality of a class hosts may instantiate any number of times.
inline constexpr int32_t kV3ManyInstances = 0x7FFFFFFF;
// Speaker arrangements of the main buses.
inline constexpr v3_speaker_arrangement kV3ArrangementMono = V3_SPEAKER_M;
inline constexpr v3_speaker_arrangement kV3ArrangementStereo = V3_SPEAKER_L | V3_SPEAKER_R;
// Pseudo controller numbers IMidiMapping is asked about beside 0..127
// (channel pressure, pitch bend); Varnel maps neither.
inline constexpr int16_t kV3MidiControllerCount = 128;

// The module's entry points, as Linux hosts look them up by name.
extern "C" {
using V3GetFactoryProc = v3_plugin_factory** (*)();
using V3ModuleEntryProc = bool (*)(void* libraryHandle);
using V3ModuleExitProc = bool (*)();
}

// ---------------------------------------------------------------------------
// Layout checks (LP64, natural alignment).

static_assert(sizeof(void*) == 8, "the VST 3 layouts below are those of 64-bit hosts");

static_assert(sizeof(v3_factory_info) == 452);
static_assert(offsetof(v3_factory_info, flags) == 448);
static_assert(sizeof(v3_class_info) == 116);
static_assert(offsetof(v3_class_info, name) == 52);
static_assert(sizeof(v3_class_info_2) == 440);
static_assert(offsetof(v3_class_info_2, class_flags) == 116);
static_assert(offsetof(v3_class_info_2, sub_categories) == 120);
static_assert(offsetof(v3_class_info_2, sdk_version) == 376);
static_assert(sizeof(v3_class_info_3) == 696);
static_assert(offsetof(v3_class_info_3, class_flags) == 180);
static_assert(offsetof(v3_class_info_3, vendor) == 312);
static_assert(offsetof(v3_class_info_3, sdk_version) == 568);

static_assert(sizeof(v3_bus_info) == 276);
static_assert(offsetof(v3_bus_info, bus_type) == 268);
static_assert(sizeof(v3_param_info) == 792);
static_assert(offsetof(v3_param_info, step_count) == 772);
static_assert(offsetof(v3_param_info, default_normalised_value) == 776);
static_assert(offsetof(v3_param_info, flags) == 788);

static_assert(sizeof(v3_process_setup) == 24);
static_assert(offsetof(v3_process_setup, sample_rate) == 16);
static_assert(sizeof(v3_audio_bus_buffers) == 24);
static_assert(offsetof(v3_audio_bus_buffers, channel_buffers_32) == 16);
static_assert(sizeof(v3_process_data) == 80);
static_assert(offsetof(v3_process_data, nframes) == 8);
static_assert(offsetof(v3_process_data, inputs) == 24);
static_assert(offsetof(v3_process_data, input_params) == 40);
static_assert(offsetof(v3_process_data, output_params) == 48);
static_assert(offsetof(v3_process_data, input_events) == 56);
static_assert(offsetof(v3_process_data, ctx) == 72);

static_assert(sizeof(v3_event) == 48);
static_assert(offsetof(v3_event, sample_offset) == 4);
static_assert(offsetof(v3_event, type) == 18);
static_assert(offsetof(v3_event, note_on) == 24);
static_assert(sizeof(v3_view_rect) == 16);
static_assert(sizeof(v3_unit_info) == 268);
static_assert(offsetof(v3_unit_info, parent_unit_id) == 4);
static_assert(offsetof(v3_unit_info, name) == 8);
static_assert(offsetof(v3_unit_info, program_list_id) == 264);
static_assert(sizeof(v3_program_list_info) == 264);
static_assert(offsetof(v3_program_list_info, name) == 4);
static_assert(offsetof(v3_program_list_info, programCount) == 260);

// Vtable slots after the three of FUnknown, as the C structures lay them.
static_assert(sizeof(v3_funknown) == 3 * sizeof(void*));
static_assert(sizeof(v3_plugin_base) == 2 * sizeof(void*));
static_assert(sizeof(v3_component) == 9 * sizeof(void*));
static_assert(sizeof(v3_audio_processor) == 8 * sizeof(void*));
static_assert(sizeof(v3_edit_controller) == 13 * sizeof(void*));
static_assert(sizeof(v3_plugin_factory) == 4 * sizeof(void*));
static_assert(sizeof(v3_plugin_view) == 12 * sizeof(void*));
static_assert(sizeof(v3_run_loop) == 4 * sizeof(void*));
static_assert(sizeof(v3_param_value_queue) == 4 * sizeof(void*));
static_assert(sizeof(v3_param_changes) == 3 * sizeof(void*));
static_assert(sizeof(v3_event_list) == 3 * sizeof(void*));
static_assert(sizeof(v3_bstream) == 4 * sizeof(void*));
static_assert(sizeof(v3_component_handler) == 4 * sizeof(void*));
static_assert(sizeof(v3_unit_information) == 12 * sizeof(void*));

// ---------------------------------------------------------------------------
// Method tables. An interface pointer is the address of the object's table
// pointer, and every table starts with FUnknown's three slots. In C++ the
// travesty interface structs leave those slots out, so a call must go
// through the whole table: these give the interface's own methods behind a
// pointer. The travesty headers lack the whole tables of three host
// interfaces; they are declared here.

struct v3_bstream_cpp : v3_funknown {
  v3_bstream stream;
};
struct v3_component_handler_cpp : v3_funknown {
  v3_component_handler handler;
};
struct v3_component_handler2_cpp : v3_funknown {
  v3_component_handler2 handler2;
};

template <typename Table>
const Table& v3Table(const void* object) {
  return **static_cast<const Table* const*>(object);
}

inline const v3_funknown& unknownOf(const void* o) { return v3Table<v3_funknown>(o); }
inline const v3_bstream& methodsOf(v3_bstream** o) { return v3Table<v3_bstream_cpp>(o).stream; }
inline const v3_component_handler& methodsOf(v3_component_handler** o) {
  return v3Table<v3_component_handler_cpp>(o).handler;
}
inline const v3_component_handler2& methodsOf(v3_component_handler2** o) {
  return v3Table<v3_component_handler2_cpp>(o).handler2;
}
inline const v3_param_changes& methodsOf(v3_param_changes** o) {
  return v3Table<v3_param_changes_cpp>(o).changes;
}
inline const v3_param_value_queue& methodsOf(v3_param_value_queue** o) {
  return v3Table<v3_param_value_queue_cpp>(o).queue;
}
inline const v3_event_list& methodsOf(v3_event_list** o) {
  return v3Table<v3_event_list_cpp>(o).list;
}
inline const v3_run_loop& methodsOf(v3_run_loop** o) { return v3Table<v3_run_loop_cpp>(o).loop; }
inline const v3_plugin_frame& methodsOf(v3_plugin_frame** o) {
  return v3Table<v3_plugin_frame_cpp>(o).frame;
}
inline const v3_host_application& methodsOf(v3_host_application** o) {
  return v3Table<v3_host_application_cpp>(o).app;
}
inline const v3_component& methodsOf(v3_component** o) { return v3Table<v3_component_cpp>(o).comp; }
inline const v3_audio_processor& methodsOf(v3_audio_processor** o) {
  return v3Table<v3_audio_processor_cpp>(o).proc;
}
inline const v3_edit_controller& methodsOf(v3_edit_controller** o) {
  return v3Table<v3_edit_controller_cpp>(o).ctrl;
}
inline const v3_midi_mapping& methodsOf(v3_midi_mapping** o) {
  return v3Table<v3_midi_mapping_cpp>(o).map;
}
inline const v3_plugin_view& methodsOf(v3_plugin_view** o) {
  return v3Table<v3_plugin_view_cpp>(o).view;
}
inline const v3_plugin_view_content_scale& methodsOf(v3_plugin_view_content_scale** o) {
  return v3Table<v3_plugin_view_content_scale_cpp>(o).scale;
}
inline const v3_unit_information& methodsOf(v3_unit_information** o) {
  return v3Table<v3_unit_information_cpp>(o).unit;
}
inline const v3_timer_handler& methodsOf(v3_timer_handler** o) {
  return v3Table<v3_timer_handler_cpp>(o).timer;
}
inline const v3_event_handler& methodsOf(v3_event_handler** o) {
  return v3Table<v3_event_handler_cpp>(o).handler;
}
// IPluginBase of a component or controller (after FUnknown, before its own).
inline const v3_plugin_base& baseOf(v3_component** o) { return v3Table<v3_component_cpp>(o).base; }
inline const v3_plugin_base& baseOf(v3_edit_controller** o) {
  return v3Table<v3_edit_controller_cpp>(o).base;
}

// Whole tables: FUnknown, then each base's slots in order.
static_assert(sizeof(v3_bstream_cpp) == 7 * sizeof(void*));
static_assert(sizeof(v3_component_handler_cpp) == 7 * sizeof(void*));
static_assert(sizeof(v3_component_handler2_cpp) == 7 * sizeof(void*));
static_assert(sizeof(v3_component_cpp) == 14 * sizeof(void*));
static_assert(sizeof(v3_audio_processor_cpp) == 11 * sizeof(void*));
static_assert(sizeof(v3_edit_controller_cpp) == 18 * sizeof(void*));
static_assert(sizeof(v3_plugin_factory_cpp) == 10 * sizeof(void*));
static_assert(sizeof(v3_plugin_view_cpp) == 15 * sizeof(void*));
static_assert(sizeof(v3_param_changes_cpp) == 6 * sizeof(void*));
static_assert(sizeof(v3_param_value_queue_cpp) == 7 * sizeof(void*));
static_assert(sizeof(v3_unit_information_cpp) == 15 * sizeof(void*));
