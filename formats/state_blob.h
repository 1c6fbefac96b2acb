// A saved session as the CLAP and VST 3 builds store it with the host: a
// 16-byte header (four letters naming the format, version 1, the current
// program, the bank's size), the effect's bank (every program with its name,
// values and controller bindings) and a CRC-32 over everything before it;
// integers little-endian. Hosts keep these bytes in their sessions: the
// layout never changes (a new layout gets a new version, read beside this).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "plugin/effect.h"

namespace varnel::formats {

using StateMagic = char[4];

inline constexpr uint32_t kStateVersion = 1;
inline constexpr size_t kStateHeaderSize = 16;
inline constexpr size_t kStateSize = kStateHeaderSize + Effect::kBankBytes + 4;
using StateBytes = uint8_t[kStateSize];

// The CRC-32 (IEEE) that closes a state.
uint32_t stateChecksum(const uint8_t* data, size_t size);

// The effect's state. User-interface thread.
void writeState(Effect& effect, const StateMagic& magic, StateBytes& state);
// Whether `state` is a whole, undamaged state with this magic: version,
// program number, bank size and checksum all as written.
bool isValidState(const StateBytes& state, const StateMagic& magic);
// Loads a valid state into the effect: its bank and its current program.
bool applyState(Effect& effect, const StateBytes& state);
// The record of a valid state's current program (Effect::kProgramBytes);
// empty for a program number out of range.
std::span<const uint8_t> currentProgramOf(const StateBytes& state);

}  // namespace varnel::formats
