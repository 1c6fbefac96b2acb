// SPDX-License-Identifier: ISC
// The LV2 plug-in: a thin adapter that owns one varnel::Effect and drives it
// through its C++ operations. Control ports carry the parameters in their own
// units; the atom control port carries MIDI and the UI's requests; the atom
// notify port reports every parameter move and learn outline back to the UI.
// State is the effect's bank chunk plus the current program. Hosts that
// know Ardour's inline display get a small picture of the response.
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

#include "lv2/inline_display.h"
#include "lv2/varnel_lv2_uris.h"
#include "params/lattice2_parameter_manager.h"
#include "params/parameter_mailbox.h"
#include "plugin/effect.h"
#include "plugin/lattice2_view.h"
#include "plugin/processing_fp_mode.h"
#include "response/response_picture.h"

namespace {

// Conversions between port units and normalized values.
const Lattice2ParameterManager& params() { return Lattice2ParameterManager::shared(); }

using namespace varnel::lv2;

constexpr auto relaxed = std::memory_order_relaxed;
using varnel::Effect;
constexpr size_t kBankSize = Effect::kBankBytes;
// Never the bits of a port value a host writes, so the first run applies
// every control.
constexpr uint32_t kUnseen = 0x7FC0DEADu;

struct Uris {
  LV2_URID atomChunk, atomInt, atomFloat, atomBool, atomObject, atomSequence, atomString, midiEvent;
  LV2_URID patchGet;
  LV2_URID bank, program, learn, setParameter, parameterChange, highlight, index, normalized, value;
  LV2_URID getPrograms, selectProgram, renameProgram, currentProgram, programName, name;

  explicit Uris(const LV2_URID_Map* map) {
    const auto m = [map](const char* uri) { return map->map(map->handle, uri); };
    atomChunk = m(LV2_ATOM__Chunk);
    atomInt = m(LV2_ATOM__Int);
    atomFloat = m(LV2_ATOM__Float);
    atomBool = m(LV2_ATOM__Bool);
    atomObject = m(LV2_ATOM__Object);
    atomSequence = m(LV2_ATOM__Sequence);
    atomString = m(LV2_ATOM__String);
    midiEvent = m(LV2_MIDI__MidiEvent);
    patchGet = m(LV2_PATCH__Get);
    bank = m(kBankKey);
    program = m(kProgramKey);
    learn = m(kLearnType);
    setParameter = m(kSetParameterType);
    parameterChange = m(kParameterChangeType);
    highlight = m(kHighlightType);
    index = m(kIndexKey);
    normalized = m(kNormalizedKey);
    value = m(kValueKey);
    getPrograms = m(kGetProgramsType);
    selectProgram = m(kSelectProgramType);
    renameProgram = m(kRenameProgramType);
    currentProgram = m(kCurrentProgramType);
    programName = m(kProgramNameType);
    name = m(kNameKey);
  }
};

// One bit per program whose name the UI should hear.
static_assert(Effect::kProgramCount < 32);
constexpr uint32_t kAllPrograms = (1u << Effect::kProgramCount) - 1;

// The values the inline display's picture shows, from whichever thread
// moves the effect to the host's user-interface thread, and a count of
// changes that run() compares to ask for a new picture. Only atomics.
class PictureFeed {
 public:
  void post(int index, float value) {
    if (index < 0 || index >= kNumParams) return;
    values_[index].store(value, relaxed);
    changes_.fetch_add(1, std::memory_order_release);
  }
  uint32_t changes() const { return changes_.load(std::memory_order_acquire); }
  varnel::ResponsePicture::Values values() const {
    varnel::ResponsePicture::Values values;
    for (int i = 0; i < kNumParams; ++i) values[i] = values_[i].load(relaxed);
    return values;
  }

 private:
  std::atomic<float> values_[kNumParams] = {};
  std::atomic<uint32_t> changes_{0};
};

// Hears every parameter move and learn outline the effect makes (host ports,
// programs, state, MIDI controllers; any thread) and keeps them for the next
// run() to report on the notify port. Only atomics: never blocks.
class Reporter final : public Lattice2View {
 public:
  void setParameter(int index, float value) override {
    moves_.post(index, value);
    picture_.post(index, value);
  }
  void highlightControl(int index, bool on) override {
    outlined_.store(on ? index : -1, relaxed);
    highlightPending_.store(true, std::memory_order_release);
  }

  void everythingPending() {
    moves_.markAll();
    highlightPending_.store(true, std::memory_order_release);
  }
  uint32_t takePending() { return moves_.take(); }
  void putBack(uint32_t bits) { moves_.putBack(bits); }
  // The take looks before it swaps, as the mailbox's does.
  bool takeHighlight() {
    return highlightPending_.load(relaxed) &&
           highlightPending_.exchange(false, std::memory_order_acquire);
  }
  void putBackHighlight() { highlightPending_.store(true, std::memory_order_release); }
  float value(int index) const { return moves_.value(index); }
  int outlined() const { return outlined_.load(relaxed); }
  PictureFeed& picture() { return picture_; }

 private:
  ParameterMailbox<kNumParams> moves_;
  PictureFeed picture_;
  std::atomic<int> outlined_{-1};
  std::atomic<bool> highlightPending_{false};
};

class VarnelLv2 {
 public:
  VarnelLv2(double rate, int channels, const LV2_URID_Map* map,
            const InlineDisplayHost* inlineDisplay)
      : layout_{channels},
        map_(map),
        uris_(map ? new Uris(map) : nullptr),
        inlineDisplay_(inlineDisplay) {
    effect_.prepare(static_cast<float>(rate), channels, channels);
    effect_.setView(&reporter_);
    for (int i = 0; i < kNumParams; ++i) reporter_.picture().post(i, effect_.value(i));
    pictureQueued_ = reporter_.picture().changes();
    for (auto& bits : seenBits_) bits = kUnseen;
    for (auto& bits : expectedBits_) bits = kUnseen;
    if (map_) lv2_atom_forge_init(&forge_, const_cast<LV2_URID_Map*>(map_));
  }
  ~VarnelLv2() {
    effect_.setView(nullptr);
    delete uris_;
  }

  void connect(uint32_t port, void* data) {
    const int p = static_cast<int>(port);
    if (p < kNumParams)
      controls_[p] = static_cast<const float*>(data);
    else if (p >= layout_.firstAudioIn() && p < layout_.firstAudioOut())
      inputs_[p - layout_.firstAudioIn()] = static_cast<float*>(data);
    else if (p >= layout_.firstAudioOut() && p < layout_.control())
      outputs_[p - layout_.firstAudioOut()] = static_cast<float*>(data);
    else if (p == layout_.control())
      control_ = static_cast<const LV2_Atom_Sequence*>(data);
    else if (p == layout_.notify())
      notify_ = static_cast<LV2_Atom_Sequence*>(data);
    else if (p == layout_.enabled())
      enabled_ = static_cast<const float*>(data);
  }

  // Hosts activate after instantiating and again after a bypass, a rate
  // change or a transport restart; nothing from before may be heard.
  void activate() { effect_.reset(); }

  void run(uint32_t frames) {
    // Ports and events become parameter values here too, so the whole call,
    // not only the effect's processing, runs in the effect's own mode.
    const ProcessingFpMode fpMode(effect_.flushesSubnormals());
    readControlPorts();
    readControlSequence();
    // A host that leaves the port unconnected never bypasses.
    if (enabled_) effect_.setBypass(*enabled_ < 0.5f);
    for (int c = 0; c < layout_.channels; ++c)
      if (!inputs_[c] || !outputs_[c]) return;
    // The whole block in one call, as a VST host hands it over, so both
    // builds split it into the same sub-blocks.
    if (frames > 0) effect_.process(inputs_, outputs_, static_cast<int>(frames));
    writeNotifications();
    queuePicture();
  }

  // Host's user-interface thread, concurrently with run(): the picture of
  // the values the effect is heading to, drawn again only when they (or the
  // size) changed since the last one.
  InlineDisplayImage* render(uint32_t width, uint32_t maxHeight) {
    const int w = static_cast<int>(std::min<uint32_t>(width, varnel::ResponsePicture::kMaxSide));
    const int h = varnel::ResponsePicture::heightFor(
        w, static_cast<int>(std::min<uint32_t>(maxHeight, varnel::ResponsePicture::kMaxSide)));
    picture_.draw(reporter_.picture().values(), effect_.sampleRate(), w, h);
    image_ = {reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(picture_.pixels())),
              picture_.width(), picture_.height(), picture_.stride()};
    return &image_;
  }

  LV2_State_Status save(LV2_State_Store_Function store, LV2_State_Handle handle) {
    if (!uris_) return LV2_STATE_ERR_NO_FEATURE;
    const std::span<const uint8_t> bank = effect_.bankBytes();
    const int32_t program = effect_.program();
    const uint32_t flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
    LV2_State_Status status =
        store(handle, uris_->bank, bank.data(), bank.size(), uris_->atomChunk, flags);
    if (status == LV2_STATE_SUCCESS)
      status = store(handle, uris_->program, &program, sizeof program, uris_->atomInt, flags);
    return status;
  }

  // A session's state holds the bank and the program; a factory preset holds
  // only the program (its port values follow). Anything else is refused
  // before the effect is touched.
  LV2_State_Status restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle) {
    if (!uris_) return LV2_STATE_ERR_NO_FEATURE;
    size_t size = 0;
    uint32_t type = 0, flags = 0;
    const void* programData = retrieve(handle, uris_->program, &size, &type, &flags);
    if (!programData) return LV2_STATE_ERR_NO_PROPERTY;
    if (type != uris_->atomInt || size != sizeof(int32_t)) return LV2_STATE_ERR_BAD_TYPE;
    int32_t program;
    std::memcpy(&program, programData, sizeof program);
    if (program < 0 || program >= Effect::kProgramCount) return LV2_STATE_ERR_UNKNOWN;

    const void* bankData = retrieve(handle, uris_->bank, &size, &type, &flags);
    if (!bankData) {
      effect_.selectProgram(program);
      forcePorts_.store(true, relaxed);
      return LV2_STATE_SUCCESS;
    }
    if (type != uris_->atomChunk || size != kBankSize) return LV2_STATE_ERR_BAD_TYPE;
    effect_.loadState(std::span(static_cast<const uint8_t*>(bankData), kBankSize), program);
    adoptPorts_.store(true, relaxed);
    namesPending_.fetch_or(kAllPrograms, relaxed);
    return LV2_STATE_SUCCESS;
  }

 private:
  // A host that moves a port moves the parameter as setParameter would with
  // the matching normalized value; a port acts only when its value changes,
  // so a parameter moved by a MIDI controller keeps its value until the host
  // changes that port again. After a session's state was restored the ports
  // are taken as they are (the state's values stand); after a preset's
  // program switch every port is applied. Ports the UI wrote after choosing
  // a program hold exactly the values the effect took from it: converting
  // them back would only lose precision.
  void readControlPorts() {
    // Looked at before swapped, as the reporter's takes: restores are rare.
    const bool adopt = adoptPorts_.load(relaxed) && adoptPorts_.exchange(false, relaxed);
    const bool force = forcePorts_.load(relaxed) && forcePorts_.exchange(false, relaxed);
    for (int i = 0; i < kNumParams; ++i) {
      if (!controls_[i]) continue;
      const float plain = *controls_[i];
      const uint32_t bits = std::bit_cast<uint32_t>(plain);
      if (bits == seenBits_[i] && !force) continue;
      seenBits_[i] = bits;
      const bool followsProgram = !force && bits == expectedBits_[i];
      expectedBits_[i] = kUnseen;
      if (adopt || followsProgram || !std::isfinite(plain)) continue;
      effect_.setValue(i, params().plainToNormalized(i, plain));
    }
  }

  void readControlSequence() {
    if (!control_ || !uris_) return;
    LV2_ATOM_SEQUENCE_FOREACH(control_, event) {
      const LV2_Atom& body = event->body;
      if (body.type == uris_->midiEvent) {
        const auto* msg = reinterpret_cast<const uint8_t*>(&body + 1);
        if (body.size >= 3 && (msg[0] & 0xF0) == 0xB0) effect_.controlChange(msg[1], msg[2]);
      } else if (body.type == uris_->atomObject) {
        readMessage(reinterpret_cast<const LV2_Atom_Object*>(&body));
      }
    }
  }

  void readMessage(const LV2_Atom_Object* message) {
    if (message->body.otype == uris_->patchGet) {
      reporter_.everythingPending();
      return;
    }
    if (message->body.otype == uris_->getPrograms) {
      namesPending_.fetch_or(kAllPrograms, relaxed);
      programPending_ = true;
      return;
    }
    const LV2_Atom *index = nullptr, *normalized = nullptr, *name = nullptr;
    lv2_atom_object_get(message, uris_->index, &index, uris_->normalized, &normalized, uris_->name,
                        &name, 0);
    if (!index || index->type != uris_->atomInt || index->size != sizeof(int32_t)) return;
    const int32_t i = reinterpret_cast<const LV2_Atom_Int*>(index)->body;
    if (message->body.otype == uris_->selectProgram && i >= 0 && i < Effect::kProgramCount) {
      effect_.selectProgram(i);
      for (int p = 0; p < kNumParams; ++p)
        expectedBits_[p] = std::bit_cast<uint32_t>(portValueOf(p, effect_.value(p)));
      programPending_ = true;
    } else if (message->body.otype == uris_->renameProgram && i == effect_.program()) {
      if (const char* text = nameOf(name)) {
        effect_.renameProgram(text);
        namesPending_.fetch_or(1u << i, relaxed);
      }
    } else if (message->body.otype == uris_->learn) {
      effect_.toggleLearn(i);
    } else if (message->body.otype == uris_->setParameter && i >= 0 && i < kNumParams &&
               normalized && normalized->type == uris_->atomFloat &&
               normalized->size == sizeof(float)) {
      // A knob of our UI: the exact value it set. The port it wrote carries
      // that value in plain units; counted as seen, so it is not applied
      // again afterwards.
      const float value = reinterpret_cast<const LV2_Atom_Float*>(normalized)->body;
      effect_.setValue(i, value);
      seenBits_[i] = std::bit_cast<uint32_t>(portValueOf(i, effect_.value(i)));
    }
  }

  // The text of a name in a message: a terminated atom:String of at most
  // kMaxNameBytes; null for anything else.
  const char* nameOf(const LV2_Atom* name) const {
    constexpr uint32_t kMaxNameBytes = 256;
    if (!name || name->type != uris_->atomString || name->size == 0 || name->size > kMaxNameBytes)
      return nullptr;
    const auto* text = static_cast<const char*>(LV2_ATOM_BODY_CONST(name));
    return text[name->size - 1] == 0 ? text : nullptr;
  }

  // Reports what changed since the last run. What does not fit in the host's
  // buffer stays pending for the next run; the current program only once
  // the values it moved are out, so the UI has them when it hears of it.
  void writeNotifications() {
    if (!notify_ || !uris_) return;
    const uint32_t capacity = notify_->atom.size;
    lv2_atom_forge_set_buffer(&forge_, reinterpret_cast<uint8_t*>(notify_), capacity);
    LV2_Atom_Forge_Frame sequence;
    if (!lv2_atom_forge_sequence_head(&forge_, &sequence, 0)) return;

    bool complete = true;
    const uint32_t pending = reporter_.takePending();
    for (int i = 0; i < kNumParams; ++i) {
      if (!(pending & (1u << i))) continue;
      if (!writeParameter(i)) {
        reporter_.putBack(pending & ~((1u << i) - 1));
        complete = false;
        break;
      }
    }
    if (reporter_.takeHighlight() && !writeHighlight()) reporter_.putBackHighlight();
    const uint32_t names = namesPending_.load(relaxed) ? namesPending_.exchange(0, relaxed) : 0;
    for (int p = 0; p < Effect::kProgramCount; ++p) {
      if (!(names & (1u << p))) continue;
      if (!writeProgramName(p)) {
        namesPending_.fetch_or(names & ~((1u << p) - 1), relaxed);
        break;
      }
    }
    const int program = effect_.program();
    if (complete && (programPending_ || program != reportedProgram_) &&
        writeCurrentProgram(program)) {
      programPending_ = false;
      reportedProgram_ = program;
    }
    lv2_atom_forge_pop(&forge_, &sequence);
  }

  bool writeProgramName(int program) {
    char name[Effect::kProgramNameSize];
    effect_.programName(program, name);
    LV2_Atom_Forge_Frame frame;
    if (!lv2_atom_forge_frame_time(&forge_, 0) ||
        !lv2_atom_forge_object(&forge_, &frame, 0, uris_->programName))
      return false;
    const bool ok = lv2_atom_forge_key(&forge_, uris_->index) &&
                    lv2_atom_forge_int(&forge_, program) &&
                    lv2_atom_forge_key(&forge_, uris_->name) &&
                    lv2_atom_forge_string(&forge_, name, static_cast<uint32_t>(std::strlen(name)));
    lv2_atom_forge_pop(&forge_, &frame);
    return ok;
  }

  bool writeCurrentProgram(int program) {
    LV2_Atom_Forge_Frame frame;
    if (!lv2_atom_forge_frame_time(&forge_, 0) ||
        !lv2_atom_forge_object(&forge_, &frame, 0, uris_->currentProgram))
      return false;
    const bool ok =
        lv2_atom_forge_key(&forge_, uris_->index) && lv2_atom_forge_int(&forge_, program);
    lv2_atom_forge_pop(&forge_, &frame);
    return ok;
  }

  bool writeParameter(int index) {
    const float normalized = reporter_.value(index);
    LV2_Atom_Forge_Frame frame;
    if (!lv2_atom_forge_frame_time(&forge_, 0) ||
        !lv2_atom_forge_object(&forge_, &frame, 0, uris_->parameterChange))
      return false;
    const bool ok =
        lv2_atom_forge_key(&forge_, uris_->index) && lv2_atom_forge_int(&forge_, index) &&
        lv2_atom_forge_key(&forge_, uris_->normalized) &&
        lv2_atom_forge_float(&forge_, normalized) && lv2_atom_forge_key(&forge_, uris_->value) &&
        lv2_atom_forge_float(&forge_, params().normalizedToPlain(index, normalized));
    lv2_atom_forge_pop(&forge_, &frame);
    return ok;
  }

  // Audio thread: at most one request per run, and only when a value moved
  // since the last one (the host's request only posts to its GUI thread).
  void queuePicture() {
    if (!inlineDisplay_ || !inlineDisplay_->queue_draw) return;
    const uint32_t changes = reporter_.picture().changes();
    if (changes == pictureQueued_) return;
    pictureQueued_ = changes;
    inlineDisplay_->queue_draw(inlineDisplay_->handle);
  }

  bool writeHighlight() {
    LV2_Atom_Forge_Frame frame;
    if (!lv2_atom_forge_frame_time(&forge_, 0) ||
        !lv2_atom_forge_object(&forge_, &frame, 0, uris_->highlight))
      return false;
    const bool ok = lv2_atom_forge_key(&forge_, uris_->index) &&
                    lv2_atom_forge_int(&forge_, reporter_.outlined());
    lv2_atom_forge_pop(&forge_, &frame);
    return ok;
  }

  const PortLayout layout_;
  const LV2_URID_Map* map_;
  const Uris* uris_;  // null without a URID map: no MIDI, messages or state
  Effect effect_;
  Reporter reporter_;
  LV2_Atom_Forge forge_{};
  const InlineDisplayHost* inlineDisplay_;  // null without the host's queue_draw
  uint32_t pictureQueued_ = 0;              // the audio thread's own
  varnel::ResponsePicture picture_;         // the user-interface thread's own
  InlineDisplayImage image_{};

  const float* controls_[kNumParams] = {};
  const float* enabled_ = nullptr;
  float* inputs_[2] = {};
  float* outputs_[2] = {};
  const LV2_Atom_Sequence* control_ = nullptr;
  LV2_Atom_Sequence* notify_ = nullptr;
  uint32_t seenBits_[kNumParams];
  // The port values that follow a program the UI chose (kUnseen: none).
  uint32_t expectedBits_[kNumParams];
  // The program the UI last heard of, and whether to tell it again (the
  // audio thread's own); the names it should hear (a bit per program).
  int reportedProgram_ = 0;
  bool programPending_ = false;
  std::atomic<uint32_t> namesPending_{0};
  std::atomic<bool> adoptPorts_{false};
  std::atomic<bool> forcePorts_{false};
};

const void* findFeature(const LV2_Feature* const* features, const char* uri) {
  for (; features && *features; ++features)
    if ((*features)->URI && std::strcmp((*features)->URI, uri) == 0) return (*features)->data;
  return nullptr;
}

template <int Channels>
LV2_Handle instantiate(const LV2_Descriptor*, double rate, const char*,
                       const LV2_Feature* const* features) {
  try {
    return new VarnelLv2(
        rate, Channels, static_cast<const LV2_URID_Map*>(findFeature(features, LV2_URID__map)),
        static_cast<const InlineDisplayHost*>(findFeature(features, kInlineDisplayQueueDraw)));
  } catch (...) {
    return nullptr;  // out of memory: the host gets no instance rather than an exception
  }
}

VarnelLv2* self(LV2_Handle handle) { return static_cast<VarnelLv2*>(handle); }

void connectPort(LV2_Handle handle, uint32_t port, void* data) {
  self(handle)->connect(port, data);
}
void activate(LV2_Handle handle) { self(handle)->activate(); }
void run(LV2_Handle handle, uint32_t frames) { self(handle)->run(frames); }
void deactivate(LV2_Handle) {}
void cleanup(LV2_Handle handle) { delete self(handle); }

LV2_State_Status saveState(LV2_Handle handle, LV2_State_Store_Function store,
                           LV2_State_Handle state, uint32_t, const LV2_Feature* const*) {
  return self(handle)->save(store, state);
}

LV2_State_Status restoreState(LV2_Handle handle, LV2_State_Retrieve_Function retrieve,
                              LV2_State_Handle state, uint32_t, const LV2_Feature* const*) {
  return self(handle)->restore(retrieve, state);
}

InlineDisplayImage* renderInline(LV2_Handle handle, uint32_t width, uint32_t maxHeight) {
  try {
    return self(handle)->render(width, maxHeight);
  } catch (...) {
    return nullptr;  // out of memory: the host hides the picture
  }
}

const void* extensionData(const char* uri) {
  static const LV2_State_Interface state = {saveState, restoreState};
  static const InlineDisplayInterface inlineDisplay = {renderInline};
  if (std::strcmp(uri, LV2_STATE__interface) == 0) return &state;
  if (std::strcmp(uri, kInlineDisplayInterface) == 0) return &inlineDisplay;
  return nullptr;
}

const LV2_Descriptor kDescriptors[] = {
    {kStereoUri, instantiate<2>, connectPort, activate, run, deactivate, cleanup, extensionData},
    {kMonoUri, instantiate<1>, connectPort, activate, run, deactivate, cleanup, extensionData},
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const LV2_Descriptor* lv2_descriptor(
    uint32_t index) {
  return index < std::size(kDescriptors) ? &kDescriptors[index] : nullptr;
}
