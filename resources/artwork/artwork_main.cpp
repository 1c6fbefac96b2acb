// varnel_artwork OUTPUT_DIR: draws every editor bitmap and writes them as
// <id>.png into OUTPUT_DIR (normally resources/bitmaps, then committed).
#include <cairo.h>

#include <cstdio>
#include <string>

#include "editor/lattice2_layout.h"
#include "resources/artwork/information_artwork.h"
#include "resources/artwork/knob_artwork.h"
#include "resources/artwork/panel_artwork.h"
#include "resources/bitmap_ids.h"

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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: varnel_artwork OUTPUT_DIR\n");
    return 2;
  }
  const std::string folder = argv[1];
  using namespace varnel::bitmaps;

  cairo_surface_t* panel = artwork::drawPanel();
  bool ok = save(artwork::drawBackground(panel), folder, kBackground);
  for (int i = 0; i < kKnobStripCount; ++i)
    ok = save(artwork::makeKnobStrip(panel, varnel::layout::kKnobs[i]), folder,
              kFirstKnobStrip + i) && ok;
  cairo_surface_destroy(panel);
  ok = save(artwork::drawInformation(), folder, kInformation) && ok;
  return ok ? 0 : 1;
}
