// SPDX-License-Identifier: ISC
// The user's own programs: a folder of .fxp program files, one program each,
// that `varnel preset save --user` writes into and the plug-in formats offer
// in the host's preset browser beside the twelve factory programs. Loading
// one replaces the current program (values, name and controller bindings),
// as loading the .fxp into the VST 2 build does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "plugin/effect.h"

namespace varnel::formats {

// The extension of program files, without its dot.
inline constexpr char kProgramFileExtension[] = "fxp";
// No program file of ours comes near this; anything larger is not one.
inline constexpr size_t kMaxProgramFileBytes = 64 * 1024;

// $XDG_DATA_HOME/varnel/presets, else ~/.local/share/varnel/presets (each
// variable counts only when it is an absolute path); empty when neither
// gives a place. The folder need not exist.
std::string userPresetFolder();

// A program file checked for Varnel and ready to load.
struct UserProgram {
  std::string name;  // the program name the file's header stores; may be empty
  // A file with the program's chunk: the whole record (Effect::kProgramBytes).
  std::vector<uint8_t> record;
  // A file with one value per parameter instead: the values, all in 0..1.
  std::vector<float> values;
};

// Why a file was refused: the system's error number where one applies
// (0 otherwise) and a message that starts with the file's name.
struct UserProgramError {
  int osError = 0;
  std::string message;
};

// Reads a program file: a regular file of at most kMaxProgramFileBytes
// (never waiting on a FIFO) holding one Varnel program whose every size and
// value fits. Null, with the reason in *error, otherwise.
std::optional<UserProgram> readUserProgram(const std::string& path, UserProgramError* error);
std::optional<UserProgram> parseUserProgram(std::span<const uint8_t> bytes,
                                            const std::string& where, UserProgramError* error);

// Loads the program into the effect's current program: the record whole, or
// the values and the name (the bindings stay). User-interface thread.
bool loadUserProgram(Effect& effect, const UserProgram& program);

}  // namespace varnel::formats
