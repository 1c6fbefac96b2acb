// SPDX-License-Identifier: ISC
// A file written to a temporary file beside its final path and renamed over
// it only on commit(), so a failed or interrupted write never leaves half a
// file where a reader (a host's preset browser, the next start of the
// tool) would find it. Destroying an uncommitted AtomicFile removes the
// temporary file. Failures are answered, not thrown: the tool turns them
// into its errors, the plug-ins into a refused save.
#pragma once

#include <cstddef>
#include <string>

namespace varnel::formats {

class AtomicFile {
 public:
  // Makes the temporary file; ok() says whether that worked (error() says
  // why not).
  explicit AtomicFile(std::string path);
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  bool ok() const { return !tempPath_.empty(); }
  // Why the last call failed: starts with the final path.
  const std::string& error() const { return error_; }
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  // False, with error() set, when not everything could be written.
  bool write(const void* data, size_t size);
  // Closes and renames the temporary file to the final path; false, with
  // error() set, when either fails (the temporary file is then removed).
  bool commit();

 private:
  std::string path_;
  std::string tempPath_;
  std::string error_;
  int fd_ = -1;
  bool committed_ = false;
};

}  // namespace varnel::formats
