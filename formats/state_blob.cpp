#include "formats/state_blob.h"

#include <cstring>
#include <span>

namespace varnel::formats {

namespace {

constexpr size_t kChecksumAt = kStateHeaderSize + Effect::kBankBytes;

void putU32(uint8_t* at, uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t getU32(const uint8_t* at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(at[i]) << (8 * i);
  return v;
}

}  // namespace

uint32_t stateChecksum(const uint8_t* data, size_t size) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void writeState(Effect& effect, const StateMagic& magic, StateBytes& state) {
  std::memcpy(state, magic, 4);
  putU32(state + 4, kStateVersion);
  putU32(state + 8, static_cast<uint32_t>(effect.program()));
  putU32(state + 12, static_cast<uint32_t>(Effect::kBankBytes));
  std::memcpy(state + kStateHeaderSize, effect.bankBytes().data(), Effect::kBankBytes);
  putU32(state + kChecksumAt, stateChecksum(state, kChecksumAt));
}

bool isValidState(const StateBytes& state, const StateMagic& magic) {
  return std::memcmp(state, magic, 4) == 0 && getU32(state + 4) == kStateVersion &&
         getU32(state + 8) < static_cast<uint32_t>(Effect::kProgramCount) &&
         getU32(state + 12) == Effect::kBankBytes &&
         getU32(state + kChecksumAt) == stateChecksum(state, kChecksumAt);
}

bool applyState(Effect& effect, const StateBytes& state) {
  return effect.loadState(std::span<const uint8_t>(state + kStateHeaderSize, Effect::kBankBytes),
                          static_cast<int>(getU32(state + 8)));
}

std::span<const uint8_t> currentProgramOf(const StateBytes& state) {
  const size_t program = getU32(state + 8);
  if (program >= static_cast<size_t>(Effect::kProgramCount)) return {};
  return std::span<const uint8_t>(state + kStateHeaderSize + program * Effect::kProgramBytes,
                                  Effect::kProgramBytes);
}

}  // namespace varnel::formats
