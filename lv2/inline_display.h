// SPDX-License-Identifier: ISC
// Ardour's LV2 inline display: a host that knows it shows a small picture
// the plug-in draws inside the plug-in's entry of a mixer strip. No LV2
// package ships its declarations; these follow its published C layout.
//
// The host finds the interface through extension_data (the plug-in's
// description must list it as lv2:extensionData) and calls render on its
// user-interface thread, concurrently with run. The optional queue_draw
// feature asks the host, from run, to call render again soon.
#pragma once

#include <lv2/core/lv2.h>

#include <cstdint>

#define VARNEL_INLINE_DISPLAY_NS "http://harrisonconsoles.com/lv2/inlinedisplay#"

namespace varnel::lv2 {

inline constexpr const char* kInlineDisplayNamespace = VARNEL_INLINE_DISPLAY_NS;
inline constexpr const char* kInlineDisplayInterface = VARNEL_INLINE_DISPLAY_NS "interface";
inline constexpr const char* kInlineDisplayQueueDraw = VARNEL_INLINE_DISPLAY_NS "queue_draw";

extern "C" {

// Premultiplied ARGB32 pixels (cairo's layout), owned by the plug-in and
// valid until the next render or cleanup; the host copies them at once.
struct InlineDisplayImage {
  unsigned char* data;  // top row first
  int width;
  int height;
  int stride;  // bytes from one row to the next
};

// The queue_draw feature's data.
struct InlineDisplayHost {
  void* handle;
  void (*queue_draw)(void* handle);
};

struct InlineDisplayInterface {
  // The picture at most `width` wide and `max_height` tall.
  InlineDisplayImage* (*render)(LV2_Handle instance, uint32_t width, uint32_t max_height);
};

}  // extern "C"

static_assert(sizeof(InlineDisplayImage) == 24 && sizeof(InlineDisplayHost) == 16);

}  // namespace varnel::lv2
