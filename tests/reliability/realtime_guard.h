// SPDX-License-Identifier: ISC
// Watches what the calling thread does between begin() and end(): memory
// allocation and release, lock acquisition and a few system calls. The
// watching functions replace the C library's in this executable (symbol
// interposition), so they also see what a dlopen'ed plug-in and the C++
// runtime do: operator new and delete reach malloc and free. Link
// realtime_guard.cpp only into an executable of its own.
#pragma once

#include <string>

namespace varnel::realtime {

struct Activity {
  int allocations = 0;          // malloc, calloc, realloc, aligned allocation
  int releases = 0;             // free
  int locks = 0;                // pthread mutex and rwlock acquisition
  int systemCalls = 0;          // write, read, syscall, nanosleep, sched_yield
  const char* first = nullptr;  // name of the first function seen

  bool none() const { return first == nullptr; }
};

// What was seen, for a failure message.
inline std::string describe(const Activity& a) {
  return "first " + std::string(a.first ? a.first : "-") + ", allocations " +
         std::to_string(a.allocations) + ", frees " + std::to_string(a.releases) + ", locks " +
         std::to_string(a.locks) + ", system calls " + std::to_string(a.systemCalls);
}

// Starts watching the calling thread, from a clean count.
void begin();
// Stops watching and returns what was seen since begin().
Activity end();

}  // namespace varnel::realtime
