// SPDX-License-Identifier: ISC
#include "realtime_guard.h"

#include <dlfcn.h>
#include <errno.h>
#include <pthread.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstddef>

extern "C" {
// glibc's internal allocator entry points are called directly, so the allocation wrappers need no
// dlsym lookup of their own.
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* pointer);
}

namespace varnel::realtime {
namespace {

// Plain thread-local data (no constructor, no destructor), so touching it
// from inside malloc never allocates.
thread_local bool watching = false;
// Counts for the current watch on this thread. Begin resets it and end returns a copy.
thread_local Activity seen;

enum class Kind { Allocation, Release, Lock, SystemCall };

// Counts only while this thread is watching. The first function name is kept once, so `first`
// names the earliest call after begin(); string literals outlive the watch.
inline void note(Kind kind, const char* function) {
  if (!watching) return;
  switch (kind) {
    case Kind::Allocation:
      ++seen.allocations;
      break;
    case Kind::Release:
      ++seen.releases;
      break;
    case Kind::Lock:
      ++seen.locks;
      break;
    case Kind::SystemCall:
      ++seen.systemCalls;
      break;
  }
  if (!seen.first) seen.first = function;
}

// The next definition of `name` after this executable's, looked up once.
template <typename Function>
Function next(std::atomic<Function>& cache, const char* name) {
  // Relaxed ordering is enough here: threads that race on the lookup store the same pointer, and
  // the worst case is a repeated lookup.
  Function f = cache.load(std::memory_order_relaxed);
  if (!f) {
    f = reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
    cache.store(f, std::memory_order_relaxed);
  }
  return f;
}

}  // namespace

void begin() {
  // The counts are cleared before watching starts, so the reset itself is never counted.
  seen = Activity{};
  watching = true;
}

Activity end() {
  // Watching stops before the copy is taken, so returning it adds nothing to the counts.
  watching = false;
  return seen;
}

}  // namespace varnel::realtime

using varnel::realtime::Kind;
using varnel::realtime::next;
using varnel::realtime::note;

extern "C" {

void* malloc(size_t size) {
  note(Kind::Allocation, "malloc");
  return __libc_malloc(size);
}

void* calloc(size_t count, size_t size) {
  note(Kind::Allocation, "calloc");
  return __libc_calloc(count, size);
}

void* realloc(void* pointer, size_t size) {
  note(Kind::Allocation, "realloc");
  return __libc_realloc(pointer, size);
}

void* memalign(size_t alignment, size_t size) {
  note(Kind::Allocation, "memalign");
  return __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size) {
  note(Kind::Allocation, "aligned_alloc");
  // aligned_alloc is served by the same memalign entry.
  return __libc_memalign(alignment, size);
}

int posix_memalign(void** result, size_t alignment, size_t size) {
  note(Kind::Allocation, "posix_memalign");
  // The call is counted before the check, so even a rejected request shows up. An alignment
  // smaller than a pointer, or one that is not a power of two, returns EINVAL: for 24, 24 & 23 is
  // 16. *result is left untouched on any failure.
  if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
  void* p = __libc_memalign(alignment, size);
  if (!p) return ENOMEM;
  *result = p;
  return 0;
}

void free(void* pointer) {
  // free(nullptr) is passed on but not counted as a release.
  if (pointer) note(Kind::Release, "free");
  __libc_free(pointer);
}

int pthread_mutex_lock(pthread_mutex_t* mutex) {
  // Each wrapper keeps its own cache of the next definition, filled on first use.
  static std::atomic<int (*)(pthread_mutex_t*)> real{nullptr};
  note(Kind::Lock, "pthread_mutex_lock");
  return next(real, "pthread_mutex_lock")(mutex);
}

int pthread_rwlock_rdlock(pthread_rwlock_t* lock) {
  static std::atomic<int (*)(pthread_rwlock_t*)> real{nullptr};
  note(Kind::Lock, "pthread_rwlock_rdlock");
  return next(real, "pthread_rwlock_rdlock")(lock);
}

int pthread_rwlock_wrlock(pthread_rwlock_t* lock) {
  static std::atomic<int (*)(pthread_rwlock_t*)> real{nullptr};
  note(Kind::Lock, "pthread_rwlock_wrlock");
  return next(real, "pthread_rwlock_wrlock")(lock);
}

ssize_t write(int fd, const void* buffer, size_t count) {
  static std::atomic<ssize_t (*)(int, const void*, size_t)> real{nullptr};
  note(Kind::SystemCall, "write");
  return next(real, "write")(fd, buffer, count);
}

ssize_t read(int fd, void* buffer, size_t count) {
  static std::atomic<ssize_t (*)(int, void*, size_t)> real{nullptr};
  note(Kind::SystemCall, "read");
  return next(real, "read")(fd, buffer, count);
}

int nanosleep(const struct timespec* duration, struct timespec* remaining) {
  static std::atomic<int (*)(const struct timespec*, struct timespec*)> real{nullptr};
  note(Kind::SystemCall, "nanosleep");
  return next(real, "nanosleep")(duration, remaining);
}

int sched_yield() {
  static std::atomic<int (*)()> real{nullptr};
  note(Kind::SystemCall, "sched_yield");
  return next(real, "sched_yield")();
}

// Covers futex waits made through syscall(), as std::atomic::wait does.
long syscall(long number, ...) {
  static std::atomic<long (*)(long, ...)> real{nullptr};
  note(Kind::SystemCall, "syscall");
  va_list args;
  va_start(args, number);
  // Six arguments, the most a Linux system call takes, are read as longs and all forwarded.
  long a[6];
  for (long& x : a) x = va_arg(args, long);
  va_end(args);
  return next(real, "syscall")(number, a[0], a[1], a[2], a[3], a[4], a[5]);
}

}  // extern "C"
