// SPDX-License-Identifier: ISC
// LV2 state restore: arbitrary keys, types and values handed to the plug-in's
// restore(), then a block of audio. A state is taken exactly when it holds a
// program (atom:Int, 0..11) and, if it holds a bank, a whole bank chunk
// (atom:Chunk of twelve records); anything else must leave the instance's
// programs and current program untouched.
// Input: one byte (bits 0-3: program selected first), then entries of
// key byte (0 bank, 1 program, else a foreign key), type byte (0 atom:Chunk,
// 1 atom:Int, 2 atom:Float, else atom:String), a 16-bit little-endian size
// and that many bytes (fewer at the end of the input).
#include <lv2/atom/atom.h>

#include <cmath>
#include <cstring>

#include "fuzz_support.h"
#include "host/lv2_host.h"

extern "C" const LV2_Descriptor* lv2_descriptor(uint32_t index);

using namespace varnel::fuzz;
using varnel::lv2test::Instance;
using varnel::lv2test::SavedState;

namespace {

constexpr size_t kRecord = sizeof(Lattice2Program);
constexpr size_t kBank = Lattice2::kNumPrograms * kRecord;

std::vector<uint8_t> savedBank(Instance& lv2) {
  const SavedState state = lv2.save();
  const auto it = state.find(lv2.urids.map(varnel::lv2::kBankKey));
  check(it != state.end() && it->second.bytes.size() == kBank, "saved state has no whole bank");
  return it->second.bytes;
}

int32_t savedProgram(Instance& lv2) {
  const SavedState state = lv2.save();
  const auto it = state.find(lv2.urids.map(varnel::lv2::kProgramKey));
  check(it != state.end() && it->second.bytes.size() == 4, "saved state has no program");
  int32_t program;
  std::memcpy(&program, it->second.bytes.data(), 4);
  return program;
}

void runBlock(Instance& lv2) {
  static float in[2][67], out[2][67];
  for (int s = 0; s < 67; ++s) {
    in[0][s] = (s % 7 == 0) ? 0.9f : 0.3f * std::sin(0.05f * static_cast<float>(s));
    in[1][s] = 0.2f * std::cos(0.03f * static_cast<float>(s));
  }
  float* ins[2] = {in[0], in[1]};
  float* outs[2] = {out[0], out[1]};
  lv2.run(ins, outs, 67);
  for (int s = 0; s < 67; ++s)
    check(std::isfinite(out[0][s]) && std::isfinite(out[1][s]), "output sample not finite");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Instance lv2(varnel::lv2test::findDescriptor(lv2_descriptor, varnel::lv2::kStereoUri),
                      44100.0, 2);
  static const std::vector<uint8_t> factoryBank = savedBank(lv2);

  ByteReader input(data, size);
  const int32_t selected = (input.u8() & 15) % Lattice2::kNumPrograms;

  // Back to the factory programs, with `selected` current.
  SavedState reset;
  reset[lv2.urids.map(varnel::lv2::kBankKey)] = {lv2.urids.map(LV2_ATOM__Chunk), factoryBank};
  reset[lv2.urids.map(varnel::lv2::kProgramKey)] = {
      lv2.urids.map(LV2_ATOM__Int),
      {reinterpret_cast<const uint8_t*>(&selected),
       reinterpret_cast<const uint8_t*>(&selected) + 4}};
  check(lv2.restore(reset) == LV2_STATE_SUCCESS, "a whole saved state was refused");
  runBlock(lv2);

  const LV2_URID types[4] = {lv2.urids.map(LV2_ATOM__Chunk), lv2.urids.map(LV2_ATOM__Int),
                             lv2.urids.map(LV2_ATOM__Float), lv2.urids.map(LV2_ATOM__String)};
  const LV2_URID keys[3] = {lv2.urids.map(varnel::lv2::kBankKey),
                            lv2.urids.map(varnel::lv2::kProgramKey),
                            lv2.urids.map("http://example.org/another-plugin#state")};
  SavedState state;
  while (!input.empty()) {
    const LV2_URID key = keys[std::min<uint8_t>(input.u8(), 2)];
    const LV2_URID type = types[std::min<uint8_t>(input.u8(), 3)];
    const size_t length = input.u8() | static_cast<size_t>(input.u8()) << 8;
    state[key] = {type, input.bytes(length)};
  }

  // What a correct restore takes.
  const auto bank = state.find(keys[0]);
  const auto program = state.find(keys[1]);
  int32_t newProgram = -1;
  bool valid = program != state.end() && program->second.type == types[1] &&
               program->second.bytes.size() == 4;
  if (valid) {
    std::memcpy(&newProgram, program->second.bytes.data(), 4);
    valid = newProgram >= 0 && newProgram < Lattice2::kNumPrograms;
  }
  if (bank != state.end())
    valid = valid && bank->second.type == types[0] && bank->second.bytes.size() == kBank;

  const std::vector<uint8_t> before = savedBank(lv2);
  const LV2_State_Status status = lv2.restore(state);
  check((status == LV2_STATE_SUCCESS) == valid, "state accepted or refused wrongly");
  runBlock(lv2);
  const std::vector<uint8_t> after = savedBank(lv2);

  if (!valid) {
    check(after == before, "a refused state changed the programs");
    check(savedProgram(lv2) == selected, "a refused state changed the current program");
    return 0;
  }
  check(savedProgram(lv2) == newProgram, "the restored program is not current");
  const std::vector<uint8_t>& expected = bank != state.end() ? bank->second.bytes : before;
  for (int p = 0; p < Lattice2::kNumPrograms; ++p) {
    const uint8_t* want = expected.data() + p * kRecord;
    const uint8_t* got = after.data() + p * kRecord;
    const size_t values = offsetof(Lattice2Program, values);
    const size_t controllers = offsetof(Lattice2Program, controllers);
    check(std::memcmp(want, got, values) == 0, "a restored name was not kept");
    check(std::memcmp(want + controllers, got + controllers, kRecord - controllers) == 0,
          "restored controller bytes were not kept");
    for (int i = 0; i < Lattice2::kNumParams; ++i) {
      float given, kept;
      std::memcpy(&given, want + values + 4 * i, 4);
      std::memcpy(&kept, got + values + 4 * i, 4);
      // A preset (no bank) makes the host's port values the new program's.
      if (bank == state.end() && p == newProgram) {
        const float port = lv2.controls[i];
        const float wanted = Lattice2ParameterManager().plainToNormalized(i, port);
        check(std::memcmp(&wanted, &kept, 4) == 0, "a preset's port value was not applied");
        continue;
      }
      // Only the current program's values pass through setParameter (brought
      // into 0..1).
      if (p != newProgram || (given >= 0.0f && given <= 1.0f))
        check(std::memcmp(&given, &kept, 4) == 0, "a restored value was changed");
      else
        check(kept >= 0.0f && kept <= 1.0f, "an out-of-range restored value was kept");
    }
  }
  return 0;
}
