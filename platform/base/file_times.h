#pragma once
// A file's size and its times: modification, last access and, where the file system keeps one, birth
// (statx). Linux does not always report when a file was made; where it does not, the birth time is the
// modification time, the suite's rule for a creation time (files.h).

#include <cstdint>
#include <string>

namespace platform {

struct FileTimes {
  int64_t size = 0;
  int64_t birth_ns = 0;   // nanoseconds since 1970 UTC
  int64_t mtime_ns = 0;
  int64_t atime_ns = 0;
  bool birth_known = false;  // false: birth_ns is the modification time
};

// False, with the times all 0, when the path cannot be examined.
bool GetFileTimes(const std::string& path, FileTimes* times);

}  // namespace platform
