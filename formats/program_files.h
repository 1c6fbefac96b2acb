// SPDX-License-Identifier: ISC
// The user's folder of program files as files: the names programs are saved
// under, the folder's listing and the writing of one file. Shared by
// `varnel preset save --user` and every format's editor, the LV2 UI
// included, so it stands on no effect: only names, paths and bytes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace varnel::formats {

// What is wrong with a name given to a program of the user's folder.
enum class ProgramNameProblem {
  kNone,
  kNotAFileName,  // empty, "." or "..", or holding '/' or a NUL
  kBank,          // ends in ".fxb": the folder holds programs, not banks
};

// Makes the name a user gives a program the stem of its file: an ".fxp"
// ending (any case) is dropped. `name` is changed only when it is usable.
ProgramNameProblem userProgramStem(std::string& name);

// Whether `stem` names a file in the folder and nothing else: not empty,
// "." or "..", no '/' or NUL.
bool isFileStem(const std::string& stem);

// STEM.fxp in the user's folder (userPresetFolder()); empty when there is
// no folder.
std::string userProgramPath(const std::string& stem);

// Makes `folder` and the folders above it; false, with the reason in
// *error (starting with the folder's path), when it could not.
bool makeFolder(const std::string& folder, std::string* error);

// The stems of the program files in `folder`: every entry whose name ends
// in ".fxp" (as written) and is a regular file or a link to one, sorted.
// No file is opened or read. Empty when the folder is missing.
std::vector<std::string> listUserPrograms(const std::string& folder);

// Writes `bytes` as the program file `path`, atomically (a temporary file
// in the same folder renamed over it), making the folder first. A file
// already there is replaced only when it is a program file of Varnel;
// anything else stays as it is. False, with the reason in *error (starting
// with the path), when the file was not written.
bool writeUserProgramFile(const std::string& path, std::span<const uint8_t> bytes,
                          std::string* error);

}  // namespace varnel::formats
