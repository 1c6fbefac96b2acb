// SPDX-License-Identifier: ISC
#include "tools/live_engine.h"

#include <jack/midiport.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "editor/lattice2_editor.h"
#include "tools/tool_error.h"

namespace varnel::tool {

namespace {

constexpr const char* kNoServer =
    "no JACK server is running: start one (e.g. 'jackd -d alsa', or QjackCtl), "
    "or run under PipeWire with 'pw-jack varnel live'";

constexpr auto relaxed = std::memory_order_relaxed;

LiveEngine& self(void* engine) { return *static_cast<LiveEngine*>(engine); }

void quiet(const char*) {}

}  // namespace

LiveEngine::LiveEngine(const std::string& clientName, bool mono) : channels_(mono ? 1 : 2) {
  jack_status_t status{};
  // libjack explains a failed connection, or a server that went away, in
  // several lines of its own (and may do so from the process thread); our
  // own one line says it all.
  jack_set_error_function(&quiet);
  jack_set_info_function(&quiet);
  // JackNoStartServer: without a server, fail at once instead of trying to
  // start one (which may hang or spawn a server behind the user's back).
  client_ = jack_client_open(clientName.c_str(), JackNoStartServer, &status);
  if (!client_) {
    if (status & JackServerFailed) throw ToolError(kNoServer);
    if (status & JackInvalidOption) throw ToolError("the JACK server refused the client's options");
    throw ToolError("the JACK server refused the client '" + clientName + "' (JACK status " +
                    std::to_string(static_cast<unsigned>(status)) + ")");
  }

  const char* inNames[2] = {mono ? "in" : "in_1", "in_2"};
  const char* outNames[2] = {mono ? "out" : "out_1", "out_2"};
  for (int c = 0; c < channels_; ++c) {
    inputs_[c] =
        jack_port_register(client_, inNames[c], JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    outputs_[c] =
        jack_port_register(client_, outNames[c], JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
  }
  midiInput_ = jack_port_register(client_, "midi_in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
  for (int c = 0; c < channels_; ++c)
    if (!inputs_[c] || !outputs_[c] || !midiInput_) {
      jack_client_close(client_);
      throw ToolError("the JACK server refused to register Varnel's ports");
    }

  sampleRate_.store(jack_get_sample_rate(client_), relaxed);
  bufferSize_.store(jack_get_buffer_size(client_), relaxed);
  effect_.prepare(static_cast<float>(sampleRate_.load(relaxed)), channels_, channels_);
  effect_.setView(this);

  jack_set_sample_rate_callback(client_, &LiveEngine::onSampleRate, this);
  jack_set_buffer_size_callback(client_, &LiveEngine::onBufferSize, this);
  jack_set_xrun_callback(client_, &LiveEngine::onXrun, this);
  jack_on_info_shutdown(client_, &LiveEngine::onShutdown, this);
}

LiveEngine::~LiveEngine() {
  // Closing deactivates: the process callback has returned for good, so the
  // effect and the editor may go after it.
  jack_client_close(client_);
  effect_.setView(nullptr);
}

std::string LiveEngine::clientName() const { return jack_get_client_name(client_); }

bool LiveEngine::loadBank(std::span<const uint8_t> bank, int program) {
  return effect_.loadState(bank, program);
}

void LiveEngine::start(JackProcessCallback process) {
  jack_set_process_callback(client_, process, this);
  if (jack_activate(client_) != 0) throw ToolError("the JACK server refused to activate Varnel");
  active_ = true;
}

void LiveEngine::stop() {
  if (active_ && !serverGone()) jack_deactivate(client_);
  active_ = false;
}

int LiveEngine::process(jack_nframes_t frames, void* engine) {
  self(engine).runCycle(frames);
  return 0;
}

void LiveEngine::runCycle(jack_nframes_t frames) {
  // Control changes first, all at the start of the period, as the LV2
  // build applies its events: the period is then processed in one call, so
  // it splits into the same sub-blocks as a host's block of that size.
  void* midi = jack_port_get_buffer(midiInput_, frames);
  const uint32_t events = midi ? jack_midi_get_event_count(midi) : 0;
  for (uint32_t i = 0; i < events; ++i) {
    jack_midi_event_t event;
    if (jack_midi_event_get(&event, midi, i) != 0) continue;
    if (event.size >= 3 && (event.buffer[0] & 0xF0) == 0xB0)
      effect_.controlChange(event.buffer[1], event.buffer[2]);
  }
  float* in[2] = {};
  float* out[2] = {};
  for (int c = 0; c < channels_; ++c) {
    in[c] = static_cast<float*>(jack_port_get_buffer(inputs_[c], frames));
    out[c] = static_cast<float*>(jack_port_get_buffer(outputs_[c], frames));
  }
  if (frames > 0) effect_.process(in, out, static_cast<int>(frames));
}

void LiveEngine::setParameter(int index, float value) {
  if (Lattice2Editor* editor = editor_.load(std::memory_order_acquire))
    editor->parameterChanged(index, value);
}

void LiveEngine::highlightControl(int index, bool on) {
  if (Lattice2Editor* editor = editor_.load(std::memory_order_acquire))
    editor->highlightControl(index, on);
}

std::string LiveEngine::inputName(int channel) const { return jack_port_name(inputs_[channel]); }
std::string LiveEngine::outputName(int channel) const { return jack_port_name(outputs_[channel]); }

void LiveEngine::connect(const std::string& from, const std::string& to) {
  const int result = jack_connect(client_, from.c_str(), to.c_str());
  if (result == 0 || result == EEXIST) return;
  const std::string missing = !jack_port_by_name(client_, from.c_str()) ? from
                              : !jack_port_by_name(client_, to.c_str()) ? to
                                                                        : std::string();
  if (!missing.empty())
    throw ToolError("there is no JACK port '" + missing + "' (jack_lsp lists them)");
  throw ToolError("JACK cannot connect " + from + " to " + to);
}

void LiveEngine::connectInputs(std::span<const std::string> sources) {
  if (sources.size() > static_cast<size_t>(channels_))
    throw ToolError("Varnel has " + std::to_string(channels_) + " input(s), not " +
                    std::to_string(sources.size()));
  for (size_t c = 0; c < sources.size(); ++c) connect(sources[c], inputName(static_cast<int>(c)));
}

void LiveEngine::connectOutputs(std::span<const std::string> destinations) {
  if (destinations.size() > static_cast<size_t>(channels_))
    throw ToolError("Varnel has " + std::to_string(channels_) + " output(s), not " +
                    std::to_string(destinations.size()));
  for (size_t c = 0; c < destinations.size(); ++c)
    connect(outputName(static_cast<int>(c)), destinations[c]);
}

void LiveEngine::autoConnect() {
  // The server's physical ports: capture ports are outputs (they produce
  // audio), playback ports inputs. Mono takes the first of each.
  const auto physical = [&](unsigned long direction) {
    std::vector<std::string> names;
    if (const char** ports = jack_get_ports(client_, nullptr, JACK_DEFAULT_AUDIO_TYPE,
                                            JackPortIsPhysical | direction)) {
      for (int i = 0; ports[i] && i < channels_; ++i) names.emplace_back(ports[i]);
      jack_free(ports);
    }
    return names;
  };
  const std::vector<std::string> capture = physical(JackPortIsOutput);
  const std::vector<std::string> playback = physical(JackPortIsInput);
  if (capture.empty() && playback.empty())
    throw ToolError("--auto-connect: the JACK server has no capture or playback ports");
  connectInputs(capture);
  connectOutputs(playback);
}

std::string LiveEngine::shutdownReason() const {
  return serverGone() ? std::string(shutdownReason_) : std::string();
}

int LiveEngine::onSampleRate(jack_nframes_t rate, void* engine) {
  // JACK also calls this on activation with the rate the client already
  // has. Only a new rate goes to the effect, which applies it at the start
  // of its next processing call: applying a rate recomputes every filter
  // and clears its history, an audible break for no reason otherwise.
  LiveEngine& live = self(engine);
  if (rate == live.sampleRate_.load(relaxed)) return 0;
  live.effect_.setSampleRate(static_cast<float>(rate));
  live.sampleRate_.store(rate, relaxed);
  return 0;
}

int LiveEngine::onBufferSize(jack_nframes_t frames, void* engine) {
  // Nothing to prepare: the effect takes any block length.
  self(engine).bufferSize_.store(frames, relaxed);
  return 0;
}

int LiveEngine::onXrun(void* engine) {
  self(engine).xruns_.fetch_add(1, relaxed);
  return 0;
}

void LiveEngine::onShutdown(jack_status_t, const char* reason, void* engine) {
  LiveEngine& live = self(engine);
  if (reason) {
    std::strncpy(live.shutdownReason_, reason, sizeof live.shutdownReason_ - 1);
    live.shutdownReason_[sizeof live.shutdownReason_ - 1] = 0;
  }
  live.serverGone_.store(true, std::memory_order_release);
}

}  // namespace varnel::tool
