// SPDX-License-Identifier: ISC
#include "formats/atomic_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace varnel::formats {

namespace {

std::string systemError() { return std::strerror(errno); }

// mkstemp creates files readable by the owner only; outputs get the usual
// permissions of a new file under the process's umask.
mode_t newFileMode() {
  // The umask can only be read by setting it, so it is set and restored at once, and only on the
  // first call. For example, a mask of 022 gives 0644.
  static const mode_t mode = [] {
    const mode_t mask = umask(022);
    umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
  }();
  return mode;
}

}  // namespace

AtomicFile::AtomicFile(std::string path) : path_(std::move(path)) {
  const std::filesystem::path target(path_);
  const std::filesystem::path dir = target.has_parent_path() ? target.parent_path() : ".";
  // For example, "out/a.fxp" gives "out/.a.fxp.XXXXXX": a hidden name in the target's own folder,
  // so the final rename stays within one file system.
  std::string pattern = (dir / ("." + target.filename().string() + ".XXXXXX")).string();
  // mkstemp rewrites the X's in place, so it needs a writable buffer ending in a null byte.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  fd_ = mkstemp(name.data());
  if (fd_ < 0) {
    error_ = path_ + ": cannot write in " + dir.string() + " (" + systemError() + ")";
    return;
  }
  // tempPath_ is set only on success; ok() and the destructor's unlink both depend on that.
  tempPath_ = name.data();
  fchmod(fd_, newFileMode());
}

AtomicFile::~AtomicFile() {
  if (fd_ >= 0) close(fd_);
  if (!committed_ && !tempPath_.empty()) unlink(tempPath_.c_str());
}

bool AtomicFile::write(const void* data, size_t size) {
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t written = ::write(fd_, bytes, size);
    // An interrupted write is retried. A zero-byte write counts as a failure, so the loop cannot
    // spin.
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      error_ = path_ + ": write failed (" + systemError() + ")";
      return false;
    }
    bytes += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

bool AtomicFile::commit() {
  const int fd = fd_;
  // The descriptor is cleared before close, so the destructor never closes it a second time, even
  // when close fails.
  fd_ = -1;
  if (close(fd) != 0) {
    error_ = path_ + ": write failed (" + systemError() + ")";
    return false;
  }
  // On failure committed_ stays false, so the destructor unlinks the temporary file.
  if (rename(tempPath_.c_str(), path_.c_str()) != 0) {
    error_ = path_ + ": cannot replace (" + systemError() + ")";
    return false;
  }
  committed_ = true;
  return true;
}

}  // namespace varnel::formats
