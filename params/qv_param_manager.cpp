// SPDX-License-Identifier: ISC
#include "params/qv_param_manager.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {
constexpr std::memory_order relaxed = std::memory_order_relaxed;

// Limits x to [lo, hi]; NaN gives lo.
inline float clampLowNaN(float x, float lo, float hi) {
  if (!(x >= lo)) return lo;
  if (x > hi) return hi;
  return x;
}

// Limits a normalized value to 0..1; NaN gives 0.
inline float clamp01(float x) { return clampLowNaN(x, 0.0f, 1.0f); }

// A working value must be finite: NaN gives the minimum, +inf the maximum,
// -inf the minimum. Finite values pass unchanged.
inline float finiteOr(float x, float minimum, float maximum) {
  if (std::isnan(x)) return minimum;
  if (std::isinf(x)) return x > 0.0f ? maximum : minimum;
  return x;
}

// Integer part of a note position, limited to 0..15 before the conversion
// (NaN and negative values give 0), so a table of 16 entries is never left.
inline int noteIndexOf(float x) {
  if (!(x >= 0.0f)) return 0;
  if (x >= 15.0f) return 15;
  return static_cast<int>(x);
}

// Truncation toward zero without undefined behaviour: NaN gives 0, values
// beyond the int range give INT_MIN / INT_MAX.
inline int truncToInt(float x) {
  if (std::isnan(x)) return 0;
  if (x >= 2147483648.0f) return INT_MAX;
  if (x <= -2147483648.0f) return INT_MIN;
  return static_cast<int>(x);
}

// Copies at most n characters of src into dst and fills the rest of the
// first n bytes with zero bytes (strncpy semantics, written out to keep the
// byte count explicit).
inline void copyZeroFilled(char* dst, const char* src, int n) {
  int i = 0;
  for (; i < n && src[i] != '\0'; ++i) dst[i] = src[i];
  for (; i < n; ++i) dst[i] = '\0';
}

// The magnitude format
inline void formatMagnitude(char* out, std::size_t size, float x) {
  const double d = x;
  if (x < 1.0f)
    std::snprintf(out, size, "%3.3f", d);
  else if (x < 10.0f)
    std::snprintf(out, size, "%4.2f", d);
  else if (x < 100.0f)
    std::snprintf(out, size, "%4.1f", d);
  else
    std::snprintf(out, size, "%4.0f", d);
}

// Normalized position at the centre of note slot k (0..14) for
// typeSyncTimePosition: integer part of (position * 15) gives k back.
inline float timePositionOfNote(int k) { return (static_cast<float>(k) + 0.5f) / 15.0f; }
// ... and for typeSyncRatePosition: integer part of ((1 - position) * 15) gives k.
inline float ratePositionOfNote(int k) { return 1.0f - (static_cast<float>(k) + 0.5f) / 15.0f; }
}  // namespace

const float qv_paramManager::noteLengths[16] = {
    0.125f, 1.0f / 6.0f, 0.25f, 1.0f / 3.0f, 0.375f,      0.5f, 2.0f / 3.0f, 0.75f,
    1.0f,   4.0f / 3.0f, 1.5f,  2.0f,        8.0f / 3.0f, 3.0f, 4.0f,        4.0f,
};

const char* const qv_paramManager::noteDisplayNames[16] = {
    "1/32 ", "1/16T", "1/16 ", "1/8 T", "1/16.", "1/8  ", "1/4 T", "1/8. ",
    "1/4  ", "1/2 T", "1/4. ", "1/2  ", "1/1 T", "1/2. ", "1/1  ", "1/1  ",
};

const char* const qv_paramManager::noteEntryNames[15] = {
    "1/32", "1/16T", "1/16", "1/8T", "1/16.", "1/8",  "1/4T", "1/8.",
    "1/4",  "1/2T",  "1/4.", "1/2",  "1/1T",  "1/2.", "1/1",
};

const char* const qv_paramManager::pitchClassNames[12] = {
    "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B",
};

qv_paramManager::paramMemento::~paramMemento() = default;

qv_paramManager::qv_paramManager() = default;

qv_paramManager::~qv_paramManager() = default;

const qv_paramManager::paramRecord* qv_paramManager::findParam(int index) const {
  const auto it = params_.find(index);
  return it == params_.end() ? nullptr : &it->second;
}

qv_paramManager::paramRecord* qv_paramManager::findParam(int index) {
  const auto it = params_.find(index);
  return it == params_.end() ? nullptr : &it->second;
}

// ---------------------------------------------------------------- curves

std::unique_ptr<qv_paramManager::curveTable> qv_paramManager::buildCurve(int curve, float minimum,
                                                                         float maximum) {
  auto table = std::make_unique<curveTable>();
  const int n = curvePointCount;
  table->count = n;
  table->samples.assign(static_cast<std::size_t>(n) + 1, 0.0f);
  const double mn = minimum;
  const double mx = maximum;
  if (curve == curveDecibel) {
    table->samples[0] = minimum;
    for (int i = 1; i < n; ++i) {
      const double x = static_cast<double>(i) / static_cast<double>(n - 1);
      table->samples[i] = static_cast<float>(44.0 * std::log10(x + 0.0131) + (mx - 0.25));
    }
    table->samples[n - 1] = maximum;
  } else  // curveExponential
  {
    for (int i = 0; i < n; ++i) {
      const double x = static_cast<double>(i) / static_cast<double>(n - 1);
      table->samples[i] =
          static_cast<float>(mn * std::pow(2.0, x * std::log(mx / mn) / std::log(2.0)));
    }
  }
  table->samples[n] = table->samples[n - 1];
  return table;
}

float qv_paramManager::lookupCurve(const curveTable& table, float position) {
  const float x = clamp01(position);
  const float pos = static_cast<float>(table.count - 1) * x;
  const int i = static_cast<int>(pos);  // 0..count-1, since x is within 0..1
  const float f = pos - static_cast<float>(i);
  return (1.0f - f) * table.samples[i] + f * table.samples[i + 1];
}

float qv_paramManager::inverseExponential(float plain, float minimum, float maximum) {
  // Double precision for this inverse (no stored curve depends on it); the
  // result is returned as float (and clamped by the caller).
  const double p = plain;
  return static_cast<float>(std::log(p / minimum) /
                            std::log(static_cast<double>(maximum) / minimum));
}

float qv_paramManager::inverseDecibel(float plain, float maximum) {
  // Single precision: the stored curves were made this way.
  return std::pow(10.0f, (plain - (maximum - 0.25f)) / 44.0f) - 0.0131f;
}

int qv_paramManager::nextRandom15() {
  // minstd_rand yields 1..2^31-2; bits 16..30 give 0..32767 like rand().
  return static_cast<int>((random_() >> 16) & 0x7FFFu);
}

// ---------------------------------------------------------------- definition

void qv_paramManager::defineParam(int index, const std::string& longName,
                                  const std::string& shortName, const std::string& label,
                                  float minimum, float maximum, float defaultValue, int type) {
  paramRecord& p = params_.try_emplace(index).first->second;
  p.longName = longName;
  p.shortName = shortName;
  p.label = label;
  p.minimum = minimum;
  p.maximum = maximum;
  p.defaultValue = defaultValue;
  p.type = type;
  p.randomizable.store(true, relaxed);

  switch (type) {
    case typeExponential:
      p.curve = buildCurve(curveExponential, minimum, maximum);
      break;
    case typeDecibel:
      p.curve = buildCurve(curveDecibel, minimum, maximum);
      break;
    case typeSyncRate:
    case typeSyncRatePosition:
      p.curve = buildCurve(curveExponential, minimum, maximum);
      setSynced(index, false);
      break;
    case typeSyncTime:
    case typeSyncTimePosition:
      p.curve.reset();
      setSynced(index, false);
      break;
    default:
      p.curve.reset();
      break;
  }

  setPlain(index, defaultValue);
}

// ---------------------------------------------------------------- values

float qv_paramManager::getNormalized(int index) const {
  const paramRecord* p = findParam(index);
  return p ? p->normalized.load(relaxed) : 0.0f;
}

void qv_paramManager::setNormalized(int index, float normalized) {
  paramRecord* p = findParam(index);
  if (!p) return;
  p->normalized.store(normalized, relaxed);
  p->plain.store(normalizedToPlain(index, normalized), relaxed);
}

float qv_paramManager::getPlain(int index) const {
  const paramRecord* p = findParam(index);
  return p ? p->plain.load(relaxed) : 0.0f;
}

void qv_paramManager::setPlain(int index, float plain) {
  paramRecord* p = findParam(index);
  if (!p) return;
  p->plain.store(plain, relaxed);
  p->normalized.store(plainToNormalized(index, plain), relaxed);
}

void qv_paramManager::stepUp(int index) { step(index, +1); }

void qv_paramManager::stepDown(int index) { step(index, -1); }

void qv_paramManager::step(int index, int direction) {
  const paramRecord* p = findParam(index);
  if (!p) return;
  const float mn = p->minimum;
  const float mx = p->maximum;
  float v = p->plain.load(relaxed);

  switch (p->type) {
    case typeOnOff:
      setPlain(index, v == 0.0f ? 1.0f : 0.0f);
      return;
    case typeSyncTimePosition:
    case typeSyncRatePosition: {
      // Our choice: these types store the
      // normalized position, so stepping moves the position. Synchronised:
      // one note value up or down (stepUp raises the position), landing on
      // the centre of the note's slot; unsynchronised: 1/100 of the range.
      // The position never leaves 0..1.
      const float x = clamp01(v);
      float next;
      if (p->sync.load(relaxed) != 0) {
        if (p->type == typeSyncTimePosition) {
          int k = noteIndexOf(x * 15.0f);
          k = k > 14 ? 14 : k;
          k += direction;
          k = k < 0 ? 0 : (k > 14 ? 14 : k);
          next = timePositionOfNote(k);
        } else {
          int k = noteIndexOf((1.0f - x) * 15.0f);
          k = k > 14 ? 14 : k;
          k -= direction;  // a higher position is a shorter note
          k = k < 0 ? 0 : (k > 14 ? 14 : k);
          next = ratePositionOfNote(k);
        }
      } else {
        next = clamp01(x + static_cast<float>(direction) * 0.01f);
      }
      setPlain(index, next);
      return;
    }
    default:
      break;
  }

  // A NaN plain value (possible only from a corrupt normalized value)
  // steps from the minimum.
  if (std::isnan(v)) v = mn;

  if (direction > 0) {
    v = v + 1.0f;
    switch (p->type) {
      case typeInteger:
      case typeNoteValue:
      case typeMidiNote:
        if (v > mx) v = mn;
        break;
      default:
        if (v > mx) v = mx;
        break;
    }
  } else {
    v = v - 1.0f;
    switch (p->type) {
      case typeInteger:  // our choice: mirror of stepUp, wrapping to the maximum
      case typeNoteValue:
        if (v < mn) v = mx;
        break;
      default:  // typeMidiNote and the continuous types stop at the minimum
        if (v < mn) v = mn;
        break;
    }
  }
  setPlain(index, v);
}

void qv_paramManager::storeSyncFlag(int index, int flag) {
  paramRecord* p = findParam(index);
  if (p) p->sync.store(flag, relaxed);
}

void qv_paramManager::setSynced(int index, bool synced) {
  paramRecord* p = findParam(index);
  if (!p || p->type < typeSyncTime || p->type > typeSyncRatePosition) return;
  p->sync.store(synced ? 1 : 0, relaxed);
  setNormalized(index, p->normalized.load(relaxed));
}

void qv_paramManager::setRandomizable(int index, bool randomizable) {
  paramRecord* p = findParam(index);
  if (p) p->randomizable.store(randomizable, relaxed);
}

bool qv_paramManager::isRandomizable(int index) const {
  const paramRecord* p = findParam(index);
  return p ? p->randomizable.load(relaxed) : false;
}

void qv_paramManager::randomize(int index) {
  const paramRecord* p = findParam(index);
  if (!p || !p->randomizable.load(relaxed)) return;
  const bool binary =
      p->type == typeOnOff || ((p->type == typeInteger || p->type == typeMidiNote) &&
                               p->minimum == 0.0f && p->maximum == 1.0f);
  if (binary)
    setNormalized(index, (nextRandom15() & 1) ? 1.0f : 0.0f);
  else
    setNormalized(index, static_cast<float>(nextRandom15()) / 32767.0f);
}

float qv_paramManager::getWorkingValue(int index) const {
  const paramRecord* p = findParam(index);
  if (!p) return 0.0f;
  return plainToWorking(index, p->plain.load(relaxed));
}

float qv_paramManager::getModulatedWorkingValue(int index, float offset) const {
  const float n = clamp01(getNormalized(index) + offset);
  return plainToWorking(index, normalizedToPlain(index, n));
}

float qv_paramManager::getDefault(int index) const {
  const paramRecord* p = findParam(index);
  return p ? p->defaultValue : 0.0f;
}

float qv_paramManager::getMinimum(int index) const {
  const paramRecord* p = findParam(index);
  return p ? p->minimum : 0.0f;
}

float qv_paramManager::getMaximum(int index) const {
  const paramRecord* p = findParam(index);
  return p ? p->maximum : 0.0f;
}

int qv_paramManager::getSyncFlag(int index) const {
  const paramRecord* p = findParam(index);
  return p ? p->sync.load(relaxed) : 0;
}

bool qv_paramManager::isSynced(int index) const {
  const paramRecord* p = findParam(index);
  if (!p || p->type < typeSyncTime || p->type > typeSyncRatePosition) return false;
  return p->sync.load(relaxed) != 0;
}

int qv_paramManager::getType(int index) const {
  const paramRecord* p = findParam(index);
  return p ? p->type : 0;
}

std::string qv_paramManager::getLongName(int index) const {
  const paramRecord* p = findParam(index);
  return p ? p->longName : std::string();
}

// ---------------------------------------------------------------- conversions

float qv_paramManager::plainToNormalized(int index, float plain) const {
  const paramRecord* p = findParam(index);
  if (!p) return 0.0f;
  const float mn = p->minimum;
  const float mx = p->maximum;
  const bool synced = p->sync.load(relaxed) != 0;
  float n;
  switch (p->type) {
    case typeOnOff:
    case typeSyncTimePosition:
    case typeSyncRatePosition:
      n = plain;
      break;
    case typeExponential:
      n = inverseExponential(plain, mn, mx);
      break;
    case typeDecibel:
      n = inverseDecibel(plain, mx);
      break;
    case typeNoteValue:
      n = plain / 15.0f;
      break;
    case typeSyncTime:
      n = synced ? plain / 15.0f : (plain - mn) / (mx - mn);
      break;
    case typeSyncRate:
      n = synced ? 1.0f - plain / 15.0f : inverseExponential(plain, mn, mx);
      break;
    default:
      n = (plain - mn) / (mx - mn);
      break;
  }
  return clamp01(n);  // NaN gives 0
}

float qv_paramManager::normalizedToPlain(int index, float n) const {
  const paramRecord* p = findParam(index);
  if (!p) return 0.0f;
  const float mn = p->minimum;
  const float mx = p->maximum;
  const bool synced = p->sync.load(relaxed) != 0;
  switch (p->type) {
    case typeOnOff:
      return n > 0.5f ? 1.0f : 0.0f;
    case typeExponential:
    case typeDecibel:
      return p->curve ? lookupCurve(*p->curve, n) : mn;
    case typeInteger:
    case typeMidiNote:
      return std::floor(mn + (mx - mn) * n + 0.5f);
    case typeNoteValue:
      return std::floor(n * 0.99f * 15.0f);
    case typeSyncTime:
      return synced ? std::floor(n * 15.0f) : mn + (mx - mn) * n;
    case typeSyncRate:
      if (synced) return std::floor((1.0f - n) * 15.0f);
      return p->curve ? lookupCurve(*p->curve, n) : mn;
    case typeSyncTimePosition:
    case typeSyncRatePosition:
      return n;
    default:
      return mn + (mx - mn) * n;
  }
}

float qv_paramManager::plainToWorking(int index, float plain) const {
  const paramRecord* p = findParam(index);
  if (!p) return 0.0f;
  const float mn = p->minimum;
  const float mx = p->maximum;
  const bool synced = p->sync.load(relaxed) != 0;
  switch (p->type) {
    case typeNoteValue:
      return noteLengths[noteIndexOf(plain)];
    case typeSyncTime:
      return synced ? noteLengths[noteIndexOf(plain)] : finiteOr(plain, mn, mx);
    case typeSyncRate:
      return synced ? 1.0f / noteLengths[noteIndexOf(plain)] : finiteOr(plain, mn, mx);
    case typeSyncTimePosition:
      if (synced) return noteLengths[noteIndexOf(plain * 15.0f)];
      return finiteOr(mn + (mx - mn) * plain, mn, mx);
    case typeSyncRatePosition:
      if (synced) return 1.0f / noteLengths[noteIndexOf((1.0f - plain) * 15.0f)];
      return finiteOr(p->curve ? lookupCurve(*p->curve, plain) : mn, mn, mx);
    default:
      break;
  }
  const float v = clampLowNaN(plain, mn, mx);  // NaN gives the minimum
  switch (p->type) {
    case typePercent:
      return v * 0.01f;
    case typeDecibel:
      return static_cast<float>(std::pow(10.0, static_cast<double>(v) * 0.05));
    default:
      return v;
  }
}

// ---------------------------------------------------------------- texts

void qv_paramManager::getName(int index, char* text, int maxLength) const {
  if (!text || maxLength < 0) return;
  const paramRecord* p = findParam(index);
  const char* name = "";
  if (p) name = maxLength <= 8 ? p->shortName.c_str() : p->longName.c_str();
  copyZeroFilled(text, name, maxLength);
  text[maxLength] = '\0';
}

void qv_paramManager::getLabel(int index, char* text, int maxLength) const {
  if (!text || maxLength < 0) return;
  const paramRecord* p = findParam(index);
  const int type = p ? p->type : 0;
  const char* fixed = nullptr;
  switch (type) {
    case typeSyncTime:
    case typeSyncTimePosition:
      fixed = p->sync.load(relaxed) != 0 ? "" : (maxLength >= 5 ? "msec" : "ms");
      break;
    case typeSyncRate:
    case typeSyncRatePosition:
      fixed = p->sync.load(relaxed) != 0 ? "" : "Hz";
      break;
    default:
      break;
  }
  if (fixed) {
    // A fixed label and its terminator; cut to maxLength characters so
    // that a caller's buffer of maxLength + 1 bytes is never overrun
    // ("ms" alone needs 3 bytes, more than maxLength 1 allows).
    int i = 0;
    for (; i < maxLength && fixed[i] != '\0'; ++i) text[i] = fixed[i];
    text[i] = '\0';
    return;
  }
  copyZeroFilled(text, p ? p->label.c_str() : "", maxLength);
  text[maxLength] = '\0';
}

void qv_paramManager::getDisplay(int index, char* text, int maxLength) const {
  formatPlain(index, text, getPlain(index), maxLength);
}

void qv_paramManager::formatPlain(int index, char* text, float x, int maxLength) const {
  if (!text || maxLength < 0) return;
  if (maxLength == 0) {
    // No room for a character: an empty text in the caller's one byte
    // (a terminator at position maxLength - 1 would be before the buffer).
    text[0] = '\0';
    return;
  }
  char scratch[60] = {};
  const paramRecord* p = findParam(index);
  const int type = p ? p->type : 0;
  const float mn = p ? p->minimum : 0.0f;
  const float mx = p ? p->maximum : 0.0f;
  const bool synced = p && p->sync.load(relaxed) != 0;
  const auto putName = [&](int k) {
    std::snprintf(scratch, sizeof scratch, "%s", noteDisplayNames[k]);
  };

  switch (type) {
    case typeOnOff:
      std::snprintf(scratch, sizeof scratch, "%s", x > 0.5f ? "On" : "Off");
      break;
    case typeLinearAdaptive:
    case typeExponential:
      formatMagnitude(scratch, sizeof scratch, x);
      break;
    case typeInteger:
      std::snprintf(scratch, sizeof scratch, "%4d", truncToInt(x));
      break;
    case typeNoteValue:
      putName(noteIndexOf(plainToNormalized(index, x) * 15.0f));
      break;
    case typeSyncTime:
      if (synced)
        putName(noteIndexOf(x));
      else
        std::snprintf(scratch, sizeof scratch, "%4.0f", static_cast<double>(x));
      break;
    case typeSyncRate:
      if (synced)
        putName(noteIndexOf(x));
      else
        formatMagnitude(scratch, sizeof scratch, x);
      break;
    case typeSyncTimePosition:
      if (synced)
        putName(noteIndexOf(x * 15.0f));
      else
        std::snprintf(scratch, sizeof scratch, "%4.0f", static_cast<double>(mn + (mx - mn) * x));
      break;
    case typeSyncRatePosition:
      if (synced)
        putName(noteIndexOf((1.0f - x) * 15.0f));
      else
        // Our choice: show the hertz read from
        // the curve at the stored position, matching the "Hz" label and
        // the working value, in the magnitude format.
        formatMagnitude(scratch, sizeof scratch, p && p->curve ? lookupCurve(*p->curve, x) : mn);
      break;
    case typeMidiNote: {
      // Octave k / 12 - 2 and pitch class k mod 12 for k >= 0. For k < 0
      // the scale continues downward (floor division, pitch class in
      // 0..11), so -1 is "B-3" and -12 is "C-3"; the name table is never
      // read at a negative index.
      const int k = truncToInt(x);
      int octave = k / 12;
      int pitch = k % 12;
      if (pitch < 0) {
        pitch += 12;
        octave -= 1;
      }
      std::snprintf(scratch, sizeof scratch, "%s%d", pitchClassNames[pitch], octave - 2);
      break;
    }
    default:
      std::snprintf(scratch, sizeof scratch, "%4.0f", static_cast<double>(x));
      break;
  }
  copyZeroFilled(text, scratch, maxLength);
  text[maxLength - 1] = '\0';
}

void qv_paramManager::formatNormalized(int index, char* text, float normalized) const {
  formatPlain(index, text, normalizedToPlain(index, normalized), 8);
}

void qv_paramManager::getNormalizedText(int index, char* text) const {
  if (!text) return;
  char scratch[64] = {};
  std::snprintf(scratch, sizeof scratch, "%f", static_cast<double>(getNormalized(index)));
  copyZeroFilled(text, scratch, 8);
  text[8] = '\0';
}

void qv_paramManager::getCompactDisplay(int index, char* text, int maxLength) const {
  if (!text || maxLength < 0) return;
  if (maxLength == 0) {
    text[0] = '\0';
    return;
  }
  // Scratch of maxLength + 1 bytes (plus one spare zero byte), on the stack
  // for ordinary lengths.
  const std::size_t size = static_cast<std::size_t>(maxLength) + 2;
  char small[128];
  std::vector<char> large;
  char* scratch = small;
  if (size > sizeof small) {
    large.assign(size, '\0');
    scratch = large.data();
  } else {
    std::memset(small, 0, size);
  }
  getDisplay(index, scratch, maxLength);
  int j = 0;
  for (int i = 0; i <= maxLength && scratch[i] != '\0' && j < maxLength; ++i) {
    if (scratch[i] != ' ') text[j++] = scratch[i];
  }
  text[j] = '\0';
}

void qv_paramManager::formatMilliseconds(char* text, float milliseconds, int maxLength) const {
  if (!text || maxLength < 0) return;
  // Written straight into the buffer, but never more than maxLength
  // characters (a long number would overrun it), then a zero
  // byte at position maxLength.
  const std::size_t size = static_cast<std::size_t>(maxLength) + 1;
  if (milliseconds >= 1000.0f)
    std::snprintf(text, size, "%4.3f", static_cast<double>(milliseconds) * 0.001);
  else
    std::snprintf(text, size, "%3.0f", static_cast<double>(milliseconds));
  text[maxLength] = '\0';
}

bool qv_paramManager::parseNoteValue(const char* text, int* noteIndex) const {
  if (!text) return false;
  char compact[7];
  int n = 0;
  for (int i = 0; i < 6 && text[i] != '\0'; ++i) {
    if (text[i] != ' ') compact[n++] = text[i];
  }
  compact[n] = '\0';
  for (int k = 0; k < 15; ++k) {
    if (std::strcmp(compact, noteEntryNames[k]) == 0) {
      if (noteIndex) *noteIndex = k;
      return true;
    }
  }
  return false;
}

bool qv_paramManager::parsePlain(int index, const char* text, float* value) const {
  if (!value) return false;
  const paramRecord* p = findParam(index);
  const int type = p ? p->type : 0;
  const float mn = p ? p->minimum : 0.0f;
  const float mx = p ? p->maximum : 0.0f;
  const bool synced = p && p->sync.load(relaxed) != 0;

  const auto readNumber = [&](float* out) {
    float f = 0.0f;
    if (text && std::sscanf(text, "%10f", &f) == 1) {
      *out = f;
      return true;
    }
    return false;
  };

  // Our choice for types 10 and 11: their plain
  // value is the normalized position, so typed text becomes a position in
  // 0..1. Synchronised: a note name, mapped to the centre of its slot so the
  // display shows the same name again. Unsynchronised: the typed
  // milliseconds (type 10) or hertz (type 11), limited to [min, max] and
  // converted by the inverse of the display's mapping. On failure the
  // caller's value is limited to 0..1.
  if (type == typeSyncTimePosition || type == typeSyncRatePosition) {
    bool ok;
    if (synced) {
      int k = 0;
      ok = parseNoteValue(text, &k);
      if (ok) *value = type == typeSyncTimePosition ? timePositionOfNote(k) : ratePositionOfNote(k);
    } else {
      float typed = 0.0f;
      ok = readNumber(&typed);
      if (ok) {
        typed = clampLowNaN(typed, mn, mx);
        *value = type == typeSyncTimePosition ? (typed - mn) / (mx - mn)
                                              : inverseExponential(typed, mn, mx);
      }
    }
    *value = clamp01(*value);
    return ok;
  }

  bool ok = false;
  switch (type) {
    case typeOnOff:
      ok = false;
      break;
    case typeNoteValue:
    case typeSyncTime:
    case typeSyncRate:
      if (type == typeNoteValue || synced) {
        int k = 0;
        ok = parseNoteValue(text, &k);
        if (ok) *value = static_cast<float>(k);
        break;
      }
      ok = readNumber(value);
      break;
    default:
      ok = readNumber(value);
      break;
  }
  *value = clampLowNaN(*value, mn, mx);  // NaN gives the minimum
  return ok;
}

int qv_paramManager::getParamCount() const { return static_cast<int>(params_.size()); }

float qv_paramManager::getHostValue(int index) const {
  return reportsPlain(index) ? getPlain(index) : getNormalized(index);
}

bool qv_paramManager::reportsPlain(int) const { return false; }

void qv_paramManager::listChoices(int index, std::vector<std::string>& choices) const {
  const paramRecord* p = findParam(index);
  if (!p || p->type != typeInteger) return;
  choices.clear();
  const long long lo = truncToInt(p->minimum);
  const long long hi = truncToInt(p->maximum);
  char buf[16];
  for (long long v = lo; v <= hi; ++v) {
    std::snprintf(buf, sizeof buf, "%d", static_cast<int>(v));
    choices.emplace_back(buf);
  }
}

// ---------------------------------------------------------------- snapshots

int qv_paramManager::takeSnapshot(const std::set<int>& indices) {
  snapshot s;
  s.reserve(indices.size());
  for (const int index : indices)  // std::set iterates in ascending order
    s.emplace_back(index, getNormalized(index));
  snapshots_.push_back(std::move(s));
  return static_cast<int>(snapshots_.size()) - 1;
}

void qv_paramManager::updateSnapshot(int snapshotNumber) {
  if (snapshotNumber < 0 || static_cast<std::size_t>(snapshotNumber) >= snapshots_.size()) return;
  for (auto& entry : snapshots_[static_cast<std::size_t>(snapshotNumber)])
    entry.second = getNormalized(entry.first);
}

void qv_paramManager::recallSnapshot(int snapshotNumber) {
  if (snapshotNumber < 0 || static_cast<std::size_t>(snapshotNumber) >= snapshots_.size()) return;
  // Copy first: an override of setNormalized may touch the list.
  const snapshot s = snapshots_[static_cast<std::size_t>(snapshotNumber)];
  for (const auto& entry : s) setNormalized(entry.first, entry.second);
}

void qv_paramManager::clearSnapshots() { snapshots_.clear(); }

void qv_paramManager::setSnapshots(const snapshotList& snapshots) { snapshots_ = snapshots; }

qv_paramManager::paramMemento* qv_paramManager::createMemento() const {
  auto* m = new paramMemento;
  snapshot state;
  state.reserve(params_.size());
  for (const auto& entry : params_)  // ascending index order
    state.emplace_back(entry.first, entry.second.normalized.load(relaxed));
  m->states.reserve(snapshots_.size() + 1);
  m->states.push_back(std::move(state));
  for (const auto& s : snapshots_) m->states.push_back(s);
  return m;
}

void qv_paramManager::setMemento(const paramMemento* memento) {
  if (!memento) return;
  if (!memento->states.empty()) {
    for (const auto& entry : memento->states.front()) setNormalized(entry.first, entry.second);
  }
  snapshots_.clear();
  for (std::size_t i = 1; i < memento->states.size(); ++i) snapshots_.push_back(memento->states[i]);
}
