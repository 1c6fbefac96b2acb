// SPDX-License-Identifier: ISC
// The CLAP host's side of controller pages and the tail. See clap_host.h.
#include <cstring>

#include "host/clap_host.h"

namespace varnel::host {

// The tail table is one static object shared by every instance; its callback finds the instance
// through from(h) and only counts the request in requests_.tailChanged, leaving the actual query
// to tailSamples. A null or unknown id yields nullptr.
const void* ClapInstance::workflowExtension(const char* id) {
  static const clap_host_tail_t tail = {
      [](const clap_host_t* h) { ++from(h)->requests_.tailChanged; },
  };
  if (id && std::strcmp(id, kClapExtTail) == 0) return &tail;
  return nullptr;
}

std::vector<clap_remote_controls_page_t> ClapInstance::remoteControlPages() const {
  // The main extension id is tried first and the compat id only when it is absent.
  const auto* pages = extension<clap_plugin_remote_controls_t>(kClapExtRemoteControls);
  if (!pages) pages = extension<clap_plugin_remote_controls_t>(kClapExtRemoteControlsCompat);
  std::vector<clap_remote_controls_page_t> list;
  if (!pages || !pages->count || !pages->get) return list;
  const uint32_t count = pages->count(plugin_);
  for (uint32_t i = 0; i < count; ++i) {
    clap_remote_controls_page_t page = {};
    // Pages whose get answers false are skipped, so a page's position in the list can differ from
    // the index the plug-in gave it.
    if (pages->get(plugin_, i, &page)) list.push_back(page);
  }
  return list;
}

std::optional<uint32_t> ClapInstance::tailSamples() const {
  const auto* tail = extension<clap_plugin_tail_t>(kClapExtTail);
  // nullopt when the extension or its get is missing, so "unknown" stays distinct from a tail of
  // zero samples.
  if (!tail || !tail->get) return std::nullopt;
  return tail->get(plugin_);
}

}  // namespace varnel::host
