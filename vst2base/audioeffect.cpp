// SPDX-License-Identifier: ISC
#include "vst2base/audioeffect.h"

#include <array>
#include <cstring>
#include <type_traits>

#include "vst2base/aeffeditor.h"

namespace {

AudioEffect* effectOf(AEffect* e) { return e ? static_cast<AudioEffect*>(e->object) : nullptr; }

VstIntPtr dispatchEffect(AEffect* e, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                         float opt) {
  AudioEffect* effect = effectOf(e);
  return effect ? effect->dispatcher(opcode, index, value, ptr, opt) : 0;
}

void processReplacingEffect(AEffect* e, float** inputs, float** outputs, VstInt32 frames) {
  AudioEffect* effect = effectOf(e);
  if (effect && inputs && outputs && frames > 0) effect->processReplacing(inputs, outputs, frames);
}

void processDoubleEffect(AEffect* e, double** inputs, double** outputs, VstInt32 frames) {
  AudioEffect* effect = effectOf(e);
  if (effect && inputs && outputs && frames > 0)
    effect->processDoubleReplacing(inputs, outputs, frames);
}

// The deprecated accumulating call is not offered; old hosts that still call
// it get silence added, i.e. nothing.
void processAccumulatingEffect(AEffect*, float**, float**, VstInt32) {}

void setParameterEffect(AEffect* e, VstInt32 index, float value) {
  if (AudioEffect* effect = effectOf(e)) effect->setParameter(index, value);
}

float getParameterEffect(AEffect* e, VstInt32 index) {
  AudioEffect* effect = effectOf(e);
  return effect ? effect->getParameter(index) : 0.0f;
}

}  // namespace

// Runs a text getter and hands the host exactly the bytes the getter wrote
// (its zero fill and terminator included), never more than `hostBytes`, the
// size of the host's buffer.
//
// The getter writes into a scratch buffer pre-filled with a byte no text
// ends with; every text ends with its terminator, so the last byte that
// differs from the fill is the last one written. A text left unterminated
// gets a terminator after it; one longer than the host's buffer is cut and
// terminated in the buffer's last byte.
//
// Answers 1 when the getter reports success (a getter returning nothing
// always succeeds); on failure or a null host buffer nothing is written.
template <typename Getter>
static VstIntPtr answerText(void* ptr, size_t hostBytes, Getter getter) {
  if (!ptr) return 0;
  constexpr char kUnwritten = static_cast<char>(0xFF);  // not a byte of any UTF-8 text
  std::array<char, 256> scratch;
  scratch.fill(kUnwritten);
  bool ok = true;
  if constexpr (std::is_same_v<decltype(getter(scratch.data())), bool>)
    ok = getter(scratch.data());
  else
    getter(scratch.data());
  if (!ok) return 0;

  size_t count = scratch.size();
  while (count > 0 && scratch[count - 1] == kUnwritten) --count;
  if (count == 0 || scratch[count - 1] != '\0') {
    if (count == scratch.size()) --count;
    scratch[count++] = '\0';
  }
  if (count > hostBytes) {
    count = hostBytes;
    scratch[count - 1] = '\0';
  }
  std::memcpy(ptr, scratch.data(), count);
  return 1;
}

AudioEffect::AudioEffect(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams)
    : audioMaster(audioMaster), numPrograms(numPrograms), numParams(numParams) {
  cEffect.magic = kEffectMagic;
  cEffect.dispatcher = dispatchEffect;
  cEffect.process = processAccumulatingEffect;
  cEffect.setParameter = setParameterEffect;
  cEffect.getParameter = getParameterEffect;
  cEffect.numPrograms = numPrograms;
  cEffect.numParams = numParams;
  cEffect.numInputs = 1;
  cEffect.numOutputs = 2;
  cEffect.flags = effFlagsCanReplacing;
  cEffect.ioRatio = 1.0f;
  cEffect.object = this;
  cEffect.uniqueID = vstFourCC('N', 'o', 'E', 'f');
  cEffect.version = 1;
  cEffect.processReplacing = processReplacingEffect;
  cEffect.processDoubleReplacing = processDoubleEffect;
}

AudioEffect::~AudioEffect() { delete editor; }

VstIntPtr AudioEffect::callHost(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                float opt) const {
  return audioMaster ? audioMaster(const_cast<AEffect*>(&cEffect), opcode, index, value, ptr, opt)
                     : 0;
}

void AudioEffect::setFlag(VstInt32 flag, bool state) {
  if (state)
    cEffect.flags |= flag;
  else
    cEffect.flags &= ~flag;
}

void AudioEffect::setEditor(AEffEditor* newEditor) {
  editor = newEditor;
  setFlag(effFlagsHasEditor, editor != nullptr);
}

void AudioEffect::setParameterAutomated(VstInt32 index, float value) {
  setParameter(index, value);
  callHost(audioMasterAutomate, index, 0, nullptr, value);
}

bool AudioEffect::beginEdit(VstInt32 index) { return callHost(audioMasterBeginEdit, index) != 0; }
bool AudioEffect::endEdit(VstInt32 index) { return callHost(audioMasterEndEdit, index) != 0; }

VstIntPtr AudioEffect::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                  float opt) {
  switch (opcode) {
    case effOpen:
      open();
      return 0;
    case effClose:
      close();
      delete this;
      return 1;
    case effSetProgram:
      if (value >= 0 && value < numPrograms) setProgram(static_cast<VstInt32>(value));
      return 0;
    case effGetProgram:
      return getProgram();
    case effSetProgramName:
      if (ptr) setProgramName(static_cast<char*>(ptr));
      return 0;
    case effGetProgramName:
      answerText(ptr, kVstProgramNameBytes, [&](char* t) { getProgramName(t); });
      return 0;
    case effGetParamLabel:
    case effGetParamDisplay:
    case effGetParamName:
      if (!ptr) return 0;
      // These queries cannot answer "no text": an unknown index gets an
      // empty one, so a host that did not clear its buffer shows nothing.
      if (index < 0 || index >= numParams) {
        *static_cast<char*>(ptr) = 0;
        return 0;
      }
      answerText(ptr, kVstParamTextBytes, [&](char* t) {
        if (opcode == effGetParamLabel)
          getParameterLabel(index, t);
        else if (opcode == effGetParamDisplay)
          getParameterDisplay(index, t);
        else
          getParameterName(index, t);
      });
      return 0;
    case effSetSampleRate:
      setSampleRate(opt);
      return 0;
    case effSetBlockSize:
      setBlockSize(static_cast<VstInt32>(value));
      return 0;
    case effMainsChanged:
      if (value)
        resume();
      else
        suspend();
      return 0;
    case effEditGetRect:
      if (editor && ptr) return editor->getRect(static_cast<ERect**>(ptr)) ? 1 : 0;
      return 0;
    case effEditOpen:
      return editor ? (editor->open(ptr) ? 1 : 0) : 0;
    case effEditClose:
      if (editor) editor->close();
      return 0;
    case effEditIdle:
      if (editor) editor->idle();
      return 0;
    case effGetChunk:
      return ptr ? getChunk(static_cast<void**>(ptr), index != 0) : 0;
    case effSetChunk:
      if (!ptr || value < 0 || value > INT32_MAX) return 0;
      return setChunk(ptr, static_cast<VstInt32>(value), index != 0);
    default:
      return 0;
  }
}

float AudioEffectX::updateSampleRate() {
  const VstIntPtr rate = callHost(audioMasterGetSampleRate);
  if (rate > 0) sampleRate = static_cast<float>(rate);
  return sampleRate;
}

bool AudioEffectX::isInputConnected(VstInt32 input) const {
  return callHost(audioMasterPinConnected, input, 0) == 0;
}

bool AudioEffectX::isOutputConnected(VstInt32 output) const {
  return callHost(audioMasterPinConnected, output, 1) == 0;
}

bool AudioEffectX::wantEvents(VstInt32 filter) {
  return callHost(audioMasterWantMidi, 0, filter) != 0;
}

void AudioEffectX::resume() {
  char receiveMidi[] = "receiveVstMidiEvent";
  if (canDo(receiveMidi) == 1) wantEvents();
}

VstIntPtr AudioEffectX::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                   float opt) {
  switch (opcode) {
    case effProcessEvents:
      return processEvents(static_cast<VstEvents*>(ptr));
    case effCanBeAutomated:
      return canParameterBeAutomated(index) ? 1 : 0;
    case effGetProgramNameIndexed:
      if (index < 0 || index >= numPrograms) return 0;
      return answerText(ptr, kVstProgramNameBytes, [&](char* t) {
        return getProgramNameIndexed(static_cast<VstInt32>(value), index, t);
      });
    case effGetPlugCategory:
      return getPlugCategory();
    case effGetEffectName:
      return answerText(ptr, kVstEffectNameBytes, [&](char* t) { return getEffectName(t); });
    case effGetVendorString:
      return answerText(ptr, kVstVendorStringBytes, [&](char* t) { return getVendorString(t); });
    case effGetProductString:
      return answerText(ptr, kVstProductStringBytes, [&](char* t) { return getProductString(t); });
    case effGetVendorVersion:
      return getVendorVersion();
    case effCanDo:
      return ptr ? canDo(static_cast<char*>(ptr)) : 0;
    case effGetTailSize:
      return getGetTailSize();
    case effGetVstVersion:
      return getVstVersion();
    case effSetEditKnobMode:
      return editor ? (editor->setKnobMode(static_cast<VstInt32>(value)) ? 1 : 0) : 0;
    case effEditKeyDown:
      return editor ? (editor->onKeyDown(index, static_cast<VstInt32>(value), 0) ? 1 : 0) : 0;
    case effEditKeyUp:
      return editor ? (editor->onKeyUp(index, static_cast<VstInt32>(value), 0) ? 1 : 0) : 0;
    // Answered 0 on purpose: no string-to-parameter, no parameter
    // properties, no pin or speaker properties, no soft bypass.
    case effString2Parameter:
    case effGetParameterProperties:
    case effGetInputProperties:
    case effGetOutputProperties:
    case effSetSpeakerArrangement:
    case effGetSpeakerArrangement:
    case effSetBypass:
      return 0;
    default:
      return AudioEffect::dispatcher(opcode, index, value, ptr, opt);
  }
}
