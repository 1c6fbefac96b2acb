// SPDX-License-Identifier: ISC
#include "host/clap_presets.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <thread>

namespace varnel::host {

namespace fs = std::filesystem;

namespace {

// Keeps a null C string apart from an empty one: null becomes nullopt.
std::optional<std::string> text(const char* s) {
  return s ? std::optional<std::string>(s) : std::nullopt;
}

// One provider's indexer: what it declares, and whether it may declare now.
struct Indexer {
  // The table handed to the provider; its indexer_data points back at this Indexer, which is how
  // every callback recovers it through of().
  clap_preset_discovery_indexer_t clap;
  ClapPresetIndex* index;
  std::string provider;
  // True only around provider->init in indexProvider, which is the one window in which
  // declarations are accepted.
  bool inInit = false;
  std::thread::id thread = std::this_thread::get_id();
  std::vector<std::string> extensions;  // of this provider's filetypes
  std::vector<ClapPresetLocation> locations;

  static Indexer& of(const clap_preset_discovery_indexer_t* i) {
    return *static_cast<Indexer*>(i->indexer_data);
  }
  void problem(const std::string& what) { index->problems.push_back(provider + ": " + what); }
  // Both breaches are recorded, but only inInit decides the answer: a declaration from another
  // thread during init is still accepted.
  bool mayDeclare(const char* what) {
    if (!inInit) problem(std::string(what) + " declared outside init");
    if (std::this_thread::get_id() != thread) problem(std::string(what) + " on another thread");
    return inInit;
  }
};

// Rejects a null filetype or name, or a call outside init. A missing extension becomes "", which
// presetFiles later treats as matching every file; "fxp" is accepted while ".fxp" is rejected as a
// problem.
bool declareFiletype(const clap_preset_discovery_indexer_t* i,
                     const clap_preset_discovery_filetype_t* filetype) {
  Indexer& indexer = Indexer::of(i);
  if (!indexer.mayDeclare("filetype") || !filetype || !filetype->name) return false;
  const std::string extension = filetype->file_extension ? filetype->file_extension : "";
  if (!extension.empty() && extension[0] == '.') {
    indexer.problem("filetype extension '" + extension + "' starts with a dot");
    return false;
  }
  indexer.index->filetypes.push_back(
      {filetype->name, filetype->description ? filetype->description : "", extension});
  // Kept per provider as well, because only this provider's extensions select the files of its
  // FILE locations.
  indexer.extensions.push_back(extension);
  return true;
}

// A PLUGIN location must carry no path; a FILE location needs a path starting with '/' that
// exists. Unknown kinds are rejected.
bool declareLocation(const clap_preset_discovery_indexer_t* i,
                     const clap_preset_discovery_location_t* location) {
  Indexer& indexer = Indexer::of(i);
  if (!indexer.mayDeclare("location") || !location || !location->name) return false;
  if (location->kind == kClapPresetLocationPlugin) {
    if (location->location) {
      indexer.problem("a PLUGIN location names a path");
      return false;
    }
  } else if (location->kind == kClapPresetLocationFile) {
    std::error_code error;
    if (!location->location || location->location[0] != '/') {
      indexer.problem("a FILE location without an absolute path");
      return false;
    }
    // The error_code overload does not throw; an error while checking makes the location count as
    // nonexistent.
    if (!fs::exists(location->location, error)) {
      indexer.problem(std::string("the FILE location ") + location->location + " does not exist");
      return false;
    }
  } else {
    indexer.problem("a location of unknown kind " + std::to_string(location->kind));
    return false;
  }
  ClapPresetLocation declared{indexer.provider, location->flags, location->name, location->kind,
                              text(location->location)};
  indexer.index->locations.push_back(declared);
  // The per-provider copy is what indexProvider crawls once init has returned.
  indexer.locations.push_back(declared);
  return true;
}

// One get_metadata call's receiver.
struct Receiver {
  clap_preset_discovery_metadata_receiver_t clap;
  Indexer* indexer;
  uint32_t kind;
  std::optional<std::string> location;
  // Presets at positions below first belong to earlier calls, so only those appended from here on
  // are this call's.
  size_t first;  // the first preset of this call in the index

  static Receiver& of(const clap_preset_discovery_metadata_receiver_t* r) {
    return *static_cast<Receiver*>(r->receiver_data);
  }
  ClapPresetIndex& index() { return *indexer->index; }
  // The preset being described, or null (a problem) before begin_preset.
  ClapPreset* current(const char* call) {
    if (std::this_thread::get_id() != indexer->thread)
      indexer->problem(std::string(call) + " on another thread");
    if (index().presets.size() == first) {
      indexer->problem(std::string(call) + " before begin_preset");
      return nullptr;
    }
    return &index().presets.back();
  }
};

void onError(const clap_preset_discovery_metadata_receiver_t* r, int32_t osError,
             const char* message) {
  Receiver& receiver = Receiver::of(r);
  // A PLUGIN location has no path, so its errors are filed under "(plug-in)"; a null message is
  // stored as "".
  receiver.index().errors.push_back(
      {receiver.location.value_or("(plug-in)"), osError, message ? message : ""});
}

bool beginPreset(const clap_preset_discovery_metadata_receiver_t* r, const char* name,
                 const char* key) {
  // Always answers true and records the preset even when a problem is noted. A FILE location
  // without a key is not a container, so there a null name raises no problem.
  Receiver& receiver = Receiver::of(r);
  // Inside the plug-in, or with a key, the location holds several presets:
  // each needs a name and a key.
  const bool container = receiver.kind == kClapPresetLocationPlugin || key;
  if (container && (!name || !key))
    receiver.indexer->problem("a preset in a container lacks its name or key");
  ClapPreset preset;
  preset.provider = receiver.indexer->provider;
  preset.kind = receiver.kind;
  preset.location = receiver.location;
  preset.name = text(name);
  preset.loadKey = text(key);
  receiver.index().presets.push_back(std::move(preset));
  return true;
}

// Entries follow the field order of clap_preset_discovery_metadata_receiver_t. receiver_data is
// null here and is set per call in readMetadata. The soundpack, description, timestamp and
// extra-info calls are only checked for order and thread; their values are dropped.
constexpr clap_preset_discovery_metadata_receiver_t kReceiverCalls = {
    nullptr,
    onError,
    beginPreset,
    [](const clap_preset_discovery_metadata_receiver_t* r, const clap_universal_plugin_id_t* id) {
      ClapPreset* preset = Receiver::of(r).current("add_plugin_id");
      // A plug-in id is kept only when the id, its abi and its id string are all non-null.
      if (preset && id && id->abi && id->id) preset->pluginIds.emplace_back(id->abi, id->id);
    },
    [](const clap_preset_discovery_metadata_receiver_t* r, const char*) {
      Receiver::of(r).current("set_soundpack_id");
    },
    [](const clap_preset_discovery_metadata_receiver_t* r, uint32_t flags) {
      // flags is optional, so a preset that never had set_flags stays distinct from one whose
      // flags are 0.
      if (ClapPreset* preset = Receiver::of(r).current("set_flags")) preset->flags = flags;
    },
    [](const clap_preset_discovery_metadata_receiver_t* r, const char* creator) {
      ClapPreset* preset = Receiver::of(r).current("add_creator");
      if (preset && creator) preset->creators.push_back(creator);
    },
    [](const clap_preset_discovery_metadata_receiver_t* r, const char*) {
      Receiver::of(r).current("set_description");
    },
    [](const clap_preset_discovery_metadata_receiver_t* r, clap_timestamp_t, clap_timestamp_t) {
      Receiver::of(r).current("set_timestamps");
    },
    [](const clap_preset_discovery_metadata_receiver_t* r, const char* feature) {
      ClapPreset* preset = Receiver::of(r).current("add_feature");
      if (preset && feature) preset->features.push_back(feature);
    },
    [](const clap_preset_discovery_metadata_receiver_t* r, const char*, const char*) {
      Receiver::of(r).current("add_extra_info");
    },
};

void readMetadata(const clap_preset_discovery_provider_t* provider, Indexer& indexer, uint32_t kind,
                  const std::optional<std::string>& location) {
  // The Receiver copies the constant table and lives on this stack frame, so the pointer set next
  // is valid only for the duration of this get_metadata call.
  Receiver receiver{kReceiverCalls, &indexer, kind, location, indexer.index->presets.size()};
  receiver.clap.receiver_data = &receiver;
  if (!provider->get_metadata(provider, kind, location ? location->c_str() : nullptr,
                              &receiver.clap))
    indexer.index->failedLocations.push_back(location.value_or("(plug-in)"));
  // Checks only this call's presets, starting at first.
  for (size_t p = receiver.first; p < indexer.index->presets.size(); ++p)
    if (indexer.index->presets[p].pluginIds.empty()) indexer.problem("a preset names no plug-in");
}

// The files of a FILE location whose extension a declared filetype names
// (an empty one names every file), in name order.
std::vector<std::string> presetFiles(const std::string& folder,
                                     const std::vector<std::string>& extensions) {
  const auto wanted = [&](const fs::path& path) {
    return std::any_of(extensions.begin(), extensions.end(), [&](const std::string& e) {
      // path.extension() includes the dot, so "fxp" is compared with ".fxp". If the provider
      // declared no filetypes, any_of is false for every file and nothing is crawled.
      return e.empty() || path.extension() == "." + e;
    });
  };
  std::vector<std::string> files;
  std::error_code error;
  // Unreadable subfolders are skipped. A failure to open the folder or to advance ends the loop
  // quietly, returning the files gathered so far.
  fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
  for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    std::error_code ignored;
    if (it->is_regular_file(ignored) && wanted(it->path())) files.push_back(it->path().string());
  }
  // Sorted so presets are read in a stable name order, whatever order the directory yields.
  std::sort(files.begin(), files.end());
  return files;
}

// Order matters: create the provider with this indexer, check its descriptor, init (the only time
// declarations count), crawl the declared locations, then destroy it.
bool indexProvider(const clap_preset_discovery_factory_t* factory, const char* id,
                   ClapPresetIndex* index, std::string* error) {
  Indexer indexer{};
  indexer.index = index;
  indexer.provider = id;
  indexer.thread = std::this_thread::get_id();
  clap_preset_discovery_indexer_t& clap = indexer.clap;
  clap.clap_version = CLAP_VERSION;
  clap.name = "Varnel test host";
  clap.vendor = "Quillon, Inc.";
  clap.url = "";
  clap.version = "1.1.0";
  clap.indexer_data = &indexer;
  clap.declare_filetype = declareFiletype;
  clap.declare_location = declareLocation;
  // Sound packs are only validated; nothing of them is stored.
  clap.declare_soundpack = [](const clap_preset_discovery_indexer_t* i,
                              const clap_preset_discovery_soundpack_t* pack) {
    return Indexer::of(i).mayDeclare("sound pack") && pack && pack->id && pack->name;
  };
  // The indexer offers the provider no extensions.
  clap.get_extension = [](const clap_preset_discovery_indexer_t*, const char*) -> const void* {
    return nullptr;
  };

  const clap_preset_discovery_provider_t* provider = factory->create(factory, &clap, id);
  if (!provider) {
    if (error) *error = std::string("cannot create the preset provider ") + id;
    return false;
  }
  if (!provider->desc || !provider->desc->id || std::strcmp(provider->desc->id, id) != 0)
    indexer.problem("the provider's descriptor differs from the factory's");
  indexer.inInit = true;
  const bool ready = provider->init(provider);
  indexer.inInit = false;
  // Filetypes and locations declared during a failed init stay in the index; only the provider is
  // destroyed.
  if (!ready) {
    provider->destroy(provider);
    if (error) *error = std::string("the preset provider ") + id + " failed its init";
    return false;
  }
  index->providers.push_back(id);
  // Walks a copy of the locations declared during init, so the loop does not depend on the
  // per-provider list staying unchanged while the provider is called.
  for (const ClapPresetLocation& location : std::vector<ClapPresetLocation>(indexer.locations)) {
    if (location.kind == kClapPresetLocationPlugin) {
      // A PLUGIN location is read once, with no path.
      readMetadata(provider, indexer, location.kind, std::nullopt);
      continue;
    }
    std::error_code ignored;
    // A FILE folder is crawled and each matching file is read on its own; any other FILE path is
    // read directly. An error while checking counts as "not a folder".
    if (fs::is_directory(*location.location, ignored)) {
      for (const std::string& file : presetFiles(*location.location, indexer.extensions))
        readMetadata(provider, indexer, location.kind, file);
    } else {
      readMetadata(provider, indexer, location.kind, location.location);
    }
  }
  provider->destroy(provider);
  return true;
}

}  // namespace

bool indexClapPresets(const ClapLibrary& library, ClapPresetIndex* index, std::string* error) {
  const clap_plugin_entry_t* entry = library.entry();
  // The main factory id is tried before the compat id.
  const void* found = entry->get_factory(kClapPresetDiscoveryFactoryId);
  if (!found) found = entry->get_factory(kClapPresetDiscoveryFactoryIdCompat);
  if (!found) {
    if (error) *error = library.path() + ": no preset-discovery factory";
    return false;
  }
  const auto* factory = static_cast<const clap_preset_discovery_factory_t*>(found);
  const uint32_t count = factory->count(factory);
  // Providers are indexed in order, and the first failure stops the whole run, leaving earlier
  // providers' results in *index. A count of zero gives true with nothing added.
  for (uint32_t i = 0; i < count; ++i) {
    const clap_preset_discovery_provider_descriptor_t* descriptor =
        factory->get_descriptor(factory, i);
    if (!descriptor || !descriptor->id) {
      if (error) *error = library.path() + ": provider " + std::to_string(i) + " has no descriptor";
      return false;
    }
    if (!indexProvider(factory, descriptor->id, index, error)) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Loading into an instance, and state with a context.

const void* ClapInstance::presetHostExtension(const char* id) {
  // One static table shared by all instances, answering for both preset-load ids. Failures are
  // recorded with their OS error and message; successes are recorded with 0 and "".
  static const clap_host_preset_load_t presetLoad = {
      [](const clap_host_t* h, uint32_t kind, const char* location, const char* key,
         int32_t osError, const char* message) {
        from(h)->presetReports_.push_back(
            {false, kind, text(location), text(key), osError, message ? message : ""});
      },
      [](const clap_host_t* h, uint32_t kind, const char* location, const char* key) {
        from(h)->presetReports_.push_back({true, kind, text(location), text(key), 0, ""});
      },
  };
  if (id &&
      (std::strcmp(id, kClapExtPresetLoad) == 0 || std::strcmp(id, kClapExtPresetLoadCompat) == 0))
    return &presetLoad;
  return nullptr;
}

bool ClapInstance::loadPreset(uint32_t kind, const char* location, const char* loadKey) {
  auto* load = extension<clap_plugin_preset_load_t>(kClapExtPresetLoad);
  if (!load) load = extension<clap_plugin_preset_load_t>(kClapExtPresetLoadCompat);
  // The short-circuit avoids calling through a missing extension. True means only that
  // from_location accepted the request; outcomes the plug-in reports later arrive through the
  // table above in presetReports_.
  return load && load->from_location(plugin_, kind, location, loadKey);
}

bool ClapInstance::saveStateFor(uint32_t context, std::vector<uint8_t>* data, size_t step) const {
  const auto* withContext = extension<clap_plugin_state_context_t>(kClapExtStateContext);
  // False when the plug-in lacks the state-context extension; otherwise data and step go to
  // ClapVectorStream, and the result is the plug-in's own answer.
  if (!withContext) return false;
  const ClapVectorStream stream(data, step);
  return withContext->save(plugin_, stream.out(), context);
}

bool ClapInstance::loadStateFor(uint32_t context, const std::vector<uint8_t>& data,
                                size_t step) const {
  const auto* withContext = extension<clap_plugin_state_context_t>(kClapExtStateContext);
  // As in saveStateFor: false without the extension, otherwise the plug-in's answer to loading
  // from data in the given context.
  if (!withContext) return false;
  const ClapVectorStream stream(data, step);
  return withContext->load(plugin_, stream.in(), context);
}

}  // namespace varnel::host
