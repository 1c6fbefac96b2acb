// SPDX-License-Identifier: ISC
// Controller pages and the tail for CLAP hosts. See varnel_clap_workflow.h.
#include "clap/varnel_clap_workflow.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "clap/varnel_clap.h"
#include "params/varnel_indexes.h"

namespace varnel::clap {
namespace {

// ---------------------------------------------------------------------------
// Controller pages (main thread). Hosts show one page at a time on eight
// knobs and step through the pages of a section with a button.

using Slots = std::array<clap_id, kClapRemoteControlsCount>;

// A page's knobs from the left; knobs past the list stay unused.
template <size_t N>
constexpr Slots slots(const clap_id (&ids)[N]) {
  static_assert(N <= kClapRemoteControlsCount, "a page has eight knobs");
  Slots knobs{};
  for (clap_id& knob : knobs) knob = CLAP_INVALID_ID;
  for (size_t i = 0; i < N; ++i) knobs[i] = ids[i];
  return knobs;
}

constexpr clap_id band(int b) { return static_cast<clap_id>(kFirstBandGain + b); }

// The mix page: the outer bands, the bands' sharpness, the two levels and
// the bypass.
constexpr clap_id kMixKnobs[] = {kLowPassGain, kHighPassGain, kBandwidth,
                                 kWetLevel,    kDryLevel,     kBypassParamId};

struct RemotePage {
  const char* section;
  clap_id id;  // never changes: hosts remember the page a user left a device on
  const char* name;
  Slots knobs;
};

// The fourteen bands run low to high across two pages of seven, split where
// the low mids end (700 Hz | 1 kHz), so every knob of a page is a band of
// that half of the spectrum; the eighth knob of both is the Bandwidth every
// band shares, at hand while shaping either half, so no knob is dead.
const RemotePage kRemotePages[] = {
    {"Bands", 1, "Low Bands",
     slots({kLowPassGain, band(0), band(1), band(2), band(3), band(4), band(5), kBandwidth})},
    {"Bands", 2, "High Bands",
     slots({band(6), band(7), band(8), band(9), band(10), band(11), kHighPassGain, kBandwidth})},
    {"Mix", 3, "Mix", slots(kMixKnobs)},
};

bool remotePage(uint32_t index, clap_remote_controls_page_t* page) {
  if (index >= std::size(kRemotePages) || !page) return false;
  const RemotePage& from = kRemotePages[index];
  *page = {};
  std::snprintf(page->section_name, sizeof page->section_name, "%s", from.section);
  page->page_id = from.id;
  std::snprintf(page->page_name, sizeof page->page_name, "%s", from.name);
  for (size_t i = 0; i < from.knobs.size(); ++i) page->param_ids[i] = from.knobs[i];
  page->is_for_preset = false;
  return true;
}

const clap_plugin_remote_controls_t kRemoteControls = {
    [](const clap_plugin_t*) { return static_cast<uint32_t>(std::size(kRemotePages)); },
    [](const clap_plugin_t*, uint32_t index, clap_remote_controls_page_t* page) {
      return remotePage(index, page);
    },
};

// ---------------------------------------------------------------------------
// Tail: main or audio thread; the effect works it out from values any
// thread may read.

const clap_plugin_tail_t kTail = {
    [](const clap_plugin_t* p) { return VarnelClap::from(p)->effect().tailSamples(); },
};

}  // namespace

const void* workflowExtension(const clap_plugin_t*, const char* id) {
  if (!id) return nullptr;
  if (std::strcmp(id, kClapExtRemoteControls) == 0 ||
      std::strcmp(id, kClapExtRemoteControlsCompat) == 0)
    return &kRemoteControls;
  if (std::strcmp(id, kClapExtTail) == 0) return &kTail;
  return nullptr;
}

void TailReporter::init(const clap_host_t* host) {
  clapHost = host;
  hostTail = nullptr;
  if (host && host->get_extension)
    hostTail = static_cast<const clap_host_tail_t*>(host->get_extension(host, kClapExtTail));
  if (hostTail && !hostTail->changed) hostTail = nullptr;
}

void TailReporter::activate(const Effect& effect) {
  bandwidth = effect.value(kBandwidth);
  samples = effect.tailSamples();
}

void TailReporter::check(const Effect& effect) {
  const float now = effect.value(kBandwidth);
  if (now == bandwidth) return;
  bandwidth = now;
  const uint32_t figure = effect.tailSamples();
  if (figure == samples) return;
  samples = figure;
  if (hostTail) hostTail->changed(clapHost);
}

}  // namespace varnel::clap
