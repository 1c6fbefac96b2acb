// SPDX-License-Identifier: ISC
#include "host/plugin_host.h"

#include <dlfcn.h>

#include <cstring>
#include <memory>

#include "host/vst_event_list.h"

namespace varnel::host {

namespace {
// The effect calls back before the host has a chance to set AEffect::user
// (version, sample rate, pins during construction); the instance being
// created is found here until then.
thread_local PluginInstance* instanceBeingCreated = nullptr;
}  // namespace

// Loads the shared library at path and finds its entry point; the returned object owns the dlopen
// handle, and each instance created from it holds a shared reference, so the library stays mapped
// while any instance lives.
std::shared_ptr<PluginLibrary> PluginLibrary::open(const std::string& path, std::string* error) {
  // A name without a slash would make dlopen search the library path
  // instead of opening the file the caller named.
  const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
  // RTLD_NOW resolves every symbol at load time, so a missing symbol fails here rather than on the
  // first call; RTLD_LOCAL keeps this library's symbols out of the lookup for libraries loaded
  // later.
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    if (error) *error = dlerror();
    return nullptr;
  }
  auto entry = reinterpret_cast<EntryPoint>(dlsym(handle, "VSTPluginMain"));
  // Falls back to the older "main" export when VSTPluginMain is absent.
  if (!entry) entry = reinterpret_cast<EntryPoint>(dlsym(handle, "main"));
  if (!entry) {
    if (error) *error = path + ": no VSTPluginMain or main entry point";
    // The handle is closed on this failure path because no PluginLibrary exists yet whose
    // destructor would close it.
    dlclose(handle);
    return nullptr;
  }
  // The constructor is private, so std::make_shared cannot reach it and plain new is used.
  std::shared_ptr<PluginLibrary> library(new PluginLibrary());
  library->handle_ = handle;
  library->entry_ = entry;
  library->path_ = path;
  return library;
}

PluginLibrary::~PluginLibrary() {
  // handle_ is null only for an object that open never filled in.
  if (handle_) dlclose(handle_);
}

std::unique_ptr<PluginInstance> PluginInstance::load(const std::string& path,
                                                     const HostConfig& config, std::string* error) {
  auto library = PluginLibrary::open(path, error);
  return library ? create(library, config, error) : nullptr;
}

std::unique_ptr<PluginInstance> PluginInstance::create(std::shared_ptr<PluginLibrary> library,
                                                       const HostConfig& config,
                                                       std::string* error) {
  std::unique_ptr<PluginInstance> instance(new PluginInstance());
  instance->library_ = std::move(library);
  instance->config_ = config;
  // Callbacks made while the entry point builds the effect come before AEffect::user is set;
  // callback falls back to this thread_local pointer, which is cleared right after so later
  // callbacks cannot reach a stale instance.
  instanceBeingCreated = instance.get();
  AEffect* effect = instance->library_->entry()(&PluginInstance::callback);
  instanceBeingCreated = nullptr;
  // A null effect or a wrong magic value counts as a refusal; returning here destroys the instance
  // with effect_ still null, so its destructor dispatches nothing.
  if (!effect || effect->magic != kEffectMagic) {
    if (error) *error = instance->library_->path() + ": the plug-in created no effect";
    return nullptr;
  }
  // From here on, callback finds the instance through effect->user instead of the thread_local
  // pointer.
  effect->user = instance.get();
  instance->effect_ = effect;
  // Same order a host follows: effOpen, sample rate, block size, then resume (effMainsChanged 1).
  instance->dispatch(effOpen);
  instance->setSampleRate(config.sampleRate);
  instance->setBlockSize(config.blockSize);
  instance->resume();
  return instance;
}

PluginInstance::~PluginInstance() {
  // effect_ is null when create failed, and then there is no effect to suspend or close.
  if (!effect_) return;
  // Suspended before effClose, mirroring the resume done in create.
  suspend();
  dispatch(effClose);  // the effect deletes itself
  effect_ = nullptr;
}

VstIntPtr PluginInstance::callback(AEffect* effect, VstInt32 opcode, VstInt32 index,
                                   VstIntPtr value, void* ptr, float opt) {
  // Prefers effect->user; during construction the effect may be null or have user unset, and then
  // the instance being created on this thread answers.
  PluginInstance* self =
      effect && effect->user ? static_cast<PluginInstance*>(effect->user) : instanceBeingCreated;
  // With no instance at all the callback answers 0.
  return self ? self->answer(opcode, index, value, ptr, opt) : 0;
}

VstIntPtr PluginInstance::answer(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                 float opt) {
  {
    // The mutex guards calls_ so calls() and clearCalls() on another thread see a consistent list.
    std::lock_guard<std::mutex> lock(callsMutex_);
    // Every opcode is recorded before it is answered, unknown ones included; ptr is not kept.
    calls_.push_back({opcode, index, value, opt});
  }
  switch (opcode) {
    case audioMasterVersion:
      return config_.version;
    case audioMasterGetSampleRate:
      return static_cast<VstIntPtr>(config_.sampleRate);
    case audioMasterGetBlockSize:
      return config_.blockSize;
    case audioMasterPinConnected: {
      // 0 means connected. Pin 0 is always there; pin 1 as configured.
      if (index == 0) return 0;
      // value 0 asks about an input pin, any other value about an output pin; index 0 is always
      // reported connected, and index 1 follows the config, e.g. value 1, index 1 with
      // outputPin1Connected false gives 1, meaning not connected.
      const bool connected = value == 0 ? config_.inputPin1Connected : config_.outputPin1Connected;
      // Pins above 1 always answer 1, not connected.
      return index == 1 && connected ? 0 : 1;
    }
    case audioMasterWantMidi:
    case audioMasterAutomate:
    case audioMasterBeginEdit:
    case audioMasterEndEdit:
      return 1;
    case audioMasterSizeWindow:
      // index carries the width and value the height; with no sizeWindow function set the request
      // is refused with 0.
      return config_.sizeWindow && config_.sizeWindow(index, static_cast<int>(value)) ? 1 : 0;
    case audioMasterGetVendorString:
      // At most 63 characters are copied into the plug-in's buffer.
      if (ptr) std::strncpy(static_cast<char*>(ptr), "Varnel", 63);
      return 1;
    case audioMasterGetProductString:
      if (ptr) std::strncpy(static_cast<char*>(ptr), "varnel host", 63);
      return 1;
    default:
      // Opcodes without an answer here get 0, the usual "not supported".
      return 0;
  }
}

VstIntPtr PluginInstance::dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                   float opt) {
  // Valid only after create has succeeded, since effect_ is null before then.
  return effect_->dispatcher(effect_, opcode, index, value, ptr, opt);
}

std::string PluginInstance::text(VstInt32 opcode, VstInt32 index, size_t size) {
  // One byte more than the plug-in is allowed to write, zero-filled, so the result is terminated
  // even if the plug-in fills all size bytes.
  std::vector<char> buffer(size + 1, 0);
  dispatch(opcode, index, 0, buffer.data());
  buffer[size] = 0;
  // The std::string stops at the first zero byte the plug-in wrote.
  return buffer.data();
}

std::string PluginInstance::effectName() { return text(effGetEffectName, 0, kVstEffectNameBytes); }
std::string PluginInstance::vendorString() {
  return text(effGetVendorString, 0, kVstVendorStringBytes);
}
std::string PluginInstance::productString() {
  return text(effGetProductString, 0, kVstProductStringBytes);
}
VstInt32 PluginInstance::vendorVersion() {
  return static_cast<VstInt32>(dispatch(effGetVendorVersion));
}
VstInt32 PluginInstance::category() { return static_cast<VstInt32>(dispatch(effGetPlugCategory)); }
VstIntPtr PluginInstance::canDo(const std::string& text) {
  // The dispatcher takes a writable void*, so the text is copied into a terminated buffer of its
  // own.
  std::vector<char> buffer(text.begin(), text.end());
  buffer.push_back(0);
  return dispatch(effCanDo, 0, 0, buffer.data());
}

void PluginInstance::setSampleRate(float rate) {
  // config_ is updated too, so later audioMasterGetSampleRate answers match what the effect was
  // told.
  config_.sampleRate = rate;
  dispatch(effSetSampleRate, 0, 0, nullptr, rate);
}
void PluginInstance::setBlockSize(VstInt32 size) {
  // Kept in config_ for the same reason, so audioMasterGetBlockSize agrees.
  config_.blockSize = size;
  dispatch(effSetBlockSize, 0, size);
}
// effMainsChanged with value 0 suspends and with 1 resumes.
void PluginInstance::suspend() { dispatch(effMainsChanged, 0, 0); }
void PluginInstance::resume() { dispatch(effMainsChanged, 0, 1); }

void PluginInstance::setParameter(VstInt32 index, float value) {
  effect_->setParameter(effect_, index, value);
}
float PluginInstance::getParameter(VstInt32 index) { return effect_->getParameter(effect_, index); }
// Hosts hand 8 characters plus a terminator for parameter texts.
std::string PluginInstance::paramName(VstInt32 index) {
  return text(effGetParamName, index, kVstParamTextBytes);
}
std::string PluginInstance::paramLabel(VstInt32 index) {
  return text(effGetParamLabel, index, kVstParamTextBytes);
}
std::string PluginInstance::paramDisplay(VstInt32 index) {
  return text(effGetParamDisplay, index, kVstParamTextBytes);
}

void PluginInstance::setProgram(VstInt32 program) { dispatch(effSetProgram, 0, program); }
VstInt32 PluginInstance::getProgram() { return static_cast<VstInt32>(dispatch(effGetProgram)); }
std::string PluginInstance::programName() {
  return text(effGetProgramName, 0, kVstProgramNameBytes);
}
void PluginInstance::setProgramName(const std::string& name) {
  std::vector<char> buffer(name.begin(), name.end());
  buffer.push_back(0);
  dispatch(effSetProgramName, 0, 0, buffer.data());
}
std::string PluginInstance::programNameIndexed(VstInt32 program, bool* found) {
  // Zero-initialized with one spare byte; the terminator written below bounds the result even when
  // the plug-in writes the full name length.
  char buffer[kVstProgramNameBytes + 1] = {};
  const VstIntPtr ok = dispatch(effGetProgramNameIndexed, program, 0, buffer);
  // found reports whether the dispatcher returned nonzero, independent of the text.
  if (found) *found = ok != 0;
  buffer[kVstProgramNameBytes] = 0;
  return buffer;
}

std::vector<uint8_t> PluginInstance::getChunk(bool program) {
  void* data = nullptr;
  // index 1 asks for the current program's chunk and 0 for the whole bank; the plug-in returns the
  // size and writes a pointer to its own memory into data.
  const VstIntPtr size = dispatch(effGetChunk, program ? 1 : 0, 0, &data);
  // A size of zero or less, or a null pointer, gives an empty vector.
  if (size <= 0 || !data) return {};
  const auto* bytes = static_cast<const uint8_t*>(data);
  // The bytes are copied out because the pointer belongs to the plug-in.
  return std::vector<uint8_t>(bytes, bytes + size);
}

VstIntPtr PluginInstance::setChunk(const std::vector<uint8_t>& data, bool program) {
  std::vector<uint8_t> copy = data;  // hosts hand over their own buffer
  // The size travels in value and the pointer in ptr; an empty chunk is sent as a null pointer
  // with size 0.
  return dispatch(effSetChunk, program ? 1 : 0, static_cast<VstIntPtr>(copy.size()),
                  copy.empty() ? nullptr : copy.data());
}

VstIntPtr PluginInstance::sendMidi(const std::vector<MidiMessage>& messages) {
  // The list is heap allocated and freed when this method returns, so the events are only valid
  // during the effProcessEvents call.
  auto list = std::make_unique<VstEventList<kMaxMidiMessages>>();
  for (const MidiMessage& m : messages) list->add(m.status, m.data1, m.data2, m.deltaFrames);
  return dispatch(effProcessEvents, 0, 0, list->events());
}

void PluginInstance::processReplacing(float** inputs, float** outputs, VstInt32 frames) {
  effect_->processReplacing(effect_, inputs, outputs, frames);
}

bool PluginInstance::editorRect(ERect* rect) {
  ERect* r = nullptr;
  // The plug-in writes a pointer to its own ERect; a zero return or a null pointer leaves *rect
  // untouched and gives false.
  if (!dispatch(effEditGetRect, 0, 0, &r) || !r) return false;
  *rect = *r;
  return true;
}
bool PluginInstance::editorOpen(void* parent) { return dispatch(effEditOpen, 0, 0, parent) != 0; }
void PluginInstance::editorIdle() { dispatch(effEditIdle); }
void PluginInstance::editorClose() { dispatch(effEditClose); }

std::vector<HostCall> PluginInstance::calls() const {
  std::lock_guard<std::mutex> lock(callsMutex_);
  // Returns a copy taken under the lock, so the caller can read it while the plug-in keeps calling
  // back.
  return calls_;
}

std::vector<HostCall> PluginInstance::callsWith(VstInt32 opcode) const {
  std::vector<HostCall> result;
  // Filters a snapshot from calls(), so the lock is not held while the result is built.
  for (const HostCall& call : calls())
    if (call.opcode == opcode) result.push_back(call);
  return result;
}

void PluginInstance::clearCalls() {
  std::lock_guard<std::mutex> lock(callsMutex_);
  calls_.clear();
}

}  // namespace varnel::host
