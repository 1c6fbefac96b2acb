// SPDX-License-Identifier: ISC
// varnel info: what a host sees of the plug-in.
#include <cstdio>
#include <filesystem>
#include <map>
#include <ostream>

#include "host/clap_host.h"
#include "tools/command_options.h"
#include "tools/commands.h"
#include "tools/format_processor.h"
#include "tools/plugin_locator.h"
#include "tools/preset_file.h"
#include "tools/renderer.h"
#include "tools/tool_error.h"

namespace varnel::tool {

namespace {

// Prints what a host sees of the plug-in. runInfo parses arguments and, for a .clap path, hands
// off to printClapInfo, which loads the library, creates and activates an instance at 44100 Hz and
// lists its identity, tail, parameters and remote-control pages. Any other path is opened as a VST
// 2 plug-in, and an instance at 44100 Hz, stereo, with 512-frame blocks has its AEffect fields,
// flags, canDo answers, parameters and programs printed. The helpers above runInfo turn raw VST
// values into text. Every line is formatted with snprintf into a fixed buffer, so overlong text is
// cut short rather than written past the buffer.
constexpr const char* kInfoHelp = R"(usage: varnel info [PLUGIN.so|PLUGIN.clap] [--plugin PATH]

Loads the plug-in as a host does and prints its identity, buses, flags,
capabilities, every parameter (name, label, display text, normalized value)
and its programs.

For a .clap file it prints what a CLAP host sees: the identity, the tail at
44100 Hz, every parameter (id, name, module, value and its text) and the
controller pages hosts map onto a controller's eight knobs.
)";

// The table has twelve entries, indexed by category number; anything outside 0..11 falls back to
// "unknown" and never reads past the table.
const char* categoryName(VstInt32 category) {
  static const char* const names[] = {"unknown",     "effect",      "synth",   "analysis",
                                      "mastering",   "spacializer", "room fx", "surround fx",
                                      "restoration", "offline",     "shell",   "generator"};
  // The range check keeps the index inside the table; a negative or too-large category prints
  // "unknown".
  return category >= 0 && category < 12 ? names[category] : "unknown";
}

// Lists the name of every known bit that is set, comma-separated, then the raw value in hex; flags
// 0 give "none (0x0)". The last table entry masks three deprecated bits together, so any one of
// them adds "deprecated flags" once.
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

// Asks canDo once per string. Positive answers go to the first list, negative ones to the
// "refuses" list, and zero answers appear in neither. With no positive answer the text starts
// "nothing asked".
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

// Joins a null-terminated array of C strings with ", "; a null array or an empty one gives an
// empty string.
std::string joined(const char* const* items) {
  std::string text;
  for (; items && *items; ++items) text += (text.empty() ? "" : ", ") + std::string(*items);
  return text;
}

// What a CLAP host sees of a .clap file, at the rate the VST 2 listing uses.
void printClapInfo(std::ostream& out, const std::string& path) {
  constexpr double kRate = 44100.0;
  // The error_code overload does not throw, and a failed check counts as missing, so both cases
  // give the same plain message.
  if (std::error_code error; !std::filesystem::exists(path, error))
    throw ToolError(path + ": no such plug-in file");
  std::error_code absoluteError;
  const std::string absolute = std::filesystem::absolute(path, absoluteError).string();
  std::string error;
  auto library = host::ClapLibrary::open(absolute, &error);
  if (!library) throw ToolError("cannot load the CLAP plug-in: " + error);
  auto clap = host::ClapInstance::create(library, "", &error);
  if (!clap) throw ToolError(error);
  // The instance is activated at kRate before the tail is queried, so the tail printed is the one
  // for 44100 Hz.
  if (!clap->activate(kRate)) throw ToolError("the CLAP plug-in refuses to start at 44100 Hz");
  const clap_plugin_descriptor_t& d = *clap->descriptor();

  char line[2048];  // room for the longest name and module a host may be given
  out << (d.name ? d.name : "") << "  (" << library->path() << ")\n";
  auto field = [&](const char* name, const std::string& value) {
    std::snprintf(line, sizeof line, "  %-14s %s\n", name, value.c_str());
    out << line;
  };
  // Descriptor strings may be null; text turns a null into an empty string before it reaches the
  // std::string concatenations and snprintf.
  const auto text = [](const char* s) { return std::string(s ? s : ""); };
  field("id", text(d.id));
  field("vendor", text(d.vendor));
  field("version", text(d.version) + " (CLAP " + std::to_string(d.clap_version.major) + "." +
                       std::to_string(d.clap_version.minor) + "." +
                       std::to_string(d.clap_version.revision) + ")");
  field("features", joined(d.features));
  const auto tail = clap->tailSamples();
  field("tail", tail ? std::to_string(*tail) + " samples at 44100 Hz" : "not reported");

  // Filled while listing parameters so the controller pages below can print a name for each id; an
  // id not listed here prints "(no such parameter)".
  std::map<clap_id, std::string> nameOf;
  out << "\nParameters (" << clap->paramCount() << ")\n";
  std::snprintf(line, sizeof line, "  %3s  %-15s %-6s %-9s %s\n", "id", "name", "module", "value",
                "text");
  out << line;
  for (uint32_t i = 0; i < clap->paramCount(); ++i) {
    const auto info = clap->paramInfo(i);
    // An index whose info cannot be read is skipped, which also leaves its id out of nameOf.
    if (!info) continue;
    nameOf[info->id] = info->name;
    // A value that cannot be read prints as 0 and is also the value whose text is asked for.
    const double value = clap->paramValue(info->id).value_or(0.0);
    std::snprintf(line, sizeof line, "  %3u  %-15s %-6s %-9.6f %s\n", info->id, info->name,
                  info->module, value, clap->valueText(info->id, value).value_or("").c_str());
    out << line;
  }

  const auto pages = clap->remoteControlPages();
  out << "\nController pages (" << pages.size() << ", eight knobs each)\n";
  for (const clap_remote_controls_page_t& page : pages) {
    std::snprintf(line, sizeof line, "  page %u  %s / %s%s\n", page.page_id, page.section_name,
                  page.page_name, page.is_for_preset ? "  (this preset's)" : "");
    out << line;
    // Every page has kClapRemoteControlsCount slots, numbered from 1 for display; a slot holding
    // CLAP_INVALID_ID is empty and prints a dash.
    for (uint32_t knob = 0; knob < kClapRemoteControlsCount; ++knob) {
      const clap_id id = page.param_ids[knob];
      if (id == CLAP_INVALID_ID) {
        std::snprintf(line, sizeof line, "    %u  -\n", knob + 1);
      } else {
        const auto named = nameOf.find(id);
        std::snprintf(line, sizeof line, "    %u  %-3u %s\n", knob + 1, id,
                      named == nameOf.end() ? "(no such parameter)" : named->second.c_str());
      }
      out << line;
    }
  }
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
  // A positional path takes precedence over --plugin; with neither, the empty --plugin value is
  // passed on.
  const std::string requested =
      args.positionals.empty() ? args.value("--plugin") : args.positionals.front();
  // A .clap path never reaches the VST 2 listing below.
  if (isClapPath(requested)) {
    printClapInfo(ctx.out, requested);
    return 0;
  }
  auto library = openPlugin(requested, ctx.executablePath);
  // A fixed 44100 Hz, stereo, 512-frame instance; the parameter values and current program printed
  // are that fresh instance's state.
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
  // Read once, so the star marks the program that was current when the listing started.
  const VstInt32 current = plugin->getProgram();
  for (VstInt32 i = 0; i < plugin->numPrograms(); ++i) {
    std::snprintf(line, sizeof line, "  %c%3d  %s\n", i == current ? '*' : ' ', i,
                  plugin->programNameIndexed(i).c_str());
    out << line;
  }
  return 0;
}

}  // namespace varnel::tool
