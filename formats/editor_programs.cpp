// SPDX-License-Identifier: ISC
#include "formats/editor_programs.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "formats/preset_file.h"
#include "formats/program_files.h"
#include "plugin/lattice2_program.h"

namespace varnel::formats {

namespace {

float inRange(float value) {
  // The negated comparison also sends NaN to 0.
  if (!(value >= 0.0f)) return 0.0f;
  return value > 1.0f ? 1.0f : value;
}

// The name a program record keeps: at most 23 characters.
std::string recordName(const std::string& name) {
  // One byte of the name field is kept for the terminating null.
  return name.substr(0, std::min(name.size(), size_t{Lattice2Program::kNameSize - 1}));
}

// The path a program given `name` is saved under, and its stored name;
// false for a name the folder cannot take.
bool savePlace(const std::string& name, std::string* path, std::string* stem) {
  *stem = name;
  // The stem begins as the given name, and userProgramStem judges it; any problem refuses the save
  // before a path is built.
  if (userProgramStem(*stem) != ProgramNameProblem::kNone) return false;
  *path = userProgramPath(*stem);
  return !path->empty();
}

bool write(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::string error;
  // The error text is dropped; callers only see false.
  return writeUserProgramFile(path, bytes, &error);
}

}  // namespace

std::vector<std::string> userProgramNames() { return listUserPrograms(userPresetFolder()); }

std::optional<ProgramContent> contentOf(const UserProgram& program) {
  ProgramContent content;
  // A record, when present, takes priority over the file's own values and name.
  if (!program.record.empty()) {
    // The size must match exactly before the bytes are copied into the struct.
    if (program.record.size() != sizeof(Lattice2Program)) return std::nullopt;
    Lattice2Program record;
    std::memcpy(&record, program.record.data(), sizeof record);
    // strnlen bounds the read, so a name field without a terminator yields at most kNameSize - 1
    // characters.
    content.name.assign(record.name, strnlen(record.name, Lattice2Program::kNameSize - 1));
    for (int i = 0; i < kParameterCount; ++i) content.values[i] = inRange(record.values[i]);
    return content;
  }
  // A file without a record must hold exactly kParameterCount values.
  if (program.values.size() != content.values.size()) return std::nullopt;
  content.name = program.name;
  for (int i = 0; i < kParameterCount; ++i) content.values[i] = inRange(program.values[i]);
  return content;
}

bool applyUserProgram(EditorController& controller, const std::string& stem) {
  if (!isFileStem(stem)) return false;
  const std::string path = userProgramPath(stem);
  if (path.empty()) return false;
  UserProgramError error;
  const std::optional<UserProgram> program = readUserProgram(path, &error);
  if (!program) return false;
  const std::optional<ProgramContent> content = contentOf(*program);
  if (!content) return false;
  for (int i = 0; i < kParameterCount; ++i) {
    const float value = content->values[i];
    // Values that are already equal are skipped, so the host records only real changes. Each
    // changed value is its own begin, change and end.
    if (controller.parameterValue(i) == value) continue;
    controller.beginGesture(i);
    controller.changeParameter(i, value);
    controller.endGesture(i);
  }
  // The name is applied only after every value, and renameProgram's result is not checked.
  controller.renameProgram(content->name);
  return true;
}

bool saveUserProgram(const std::string& name, std::span<const uint8_t> record) {
  std::string path, stem;
  if (record.size() != sizeof(Lattice2Program) || !savePlace(name, &path, &stem)) return false;
  // The record under the new name, written into its field as the effect's
  // rename writes it (the tool renames the program before it saves).
  std::vector<uint8_t> named(record.begin(), record.end());
  const std::string stored = recordName(stem);
  // The stored name and its null go into the name field. The stored name has at most kNameSize - 1
  // characters, so it always fits; the bytes after the null keep what the record held.
  std::memcpy(named.data() + offsetof(Lattice2Program, name), stored.c_str(), stored.size() + 1);
  return write(path, encodeProgramFile(kPresetFxVersion, kParameterCount, stored, named));
}

bool saveUserProgramValues(const std::string& name, std::span<const float> values) {
  std::string path, stem;
  if (values.size() != size_t{kParameterCount} || !savePlace(name, &path, &stem)) return false;
  // With no record, the file is built from the values alone, under the same shortened name.
  return write(path, encodeParameterProgramFile(kPresetFxVersion, recordName(stem), values));
}

}  // namespace varnel::formats
