// SPDX-License-Identifier: ISC
// Programs between the LV2 UI's controller and the DSP, wired as a host
// wires them: the UI's port writes become the DSP's control ports, its
// messages the DSP's control sequence, the DSP's reports the UI's port
// events. A program chosen in the UI switches the DSP, which reports it;
// the UI then writes the program's values to the ports, and the DSP keeps
// them exactly. Names travel both ways; a user's program loads as knob
// gestures; malformed messages and reports change nothing.
#include <gtest/gtest.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "formats/editor_programs.h"
#include "host/lv2_host.h"
#include "lv2/varnel_lv2_ui.h"
#include "params/lattice2_parameter_manager.h"
#include "plugin/effect.h"
#include "plugin/lattice2_program.h"
#include "tests/support/temporary_data_home.h"
#include "tests/support/user_program_file.h"

namespace varnel::test {
namespace {

using lv2test::Instance;

const lv2test::Library& dspLibrary() {
  static lv2test::Library library(VARNEL_LV2_PATH);
  return library;
}

// What the UI told the host of a control port.
struct PortTalk {
  enum Kind { kGrab, kWrite, kRelease } kind;
  int port;
  float plain = 0.0f;
  bool operator==(const PortTalk&) const = default;
};

float plainOf(int index, float normalized) { return varnel::lv2::portValueOf(index, normalized); }

// The DSP, the UI and the host between them. The DSP's atom ports are
// buffers of the pair's own, so the UI's messages reach it as they are.
class Lv2Pair {
 public:
  static constexpr uint32_t kCapacity = 8192;

  Lv2Pair() : dsp(dspLibrary().descriptor(lv2::kStereoUri), 44100.0, 2, true, false) {
    reopenUi();
    const LV2_Descriptor* descriptor = dspLibrary().descriptor(lv2::kStereoUri);
    descriptor->connect_port(dsp.handle(), dsp.layout().control(), control.data());
    descriptor->connect_port(dsp.handle(), dsp.layout().notify(), notify.data());
    eventTransfer = dsp.urids.map(LV2_ATOM__eventTransfer);
    sequenceType = dsp.urids.map(LV2_ATOM__Sequence);
    lv2_atom_forge_init(&forge, dsp.urids.mapData());
    for (int i = 0; i < lv2::kNumParams; ++i) dsp.controls[i] = kFactoryPrograms[0].plain[i];
    clearControl();
    run();
    talk.clear();
  }

  // The host closes the UI and makes a new one.
  void reopenUi() {
    ui.reset();
    ui = std::make_unique<lv2::VarnelLv2Ui>(2, &Lv2Pair::write, this, dsp.urids.mapData(), &touch,
                                            nullptr);
  }

  // One block: the UI's messages in, the DSP's reports out to the UI
  // (counted in `reports`).
  void run() {
    auto* reports = reinterpret_cast<LV2_Atom_Sequence*>(notify.data());
    reports->atom.type = sequenceType;
    reports->atom.size = kCapacity - sizeof(LV2_Atom);
    float silence[64] = {}, left[64], right[64];
    float* ins[2] = {silence, silence};
    float* outs[2] = {left, right};
    dsp.run(ins, outs, 64);
    clearControl();
    this->reports = 0;
    LV2_ATOM_SEQUENCE_FOREACH(reports, event) {
      ++this->reports;
      ui->portEvent(static_cast<uint32_t>(dsp.layout().notify()), lv2_atom_total_size(&event->body),
                    eventTransfer, &event->body);
    }
  }

  // Appends an atom to the next block's control sequence, as a host queues
  // what the UI wrote to the control port.
  void toDsp(const LV2_Atom* atom) {
    alignas(8) uint8_t event[512] = {};
    ASSERT_LE(sizeof(LV2_Atom_Event) + atom->size, sizeof event);
    std::memcpy(event + sizeof(int64_t), atom, lv2_atom_total_size(atom));
    ASSERT_TRUE(lv2_atom_sequence_append_event(reinterpret_cast<LV2_Atom_Sequence*>(control.data()),
                                               kCapacity,
                                               reinterpret_cast<const LV2_Atom_Event*>(event)));
  }

  // The DSP's saved programs and current program.
  std::vector<Lattice2Program> bank() {
    const lv2test::SavedState state = dsp.save();
    const auto& bytes = state.at(dsp.urids.map(lv2::kBankKey)).bytes;
    std::vector<Lattice2Program> programs(Effect::kProgramCount);
    std::memcpy(programs.data(), bytes.data(), bytes.size());
    return programs;
  }
  int program() {
    const lv2test::SavedState state = dsp.save();
    int32_t program = -1;
    std::memcpy(&program, state.at(dsp.urids.map(lv2::kProgramKey)).bytes.data(), 4);
    return program;
  }

  Instance dsp;
  std::vector<PortTalk> talk;
  LV2UI_Touch touch{&talk, [](LV2UI_Feature_Handle handle, uint32_t port, bool grabbed) {
                      static_cast<std::vector<PortTalk>*>(handle)->push_back(
                          {grabbed ? PortTalk::kGrab : PortTalk::kRelease, static_cast<int>(port)});
                    }};
  std::unique_ptr<lv2::VarnelLv2Ui> ui;
  int reports = 0;
  LV2_Atom_Forge forge{};

 private:
  static void write(LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t format,
                    const void* buffer) {
    auto& pair = *static_cast<Lv2Pair*>(controller);
    if (format == 0 && size == sizeof(float) && port < lv2::kNumParams) {
      const float plain = *static_cast<const float*>(buffer);
      pair.talk.push_back({PortTalk::kWrite, static_cast<int>(port), plain});
      pair.dsp.controls[port] = plain;
    } else if (format == pair.eventTransfer &&
               static_cast<int>(port) == pair.dsp.layout().control()) {
      pair.toDsp(static_cast<const LV2_Atom*>(buffer));
    }
  }

  void clearControl() {
    auto* sequence = reinterpret_cast<LV2_Atom_Sequence*>(control.data());
    sequence->atom.type = sequenceType;
    sequence->body.unit = 0;
    sequence->body.pad = 0;
    lv2_atom_sequence_clear(sequence);
  }

  std::vector<uint64_t> control = std::vector<uint64_t>(kCapacity / 8);
  std::vector<uint64_t> notify = std::vector<uint64_t>(kCapacity / 8);
  LV2_URID eventTransfer = 0, sequenceType = 0;
};

// Program `program` of a new effect.
Lattice2Program factoryRecord(int program) {
  Effect effect;
  effect.selectProgram(program);
  Lattice2Program record;
  std::memcpy(&record, effect.programBytes().data(), sizeof record);
  return record;
}

TEST(Lv2Programs, AChosenProgramSwitchesTheDspAndThePortsFollowExactly) {
  Lv2Pair pair;
  ASSERT_EQ(pair.ui->programCount(), Effect::kProgramCount);
  EXPECT_EQ(pair.ui->currentProgram(), 0);
  pair.ui->selectProgram(3);
  EXPECT_TRUE(pair.talk.empty()) << "nothing is written before the DSP has switched";
  pair.run();
  EXPECT_EQ(pair.ui->currentProgram(), 3);
  EXPECT_EQ(pair.program(), 3);
  const Lattice2Program three = factoryRecord(3);
  std::vector<PortTalk> expected;
  for (int i = 0; i < lv2::kNumParams; ++i)
    expected.push_back({PortTalk::kWrite, i, plainOf(i, three.value(i))});
  EXPECT_EQ(pair.talk, expected) << "every port, no gesture";

  // The DSP takes the ports as they are: the values stay the program's
  // exactly, and nothing moves.
  pair.run();
  EXPECT_EQ(pair.reports, 0);
  const std::vector<Lattice2Program> bank = pair.bank();
  for (int i = 0; i < lv2::kNumParams; ++i) EXPECT_EQ(bank[3].value(i), three.value(i)) << i;
  for (int i = 0; i < lv2::kNumParams; ++i) EXPECT_EQ(pair.ui->parameterValue(i), three.value(i));
  // A host's later move of a port still acts.
  pair.dsp.controls[kWetLevel] = 0.0f;
  pair.run();
  EXPECT_EQ(pair.bank()[3].value(kWetLevel),
            Lattice2ParameterManager::shared().plainToNormalized(kWetLevel, 0.0f));
}

// Names come from the DSP: to a UI that opens later when it asks, and at
// once after a restored session; a rename goes to the DSP.
TEST(Lv2Programs, NamesAndTheCurrentProgramReachTheUi) {
  Lv2Pair pair;
  pair.ui->selectProgram(5);
  pair.run();
  ASSERT_TRUE(pair.ui->renameProgram("Renamed"));
  EXPECT_EQ(pair.ui->programName(5), "Renamed");
  pair.run();
  EXPECT_EQ(std::string(pair.bank()[5].name), "Renamed");

  pair.reopenUi();
  EXPECT_EQ(pair.ui->programName(5), "Mid Ringing");
  EXPECT_EQ(pair.ui->currentProgram(), 0);
  pair.ui->open(nullptr);
  pair.run();
  EXPECT_EQ(pair.ui->programName(5), "Renamed");
  EXPECT_EQ(pair.ui->programName(4), "Low Ringing");
  EXPECT_EQ(pair.ui->currentProgram(), 5);

  Lv2Pair restored;
  lv2test::SavedState session;
  for (const auto& [key, value] : pair.dsp.save()) {
    lv2test::SavedValue v = value;
    v.type = restored.dsp.urids.map(pair.dsp.urids.unmap(value.type).c_str());
    session[restored.dsp.urids.map(pair.dsp.urids.unmap(key).c_str())] = v;
  }
  ASSERT_EQ(restored.dsp.restore(session), LV2_STATE_SUCCESS);
  restored.run();
  EXPECT_EQ(restored.ui->programName(5), "Renamed");
  EXPECT_EQ(restored.ui->currentProgram(), 5);
  EXPECT_TRUE(restored.talk.empty()) << "the host restored the ports itself";
}

TEST(Lv2Programs, AUserProgramLoadsAsKnobGesturesAndSavesTheValues) {
  TemporaryDataHome home;
  const UserProgramFile file = writeUserProgram(home, "Mine", "Scoop");
  Lv2Pair pair;
  EXPECT_EQ(pair.ui->userPrograms(), std::vector<std::string>{"Mine"});
  ASSERT_TRUE(pair.ui->loadUserProgram("Mine"));
  std::vector<PortTalk> expected;
  for (int i : changedFrom(0, file.values))
    expected.insert(expected.end(), {{PortTalk::kGrab, i},
                                     {PortTalk::kWrite, i, plainOf(i, file.values[i])},
                                     {PortTalk::kRelease, i}});
  EXPECT_EQ(pair.talk, expected);
  pair.run();
  pair.run();
  const Lattice2Program zero = pair.bank()[0];
  EXPECT_EQ(zero.name, std::string("Scoop"));
  for (int i = 0; i < lv2::kNumParams; ++i) EXPECT_EQ(zero.value(i), file.values[i]) << i;

  ASSERT_TRUE(pair.ui->saveUserProgram("Saved"));
  formats::UserProgramError error;
  const auto saved = formats::readUserProgram(home.presets() / "Saved.fxp", &error);
  ASSERT_TRUE(saved) << error.message;
  EXPECT_TRUE(saved->record.empty()) << "values only: the UI does not see the bindings";
  EXPECT_EQ(formats::contentOf(*saved)->values, file.values);
  EXPECT_EQ(formats::contentOf(*saved)->name, "Saved");
}

// Messages the DSP refuses: no program switch, no rename, no report.
TEST(Lv2Programs, MalformedProgramMessagesAreIgnored) {
  struct Field {
    const char* key;
    enum Type { kInt, kFloat, kString, kBytes } type;
    int number = 0;
    std::string text = {};
  };
  const struct {
    const char* what;
    const char* type;
    std::vector<Field> fields;
  } cases[] = {
      {"a program past the last", lv2::kSelectProgramType, {{lv2::kIndexKey, Field::kInt, 12}}},
      {"a negative program", lv2::kSelectProgramType, {{lv2::kIndexKey, Field::kInt, -1}}},
      {"a program as a float", lv2::kSelectProgramType, {{lv2::kIndexKey, Field::kFloat, 3}}},
      {"no program", lv2::kSelectProgramType, {}},
      {"a rename of another program",
       lv2::kRenameProgramType,
       {{lv2::kIndexKey, Field::kInt, 2}, {lv2::kNameKey, Field::kString, 0, "Other"}}},
      {"a rename without a name", lv2::kRenameProgramType, {{lv2::kIndexKey, Field::kInt, 0}}},
      {"a name that is a number",
       lv2::kRenameProgramType,
       {{lv2::kIndexKey, Field::kInt, 0}, {lv2::kNameKey, Field::kInt, 7}}},
      {"a name without its terminator",
       lv2::kRenameProgramType,
       {{lv2::kIndexKey, Field::kInt, 0}, {lv2::kNameKey, Field::kBytes, 0, "Open"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Lv2Pair pair;
    const std::vector<Lattice2Program> before = pair.bank();
    alignas(8) uint8_t buffer[256];
    LV2_Atom_Forge& forge = pair.forge;
    lv2_atom_forge_set_buffer(&forge, buffer, sizeof buffer);
    LV2_Atom_Forge_Frame frame;
    auto* message = reinterpret_cast<LV2_Atom*>(
        lv2_atom_forge_object(&forge, &frame, 0, pair.dsp.urids.map(c.type)));
    for (const Field& field : c.fields) {
      lv2_atom_forge_key(&forge, pair.dsp.urids.map(field.key));
      if (field.type == Field::kInt) lv2_atom_forge_int(&forge, field.number);
      if (field.type == Field::kFloat)
        lv2_atom_forge_float(&forge, static_cast<float>(field.number));
      if (field.type == Field::kString)
        lv2_atom_forge_string(&forge, field.text.c_str(), static_cast<uint32_t>(field.text.size()));
      if (field.type == Field::kBytes) {
        // A string atom whose bytes hold no terminator.
        lv2_atom_forge_atom(&forge, static_cast<uint32_t>(field.text.size()),
                            pair.dsp.urids.map(LV2_ATOM__String));
        lv2_atom_forge_write(&forge, field.text.data(), static_cast<uint32_t>(field.text.size()));
      }
    }
    lv2_atom_forge_pop(&forge, &frame);
    pair.toDsp(message);
    pair.run();
    EXPECT_EQ(pair.program(), 0);
    EXPECT_EQ(std::memcmp(pair.bank().data(), before.data(), before.size() * sizeof before[0]), 0);
    EXPECT_EQ(pair.reports, 0);
    EXPECT_EQ(pair.ui->currentProgram(), 0);
    EXPECT_EQ(pair.ui->programName(0), "Banked");
  }
}

}  // namespace
}  // namespace varnel::test
