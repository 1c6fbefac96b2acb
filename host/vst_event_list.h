// SPDX-License-Identifier: ISC
// The event list a VST host hands to effProcessEvents, built in place: MIDI
// events and the pointer array that VstEvents declares with two entries and
// hosts continue past. Fixed capacity, no allocation, so it may be filled on
// a watched audio thread.
#pragma once

#include <cstddef>
#include <cstdlib>

#include "vst2base/aeffect.h"

namespace varnel::host {

template <int Capacity>
class VstEventList {
 public:
  static constexpr int kCapacity = Capacity;

  // Appends a three-byte MIDI event (type other than kVstMidiType for the
  // cases a host may send). Aborts beyond the capacity: a test's mistake.
  VstEventList& add(int status, int data1, int data2, VstInt32 deltaFrames = 0,
                    VstInt32 type = kVstMidiType) {
    if (count_ == Capacity) std::abort();
    VstMidiEvent& e = midi_[count_];
    e = {};
    e.type = type;
    e.byteSize = sizeof(VstMidiEvent);
    e.deltaFrames = deltaFrames;
    e.midiData[0] = static_cast<char>(status);
    e.midiData[1] = static_cast<char>(data1);
    e.midiData[2] = static_cast<char>(data2);
    list_.events[count_] = reinterpret_cast<VstEvent*>(&e);
    list_.numEvents = ++count_;
    return *this;
  }
  VstEventList& controlChange(int controller, int value, int channel = 0) {
    return add(0xB0 | channel, controller, value);
  }
  // A null entry, as a faulty host may send.
  VstEventList& addNull() {
    if (count_ == Capacity) std::abort();
    list_.events[count_] = nullptr;
    list_.numEvents = ++count_;
    return *this;
  }
  int size() const { return count_; }
  VstEvents* events() { return reinterpret_cast<VstEvents*>(&list_); }

 private:
  // The layout of VstEvents, with the pointer array at its full length.
  struct {
    VstInt32 numEvents = 0;
    VstIntPtr reserved = 0;
    VstEvent* events[Capacity < 2 ? 2 : Capacity] = {};
  } list_;
  static_assert(offsetof(decltype(list_), events) == offsetof(VstEvents, events));
  VstMidiEvent midi_[Capacity] = {};
  int count_ = 0;
};

}  // namespace varnel::host
