// SPDX-License-Identifier: ISC
#include "formats/program_parameter.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace varnel::formats {

// Only spaces are skipped, not tabs or other white space.
const char* skipBlanks(const char* text) {
  while (*text == ' ') ++text;
  return text;
}

const char* bypassText(bool on) { return on ? "On" : "Off"; }

std::optional<bool> parseBypass(const char* text) {
  if (!text) return std::nullopt;
  text = skipBlanks(text);
  for (bool on : {false, true})
    if (strcasecmp(text, bypassText(on)) == 0 || std::strcmp(text, on ? "1" : "0") == 0) return on;
  return std::nullopt;
}

void programText(const Effect& effect, int program, char* text, size_t capacity) {
  if (!text || capacity == 0) return;
  char name[Effect::kProgramNameSize];
  // A number out of range shows the nearest program: -3 shows program 0's name.
  effect.programName(std::clamp(program, 0, Effect::kProgramCount - 1), name);
  std::snprintf(text, capacity, "%s", name);
}

std::optional<int> parseProgram(const Effect& effect, const char* text) {
  if (!text) return std::nullopt;
  char name[Effect::kProgramNameSize];
  for (int p = 0; p < Effect::kProgramCount; ++p) {
    effect.programName(p, name);
    // Names are tried before numbers and compared exactly, case included, so a program named '5'
    // wins over program number 5.
    if (std::strcmp(skipBlanks(text), name) == 0) return p;
  }
  char* end = nullptr;
  // strtol skips leading white space itself; after the digits only spaces may follow.
  const long number = std::strtol(text, &end, 10);
  if (end == text || *skipBlanks(end) != '\0' || number < 0 || number >= Effect::kProgramCount)
    return std::nullopt;
  return static_cast<int>(number);
}

void valueText(int index, float normalized, bool withLabel, char* text, size_t capacity) {
  if (!text || capacity == 0) return;
  // Zero-filled, so with withLabel false the label stays empty and no blank is appended.
  char display[Effect::kTextSize] = {};
  char label[Effect::kTextSize] = {};
  Effect::displayText(index, normalized, display, sizeof display);
  if (withLabel) Effect::labelText(index, label, sizeof label);
  if (label[0])
    std::snprintf(text, capacity, "%s %s", skipBlanks(display), label);
  else
    std::snprintf(text, capacity, "%s", skipBlanks(display));
}

}  // namespace varnel::formats
