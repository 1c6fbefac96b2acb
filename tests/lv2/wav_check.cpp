// SPDX-License-Identifier: ISC
// Helper of the host checks: writes the test signal they render, and
// compares two renders sample for sample.
//   lv2_wav_check make OUT.wav CHANNELS RATE
//     1 s of silence (while both builds' parameter glides settle), then 2 s
//     of noise, clicks and tones, as 32-bit float.
//   lv2_wav_check same A.wav B.wav [FROM_FRAME]
//     exit 0 when both have the same channels, rate and length and the same
//     sample bits from FROM_FRAME on (default 0); names the first and last
//     frames that differ.
//   lv2_wav_check rms A.wav
//     prints the RMS level of all samples in dBFS.
//   lv2_wav_check peak A.wav [FROM_FRAME]
//     prints the peak level from FROM_FRAME on in dBFS (-inf for silence).
#include <sndfile.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

struct Sound {
  SF_INFO info{};
  std::vector<float> samples;  // interleaved
};

bool read(const char* path, Sound& sound) {
  SNDFILE* file = sf_open(path, SFM_READ, &sound.info);
  if (!file) {
    std::fprintf(stderr, "%s: %s\n", path, sf_strerror(nullptr));
    return false;
  }
  sound.samples.resize(static_cast<size_t>(sound.info.frames * sound.info.channels));
  const sf_count_t got = sf_readf_float(file, sound.samples.data(), sound.info.frames);
  sf_close(file);
  return got == sound.info.frames;
}

int make(const char* path, int channels, int rate) {
  SF_INFO info{};
  info.channels = channels;
  info.samplerate = rate;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  const int frames = 3 * rate;
  std::vector<float> samples(static_cast<size_t>(frames * channels), 0.0f);
  std::mt19937 random(11);
  std::uniform_real_distribution<float> noise(-0.2f, 0.2f);
  for (int s = rate; s < frames; ++s)
    for (int c = 0; c < channels; ++c)
      samples[static_cast<size_t>(s * channels + c)] =
          noise(random) + (s % 2203 == 0 ? 0.8f : 0.0f) +
          0.3f * std::sin(0.002f * static_cast<float>(s) * static_cast<float>(c + 3));
  SNDFILE* file = sf_open(path, SFM_WRITE, &info);
  if (!file) {
    std::fprintf(stderr, "%s: %s\n", path, sf_strerror(nullptr));
    return 1;
  }
  sf_writef_float(file, samples.data(), frames);
  sf_close(file);
  return 0;
}

int same(const char* a, const char* b, long from) {
  Sound first, second;
  if (!read(a, first) || !read(b, second)) return 1;
  if (first.info.channels != second.info.channels ||
      first.info.samplerate != second.info.samplerate || first.info.frames != second.info.frames) {
    std::fprintf(stderr, "different shapes: %d ch %d Hz %lld frames vs %d ch %d Hz %lld frames\n",
                 first.info.channels, first.info.samplerate,
                 static_cast<long long>(first.info.frames), second.info.channels,
                 second.info.samplerate, static_cast<long long>(second.info.frames));
    return 1;
  }
  double energy = 0;
  long firstDiff = -1, lastDiff = -1, compared = 0;
  const size_t start = static_cast<size_t>(from) * static_cast<size_t>(first.info.channels);
  for (size_t i = start; i < first.samples.size(); ++i) {
    energy += static_cast<double>(first.samples[i]) * first.samples[i];
    ++compared;
    if (std::bit_cast<uint32_t>(first.samples[i]) != std::bit_cast<uint32_t>(second.samples[i])) {
      const long frame = static_cast<long>(i / first.info.channels);
      if (firstDiff < 0) {
        firstDiff = frame;
        std::fprintf(stderr, "frame %ld channel %zu differs: %.9g vs %.9g\n", frame,
                     i % first.info.channels, static_cast<double>(first.samples[i]),
                     static_cast<double>(second.samples[i]));
      }
      lastDiff = frame;
    }
  }
  if (firstDiff >= 0) {
    std::fprintf(stderr, "frames %ld..%ld differ\n", firstDiff, lastDiff);
    return 1;
  }
  if (energy < 1.0) {
    std::fprintf(stderr, "both renders are (nearly) silent: nothing was compared\n");
    return 1;
  }
  std::printf("identical: %ld samples from frame %ld (%lld frames x %d channels)\n", compared, from,
              static_cast<long long>(first.info.frames), first.info.channels);
  return 0;
}

int rms(const char* path) {
  Sound sound;
  if (!read(path, sound) || sound.samples.empty()) return 1;
  double sum = 0;
  for (float x : sound.samples) sum += static_cast<double>(x) * x;
  std::printf("%.2f\n", 10.0 * std::log10(sum / static_cast<double>(sound.samples.size()) + 1e-30));
  return 0;
}

int peak(const char* path, long from) {
  Sound sound;
  if (!read(path, sound)) return 1;
  const size_t start = static_cast<size_t>(from) * static_cast<size_t>(sound.info.channels);
  if (from < 0 || start >= sound.samples.size()) {
    std::fprintf(stderr, "%s has no frame %ld\n", path, from);
    return 1;
  }
  float largest = 0;
  for (size_t i = start; i < sound.samples.size(); ++i)
    largest = std::max(largest, std::fabs(sound.samples[i]));
  if (largest == 0.0f)
    std::printf("-inf\n");
  else
    std::printf("%.2f\n", 20.0 * std::log10(static_cast<double>(largest)));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "make" && argc == 5) return make(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
  if (command == "same" && (argc == 4 || argc == 5))
    return same(argv[2], argv[3], argc == 5 ? std::atol(argv[4]) : 0);
  if (command == "rms" && argc == 3) return rms(argv[2]);
  if (command == "peak" && (argc == 3 || argc == 4))
    return peak(argv[2], argc == 4 ? std::atol(argv[3]) : 0);
  std::fprintf(
      stderr,
      "usage: lv2_wav_check make OUT.wav CHANNELS RATE | same A.wav B.wav [FROM] | rms A.wav"
      " | peak A.wav [FROM]\n");
  return 2;
}
