// SPDX-License-Identifier: ISC
// The editor's response view: what a change of value costs the
// user-interface thread at idle (the curve computed, one point per device
// pixel, then drawn with cairo), at scale 1 and 2. Goal: under 0.5 ms for
// the whole redraw at scale 2. Nothing of this runs on the audio thread.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <array>

#include "editor/response_view.h"
#include "gui/cdraw_context.h"
#include "params/lattice2_parameter_manager.h"
#include "plugin/factory_programs.h"
#include "resources/panel_layout.h"

namespace {

using namespace varnel::layout;

// Alternates between two programs so that every update recomputes.
void BM_ResponseRedraw(benchmark::State& state) {
  const double scale = static_cast<double>(state.range(0)) / 2.0;
  const CRect size(kResponseLeft, kResponseTop, kResponseRight, kResponseBottom);
  ResponseView view(size, scale);
  const auto& manager = Lattice2ParameterManager::shared();
  std::array<std::array<float, varnel::kParameterCount>, 2> programs{};
  for (int p = 0; p < 2; ++p)
    for (int i = 0; i < varnel::kParameterCount; ++i)
      programs[p][i] = manager.plainToNormalized(i, kFactoryPrograms[3 + 2 * p].plain[i]);

  cairo_surface_t* surface = cairo_image_surface_create(
      CAIRO_FORMAT_RGB24, static_cast<int>(580 * scale), static_cast<int>(521 * scale));
  cairo_surface_set_device_scale(surface, scale, scale);
  cairo_t* cr = cairo_create(surface);
  CDrawContext context(cr, CRect(0, 0, 580, 521), scale);
  int which = 0;
  for (auto _ : state) {
    view.update(programs[which], 48000.0f);
    which ^= 1;
    view.highlightBand(which ? 6 : ResponseView::kNoBand);
    view.draw(&context);
    cairo_surface_flush(surface);
  }
  state.counters["points"] = static_cast<double>(view.curve().size());
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}
// Scale 1 and 2 (the argument is twice the scale).
BENCHMARK(BM_ResponseRedraw)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
