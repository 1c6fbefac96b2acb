// SPDX-License-Identifier: ISC
// varnel preset: VST 2 preset files (.fxp one program, .fxb the bank).
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <ostream>

#include "formats/program_files.h"
#include "tools/command_options.h"
#include "tools/commands.h"
#include "tools/output_file.h"
#include "tools/plugin_locator.h"
#include "tools/renderer.h"
#include "tools/tool_error.h"

namespace varnel::tool {

namespace {

// Saves, shows and loads VST 2 preset files. runPreset dispatches on the first positional word.
// save applies the settings request to a fresh instance and writes that instance's chunk as a
// program or bank file, chosen by extension, either to the given path or, with --user, into the
// user's preset folder. show and load read a file and apply it to a fresh instance, then print one
// program or, for show on a bank, every program in turn. Every instance here is created at 44100
// Hz, stereo, with 512-frame blocks.
constexpr const char* kPresetHelp =
    R"(usage: varnel preset save OUT.fxp [--program N|NAME] [--preset IN] [--set ...]
       varnel preset save OUT.fxb [--program N|NAME] [--preset IN] [--set ...]
       varnel preset save --user NAME [--program N|NAME] [--preset IN] [--set ...]
       varnel preset show FILE
       varnel preset load FILE [--program N|NAME]

VST 2 preset files with Varnel's opaque chunks ('FPCh' programs, 'FBCh'
banks; fxID 'VRNL'), as hosts save and load them. Files with one float per
parameter ('FxCk', 'FxBk') are read too.

  save   writes the plug-in's state after the settings: .fxp the current
         program (--program picks it), .fxb the bank of twelve programs
         (--set changes the current program inside the bank)
  show   prints the program names and every parameter's display value
  load   checks the file, loads it into the plug-in and prints the program
         a render with --preset FILE would use

options:
  --user NAME        save the program, named NAME, as NAME.fxp in your preset
                     folder, $XDG_DATA_HOME/varnel/presets (by default
                     ~/.local/share/varnel/presets, made when missing), where
                     the CLAP build offers it in the host's preset browser
  --program N|NAME, --set NAME=VALUE, --set-normalized NAME=V, --preset FILE
         as for render (see varnel render --help)
  --plugin PATH      the plug-in to use
)";

// The extension includes its dot and is lowercased, so "Bank.FXB" gives ".fxb"; a path without one
// gives "".
std::string lowerExtension(const std::string& path) {
  std::string ext = std::filesystem::path(path).extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext;
}

// The current program's 17 values as "name display label", four to a line.
void printProgram(std::ostream& out, host::PluginInstance& plugin) {
  char line[96];
  std::snprintf(line, sizeof line, "program %d: %s\n", plugin.getProgram(),
                plugin.programName().c_str());
  out << line;
  for (VstInt32 i = 0; i < plugin.numParams(); ++i) {
    // The first entry on a line gets two leading spaces, later ones three. A newline follows every
    // fourth parameter and the last, so 17 parameters give four lines of four and one line of one.
    std::snprintf(line, sizeof line, "%s%-8s %6s %-2s", i % 4 == 0 ? "  " : "   ",
                  plugin.paramName(i).c_str(), plugin.paramDisplay(i).c_str(),
                  plugin.paramLabel(i).c_str());
    out << line << (i % 4 == 3 || i + 1 == plugin.numParams() ? "\n" : "");
  }
}

std::string kindText(const PresetFile& preset) {
  const bool bank = preset.kind == PresetFile::Kind::Bank;
  // Opaque files show the chunk form ('FPCh', 'FBCh'), the others the float-per-parameter form;
  // only banks add their program count.
  std::string text = bank ? (preset.opaque ? "bank ('FBCh'" : "bank ('FxBk'")
                          : (preset.opaque ? "program ('FPCh'" : "program ('FxCk'");
  text += ", format " + std::to_string(preset.formatVersion) + ", fxID 'VRNL', fxVersion " +
          std::to_string(preset.fxVersion);
  text += bank ? ", " + std::to_string(preset.count) + " programs)" : ")";
  return text;
}

// The program's name --user NAME gives: NAME without a .fxp extension.
std::string userProgramName(std::string name) {
  // Only kNone lets the name through; both problems become a UsageError that quotes the name
  // given.
  switch (formats::userProgramStem(name)) {
    case formats::ProgramNameProblem::kNotAFileName:
      throw UsageError("--user takes a name for the program file, without a folder: '" + name +
                       "'");
    case formats::ProgramNameProblem::kBank:
      throw UsageError(name + ": your preset folder holds programs (.fxp), not banks");
    case formats::ProgramNameProblem::kNone:
      break;
  }
  return name;
}

// Its file: NAME.fxp in the user's preset folder.
std::string userProgramPath(const std::string& name) {
  const std::string path = formats::userProgramPath(name);
  // An empty path is how formats::userProgramPath reports that no folder could be worked out.
  if (path.empty())
    throw ToolError("no preset folder: neither XDG_DATA_HOME nor HOME is an absolute path");
  return path;
}

int save(const CommandContext& ctx, const ParsedArguments& args) {
  const bool user = args.has("--user");
  // With --user the only positional is "save" itself; otherwise it is "save" and the output path.
  if (user && args.positionals.size() != 1)
    throw UsageError("preset save --user takes the program's name instead of an output file");
  if (!user && args.positionals.size() != 2) throw UsageError("preset save takes one output file");
  // The name is checked before any path is built from it.
  const std::string userName = user ? userProgramName(args.value("--user")) : "";
  const std::string output = user ? userProgramPath(userName) : args.positionals[1];
  // The extension alone decides between a program file and a bank.
  const std::string ext = lowerExtension(output);
  if (ext != ".fxp" && ext != ".fxb")
    throw UsageError(output + ": name the file .fxp (one program) or .fxb (the bank)");
  if (args.has("--preset")) refuseToOverwrite(args.value("--preset"), output);

  const ParameterTable table;
  const SettingsRequest request = settingsFromArguments(args, table);
  auto library = openPlugin(args.value("--plugin"), ctx.executablePath);
  auto plugin = createInstance(library, 44100.0f, 2, 512);
  // The returned settings are not needed; resolving them is done for its effect on the instance,
  // whose state is what gets saved.
  resolveSettings(*plugin, request);
  // The browser lists a program file by the name it stores: the one given.
  if (user) plugin->setProgramName(userName);

  const bool bank = ext == ".fxb";
  const std::vector<uint8_t> chunk = plugin->getChunk(!bank);
  // An empty chunk is refused before any file is created.
  if (chunk.empty()) throw ToolError("the plug-in handed out no chunk");
  // The plug-in's own version is handed to both encoders.
  const VstInt32 version = plugin->effect()->version;
  const std::vector<uint8_t> bytes =
      bank ? encodeBankFile(version, plugin->numPrograms(), chunk)
           : encodeProgramFile(version, plugin->numParams(), plugin->programName(), chunk);
  if (user) {
    // The folder is made on the first save into it.
    std::string error;
    if (!formats::makeFolder(std::filesystem::path(output).parent_path().string(), &error))
      throw ToolError(error);
  }
  OutputFile file(output);
  file.write(bytes.data(), bytes.size());
  file.commit();
  // Program and name are read back from the instance, so with --user they show the name just set.
  ctx.out << output << ": "
          << (bank
                  ? "bank of " + std::to_string(plugin->numPrograms()) + " programs"
                  : "program " + std::to_string(plugin->getProgram()) + " " + plugin->programName())
          << ", " << bytes.size() << " bytes\n";
  return 0;
}

int show(const CommandContext& ctx, const ParsedArguments& args, bool load) {
  if (args.positionals.size() != 2) throw UsageError("preset show/load takes one preset file");
  const std::string path = args.positionals[1];
  // The file is read before the plug-in is opened, so a bad file fails without loading anything.
  const PresetFile preset = readPresetFile(path);
  auto library = openPlugin(args.value("--plugin"), ctx.executablePath);
  auto plugin = createInstance(library, 44100.0f, 2, 512);
  applyPreset(*plugin, preset, path);
  const bool bank = preset.kind == PresetFile::Kind::Bank;
  ctx.out << path << ": Varnel " << kindText(preset) << "\n";

  if (load) {
    // For load, --program picks a program only after the preset has been applied.
    if (args.has("--program")) plugin->setProgram(findProgram(*plugin, args.value("--program")));
    ctx.out << "loaded" << (bank ? "; the current program is" : " into the current program")
            << "\n";
    printProgram(ctx.out, *plugin);
    return 0;
  }
  if (!bank) {
    printProgram(ctx.out, *plugin);
    return 0;
  }
  // A bank is shown by switching the instance to each program in turn and printing its values.
  for (VstInt32 i = 0; i < plugin->numPrograms(); ++i) {
    plugin->setProgram(i);
    printProgram(ctx.out, *plugin);
  }
  return 0;
}

}  // namespace

int runPreset(const CommandContext& ctx, Arguments arguments) {
  // True admits --program, --set and --preset for save; show and load refuse them below.
  const std::vector<OptionRule> rules = withCommonOptions({{"--user", true}}, true);
  const ParsedArguments args = parseArguments(arguments, rules);
  if (args.has("--help")) {
    ctx.out << kPresetHelp;
    return 0;
  }
  if (args.positionals.empty()) throw UsageError("preset needs an action: save, show or load");
  const std::string& action = args.positionals.front();
  if (action == "save") return save(ctx, args);
  if (action == "show" || action == "load") {
    // --plugin stays allowed for both actions; load may also take --program, show nothing else.
    if (args.has("--set") || args.has("--set-normalized") || args.has("--preset") ||
        args.has("--user") || (action == "show" && args.has("--program")))
      throw UsageError("preset " + action + " takes only the preset file" +
                       (action == "load" ? " and --program" : ""));
    return show(ctx, args, action == "load");
  }
  throw UsageError("unknown preset action '" + action + "' (save, show or load)");
}

}  // namespace varnel::tool
