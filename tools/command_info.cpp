// varnel info: what a host sees of the plug-in.
#include <cstdio>
#include <ostream>

#include "tools/command_options.h"
#include "tools/commands.h"
#include "tools/plugin_locator.h"
#include "tools/preset_file.h"
#include "tools/renderer.h"
#include "tools/tool_error.h"

namespace varnel::tool {

namespace {

constexpr const char* kInfoHelp = R"(usage: varnel info [PLUGIN.so] [--plugin PATH]

Loads the plug-in as a host does and prints its identity, buses, flags,
capabilities, every parameter (name, label, display text, normalized value)
and its programs.
)";

const char* categoryName(VstInt32 category) {
  static const char* const names[] = {"unknown",     "effect",      "synth",   "analysis",
                                      "mastering",   "spacializer", "room fx", "surround fx",
                                      "restoration", "offline",     "shell",   "generator"};
  return category >= 0 && category < 12 ? names[category] : "unknown";
}

std::string flagNames(VstInt32 flags) {
  static const std::pair<VstInt32, const char*> known[] = {
      {effFlagsHasEditor, "editor"},
      {effFlagsCanReplacing, "replacing"},
      {effFlagsProgramChunks, "program chunks"},
      {effFlagsIsSynth, "synth"},
      {effFlagsNoSoundInStop, "no sound in stop"},
      {effFlagsCanDoubleReplacing, "double replacing"},
      {effFlagsHasClip | effFlagsHasVu | effFlagsCanMono, "deprecated flags"}};
  std::string text;
  for (const auto& [bit, name] : known)
    if (flags & bit) text += (text.empty() ? "" : ", ") + std::string(name);
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%x", static_cast<unsigned>(flags));
  return (text.empty() ? "none" : text) + " (" + hex + ")";
}

std::string canDoSummary(host::PluginInstance& plugin) {
  static const char* const questions[] = {"sendVstEvents",
                                          "sendVstMidiEvent",
                                          "receiveVstEvents",
                                          "receiveVstMidiEvent",
                                          "receiveVstTimeInfo",
                                          "offline",
                                          "midiProgramNames",
                                          "bypass",
                                          "plugAsChannelInsert",
                                          "plugAsSend",
                                          "mixDryWet",
                                          "noRealTime",
                                          "multipass",
                                          "metapass",
                                          "1in1out",
                                          "1in2out",
                                          "2in1out",
                                          "2in2out"};
  std::string yes, no;
  for (const char* question : questions) {
    const VstIntPtr answer = plugin.canDo(question);
    if (answer > 0) yes += (yes.empty() ? "" : ", ") + std::string(question);
    if (answer < 0) no += (no.empty() ? "" : ", ") + std::string(question);
  }
  return (yes.empty() ? "nothing asked" : yes) + (no.empty() ? "" : "; refuses " + no);
}

}  // namespace

int runInfo(const CommandContext& ctx, Arguments arguments) {
  const std::vector<OptionRule> rules = withCommonOptions({}, false);
  const ParsedArguments args = parseArguments(arguments, rules);
  if (args.has("--help")) {
    ctx.out << kInfoHelp;
    return 0;
  }
  if (args.positionals.size() > 1) throw UsageError("info takes at most one plug-in path");
  const std::string requested =
      args.positionals.empty() ? args.value("--plugin") : args.positionals.front();
  auto library = openPlugin(requested, ctx.executablePath);
  auto plugin = createInstance(library, 44100.0f, 2, 512);
  const AEffect& effect = *plugin->effect();

  std::ostream& out = ctx.out;
  char line[256];
  out << plugin->effectName() << "  (" << library->path() << ")\n";
  auto field = [&](const char* name, const std::string& value) {
    std::snprintf(line, sizeof line, "  %-14s %s\n", name, value.c_str());
    out << line;
  };
  field("vendor", plugin->vendorString());
  field("product", plugin->productString());
  field("version", std::to_string(plugin->vendorVersion()) + " (vendor), " +
                       std::to_string(effect.version) + " (plug-in), VST " +
                       std::to_string(plugin->dispatch(effGetVstVersion)));
  field("unique id", fourCCText(effect.uniqueID));
  field("category", categoryName(plugin->category()));
  field("buses", std::to_string(effect.numInputs) + " inputs, " +
                     std::to_string(effect.numOutputs) + " outputs");
  field("initial delay", std::to_string(effect.initialDelay) + " samples");
  field("flags", flagNames(effect.flags));
  field("can do", canDoSummary(*plugin));

  out << "\nParameters (" << plugin->numParams() << ")\n";
  std::snprintf(line, sizeof line, "  %3s  %-9s %-6s %-9s %s\n", "#", "name", "label", "display",
                "value");
  out << line;
  for (VstInt32 i = 0; i < plugin->numParams(); ++i) {
    std::snprintf(line, sizeof line, "  %3d  %-9s %-6s %-9s %.6f\n", i,
                  plugin->paramName(i).c_str(), plugin->paramLabel(i).c_str(),
                  plugin->paramDisplay(i).c_str(), static_cast<double>(plugin->getParameter(i)));
    out << line;
  }

  out << "\nPrograms (" << plugin->numPrograms() << ", current marked *)\n";
  const VstInt32 current = plugin->getProgram();
  for (VstInt32 i = 0; i < plugin->numPrograms(); ++i) {
    std::snprintf(line, sizeof line, "  %c%3d  %s\n", i == current ? '*' : ' ', i,
                  plugin->programNameIndexed(i).c_str());
    out << line;
  }
  return 0;
}

}  // namespace varnel::tool
