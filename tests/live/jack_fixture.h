// SPDX-License-Identifier: ISC
// What the JACK tests need around the application: a dummy JACK server of
// their own, `varnel live` as a child process, and a test client that plays
// a known signal into Varnel, records what comes out and sends MIDI.
//
// Each server gets a name of its own (JACK_DEFAULT_SERVER, set for this
// process and so inherited by its children), so tests that CTest runs in
// parallel never meet. Where jackd is not installed the tests skip.
#pragma once

#include <jack/jack.h>
#include <jack/midiport.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace varnel::livetest {

using Clock = std::chrono::steady_clock;

inline std::string fileText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Waits up to `seconds` for `done`; true when it came.
template <typename Done>
bool waitFor(Done done, double seconds) {
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  while (Clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return done();
}

// True once `varnel live` writing to `logPath` says it runs: its client is
// active and its ports can be connected.
inline bool liveIsRunning(const std::string& logPath, double seconds = 20) {
  return waitFor(
      [&] { return fileText(logPath).find("running as JACK client") != std::string::npos; },
      seconds);
}

inline bool onPath(const char* program) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path ? path : "/usr/bin:/bin");
  for (std::string folder; std::getline(folders, folder, ':');)
    if (access((folder + "/" + program).c_str(), X_OK) == 0) return true;
  return false;
}

// A child process with its output in `logPath`.
class Child {
 public:
  Child(std::vector<std::string> args, const std::string& logPath) {
    pid_ = fork();
    if (pid_ == 0) {
      std::freopen(logPath.c_str(), "w", stdout);
      std::freopen(logPath.c_str(), "a", stderr);
      setvbuf(stdout, nullptr, _IONBF, 0);
      std::vector<char*> argv;
      for (auto& arg : args) argv.push_back(arg.data());
      argv.push_back(nullptr);
      execvp(argv[0], argv.data());
      _exit(127);
    }
  }
  ~Child() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t pid() const { return pid_; }
  void signal(int number) { kill(pid_, number); }
  // The exit code (128 + signal when killed), or -1 while still running
  // after `seconds`.
  int waitExit(double seconds) {
    if (exited_) return code_;
    waitFor(
        [&] {
          int status = 0;
          if (waitpid(pid_, &status, WNOHANG) != pid_) return false;
          exited_ = true;
          code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
          return true;
        },
        seconds);
    return exited_ ? code_ : -1;
  }

 private:
  pid_t pid_ = -1;
  bool exited_ = false;
  int code_ = -1;
};

inline void silenceJack() {
  jack_set_error_function([](const char*) {});
  jack_set_info_function([](const char*) {});
}

// `jackd -d dummy` at a chosen rate and period, under a name of its own.
//
// JACK keeps a registry of its servers in shared memory, eight entries for
// all servers of a user, and a server's entry goes only when it stops
// cleanly or when a server of the same name starts again. A killed server
// is therefore followed by a short-lived one of its name, stopped cleanly,
// so killing servers in tests never fills the registry for everyone.
class JackServer {
 public:
  static bool available() { return onPath("jackd"); }

  JackServer(int rate, int period, const std::string& logPath)
      : rate_(rate), period_(period), logPath_(logPath) {
    // The clock as well as the process: process ids come round again, and
    // a name must not meet what an earlier run left behind.
    static int count = 0;
    name_ = "varnel-test-" + std::to_string(getpid()) + "-" + std::to_string(++count) + "-" +
            std::to_string(Clock::now().time_since_epoch().count() % 1000000007);
    setenv("JACK_DEFAULT_SERVER", name_.c_str(), 1);
    silenceJack();
    ready_ = start();
  }
  ~JackServer() { stop(); }

  bool ready() const { return ready_; }
  const std::string& name() const { return name_; }
  // Kills the server as a crash would (no word to its clients).
  void kill() {
    if (!server_) return;
    server_->signal(SIGKILL);
    server_->waitExit(10);
    server_.reset();
    reclaimEntry();
    removeSemaphores();
  }
  void stop() {
    if (!server_) return;
    server_->signal(SIGTERM);
    if (server_->waitExit(10) >= 0) {
      server_.reset();
    } else {
      kill();
    }
    removeSemaphores();
  }

 private:
  bool start() {
    // No real-time scheduling: the test machine may not grant it.
    server_ = std::make_unique<Child>(
        std::vector<std::string>{"jackd", "--no-realtime", "-d", "dummy", "-r",
                                 std::to_string(rate_), "-p", std::to_string(period_)},
        logPath_);
    return waitFor(
        [] {
          jack_status_t status;
          jack_client_t* probe = jack_client_open("probe", JackNoStartServer, &status);
          if (probe) jack_client_close(probe);
          return probe != nullptr;
        },
        15);
  }

  // The semaphores of clients that did not close (killed with the server)
  // stay in /dev/shm; this server's name is in theirs.
  void removeSemaphores() const {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/shm", error)) {
      const std::string file = entry.path().filename().string();
      if (file.rfind("jack_sem.", 0) == 0 && file.find("_" + name_ + "_") != std::string::npos)
        std::filesystem::remove(entry.path(), error);
    }
  }

  void reclaimEntry() {
    if (start()) {
      server_->signal(SIGTERM);
      server_->waitExit(10);
    }
    server_.reset();
  }

  const int rate_, period_;
  const std::string logPath_;
  std::string name_;
  std::unique_ptr<Child> server_;
  bool ready_ = false;
};

// Plays a signal into Varnel's inputs and records its outputs over the same
// periods; sends control changes. Two clients, a player and a recorder, so
// the graph runs player -> Varnel -> recorder in every period: a client that
// fed Varnel and listened to it would close a loop, and JACK breaks a loop by
// handing one of its connections the previous period's buffer. Everything
// the process callbacks touch is allocated before they start.
class TestClient {
 public:
  TestClient(int channels, const std::string& varnel) : channels_(channels) {
    jack_status_t status;
    player_ = jack_client_open("player", JackNoStartServer, &status);
    recorder_ = jack_client_open("recorder", JackNoStartServer, &status);
    if (!player_ || !recorder_) return;
    for (int c = 0; c < channels; ++c) {
      const std::string n = std::to_string(c + 1);
      play_[c] = jack_port_register(player_, ("out_" + n).c_str(), JACK_DEFAULT_AUDIO_TYPE,
                                    JackPortIsOutput, 0);
      record_[c] = jack_port_register(recorder_, ("in_" + n).c_str(), JACK_DEFAULT_AUDIO_TYPE,
                                      JackPortIsInput, 0);
    }
    midi_ = jack_port_register(player_, "midi_out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    jack_set_process_callback(player_, &TestClient::play, this);
    jack_set_process_callback(recorder_, &TestClient::record, this);
    jack_set_freewheel_callback(
        player_,
        [](int on, void* self) { static_cast<TestClient*>(self)->freewheeling_.store(on != 0); },
        this);
    if (jack_activate(player_) != 0 || jack_activate(recorder_) != 0) return;
    // Connected once the player has written its ports: before that they
    // hold whatever the server's memory held, and Varnel would hear it.
    if (!waitFor([&] { return cycles_.load() >= 2; }, 10)) return;
    const char* in[2] = {channels == 1 ? "in" : "in_1", "in_2"};
    const char* out[2] = {channels == 1 ? "out" : "out_1", "out_2"};
    bool connected = true;
    for (int c = 0; c < channels; ++c) {
      connected &=
          jack_connect(player_, jack_port_name(play_[c]), (varnel + ":" + in[c]).c_str()) == 0;
      connected &=
          jack_connect(recorder_, (varnel + ":" + out[c]).c_str(), jack_port_name(record_[c])) == 0;
    }
    connected &= jack_connect(player_, jack_port_name(midi_), (varnel + ":midi_in").c_str()) == 0;
    ready_ = connected;
  }
  ~TestClient() {
    if (recorder_) jack_client_close(recorder_);
    if (player_) jack_client_close(player_);
  }

  bool ready() const { return ready_; }
  jack_client_t* client() const { return player_; }

  // Plays `signal` (one vector per channel) from the next period on and
  // records `frames` frames of each output from the same period on; waits
  // until done. False on a timeout. With `freewheel` the server runs the
  // periods back to back without a clock, as for an export: no period can
  // come late on a loaded machine, so none is lost to an xrun.
  bool playAndRecord(const std::vector<std::vector<float>>& signal, size_t frames,
                     bool freewheel = true) {
    for (int c = 0; c < channels_; ++c) {
      signal_[c] = signal[c];
      recorded_[c].assign(frames, 0.0f);
    }
    playPosition_ = 0;
    recordPosition_ = 0;
    // Freewheeling a few periods before the first one plays, so the whole
    // take runs without a clock (the switch itself may still meet a late
    // period).
    if (freewheel) {
      if (jack_set_freewheel(player_, 1) != 0 || !waitFor([&] { return freewheeling_.load(); }, 10))
        return false;
      const int cycles = cycles_.load();
      if (!waitFor([&] { return cycles_.load() >= cycles + 8; }, 10)) return false;
    }
    armed_.store(true, std::memory_order_release);
    const bool done = waitFor([&] { return recordDone_.load(std::memory_order_acquire); }, 30);
    armed_.store(false);
    playing_.store(false);
    recordDone_.store(false);
    if (freewheel) {
      jack_set_freewheel(player_, 0);
      waitFor([&] { return !freewheeling_.load(); }, 10);
    }
    return done;
  }
  const std::vector<float>& recorded(int channel) const { return recorded_[channel]; }

  // Sends one control change in the next period.
  void controlChange(uint8_t controller, uint8_t value) {
    pendingController_ = controller;
    pendingValue_ = value;
    midiPending_.store(true, std::memory_order_release);
    waitFor([&] { return !midiPending_.load(std::memory_order_acquire); }, 5);
  }

 private:
  static int play(jack_nframes_t frames, void* arg) {
    auto& self = *static_cast<TestClient*>(arg);
    self.cycles_.fetch_add(1, std::memory_order_relaxed);
    void* midi = jack_port_get_buffer(self.midi_, frames);
    jack_midi_clear_buffer(midi);
    if (self.midiPending_.load(std::memory_order_acquire)) {
      const uint8_t message[3] = {0xB0, self.pendingController_, self.pendingValue_};
      jack_midi_event_write(midi, 0, message, 3);
      self.midiPending_.store(false, std::memory_order_release);
    }
    // Playing starts in the period the player first sees the take armed;
    // the recorder, which runs after Varnel in the same period, starts
    // when it sees the player playing.
    const bool playing = self.armed_.load(std::memory_order_acquire);
    for (int c = 0; c < self.channels_; ++c) {
      auto* out = static_cast<float*>(jack_port_get_buffer(self.play_[c], frames));
      for (jack_nframes_t i = 0; i < frames; ++i) {
        const size_t at = self.playPosition_ + i;
        out[i] = playing && at < self.signal_[c].size() ? self.signal_[c][at] : 0.0f;
      }
    }
    if (playing) {
      self.playPosition_ += frames;
      self.playing_.store(true, std::memory_order_release);
    }
    return 0;
  }

  static int record(jack_nframes_t frames, void* arg) {
    auto& self = *static_cast<TestClient*>(arg);
    if (!self.playing_.load(std::memory_order_acquire) ||
        self.recordDone_.load(std::memory_order_relaxed))
      return 0;
    for (int c = 0; c < self.channels_; ++c) {
      const auto* in = static_cast<const float*>(jack_port_get_buffer(self.record_[c], frames));
      for (jack_nframes_t i = 0; i < frames; ++i) {
        const size_t at = self.recordPosition_ + i;
        if (at < self.recorded_[c].size()) self.recorded_[c][at] = in[i];
      }
    }
    self.recordPosition_ += frames;
    if (self.recordPosition_ >= self.recorded_[0].size())
      self.recordDone_.store(true, std::memory_order_release);
    return 0;
  }

  jack_client_t* player_ = nullptr;
  jack_client_t* recorder_ = nullptr;
  const int channels_;
  jack_port_t* play_[2] = {};
  jack_port_t* record_[2] = {};
  jack_port_t* midi_ = nullptr;
  bool ready_ = false;
  std::atomic<bool> freewheeling_{false};
  std::atomic<int> cycles_{0};

  std::vector<float> signal_[2];
  std::vector<float> recorded_[2];
  size_t playPosition_ = 0;
  size_t recordPosition_ = 0;
  std::atomic<bool> armed_{false};
  std::atomic<bool> playing_{false};
  std::atomic<bool> recordDone_{false};
  uint8_t pendingController_ = 0;
  uint8_t pendingValue_ = 0;
  std::atomic<bool> midiPending_{false};
};

}  // namespace varnel::livetest
