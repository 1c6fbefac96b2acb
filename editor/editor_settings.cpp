// SPDX-License-Identifier: ISC
#include "editor/editor_settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>

#include "gui/display_scale.h"

namespace varnel::editor_settings {

namespace {

constexpr const char* kScaleKey = "scale";

// Null (an unset variable) and relative paths both fail, so filePath falls through to the next
// choice.
bool isAbsolute(const char* path) { return path && path[0] == '/'; }

// Carriage returns are stripped too, so a file saved with CRLF line ends still parses. An
// all-blank text trims to empty.
std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// mkdir -p, each new folder private to the user.
bool makeFolders(const std::string& folder) {
  // Starts past the leading slash. For "/a/b/c" it makes "/a", "/a/b", then "/a/b/c" (substr with
  // npos); an existing folder is no error.
  for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string part = folder.substr(0, slash);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) break;
  }
  // A plain file of that name also gives EEXIST, so the final check makes sure the path really is
  // a folder.
  struct stat info {};
  return stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = write(fd, text.data(), text.size());
    // An interrupted write is retried, and a short write continues from where it stopped. Zero
    // bytes written counts as failure, so the loop cannot spin.
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    text.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

// Its only caller passes display_scale::supported's result, in the spellings parseScale accepts
// back.
std::string scaleText(double scale) { return scale == 1.5 ? "1.5" : scale == 2 ? "2" : "1"; }

}  // namespace

std::string filePath() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (isAbsolute(config)) return std::string(config) + "/varnel/editor.conf";
  const char* home = std::getenv("HOME");
  if (isAbsolute(home)) return std::string(home) + "/.config/varnel/editor.conf";
  return {};
}

std::optional<double> parseScale(std::string_view text) {
  std::optional<double> scale;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = trimmed(text.substr(0, end));
    // A last line without a newline is consumed whole.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.empty() || line[0] == '#') continue;
    const size_t equals = line.find('=');
    // Blank lines, comments, lines without '=' and other keys are skipped.
    if (equals == std::string_view::npos || trimmed(line.substr(0, equals)) != kScaleKey) continue;
    // Only the scales the editor offers: anything else is damage, not a
    // wish to round.
    const std::string_view value = trimmed(line.substr(equals + 1));
    double number = 0;
    // from_chars must consume the whole value: "2x" fails, while "1.50" parses to 1.5 and is
    // accepted.
    const auto [last, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    const bool offered = error == std::errc() && last == value.data() + value.size() &&
                         (number == 1.0 || number == 1.5 || number == 2.0);
    // An unusable later line clears an earlier good one: "scale=2" followed by "scale=3" gives
    // none.
    scale = offered ? std::optional<double>(number) : std::nullopt;  // the last line counts
  }
  return scale;
}

std::optional<double> readScale(const std::string& path) {
  if (path.empty()) return std::nullopt;
  // Non-blocking, so a FIFO left in its place cannot hang the window.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  std::string text;
  struct stat info {};
  // A file that is not regular, or is already over the limit, leaves the text empty, which parses
  // to none.
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
      info.st_size <= static_cast<off_t>(kMaxFileBytes)) {
    // One byte beyond the limit, so a file that grows while being read fills the buffer and is
    // recognised as too long.
    char buffer[kMaxFileBytes + 1];
    size_t total = 0;
    for (;;) {
      const ssize_t got = read(fd, buffer + total, sizeof buffer - total);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      total += static_cast<size_t>(got);
      if (total == sizeof buffer) break;
    }
    // Grown meanwhile past the limit: damaged as far as we are concerned.
    if (total <= kMaxFileBytes) text.assign(buffer, total);
  }
  close(fd);
  // A NUL byte means the file is not settings text at all.
  if (text.find('\0') != std::string::npos) return std::nullopt;
  return parseScale(text);
}

bool writeScale(const std::string& path, double scale) {
  const size_t slash = path.rfind('/');
  // A path with no folder, or one directly under the root, is refused.
  if (path.empty() || slash == std::string::npos || slash == 0) return false;
  if (!display_scale::supported(scale)) return false;
  const std::string folder = path.substr(0, slash);
  if (!makeFolders(folder)) return false;
  // mkostemp replaces the six Xs in place. The temporary file sits in the same folder, so the
  // rename below stays on one file system.
  std::string temporary = path + ".XXXXXX";
  const int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return false;
  const std::string text = "# Varnel's editor, as the user last chose it.\n" +
                           std::string(kScaleKey) + "=" +
                           scaleText(*display_scale::supported(scale)) + "\n";
  // mkostemp creates the file readable by its owner only, so it is widened to 0644. fsync puts the
  // contents on disk before the rename makes them the settings.
  bool written = fchmod(fd, 0644) == 0 && writeAll(fd, text) && fsync(fd) == 0;
  // A failed close also counts as a failed write.
  written = close(fd) == 0 && written;
  if (!written || rename(temporary.c_str(), path.c_str()) != 0) {
    // The temporary file is removed. The existing settings file stays as it was, since the rename
    // either never ran or failed.
    unlink(temporary.c_str());
    return false;
  }
  return true;
}

// An empty path from filePath makes readScale answer none and writeScale answer false.
std::optional<double> chosenScale() { return readScale(filePath()); }

bool rememberScale(double scale) { return writeScale(filePath(), scale); }

}  // namespace varnel::editor_settings
