// SPDX-License-Identifier: ISC
#include "gui/display_scale.h"

#include <X11/Xlib.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

namespace display_scale {

namespace {

// Strips spaces and tabs from both ends and a carriage return from the end, so lines with CRLF
// endings still match; all-blank text gives an empty view.
std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

}  // namespace

// The thresholds lie halfway between supported scales: 1.2 gives 1, 1.3 gives 1.5, and 1.75 or 3
// give 2; NaN, infinities, zero and negatives give none.
std::optional<double> supported(double wanted) {
  if (!std::isfinite(wanted) || wanted <= 0) return std::nullopt;
  if (wanted < 1.25) return 1.0;
  if (wanted < 1.75) return 1.5;
  return 2.0;
}

std::optional<double> parse(std::string_view text) {
  text = trimmed(text);
  double value = 0;
  // from_chars has to use up the whole trimmed text, so "1.5x", an empty string or a leading '+'
  // give none.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return supported(value);
}

std::optional<double> fromEnvironment() {
  // A variable that is set but unreadable falls through to the next one.
  for (const char* name : {"VARNEL_UI_SCALE", "GDK_SCALE"}) {
    const char* value = std::getenv(name);
    if (!value) continue;
    if (const auto scale = parse(value)) return scale;
  }
  return std::nullopt;
}

std::optional<double> fromXResources(std::string_view resources) {
  std::optional<double> dpi;
  // Each Xft.dpi line holding a positive number replaces any earlier one, so the last valid line
  // counts: 96 then 144 gives 2.
  while (!resources.empty()) {
    const auto end = resources.find('\n');
    const std::string_view line = resources.substr(0, end);
    resources = end == std::string_view::npos ? std::string_view() : resources.substr(end + 1);
    const auto colon = line.find(':');
    if (colon == std::string_view::npos || trimmed(line.substr(0, colon)) != "Xft.dpi") continue;
    const std::string_view text = trimmed(line.substr(colon + 1));
    double value = 0;
    const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc() && stop == text.data() + text.size() && value > 0) dpi = value;
  }
  if (!dpi) return std::nullopt;
  if (*dpi >= 144) return 2.0;
  if (*dpi >= 120) return 1.5;
  return 1.0;
}

std::optional<double> fromXServer() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return std::nullopt;
  // The root window's RESOURCE_MANAGER text as it was when we connected.
  const char* resources = XResourceManagerString(display);
  std::optional<double> scale;
  if (resources) scale = fromXResources(resources);
  // The resource string is read before the connection closes, because Xlib keeps it with the
  // display.
  XCloseDisplay(display);
  return scale;
}

double detect() {
  if (const auto scale = fromEnvironment()) return *scale;
  // Asked once per display and process, as toolkits read Xft.dpi at start:
  // a host (or a test) that asks every new instance for its size then
  // makes no new connection each time.
  static std::mutex guard;
  static std::map<std::string, std::optional<double>> answers;
  const char* name = std::getenv("DISPLAY");
  // An unset DISPLAY is cached under the empty name; XOpenDisplay(nullptr) reads the variable
  // itself.
  const std::string display = name ? name : "";
  std::optional<double> scale;
  {
    std::lock_guard<std::mutex> lock(guard);
    const auto known = answers.find(display);
    // A server that gives no scale is cached as none too, so it is not asked again; since the lock
    // is held during the query, concurrent first calls make only one connection.
    scale = known != answers.end() ? known->second : (answers[display] = fromXServer());
  }
  return scale ? *scale : 1.0;
}

}  // namespace display_scale
