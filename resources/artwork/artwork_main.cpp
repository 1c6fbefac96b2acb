// SPDX-License-Identifier: ISC
// varnel_artwork OUTPUT_DIR [ICON_DIR]: draws every editor bitmap and
// writes them as <id>.png into OUTPUT_DIR (normally resources/bitmaps, then
// committed), and again at twice the density for high-density screens into
// OUTPUT_DIR/2x; with ICON_DIR, also the application icon there as
// varnel-<size>.png at the sizes desktops use and as varnel.svg.
#include <cairo-svg.h>
#include <cairo.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "resources/artwork/icon_artwork.h"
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

// The icon at the hicolor theme's usual sizes, each drawn for its own
// pixels, and once as vectors.
bool drawIcons(const std::string& folder) {
  bool ok = true;
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    cairo_surface_t* icon = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    cairo_t* cr = cairo_create(icon);
    artwork::drawIcon(cr, size, 1.0);
    cairo_destroy(cr);
    const std::string path = folder + "/varnel-" + std::to_string(size) + ".png";
    ok = cairo_surface_write_to_png(icon, path.c_str()) == CAIRO_STATUS_SUCCESS && ok;
    cairo_surface_destroy(icon);
  }
  const std::string svgPath = folder + "/varnel.svg";
  cairo_surface_t* svg = cairo_svg_surface_create(svgPath.c_str(), 256, 256);
  cairo_t* cr = cairo_create(svg);
  artwork::drawIcon(cr, 256, 1.0);
  cairo_destroy(cr);
  cairo_surface_finish(svg);
  ok = cairo_surface_status(svg) == CAIRO_STATUS_SUCCESS && ok;
  cairo_surface_destroy(svg);
  if (!ok) std::fprintf(stderr, "varnel_artwork: cannot write the icons into %s\n", folder.c_str());
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: varnel_artwork OUTPUT_DIR [ICON_DIR]\n");
    return 2;
  }
  const std::string folder = argv[1];
  mkdir((folder + "/2x").c_str(), 0755);  // may exist already
  // Every set, even when one fails.
  const bool single = drawAll(folder, 1.0);
  const bool twice = drawAll(folder + "/2x", 2.0);
  const bool icons = argc < 3 || drawIcons(argv[2]);
  return single && twice && icons ? 0 : 1;
}
