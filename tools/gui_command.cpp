#include "tools/gui_command.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/plugin_host.h"
#include "tools/command_options.h"
#include "tools/commands.h"
#include "tools/plugin_locator.h"
#include "tools/tool_error.h"

namespace varnel::tool {

namespace {

constexpr const char* kHelp = R"(usage: varnel gui [--plugin PATH] [--screenshot FILE.png]

Opens the plug-in's editor in a window of its own, through the same calls a
host makes, and runs it until the window is closed.

options:
  --screenshot FILE.png  show the window, save what the X server shows of it
                         as a PNG and exit (works under Xvfb)
  --plugin PATH          the plug-in to use (default: found next to varnel)
)";
constexpr auto kIdlePeriod = std::chrono::milliseconds(33);
constexpr int kScreenshotIdles = 10;

struct GuiOptions {
  std::string plugin;
  std::string screenshot;
};

// The host's side of the window: a fixed-size top-level window.
class TopLevelWindow {
 public:
  TopLevelWindow(Display* display, int width, int height) : display(display) {
    window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, width, height, 0, 0,
                                 BlackPixel(display, DefaultScreen(display)));
    XStoreName(display, window, "Varnel");
    XSizeHints* hints = XAllocSizeHints();
    hints->flags = PMinSize | PMaxSize;
    hints->min_width = hints->max_width = width;
    hints->min_height = hints->max_height = height;
    XSetWMNormalHints(display, window, hints);
    XFree(hints);
    deleteMessage = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, window, &deleteMessage, 1);
    XSelectInput(display, window, StructureNotifyMask);
    XMapWindow(display, window);
  }
  ~TopLevelWindow() {
    if (!closed) XDestroyWindow(display, window);
    XSync(display, False);
  }

  void* handle() const { return reinterpret_cast<void*>(static_cast<uintptr_t>(window)); }
  Window id() const { return window; }

  // Reads pending events; false once the user closed the window.
  bool stillOpen() {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == MapNotify) mapped = true;
      if (event.type == ClientMessage &&
          static_cast<Atom>(event.xclient.data.l[0]) == deleteMessage)
        return false;
      if (event.type == DestroyNotify) {
        closed = true;
        return false;
      }
    }
    return true;
  }
  bool isMapped() const { return mapped; }

 private:
  Display* display;
  Window window;
  Atom deleteMessage;
  bool mapped = false;
  bool closed = false;
};

bool saveScreenshot(Display* display, Window window, int width, int height,
                    const std::string& path) {
  XImage* image = XGetImage(display, window, 0, 0, width, height, AllPlanes, ZPixmap);
  if (!image) return false;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  auto channel = [](unsigned long pixel, unsigned long mask) -> uint32_t {
    if (!mask) return 0;
    while (!(mask & 1)) {
      mask >>= 1;
      pixel >>= 1;
    }
    return static_cast<uint32_t>((pixel & mask) * 255 / mask);
  };
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
    for (int x = 0; x < width; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y);
      row[x] = channel(pixel, image->red_mask) << 16 | channel(pixel, image->green_mask) << 8 |
               channel(pixel, image->blue_mask);
    }
  }
  XDestroyImage(image);
  cairo_surface_mark_dirty(surface);
  const bool written = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return written;
}

int showEditor(const GuiOptions& options, const std::string& executablePath) {
  auto library = openPlugin(options.plugin, executablePath);
  std::string error;
  auto plugin = host::PluginInstance::create(library, host::HostConfig{}, &error);
  if (!plugin) throw ToolError("the plug-in refused to start: " + error);
  ERect rect{};
  if (!(plugin->effect()->flags & effFlagsHasEditor) || !plugin->editorRect(&rect))
    throw ToolError("the plug-in has no editor");
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;

  std::unique_ptr<Display, decltype(&XCloseDisplay)> display(XOpenDisplay(nullptr), &XCloseDisplay);
  if (!display) {
    const char* name = std::getenv("DISPLAY");
    throw ToolError(name && *name ? std::string("cannot open the X display ") + name
                                  : std::string("no X display: DISPLAY is not set"));
  }
  int result = 0;
  {
    TopLevelWindow window(display.get(), width, height);
    plugin->editorOpen(window.handle());
    if (options.screenshot.empty()) {
      while (window.stillOpen()) {
        plugin->editorIdle();
        std::this_thread::sleep_for(kIdlePeriod);
      }
    } else {
      for (int idles = 0; idles < kScreenshotIdles || !window.isMapped(); ++idles) {
        if (!window.stillOpen()) throw ToolError("the window closed before the screenshot");
        plugin->editorIdle();
        std::this_thread::sleep_for(kIdlePeriod);
        if (idles > 300) throw ToolError("the window never appeared");
      }
      if (!saveScreenshot(display.get(), window.id(), width, height, options.screenshot)) {
        std::fprintf(stderr, "varnel gui: cannot write %s\n", options.screenshot.c_str());
        result = 1;
      }
    }
    plugin->editorClose();
  }
  return result;
}

}  // namespace

int runGui(const CommandContext& ctx, Arguments arguments) {
  const std::vector<OptionRule> rules = withCommonOptions({{"--screenshot", true}}, false);
  const ParsedArguments args = parseArguments(arguments, rules);
  if (args.has("--help")) {
    ctx.out << kHelp;
    return 0;
  }
  if (!args.positionals.empty()) throw UsageError("gui takes no arguments, only options");
  if (args.has("--screenshot") && args.value("--screenshot").empty())
    throw UsageError("--screenshot needs a file name");
  const GuiOptions options{args.value("--plugin"), args.value("--screenshot")};
  return showEditor(options, ctx.executablePath);
}

}  // namespace varnel::tool
