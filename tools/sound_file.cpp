// SPDX-License-Identifier: ISC
#include "tools/sound_file.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

#include "tools/output_file.h"
#include "tools/tool_error.h"

namespace varnel::tool {

namespace {

// Matches an output file's extension to a libsndfile major format, with a name for messages.
struct NamedFormat {
  const char* extension;
  int major;
  const char* name;
};

// Several extensions share one major format (aif/aiff, ogg/oga, au/snd); each of them gives the
// same name.
constexpr NamedFormat kMajorFormats[] = {
    {"wav", SF_FORMAT_WAV, "WAV"},    {"flac", SF_FORMAT_FLAC, "FLAC"},
    {"aif", SF_FORMAT_AIFF, "AIFF"},  {"aiff", SF_FORMAT_AIFF, "AIFF"},
    {"ogg", SF_FORMAT_OGG, "Ogg"},    {"oga", SF_FORMAT_OGG, "Ogg"},
    {"caf", SF_FORMAT_CAF, "CAF"},    {"w64", SF_FORMAT_W64, "W64"},
    {"rf64", SF_FORMAT_RF64, "RF64"}, {"au", SF_FORMAT_AU, "AU"},
    {"snd", SF_FORMAT_AU, "AU"},      {"mp3", SF_FORMAT_MPEG, "MP3"},
};

struct NamedSubtype {
  int subtype;
  const char* name;
};

// The signed and unsigned 8-bit subtypes share one name in messages.
constexpr NamedSubtype kSubtypes[] = {
    {SF_FORMAT_PCM_S8, "8-bit PCM"},    {SF_FORMAT_PCM_U8, "8-bit PCM"},
    {SF_FORMAT_PCM_16, "16-bit PCM"},   {SF_FORMAT_PCM_24, "24-bit PCM"},
    {SF_FORMAT_PCM_32, "32-bit PCM"},   {SF_FORMAT_FLOAT, "32-bit float"},
    {SF_FORMAT_DOUBLE, "64-bit float"}, {SF_FORMAT_VORBIS, "Vorbis"},
    {SF_FORMAT_OPUS, "Opus"},           {SF_FORMAT_MPEG_LAYER_III, "MP3"},
};

// The extension without its dot, in lower case: "out.WAV" gives "wav", and a path with no
// extension gives "".
std::string extensionOf(const std::string& path) {
  std::string ext = std::filesystem::path(path).extension().string();
  if (!ext.empty()) ext.erase(0, 1);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext;
}

// Asks libsndfile whether this format, channel count and rate make a file it can write, without
// opening anything.
bool canWrite(int format, int channels, int sampleRate) {
  SF_INFO info{};
  info.format = format;
  info.channels = channels;
  info.samplerate = sampleRate;
  return sf_format_check(&info) != 0;
}

}  // namespace

SoundFile SoundFile::openForReading(const std::string& path) {
  std::error_code error;
  // The error_code overloads make filesystem failures count as "no such file" or "not a directory"
  // instead of throwing. These checks come first so each case gets its own message before
  // sf_open's less specific one.
  if (!std::filesystem::exists(path, error)) throw ToolError(path + ": no such file");
  if (std::filesystem::is_directory(path, error))
    throw ToolError(path + ": is a directory, not an audio file");
  if (access(path.c_str(), R_OK) != 0)
    throw ToolError(path + ": cannot read (" + std::strerror(errno) + ")");
  SoundFile file;
  file.where_ = path;
  // With SFM_READ, sf_open fills info_ with the file's format, channels, rate and frame count.
  // sf_strerror(nullptr) reports why the last open failed.
  file.file_ = sf_open(path.c_str(), SFM_READ, &file.info_);
  if (!file.file_)
    throw ToolError(path + ": not an audio format Varnel can read (" + sf_strerror(nullptr) + ")");
  return file;
}

SoundFile SoundFile::openForWriting(int fd, SF_INFO info, const std::string& where) {
  SoundFile file;
  file.where_ = where;
  file.info_ = info;
  // SF_FALSE leaves `fd` open when sf_close runs; the caller's OutputFile keeps it.
  file.file_ = sf_open_fd(fd, SFM_WRITE, &file.info_, SF_FALSE);
  if (!file.file_) throw ToolError(where + ": cannot write (" + sf_strerror(nullptr) + ")");
  sf_command(file.file_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  // The peak chunk of float files carries a time stamp; without it the
  // same samples always give the same bytes.
  sf_command(file.file_, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
  return file;
}

// Taking file_ with exchange leaves the source null, so its destructor does not close the handle
// this object now owns.
SoundFile::SoundFile(SoundFile&& other) noexcept
    : file_(std::exchange(other.file_, nullptr)),
      info_(other.info_),
      where_(std::move(other.where_)) {}

SoundFile& SoundFile::operator=(SoundFile&& other) noexcept {
  if (this != &other) {
    // The handle this object held is closed before it takes the other's, so no handle is dropped
    // while still open.
    if (file_) sf_close(file_);
    file_ = std::exchange(other.file_, nullptr);
    info_ = other.info_;
    where_ = std::move(other.where_);
  }
  return *this;
}

SoundFile::~SoundFile() {
  if (file_) sf_close(file_);
}

// Fewer frames than asked is normal at the end of the file; only a short read that libsndfile
// flags as an error throws.
sf_count_t SoundFile::read(float* frames, sf_count_t count) {
  const sf_count_t got = sf_readf_float(file_, frames, count);
  if (got < count && sf_error(file_) != SF_ERR_NO_ERROR)
    throw ToolError(where_ + ": read error (" + sf_strerror(file_) + ")");
  return got;
}

// Any short write counts as a failure, with libsndfile's message for this file.
void SoundFile::write(const float* frames, sf_count_t count) {
  if (sf_writef_float(file_, frames, count) != count)
    throw ToolError(where_ + ": write failed (" + sf_strerror(file_) + ")");
}

void SoundFile::close() {
  // file_ is cleared before sf_close, so the destructor does not close the file again, even when
  // this throws.
  SNDFILE* file = std::exchange(file_, nullptr);
  // Flushes buffered data before the header is finished and the handle closed.
  sf_write_sync(file);
  if (sf_close(file) != 0) throw ToolError(where_ + ": could not finish the file");
}

bool isFloatFormat(int format) {
  const int subtype = format & SF_FORMAT_SUBMASK;
  return subtype == SF_FORMAT_FLOAT || subtype == SF_FORMAT_DOUBLE;
}

// Unknown parts are left out: only a known major gives "WAV", a major with no matching subtype
// gives just "WAV", and an unknown major gives "audio".
std::string formatDescription(int format) {
  std::string major = "audio", subtype;
  for (const NamedFormat& f : kMajorFormats)
    if (f.major == (format & SF_FORMAT_TYPEMASK)) major = f.name;
  for (const NamedSubtype& s : kSubtypes)
    if (s.subtype == (format & SF_FORMAT_SUBMASK)) subtype = s.name;
  return subtype.empty() ? major : major + " " + subtype;
}

int chooseOutputFormat(int inputFormat, const std::string& outputPath, bool asFloat, int channels,
                       int sampleRate) {
  // The input's major format stays unless the output's extension is in kMajorFormats; when several
  // entries match, the last one wins.
  int major = inputFormat & SF_FORMAT_TYPEMASK;
  const std::string ext = extensionOf(outputPath);
  for (const NamedFormat& f : kMajorFormats)
    if (ext == f.extension) major = f.major;
  const bool sameMajor = major == (inputFormat & SF_FORMAT_TYPEMASK);
  // The endianness flags are carried over only when the major format stays the same; otherwise
  // libsndfile's default for the new format is used.
  const int endian = sameMajor ? inputFormat & SF_FORMAT_ENDMASK : 0;

  // Float output is checked as one combination only; no other subtype is tried when the format
  // cannot hold it.
  if (asFloat) {
    const int format = major | SF_FORMAT_FLOAT | endian;
    if (!canWrite(format, channels, sampleRate))
      throw ToolError(outputPath + ": " + formatDescription(major) +
                      " cannot hold 32-bit float samples (use .wav, .aiff or .caf)");
    return format;
  }
  // Keep the input's sample format where possible, else the closest
  // the output format offers.
  const int candidates[] = {inputFormat & SF_FORMAT_SUBMASK, SF_FORMAT_PCM_24, SF_FORMAT_PCM_16,
                            SF_FORMAT_VORBIS, SF_FORMAT_MPEG_LAYER_III};
  // The first candidate that sf_format_check accepts wins, trying in order the input's own
  // subtype, 24-bit, 16-bit, Vorbis, then MP3.
  for (int subtype : candidates)
    if (canWrite(major | subtype | endian, channels, sampleRate)) return major | subtype | endian;
  throw ToolError(outputPath + ": cannot write " + formatDescription(major) + " with " +
                  std::to_string(channels) + " channel(s) at " + std::to_string(sampleRate) +
                  " Hz");
}

void writeSoundFile(const std::string& path, const std::vector<float>& frames, int channels,
                    int sampleRate, int format) {
  OutputFile output(path);
  SF_INFO info{};
  info.samplerate = sampleRate;
  info.channels = channels;
  info.format = format;
  SoundFile file = SoundFile::openForWriting(output.fd(), info, path);
  // Frames are samples divided by channels: 2000 interleaved floats in 2 channels are 1000 frames.
  file.write(frames.data(), static_cast<sf_count_t>(frames.size() / static_cast<size_t>(channels)));
  // The sound file is finished before commit, so the output path only gets a complete file; an
  // exception here skips the commit.
  file.close();
  output.commit();
}

}  // namespace varnel::tool
