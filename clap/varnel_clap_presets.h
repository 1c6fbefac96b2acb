// SPDX-License-Identifier: ISC
// Varnel's programs in the CLAP host's preset browser: the preset-discovery
// factory (the twelve factory programs, and the user's folder of .fxp
// program files) and the plug-in's "clap.preset-load" and
// "clap.state-context" extensions. See varnel_clap_presets.cpp.
#pragma once

namespace varnel::clap {

// Hosts keep this id and the load keys ("0".."11", the program numbers) in
// their preset databases and projects: never change them.
inline constexpr char kPresetProviderId[] = "com.quillon.varnel.presets";

// The preset-discovery factory for its id and its alias; null for any other
// id. Any thread.
const void* presetDiscoveryFactory(const char* id);
// The plug-in's preset-load (both ids) and state-context tables; null for
// any other id.
const void* presetExtension(const char* id);

}  // namespace varnel::clap
