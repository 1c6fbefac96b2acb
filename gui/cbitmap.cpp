#include "gui/cbitmap.h"

#include <cairo.h>

#include <atomic>
#include <cstring>

#include "gui/cdraw_context.h"

namespace {

std::atomic<CBitmapLoader> registeredLoader{nullptr};

struct PngReader {
  const unsigned char* bytes;
  size_t size;
  size_t position;
};

cairo_status_t readPng(void* closure, unsigned char* data, unsigned int length) {
  auto* reader = static_cast<PngReader*>(closure);
  if (reader->size - reader->position < length) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(data, reader->bytes + reader->position, length);
  reader->position += length;
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

void CBitmap::setLoader(CBitmapLoader loader) { registeredLoader.store(loader); }

CBitmap::CBitmap(long resourceId) {
  const CBitmapLoader loader = registeredLoader.load();
  if (!loader) return;
  const std::span<const unsigned char> png = loader(resourceId);
  if (png.empty()) return;
  PngReader reader{png.data(), png.size(), 0};
  cairo_surface_t* loaded = cairo_image_surface_create_from_png_stream(readPng, &reader);
  if (cairo_surface_status(loaded) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(loaded);
    return;
  }
  surface = loaded;
  width = cairo_image_surface_get_width(surface);
  height = cairo_image_surface_get_height(surface);
}

CBitmap::~CBitmap() {
  if (surface) cairo_surface_destroy(surface);
}

void CBitmap::draw(CDrawContext* context, const CRect& destination, const CPoint& offset) {
  if (!surface || !context || destination.isEmpty()) return;
  cairo_t* cr = context->getCairo();
  cairo_save(cr);
  cairo_rectangle(cr, destination.left, destination.top, destination.width(),
                  destination.height());
  cairo_clip(cr);
  cairo_set_source_surface(cr, surface, destination.left - offset.x, destination.top - offset.y);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_restore(cr);
}
