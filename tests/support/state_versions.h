// SPDX-License-Identifier: ISC
// States of each version for tests and fuzzers: a version-1 state (what
// builds before the bypass saved) made from a current one, and a checksum
// put where a state's own version closes it.
#pragma once

#include <cstdint>
#include <vector>

#include "formats/state_blob.h"

namespace varnel::test {

inline std::vector<uint8_t> versionOneOf(const std::vector<uint8_t>& current) {
  constexpr size_t kBankEnd = formats::kStateHeaderSize + Effect::kBankBytes;
  std::vector<uint8_t> old(current.begin(), current.begin() + kBankEnd);
  old[4] = 1;
  const uint32_t crc = formats::stateChecksum(old.data(), old.size());
  for (int i = 0; i < 4; ++i) old.push_back(static_cast<uint8_t>(crc >> (8 * i)));
  return old;
}

// Writes the right checksum over a state of either version (by its version
// byte; anything else counts as the current version), if it is long enough.
inline void repairChecksum(std::vector<uint8_t>& state) {
  const size_t checksummed =
      state.size() > 4 && state[4] == 1 ? formats::kStateSizeVersion1 - 4 : formats::kStateSize - 4;
  if (state.size() < checksummed + 4) return;
  const uint32_t crc = formats::stateChecksum(state.data(), checksummed);
  for (int i = 0; i < 4; ++i) state[checksummed + i] = static_cast<uint8_t>(crc >> (8 * i));
}

}  // namespace varnel::test
