// SPDX-License-Identifier: ISC
// The dispatcher: arbitrary opcode, index, value and opt, with the pointer
// argument pointing at a buffer this harness owns, sized as a host sizes it
// for that opcode and followed by guard bytes. effClose deletes the effect
// (a new one takes its place); effEditOpen is not sent (it would open a
// window).
// Input: one pin byte, then calls: opcode byte (values from 0xF0 read a
// 32-bit opcode), index byte (from 0xF0 a 32-bit index, else byte - 20),
// value byte (likewise, 64-bit), opt byte (an index into telling rates, or
// from 0xF0 a raw float), for effClose a byte that must be 0xC1, then what
// the opcode's pointer needs (see PointerUse and call()).
#include <limits>

#include "fuzz_support.h"

using namespace varnel::fuzz;

namespace {

constexpr uint8_t kCloseKey = 0xC1;

// How the host fills the pointer argument of an opcode.
enum class Pointer { Text, TextOut, Slot, Chunk, Events, Struct };

struct PointerUse {
  Pointer kind;
  size_t size;  // bytes of an output buffer or slot
};

PointerUse pointerUse(VstInt32 opcode) {
  switch (opcode) {
    case effSetProgramName:
    case effCanDo:
    case effString2Parameter:
      return {Pointer::Text, 0};
    case effGetProgramName:
    case effGetProgramNameIndexed:
      return {Pointer::TextOut, kVstMaxProgNameLen};
    case effGetParamLabel:
    case effGetParamDisplay:
    case effGetParamName:
      return {Pointer::TextOut, kVstMaxParamStrLen + 1};
    case effGetEffectName:
      return {Pointer::TextOut, kVstMaxEffectNameLen};
    case effGetVendorString:
    case effGetProductString:
      return {Pointer::TextOut, kVstMaxVendorStrLen};
    case effGetChunk:
    case effEditGetRect:
      return {Pointer::Slot, sizeof(void*)};
    case effSetChunk:
      return {Pointer::Chunk, 0};
    case effProcessEvents:
      return {Pointer::Events, 0};
    // Property records and anything else: null or a generous zeroed record.
    // The value argument is never a pointer here; the effect answers 0 to
    // the opcodes that take one there (speaker arrangements).
    default:
      return {Pointer::Struct, 512};
  }
}

VstInt32 readSmall(ByteReader& input, int offset) {
  const uint8_t b = input.u8();
  return b >= 0xF0 ? static_cast<VstInt32>(input.u32()) : static_cast<VstInt32>(b) - offset;
}

float readOpt(ByteReader& input) {
  static const float kTelling[] = {0.0f,
                                   1.0f,
                                   -1.0f,
                                   44100.0f,
                                   48000.0f,
                                   96000.0f,
                                   192000.0f,
                                   22050.0f,
                                   16000.5f,
                                   0.5f,
                                   std::numeric_limits<float>::quiet_NaN(),
                                   std::numeric_limits<float>::infinity(),
                                   -std::numeric_limits<float>::infinity(),
                                   1e-30f,
                                   1e30f,
                                   std::numeric_limits<float>::denorm_min()};
  const uint8_t b = input.u8();
  return b >= 0xF0 ? input.f32() : kTelling[b % (sizeof kTelling / sizeof kTelling[0])];
}

// A text the host sends: its bytes up to the first zero, always terminated.
std::vector<char> readText(ByteReader& input) {
  const std::vector<uint8_t> bytes = input.bytes(input.u8());
  std::vector<char> text(bytes.begin(), bytes.end());
  text.push_back(0);
  return text;
}

class DispatcherRun {
 public:
  explicit DispatcherRun(uint8_t pins)
      : pins_(pins), effect_(&EffectPool::take(!(pins & 1), !(pins & 2))) {}

  void call(ByteReader& input) {
    const uint8_t opcodeByte = input.u8();
    const VstInt32 opcode =
        opcodeByte >= 0xF0 ? static_cast<VstInt32>(input.u32()) : opcodeByte % 82;
    const VstInt32 index = readSmall(input, 20);
    const uint8_t valueByte = input.u8();
    const VstIntPtr value = valueByte >= 0xF0 ? static_cast<VstIntPtr>(input.u64())
                                              : static_cast<VstIntPtr>(valueByte) - 20;
    const float opt = readOpt(input);
    if (opcode == effEditOpen) return;
    // Building the next effect costs far more than a call: close only when
    // the byte after the call's arguments says so, to keep it rare.
    if (opcode == effClose && input.u8() != kCloseKey) return;

    AEffect* e = effect_->getAeffect();
    const PointerUse use = pointerUse(opcode);
    switch (use.kind) {
      case Pointer::Text: {
        std::vector<char> text = readText(input);
        e->dispatcher(e, opcode, index, value, text.data(), opt);
        break;
      }
      case Pointer::TextOut:
        queryText(*effect_, opcode, index, value, use.size, opt);
        break;
      case Pointer::Slot: {
        void* slot = nullptr;
        const VstIntPtr result = e->dispatcher(e, opcode, index, value, &slot, opt);
        if (opcode == effGetChunk) {
          check(result == 0 || result == sizeof(Lattice2Program) ||
                    result == Lattice2::kNumPrograms * sizeof(Lattice2Program),
                "chunk of an unexpected size");
          // The host copies all of it: AddressSanitizer sees any byte out of bounds.
          if (result > 0 && slot) {
            const std::vector<uint8_t> saved(static_cast<const uint8_t*>(slot),
                                             static_cast<const uint8_t*>(slot) + result);
            check(saved.size() == static_cast<size_t>(result), "chunk copy");
          }
        } else if (result && slot) {
          volatile ERect rect = *static_cast<ERect*>(slot);
          (void)rect;
        }
        break;
      }
      case Pointer::Chunk: {
        const size_t eights = input.u8();
        std::vector<uint8_t> chunk = input.bytes(eights * 8 + input.u8());
        // The size is the buffer's, or one that the dispatcher must refuse.
        const VstIntPtr size = value < 0 ? value : static_cast<VstIntPtr>(chunk.size());
        e->dispatcher(e, opcode, index, size, chunk.empty() ? nullptr : chunk.data(), opt);
        break;
      }
      case Pointer::Events: {
        VstMidiEvent events[4] = {};
        struct {
          VstInt32 numEvents;
          VstIntPtr reserved;
          VstEvent* events[4];
        } list{};
        list.numEvents = input.u8() % 5;
        for (int i = 0; i < list.numEvents; ++i) {
          events[i].type = input.u8() % 8;
          for (int b = 0; b < 3; ++b) events[i].midiData[b] = static_cast<char>(input.u8());
          list.events[i] = reinterpret_cast<VstEvent*>(&events[i]);
        }
        e->dispatcher(e, opcode, index, value, &list, opt);
        break;
      }
      case Pointer::Struct: {
        std::vector<uint8_t> record(use.size, 0);
        e->dispatcher(e, opcode, index, value, input.u8() & 1 ? record.data() : nullptr, opt);
        break;
      }
    }

    if (opcode == effClose) {  // the effect deleted itself, as it should
      EffectPool::closed(*effect_);
      effect_ = &EffectPool::take(!(pins_ & 1), !(pins_ & 2));
      return;
    }
    checkParametersInRange(*effect_);
    processBlock(*effect_, 20);
  }

  Lattice2& effect() { return *effect_; }

 private:
  uint8_t pins_;
  Lattice2* effect_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ByteReader input(data, size);
  DispatcherRun run(input.u8());
  while (!input.empty()) run.call(input);
  queryAllTexts(run.effect());
  return 0;
}
