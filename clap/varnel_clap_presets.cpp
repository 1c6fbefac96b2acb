// SPDX-License-Identifier: ISC
// Varnel's programs in the CLAP host's preset browser.
//
// Discovery runs without a plug-in instance (often in a scanner process):
// one provider declares the twelve factory programs inside the plug-in,
// keyed by their numbers, and the user's folder of .fxp program files
// (formats/user_presets.h), each file one preset named by the program it
// holds. Loading goes through the instance: a key selects that program as
// the Program parameter does, a file replaces the current program as
// loading an .fxp into the VST 2 build does.
#include "clap/varnel_clap_presets.h"

#include <array>
#include <cstring>
#include <filesystem>
#include <new>
#include <optional>
#include <string>
#include <system_error>

#include "clap/varnel_clap.h"
#include "formats/state_blob.h"
#include "formats/user_presets.h"

namespace varnel::clap {
namespace {

// ---------------------------------------------------------------------------
// What the presets are: keys, names, the plug-in they belong to.

struct Key {
  char text[4];
};

// "0".."11": the program numbers.
constexpr std::array<Key, Effect::kProgramCount> kKeys = [] {
  std::array<Key, Effect::kProgramCount> keys{};
  for (int i = 0; i < Effect::kProgramCount; ++i) {
    char* text = keys[static_cast<size_t>(i)].text;
    if (i >= 10) *text++ = static_cast<char>('0' + i / 10);
    *text = static_cast<char>('0' + i % 10);
  }
  return keys;
}();

// The program a key names; only the keys we declare, written as declared.
std::optional<int> programOfKey(const char* key) {
  if (!key) return std::nullopt;
  for (int i = 0; i < Effect::kProgramCount; ++i)
    if (std::strcmp(key, kKeys[static_cast<size_t>(i)].text) == 0) return i;
  return std::nullopt;
}

// The presets load through this plug-in's CLAP preset-load extension, so
// they name its CLAP id only.
const clap_universal_plugin_id_t kOurId = {"clap", kPluginId};

const clap_preset_discovery_provider_descriptor_t kProviderDescriptor = {
    kVarnelClapVersion,
    kPresetProviderId,
    "Varnel programs",
    "Quillon, Inc.",
};

const clap_preset_discovery_filetype_t kProgramFiletype = {
    "Varnel program",
    "One program of Varnel: its values, name and MIDI controller bindings",
    formats::kProgramFileExtension,
};

// ---------------------------------------------------------------------------
// The provider. Its calls come one at a time, on a thread the host chooses;
// they touch nothing shared.

struct Provider {
  clap_preset_discovery_provider_t clap;
  const clap_preset_discovery_indexer_t* indexer;
  // The declared folder's path: hosts may hold on to it until destroy.
  std::string userFolder;

  static Provider* from(const clap_preset_discovery_provider_t* p) {
    return static_cast<Provider*>(p->provider_data);
  }
};

bool providerInit(const clap_preset_discovery_provider_t* p) {
  Provider& provider = *Provider::from(p);
  const clap_preset_discovery_indexer_t* indexer = provider.indexer;
  if (!indexer || !indexer->declare_location) return false;
  const clap_preset_discovery_location_t factory = {kClapPresetIsFactoryContent, "Factory",
                                                    kClapPresetLocationPlugin, nullptr};
  indexer->declare_location(indexer, &factory);
  if (indexer->declare_filetype) indexer->declare_filetype(indexer, &kProgramFiletype);
  // The folder is made when the first program is saved into it. Hosts may
  // refuse a location that does not exist, so a missing one is left out
  // (the next indexing finds it).
  try {
    provider.userFolder = formats::userPresetFolder();
  } catch (const std::exception&) {
    provider.userFolder.clear();
  }
  std::error_code error;
  if (!provider.userFolder.empty() && std::filesystem::is_directory(provider.userFolder, error)) {
    const clap_preset_discovery_location_t user = {
        kClapPresetIsUserContent, "User", kClapPresetLocationFile, provider.userFolder.c_str()};
    indexer->declare_location(indexer, &user);
  }
  return true;
}

void reportError(const clap_preset_discovery_metadata_receiver_t* receiver, int osError,
                 const char* message) {
  if (receiver->on_error) receiver->on_error(receiver, osError, message);
}

// One preset; false when the host wants no more.
bool declarePreset(const clap_preset_discovery_metadata_receiver_t* receiver, const char* name,
                   const char* key) {
  if (!receiver->begin_preset(receiver, name, key)) return false;
  if (receiver->add_plugin_id) receiver->add_plugin_id(receiver, &kOurId);
  return true;
}

// Independent of init: a host may have kept what init declared and call
// this alone.
bool providerMetadata(const clap_preset_discovery_provider_t*, uint32_t kind, const char* location,
                      const clap_preset_discovery_metadata_receiver_t* receiver) {
  if (!receiver || !receiver->begin_preset) return false;
  if (kind == kClapPresetLocationPlugin) {
    for (int i = 0; i < Effect::kProgramCount; ++i)
      if (!declarePreset(receiver, kFactoryPrograms[i].name, kKeys[static_cast<size_t>(i)].text))
        break;
    return true;
  }
  if (kind != kClapPresetLocationFile) {
    reportError(receiver, 0, "unknown location kind");
    return false;
  }
  if (!location) {
    reportError(receiver, 0, "no file named");
    return false;
  }
  try {
    formats::UserProgramError error;
    const std::optional<formats::UserProgram> program = formats::readUserProgram(location, &error);
    if (!program) {
      reportError(receiver, error.osError, error.message.c_str());
      return false;
    }
    // One preset per file: no key. A program without a name goes by the
    // file's name, which hosts show when no name is given.
    declarePreset(receiver, program->name.empty() ? nullptr : program->name.c_str(), nullptr);
    return true;
  } catch (const std::exception&) {
    reportError(receiver, 0, "out of memory");
    return false;
  }
}

const clap_preset_discovery_provider_t* createProvider(
    const clap_preset_discovery_indexer_t* indexer, const char* id) {
  if (!indexer || !id || std::strcmp(id, kPresetProviderId) != 0) return nullptr;
  auto* provider = new (std::nothrow) Provider{};
  if (!provider) return nullptr;
  provider->indexer = indexer;
  clap_preset_discovery_provider_t& p = provider->clap;
  p.desc = &kProviderDescriptor;
  p.provider_data = provider;
  p.init = providerInit;
  p.destroy = [](const clap_preset_discovery_provider_t* self) { delete Provider::from(self); };
  p.get_metadata = providerMetadata;
  // No provider extensions exist to answer.
  p.get_extension = [](const clap_preset_discovery_provider_t*, const char*) -> const void* {
    return nullptr;
  };
  return &provider->clap;
}

const clap_preset_discovery_factory_t kDiscoveryFactory = {
    [](const clap_preset_discovery_factory_t*) -> uint32_t { return 1; },
    [](const clap_preset_discovery_factory_t*,
       uint32_t index) -> const clap_preset_discovery_provider_descriptor_t* {
      return index == 0 ? &kProviderDescriptor : nullptr;
    },
    [](const clap_preset_discovery_factory_t*, const clap_preset_discovery_indexer_t* indexer,
       const char* id) { return createProvider(indexer, id); },
};

// ---------------------------------------------------------------------------
// Loading into an instance (main thread).

template <typename Table>
const Table* hostTable(const clap_host_t* host, const char* id, const char* alias = nullptr) {
  if (!host || !host->get_extension) return nullptr;
  const void* table = host->get_extension(host, id);
  if (!table && alias) table = host->get_extension(host, alias);
  return static_cast<const Table*>(table);
}

// The values, names and bindings changed: the host reads the values and the
// Program parameter's texts again, and hears of the moved values as events
// at the next process or flush, as after a loaded state.
void tellHostValuesChanged(VarnelClap& plugin) {
  if (const clap_host_params_t* params = plugin.hostParams())
    params->rescan(plugin.host(), CLAP_PARAM_RESCAN_VALUES | CLAP_PARAM_RESCAN_TEXT);
}

struct LoadResult {
  bool loaded = false;
  int osError = 0;
  std::string message;
};

LoadResult loadFrom(Effect& effect, uint32_t kind, const char* location, const char* key) {
  if (kind == kClapPresetLocationPlugin) {
    // The key names a program slot: what the session keeps in it (edits, a
    // new name, bindings) comes with it, as when the Program parameter
    // selects it.
    const std::optional<int> program = programOfKey(key);
    if (!program)
      return {false, 0, std::string("no factory program has the key '") + (key ? key : "") + "'"};
    effect.selectProgram(*program);
    return {true, 0, {}};
  }
  if (kind != kClapPresetLocationFile) return {false, 0, "unknown location kind"};
  if (!location) return {false, 0, "no file named"};
  // A program file holds one preset: a key, if any, adds nothing.
  formats::UserProgramError error;
  const std::optional<formats::UserProgram> program = formats::readUserProgram(location, &error);
  if (!program) return {false, error.osError, error.message};
  if (!formats::loadUserProgram(effect, *program))
    return {false, 0, std::string(location) + ": the program does not fit"};
  return {true, 0, {}};
}

bool fromLocation(const clap_plugin_t* p, uint32_t kind, const char* location, const char* key) {
  VarnelClap& plugin = *VarnelClap::from(p);
  const auto* host = hostTable<clap_host_preset_load_t>(plugin.host(), kClapExtPresetLoad,
                                                        kClapExtPresetLoadCompat);
  LoadResult result;
  try {
    result = loadFrom(plugin.effect(), kind, location, key);
  } catch (const std::exception&) {
    result = {false, 0, "out of memory"};
  }
  if (!result.loaded) {
    if (host && host->on_error)
      host->on_error(plugin.host(), kind, location, key, result.osError, result.message.c_str());
    return false;
  }
  tellHostValuesChanged(plugin);
  if (host && host->loaded) host->loaded(plugin.host(), kind, location, key);
  return true;
}

const clap_plugin_preset_load_t kPresetLoad = {fromLocation};

// ---------------------------------------------------------------------------
// State with a context (main thread).
//
// Every save writes the whole state, the same bytes "clap.state" writes,
// whatever the context: anything saved loads through either extension in
// any context, and a preset saved here also loads into builds without this
// extension. Loading for a preset takes only the saved current program and
// puts it in place of the current program (values, name, bindings), as
// loading an .fxp does: a preset is one program, and the session's other
// eleven programs and its program number stay. Loading for a project or a
// duplicate, or for a context we do not know, restores everything, as
// "clap.state" does.

bool loadPreset(VarnelClap& plugin, const clap_istream_t* stream) {
  formats::StateBytes bytes;
  const std::span<const uint8_t> state = readSavedState(stream, bytes);
  if (state.empty() || !plugin.effect().loadProgram(formats::currentProgramOf(state))) return false;
  tellHostValuesChanged(plugin);
  return true;
}

const clap_plugin_state_context_t kStateContext = {
    [](const clap_plugin_t* p, const clap_ostream_t* stream, uint32_t) {
      return VarnelClap::from(p)->saveState(stream);
    },
    [](const clap_plugin_t* p, const clap_istream_t* stream, uint32_t context) {
      VarnelClap& plugin = *VarnelClap::from(p);
      if (context == kClapStateContextForPreset) return loadPreset(plugin, stream);
      return plugin.loadState(stream);
    },
};

}  // namespace

const void* presetDiscoveryFactory(const char* id) {
  if (id && (std::strcmp(id, kClapPresetDiscoveryFactoryId) == 0 ||
             std::strcmp(id, kClapPresetDiscoveryFactoryIdCompat) == 0))
    return &kDiscoveryFactory;
  return nullptr;
}

const void* presetExtension(const char* id) {
  if (!id) return nullptr;
  if (std::strcmp(id, kClapExtPresetLoad) == 0 || std::strcmp(id, kClapExtPresetLoadCompat) == 0)
    return &kPresetLoad;
  if (std::strcmp(id, kClapExtStateContext) == 0) return &kStateContext;
  return nullptr;
}

}  // namespace varnel::clap
