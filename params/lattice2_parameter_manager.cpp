// SPDX-License-Identifier: ISC
#include "params/lattice2_parameter_manager.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

// Defines every parameter from the product's table and adds texts and parsing for values that are
// never stored. The constructor gives decibel-scaled entries the decibel curve and all others the
// linear type. shared() builds one instance on first use, for conversions on any thread.
// getDisplay and displayOf both end in displayPlain, so a stored value and a preview print the
// same bytes. normalizedOfTyped reads text itself, independent of locale, then limits it to the
// range before normalizing.
Lattice2ParameterManager::Lattice2ParameterManager() {
  for (int i = 0; i < kNumParams; ++i) {
    const varnel::ParameterDescription& p = varnel::kParameters[i];
    const int type = p.scale == varnel::ParameterScale::kDecibel ? typeDecibel : typeLinear;
    defineParam(i, p.longName, p.shortName, p.unit, p.minimum, p.maximum, p.defaultValue, type);
  }
}

Lattice2ParameterManager::~Lattice2ParameterManager() = default;

const Lattice2ParameterManager& Lattice2ParameterManager::shared() {
  // A function-local static: built once on the first call, and C++ makes that first construction
  // thread-safe.
  static const Lattice2ParameterManager manager;
  return manager;
}

void Lattice2ParameterManager::getDisplay(int index, char* text, int maxLength) const {
  displayPlain(index, getPlain(index), text, maxLength);
}

void Lattice2ParameterManager::displayOf(int index, float normalized, char* text,
                                         int maxLength) const {
  // Storing `normalized` stores this plain value; an undefined index stores none.
  const bool defined = index >= 0 && index < kNumParams;
  // An index outside the table skips the conversion and prints 0.
  displayPlain(index, defined ? normalizedToPlain(index, normalized) : 0.0f, text, maxLength);
}

bool Lattice2ParameterManager::normalizedOf(int index, const char* text, float* normalized) const {
  float plain = 0.0f;
  // parsePlain already limits the plain value to the parameter's range; the clamp below guards the
  // normalized result.
  if (!normalized || !parsePlain(index, text, &plain)) return false;
  *normalized = std::clamp(plainToNormalized(index, plain), 0.0f, 1.0f);
  return true;
}

bool Lattice2ParameterManager::normalizedOfTyped(int index, std::string_view text,
                                                 float* normalized) const {
  if (!normalized || index < 0 || index >= kNumParams) return false;
  const auto isSpace = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);

  // The number, its sign and decimal mark made plain, into a small buffer:
  // anything longer than a value is not one.
  char number[32];
  size_t length = 0;
  constexpr std::string_view kUnicodeMinus = "\xE2\x88\x92";
  bool mark = false;
  if (text.starts_with(kUnicodeMinus)) {
    number[length++] = '-';
    text.remove_prefix(kUnicodeMinus.size());
  } else if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    // A '+' is dropped rather than copied, because std::from_chars rejects a leading plus sign.
    if (text.front() == '-') number[length++] = '-';
    text.remove_prefix(1);
  }
  bool digits = false;
  while (!text.empty() && length < sizeof number) {
    const char c = text.front();
    if (c >= '0' && c <= '9') {
      digits = true;
    } else if ((c == '.' || c == ',') && !mark) {
      mark = true;
    } else {
      break;
    }
    // A comma becomes '.', and only the first mark is taken, so "-12,5" is read as -12.5 whatever
    // the locale.
    number[length++] = c == ',' ? '.' : c;
    text.remove_prefix(1);
  }
  // A full buffer counts as too long, so 32 or more characters of number are rejected.
  if (!digits || length == sizeof number) return false;

  // Then nothing, or the unit.
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  const std::string_view unit = varnel::kParameters[index].unit;
  if (!text.empty()) {
    // Trailing text must be exactly the unit, ignoring case ("-12 DB" passes for "dB"); with an
    // empty unit, any trailing text fails.
    if (text.size() != unit.size()) return false;
    for (size_t i = 0; i < unit.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(text[i])) !=
          std::tolower(static_cast<unsigned char>(unit[i])))
        return false;
  }

  float plain = 0.0f;
  const auto [end, error] = std::from_chars(number, number + length, plain);
  if (error != std::errc() || end != number + length || !std::isfinite(plain)) return false;
  const varnel::ParameterDescription& p = varnel::kParameters[index];
  // Out-of-range numbers are limited to the range, not refused.
  plain = std::clamp(plain, p.minimum, p.maximum);
  *normalized = std::clamp(plainToNormalized(index, plain), 0.0f, 1.0f);
  return true;
}

void Lattice2ParameterManager::displayPlain(int index, float plain, char* text,
                                            int maxLength) const {
  // An undefined index below the table shows its plain value of 0 with one
  // decimal too.
  const bool defined = index >= 0 && index < kNumParams;
  // One-decimal parameters print here; the rest use the base formatter.
  if (defined ? !varnel::kParameters[index].oneDecimal : index > varnel::kHighPassGain) {
    formatPlain(index, text, plain, maxLength);
    return;
  }
  if (!text || maxLength < 0) return;
  char scratch[64] = {};
  // Width 4 pads short values, so 6 shows as " 6.0".
  std::snprintf(scratch, sizeof scratch, "%4.1f", static_cast<double>(plain));
  int i = 0;
  for (; i < maxLength && scratch[i] != '\0'; ++i) text[i] = scratch[i];
  for (; i < maxLength; ++i) text[i] = '\0';
  // This needs maxLength + 1 bytes, while formatPlain ends its text at maxLength - 1.
  text[maxLength] = '\0';
}
