// A version-1 state (what builds before the bypass saved) made from a
// current one: the same bank and program, no flags word, its own checksum.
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

}  // namespace varnel::test
