// SPDX-License-Identifier: ISC
// Names shared by the LV2 plug-in, its UI and the generator of the bundle's
// Turtle files: URIs and port indexes (the port symbols come from the
// parameter table). Symbols and indexes are what hosts save sessions and
// presets by, so they never change.
#pragma once

#include <cmath>

#include "params/lattice2_parameter_manager.h"
#include "params/varnel_parameters.h"

namespace varnel::lv2 {

inline constexpr const char* kStereoUri = "urn:quillon:varnel:stereo";
inline constexpr const char* kMonoUri = "urn:quillon:varnel:mono";
inline constexpr const char* kUiUri = "urn:quillon:varnel:ui";
inline constexpr const char* kPresetUriPrefix = "urn:quillon:varnel:preset:";
// Namespace of the state keys, message types and message properties.
#define VARNEL_LV2_NS "urn:quillon:varnel#"
inline constexpr const char* kNamespace = VARNEL_LV2_NS;

// State: the bank chunk (all twelve program records) and the current program.
inline constexpr const char* kBankKey = VARNEL_LV2_NS "bank";
inline constexpr const char* kProgramKey = VARNEL_LV2_NS "program";

// Messages between the plug-in and its UI (atom objects on the control and
// notify ports). The UI sends Learn (index), SetParameter (index, exact
// normalized value, sent with the port write of a knob move) and patch:Get
// (report everything); the plug-in reports ParameterChange (index, exact normalized
// value, value in the parameter's units) and Highlight (index of the
// outlined knob, -1 for none). Our own types rather than patch:Set, since the
// parameters are ports, not properties a host could set.
inline constexpr const char* kLearnType = VARNEL_LV2_NS "Learn";
inline constexpr const char* kSetParameterType = VARNEL_LV2_NS "SetParameter";
inline constexpr const char* kParameterChangeType = VARNEL_LV2_NS "ParameterChange";
inline constexpr const char* kHighlightType = VARNEL_LV2_NS "Highlight";
inline constexpr const char* kIndexKey = VARNEL_LV2_NS "index";            // atom:Int
inline constexpr const char* kNormalizedKey = VARNEL_LV2_NS "normalized";  // atom:Float
inline constexpr const char* kValueKey = VARNEL_LV2_NS "value";            // atom:Float

// Programs. The UI sends GetPrograms (report them all), SelectProgram
// (index: the program) and RenameProgram (index: the current program,
// name); the plug-in reports CurrentProgram (index) when the program
// changes, after every SelectProgram and on GetPrograms, always after the
// values it moved, and ProgramName (index, name) for every program on
// GetPrograms and after a restored state, for one after its rename. After a
// SelectProgram the UI writes the program's values to the control ports, so
// the host's port values follow; the plug-in takes those exact values as
// already applied.
inline constexpr const char* kGetProgramsType = VARNEL_LV2_NS "GetPrograms";
inline constexpr const char* kSelectProgramType = VARNEL_LV2_NS "SelectProgram";
inline constexpr const char* kRenameProgramType = VARNEL_LV2_NS "RenameProgram";
inline constexpr const char* kCurrentProgramType = VARNEL_LV2_NS "CurrentProgram";
inline constexpr const char* kProgramNameType = VARNEL_LV2_NS "ProgramName";
inline constexpr const char* kNameKey = VARNEL_LV2_NS "name";  // atom:String, at most 23 characters

inline constexpr int kNumParams = Lattice2ParameterManager::kNumParams;

// Port indexes: the seventeen controls first, in parameter order, so a
// control's port index is its parameter index.
struct PortLayout {
  int channels;  // 1: mono, 2: stereo
  int firstAudioIn() const { return kNumParams; }
  int firstAudioOut() const { return kNumParams + channels; }
  int control() const { return kNumParams + 2 * channels; }  // atom in: MIDI and UI messages
  int notify() const { return control() + 1; }               // atom out: reports to the UI
  // lv2:enabled: 1 processes, 0 is the host's bypass (crossfaded). Last, so
  // no port before it moved when it came.
  int enabled() const { return notify() + 1; }
  int count() const { return enabled() + 1; }
};

// What a control port holds for a normalized value: the value in the
// parameter's units, which the host shows, saves and automates, as the
// shortest decimal that still gives back exactly `normalized` ("-12", not
// "-12.0000076" for a typed -12), else the plain conversion. The UI writes
// it; the DSP knows it for its own values.
inline float portValueOf(int index, float normalized) {
  const Lattice2ParameterManager& params = Lattice2ParameterManager::shared();
  const float plain = params.normalizedToPlain(index, normalized);
  for (double step = 1.0; step >= 1e-6; step /= 10.0) {
    const auto rounded = static_cast<float>(std::round(plain / step) * step);
    if (params.plainToNormalized(index, rounded) == normalized) return rounded;
  }
  return plain;
}

// The stable symbol of parameter `index`: its port's lv2:symbol.
inline const char* parameterSymbol(int index) { return varnel::kParameters[index].symbol; }

}  // namespace varnel::lv2
