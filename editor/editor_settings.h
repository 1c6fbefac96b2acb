// SPDX-License-Identifier: ISC
// What the user chose in the editor and wants in every editor from then on,
// kept per user in $XDG_CONFIG_HOME/varnel/editor.conf (~/.config/varnel/
// when XDG_CONFIG_HOME is unset or not an absolute path). The file is text,
// one `key=value` a line; `#` starts a comment line; unknown keys are
// skipped. Today it holds one key:
//
//   scale=2      the window's scale: 1, 1.5 or 2 device pixels per pixel
//
// A file that is missing, unreadable, not a regular file, larger than
// kMaxFileBytes or holding a scale that is not one of those three counts
// as no choice: never an error. Writing replaces the file atomically (a
// temporary file in the same folder, flushed to disk, renamed over it),
// making the folder if needed.
//
// User-interface thread only: these touch the file system.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace varnel::editor_settings {

constexpr size_t kMaxFileBytes = 4096;

// The settings file's path, or empty when neither XDG_CONFIG_HOME nor HOME
// is an absolute path.
std::string filePath();

// The scale a settings text holds, or none.
std::optional<double> parseScale(std::string_view text);

// The scale the file at `path` holds, or none.
std::optional<double> readScale(const std::string& path);
// Writes `scale` (1, 1.5 or 2) to the file at `path`; false when it could
// not (the old file, if any, is then left as it was).
bool writeScale(const std::string& path, double scale);

// The same, at filePath().
std::optional<double> chosenScale();
bool rememberScale(double scale);

}  // namespace varnel::editor_settings
