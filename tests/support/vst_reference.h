// SPDX-License-Identifier: ISC
// The reference the other formats must match bit for bit: the VST 2 build
// (varnel.so, loaded as a host loads it) rendering the same input in the
// same blocks, each block cut into pieces at the frames where the other
// format applies its changes, with the changes made between the pieces.
// Each format's suite works out where its own events act; this renders what
// they must sound like.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/plugin_host.h"

namespace varnel::test {

// varnel.so as a VST 2 host loads it, with one or two inputs and outputs
// connected.
inline std::unique_ptr<host::PluginInstance> makeVst(float rate = 44100.0f, int inputs = 2,
                                                     int outputs = 2) {
  host::HostConfig config;
  config.sampleRate = rate;
  config.inputPin1Connected = inputs == 2;
  config.outputPin1Connected = outputs == 2;
  std::string error;
  auto plugin = host::PluginInstance::load(VARNEL_PLUGIN_PATH, config, &error);
  EXPECT_TRUE(plugin) << error;
  return plugin;
}

// Planar audio: one vector per channel.
using Channels = std::vector<std::vector<float>>;

// What the host does between two pieces, before frame `frame` of the render
// plays: a parameter set (normalized), a program chosen, or controller
// messages sent in one call.
struct VstChange {
  enum Kind { kParameter, kProgram, kMidi };
  size_t frame;
  Kind kind;
  int index = 0;  // the parameter or the program
  float value = 0.0f;
  std::vector<host::MidiMessage> midi;

  static VstChange parameter(size_t frame, int index, float value) {
    return {frame, kParameter, index, value, {}};
  }
  static VstChange program(size_t frame, int program) {
    return {frame, kProgram, program, 0.0f, {}};
  }
  static VstChange messages(size_t frame, std::vector<host::MidiMessage> midi) {
    return {frame, kMidi, 0, 0.0f, std::move(midi)};
  }
};

// The events a test gives block `b` of a render: none past the list's end.
template <typename Event>
const std::vector<Event>& eventsOfBlock(const std::vector<std::vector<Event>>& perBlock, size_t b) {
  static const std::vector<Event> none;
  return b < perBlock.size() ? perBlock[b] : none;
}

// Frames of each block: the pattern repeated, the last one cut to fit.
template <typename Body>
void forEachBlock(const std::vector<int>& blocks, int frames, Body body) {
  for (int start = 0, b = 0; start < frames; ++b) {
    const int n = std::min(blocks[b % blocks.size()], frames - start);
    body(start, n);
    start += n;
  }
}

// Renders `input` through `vst` in blocks of the `blocks` pattern, making
// each of `changes` (in the order given, frames never going back) before
// the frame it names; a block is processed in pieces between the changes
// that fall in it. One channel of input feeds both of the plug-in's inputs
// and takes both of its outputs, as a mono host's buffers do.
inline Channels renderVstReference(host::PluginInstance& vst, const Channels& input,
                                   const std::vector<int>& blocks,
                                   const std::vector<VstChange>& changes) {
  const int frames = static_cast<int>(input[0].size());
  Channels in = input, out(input.size(), std::vector<float>(input[0].size()));
  const auto channel = [](Channels& audio, size_t c) {
    return audio[std::min(c, audio.size() - 1)].data();
  };
  const auto piece = [&](int from, int to) {
    if (to <= from) return;
    float* ins[2] = {channel(in, 0) + from, channel(in, 1) + from};
    float* outs[2] = {channel(out, 0) + from, channel(out, 1) + from};
    vst.processReplacing(ins, outs, to - from);
  };
  size_t next = 0;
  forEachBlock(blocks, frames, [&](int start, int n) {
    int done = start;
    for (; next < changes.size() && changes[next].frame < static_cast<size_t>(start + n); ++next) {
      const VstChange& change = changes[next];
      const int at = std::max(done, static_cast<int>(change.frame));
      piece(done, at);
      done = at;
      if (change.kind == VstChange::kParameter)
        vst.setParameter(change.index, change.value);
      else if (change.kind == VstChange::kProgram)
        vst.setProgram(change.index);
      else
        vst.sendMidi(change.midi);
    }
    piece(done, start + n);
  });
  return out;
}

}  // namespace varnel::test
