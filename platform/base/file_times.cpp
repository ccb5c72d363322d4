/*
 * Takes a file's size and times from one statx call, following links, and puts the modification
 * time where no birth time came back.
 */
#include "platform/base/file_times.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace platform {

namespace {

int64_t Nanoseconds(const struct statx_timestamp& t) { return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec; }

}  // namespace

bool GetFileTimes(const std::string& path, FileTimes* times) {
  *times = FileTimes();
  struct statx st {};
  if (statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &st) != 0) return false;
  times->size = int64_t(st.stx_size);
  times->mtime_ns = Nanoseconds(st.stx_mtime);
  times->atime_ns = Nanoseconds(st.stx_atime);
  // Asking for the birth time does not ensure it; the returned mask says whether it was filled in.
  times->birth_known = (st.stx_mask & STATX_BTIME) != 0;
  times->birth_ns = times->birth_known ? Nanoseconds(st.stx_btime) : times->mtime_ns;
  return true;
}

}  // namespace platform
