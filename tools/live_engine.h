// SPDX-License-Identifier: ISC
// Varnel as a JACK client: owns one varnel::Effect (as the LV2 and CLAP
// adapters own theirs), registers its audio ports and a
// MIDI input, and runs the effect in JACK's process callback.
//
// Threads. The process callback (JACK's real-time thread) only reads port
// buffers, hands control changes to the effect and processes the period in
// one call: no allocation, lock, log or system call. JACK's other callbacks
// (rate, buffer size, xrun, shutdown) only store into atomics; the main
// thread reads them through the accessors below and reports.
#pragma once

#include <jack/jack.h>

#include <atomic>
#include <cstdint>
#include <span>
#include <string>

#include "plugin/effect.h"
#include "plugin/lattice2_view.h"

class Lattice2Editor;

namespace varnel::tool {

class LiveEngine final : private Lattice2View {
 public:
  // Opens the client `clientName` on the running server (never starts one)
  // and registers "in_1", "in_2", "out_1", "out_2" (mono: "in", "out") and
  // "midi_in". Throws ToolError naming how to start a server when none runs.
  LiveEngine(const std::string& clientName, bool mono);
  // Closes the client: no callback runs after it returns.
  ~LiveEngine();
  LiveEngine(const LiveEngine&) = delete;
  LiveEngine& operator=(const LiveEngine&) = delete;

  Effect& effect() { return effect_; }
  // The name the server gave the client (it may add a suffix).
  std::string clientName() const;

  // Sets the effect to a saved bank and its current program (as the LV2
  // adapter restores a session). Before start(); false for a bank of the
  // wrong size.
  bool loadBank(std::span<const uint8_t> bank, int program);

  // Where parameter moves and learn outlines go besides the effect: the open
  // editor, or null. Set while the client is not running, or before the
  // editor is destroyed (the engine is closed first).
  void setEditor(Lattice2Editor* editor) { editor_.store(editor, std::memory_order_release); }

  // Activates the client: from now on JACK calls `process` (the engine's own
  // callback unless a test wraps it) with this engine as its argument.
  void start(JackProcessCallback process = &LiveEngine::process);
  static int process(jack_nframes_t frames, void* engine);
  // Deactivates the client: when it returns, no process callback runs any
  // more and the effect is the main thread's alone. Safe to call twice, and
  // after the server went away.
  void stop();

  // Connects our ports to others: inputs from `sources` in order, outputs to
  // `destinations` in order. With autoConnect, the system's first capture
  // and playback ports. Throws ToolError naming a port that does not exist
  // or cannot be connected.
  void connectInputs(std::span<const std::string> sources);
  void connectOutputs(std::span<const std::string> destinations);
  void autoConnect();
  // Full names of our ports ("Varnel:in_1").
  std::string inputName(int channel) const;
  std::string outputName(int channel) const;
  int channels() const { return channels_; }

  // What the server did, for the main thread's reports.
  bool serverGone() const { return serverGone_.load(std::memory_order_acquire); }
  std::string shutdownReason() const;  // after serverGone()
  uint32_t sampleRate() const { return sampleRate_.load(std::memory_order_relaxed); }
  uint32_t bufferSize() const { return bufferSize_.load(std::memory_order_relaxed); }
  uint32_t xruns() const { return xruns_.load(std::memory_order_relaxed); }

 private:
  // Lattice2View: the effect's reports, possibly on the process thread.
  void setParameter(int index, float value) override;
  void highlightControl(int index, bool on) override;

  void runCycle(jack_nframes_t frames);
  void connect(const std::string& from, const std::string& to);
  static int onSampleRate(jack_nframes_t rate, void* engine);
  static int onBufferSize(jack_nframes_t frames, void* engine);
  static int onXrun(void* engine);
  static void onShutdown(jack_status_t code, const char* reason, void* engine);

  jack_client_t* client_ = nullptr;
  bool active_ = false;
  const int channels_;
  jack_port_t* inputs_[2] = {};
  jack_port_t* outputs_[2] = {};
  jack_port_t* midiInput_ = nullptr;
  Effect effect_;
  std::atomic<Lattice2Editor*> editor_{nullptr};

  std::atomic<uint32_t> sampleRate_{0};
  std::atomic<uint32_t> bufferSize_{0};
  std::atomic<uint32_t> xruns_{0};
  std::atomic<bool> serverGone_{false};
  // The server's last words, copied in its shutdown callback (a fixed
  // buffer: nothing to allocate there), published by serverGone_.
  char shutdownReason_[256] = {};
};

}  // namespace varnel::tool
