// SPDX-License-Identifier: ISC
// The CLAP build under FormatProcessor: values reach the plug-in by a flush
// before it is activated.
#include <filesystem>

#include "host/clap_host.h"
#include "tools/format_processor.h"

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
std::optional<clap_id> clapProgramParameter(const host::ClapInstance& instance) {
  for (uint32_t i = 0; i < instance.paramCount(); ++i)
    if (auto info = instance.paramInfo(i); info && std::string(info->name) == "Program")
      return info->id;
  return std::nullopt;
}

class ClapFormat final : public FormatInstance {
 public:
  explicit ClapFormat(std::shared_ptr<host::ClapLibrary> library)
      : instance_(createClap(std::move(library))) {}

  std::optional<int> programFromText(const std::string& text) const override {
    const auto id = clapProgramParameter(*instance_);
    const auto value = id ? instance_->textValue(*id, text) : std::nullopt;
    return value ? std::optional<int>(static_cast<int>(*value)) : std::nullopt;
  }

  void useMono() override {
    const auto* config =
        instance_->extension<clap_plugin_audio_ports_config_t>(kClapExtAudioPortsConfig);
    // Layout 1 is Varnel's mono layout (one channel in, one out).
    if (!config || !config->select(instance_->plugin(), 1))
      throw ToolError("the CLAP plug-in offers no mono layout");
  }

  void queueProgram(int program) override {
    const auto id = clapProgramParameter(*instance_);
    if (!id) throw ToolError("the CLAP plug-in has no Program parameter");
    events_.paramValue(0, *id, program);
  }

  void queueValue(int index, double normalized) override {
    events_.paramValue(0, static_cast<clap_id>(index), normalized);
  }

  bool start(float sampleRate, int blockSize) override {
    instance_->flush(&events_);
    return instance_->activate(sampleRate, 1, static_cast<uint32_t>(blockSize)) &&
           instance_->startProcessing();
  }

  bool process(float** inputs, float** outputs, int channels, int frames) override {
    const auto count = static_cast<uint32_t>(channels);
    const clap_process_status status =
        instance_->process(inputs, count, outputs, count, static_cast<uint32_t>(frames));
    instance_->clearOutputEvents();
    return status != CLAP_PROCESS_ERROR;
  }

 private:
  std::unique_ptr<host::ClapInstance> instance_;
  host::ClapEventList events_;
};

}  // namespace

bool isClapPath(const std::string& path) {
  return std::filesystem::path(path).extension() == ".clap";
}

FormatPlugin openClapPlugin(const std::string& path) {
  return openFormatPlugin<ClapFormat, host::ClapLibrary>(path, "CLAP", "file");
}

}  // namespace varnel::tool
