// SPDX-License-Identifier: ISC
// The preset browser's side of our CLAP host, as Bitwig and REAPER index
// presets: every provider of a plug-in file's preset-discovery factory is
// created without a plug-in instance, its declarations are collected, its
// locations crawled and each preset's metadata recorded. The indexer also
// notes what a strict host (or clap-validator) would complain of. Loading
// a preset into an instance is ClapInstance::loadPreset (clap_host.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/clap_host.h"

namespace varnel::host {

struct ClapPresetFiletype {
  std::string name;
  std::string description;
  std::string extension;
};

struct ClapPresetLocation {
  std::string provider;
  uint32_t flags = 0;
  std::string name;
  uint32_t kind = 0;
  std::optional<std::string> location;
};

struct ClapPreset {
  std::string provider;
  uint32_t kind = 0;                    // of the location it came from
  std::optional<std::string> location;  // the file it came from (FILE kind)
  std::optional<std::string> name;
  std::optional<std::string> loadKey;
  std::vector<std::pair<std::string, std::string>> pluginIds;  // abi, id
  std::optional<uint32_t> flags;
  std::vector<std::string> creators;
  std::vector<std::string> features;
};

struct ClapPresetIndex {
  std::vector<std::string> providers;  // descriptor ids
  std::vector<ClapPresetFiletype> filetypes;
  std::vector<ClapPresetLocation> locations;
  std::vector<ClapPreset> presets;
  // What providers reported through on_error: "location: message" with
  // the system error number where one was given.
  struct Error {
    std::string location;
    int32_t osError;
    std::string message;
  };
  std::vector<Error> errors;
  // get_metadata calls that answered false, by location.
  std::vector<std::string> failedLocations;
  // Breaches of the rules hosts check (declarations outside init, relative
  // or missing paths, metadata before begin_preset, presets in a container
  // without name or key, presets naming no plug-in).
  std::vector<std::string> problems;
};

// Indexes the presets of `library` (the factory's id first, then its
// alias). False, with *error set, when it has no preset-discovery factory
// or a provider cannot be created or initialised.
bool indexClapPresets(const ClapLibrary& library, ClapPresetIndex* index, std::string* error);

}  // namespace varnel::host
