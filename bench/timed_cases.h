#pragma once
// Timing of the window benchmarks: a case is run five times and its median printed as
// "case=NAME ms=...".

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace bench {

inline double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The milliseconds `step` takes.
inline double TimeMs(const std::function<void()>& step) {
  const auto t0 = std::chrono::steady_clock::now();
  step();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Runs `run` (which answers its own milliseconds) five times and prints the median.
inline void Report(const char* name, const std::function<double()>& run) {
  std::vector<double> ms;
  for (int i = 0; i < 5; ++i) ms.push_back(run());
  std::printf("case=%s ms=%.2f\n", name, Median(ms));
  std::fflush(stdout);
}

}  // namespace bench
