// SPDX-License-Identifier: ISC
// qv_paramManager: reusable table of parameter definitions. Converts between normalized values
// (0..1, what a host sees), plain values (the parameter's own units) and working values (what the
// signal chain uses), and turns values into text and back.
//
// Storage: one ordered map index -> record holding every attribute of that
// index; one lookup per call, and attributes exist exactly for the defined
// indexes.
//
// Real-time and threads: after the subclass constructor has defined the
// parameters no operation inserts into or removes from the map; reads use
// find() only, so an undefined index reads as 0 / false / "" and adds
// nothing, and writes to an undefined index do nothing. setNormalized,
// setPlain, getNormalized, getPlain and getWorkingValue neither allocate nor
// lock. The values and flags that cross threads (normalized value, plain
// value, sync flag, randomizable flag) are std::atomic with relaxed
// ordering: a reader may see the normalized value of one change together
// with the plain value of another (tolerated: the next change mends it),
// but there is no data race. Names, ranges, type and curve table are written only by
// defineParam (construction time) and are read-only afterwards.
// randomize() and the snapshot/memento operations are not meant to run
// concurrently with each other (they use the member generator and list).

#ifndef VARNEL_PARAMS_QV_PARAM_MANAGER_H
#define VARNEL_PARAMS_QV_PARAM_MANAGER_H

#include <atomic>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

class qv_paramManager {
 public:
  // Value type codes. Any other code behaves as typeLinear
  // wherever a rule does not name it.
  static constexpr int typeLinear = 0;
  static constexpr int typeOnOff = 1;
  static constexpr int typePercent = 2;
  static constexpr int typeLinearAdaptive = 3;
  static constexpr int typeExponential = 4;
  static constexpr int typeDecibel = 5;
  static constexpr int typeInteger = 6;
  static constexpr int typeNoteValue = 7;
  static constexpr int typeSyncTime = 8;
  static constexpr int typeSyncRate = 9;
  static constexpr int typeSyncTimePosition = 10;
  static constexpr int typeSyncRatePosition = 11;
  static constexpr int typeMidiNote = 12;

  // Curve table codes and size.
  static constexpr int curveExponential = 800;
  static constexpr int curveDecibel = 812;
  static constexpr int curvePointCount = 1024;

  // A snapshot: ordered (parameter index, normalized value) pairs.
  using snapshot = std::vector<std::pair<int, float>>;
  using snapshotList = std::vector<snapshot>;

  // Saved state of a manager. states[0] holds every
  // defined parameter's normalized value in ascending index order;
  // states[1..] are copies of the snapshots in their order.
  class paramMemento {
   public:
    paramMemento() = default;
    virtual ~paramMemento();
    std::vector<snapshot> states;
  };

  qv_paramManager();
  qv_paramManager(const qv_paramManager&) = delete;
  qv_paramManager& operator=(const qv_paramManager&) = delete;

  // ---- virtual operations, in their declared order ----
  virtual ~qv_paramManager();
  virtual void defineParam(int index, const std::string& longName, const std::string& shortName,
                           const std::string& label, float minimum, float maximum,
                           float defaultValue, int type);
  virtual float getNormalized(int index) const;
  virtual void setNormalized(int index, float normalized);
  virtual float getPlain(int index) const;
  virtual void setPlain(int index, float plain);
  virtual void stepUp(int index);
  virtual void stepDown(int index);
  virtual void storeSyncFlag(int index, int flag);
  virtual void setSynced(int index, bool synced);
  virtual void setRandomizable(int index, bool randomizable);
  virtual bool isRandomizable(int index) const;
  virtual void randomize(int index);
  virtual float getWorkingValue(int index) const;
  virtual float getModulatedWorkingValue(int index, float offset) const;
  virtual float getDefault(int index) const;
  virtual float getMinimum(int index) const;
  virtual float getMaximum(int index) const;
  virtual int getSyncFlag(int index) const;
  virtual bool isSynced(int index) const;
  virtual int getType(int index) const;
  virtual std::string getLongName(int index) const;
  virtual void getName(int index, char* text, int maxLength) const;
  virtual void getLabel(int index, char* text, int maxLength) const;
  virtual void getDisplay(int index, char* text, int maxLength) const;
  virtual void formatPlain(int index, char* text, float plain, int maxLength) const;
  virtual void formatNormalized(int index, char* text, float normalized) const;
  virtual void getNormalizedText(int index, char* text) const;
  virtual void getCompactDisplay(int index, char* text, int maxLength) const;
  virtual float plainToNormalized(int index, float plain) const;
  virtual float normalizedToPlain(int index, float normalized) const;
  virtual float plainToWorking(int index, float plain) const;
  virtual bool parsePlain(int index, const char* text, float* value) const;
  virtual int getParamCount() const;
  virtual float getHostValue(int index) const;
  virtual bool reportsPlain(int index) const;
  virtual void listChoices(int index, std::vector<std::string>& choices) const;
  virtual int takeSnapshot(const std::set<int>& indices);
  virtual void updateSnapshot(int snapshotNumber);
  virtual void recallSnapshot(int snapshotNumber);
  virtual void formatMilliseconds(char* text, float milliseconds, int maxLength) const;
  virtual bool parseNoteValue(const char* text, int* noteIndex) const;

  // ---- non-virtual operations ----
  void clearSnapshots();
  void setSnapshots(const snapshotList& snapshots);
  const snapshotList& getSnapshots() const { return snapshots_; }
  paramMemento* createMemento() const;  // owned by the caller
  void setMemento(const paramMemento* memento);

  // Note lengths in quarter-note beats, index 0..15 (15 repeats 14).
  static const float noteLengths[16];
  // Display names (five characters each), index 0..15.
  static const char* const noteDisplayNames[16];
  // Text-entry names, index 0..14.
  static const char* const noteEntryNames[15];
  // Pitch-class names for MIDI notes, index 0..11.
  static const char* const pitchClassNames[12];

 protected:
  struct curveTable {
    int count = 0;               // N, always curvePointCount
    std::vector<float> samples;  // N + 1 samples, sample N repeats N - 1
  };

  struct paramRecord {
    std::atomic<float> normalized{0.0f};
    std::atomic<float> plain{0.0f};
    float minimum = 0.0f;
    float maximum = 0.0f;
    float defaultValue = 0.0f;
    std::string longName;
    std::string shortName;
    std::string label;
    int type = typeLinear;
    std::unique_ptr<curveTable> curve;  // types 4, 5, 9, 11 only
    std::atomic<int> sync{0};
    std::atomic<bool> randomizable{false};
  };

  const paramRecord* findParam(int index) const;
  paramRecord* findParam(int index);

  // Fills a curve table (curveExponential or curveDecibel) in double
  // precision over (minimum, maximum).
  static std::unique_ptr<curveTable> buildCurve(int curve, float minimum, float maximum);
  // Table lookup with linear interpolation; the position is clamped to
  // 0..1 first, NaN counting as 0.
  static float lookupCurve(const curveTable& table, float position);
  static float inverseExponential(float plain, float minimum, float maximum);
  static float inverseDecibel(float plain, float maximum);

  // Pseudo-random integer 0..32767 from the manager's own generator.
  int nextRandom15();

 private:
  static_assert(std::atomic<float>::is_always_lock_free, "atomic<float> must be lock-free");
  static_assert(std::atomic<int>::is_always_lock_free, "atomic<int> must be lock-free");

  void step(int index, int direction);

  snapshotList snapshots_;             // before the attribute table
  std::map<int, paramRecord> params_;  // one record per defined index
  // Generator behind randomize(): a std::minstd_rand owned by the manager,
  // seeded with the fixed value 1 (the classic rand() default), so every
  // new manager produces the same sequence. No global rand() state.
  std::minstd_rand random_{1u};
};

#endif  // VARNEL_PARAMS_QV_PARAM_MANAGER_H
