// varnel_artwork OUTPUT_DIR: draws every editor bitmap and writes them as
// <id>.png into OUTPUT_DIR (normally resources/bitmaps, then committed),
// and again at twice the density for high-density screens into
// OUTPUT_DIR/2x.
#include <cairo.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "resources/artwork/information_artwork.h"
#include "resources/artwork/knob_artwork.h"
#include "resources/artwork/panel_artwork.h"
#include "resources/bitmap_ids.h"
#include "resources/panel_layout.h"

namespace {

bool save(cairo_surface_t* surface, const std::string& folder, int id) {
  const std::string path = folder + "/" + std::to_string(id) + ".png";
  const cairo_status_t status = cairo_surface_write_to_png(surface, path.c_str());
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    std::fprintf(stderr, "varnel_artwork: cannot write %s: %s\n", path.c_str(),
                 cairo_status_to_string(status));
    return false;
  }
  return true;
}

// Every bitmap at `scale` device pixels per logical pixel.
bool drawAll(const std::string& folder, double scale) {
  using namespace varnel::bitmaps;
  cairo_surface_t* panel = artwork::drawPanel(scale);
  bool ok = save(artwork::drawBackground(panel), folder, kBackground);
  for (int i = 0; i < kKnobStripCount; ++i)
    ok = save(artwork::makeKnobStrip(panel, varnel::layout::kKnobs[i]), folder,
              kFirstKnobStrip + i) &&
         ok;
  cairo_surface_destroy(panel);
  return save(artwork::drawInformation(scale), folder, kInformation) && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: varnel_artwork OUTPUT_DIR\n");
    return 2;
  }
  const std::string folder = argv[1];
  mkdir((folder + "/2x").c_str(), 0755);  // may exist already
  // Both sets, even when the first fails.
  const bool single = drawAll(folder, 1.0);
  const bool twice = drawAll(folder + "/2x", 2.0);
  return single && twice ? 0 : 1;
}
