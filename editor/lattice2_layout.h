// Where things are in Varnel's window: the knob of every parameter, the
// information button, and their tags. Shared by the editor and the artwork
// generator, which draws the labels and the button around these places.
#pragma once

namespace varnel::layout {

struct KnobPlace {
  int left;
  int top;
};

constexpr int kKnobCount = 17;
constexpr int kKnobWidth = 55;
constexpr int kKnobHeight = 54;

// Indexed by parameter index (= knob tag). The twelve bands run down each
// of four columns, then on to the next column.
constexpr KnobPlace kKnobs[kKnobCount] = {
    {37, 120},                               // 0 low-pass band gain
    {131, 64},  {131, 185}, {131, 306},      // 1..3   125, 175, 250 Hz
    {218, 64},  {218, 185}, {218, 306},      // 4..6   350, 500, 700 Hz
    {306, 64},  {306, 185}, {306, 306},      // 7..9   1000, 1400, 2000 Hz
    {394, 64},  {394, 185}, {394, 306},      // 10..12 2800, 4000, 5600 Hz
    {486, 119},                              // 13 high-pass band gain
    {37, 361},                               // 14 bandwidth
    {486, 241},                              // 15 wet level
    {486, 362},                              // 16 dry level
};

// The information button: its click rectangle and tag.
constexpr int kInformationTag = 18;
constexpr int kInformationLeft = 538;
constexpr int kInformationTop = 502;
constexpr int kInformationRight = 575;
constexpr int kInformationBottom = 516;

}  // namespace varnel::layout
