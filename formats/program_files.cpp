// SPDX-License-Identifier: ISC
#include "formats/program_files.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <system_error>

#include "formats/atomic_file.h"
#include "formats/user_presets.h"

namespace varnel::formats {

namespace {

constexpr char kDotExtension[] = ".fxp";

std::string lowerExtension(const std::string& path) {
  // std::filesystem's extension: 'Song.FXP' gives '.FXP', lowered here to '.fxp', while a name
  // that is only '.fxp' has no extension and stays whole.
  std::string ext = std::filesystem::path(path).extension().string();
  // tolower is handed the byte as unsigned char, the range it accepts.
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext;
}

// Lets each failure return false in one line; a null error pointer drops the message.
bool fail(std::string* error, std::string message) {
  if (error) *error = std::move(message);
  return false;
}

}  // namespace

bool isFileStem(const std::string& stem) {
  return !stem.empty() && stem != "." && stem != ".." && stem.find('/') == std::string::npos &&
         stem.find('\0') == std::string::npos;
}

ProgramNameProblem userProgramStem(std::string& name) {
  if (!isFileStem(name)) return ProgramNameProblem::kNotAFileName;
  const std::string ext = lowerExtension(name);
  if (ext == ".fxb") return ProgramNameProblem::kBank;
  // Only an '.fxp' ending, in any case, is cut: 'Song.FXP' becomes 'Song'.
  if (ext == kDotExtension) name.resize(name.size() - ext.size());
  return ProgramNameProblem::kNone;
}

std::string userProgramPath(const std::string& stem) {
  const std::string folder = userPresetFolder();
  if (folder.empty()) return {};
  return folder + "/" + stem + kDotExtension;
}

bool makeFolder(const std::string& folder, std::string* error) {
  std::error_code code;
  // The error_code form does not throw, and a folder that already exists is no error.
  std::filesystem::create_directories(folder, code);
  if (code) return fail(error, folder + ": cannot make the folder (" + code.message() + ")");
  return true;
}

std::vector<std::string> listUserPrograms(const std::string& folder) {
  std::vector<std::string> stems;
  if (folder.empty()) return stems;
  // closedir runs on every return once opendir has succeeded; a folder that cannot be opened lists
  // as empty.
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
  if (!dir) return stems;
  constexpr size_t kExtension = sizeof kDotExtension - 1;
  while (const dirent* entry = readdir(dir.get())) {
    const std::string name = entry->d_name;
    // The name must be longer than the ending, so a file called '.fxp' gives no empty stem; the
    // match is case-sensitive, so 'Song.FXP' is left out.
    if (name.size() <= kExtension ||
        name.compare(name.size() - kExtension, kExtension, kDotExtension) != 0)
      continue;
    // Links count by what they point at; stat never opens the file.
    struct stat info {};
    // stat follows links, so a link to a regular file is listed while directories, broken links
    // and other entries are skipped.
    if (stat((folder + "/" + name).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    stems.push_back(name.substr(0, name.size() - kExtension));
  }
  // readdir returns entries in no set order; sorting gives a stable, byte-wise listing.
  std::sort(stems.begin(), stems.end());
  return stems;
}

bool writeUserProgramFile(const std::string& path, std::span<const uint8_t> bytes,
                          std::string* error) {
  const std::filesystem::path target(path);
  if (target.has_parent_path() && !makeFolder(target.parent_path().string(), error)) return false;
  struct stat info {};
  // lstat does not follow links, so any link at the path also counts as a file already there and
  // must pass readUserProgram before it is replaced.
  if (lstat(path.c_str(), &info) == 0) {
    UserProgramError refusal;
    if (!readUserProgram(path, &refusal))
      return fail(error, refusal.message + "; not a program file of Varnel, left as it is");
  }
  // The folder exists by now, which the temporary file beside the target needs.
  AtomicFile file(path);
  if (!file.ok() || !file.write(bytes.data(), bytes.size()) || !file.commit())
    return fail(error, file.error());
  return true;
}

}  // namespace varnel::formats
