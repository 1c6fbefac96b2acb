// SPDX-License-Identifier: ISC
#include "tools/response_measurement.h"

#include <atomic>
#include <cmath>
#include <exception>
#include <thread>

#include "tools/fft.h"
#include "tools/parameter_table.h"
#include "tools/renderer.h"
#include "tools/tool_error.h"

namespace varnel::tool {

namespace {

constexpr int kBlockSize = 512;
// 1.5 s at 44.1 kHz: the narrowest band (125 Hz at the largest bandwidth
// value) has decayed by more than 100 dB by then.
constexpr size_t kImpulseLength = 65536;
constexpr size_t kFftSize = 4 * kImpulseLength;  // zero-padded: narrow peaks land near a bin
constexpr int kPlotPoints = 1200;
constexpr int kBandCount = 14;  // low-pass, twelve band-passes, high-pass: parameters 0..13

// The impulse response with the parameters at `values`. The sample rate is
// set again first, which clears the filters' histories.
std::vector<double> impulseResponse(PluginProcessor& processor, const std::vector<float>& values) {
  if (stopRequested()) throw ToolError("interrupted");
  host::PluginInstance& plugin = processor.instance();
  for (size_t i = 0; i < values.size(); ++i)
    plugin.setParameter(static_cast<VstInt32>(i), values[i]);
  plugin.setSampleRate(plugin.config().sampleRate);
  settle(processor, plugin.config().sampleRate, kBlockSize);
  std::vector<float> input(kImpulseLength, 0.0f), output(kImpulseLength);
  input[0] = 1.0f;
  for (size_t start = 0; start < kImpulseLength; start += kBlockSize) {
    float* in[1] = {input.data() + start};
    float* out[1] = {output.data() + start};
    plugin.processReplacing(in, out, kBlockSize);
  }
  return std::vector<double>(output.begin(), output.end());
}

std::string trimmed(std::string text) {
  text.erase(0, text.find_first_not_of(' '));
  return text;
}

}  // namespace

ResponseCurves measureResponse(std::shared_ptr<host::PluginLibrary> library,
                               const PluginSettings& settings, float sampleRate) {
  PluginProcessor processor(createInstance(std::move(library), sampleRate, 1, kBlockSize));
  host::PluginInstance& plugin = processor.instance();
  applySettings(plugin, settings);
  const ParameterTable table;

  ResponseCurves curves;
  curves.title = settingsLabel(plugin, settings);
  for (int i = 0; i < kPlotPoints; ++i)
    curves.frequencies.push_back(kPlotLowHz * std::pow(kPlotHighHz / kPlotLowHz,
                                                       static_cast<double>(i) / (kPlotPoints - 1)));
  auto spectrum = [&](const std::vector<double>& impulse) {
    return magnitudeDb(impulse, kFftSize, sampleRate, curves.frequencies);
  };

  std::vector<float> values(ParameterTable::kCount);
  for (int i = 0; i < ParameterTable::kCount; ++i) values[i] = plugin.getParameter(i);
  curves.totalDb = spectrum(impulseResponse(processor, values));

  // The plug-in is linear, so a band's own response is the difference
  // between that band at 0 dB and every band at its minimum (the dry signal
  // at its minimum too): wet x (1 - minimum factor) x band. Scaling it by the
  // band's gain gives the band's contribution to the total.
  std::vector<float> silentBands = values;
  for (int band = 0; band < kBandCount; ++band)
    silentBands[band] = table.plainToNormalized(band, table.minimum(band));
  silentBands[varnel::kDryLevel] =
      table.plainToNormalized(varnel::kDryLevel, table.minimum(varnel::kDryLevel));
  const std::vector<double> baseline = impulseResponse(processor, silentBands);
  const double minimumFactor = table.workingValue(0, silentBands[0]);

  for (int band = 0; band < kBandCount; ++band) {
    std::vector<float> solo = silentBands;
    solo[band] = 1.0f;
    std::vector<double> impulse = impulseResponse(processor, solo);
    const double scale = table.workingValue(band, values[band]) /
                         (table.workingValue(band, solo[band]) - minimumFactor);
    for (size_t i = 0; i < impulse.size(); ++i) impulse[i] = (impulse[i] - baseline[i]) * scale;
    curves.bandNames.push_back(trimmed(plugin.paramName(band)));
    curves.bandDb.push_back(spectrum(impulse));
  }
  return curves;
}

std::vector<ResponseCurves> measurePrograms(std::shared_ptr<host::PluginLibrary> library,
                                            const PluginSettings& settings,
                                            const std::vector<int>& programs, float sampleRate,
                                            int threads) {
  std::vector<ResponseCurves> curves(programs.size());
  std::vector<std::exception_ptr> failures(programs.size());
  std::atomic<size_t> next{0};
  auto worker = [&] {
    for (size_t i = next++; i < programs.size(); i = next++) {
      try {
        PluginSettings one = settings;
        one.program = programs[i];
        curves[i] = measureResponse(library, one, sampleRate);
      } catch (...) {
        failures[i] = std::current_exception();
      }
    }
  };
  std::vector<std::thread> pool;
  const size_t count = std::min<size_t>(static_cast<size_t>(std::max(threads, 1)), programs.size());
  for (size_t t = 0; t < count; ++t) pool.emplace_back(worker);
  for (std::thread& t : pool) t.join();
  for (const std::exception_ptr& failure : failures)
    if (failure) std::rethrow_exception(failure);
  return curves;
}

}  // namespace varnel::tool
