// Rendering through the CLAP build: varnel.clap as a BlockProcessor, set up
// through its parameters (the Program parameter and the seventeen values),
// for `varnel render --plugin varnel.clap`.
#pragma once

#include <memory>
#include <string>

#include "host/clap_host.h"
#include "tools/plugin_settings.h"
#include "tools/renderer.h"

namespace varnel::tool {

bool isClapPath(const std::string& path);

// Opens a .clap file. Throws ToolError.
std::shared_ptr<host::ClapLibrary> openClapPlugin(const std::string& path);

// The program and parameter values of a request, checked against the
// plug-in (a program by number or name). Preset files are VST files and are
// refused here. Throws ToolError.
PluginSettings resolveClapSettings(std::shared_ptr<host::ClapLibrary> library,
                                   const SettingsRequest& request);

class ClapProcessor : public BlockProcessor {
 public:
  // One channel uses the plug-in's mono layout. Applies the settings, then
  // settles on silence like the VST processor.
  ClapProcessor(std::shared_ptr<host::ClapLibrary> library, float sampleRate, int channels,
                int blockSize, const PluginSettings& settings);
  void process(float** inputs, float** outputs, int frames) override;

 private:
  std::unique_ptr<host::ClapInstance> instance_;
  uint32_t channels_;
};

}  // namespace varnel::tool
