// SPDX-License-Identifier: ISC
// Rendering through a build of another plug-in format (varnel.clap,
// Varnel.vst3) for `varnel render --plugin`: the plug-in as a
// BlockProcessor, set up through its parameters (the program parameter and
// the seventeen values). What the formats do alike is here; each format's
// file (clap_format.cpp, vst3_format.cpp) maps it to its SDK.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "tools/plugin_settings.h"
#include "tools/renderer.h"
#include "tools/tool_error.h"

namespace varnel::tool {

// One instance of the plug-in, through its format's SDK.
class FormatInstance {
 public:
  virtual ~FormatInstance() = default;
  // A program by number or name, if the plug-in knows it.
  virtual std::optional<int> programFromText(const std::string& text) const = 0;
  // These throw ToolError with the format's own words.
  virtual void useMono() = 0;
  virtual void queueProgram(int program) = 0;
  virtual void queueValue(int index, double normalized) = 0;
  // Activates the instance and hands it what was queued; false when it
  // refuses to start.
  virtual bool start(float sampleRate, int blockSize) = 0;
  // False when the plug-in reports a failure.
  virtual bool process(float** inputs, float** outputs, int channels, int frames) = 0;
};

// A loaded plug-in file: its format's name ("CLAP", "VST 3") for error
// texts, and what makes instances of it (throws ToolError; may run on
// several threads at once).
struct FormatPlugin {
  const char* name = "";
  std::function<std::unique_ptr<FormatInstance>()> create;
};

bool isClapPath(const std::string& path);
// A .vst3 bundle, or the library inside one.
bool isVst3Path(const std::string& path);

// Open a .clap file or a VST 3 bundle. Throw ToolError.
FormatPlugin openClapPlugin(const std::string& path);
FormatPlugin openVst3Plugin(const std::string& path);

// The program and parameter values of a request, checked against the
// plug-in (a program by number or name). Preset files are VST 2 files and
// are refused here. Throws ToolError.
PluginSettings resolveFormatSettings(const FormatPlugin& plugin, const SettingsRequest& request);

class FormatProcessor final : public BlockProcessor {
 public:
  // One channel uses the plug-in's mono layout. Applies the settings, then
  // settles on silence like the VST 2 processor.
  FormatProcessor(const FormatPlugin& plugin, float sampleRate, int channels, int blockSize,
                  const PluginSettings& settings);
  void process(float** inputs, float** outputs, int frames) override;

 private:
  const char* name_;
  std::unique_ptr<FormatInstance> instance_;
  int channels_;
};

// For the formats' files: loads `Module` from the absolute form of `path`
// and makes `Instance`s of it. `noun` ("file", "bundle") names what a
// missing path should have been.
template <class Instance, class Module>
FormatPlugin openFormatPlugin(const std::string& path, const char* name, const char* noun) {
  if (std::error_code error; !std::filesystem::exists(path, error))
    throw ToolError(path + ": no such plug-in " + noun);
  std::error_code absoluteError;
  std::string error;
  std::shared_ptr<Module> module =
      Module::open(std::filesystem::absolute(path, absoluteError).string(), &error);
  if (!module) throw ToolError(std::string("cannot load the ") + name + " plug-in: " + error);
  return {name, [module] { return std::make_unique<Instance>(module); }};
}

}  // namespace varnel::tool
