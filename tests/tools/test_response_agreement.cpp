// SPDX-License-Identifier: ISC
// The response the editor draws (BankResponse, from the filters'
// coefficients) agrees with what `varnel plot` measures through the
// plug-in (an impulse through the mono path, transformed) at every plotted
// point between 30 Hz and 16 kHz, for several programs and rates.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "host/plugin_host.h"
#include "response/bank_response.h"
#include "tools/renderer.h"
#include "tools/response_measurement.h"

#ifdef VARNEL_PLUGIN_PATH

namespace varnel::tool {
namespace {

TEST(ResponseView, AgreesWithTheMeasuredResponseWithinATenthOfADecibel) {
  std::string error;
  auto library = host::PluginLibrary::open(VARNEL_PLUGIN_PATH, &error);
  ASSERT_TRUE(library) << error;
  const struct {
    int program;
    float rate;
  } cases[] = {
      {0, 44100.0f},                  // every band at 0 dB, wet above 0 dB
      {3, 44100.0f},                  // Mids Scoop: deep cuts in the middle
      {5, 48000.0f},                  // Mid Ringing: the narrowest bands
      {7, 96000.0f}, {10, 22050.0f},  // the high-pass band near Nyquist
  };
  for (const auto& c : cases) {
    PluginSettings settings;
    settings.program = c.program;
    const ResponseCurves measured = measureResponse(library, settings, c.rate);

    auto plugin = createInstance(library, c.rate, 1, 512);
    applySettings(*plugin, settings);
    std::array<float, kParameterCount> values{};
    for (int i = 0; i < kParameterCount; ++i) values[i] = plugin->getParameter(i);
    BankResponse model;
    model.set(values, c.rate);

    double worst = 0, worstHz = 0;
    int compared = 0;
    for (size_t i = 0; i < measured.frequencies.size(); ++i) {
      const double hz = measured.frequencies[i];
      if (hz < 30.0 || hz > 16000.0 || !(hz < c.rate * 0.5)) continue;
      const double difference = std::fabs(model.totalDb(hz) - measured.totalDb[i]);
      if (difference > worst) worst = difference, worstHz = hz;
      ++compared;
    }
    EXPECT_GT(compared, 500) << measured.title;
    EXPECT_LE(worst, 0.1) << measured.title << " at " << c.rate << " Hz: worst at " << worstHz
                          << " Hz";
  }
}

}  // namespace
}  // namespace varnel::tool

#endif  // VARNEL_PLUGIN_PATH
