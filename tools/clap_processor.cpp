#include "tools/clap_processor.h"

#include <filesystem>

#include "tools/tool_error.h"

namespace varnel::tool {

namespace {

std::unique_ptr<host::ClapInstance> createClap(std::shared_ptr<host::ClapLibrary> library) {
  std::string error;
  auto instance = host::ClapInstance::create(std::move(library), "", &error);
  if (!instance) throw ToolError(error);
  if (!instance->params()) throw ToolError("the CLAP plug-in has no parameters");
  return instance;
}

// The program parameter is the one named "Program" (Varnel's, after the
// seventeen values).
std::optional<clap_id> programParameter(const host::ClapInstance& instance) {
  for (uint32_t i = 0; i < instance.paramCount(); ++i)
    if (auto info = instance.paramInfo(i); info && std::string(info->name) == "Program")
      return info->id;
  return std::nullopt;
}

}  // namespace

bool isClapPath(const std::string& path) {
  return std::filesystem::path(path).extension() == ".clap";
}

std::shared_ptr<host::ClapLibrary> openClapPlugin(const std::string& path) {
  if (std::error_code error; !std::filesystem::exists(path, error))
    throw ToolError(path + ": no such plug-in file");
  std::error_code absoluteError;
  std::string error;
  auto library =
      host::ClapLibrary::open(std::filesystem::absolute(path, absoluteError).string(), &error);
  if (!library) throw ToolError("cannot load the CLAP plug-in: " + error);
  return library;
}

PluginSettings resolveClapSettings(std::shared_ptr<host::ClapLibrary> library,
                                   const SettingsRequest& request) {
  if (!request.presetPath.empty())
    throw ToolError(request.presetPath +
                    ": preset files are VST presets; render them through varnel.so");
  PluginSettings settings;
  settings.assignments = request.assignments;
  if (!request.program.empty()) {
    auto probe = createClap(std::move(library));
    const auto id = programParameter(*probe);
    const auto value = id ? probe->textValue(*id, request.program) : std::nullopt;
    if (!value) throw ToolError("unknown program '" + request.program + "' (0..11 or its name)");
    settings.program = static_cast<int>(*value);
  }
  return settings;
}

ClapProcessor::ClapProcessor(std::shared_ptr<host::ClapLibrary> library, float sampleRate,
                             int channels, int blockSize, const PluginSettings& settings)
    : instance_(createClap(std::move(library))), channels_(channels == 1 ? 1 : 2) {
  if (channels_ == 1) {
    const auto* config =
        instance_->extension<clap_plugin_audio_ports_config_t>(kClapExtAudioPortsConfig);
    // Layout 1 is Varnel's mono layout (one channel in, one out).
    if (!config || !config->select(instance_->plugin(), 1))
      throw ToolError("the CLAP plug-in offers no mono layout");
  }
  host::ClapEventList events;
  if (settings.program >= 0) {
    const auto id = programParameter(*instance_);
    if (!id) throw ToolError("the CLAP plug-in has no Program parameter");
    events.paramValue(0, *id, settings.program);
  }
  for (const ParameterAssignment& a : settings.assignments)
    events.paramValue(0, static_cast<clap_id>(a.index), a.normalized);
  instance_->flush(&events);
  if (!instance_->activate(sampleRate, 1, static_cast<uint32_t>(blockSize)) ||
      !instance_->startProcessing())
    throw ToolError("the CLAP plug-in refused to start at " + std::to_string(sampleRate) + " Hz");
  settle(*this, sampleRate, blockSize);
}

void ClapProcessor::process(float** inputs, float** outputs, int frames) {
  const clap_process_status status =
      instance_->process(inputs, channels_, outputs, channels_, static_cast<uint32_t>(frames));
  instance_->clearOutputEvents();
  if (status == CLAP_PROCESS_ERROR) throw ToolError("the CLAP plug-in failed to process a block");
}

}  // namespace varnel::tool
