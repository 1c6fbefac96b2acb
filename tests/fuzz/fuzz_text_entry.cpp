// SPDX-License-Identifier: ISC
// Text entry: typed text into parsePlain and parseNoteValue for parameters of
// every value type (synchronised and not, and a few unusual ranges), then the
// parsed value shown again through the display operations.
// Input: a parameter selector byte, a maximum-length byte, the caller's float
// (4 bytes, what parsePlain finds at its pointer), then the text.
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "params/lattice2_parameter_manager.h"
#include "params/qv_param_manager.h"

using namespace varnel::fuzz;

namespace {

struct Definition {
  int type;
  float minimum, maximum, defaultValue;
  bool synced;
};

// Indexes 0..12 are the thirteen value types; then the synchronisable types
// synchronised, a range of one value, an integer range wider than int, and
// MIDI notes below 0.
const Definition kDefinitions[] = {
    {qv_paramManager::typeLinear, 0.05f, 0.95f, 0.5f, false},
    {qv_paramManager::typeOnOff, 0.0f, 1.0f, 0.0f, false},
    {qv_paramManager::typePercent, 0.0f, 100.0f, 50.0f, false},
    {qv_paramManager::typeLinearAdaptive, 0.0f, 1000.0f, 10.0f, false},
    {qv_paramManager::typeExponential, 20.0f, 20000.0f, 1000.0f, false},
    {qv_paramManager::typeDecibel, -64.0f, 0.0f, -6.0f, false},
    {qv_paramManager::typeInteger, 1.0f, 4.0f, 2.0f, false},
    {qv_paramManager::typeNoteValue, 0.0f, 14.0f, 8.0f, false},
    {qv_paramManager::typeSyncTime, 0.0f, 2000.0f, 250.0f, false},
    {qv_paramManager::typeSyncRate, 0.01f, 20.0f, 1.0f, false},
    {qv_paramManager::typeSyncTimePosition, 0.0f, 2000.0f, 0.5f, false},
    {qv_paramManager::typeSyncRatePosition, 0.01f, 20.0f, 0.5f, false},
    {qv_paramManager::typeMidiNote, 0.0f, 127.0f, 60.0f, false},
    {qv_paramManager::typeSyncTime, 0.0f, 2000.0f, 250.0f, true},
    {qv_paramManager::typeSyncRate, 0.01f, 20.0f, 1.0f, true},
    {qv_paramManager::typeSyncTimePosition, 0.0f, 2000.0f, 0.5f, true},
    {qv_paramManager::typeSyncRatePosition, 0.01f, 20.0f, 0.5f, true},
    {qv_paramManager::typeLinear, 3.0f, 3.0f, 3.0f, false},
    {qv_paramManager::typeInteger, -3e9f, 3e9f, 0.0f, false},
    {qv_paramManager::typeMidiNote, -50.0f, 50.0f, 0.0f, false},
};
constexpr int kDefined = sizeof kDefinitions / sizeof kDefinitions[0];

const qv_paramManager& manager() {
  static qv_paramManager* const instance = [] {
    auto* m = new qv_paramManager();
    for (int i = 0; i < kDefined; ++i) {
      const Definition& d = kDefinitions[i];
      m->defineParam(i, "Parameter " + std::to_string(i), "Param" + std::to_string(i), "unit",
                     d.minimum, d.maximum, d.defaultValue, d.type);
      m->setSynced(i, d.synced);
    }
    return m;
  }();
  return *instance;
}

// The range a parsed value must end in.
void expectedRange(int index, float* low, float* high) {
  if (index < 0 || index >= kDefined) {
    *low = *high = 0.0f;  // an undefined parameter has the range 0..0
    return;
  }
  const Definition& d = kDefinitions[index];
  const bool position = d.type == qv_paramManager::typeSyncTimePosition ||
                        d.type == qv_paramManager::typeSyncRatePosition;
  *low = position ? 0.0f : d.minimum;
  *high = position ? 1.0f : d.maximum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ByteReader input(data, size);
  const int index = static_cast<int>(input.u8() % (kDefined + 2)) - 1;  // -1 and kDefined undefined
  const int maxLength = input.u8() % 24;
  const float callers = input.f32();
  const std::vector<uint8_t> bytes = input.rest();
  const std::string text(bytes.begin(), bytes.end());  // stops at an embedded zero for the parser
  const qv_paramManager& m = manager();

  float value = callers;
  const bool parsed = m.parsePlain(index, text.c_str(), &value);
  float low, high;
  expectedRange(index, &low, &high);
  check(value >= low && value <= high, "parsePlain left a value outside the parameter's range");
  if (index == 1) check(!parsed, "an on/off parameter accepted typed text");

  int note = -7;
  if (m.parseNoteValue(text.c_str(), &note))
    check(note >= 0 && note <= 14, "parseNoteValue found an index outside 0..14");
  else
    check(note == -7, "parseNoteValue stored an index on failure");

  // The value shown again: the display rules write L bytes into L + 1.
  for (const float shown : {value, callers}) {
    GuardedText display(static_cast<size_t>(maxLength) + 1);
    m.formatPlain(index, display.data(), shown, maxLength);
    display.check(true);
    GuardedText fixed(kVstMaxParamStrLen + 1);
    m.formatNormalized(index, fixed.data(), shown);
    fixed.check(true);
  }
  GuardedText compact(static_cast<size_t>(maxLength) + 1);
  m.getCompactDisplay(index, compact.data(), maxLength);
  compact.check(true);
  GuardedText milliseconds(static_cast<size_t>(maxLength) + 1);
  m.formatMilliseconds(milliseconds.data(), callers, maxLength);
  milliseconds.check(true);

  // What a user types into the editor's field (the whole text, zeros too),
  // for Varnel's own parameters.
  float typed = callers;
  const int varnelIndex = index % (Lattice2ParameterManager::kNumParams + 1);
  if (Lattice2ParameterManager::shared().normalizedOfTyped(
          varnelIndex, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
          &typed))
    check(typed >= 0.0f && typed <= 1.0f, "a typed value outside 0..1");
  else
    check(std::memcmp(&typed, &callers, sizeof typed) == 0, "a refused text changed the value");
  return 0;
}
