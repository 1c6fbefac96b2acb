// SPDX-License-Identifier: ISC
// A saved session as the CLAP and VST 3 builds store it with the host: a
// 16-byte header (four letters naming the format, the version, the current
// program, the bank's size), the effect's bank (every program with its name,
// values and controller bindings), from version 2 a flags word (bit 0: the
// host's bypass), and a CRC-32 over everything before it; integers
// little-endian. Hosts keep these bytes in their sessions: a layout never
// changes once written, a new one gets a new version, and every older
// version stays readable (version 1 loads as not bypassed).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "plugin/effect.h"

namespace varnel::formats {

using StateMagic = char[4];

inline constexpr uint32_t kStateVersion = 2;
inline constexpr size_t kStateHeaderSize = 16;
inline constexpr size_t kStateSizeVersion1 = kStateHeaderSize + Effect::kBankBytes + 4;
// The current version's size, the largest.
inline constexpr size_t kStateSize = kStateSizeVersion1 + 4;
using StateBytes = uint8_t[kStateSize];

// The CRC-32 (IEEE) that closes a state.
uint32_t stateChecksum(const uint8_t* data, size_t size);

// The effect's state in the current version. User-interface thread.
void writeState(Effect& effect, const StateMagic& magic, StateBytes& state);
// The whole size of a state whose first kStateHeaderSize bytes are
// `header`, from its magic and version; 0 when it is none of ours.
size_t stateSize(const uint8_t* header, const StateMagic& magic);
// Whether `state` is one whole, undamaged state with this magic: size,
// version, program number, bank size and checksum all as written.
bool isValidState(std::span<const uint8_t> state, const StateMagic& magic);
// Loads a valid state into the effect: its bank, its current program and
// its bypass.
bool applyState(Effect& effect, std::span<const uint8_t> state);
// The record of a valid state's current program (Effect::kProgramBytes);
// empty for a program number out of range.
std::span<const uint8_t> currentProgramOf(std::span<const uint8_t> state);

}  // namespace varnel::formats
