#pragma once
// The timing of the dialog benches: a case run five times, its median in milliseconds, printed as
// "case=NAME n=N ms=M".

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

inline double MedianMs(const std::function<void()>& run) {
  std::vector<double> ms;
  for (int i = 0; i < 5; ++i) {
    const auto start = std::chrono::steady_clock::now();
    run();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(ms.begin(), ms.end());
  return ms[2];
}

inline void Print(const char* name, long n, double ms) { std::printf("case=%s n=%ld ms=%.3f\n", name, n, ms); }
