// Rendering through the VST 3 build: Varnel.vst3 as a BlockProcessor, set up
// through its parameters (the program-change parameter and the seventeen
// values), for `varnel render --plugin Varnel.vst3`.
#pragma once

#include <memory>
#include <string>

#include "host/vst3_host.h"
#include "tools/plugin_settings.h"
#include "tools/renderer.h"

namespace varnel::tool {

// A .vst3 bundle, or the library inside one.
bool isVst3Path(const std::string& path);

// Opens a VST 3 bundle. Throws ToolError.
std::shared_ptr<host::Vst3Module> openVst3Plugin(const std::string& path);

// The program and parameter values of a request, checked against the
// plug-in (a program by number or name). Preset files are VST 2 files and are
// refused here. Throws ToolError.
PluginSettings resolveVst3Settings(std::shared_ptr<host::Vst3Module> module,
                                   const SettingsRequest& request);

class Vst3Processor : public BlockProcessor {
 public:
  // One channel uses the plug-in's mono arrangement. Applies the settings,
  // then settles on silence like the VST processor.
  Vst3Processor(std::shared_ptr<host::Vst3Module> module, float sampleRate, int channels,
                int blockSize, const PluginSettings& settings);
  void process(float** inputs, float** outputs, int frames) override;

 private:
  std::unique_ptr<host::Vst3Instance> instance_;
  int32_t channels_;
};

}  // namespace varnel::tool
