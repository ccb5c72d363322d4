#pragma once
// The timing of the process benches: wall seconds since a point, the process's peak resident memory.

#include <sys/resource.h>

#include <chrono>
#include <functional>

namespace bench {

// Wall seconds from `since` to now.
inline double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The largest resident set this process has had, in kilobytes.
inline long PeakRssKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// The wall seconds `f` takes.
inline double Time(const std::function<void()>& f) {
  const auto t = std::chrono::steady_clock::now();
  f();
  return Seconds(t);
}

}  // namespace bench
