// SPDX-License-Identifier: ISC
#include "gui/cbitmap.h"

#include <cairo.h>

#include <atomic>
#include <cmath>
#include <cstring>

#include "gui/cdraw_context.h"

namespace {

// Atomic, so setLoader and a constructor on another thread each see a whole pointer; each
// constructor reads it once.
std::atomic<CBitmapLoader> registeredLoader{nullptr};

// A cursor over the loader's PNG bytes, handed to cairo's stream reader as its closure.
struct PngReader {
  const unsigned char* bytes;
  size_t size;
  size_t position;
};

cairo_status_t readPng(void* closure, unsigned char* data, unsigned int length) {
  auto* reader = static_cast<PngReader*>(closure);
  // Position never passes size, so the subtraction cannot wrap; a request that runs past the end
  // fails the whole load instead of copying part of it.
  if (reader->size - reader->position < length) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(data, reader->bytes + reader->position, length);
  reader->position += length;
  return CAIRO_STATUS_SUCCESS;
}

// Rounds up so the device surface covers the logical size; the tiny bias keeps an exact product
// from rounding up by float error: 100 at 1.5 gives 150, and 101 at 1.5 gives 152.
int devicePixels(int logical, double scale) {
  return static_cast<int>(std::ceil(logical * scale - 1e-9));
}

// `picture` (drawn at `from` device pixels per logical pixel) redrawn at
// `to`, with cairo's good filter: a downscale averages, never skips pixels.
cairo_surface_t* resampled(cairo_surface_t* picture, int width, int height, double from,
                           double to) {
  cairo_surface_t* result = cairo_image_surface_create(
      cairo_image_surface_get_format(picture), devicePixels(width, to), devicePixels(height, to));
  cairo_t* cr = cairo_create(result);
  // Maps source device pixels onto target ones: drawn at 2 and wanted at 1.5, the factor is 0.75.
  cairo_scale(cr, to / from, to / from);
  cairo_set_source_surface(cr, picture, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  // PAD makes the edge samples repeat the picture's own border pixels instead of fading into
  // transparency.
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
  return result;
}

}  // namespace

void CBitmap::setLoader(CBitmapLoader loader) { registeredLoader.store(loader); }

CBitmap::CBitmap(long resourceId, double wantedScale) {
  const CBitmapLoader loader = registeredLoader.load();
  // With no loader, or a scale that is zero, negative or NaN, the bitmap stays empty.
  if (!loader || !(wantedScale > 0)) return;
  const CBitmapSource source = loader(resourceId, wantedScale);
  if (source.png.empty() || !(source.pixelScale > 0)) return;
  PngReader reader{source.png.data(), source.png.size(), 0};
  cairo_surface_t* loaded = cairo_image_surface_create_from_png_stream(readPng, &reader);
  // Cairo gives back an error surface on failure, and that surface must still be destroyed.
  if (cairo_surface_status(loaded) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(loaded);
    return;
  }
  // The logical size is the device size divided by the picture's density: 300 device pixels drawn
  // at 2 give 150.
  width = static_cast<int>(std::lround(cairo_image_surface_get_width(loaded) / source.pixelScale));
  height =
      static_cast<int>(std::lround(cairo_image_surface_get_height(loaded) / source.pixelScale));
  // Resampling happens only when the loader's density differs from the one wanted.
  if (source.pixelScale != wantedScale) {
    cairo_surface_t* redrawn = resampled(loaded, width, height, source.pixelScale, wantedScale);
    cairo_surface_destroy(loaded);
    loaded = redrawn;
  }
  surface = loaded;
  scale = wantedScale;
  // Sources and targets with the same device scale meet pixel for pixel.
  cairo_surface_set_device_scale(surface, scale, scale);
}

CBitmap::~CBitmap() {
  if (surface) cairo_surface_destroy(surface);
}

void CBitmap::draw(CDrawContext* context, const CRect& destination, const CPoint& offset) {
  if (!surface || !context || destination.isEmpty()) return;
  cairo_t* cr = context->getCairo();
  cairo_save(cr);
  // At fractional scales a logical edge can fall inside a device pixel:
  // snapped, the picture's pixels still land whole on the screen's.
  const double left = context->snap(destination.left);
  const double top = context->snap(destination.top);
  cairo_rectangle(cr, left, top, context->snap(destination.right) - left,
                  context->snap(destination.bottom) - top);
  cairo_clip(cr);
  // Shifts the source so the pixel at `offset` lands on the destination's top-left corner; a film
  // strip picks its frame this way.
  cairo_set_source_surface(cr, surface, left - offset.x, top - offset.y);
  // SOURCE replaces the clipped pixels, alpha included, instead of blending over them.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_restore(cr);
}
