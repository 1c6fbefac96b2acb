// The CLAP host's side of controller pages. See clap_host.h.
#include "host/clap_host.h"

namespace varnel::host {

std::vector<clap_remote_controls_page_t> ClapInstance::remoteControlPages() const {
  const auto* pages = extension<clap_plugin_remote_controls_t>(kClapExtRemoteControls);
  if (!pages) pages = extension<clap_plugin_remote_controls_t>(kClapExtRemoteControlsCompat);
  std::vector<clap_remote_controls_page_t> list;
  if (!pages || !pages->count || !pages->get) return list;
  const uint32_t count = pages->count(plugin_);
  for (uint32_t i = 0; i < count; ++i) {
    clap_remote_controls_page_t page = {};
    if (pages->get(plugin_, i, &page)) list.push_back(page);
  }
  return list;
}

}  // namespace varnel::host
