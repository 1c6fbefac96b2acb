// SPDX-License-Identifier: ISC
// The library's entry points: VSTPluginMain, the same function exported as
// `main` for older hosts, and the load hook.
#include <dlfcn.h>

#include <new>

#include "plugin/lattice2.h"
#include "vst/lattice2_vst_editor.h"
#include "vst/varnel_module.h"

void* varnelModuleHandle = nullptr;

namespace {

// Load hook: remembers which module we are, for code that needs to find
// files or resources beside the library.
__attribute__((constructor)) void onLibraryLoad() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&onLibraryLoad), &info)) varnelModuleHandle = info.dli_fbase;
}

AEffect* createEffect(audioMasterCallback audioMaster) {
  // A host that answers 0 to the version request is too old or broken.
  if (!audioMaster || audioMaster(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0)
    return nullptr;
  try {
    auto* effect = new Lattice2(audioMaster);
    attachVstEditor(*effect);
    return effect->getAeffect();
  } catch (...) {
    return nullptr;  // out of memory: the host gets no effect rather than an exception
  }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(
    audioMasterCallback audioMaster) {
  return createEffect(audioMaster);
}

// C++ forbids defining `main` with this signature; the assembler name gives
// old hosts the symbol they look for.
extern "C" __attribute__((visibility("default"))) AEffect* varnelLegacyMain(
    audioMasterCallback audioMaster) __asm__("main");
extern "C" AEffect* varnelLegacyMain(audioMasterCallback audioMaster) {
  return createEffect(audioMaster);
}
