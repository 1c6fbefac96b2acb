// SPDX-License-Identifier: ISC
// Writes the bundle's Turtle files from the parameter table and the factory
// programs, so the ports and presets hosts read always match the effect:
//   varnel_lv2_ttl BUNDLE_DIR DSP_BINARY UI_BINARY
// (UI_BINARY empty: a build without the editor) writes manifest.ttl, varnel.ttl (plug-ins, ports,
// UI) and presets.ttl.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "lv2/inline_display.h"
#include "lv2/varnel_lv2_uris.h"
#include "plugin/factory_programs.h"
#include "varnel_version.h"

namespace {

using namespace varnel::lv2;
using Params = Lattice2ParameterManager;

// Shared by all three files. The idpy prefix is spliced from the same macro that names the
// inline-display URIs, so the two cannot drift apart.
constexpr const char* kPrefixes =
    "@prefix atom: <http://lv2plug.in/ns/ext/atom#> .\n"
    "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
    "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
    "@prefix idpy: <" VARNEL_INLINE_DISPLAY_NS
    "> .\n"
    "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
    "@prefix midi: <http://lv2plug.in/ns/ext/midi#> .\n"
    "@prefix opts: <http://lv2plug.in/ns/ext/options#> .\n"
    "@prefix patch: <http://lv2plug.in/ns/ext/patch#> .\n"
    "@prefix pg: <http://lv2plug.in/ns/ext/port-groups#> .\n"
    "@prefix owl: <http://www.w3.org/2002/07/owl#> .\n"
    "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
    "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
    "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
    "@prefix rsz: <http://lv2plug.in/ns/ext/resize-port#> .\n"
    "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
    "@prefix ui: <http://lv2plug.in/ns/extensions/ui#> .\n"
    "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
    "@prefix urid: <http://lv2plug.in/ns/ext/urid#> .\n"
    "@prefix xsd: <http://www.w3.org/2001/XMLSchema#> .\n\n";

// A float exactly as the effect's float, so a port default or preset value
// read back by a host converts to the same normalized value.
std::string number(float value) {
  char text[48];
  // Nine significant digits are enough for any float to read back as the same float.
  std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
  std::string s = text;
  // Turtle reads a bare "1" as an integer, so a dot is added. For example, 1.0f prints "1" and
  // becomes "1.0", while "0.25" and "1e+20" are left as they are.
  if (s.find_first_of(".eE") == std::string::npos) s += ".0";
  // -0.0f prints "-0", which becomes "-0.0" above and is written as "0.0".
  if (s == "-0.0") s = "0.0";
  return s;
}

std::string uri(const std::string& u) { return "<" + u + ">"; }

// The VST parameter name (at most eight characters), without the padding
// some of them carry.
std::string parameterName(const Params& params, int index) {
  char text[16] = {};
  params.getName(index, text, 8);
  std::string name = text;
  // A name that is all spaces ends up empty. The first erase clears it, and then find_last_not_of
  // gives npos, so npos + 1 is 0 and nothing more is erased.
  name.erase(0, name.find_first_not_of(' '));
  name.erase(name.find_last_not_of(' ') + 1);
  return name;
}

// The state keys a preset or a session holds, described for validators.
std::string stateProperties() {
  std::ostringstream out;
  // Declares the program and bank state keys. Only the program key gets a datatype (xsd:int),
  // because the bank is a structured value.
  out << uri(kProgramKey)
      << "\n  a rdf:Property , owl:DatatypeProperty ;\n  rdfs:label \"program\" ;\n"
         "  rdfs:comment \"The current program, 0 to 11.\" ;\n  rdfs:range xsd:int .\n\n"
      << uri(kBankKey)
      << "\n  a rdf:Property ;\n  rdfs:label \"bank\" ;\n"
         "  rdfs:comment \"All twelve programs: names, values and controller bindings.\" .\n\n";
  return out.str();
}

// Only LV2's own units: hosts that do not read a plug-in's custom unit show
// its name instead of its symbol. Gains and levels are decibels; Bandwidth
// has no unit, as in the VST build.
bool isDecibels(int index) { return std::strcmp(varnel::kParameters[index].unit, "dB") == 0; }

void controlPorts(std::ostream& out, const Params& params) {
  // One input control port per parameter, at indices 0 to kNumParams - 1, with its default taken
  // from factory program 0. The first entry opens the lv2:port list, and each entry ends with " ,"
  // because the audio and atom ports in plugin continue the same list.
  for (int i = 0; i < kNumParams; ++i) {
    out << (i == 0 ? "  lv2:port [\n" : "  [\n") << "    a lv2:InputPort , lv2:ControlPort ;\n"
        << "    lv2:index " << i << " ;\n"
        << "    lv2:symbol \"" << parameterSymbol(i) << "\" ;\n"
        << "    lv2:name \"" << parameterName(params, i) << "\" ;\n"
        << "    lv2:default " << number(kFactoryPrograms[0].plain[i]) << " ;\n"
        << "    lv2:minimum " << number(params.getMinimum(i)) << " ;\n"
        << "    lv2:maximum " << number(params.getMaximum(i));
    if (isDecibels(i)) out << " ;\n    units:unit units:db";
    out << "\n  ] ,\n";
  }
}

// The audio ports come in groups (stereo or mono, input and output), so
// hosts that read port groups name the buses instead of listing channels.
std::string groupUri(int channels, bool input) {
  // Two channels give the stereo group and any other count gives the mono one. For example, (2,
  // true) gives <kNamespace + "stereo_in">.
  return uri(std::string(kNamespace) + (channels == 2 ? "stereo_" : "mono_") +
             (input ? "in" : "out"));
}

void portGroups(std::ostream& out) {
  // Writes four groups: stereo in and out, then mono in and out. They are written once and shared
  // by both plug-ins.
  for (int channels : {2, 1})
    for (bool input : {true, false})
      out << groupUri(channels, input)
          << "\n  a pg:" << (channels == 2 ? "StereoGroup" : "MonoGroup")
          << " , pg:" << (input ? "InputGroup" : "OutputGroup") << " ;\n"
          << "  lv2:symbol \"" << (input ? "in" : "out") << "\" ;\n"
          << "  rdfs:label \"" << (input ? "Input" : "Output") << "\" .\n\n";
}

void audioPort(std::ostream& out, int index, bool input, const char* symbol, const char* name,
               int channels, const char* designation) {
  // Also ends with " ," because it is a middle entry of the port list.
  out << "  [\n    a lv2:" << (input ? "InputPort" : "OutputPort") << " , lv2:AudioPort ;\n"
      << "    lv2:index " << index << " ;\n    lv2:symbol \"" << symbol << "\" ;\n"
      << "    lv2:name \"" << name << "\" ;\n"
      << "    pg:group " << groupUri(channels, input) << " ;\n"
      << "    lv2:designation pg:" << designation << "\n  ] ,\n";
}

void plugin(std::ostream& out, const Params& params, const char* pluginUri, int channels,
            bool withUi) {
  // PortLayout supplies the indices of the audio, control, notify and enabled ports for this
  // channel count. The ports are written in this order: parameters, audio, control, notify,
  // enabled.
  const PortLayout layout{channels};
  out << uri(pluginUri) << "\n"
      << "  a lv2:Plugin , lv2:FilterPlugin , doap:Project ;\n"
      << "  doap:name \"" << (channels == 2 ? "Varnel" : "Varnel Mono") << "\" ;\n"
      << "  doap:maintainer [ foaf:name \"Quillon, Inc.\" ] ;\n"
      << "  lv2:minorVersion " << varnel::kLv2MinorVersion << " ;\n"
      << "  lv2:microVersion " << varnel::kLv2MicroVersion << " ;\n"
      << "  lv2:optionalFeature lv2:hardRTCapable , urid:map , idpy:queue_draw ;\n"
      << "  lv2:extensionData state:interface , idpy:interface ;\n"
      << "  pg:mainInput " << groupUri(channels, true) << " ;\n"
      << "  pg:mainOutput " << groupUri(channels, false) << " ;\n";
  // Only when a UI binary was given. Otherwise the plug-in would name a UI that manifest.ttl never
  // declares.
  if (withUi) out << "  ui:ui " << uri(kUiUri) << " ;\n";
  controlPorts(out, params);
  if (channels == 2) {
    audioPort(out, layout.firstAudioIn(), true, "in_l", "Left In", 2, "left");
    audioPort(out, layout.firstAudioIn() + 1, true, "in_r", "Right In", 2, "right");
    audioPort(out, layout.firstAudioOut(), false, "out_l", "Left Out", 2, "left");
    audioPort(out, layout.firstAudioOut() + 1, false, "out_r", "Right Out", 2, "right");
  } else {
    audioPort(out, layout.firstAudioIn(), true, "in", "In", 1, "center");
    audioPort(out, layout.firstAudioOut(), false, "out", "Out", 1, "center");
  }
  // These three ports close the list. The enabled port's final " ." ends the whole plug-in
  // statement, which is why every line before the ports ends with " ;". The notify output asks for
  // a buffer of at least 4096 bytes.
  out << "  [\n    a lv2:InputPort , atom:AtomPort ;\n"
      << "    atom:bufferType atom:Sequence ;\n"
      << "    atom:supports midi:MidiEvent , atom:Object ;\n"
      << "    lv2:designation lv2:control ;\n"
      << "    lv2:portProperty lv2:connectionOptional ;\n"
      << "    lv2:index " << layout.control() << " ;\n"
      << "    lv2:symbol \"control\" ;\n    lv2:name \"Control\"\n  ] ,\n"
      << "  [\n    a lv2:OutputPort , atom:AtomPort ;\n"
      << "    atom:bufferType atom:Sequence ;\n"
      << "    atom:supports atom:Object ;\n"
      << "    lv2:designation lv2:control ;\n"
      << "    lv2:portProperty lv2:connectionOptional ;\n"
      << "    rsz:minimumSize 4096 ;\n"
      << "    lv2:index " << layout.notify() << " ;\n"
      << "    lv2:symbol \"notify\" ;\n    lv2:name \"Notify\"\n  ] ,\n"
      << "  [\n    a lv2:InputPort , lv2:ControlPort ;\n"
      << "    lv2:designation lv2:enabled ;\n"
      << "    lv2:portProperty lv2:toggled , lv2:connectionOptional ;\n"
      << "    lv2:index " << layout.enabled() << " ;\n"
      << "    lv2:symbol \"enabled\" ;\n    lv2:name \"Enabled\" ;\n"
      << "    lv2:default 1 ;\n    lv2:minimum 0 ;\n    lv2:maximum 1\n  ] .\n\n";
}

void userInterface(std::ostream& out) {
  // Lists port notifications for the notify port of both plug-ins, so one UI serves both the
  // stereo and the mono plug-in.
  out << uri(kUiUri) << "\n"
      << "  a ui:X11UI ;\n"
      << "  lv2:requiredFeature ui:idleInterface , ui:parent , urid:map ;\n"
      << "  lv2:optionalFeature ui:resize , ui:touch , opts:options ;\n"
      << "  opts:supportedOption ui:scaleFactor ;\n"
      << "  lv2:extensionData ui:idleInterface ;\n"
      << "  ui:portNotification [\n    ui:plugin " << uri(kStereoUri)
      << " ;\n    lv2:symbol \"notify\" ;\n    ui:notifyType atom:Object\n  ] , [\n"
      << "    ui:plugin " << uri(kMonoUri)
      << " ;\n    lv2:symbol \"notify\" ;\n    ui:notifyType atom:Object\n  ] .\n";
}

// For example, program 3 gives kPresetUriPrefix followed by "3", the same URI that manifest and
// presets both write.
std::string presetUri(int program) { return kPresetUriPrefix + std::to_string(program); }

void presets(std::ostream& out) {
  // Writes the twelve factory programs. Each one applies to both plug-ins and sets every parameter
  // port by symbol, formatted by number as the port defaults are.
  for (int p = 0; p < 12; ++p) {
    const FactoryProgram& program = kFactoryPrograms[p];
    out << uri(presetUri(p)) << "\n  a pset:Preset ;\n"
        << "  lv2:appliesTo " << uri(kStereoUri) << " , " << uri(kMonoUri) << " ;\n"
        << "  rdfs:label \"" << program.name << "\" ;\n";
    for (int i = 0; i < kNumParams; ++i)
      out << "  lv2:port [ lv2:symbol \"" << parameterSymbol(i) << "\" ; pset:value "
          << number(program.plain[i]) << " ] ;\n";
    // Loading the preset also makes its program the current one, as
    // choosing a program does in a VST host.
    out << "  state:state [ " << uri(kProgramKey) << " " << p << " ] .\n\n";
  }
}

// Ardour's inline display has no vocabulary bundle a checker could read:
// its two terms are typed here.
std::string inlineDisplayTerms() {
  return "idpy:queue_draw a lv2:Feature .\nidpy:interface a lv2:ExtensionData .\n\n";
}

void manifest(std::ostream& out, const std::string& dspBinary, const std::string& uiBinary) {
  // The seeAlso paths are relative to the bundle directory the files are written into. The UI
  // entry is left out when uiBinary is empty.
  for (const char* pluginUri : {kStereoUri, kMonoUri})
    out << uri(pluginUri) << "\n  a lv2:Plugin ;\n  lv2:binary " << uri(dspBinary)
        << " ;\n  rdfs:seeAlso <varnel.ttl> .\n\n";
  if (!uiBinary.empty())
    out << uri(kUiUri) << "\n  a ui:X11UI ;\n  ui:binary " << uri(uiBinary)
        << " ;\n  rdfs:seeAlso <varnel.ttl> .\n\n";
  // Every preset is declared here as well, pointing at presets.ttl, so a host reading only the
  // manifest finds it.
  for (int p = 0; p < 12; ++p)
    out << uri(presetUri(p)) << "\n  a pset:Preset ;\n  lv2:appliesTo " << uri(kStereoUri) << " , "
        << uri(kMonoUri) << " ;\n  rdfs:seeAlso <presets.ttl> .\n\n";
}

bool writeFile(const std::string& path, const std::string& text) {
  // Truncates any earlier file. A failure to open, write or close leaves the stream failed, so the
  // check after close catches all three.
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << text;
  file.close();
  if (!file) std::cerr << "varnel_lv2_ttl: cannot write " << path << "\n";
  return static_cast<bool>(file);
}

}  // namespace

int main(int argc, char** argv) {
  // Exactly three arguments are required. An empty third argument still counts and means no UI.
  // Exit code 2 is a usage error and 1 is a write failure.
  if (argc != 4) {
    std::cerr << "usage: varnel_lv2_ttl BUNDLE_DIR DSP_BINARY UI_BINARY\n";
    return 2;
  }
  const std::string dir = argv[1];
  // Used only for parameter names, minimums and maximums.
  const Params params;

  std::ostringstream manifestText, pluginText, presetText;
  manifestText << kPrefixes;
  manifest(manifestText, argv[2], argv[3]);
  // The state key and inline-display declarations come first in varnel.ttl, ahead of the port
  // groups, the two plug-ins and the UI.
  pluginText << kPrefixes << stateProperties() << inlineDisplayTerms();
  portGroups(pluginText);
  // True for any non-empty UI argument. The same flag decides both ui:ui on each plug-in and the
  // UI description.
  const bool withUi = argv[3][0] != '\0';
  plugin(pluginText, params, kStereoUri, 2, withUi);
  plugin(pluginText, params, kMonoUri, 1, withUi);
  if (withUi) userInterface(pluginText);
  presetText << kPrefixes;
  presets(presetText);

  // Because of &&, a failed write stops here, so the later files are not written.
  const bool ok = writeFile(dir + "/manifest.ttl", manifestText.str()) &&
                  writeFile(dir + "/varnel.ttl", pluginText.str()) &&
                  writeFile(dir + "/presets.ttl", presetText.str());
  return ok ? 0 : 1;
}
