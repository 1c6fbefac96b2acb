// SPDX-License-Identifier: ISC
// Texts the CLAP and VST 3 builds give hosts: the Program parameter they
// list after the seventeen values (its value is a program number), the
// Bypass parameter after it, and the value texts of the parameters, as the
// VST 2 build shows them.
#pragma once

#include <cstddef>
#include <optional>

#include "plugin/effect.h"

namespace varnel::formats {

inline constexpr char kProgramParameterName[] = "Program";
inline constexpr int kProgramSteps = Effect::kProgramCount - 1;

inline constexpr char kBypassParameterName[] = "Bypass";

const char* skipBlanks(const char* text);

// "On" or "Off"; parsing takes those (any case) and 1 or 0.
const char* bypassText(bool on);
std::optional<bool> parseBypass(const char* text);

// The stored name of `program`, brought into 0..11. Texts are cut to fit
// `capacity` (with the terminator); nothing is written for capacity 0.
void programText(const Effect& effect, int program, char* text, size_t capacity);
// A program from its name (blanks before it ignored) or its number 0..11.
std::optional<int> parseProgram(const Effect& effect, const char* text);

// A parameter's display at `normalized` without its leading blanks,
// followed by a blank and its label when `withLabel` and it has one.
void valueText(int index, float normalized, bool withLabel, char* text, size_t capacity);

}  // namespace varnel::formats
