// SPDX-License-Identifier: ISC
#include "plugin/lattice2.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "dsp/qvsp_global.h"
#include "plugin/factory_programs.h"
#include "plugin/lattice2_view.h"
#include "plugin/processing_fp_mode.h"

namespace {

// The controller number of the last control change that arrived while an
// instance was learning and did not complete a binding; shared by every
// instance in the process (a controller seen by one can complete another's
// learn). 255: none.
std::atomic<uint8_t> lastController{Lattice2::kNoController};

constexpr auto relaxed = std::memory_order_relaxed;

// Copies a stored 24-byte name for the host, never reading past the field
// even when a loaded name carries no terminator.
void copyName(char* text, const char (&name)[Lattice2Program::kNameSize]) {
  const size_t n = strnlen(name, Lattice2Program::kNameSize - 1);
  std::memcpy(text, name, n);
  text[n] = 0;
}

}  // namespace

Lattice2::Lattice2(audioMasterCallback audioMaster)
    : AudioEffectX(audioMaster, kNumPrograms, kNumParams) {
  for (auto& c : controllers) c.store(kNoController, relaxed);
  for (auto& r : requestedValues) r.store(0, relaxed);

  setNumInputs(2);
  setNumOutputs(2);
  setUniqueID(vstFourCC('V', 'R', 'N', 'L'));
  setInitialDelay(0);
  canProcessReplacing();
  const float hostRate = updateSampleRate();

  params = new Lattice2ParameterManager();
  // The formats convert and show values through the shared manager, on the
  // audio thread too: it is made here, before any audio runs.
  Lattice2ParameterManager::shared();
  learnState.store(0);

  const float bandwidth = params->getWorkingValue(varnel::kBandwidth);
  initialBandQ = bandwidth;
  for (auto& f : lowPass) f.set_frequency(kLowPassFrequency);
  for (auto& f : highPass) f.set_frequency(kHighPassFrequency);
  for (int i = 0; i < kNumBands; ++i) {
    leftBands[i].set_frequency(varnel::bandFrequency(i));
    leftBands[i].set_q(bandwidth);
    rightBands[i].set_frequency(varnel::bandFrequency(i));
    rightBands[i].set_q(bandwidth);
  }
  for (int i = 0; i < kNumParams; ++i) {
    smoothers[i].init();
    smoothers[i].set(QVSP_SMOOTHER_TARGET, params->getWorkingValue(i));
  }

  programsAreChunks(true);

  for (int p = 0; p < kNumPrograms; ++p) {
    const FactoryProgram& factory = kFactoryPrograms[p];
    std::snprintf(programs[p].name, sizeof programs[p].name, "%s", factory.name);
    for (int j = 0; j < kNumParams; ++j) {
      programs[p].setController(j, kNoController);
      const float normalized = params->plainToNormalized(j, factory.plain[j]);
      programs[p].setValue(j, normalized >= 0.0f && normalized <= 1.0f ? normalized : 0.0f);
    }
  }

  setProgram(0);
  applySampleRate(hostRate);
  rateForViews.store(hostRate, relaxed);
  resume();
}

// The manager goes first; members follow in reverse order of declaration and
// the base deletes the editor.
Lattice2::~Lattice2() { delete params; }

VstIntPtr Lattice2::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                               float opt) {
  const VstIntPtr result = AudioEffectX::dispatcher(opcode, index, value, ptr, opt);
  // Hosts call these from their user-interface thread, the only one that
  // may ask the host to read everything again (never the audio thread).
  const bool changed = (opcode == effSetProgram && value >= 0 && value < kNumPrograms) ||
                       (opcode == effSetProgramName && ptr) ||
                       (opcode == effSetChunk && result != 0);
  if (changed) updateDisplay();
  return result;
}

bool Lattice2::getEffectName(char* name) {
  std::strcpy(name, "Varnel");
  return true;
}

bool Lattice2::getProductString(char* text) {
  std::strcpy(text, "Varnel");
  return true;
}

bool Lattice2::getVendorString(char* text) {
  std::strcpy(text, "Quillon, Inc.");
  return true;
}

VstInt32 Lattice2::canDo(char* text) {
  static const char* const kCanDo[] = {
      "plugAsChannelInsert", "plugAsSend", "receiveVstMidiEvent", "1in1out", "1in2out", "2in2out"};
  if (!text) return 0;
  for (const char* entry : kCanDo)
    if (std::strcmp(text, entry) == 0) return 1;
  return 0;
}

void Lattice2::resume() {
  setChannelCounts(isInputConnected(1) ? 2 : 1, isOutputConnected(1) ? 2 : 1);
  wantEvents(1);
  AudioEffectX::resume();
}

void Lattice2::resetProcessing() {
  // A band's coefficients follow from its frequency, q and rate alone once
  // set_sample_rate has recomputed them in full, which also clears the
  // history of every filter (the cascades' sections included).
  for (int i = 0; i < kNumBands; ++i) {
    leftBands[i].set_q(initialBandQ);
    rightBands[i].set_q(initialBandQ);
  }
  for (auto& s : smoothers) s.value = 0.0f;
  // The cascades' sections alternate a tiny offset's sign every sample and
  // keep it through a reset: a new instance starts it positive.
  const float newOffset = qvsp_rbj_fields{}.offset;
  for (int c = 0; c < 2; ++c)
    for (qvsp_rbj_fields* section : {static_cast<qvsp_rbj_fields*>(&lowPass[c].first),
                                     static_cast<qvsp_rbj_fields*>(&lowPass[c].second),
                                     static_cast<qvsp_rbj_fields*>(&highPass[c].first),
                                     static_cast<qvsp_rbj_fields*>(&highPass[c].second)})
      section->offset = newOffset;
  applySampleRate(appliedRate);
}

void Lattice2::setChannelCounts(VstInt32 inputs, VstInt32 outputs) {
  numInputChannels.store(inputs == 1 ? 1 : 2);
  numOutputChannels.store(outputs == 1 ? 1 : 2);
}

// ---------------------------------------------------------------------------
// Signal chain and parameters

void Lattice2::setSampleRate(float rate) {
  // A rate of zero, below zero or not finite would poison every filter; the
  // previous rate stays.
  if (!(rate > 0.0f) || !std::isfinite(rate)) return;
  sampleRate = rate;
  pendingSampleRate.store(rate, relaxed);
  rateForViews.store(rate, relaxed);
}

void Lattice2::applySampleRate(float rate) {
  appliedRate = rate;
  qvsp_set_global(QVSP_GLOBAL_SAMPLE_RATE, rate);
  for (auto& s : smoothers) s.recompute(rate);
  for (auto& f : leftBands) f.set_sample_rate(rate);
  for (auto& f : rightBands) f.set_sample_rate(rate);
  for (auto& f : lowPass) f.set_sample_rate(rate);
  for (auto& f : highPass) f.set_sample_rate(rate);
}

void Lattice2::setParameter(VstInt32 index, float value) {
  if (index < 0 || index >= kNumParams) return;
  // Hosts send 0..1; anything else (including NaN and infinities from a
  // damaged chunk) is brought into range so it never reaches the audio.
  if (!(value >= 0.0f)) value = 0.0f;
  if (value > 1.0f) value = 1.0f;

  // The user-interface thread (host, editor) and the audio thread (MIDI
  // controllers) may set the same parameter at once. Each writer publishes
  // its request, then applies the latest request until it sees no newer
  // one. The fences order the applying between the two looks at the
  // request, so a writer whose request was missed by the other re-applies
  // after it: the last request is what the program stores and what is
  // heard. Alone, a writer applies once.
  std::atomic<uint32_t>& request = requestedValues[index];
  uint32_t applied = std::bit_cast<uint32_t>(value);
  request.store(applied);
  for (;;) {
    std::atomic_thread_fence(std::memory_order_seq_cst);
    applyParameter(index, std::bit_cast<float>(applied));
    std::atomic_thread_fence(std::memory_order_seq_cst);
    const uint32_t latest = request.load();
    if (latest == applied) break;
    applied = latest;
  }
}

// Everything written here is derived from `value` alone (the target is not
// read back from the manager, which another writer may be changing), which
// is what lets setParameter's last pass decide every field.
void Lattice2::applyParameter(VstInt32 index, float value) {
  programs[curProgram].setValue(index, value);
  params->setNormalized(index, value);
  const float working = params->plainToWorking(index, params->normalizedToPlain(index, value));
  smoothers[index].set(QVSP_SMOOTHER_TARGET, working);
  editorSetParameter(index, value);
}

float Lattice2::getParameter(VstInt32 index) {
  if (index < 0 || index >= kNumParams) return 0.0f;
  return params->getNormalized(index);
}

void Lattice2::getParameterName(VstInt32 index, char* text) {
  params->getName(index, text, kVstMaxParamStrLen);
}

void Lattice2::getParameterLabel(VstInt32 index, char* text) {
  params->getLabel(index, text, kVstMaxParamStrLen);
}

void Lattice2::getParameterDisplay(VstInt32 index, char* text) {
  params->getDisplay(index, text, kVstMaxParamStrLen);
}

// ---------------------------------------------------------------------------
// Audio

namespace {

// One sample of one channel: the bands summed in a fixed order (low-pass,
// high-pass, band 0..11), then dry and wet.
template <typename Bands, typename LowPass, typename HighPass>
inline float filterBankSample(float x, LowPass& lowPass, HighPass& highPass, Bands& bands,
                              float lowPassGain, float highPassGain, const float* bandGain,
                              float wet, float dry) {
  float acc = lowPass.process_sample(x) * lowPassGain;
  acc = acc + highPass.process_sample(x) * highPassGain;
  for (int i = 0; i < Lattice2::kNumBands; ++i)
    acc = acc + bands[i].process_sample(x) * bandGain[i];
  return x * dry + acc * wet;
}

}  // namespace

// Every format (VST, LV2, CLAP) and the tool process through here.
void Lattice2::processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) {
  const ProcessingFpMode fpMode(flushSubnormals.load(relaxed));
  if (const float rate = pendingSampleRate.exchange(0.0f, relaxed); rate > 0.0f)
    applySampleRate(rate);
  if (sampleFrames <= 0) return;

  const bool stereo = numInputChannels.load(relaxed) == 2;
  const bool monoToBoth = !stereo && numOutputChannels.load(relaxed) == 2;
  using Path = SimdFilterBank::Path;
  const Path path = stereo ? Path::kStereo : monoToBoth ? Path::kMonoToBoth : Path::kMono;
  if (!fastPath.load(relaxed) || !SimdFilterBank::handles(path, inputs, outputs, sampleFrames)) {
    processPlain(inputs, outputs, sampleFrames, stereo, monoToBoth);
    return;
  }
  const FilterChain chain{
      {leftBands, rightBands}, {&lowPass[0], &lowPass[1]}, {&highPass[0], &highPass[1]}, smoothers};
  SimdFilterBank::process(fastKernel.load(relaxed), chain, path, inputs, outputs, sampleFrames);
}

// The reference: one filter call per band, sample and channel.
void Lattice2::processPlain(float** inputs, float** outputs, VstInt32 sampleFrames, bool stereo,
                            bool monoToBoth) {
  for (VstInt32 start = 0; start < sampleFrames;) {
    const VstInt32 n = std::min<VstInt32>(kMaxSubBlock, sampleFrames - start);

    const float lowPassGain = smoothers[varnel::kLowPassGain].step();
    const float highPassGain = smoothers[varnel::kHighPassGain].step();
    const float bandwidth = smoothers[varnel::kBandwidth].step();
    const float wet = smoothers[varnel::kWetLevel].step();
    const float dry = smoothers[varnel::kDryLevel].step();
    float bandGain[kNumBands];
    for (int i = 0; i < kNumBands; ++i) {
      leftBands[i].set_q(bandwidth);
      if (stereo) rightBands[i].set_q(bandwidth);
      bandGain[i] = smoothers[varnel::kFirstBandGain + i].step();
    }

    for (VstInt32 s = start; s < start + n; ++s) {
      const float left = filterBankSample(inputs[0][s], lowPass[0], highPass[0], leftBands,
                                          lowPassGain, highPassGain, bandGain, wet, dry);
      outputs[0][s] = left;
      if (monoToBoth) outputs[1][s] = left;
      if (stereo)
        outputs[1][s] = filterBankSample(inputs[1][s], lowPass[1], highPass[1], rightBands,
                                         lowPassGain, highPassGain, bandGain, wet, dry);
    }
    start += n;
  }
}

// ---------------------------------------------------------------------------
// Programs and chunks

void Lattice2::setProgram(VstInt32 program) {
  if (program < 0 || program >= kNumPrograms) return;
  curProgram = program;
  for (VstInt32 i = 0; i < kNumParams; ++i) setParameter(i, programs[program].value(i));
  bindControllersFromProgram();
}

void Lattice2::bindControllersFromProgram() {
  const Lattice2Program& current = programs[curProgram];
  for (int i = 0; i < kNumParams; ++i) {
    const uint8_t c = current.controller(i);
    controllers[i].store(c <= 127 ? c : kNoController, relaxed);
  }
}

void Lattice2::setProgramName(char* name) {
  // Hosts send at most 23 characters; a longer text is cut to fit the field.
  char* field = programs[curProgram].name;
  const size_t n = strnlen(name, Lattice2Program::kNameSize - 1);
  std::memcpy(field, name, n);
  field[n] = 0;
}

void Lattice2::getProgramName(char* name) {
  const Lattice2Program& current = programs[curProgram];
  if (std::strncmp(current.name, "Init", sizeof current.name) == 0)
    std::snprintf(name, kVstMaxProgNameLen, "%s %d", "Init", static_cast<int>(curProgram) + 1);
  else
    copyName(name, current.name);
}

bool Lattice2::getProgramNameIndexed(VstInt32 /*category*/, VstInt32 index, char* text) {
  if (index < 0 || index >= kNumPrograms) return false;
  copyName(text, programs[index].name);
  return true;
}

namespace {

// Field by field, so that values and controller bytes the audio thread may
// be writing are read and written atomically.
void copyProgram(Lattice2Program& to, const Lattice2Program& from) {
  std::memcpy(to.name, from.name, sizeof to.name);
  for (int i = 0; i < Lattice2Program::kNumParams; ++i) {
    to.setValue(i, from.value(i));
    to.setController(i, from.controller(i));
  }
  std::memcpy(to.reserved, from.reserved, sizeof to.reserved);
}

}  // namespace

VstInt32 Lattice2::getChunk(void** data, bool isPreset) {
  if (!data) return 0;
  if (isPreset) {
    copyProgram(chunkCopy[0], programs[curProgram]);
    *data = &chunkCopy[0];
    return sizeof(Lattice2Program);
  }
  for (int p = 0; p < kNumPrograms; ++p) copyProgram(chunkCopy[p], programs[p]);
  *data = chunkCopy;
  return sizeof(chunkCopy);
}

VstInt32 Lattice2::setChunk(void* data, VstInt32 byteSize, bool isPreset) {
  if (!data) return 0;
  const int count = isPreset ? 1 : kNumPrograms;
  if (byteSize != count * static_cast<VstInt32>(sizeof(Lattice2Program))) return 0;
  Lattice2Program loaded[kNumPrograms];
  std::memcpy(loaded, data, static_cast<size_t>(byteSize));
  if (isPreset)
    copyProgram(programs[curProgram], loaded[0]);
  else
    for (int p = 0; p < kNumPrograms; ++p) copyProgram(programs[p], loaded[p]);
  setProgram(curProgram);
  return 1;
}

// ---------------------------------------------------------------------------
// MIDI controller learning

void Lattice2::toggleMidiLearn(VstInt32 index) {
  if (index < 0 || index >= kNumParams) return;
  if (learnState.load() == 0) {
    learnParameter.store(index);
    learnState.store(1);
    editorHighlight(index, true);
  } else if (index != learnParameter.load()) {
    editorHighlight(learnParameter.load(), false);
    learnParameter.store(index);
    editorHighlight(index, true);
  } else {
    if (controllers[index].load(relaxed) != kNoController) {
      controllers[index].store(kNoController, relaxed);
      programs[curProgram].setController(index, kNoController);
    }
    editorHighlight(index, false);
    learnState.store(0);
  }
}

VstInt32 Lattice2::processEvents(VstEvents* events) {
  if (!events || events->numEvents <= 0) return 1;
  // The host's array continues past the two entries VstEvents declares.
  VstEvent* const* list = events->events;
  for (VstInt32 e = 0; e < events->numEvents; ++e) {
    const VstEvent* event = list[e];
    if (!event || event->type != kVstMidiType) continue;
    const auto* midi = reinterpret_cast<const VstMidiEvent*>(event);
    if ((static_cast<uint8_t>(midi->midiData[0]) & 0xF0) != 0xB0) continue;
    controlChange(static_cast<uint8_t>(midi->midiData[1]), static_cast<uint8_t>(midi->midiData[2]));
  }
  return 1;
}

void Lattice2::controlChange(uint8_t controllerByte, uint8_t valueByte) {
  // MIDI data bytes are 7 bits; a stray high bit from a faulty source must
  // not alias the "no controller" number 255.
  const uint8_t controller = controllerByte & 0x7F;
  const uint8_t value = valueByte & 0x7F;

  if (learnState.load() == 1) {
    if (controller == lastController.load(relaxed)) {
      const VstInt32 parameter = learnParameter.load();
      controllers[parameter].store(controller, relaxed);
      lastController.store(kNoController, relaxed);
      programs[curProgram].setController(parameter, controller);
      learnState.store(0);
      editorHighlight(parameter, false);
    } else {
      lastController.store(controller, relaxed);
    }
  } else {
    const float normalized = static_cast<float>(value) / 127.0f;
    for (VstInt32 p = 0; p < kNumParams; ++p)
      if (controllers[p].load(relaxed) == controller) setParameter(p, normalized);
  }
}

// ---------------------------------------------------------------------------
// Editor seam

void Lattice2::editorSetParameter(VstInt32 index, float value) {
  if (view) view->setParameter(index, value);
}

void Lattice2::editorHighlight(VstInt32 index, bool on) {
  if (view) view->highlightControl(index, on);
}
