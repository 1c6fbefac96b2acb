// SPDX-License-Identifier: ISC
// The CLAP binary interface as Varnel uses it: Debian's CLAP 1.1 headers
// (package dpf-source) for the core and the extensions they carry, completed
// by our own declarations of what they lack (audio-ports-config, the enum
// parameter flag, preset discovery and loading, state context, remote controls and the tail),
// written from the 1.2.10 layout facts. Every size and offset we depend on is checked at compile
// time, for the Debian structures as well as ours, so a header that drifted from the binary layout
// hosts use fails the build instead of corrupting memory.
#pragma once

#include <clap/entry.h>
#include <clap/events.h>
#include <clap/ext/audio-ports.h>
#include <clap/ext/gui.h>
#include <clap/ext/note-ports.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/ext/timer-support.h>
#include <clap/plugin-factory.h>
#include <clap/process.h>
#include <clap/stream.h>

#include <cstddef>
#include <cstdint>

// The interface version Varnel declares in its entry and descriptor: the
// 1.2 rules are the ones it follows (repeated init/deinit, enum parameters).
inline constexpr clap_version_t kVarnelClapVersion = {1, 2, 10};

// ---------------------------------------------------------------------------
// Declarations the Debian 1.1 headers lack.

// Parameter flag added in 1.2: a stepped parameter whose every value has a
// name (hosts show a menu). Older hosts ignore the bit.
inline constexpr uint32_t kClapParamIsEnum = 1u << 16;

// "clap.audio-ports-config": named port layouts the host chooses between
// while the plug-in is deactivated.
inline constexpr char kClapExtAudioPortsConfig[] = "clap.audio-ports-config";

// Filled in by the plug-in's get for one selectable layout. Offsets follow natural alignment: the
// 256-byte name runs from 4 to 260, and has_main_input at 268 leaves 269 to 271 unused before the
// count at 272. That count ends at 276 and pads to 280 for the pointer, and the second half
// repeats the pattern, giving 304 bytes as the checks confirm.
struct clap_audio_ports_config_t {
  // The value the host hands to select to pick this layout.
  clap_id id;
  char name[CLAP_NAME_SIZE];
  uint32_t input_port_count;
  uint32_t output_port_count;
  bool has_main_input;
  uint32_t main_input_channel_count;
  // A pointer, so the uint32 before it is followed by 4 bytes of padding.
  const char* main_input_port_type;
  bool has_main_output;
  uint32_t main_output_channel_count;
  const char* main_output_port_type;
};

// Three function pointers, 24 bytes on LP64; each takes the plug-in instance as its first
// argument.
struct clap_plugin_audio_ports_config_t {
  uint32_t (*count)(const clap_plugin_t* plugin);
  // Writes into a caller-owned config for index, counted from 0 up to what count returns; the bool
  // reports whether it did.
  bool (*get)(const clap_plugin_t* plugin, uint32_t index, clap_audio_ports_config_t* config);
  // config_id is an id reported through get, not an index.
  bool (*select)(const clap_plugin_t* plugin, clap_id config_id);
};

// The host's table; its single entry is checked as 8 bytes below.
struct clap_host_audio_ports_config_t {
  void (*rescan)(const clap_host_t* host);
};

// "clap.remote-controls/2": pages of eight controls a host maps onto a
// hardware controller's knobs. The draft id names the same table; hosts
// may ask for either.
inline constexpr char kClapExtRemoteControls[] = "clap.remote-controls/2";
// Both ids name the same clap_plugin_remote_controls_t, so a lookup by extension id has to accept
// either string.
inline constexpr char kClapExtRemoteControlsCompat[] = "clap.remote-controls.draft/2";
// Sets the length of param_ids: eight 4-byte ids take 32 bytes of each page.
inline constexpr uint32_t kClapRemoteControlsCount = 8;

// Holds no pointer, so it aligns to 4. section_name fills 0 to 256, page_id sits at 256, page_name
// runs from 260 to 516 and param_ids from 516 to 548. The bool at 548 plus three padding bytes
// make 552.
struct clap_remote_controls_page_t {
  char section_name[CLAP_NAME_SIZE];
  clap_id page_id;
  char page_name[CLAP_NAME_SIZE];
  clap_id param_ids[kClapRemoteControlsCount];  // CLAP_INVALID_ID: an unused knob
  bool is_for_preset;  // false: the page belongs to the device, whatever the preset
};

struct clap_plugin_remote_controls_t {
  uint32_t (*count)(const clap_plugin_t* plugin);                // main thread
  // Fills the caller's page for page_index, counted from 0 below count's result; the bool reports
  // success.
  bool (*get)(const clap_plugin_t* plugin, uint32_t page_index,  // main thread
              clap_remote_controls_page_t* page);
};

// Two host callbacks, 16 bytes; suggest_page takes a page_id from the plug-in's pages.
struct clap_host_remote_controls_t {
  void (*changed)(const clap_host_t* host);
  void (*suggest_page)(const clap_host_t* host, clap_id page_id);
};

// "clap.tail": how many samples the output goes on after the input falls
// silent (INT32_MAX and above: endless). The plug-in's get may be asked on
// the main and the audio thread; the host's changed is called on the audio
// thread.
inline constexpr char kClapExtTail[] = "clap.tail";

// get returns a length in samples: 44100 is one second at a 44.1 kHz rate, and any value from
// INT32_MAX up means the tail never ends.
struct clap_plugin_tail_t {
  uint32_t (*get)(const clap_plugin_t* plugin);
};

// One pointer, 8 bytes, like the plug-in table above it.
struct clap_host_tail_t {
  void (*changed)(const clap_host_t* host);
};

// ---------------------------------------------------------------------------
// Presets, declared from the 1.2.10 layout facts: the preset-discovery
// factory hosts index presets through (no plug-in instance exists then),
// "clap.preset-load" to load one into an instance, and "clap.state-context"
// for saves that know what they are for. Each alias names the same table.

inline constexpr char kClapPresetDiscoveryFactoryId[] = "clap.preset-discovery-factory/2";
// The draft name of the same factory; a lookup that compares strings has to match both ids.
inline constexpr char kClapPresetDiscoveryFactoryIdCompat[] =
    "clap.preset-discovery-factory/draft-2";
inline constexpr char kClapExtPresetLoad[] = "clap.preset-load/2";
// Same table as kClapExtPresetLoad under its draft name.
inline constexpr char kClapExtPresetLoadCompat[] = "clap.preset-load.draft/2";
// No draft alias is declared for state context.
inline constexpr char kClapExtStateContext[] = "clap.state-context/2";

// Location kinds: a file or folder on disk, or presets inside the plug-in.
inline constexpr uint32_t kClapPresetLocationFile = 0;
// Values for the kind field of a location and the location_kind arguments of get_metadata and
// from_location; with PLUGIN the location string is null.
inline constexpr uint32_t kClapPresetLocationPlugin = 1;
// Flags of locations, sound packs and presets.
inline constexpr uint32_t kClapPresetIsFactoryContent = 1u << 0;
// Single bits, so they combine: factory content marked favourite is 1 | 8 = 9.
inline constexpr uint32_t kClapPresetIsUserContent = 1u << 1;
inline constexpr uint32_t kClapPresetIsDemoContent = 1u << 2;
inline constexpr uint32_t kClapPresetIsFavorite = 1u << 3;

// State contexts.
inline constexpr uint32_t kClapStateContextForPreset = 1;
// Passed as context_type to the state-context save and load; numbering starts at 1.
inline constexpr uint32_t kClapStateContextForDuplicate = 2;
inline constexpr uint32_t kClapStateContextForProject = 3;

using clap_timestamp_t = uint64_t;  // seconds since the Unix epoch; 0: unknown

// Declared to the indexer through declare_filetype; the checks place its three pointers at 0, 8
// and 16.
struct clap_preset_discovery_filetype_t {
  const char* name;
  const char* description;     // optional
  const char* file_extension;  // without the dot; null or "" for any file
};

// flags takes the content bits above. On LP64 the uint32 fields at 0 and 16 are each padded to 8
// before the next pointer, which makes this four-field struct 32 bytes.
struct clap_preset_discovery_location_t {
  uint32_t flags;
  const char* name;
  uint32_t kind;
  const char* location;  // an absolute path for FILE, null for PLUGIN
};

// Six pointers follow flags from 8 to 56, and release_timestamp at 56 gives 64 bytes.
struct clap_preset_discovery_soundpack_t {
  uint32_t flags;
  const char* id;
  const char* name;
  const char* description;
  const char* homepage_url;
  const char* vendor;
  const char* image_path;
  clap_timestamp_t release_timestamp;
};

// Pairs an abi name with an id in that format; passed to add_plugin_id.
struct clap_universal_plugin_id_t {
  const char* abi;  // "clap", "vst3", "vst2", "au"
  const char* id;
};

// Supplied by the host to get_metadata. Each callback receives the receiver itself, so
// receiver_data is reachable from all of them; eleven 8-byte members make 88 bytes.
struct clap_preset_discovery_metadata_receiver_t {
  void* receiver_data;
  void (*on_error)(const clap_preset_discovery_metadata_receiver_t* receiver, int32_t os_error,
                   const char* error_message);
  bool (*begin_preset)(const clap_preset_discovery_metadata_receiver_t* receiver, const char* name,
                       const char* load_key);
  void (*add_plugin_id)(const clap_preset_discovery_metadata_receiver_t* receiver,
                        const clap_universal_plugin_id_t* plugin_id);
  void (*set_soundpack_id)(const clap_preset_discovery_metadata_receiver_t* receiver,
                           const char* soundpack_id);
  void (*set_flags)(const clap_preset_discovery_metadata_receiver_t* receiver, uint32_t flags);
  void (*add_creator)(const clap_preset_discovery_metadata_receiver_t* receiver,
                      const char* creator);
  void (*set_description)(const clap_preset_discovery_metadata_receiver_t* receiver,
                          const char* description);
  // Both times use clap_timestamp_t, where 0 means unknown.
  void (*set_timestamps)(const clap_preset_discovery_metadata_receiver_t* receiver,
                         clap_timestamp_t creation_time, clap_timestamp_t modification_time);
  void (*add_feature)(const clap_preset_discovery_metadata_receiver_t* receiver,
                      const char* feature);
  void (*add_extra_info)(const clap_preset_discovery_metadata_receiver_t* receiver, const char* key,
                         const char* value);
};

// The 12-byte clap_version is padded to 16, so id sits at 16 and the struct ends at 40.
struct clap_preset_discovery_provider_descriptor_t {
  clap_version_t clap_version;
  const char* id;
  const char* name;
  const char* vendor;  // optional
};

// Returned by the factory's create; desc points at its descriptor and provider_data is the
// provider's own pointer, reachable from every function here through the provider argument.
struct clap_preset_discovery_provider_t {
  const clap_preset_discovery_provider_descriptor_t* desc;
  void* provider_data;
  bool (*init)(const clap_preset_discovery_provider_t* provider);
  void (*destroy)(const clap_preset_discovery_provider_t* provider);
  // location_kind is one of the kinds above and location follows the rules of
  // clap_preset_discovery_location_t; results go to metadata_receiver, not a return value.
  bool (*get_metadata)(const clap_preset_discovery_provider_t* provider, uint32_t location_kind,
                       const char* location,
                       const clap_preset_discovery_metadata_receiver_t* metadata_receiver);
  const void* (*get_extension)(const clap_preset_discovery_provider_t* provider,
                               const char* extension_id);
};

// The host's side of discovery, handed to create; a provider reports file types, locations and
// sound packs by calling the declare functions with this indexer pointer.
struct clap_preset_discovery_indexer_t {
  clap_version_t clap_version;
  const char* name;
  const char* vendor;
  const char* url;
  const char* version;
  void* indexer_data;
  bool (*declare_filetype)(const clap_preset_discovery_indexer_t* indexer,
                           const clap_preset_discovery_filetype_t* filetype);
  bool (*declare_location)(const clap_preset_discovery_indexer_t* indexer,
                           const clap_preset_discovery_location_t* location);
  bool (*declare_soundpack)(const clap_preset_discovery_indexer_t* indexer,
                            const clap_preset_discovery_soundpack_t* soundpack);
  const void* (*get_extension)(const clap_preset_discovery_indexer_t* indexer,
                               const char* extension_id);
};

// Reached through the factory ids above instead of a plug-in instance; count and get_descriptor
// list the providers, and create builds one by id for a given indexer.
struct clap_preset_discovery_factory_t {
  uint32_t (*count)(const clap_preset_discovery_factory_t* factory);
  const clap_preset_discovery_provider_descriptor_t* (*get_descriptor)(
      const clap_preset_discovery_factory_t* factory, uint32_t index);
  const clap_preset_discovery_provider_t* (*create)(const clap_preset_discovery_factory_t* factory,
                                                    const clap_preset_discovery_indexer_t* indexer,
                                                    const char* provider_id);
};

// Lets an instance load a preset addressed by the same kind, location and load_key that discovery
// uses.
struct clap_plugin_preset_load_t {
  bool (*from_location)(const clap_plugin_t* plugin, uint32_t location_kind, const char* location,
                        const char* load_key);
};

// on_error carries an OS error code and a message, and loaded reports success; both repeat the
// preset's address.
struct clap_host_preset_load_t {
  void (*on_error)(const clap_host_t* host, uint32_t location_kind, const char* location,
                   const char* load_key, int32_t os_error, const char* msg);
  void (*loaded)(const clap_host_t* host, uint32_t location_kind, const char* location,
                 const char* load_key);
};

// Same shape as the plain state save and load with context_type added, one of the
// kClapStateContext values.
struct clap_plugin_state_context_t {
  bool (*save)(const clap_plugin_t* plugin, const clap_ostream_t* stream, uint32_t context_type);
  bool (*load)(const clap_plugin_t* plugin, const clap_istream_t* stream, uint32_t context_type);
};

// ---------------------------------------------------------------------------
// Layout checks (x86-64 Linux, LP64).

#define VARNEL_CLAP_LAYOUT(type, size) static_assert(sizeof(type) == (size), #type " size")
// Together with VARNEL_CLAP_LAYOUT, a mismatch stops compilation with a message naming the type
// and field, such as "clap_version_t.minor offset".
#define VARNEL_CLAP_AT(type, field, offset) \
  static_assert(offsetof(type, field) == (offset), #type "." #field " offset")

// The bool fields in these structs are assumed to be one byte; a wider bool would move every
// offset after them.
VARNEL_CLAP_LAYOUT(bool, 1);
// The 4-byte id fields at offset 0 rely on clap_id being 4 bytes.
VARNEL_CLAP_LAYOUT(clap_id, 4);

// Three uint32 fields, 12 bytes with no padding; with alignment 4, structs that start with a
// version pad to 16 before a pointer.
VARNEL_CLAP_LAYOUT(clap_version_t, 12);
VARNEL_CLAP_AT(clap_version_t, minor, 4);
VARNEL_CLAP_AT(clap_version_t, revision, 8);

// Version from 0 to 12, padding to 16, then three function pointers at 16, 24 and 32, ending at
// 40.
VARNEL_CLAP_LAYOUT(clap_plugin_entry_t, 40);
VARNEL_CLAP_AT(clap_plugin_entry_t, init, 16);
VARNEL_CLAP_AT(clap_plugin_entry_t, deinit, 24);
VARNEL_CLAP_AT(clap_plugin_entry_t, get_factory, 32);

// Three pointers at 0, 8 and 16.
VARNEL_CLAP_LAYOUT(clap_plugin_factory_t, 24);
VARNEL_CLAP_AT(clap_plugin_factory_t, get_plugin_descriptor, 8);
VARNEL_CLAP_AT(clap_plugin_factory_t, create_plugin, 16);

// A version padded to 16, then nine pointers from 16 to 80: 88 bytes.
VARNEL_CLAP_LAYOUT(clap_plugin_descriptor_t, 88);
VARNEL_CLAP_AT(clap_plugin_descriptor_t, id, 16);
VARNEL_CLAP_AT(clap_plugin_descriptor_t, name, 24);
VARNEL_CLAP_AT(clap_plugin_descriptor_t, vendor, 32);
VARNEL_CLAP_AT(clap_plugin_descriptor_t, url, 40);
VARNEL_CLAP_AT(clap_plugin_descriptor_t, manual_url, 48);
VARNEL_CLAP_AT(clap_plugin_descriptor_t, support_url, 56);
VARNEL_CLAP_AT(clap_plugin_descriptor_t, version, 64);
VARNEL_CLAP_AT(clap_plugin_descriptor_t, description, 72);
VARNEL_CLAP_AT(clap_plugin_descriptor_t, features, 80);

// Same start as the descriptor: the version padded to 16, then host_data and eight more pointers
// up to 80.
VARNEL_CLAP_LAYOUT(clap_host_t, 88);
VARNEL_CLAP_AT(clap_host_t, host_data, 16);
VARNEL_CLAP_AT(clap_host_t, name, 24);
VARNEL_CLAP_AT(clap_host_t, vendor, 32);
VARNEL_CLAP_AT(clap_host_t, url, 40);
VARNEL_CLAP_AT(clap_host_t, version, 48);
VARNEL_CLAP_AT(clap_host_t, get_extension, 56);
VARNEL_CLAP_AT(clap_host_t, request_restart, 64);
VARNEL_CLAP_AT(clap_host_t, request_process, 72);
VARNEL_CLAP_AT(clap_host_t, request_callback, 80);

// desc at 0, plugin_data at 8, then ten function pointers from 16 to 88, ending at 96.
VARNEL_CLAP_LAYOUT(clap_plugin_t, 96);
VARNEL_CLAP_AT(clap_plugin_t, plugin_data, 8);
VARNEL_CLAP_AT(clap_plugin_t, init, 16);
VARNEL_CLAP_AT(clap_plugin_t, destroy, 24);
VARNEL_CLAP_AT(clap_plugin_t, activate, 32);
VARNEL_CLAP_AT(clap_plugin_t, deactivate, 40);
VARNEL_CLAP_AT(clap_plugin_t, start_processing, 48);
VARNEL_CLAP_AT(clap_plugin_t, stop_processing, 56);
VARNEL_CLAP_AT(clap_plugin_t, reset, 64);
VARNEL_CLAP_AT(clap_plugin_t, process, 72);
VARNEL_CLAP_AT(clap_plugin_t, get_extension, 80);
VARNEL_CLAP_AT(clap_plugin_t, on_main_thread, 88);

// The 64-bit steady_time at 0 is followed by the 32-bit frames_count at 8, padded so transport
// lands on 16; the two 32-bit counts share 40 to 48.
VARNEL_CLAP_LAYOUT(clap_process_t, 64);
VARNEL_CLAP_AT(clap_process_t, frames_count, 8);
VARNEL_CLAP_AT(clap_process_t, transport, 16);
VARNEL_CLAP_AT(clap_process_t, audio_inputs, 24);
VARNEL_CLAP_AT(clap_process_t, audio_outputs, 32);
VARNEL_CLAP_AT(clap_process_t, audio_inputs_count, 40);
VARNEL_CLAP_AT(clap_process_t, audio_outputs_count, 44);
VARNEL_CLAP_AT(clap_process_t, in_events, 48);
VARNEL_CLAP_AT(clap_process_t, out_events, 56);

// Two 32-bit fields at 16 and 20 put the 64-bit constant_mask at 24.
VARNEL_CLAP_LAYOUT(clap_audio_buffer_t, 32);
VARNEL_CLAP_AT(clap_audio_buffer_t, data64, 8);
VARNEL_CLAP_AT(clap_audio_buffer_t, channel_count, 16);
VARNEL_CLAP_AT(clap_audio_buffer_t, latency, 20);
VARNEL_CLAP_AT(clap_audio_buffer_t, constant_mask, 24);

// Three pointers for input lists, two for output lists.
VARNEL_CLAP_LAYOUT(clap_input_events_t, 24);
VARNEL_CLAP_AT(clap_input_events_t, size, 8);
VARNEL_CLAP_AT(clap_input_events_t, get, 16);
VARNEL_CLAP_LAYOUT(clap_output_events_t, 16);
VARNEL_CLAP_AT(clap_output_events_t, try_push, 8);

// Header the event structs below start with: size at 0, time at 4, two 16-bit fields at 8 and 10,
// flags at 12. It has no 64-bit member, so its alignment is 4.
VARNEL_CLAP_LAYOUT(clap_event_header_t, 16);
static_assert(alignof(clap_event_header_t) == 4);
VARNEL_CLAP_AT(clap_event_header_t, time, 4);
VARNEL_CLAP_AT(clap_event_header_t, space_id, 8);
VARNEL_CLAP_AT(clap_event_header_t, type, 10);
VARNEL_CLAP_AT(clap_event_header_t, flags, 12);

// After the 16-byte header, param_id ends at 20 and the cookie pointer pads to 24. The 16-bit
// port_index, channel and key sit at 36, 38 and 40, and the double value pads from 42 to 48,
// giving 56.
VARNEL_CLAP_LAYOUT(clap_event_param_value_t, 56);
VARNEL_CLAP_AT(clap_event_param_value_t, param_id, 16);
VARNEL_CLAP_AT(clap_event_param_value_t, cookie, 24);
VARNEL_CLAP_AT(clap_event_param_value_t, note_id, 32);
VARNEL_CLAP_AT(clap_event_param_value_t, port_index, 36);
VARNEL_CLAP_AT(clap_event_param_value_t, channel, 38);
VARNEL_CLAP_AT(clap_event_param_value_t, key, 40);
VARNEL_CLAP_AT(clap_event_param_value_t, value, 48);
// Same layout as the value event, with amount in place of value.
VARNEL_CLAP_LAYOUT(clap_event_param_mod_t, 56);
VARNEL_CLAP_AT(clap_event_param_mod_t, amount, 48);
// No 64-bit member: the header plus one 4-byte param_id, 20 bytes.
VARNEL_CLAP_LAYOUT(clap_event_param_gesture_t, 20);
VARNEL_CLAP_AT(clap_event_param_gesture_t, param_id, 16);
// port_index is 16-bit at 16, and the three MIDI bytes start at 18, padded to 24.
VARNEL_CLAP_LAYOUT(clap_event_midi_t, 24);
VARNEL_CLAP_AT(clap_event_midi_t, port_index, 16);
VARNEL_CLAP_AT(clap_event_midi_t, data, 18);
// note_id fills 16 to 20; key ends at 26, and the double velocity pads to 32.
VARNEL_CLAP_LAYOUT(clap_event_note_t, 40);
VARNEL_CLAP_AT(clap_event_note_t, port_index, 20);
VARNEL_CLAP_AT(clap_event_note_t, channel, 22);
VARNEL_CLAP_AT(clap_event_note_t, key, 24);
VARNEL_CLAP_AT(clap_event_note_t, velocity, 32);

// id at 0, a 256-byte name from 4 to 260, flags and channel_count at 260 and 264, then two
// pointers from 272.
VARNEL_CLAP_LAYOUT(clap_audio_port_info_t, 288);
VARNEL_CLAP_AT(clap_audio_port_info_t, name, 4);
VARNEL_CLAP_AT(clap_audio_port_info_t, flags, 260);
VARNEL_CLAP_AT(clap_audio_port_info_t, channel_count, 264);
VARNEL_CLAP_AT(clap_audio_port_info_t, port_type, 272);
VARNEL_CLAP_AT(clap_audio_port_info_t, in_place_pair, 280);
VARNEL_CLAP_LAYOUT(clap_plugin_audio_ports_t, 16);
VARNEL_CLAP_LAYOUT(clap_host_audio_ports_t, 16);

// Checks the local declaration above against the same layout facts.
VARNEL_CLAP_LAYOUT(clap_audio_ports_config_t, 304);
VARNEL_CLAP_AT(clap_audio_ports_config_t, name, 4);
VARNEL_CLAP_AT(clap_audio_ports_config_t, input_port_count, 260);
VARNEL_CLAP_AT(clap_audio_ports_config_t, output_port_count, 264);
VARNEL_CLAP_AT(clap_audio_ports_config_t, has_main_input, 268);
VARNEL_CLAP_AT(clap_audio_ports_config_t, main_input_channel_count, 272);
VARNEL_CLAP_AT(clap_audio_ports_config_t, main_input_port_type, 280);
VARNEL_CLAP_AT(clap_audio_ports_config_t, has_main_output, 288);
VARNEL_CLAP_AT(clap_audio_ports_config_t, main_output_channel_count, 292);
VARNEL_CLAP_AT(clap_audio_ports_config_t, main_output_port_type, 296);
VARNEL_CLAP_LAYOUT(clap_plugin_audio_ports_config_t, 24);
VARNEL_CLAP_LAYOUT(clap_host_audio_ports_config_t, 8);

// No pointer: id, two dialect fields and the 256-byte name from 12 to 268, aligned to 4.
VARNEL_CLAP_LAYOUT(clap_note_port_info_t, 268);
static_assert(alignof(clap_note_port_info_t) == 4);
VARNEL_CLAP_AT(clap_note_port_info_t, supported_dialects, 4);
VARNEL_CLAP_AT(clap_note_port_info_t, preferred_dialect, 8);
VARNEL_CLAP_AT(clap_note_port_info_t, name, 12);
VARNEL_CLAP_LAYOUT(clap_plugin_note_ports_t, 16);
VARNEL_CLAP_LAYOUT(clap_host_note_ports_t, 16);

// The module path is 1024 bytes, from 272 to 1296, which puts the three doubles at 1296, 1304 and
// 1312.
VARNEL_CLAP_LAYOUT(clap_param_info_t, 1320);
VARNEL_CLAP_AT(clap_param_info_t, flags, 4);
VARNEL_CLAP_AT(clap_param_info_t, cookie, 8);
VARNEL_CLAP_AT(clap_param_info_t, name, 16);
VARNEL_CLAP_AT(clap_param_info_t, module, 272);
VARNEL_CLAP_AT(clap_param_info_t, min_value, 1296);
VARNEL_CLAP_AT(clap_param_info_t, max_value, 1304);
VARNEL_CLAP_AT(clap_param_info_t, default_value, 1312);
// Six function pointers, flush last at 40.
VARNEL_CLAP_LAYOUT(clap_plugin_params_t, 48);
VARNEL_CLAP_AT(clap_plugin_params_t, get_info, 8);
VARNEL_CLAP_AT(clap_plugin_params_t, get_value, 16);
VARNEL_CLAP_AT(clap_plugin_params_t, value_to_text, 24);
VARNEL_CLAP_AT(clap_plugin_params_t, text_to_value, 32);
VARNEL_CLAP_AT(clap_plugin_params_t, flush, 40);
VARNEL_CLAP_LAYOUT(clap_host_params_t, 24);
VARNEL_CLAP_AT(clap_host_params_t, clear, 8);
VARNEL_CLAP_AT(clap_host_params_t, request_flush, 16);

VARNEL_CLAP_LAYOUT(clap_plugin_state_t, 16);
VARNEL_CLAP_AT(clap_plugin_state_t, load, 8);
VARNEL_CLAP_LAYOUT(clap_host_state_t, 8);
VARNEL_CLAP_LAYOUT(clap_istream_t, 16);
VARNEL_CLAP_AT(clap_istream_t, read, 8);
VARNEL_CLAP_LAYOUT(clap_ostream_t, 16);
VARNEL_CLAP_AT(clap_ostream_t, write, 8);

// api pointer at 0, then the window handle union at 8.
VARNEL_CLAP_LAYOUT(clap_window_t, 16);
VARNEL_CLAP_AT(clap_window_t, x11, 8);
// Three bools in bytes 0 to 2, one padding byte, then two uint32 at 4 and 8; alignment 4.
VARNEL_CLAP_LAYOUT(clap_gui_resize_hints_t, 12);
static_assert(alignof(clap_gui_resize_hints_t) == 4);
VARNEL_CLAP_AT(clap_gui_resize_hints_t, can_resize_vertically, 1);
VARNEL_CLAP_AT(clap_gui_resize_hints_t, preserve_aspect_ratio, 2);
VARNEL_CLAP_AT(clap_gui_resize_hints_t, aspect_ratio_width, 4);
VARNEL_CLAP_AT(clap_gui_resize_hints_t, aspect_ratio_height, 8);
// Fifteen function pointers, 8 bytes each.
VARNEL_CLAP_LAYOUT(clap_plugin_gui_t, 120);
VARNEL_CLAP_AT(clap_plugin_gui_t, get_preferred_api, 8);
VARNEL_CLAP_AT(clap_plugin_gui_t, create, 16);
VARNEL_CLAP_AT(clap_plugin_gui_t, destroy, 24);
VARNEL_CLAP_AT(clap_plugin_gui_t, set_scale, 32);
VARNEL_CLAP_AT(clap_plugin_gui_t, get_size, 40);
VARNEL_CLAP_AT(clap_plugin_gui_t, can_resize, 48);
VARNEL_CLAP_AT(clap_plugin_gui_t, get_resize_hints, 56);
VARNEL_CLAP_AT(clap_plugin_gui_t, adjust_size, 64);
VARNEL_CLAP_AT(clap_plugin_gui_t, set_size, 72);
VARNEL_CLAP_AT(clap_plugin_gui_t, set_parent, 80);
VARNEL_CLAP_AT(clap_plugin_gui_t, set_transient, 88);
VARNEL_CLAP_AT(clap_plugin_gui_t, suggest_title, 96);
VARNEL_CLAP_AT(clap_plugin_gui_t, show, 104);
VARNEL_CLAP_AT(clap_plugin_gui_t, hide, 112);
VARNEL_CLAP_LAYOUT(clap_host_gui_t, 40);
VARNEL_CLAP_AT(clap_host_gui_t, request_resize, 8);
VARNEL_CLAP_AT(clap_host_gui_t, request_show, 16);
VARNEL_CLAP_AT(clap_host_gui_t, request_hide, 24);
VARNEL_CLAP_AT(clap_host_gui_t, closed, 32);

VARNEL_CLAP_LAYOUT(clap_plugin_timer_support_t, 8);
VARNEL_CLAP_LAYOUT(clap_host_timer_support_t, 16);
VARNEL_CLAP_AT(clap_host_timer_support_t, unregister_timer, 8);

// No pointer, so the page is checked at 4-byte alignment as well as size.
VARNEL_CLAP_LAYOUT(clap_remote_controls_page_t, 552);
static_assert(alignof(clap_remote_controls_page_t) == 4);
VARNEL_CLAP_AT(clap_remote_controls_page_t, page_id, 256);
VARNEL_CLAP_AT(clap_remote_controls_page_t, page_name, 260);
VARNEL_CLAP_AT(clap_remote_controls_page_t, param_ids, 516);
VARNEL_CLAP_AT(clap_remote_controls_page_t, is_for_preset, 548);
VARNEL_CLAP_LAYOUT(clap_plugin_remote_controls_t, 16);
VARNEL_CLAP_AT(clap_plugin_remote_controls_t, get, 8);
VARNEL_CLAP_LAYOUT(clap_host_remote_controls_t, 16);
VARNEL_CLAP_AT(clap_host_remote_controls_t, suggest_page, 8);

// Single-pointer tables, 8 bytes each.
VARNEL_CLAP_LAYOUT(clap_plugin_tail_t, 8);
VARNEL_CLAP_LAYOUT(clap_host_tail_t, 8);

// Three pointers at 0, 8 and 16.
VARNEL_CLAP_LAYOUT(clap_preset_discovery_filetype_t, 24);
VARNEL_CLAP_AT(clap_preset_discovery_filetype_t, description, 8);
VARNEL_CLAP_AT(clap_preset_discovery_filetype_t, file_extension, 16);
VARNEL_CLAP_LAYOUT(clap_preset_discovery_location_t, 32);
VARNEL_CLAP_AT(clap_preset_discovery_location_t, name, 8);
VARNEL_CLAP_AT(clap_preset_discovery_location_t, kind, 16);
VARNEL_CLAP_AT(clap_preset_discovery_location_t, location, 24);
VARNEL_CLAP_LAYOUT(clap_preset_discovery_soundpack_t, 64);
VARNEL_CLAP_AT(clap_preset_discovery_soundpack_t, id, 8);
VARNEL_CLAP_AT(clap_preset_discovery_soundpack_t, name, 16);
VARNEL_CLAP_AT(clap_preset_discovery_soundpack_t, description, 24);
VARNEL_CLAP_AT(clap_preset_discovery_soundpack_t, homepage_url, 32);
VARNEL_CLAP_AT(clap_preset_discovery_soundpack_t, vendor, 40);
VARNEL_CLAP_AT(clap_preset_discovery_soundpack_t, image_path, 48);
VARNEL_CLAP_AT(clap_preset_discovery_soundpack_t, release_timestamp, 56);
VARNEL_CLAP_LAYOUT(clap_universal_plugin_id_t, 16);
VARNEL_CLAP_AT(clap_universal_plugin_id_t, id, 8);
// Eleven 8-byte members, receiver_data first.
VARNEL_CLAP_LAYOUT(clap_preset_discovery_metadata_receiver_t, 88);
VARNEL_CLAP_AT(clap_preset_discovery_metadata_receiver_t, on_error, 8);
VARNEL_CLAP_AT(clap_preset_discovery_metadata_receiver_t, begin_preset, 16);
VARNEL_CLAP_AT(clap_preset_discovery_metadata_receiver_t, add_plugin_id, 24);
VARNEL_CLAP_AT(clap_preset_discovery_metadata_receiver_t, set_soundpack_id, 32);
VARNEL_CLAP_AT(clap_preset_discovery_metadata_receiver_t, set_flags, 40);
VARNEL_CLAP_AT(clap_preset_discovery_metadata_receiver_t, add_creator, 48);
VARNEL_CLAP_AT(clap_preset_discovery_metadata_receiver_t, set_description, 56);
VARNEL_CLAP_AT(clap_preset_discovery_metadata_receiver_t, set_timestamps, 64);
VARNEL_CLAP_AT(clap_preset_discovery_metadata_receiver_t, add_feature, 72);
VARNEL_CLAP_AT(clap_preset_discovery_metadata_receiver_t, add_extra_info, 80);
VARNEL_CLAP_LAYOUT(clap_preset_discovery_provider_descriptor_t, 40);
VARNEL_CLAP_AT(clap_preset_discovery_provider_descriptor_t, id, 16);
VARNEL_CLAP_AT(clap_preset_discovery_provider_descriptor_t, name, 24);
VARNEL_CLAP_AT(clap_preset_discovery_provider_descriptor_t, vendor, 32);
// desc and provider_data, then four function pointers from 16 to 48.
VARNEL_CLAP_LAYOUT(clap_preset_discovery_provider_t, 48);
VARNEL_CLAP_AT(clap_preset_discovery_provider_t, provider_data, 8);
VARNEL_CLAP_AT(clap_preset_discovery_provider_t, init, 16);
VARNEL_CLAP_AT(clap_preset_discovery_provider_t, destroy, 24);
VARNEL_CLAP_AT(clap_preset_discovery_provider_t, get_metadata, 32);
VARNEL_CLAP_AT(clap_preset_discovery_provider_t, get_extension, 40);
// The version padded to 16, four strings, indexer_data at 48 and four functions up to 88.
VARNEL_CLAP_LAYOUT(clap_preset_discovery_indexer_t, 88);
VARNEL_CLAP_AT(clap_preset_discovery_indexer_t, name, 16);
VARNEL_CLAP_AT(clap_preset_discovery_indexer_t, vendor, 24);
VARNEL_CLAP_AT(clap_preset_discovery_indexer_t, url, 32);
VARNEL_CLAP_AT(clap_preset_discovery_indexer_t, version, 40);
VARNEL_CLAP_AT(clap_preset_discovery_indexer_t, indexer_data, 48);
VARNEL_CLAP_AT(clap_preset_discovery_indexer_t, declare_filetype, 56);
VARNEL_CLAP_AT(clap_preset_discovery_indexer_t, declare_location, 64);
VARNEL_CLAP_AT(clap_preset_discovery_indexer_t, declare_soundpack, 72);
VARNEL_CLAP_AT(clap_preset_discovery_indexer_t, get_extension, 80);
VARNEL_CLAP_LAYOUT(clap_preset_discovery_factory_t, 24);
VARNEL_CLAP_AT(clap_preset_discovery_factory_t, get_descriptor, 8);
VARNEL_CLAP_AT(clap_preset_discovery_factory_t, create, 16);
// from_location is the only entry.
VARNEL_CLAP_LAYOUT(clap_plugin_preset_load_t, 8);
VARNEL_CLAP_LAYOUT(clap_host_preset_load_t, 16);
VARNEL_CLAP_AT(clap_host_preset_load_t, loaded, 8);
// save at 0 and load at 8.
VARNEL_CLAP_LAYOUT(clap_plugin_state_context_t, 16);
VARNEL_CLAP_AT(clap_plugin_state_context_t, load, 8);

#undef VARNEL_CLAP_LAYOUT
#undef VARNEL_CLAP_AT
