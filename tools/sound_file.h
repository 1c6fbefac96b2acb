// SPDX-License-Identifier: ISC
// libsndfile behind a small RAII class: opening an input with clear errors,
// writing an output through an OutputFile's descriptor, and choosing the
// output format (the input's, or the one the output's extension names).
#pragma once

#include <sndfile.h>

#include <string>
#include <vector>

namespace varnel::tool {

class SoundFile {
 public:
  // Throws ToolError when the file is missing, unreadable or not audio.
  static SoundFile openForReading(const std::string& path);
  // Writes through `fd` (not closed by this class). Turns on clipping for
  // integer formats, so overs clip instead of wrapping around, and writes
  // no time stamp, so equal samples make equal files.
  static SoundFile openForWriting(int fd, SF_INFO info, const std::string& where);

  SoundFile(SoundFile&& other) noexcept;
  SoundFile& operator=(SoundFile&& other) noexcept;
  ~SoundFile();

  const SF_INFO& info() const { return info_; }
  // Interleaved frames; returns the frames read (0 at the end).
  sf_count_t read(float* frames, sf_count_t count);
  void write(const float* frames, sf_count_t count);  // throws ToolError
  void close();  // throws ToolError when finishing the file fails

 private:
  SoundFile() = default;
  SNDFILE* file_ = nullptr;
  SF_INFO info_{};
  std::string where_;
};

// The format of an output: the major format named by the output's extension
// (.wav .flac .aiff .ogg .caf .w64 .au ...) or, for the input's extension or
// an unknown one, the input's; the input's sample format when the output
// format can hold it, 32-bit float when `asFloat`. Throws ToolError when the
// combination cannot be written.
int chooseOutputFormat(int inputFormat, const std::string& outputPath, bool asFloat, int channels,
                       int sampleRate);

// True for float and double sample formats (no clipping at full scale).
bool isFloatFormat(int format);

// "WAV 24-bit PCM" and the like, for messages.
std::string formatDescription(int format);

// Writes interleaved frames to `path` in `format` (through a temporary file).
void writeSoundFile(const std::string& path, const std::vector<float>& frames, int channels,
                    int sampleRate, int format);

}  // namespace varnel::tool
