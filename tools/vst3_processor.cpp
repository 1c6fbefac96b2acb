#include "tools/vst3_processor.h"

#include <cmath>
#include <filesystem>

#include "tools/tool_error.h"

namespace varnel::tool {

namespace {

std::unique_ptr<host::Vst3Instance> createVst3(std::shared_ptr<host::Vst3Module> module) {
  host::Vst3ClassInfo info;
  if (!module->firstAudioClass(&info)) throw ToolError("the VST 3 module has no audio effect");
  std::string error;
  auto instance = host::Vst3Instance::create(std::move(module), info.classId, &error);
  if (!instance) throw ToolError("cannot make the VST 3 plug-in: " + error);
  if (!instance->controller()) throw ToolError("the VST 3 plug-in has no parameters");
  return instance;
}

// The parameter flagged as the program selector, and its step count.
bool programParameter(const host::Vst3Instance& instance, v3_param_info* program) {
  for (int32_t i = 0; i < instance.parameterCount(); ++i)
    if (instance.parameterInfo(i, program) && (program->flags & V3_PARAM_PROGRAM_CHANGE))
      return true;
  return false;
}

}  // namespace

bool isVst3Path(const std::string& path) {
  const std::filesystem::path p(path);
  return p.extension() == ".vst3" || path.find(".vst3/Contents/") != std::string::npos;
}

std::shared_ptr<host::Vst3Module> openVst3Plugin(const std::string& path) {
  if (std::error_code error; !std::filesystem::exists(path, error))
    throw ToolError(path + ": no such plug-in bundle");
  std::error_code absoluteError;
  std::string error;
  auto module =
      host::Vst3Module::open(std::filesystem::absolute(path, absoluteError).string(), &error);
  if (!module) throw ToolError("cannot load the VST 3 plug-in: " + error);
  return module;
}

PluginSettings resolveVst3Settings(std::shared_ptr<host::Vst3Module> module,
                                   const SettingsRequest& request) {
  if (!request.presetPath.empty())
    throw ToolError(request.presetPath +
                    ": preset files are VST presets; render them through varnel.so");
  PluginSettings settings;
  settings.assignments = request.assignments;
  if (!request.program.empty()) {
    auto probe = createVst3(std::move(module));
    v3_param_info program = {};
    double value = 0.0;
    if (!programParameter(*probe, &program) ||
        !probe->parameterFromText(program.param_id, request.program, &value))
      throw ToolError("unknown program '" + request.program + "' (0..11 or its name)");
    settings.program = static_cast<int>(std::lround(value * program.step_count));
  }
  return settings;
}

Vst3Processor::Vst3Processor(std::shared_ptr<host::Vst3Module> module, float sampleRate,
                             int channels, int blockSize, const PluginSettings& settings)
    : instance_(createVst3(std::move(module))), channels_(channels == 1 ? 1 : 2) {
  if (channels_ == 1 && !instance_->setLayout(1, 1))
    throw ToolError("the VST 3 plug-in offers no mono arrangement");
  if (!instance_->start(sampleRate, blockSize))
    throw ToolError("the VST 3 plug-in refused to start at " + std::to_string(sampleRate) + " Hz");
  // The settings arrive as the first points of a block of no frames, as
  // hosts send parameter changes.
  host::Vst3ParamChanges changes;
  if (settings.program >= 0) {
    v3_param_info program = {};
    if (!programParameter(*instance_, &program) || program.step_count <= 0)
      throw ToolError("the VST 3 plug-in has no program parameter");
    changes.add(program.param_id, 0, static_cast<double>(settings.program) / program.step_count);
  }
  for (const ParameterAssignment& a : settings.assignments)
    changes.add(static_cast<v3_param_id>(a.index), 0, a.normalized);
  if (instance_->process(nullptr, 0, nullptr, 0, 0, &changes) != V3_OK)
    throw ToolError("the VST 3 plug-in refused its settings");
  settle(*this, sampleRate, blockSize);
}

void Vst3Processor::process(float** inputs, float** outputs, int frames) {
  if (instance_->process(inputs, channels_, outputs, channels_, frames) != V3_OK)
    throw ToolError("the VST 3 plug-in failed to process a block");
}

}  // namespace varnel::tool
