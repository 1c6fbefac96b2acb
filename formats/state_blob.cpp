// SPDX-License-Identifier: ISC
#include "formats/state_blob.h"

#include <cstring>

namespace varnel::formats {

namespace {

constexpr uint32_t kBypassFlag = 1u;

// Little-endian, the byte order of every integer in the state.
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
    // Bitwise CRC-32 with the reflected IEEE polynomial; 0u - (crc & 1u) is all ones when the low
    // bit is set, so the polynomial is applied only then.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void writeState(Effect& effect, const StateMagic& magic, StateBytes& state) {
  // The flags follow the bank and the checksum follows the flags, so the checksum covers kFlagsAt
  // + 4 bytes, flags included.
  constexpr size_t kFlagsAt = kStateHeaderSize + Effect::kBankBytes;
  std::memcpy(state, magic, 4);
  putU32(state + 4, kStateVersion);
  putU32(state + 8, static_cast<uint32_t>(effect.program()));
  putU32(state + 12, static_cast<uint32_t>(Effect::kBankBytes));
  std::memcpy(state + kStateHeaderSize, effect.bankBytes().data(), Effect::kBankBytes);
  putU32(state + kFlagsAt, effect.isBypassed() ? kBypassFlag : 0u);
  putU32(state + kFlagsAt + 4, stateChecksum(state, kFlagsAt + 4));
}

size_t stateSize(const uint8_t* header, const StateMagic& magic) {
  // The version picks the size: version 1 has no flags word and is 4 bytes shorter than version 2.
  if (std::memcmp(header, magic, 4) != 0) return 0;
  switch (getU32(header + 4)) {
    case 1:
      return kStateSizeVersion1;
    case 2:
      return kStateSize;
    default:
      return 0;
  }
}

bool isValidState(std::span<const uint8_t> state, const StateMagic& magic) {
  // The header-size check comes first because stateSize reads the magic and the version; the size
  // must then match that version's exactly.
  if (state.size() < kStateHeaderSize || state.size() != stateSize(state.data(), magic))
    return false;
  const size_t checksummed = state.size() - 4;
  // The checksum is always the last 4 bytes, computed over everything before them, which holds for
  // both versions.
  return getU32(state.data() + 8) < static_cast<uint32_t>(Effect::kProgramCount) &&
         getU32(state.data() + 12) == Effect::kBankBytes &&
         getU32(state.data() + checksummed) == stateChecksum(state.data(), checksummed);
}

bool applyState(Effect& effect, std::span<const uint8_t> state) {
  // Only a version 2 state carries the flags word; a version 1 state loads as not bypassed.
  const bool bypass = state.size() == kStateSize &&
                      (getU32(state.data() + kStateHeaderSize + Effect::kBankBytes) & kBypassFlag);
  if (!effect.loadState(state.subspan(kStateHeaderSize, Effect::kBankBytes),
                        static_cast<int>(getU32(state.data() + 8))))
    return false;
  // Bypass is set only after the bank has loaded, so a refused load leaves it as it was.
  effect.setBypass(bypass);
  return true;
}

std::span<const uint8_t> currentProgramOf(std::span<const uint8_t> state) {
  if (state.size() < kStateHeaderSize + Effect::kBankBytes) return {};
  const size_t program = getU32(state.data() + 8);
  if (program >= static_cast<size_t>(Effect::kProgramCount)) return {};
  // Programs lie back to back after the header: program 2 starts at kStateHeaderSize + 2 ×
  // kProgramBytes.
  return state.subspan(kStateHeaderSize + program * Effect::kProgramBytes, Effect::kProgramBytes);
}

}  // namespace varnel::formats
