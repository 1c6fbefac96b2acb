// SPDX-License-Identifier: ISC
// Chunk loading: arbitrary bytes of any size handed to setChunk as a bank or
// as the current program, then a block of audio and every host text query.
// Input: one mode byte (bit 0: program chunk, bits 1-4: program selected
// first, bits 5-6: second input / output pin unconnected), then the chunk.
#include "fuzz_support.h"

using namespace varnel::fuzz;

namespace {

constexpr size_t kRecord = sizeof(Lattice2Program);

// What a load must leave in a record that was loaded: name, controller bytes
// and reserved bytes exactly as given, values exactly as given when they
// were in 0..1 and brought into 0..1 otherwise (only the current program's
// values pass through setParameter, so the others are kept byte for byte).
void checkLoadedRecord(const uint8_t* loaded, const uint8_t* saved, bool current) {
  if (!current) {
    check(std::memcmp(loaded, saved, kRecord) == 0, "a loaded program did not keep its bytes");
    return;
  }
  const size_t values = offsetof(Lattice2Program, values);
  const size_t controllers = offsetof(Lattice2Program, controllers);
  check(std::memcmp(loaded, saved, values) == 0, "the loaded name was not kept");
  check(std::memcmp(loaded + controllers, saved + controllers, kRecord - controllers) == 0,
        "the loaded controller bytes were not kept");
  for (int i = 0; i < Lattice2Program::kNumParams; ++i) {
    float given, kept;
    std::memcpy(&given, loaded + values + 4 * i, 4);
    std::memcpy(&kept, saved + values + 4 * i, 4);
    if (given >= 0.0f && given <= 1.0f)
      check(std::memcmp(&given, &kept, 4) == 0, "an in-range loaded value was changed");
    else
      check(kept >= 0.0f && kept <= 1.0f, "an out-of-range loaded value was kept");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ByteReader input(data, size);
  const uint8_t mode = input.u8();
  const bool isProgram = mode & 1;
  const VstInt32 selected = (mode >> 1 & 15) % Lattice2::kNumPrograms;
  // The host's own copy of the chunk, exactly as large as it says.
  std::vector<uint8_t> chunk = input.rest();

  Lattice2& effect = EffectPool::take(!(mode & 0x20), !(mode & 0x40));
  AEffect* e = effect.getAeffect();
  e->dispatcher(e, effSetProgram, 0, selected, nullptr, 0.0f);
  const std::vector<uint8_t> before = bankChunk(effect);

  const VstIntPtr accepted =
      e->dispatcher(e, effSetChunk, isProgram ? 1 : 0, static_cast<VstIntPtr>(chunk.size()),
                    chunk.empty() ? nullptr : chunk.data(), 0.0f);
  const size_t expected = isProgram ? kRecord : Lattice2::kNumPrograms * kRecord;
  check((accepted == 1) == (chunk.size() == expected),
        "chunk accepted or refused by the wrong size");

  const std::vector<uint8_t> after = bankChunk(effect);
  if (!accepted) {
    check(before == after, "a refused chunk changed the programs");
  } else if (isProgram) {
    checkLoadedRecord(chunk.data(), after.data() + selected * kRecord, true);
  } else {
    for (int p = 0; p < Lattice2::kNumPrograms; ++p)
      checkLoadedRecord(chunk.data() + p * kRecord, after.data() + p * kRecord, p == selected);
  }
  check(e->dispatcher(e, effGetProgram, 0, 0, nullptr, 0.0f) == selected,
        "loading a chunk changed the current program");

  checkParametersInRange(effect);
  processBlock(effect, 67);
  queryAllTexts(effect);
  return 0;
}
