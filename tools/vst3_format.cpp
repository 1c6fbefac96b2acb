// SPDX-License-Identifier: ISC
// The VST 3 build under FormatProcessor: values arrive as the first points
// of a block of no frames once the plug-in has started, as hosts send
// parameter changes.
#include <cmath>
#include <filesystem>

#include "host/vst3_host.h"
#include "tools/format_processor.h"

namespace varnel::tool {

namespace {

// Makes the module's first audio class. The module is handed to the instance, and a plug-in
// without a controller is refused because values and programs go through its parameters.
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
bool vst3ProgramParameter(const host::Vst3Instance& instance, v3_param_info* program) {
  // The first parameter flagged V3_PARAM_PROGRAM_CHANGE wins, and its info is left in *program.
  for (int32_t i = 0; i < instance.parameterCount(); ++i)
    if (instance.parameterInfo(i, program) && (program->flags & V3_PARAM_PROGRAM_CHANGE))
      return true;
  return false;
}

class Vst3Format final : public FormatInstance {
 public:
  explicit Vst3Format(std::shared_ptr<host::Vst3Module> module)
      : instance_(createVst3(std::move(module))) {}

  std::optional<int> programFromText(const std::string& text) const override {
    v3_param_info program = {};
    double value = 0.0;
    if (!vst3ProgramParameter(*instance_, &program) ||
        !instance_->parameterFromText(program.param_id, text, &value))
      return std::nullopt;
    // Turns the normalized value back into a program index. With step_count 7, a value of 3/7 ≈
    // 0.43 rounds to program 3.
    return static_cast<int>(std::lround(value * program.step_count));
  }

  // One input and one output channel, as the mono measurement path needs.
  void useMono() override {
    if (!instance_->setLayout(1, 1))
      throw ToolError("the VST 3 plug-in offers no mono arrangement");
  }

  void queueProgram(int program) override {
    v3_param_info info = {};
    // A step count of at least 1 is required; it also keeps the division below from dividing by
    // zero.
    if (!vst3ProgramParameter(*instance_, &info) || info.step_count <= 0)
      throw ToolError("the VST 3 plug-in has no program parameter");
    // The inverse of programFromText: program 3 of step_count 7 queues 3/7 at offset 0.
    changes_.add(info.param_id, 0, static_cast<double>(program) / info.step_count);
  }

  // The index is used directly as the parameter id.
  void queueValue(int index, double normalized) override {
    changes_.add(static_cast<v3_param_id>(index), 0, normalized);
  }

  // The queued changes reach the plug-in only after it has started, as the first points of a block
  // with no frames and no buffers.
  bool start(float sampleRate, int blockSize) override {
    if (!instance_->start(sampleRate, blockSize)) return false;
    if (instance_->process(nullptr, 0, nullptr, 0, 0, &changes_) != V3_OK)
      throw ToolError("the VST 3 plug-in refused its settings");
    return true;
  }

  // Takes the same channel count for inputs and outputs.
  bool process(float** inputs, float** outputs, int channels, int frames) override {
    return instance_->process(inputs, channels, outputs, channels, frames) == V3_OK;
  }

 private:
  std::unique_ptr<host::Vst3Instance> instance_;
  // Collects the queued program and values until start sends them.
  host::Vst3ParamChanges changes_;
};

}  // namespace

// Matches the bundle itself or any file inside its Contents folder.
bool isVst3Path(const std::string& path) {
  const std::filesystem::path p(path);
  return p.extension() == ".vst3" || path.find(".vst3/Contents/") != std::string::npos;
}

// openFormatPlugin supplies the shared handling; "VST 3" and "bundle" are the words it uses for
// this format.
FormatPlugin openVst3Plugin(const std::string& path) {
  return openFormatPlugin<Vst3Format, host::Vst3Module>(path, "VST 3", "bundle");
}

}  // namespace varnel::tool
