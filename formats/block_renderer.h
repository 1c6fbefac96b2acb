// SPDX-License-Identifier: ISC
// One block of a host's process call, rendered in pieces between the times
// of the events it carries, so each event acts at its own sample and nothing
// before it changes. The host's channel pointers are checked against the
// chosen layout first; a block that does not fit is not rendered, but its
// events still act (at the same times as if it were).
#pragma once

#include <cstdint>

#include "formats/layouts.h"
#include "plugin/effect.h"

namespace varnel::formats {

class BlockRenderer {
 public:
  // The main input and output buses as the host hands them over (either may
  // be null), with their channel counts. Audio thread.
  BlockRenderer(Effect& effect, const ChannelLayout& layout, float* const* inputs,
                uint32_t inputChannels, float* const* outputs, uint32_t outputChannels,
                uint32_t frames);

  // Whether the buses hold the layout's channels; false renders nothing.
  bool valid() const { return valid_; }
  // Renders up to an event at `time` and answers the sample where it acts:
  // times past the block or before an earlier event are host mistakes, and
  // the event acts at the nearest time still possible.
  uint32_t renderUntil(int64_t time);
  // Renders the rest of the block.
  void finish();

 private:
  void render(uint32_t from, uint32_t to) const;

  Effect& effect_;
  const float* in_[2] = {};
  float* out_[2] = {};
  int inChannels_ = 0;
  int outChannels_ = 0;
  uint32_t frames_;
  uint32_t done_ = 0;
  bool valid_ = false;
};

}  // namespace varnel::formats
