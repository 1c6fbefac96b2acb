// SPDX-License-Identifier: ISC
#include "formats/user_presets.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "formats/preset_file.h"

namespace varnel::formats {

namespace {

// A null pointer counts as not absolute, so an unset variable and a relative one are both passed
// over.
bool isAbsolute(const char* path) { return path && path[0] == '/'; }

// Fills *error only when the caller gave one, and always yields nullopt, so each refusal can be
// written as a single return statement.
std::optional<UserProgram> refuse(UserProgramError* error, int osError, std::string message) {
  if (error) *error = {osError, std::move(message)};
  return std::nullopt;
}

}  // namespace

// XDG_DATA_HOME wins when it is absolute; otherwise HOME is tried; for example, XDG_DATA_HOME
// unset and HOME set to "relative/dir" give an empty string.
std::string userPresetFolder() {
  const char* data = std::getenv("XDG_DATA_HOME");
  if (isAbsolute(data)) return std::string(data) + "/varnel/presets";
  const char* home = std::getenv("HOME");
  if (isAbsolute(home)) return std::string(home) + "/.local/share/varnel/presets";
  return {};
}

std::optional<UserProgram> parseUserProgram(std::span<const uint8_t> bytes,
                                            const std::string& where, UserProgramError* error) {
  PresetFile file;
  try {
    file = parsePresetFile(bytes, where);
  } catch (const PresetFileError& e) {
    // The parser's own message is passed on as it stands; only this branch and the next give
    // messages that this function builds.
    return refuse(error, 0, e.what());
  } catch (const std::exception&) {
    // Any other standard exception from parsing is reported as ENOMEM with an out-of-memory
    // message.
    return refuse(error, ENOMEM, where + ": out of memory");
  }
  if (file.kind != PresetFile::Kind::Program)
    return refuse(error, 0, where + ": a bank of programs, not one program");
  UserProgram program;
  program.name = file.programName;
  // An opaque file must carry exactly one whole program record; on success only `record` is
  // filled, which is what sends loadUserProgram down its record path.
  if (file.opaque) {
    if (file.chunk.size() != Effect::kProgramBytes)
      return refuse(error, 0,
                    where + ": chunk is " + std::to_string(file.chunk.size()) +
                        " bytes, a Varnel program is " + std::to_string(Effect::kProgramBytes));
    program.record = std::move(file.chunk);
    return program;
  }
  // The values are moved out of the parsed file, which is discarded after this function returns.
  std::vector<float>& values = file.programs.front().values;
  if (values.size() != static_cast<size_t>(Effect::kParameterCount))
    return refuse(error, 0,
                  where + ": holds " + std::to_string(values.size()) +
                      " parameter values, Varnel has " + std::to_string(Effect::kParameterCount));
  // The negated test also refuses NaN, since every comparison with NaN is false: a stored NaN
  // fails both bounds and is reported as outside 0..1.
  for (size_t i = 0; i < values.size(); ++i)
    if (!(values[i] >= 0.0f && values[i] <= 1.0f))
      return refuse(error, 0,
                    where + ": parameter " + std::to_string(i) + " has value " +
                        std::to_string(values[i]) + ", outside 0..1");
  // `record` stays empty here, so a loader can tell the two kinds of file apart by it.
  program.values = std::move(values);
  return program;
}

std::optional<UserProgram> readUserProgram(const std::string& path, UserProgramError* error) {
  // Non-blocking, so a FIFO in the folder cannot hang a host's indexing.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    // errno is saved first, because building the message may change it.
    const int code = errno;
    return refuse(error, code, path + ": cannot open (" + std::strerror(code) + ")");
  }
  struct stat info {};
  // A failed fstat and a file that is not regular (a directory, FIFO or device) are refused alike,
  // with osError 0.
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return refuse(error, 0, path + ": not a file");
  }
  // One byte more than allowed shows a file that is too large, or grew.
  std::vector<uint8_t> bytes(kMaxProgramFileBytes + 1);
  size_t total = 0;
  // Reads until the buffer is full or end of file, continuing after short reads; with the 64 KiB
  // limit the buffer holds 65537 bytes, so a 65536-byte file ends at end of file and is accepted,
  // while a larger one fills the buffer and is refused below.
  while (total < bytes.size()) {
    const ssize_t got = read(fd, bytes.data() + total, bytes.size() - total);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int code = errno;
      close(fd);
      return refuse(error, code, path + ": read error (" + std::strerror(code) + ")");
    }
    if (got == 0) break;
    total += static_cast<size_t>(got);
  }
  close(fd);
  if (total > kMaxProgramFileBytes)
    return refuse(error, 0, path + ": too large for a program file");
  // Shrinks the buffer to the bytes actually read before they are parsed.
  bytes.resize(total);
  return parseUserProgram(bytes, path, error);
}

}  // namespace varnel::formats
