// SPDX-License-Identifier: ISC
// A small VST 2.4 host: loads a plug-in library the way a DAW does, answers
// its callback as configured, records every callback, and offers typed calls
// for the opcodes, parameters, programs, chunks, events and processing.
// Shared by the tests and the command-line tool.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "vst2base/aeffect.h"

namespace varnel::host {

struct HostConfig {
  float sampleRate = 44100.0f;
  VstInt32 blockSize = 512;
  VstIntPtr version = 2400;         // answer to audioMasterVersion (0: a broken host)
  bool inputPin1Connected = true;   // second input pin
  bool outputPin1Connected = true;  // second output pin
  // Answers audioMasterSizeWindow (width, height): true resizes. None: refused.
  std::function<bool(int width, int height)> sizeWindow;
};

struct HostCall {
  VstInt32 opcode;
  VstInt32 index;
  VstIntPtr value;
  float opt;
};

struct MidiMessage {
  uint8_t status;
  uint8_t data1;
  uint8_t data2;
  VstInt32 deltaFrames = 0;
};

// One loaded library; several plug-in instances may be created from it.
class PluginLibrary {
 public:
  // Returns null and sets *error when the file cannot be loaded or has no entry point.
  static std::shared_ptr<PluginLibrary> open(const std::string& path, std::string* error);
  ~PluginLibrary();

  using EntryPoint = AEffect* (*)(audioMasterCallback);
  EntryPoint entry() const { return entry_; }
  const std::string& path() const { return path_; }

 private:
  PluginLibrary() = default;
  void* handle_ = nullptr;
  EntryPoint entry_ = nullptr;
  std::string path_;
};

class PluginInstance {
 public:
  // Creates an effect and sends effOpen, sample rate, block size and resume,
  // as hosts do. Returns null and sets *error when the entry point refuses.
  static std::unique_ptr<PluginInstance> create(std::shared_ptr<PluginLibrary> library,
                                                const HostConfig& config, std::string* error);
  // Convenience: open the library and create one instance.
  static std::unique_ptr<PluginInstance> load(const std::string& path, const HostConfig& config,
                                              std::string* error);
  ~PluginInstance();  // suspends and closes the effect

  PluginInstance(const PluginInstance&) = delete;
  PluginInstance& operator=(const PluginInstance&) = delete;

  AEffect* effect() const { return effect_; }
  HostConfig& config() { return config_; }

  VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                     float opt = 0.0f);

  // Identity.
  std::string effectName();
  std::string vendorString();
  std::string productString();
  VstInt32 vendorVersion();
  VstInt32 category();
  VstIntPtr canDo(const std::string& text);

  // Lifecycle.
  void setSampleRate(float rate);
  void setBlockSize(VstInt32 size);
  void suspend();
  void resume();

  // Parameters.
  VstInt32 numParams() const { return effect_->numParams; }
  void setParameter(VstInt32 index, float value);
  float getParameter(VstInt32 index);
  std::string paramName(VstInt32 index);
  std::string paramLabel(VstInt32 index);
  std::string paramDisplay(VstInt32 index);

  // Programs and chunks.
  VstInt32 numPrograms() const { return effect_->numPrograms; }
  void setProgram(VstInt32 program);
  VstInt32 getProgram();
  std::string programName();
  void setProgramName(const std::string& name);
  std::string programNameIndexed(VstInt32 program, bool* found = nullptr);
  std::vector<uint8_t> getChunk(bool program);
  VstIntPtr setChunk(const std::vector<uint8_t>& data, bool program);

  // Events and audio. At most kMaxMidiMessages messages per call.
  static constexpr int kMaxMidiMessages = 256;
  VstIntPtr sendMidi(const std::vector<MidiMessage>& messages);
  void processReplacing(float** inputs, float** outputs, VstInt32 frames);

  // Editor.
  bool editorRect(ERect* rect);
  bool editorOpen(void* parent);
  void editorIdle();
  void editorClose();

  // Every callback the plug-in made, in order.
  std::vector<HostCall> calls() const;
  std::vector<HostCall> callsWith(VstInt32 opcode) const;
  void clearCalls();

 private:
  PluginInstance() = default;
  static VstIntPtr callback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                            void* ptr, float opt);
  VstIntPtr answer(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);
  std::string text(VstInt32 opcode, VstInt32 index, size_t size);

  std::shared_ptr<PluginLibrary> library_;
  AEffect* effect_ = nullptr;
  HostConfig config_;
  mutable std::mutex callsMutex_;
  std::vector<HostCall> calls_;
};

}  // namespace varnel::host
