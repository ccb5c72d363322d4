#pragma once
// Helpers of the benchmarks that time edgetool operations on box files against KLayout: child runs
// with their wall time, peak RSS and output, "key=value" fields of that output, and the box files as one
// GDSII structure for KLayout.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/file_sink.h"
#include "formats/gdsii_stream.h"
#include "platform/base/files.h"

namespace box_bench {

namespace g = formats::gdsii;
using Clock = std::chrono::steady_clock;

struct ChildRun {
  int status = -1;
  double seconds = 0;
  double cpu_seconds = 0;  // user and system time
  long peak_kb = 0;
  std::string output;
};

// Runs a program with `args`, its standard output and error into `log`; wait4 gives its peak RSS.
inline ChildRun RunChild(const std::string& program, const std::vector<std::string>& args, const std::string& log) {
  ChildRun r;
  std::fflush(stdout);
  const Clock::time_point t = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    std::FILE* out = std::freopen(log.c_str(), "w", stdout);
    if (!out || dup2(fileno(stdout), 2) < 0) _exit(126);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  wait4(pid, &status, 0, &usage);
  r.seconds = std::chrono::duration<double>(Clock::now() - t).count();
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.peak_kb = usage.ru_maxrss;
  r.cpu_seconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                  double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  platform::ReadWholeFile(log, &r.output);
  return r;
}

inline std::string Value(const std::string& text, const std::string& key, size_t from = 0) {
  const size_t at = text.find(key + "=", from);
  if (at == std::string::npos) return "";
  const size_t begin = at + key.size() + 1;
  return text.substr(begin, text.find_first_of(" \n", begin) - begin);
}

// One structure, the first file's boxes on layer 1, the second's on layer 2 (datatype 0).
inline bool WriteGds(const std::string& path, const std::string& a, const std::string& b) {
  CFileSink sink(path);
  g::CGdsWriter w(&sink);
  w.Int16(g::kHeader, 600);
  const g::DateSet d{2026, 1, 1, 0, 0, 0};
  w.Dates(g::kBgnLib, d, d);
  w.String(g::kLibName, "BOXES");
  const double units[2] = {0.001, 1e-9};
  w.Real8(g::kUnits, units, 2);
  w.Dates(g::kBgnStr, d, d);
  w.String(g::kStrName, "TOP");
  int16_t layer = 1;
  for (const std::string* file : {&a, &b}) {
    std::FILE* f = std::fopen(file->c_str(), "r");
    if (!f) return false;
    long long l, bo, r, t;
    while (std::fscanf(f, "%lld %lld %lld %lld", &l, &bo, &r, &t) == 4) {
      const int32_t xy[10] = {int32_t(l), int32_t(bo), int32_t(r), int32_t(bo), int32_t(r),
                              int32_t(t), int32_t(l), int32_t(t), int32_t(l), int32_t(bo)};
      w.NoData(g::kBoundary);
      w.Int16(g::kLayer, layer);
      w.Int16(g::kDatatype, 0);
      w.Points(xy, 5);
      w.NoData(g::kEndEl);
    }
    std::fclose(f);
    ++layer;
  }
  w.NoData(g::kEndStr);
  w.NoData(g::kEndLib);
  w.PadToBlock();
  return w.Flush();
}

}  // namespace box_bench
