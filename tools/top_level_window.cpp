// SPDX-License-Identifier: ISC
#include "tools/top_level_window.h"

#include <X11/Xutil.h>
#include <cairo.h>

#include <cstdint>

#include "tools/tool_error.h"

namespace varnel::tool {

namespace {
// Tells the window manager the user cannot resize the window.
void fixSize(Display* display, Window window, int width, int height) {
  // Equal minimum and maximum hints tell the window manager that no other size is allowed.
  XSizeHints* hints = XAllocSizeHints();
  hints->flags = PMinSize | PMaxSize;
  hints->min_width = hints->max_width = width;
  hints->min_height = hints->max_height = height;
  XSetWMNormalHints(display, window, hints);
  XFree(hints);
}
}  // namespace

// The window is a child of the root, with a black background and no border.
TopLevelWindow::TopLevelWindow(Display* display, int width, int height, const char* title)
    : display(display) {
  window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, width, height, 0, 0,
                               BlackPixel(display, DefaultScreen(display)));
  XStoreName(display, window, title);
  fixSize(display, window, width, height);
  // Registering WM_DELETE_WINDOW makes the window manager's close button send a ClientMessage,
  // which stillOpen reads, instead of ending the connection.
  deleteMessage = XInternAtom(display, "WM_DELETE_WINDOW", False);
  XSetWMProtocols(display, window, &deleteMessage, 1);
  // StructureNotifyMask delivers the MapNotify, UnmapNotify and DestroyNotify events that
  // stillOpen reads.
  XSelectInput(display, window, StructureNotifyMask);
  XMapWindow(display, window);
}

TopLevelWindow::~TopLevelWindow() {
  // When DestroyNotify has already been seen, the window id is no longer valid, so it is not
  // destroyed again.
  if (!closed) XDestroyWindow(display, window);
  // Waits for the server to handle the pending requests before the object goes away.
  XSync(display, False);
}

void TopLevelWindow::resize(int width, int height) {
  if (closed || width <= 0 || height <= 0) return;
  // The hints are changed before the resize, so the window manager accepts the new size.
  fixSize(display, window, width, height);
  XResizeWindow(display, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
  XFlush(display);
}

void TopLevelWindow::hide() {
  if (closed) return;
  XUnmapWindow(display, window);
  XFlush(display);
}

void TopLevelWindow::show() {
  if (closed) return;
  XMapRaised(display, window);
  XFlush(display);
}

// The XID is passed as a pointer-sized integer, the form a plug-in's parent handle takes.
void* TopLevelWindow::handle() const {
  return reinterpret_cast<void*>(static_cast<uintptr_t>(window));
}

// Drains queued events without blocking. A close request returns false but leaves the window in
// place, with closed still false; only DestroyNotify marks it closed. Events after the one that
// returns stay queued for the next call.
bool TopLevelWindow::stillOpen() {
  while (XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == MapNotify) mapped = true;
    if (event.type == UnmapNotify) mapped = false;
    if (event.type == ClientMessage && static_cast<Atom>(event.xclient.data.l[0]) == deleteMessage)
      return false;
    if (event.type == DestroyNotify) {
      closed = true;
      return false;
    }
  }
  return true;
}

bool saveScreenshot(Display* display, Window window, int width, int height,
                    const std::string& path) {
  // The server only reads back what lies on its screen.
  XWindowAttributes root;
  // Checked against the root window's size, as the server only reads back what lies on the screen.
  XGetWindowAttributes(display, DefaultRootWindow(display), &root);
  if (width > root.width || height > root.height) {
    throw ToolError("the " + std::to_string(width) + " x " + std::to_string(height) +
                    " window does not fit on the " + std::to_string(root.width) + " x " +
                    std::to_string(root.height) + " screen, so it cannot be captured");
  }
  XImage* image = XGetImage(display, window, 0, 0, width, height, AllPlanes, ZPixmap);
  if (!image) return false;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  // Shifts the mask down to its lowest set bit and scales the channel to 0..255. A red mask of
  // 0xF800 becomes 0x1F after 11 shifts, and a value of 16 gives 16 * 255 / 31 = 131.
  auto channel = [](unsigned long pixel, unsigned long mask) -> uint32_t {
    if (!mask) return 0;
    while (!(mask & 1)) {
      mask >>= 1;
      pixel >>= 1;
    }
    return static_cast<uint32_t>((pixel & mask) * 255 / mask);
  };
  for (int y = 0; y < height; ++y) {
    // Rows follow cairo's stride, which can be wider than width * 4.
    auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
    for (int x = 0; x < width; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y);
      // RGB24 keeps red in bits 16-23, green in 8-15 and blue in 0-7; the top byte is unused.
      row[x] = channel(pixel, image->red_mask) << 16 | channel(pixel, image->green_mask) << 8 |
               channel(pixel, image->blue_mask);
    }
  }
  XDestroyImage(image);
  // cairo is told that its pixels were written directly, before it encodes them.
  cairo_surface_mark_dirty(surface);
  const bool written = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return written;
}

}  // namespace varnel::tool
