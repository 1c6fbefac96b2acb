// SPDX-License-Identifier: ISC
// Measures the plug-in's magnitude response, the way one would on a bench:
// after the parameter glides have settled on silence, an impulse goes
// through the plug-in's mono path and its output is transformed. Besides the
// total, each band's own contribution is measured by soloing it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/plugin_host.h"
#include "tools/plugin_settings.h"

namespace varnel::tool {

struct ResponseCurves {
  std::string title;                   // "3 Mids Scoop"
  std::vector<double> frequencies;     // Hz, log-spaced over 20 Hz..20 kHz
  std::vector<double> totalDb;         // the plug-in's output, dry and wet
  std::vector<std::string> bandNames;  // "Low Pass", "125Hz", ..., "Hi Pass"
  std::vector<std::vector<double>>
      bandDb;  // each band's contribution, at its gain and the wet level
};

constexpr double kPlotLowHz = 20.0;
constexpr double kPlotHighHz = 20000.0;

// The response of the plug-in as `settings` leave it, at `sampleRate`.
ResponseCurves measureResponse(std::shared_ptr<host::PluginLibrary> library,
                               const PluginSettings& settings, float sampleRate);

// The responses of the given programs, each measured with `settings` but
// that program, up to `threads` at once.
std::vector<ResponseCurves> measurePrograms(std::shared_ptr<host::PluginLibrary> library,
                                            const PluginSettings& settings,
                                            const std::vector<int>& programs, float sampleRate,
                                            int threads);

}  // namespace varnel::tool
