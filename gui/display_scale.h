// SPDX-License-Identifier: ISC
// How many device pixels a window should use per logical pixel on this
// screen, when the host does not say. Supported scales are 1, 1.5 and 2;
// any other wish is rounded to the nearest of them.
#pragma once

#include <optional>
#include <string_view>

namespace display_scale {

// The supported scale nearest to `wanted`; none for a value that is not a
// positive number.
std::optional<double> supported(double wanted);
// A scale written as text ("2", "1.5"); none when it is not a number or
// not positive.
std::optional<double> parse(std::string_view text);

// VARNEL_UI_SCALE, then GDK_SCALE: the first that holds a usable scale.
std::optional<double> fromEnvironment();

// From an X resource database text (the RESOURCE_MANAGER property, as
// `xrdb -query` prints it): Xft.dpi of 144 or more gives 2, of 120 or more
// 1.5, below that 1; none when it sets no Xft.dpi.
std::optional<double> fromXResources(std::string_view resources);

// The X server's Xft.dpi ($DISPLAY); none when there is no server or it
// sets no Xft.dpi.
std::optional<double> fromXServer();

// The environment, then the X server's Xft.dpi (read once per display and
// process), then 1.
double detect();

}  // namespace display_scale
