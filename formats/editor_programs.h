// SPDX-License-Identifier: ISC
// The user's saved programs as the editor offers them, written once for
// every format's EditorController: the folder's names for the menu, a
// program file applied through the controller's own gesture calls (so each
// format's host hears of it as of the user's hand on the knobs), and the
// current program saved into the folder. Stands on no effect, so the LV2
// UI, which sees only ports and messages, uses it too.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "editor/editor_controller.h"
#include "formats/user_presets.h"
#include "params/varnel_parameters.h"

namespace varnel::formats {

// The stems of the program files in the user's folder, sorted.
std::vector<std::string> userProgramNames();

// What a program file sets: the name and every value (0..1).
struct ProgramContent {
  std::string name;
  std::array<float, kParameterCount> values{};
};
// From the record where the file holds one (its own name field), else the
// file's values and the name in its header; values outside 0..1 are
// brought into it. Null for a record that is not one.
std::optional<ProgramContent> contentOf(const UserProgram& program);

// Reads the user's program `stem` and applies it through `controller` as a
// user would by hand: each value that differs as a gesture of its own
// (begin, change, end), so hosts record ordinary edits they can undo, then
// the program's name through renameProgram. Controller bindings stay.
// False, and nothing changed, when the file cannot be read or is not a
// program of Varnel. User-interface thread.
bool applyUserProgram(EditorController& controller, const std::string& stem);

// Saves a program into the user's folder under `name` (an ".fxp" ending
// dropped), which also becomes the name the file stores: `record` is the
// current program's whole record (values, name, bindings) of a format that
// holds the effect; `values` alone are what a UI that sees no bindings
// (LV2) knows. The file is the one `varnel preset save --user` writes for
// the same program. False when the name is refused ('/', empty, a bank's
// ending), the folder cannot be made, a file of that name is not a program,
// or writing fails.
bool saveUserProgram(const std::string& name, std::span<const uint8_t> record);
bool saveUserProgramValues(const std::string& name, std::span<const float> values);

}  // namespace varnel::formats
