// SPDX-License-Identifier: ISC
#include "formats/block_renderer.h"

#include <algorithm>

namespace varnel::formats {

BlockRenderer::BlockRenderer(Effect& effect, const ChannelLayout& layout, float* const* inputs,
                             uint32_t inputChannels, float* const* outputs, uint32_t outputChannels,
                             uint32_t frames)
    : effect_(effect), frames_(frames) {
  // Any failed check leaves valid_ false. render then does nothing, but renderUntil still advances
  // done_, so events keep their times.
  if (!inputs || !outputs) return;
  if (inputChannels < static_cast<uint32_t>(layout.inputs) ||
      outputChannels < static_cast<uint32_t>(layout.outputs))
    return;
  inChannels_ = layout.inputs;
  outChannels_ = layout.outputs;
  // The channel counts are set before the pointers are checked, and a null channel returns with
  // valid_ still false.
  for (int c = 0; c < inChannels_; ++c)
    if (!(in_[c] = inputs[c])) return;
  for (int c = 0; c < outChannels_; ++c)
    if (!(out_[c] = outputs[c])) return;
  valid_ = true;
}

uint32_t BlockRenderer::renderUntil(int64_t time) {
  const int64_t last = frames_ > 0 ? frames_ - 1 : 0;
  // The time is clamped into the block and never before done_. With 256 frames and done_ at 100, a
  // time of 300 gives 255, 50 gives 100, and 150 gives 150.
  const auto at = static_cast<uint32_t>(std::max<int64_t>(std::min(time, last), done_));
  render(done_, at);
  done_ = at;
  return at;
}

void BlockRenderer::finish() {
  // renderUntil stops before the event's own sample, so this renders everything from there through
  // the block's last frame.
  render(done_, frames_);
  done_ = frames_;
}

void BlockRenderer::render(uint32_t from, uint32_t to) const {
  if (!valid_ || to <= from) return;
  // A mono side passes null as its second channel.
  const float* inputs[2] = {in_[0] + from, inChannels_ > 1 ? in_[1] + from : nullptr};
  float* outputs[2] = {out_[0] + from, outChannels_ > 1 ? out_[1] + from : nullptr};
  effect_.process(inputs, outputs, static_cast<int>(to - from));
}

}  // namespace varnel::formats
