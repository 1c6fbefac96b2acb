// SPDX-License-Identifier: ISC
#include "tools/format_processor.h"

namespace varnel::tool {

// A preset path is refused before any instance is made. A program text is resolved through a
// throwaway instance; the assignments are copied unchanged.
PluginSettings resolveFormatSettings(const FormatPlugin& plugin, const SettingsRequest& request) {
  if (!request.presetPath.empty())
    throw ToolError(request.presetPath +
                    ": preset files are VST presets; render them through varnel.so");
  PluginSettings settings;
  settings.assignments = request.assignments;
  if (!request.program.empty()) {
    const std::optional<int> program = plugin.create()->programFromText(request.program);
    if (!program) throw ToolError("unknown program '" + request.program + "' (0..11 or its name)");
    settings.program = *program;
  }
  return settings;
}

FormatProcessor::FormatProcessor(const FormatPlugin& plugin, float sampleRate, int channels,
                                 int blockSize, const PluginSettings& settings)
    : name_(plugin.name), instance_(plugin.create()), channels_(channels == 1 ? 1 : 2) {
  // Mono is chosen before anything is queued or started, since start activates the instance.
  if (channels_ == 1) instance_->useMono();
  // The program is queued before the values, so --set values come after it, as the help text
  // orders them.
  if (settings.program >= 0) instance_->queueProgram(settings.program);
  for (const ParameterAssignment& a : settings.assignments)
    instance_->queueValue(a.index, a.normalized);
  if (!instance_->start(sampleRate, blockSize))
    throw ToolError(std::string("the ") + name_ + " plug-in refused to start at " +
                    std::to_string(sampleRate) + " Hz");
  settle(*this, sampleRate, blockSize);
}

void FormatProcessor::process(float** inputs, float** outputs, int frames) {
  // channels_ is passed so a mono instance receives one channel.
  if (!instance_->process(inputs, outputs, channels_, frames))
    throw ToolError(std::string("the ") + name_ + " plug-in failed to process a block");
}

}  // namespace varnel::tool
