/*
 * Works out memory figures from /proc/meminfo, then lowers them to the control group's limit when
 * that is smaller than the machine's total. An override, guarded by the mutex, short-circuits all
 * of this. The caller's status is written only on success.
 */
#include "platform/base/memory_status.h"

#include <malloc.h>
#include <mutex>
#include <string>

#include "platform/base/files.h"
#include "platform/base/text.h"

namespace platform {
namespace {

std::mutex g_mutex;
std::optional<MemoryStatus> g_override;

// The value of a "Name:   123 kB" line of /proc/meminfo, in bytes.
std::optional<uint64_t> MeminfoValue(const std::string& text, std::string_view name) {
  size_t at = 0;
  while ((at = text.find(name, at)) != std::string::npos) {
    // The name must start a line and end at the colon, so looking for Cached passes over
    // SwapCached.
    if ((at == 0 || text[at - 1] == '\n') && at + name.size() < text.size() && text[at + name.size()] == ':') {
      size_t used = 0;
      std::optional<double> v = ParseDoublePrefix(std::string_view(text).substr(at + name.size() + 1), &used);
      if (!v || used == 0) return std::nullopt;
      return static_cast<uint64_t>(*v) * 1024;
    }
    at += name.size();
  }
  return std::nullopt;
}

// A number file of the control group ("max" means no limit).
std::optional<uint64_t> ReadCgroupNumber(const std::string& path) {
  std::string text;
  if (!ReadWholeFile(path, &text)) return std::nullopt;
  // The word "max" does not parse as a number, so it ends up as no value, as does zero.
  std::optional<int64_t> v = ParseInt(TrimBlanks(text));
  if (!v || *v <= 0) return std::nullopt;
  return static_cast<uint64_t>(*v);
}

// The memory limit of this process's control group and its use, when it has a limit.
bool CgroupLimit(uint64_t* limit, uint64_t* used) {
  std::string groups;
  std::string folder = "/sys/fs/cgroup";
  if (ReadWholeFile("/proc/self/cgroup", &groups)) {
    // The version 2 entry has the form "0::/a/b"; with the line end at 7, the length is 7 - 0 - 3
    // = 4, giving "/a/b".
    size_t at = groups.find("0::");
    if (at != std::string::npos) {
      size_t end = groups.find('\n', at);
      std::string rel = groups.substr(at + 3, end == std::string::npos ? std::string::npos : end - at - 3);
      // Without a limit file in the group's own folder, the root folder is used.
      if (rel != "/" && FileExists(folder + rel + "/memory.max")) folder += rel;
    }
  }
  std::optional<uint64_t> max = ReadCgroupNumber(folder + "/memory.max");
  std::optional<uint64_t> current = ReadCgroupNumber(folder + "/memory.current");
  // Also reached when version 2 says "max"; limit and use are then both replaced, so they come
  // from the same hierarchy.
  if (!max) {
    max = ReadCgroupNumber("/sys/fs/cgroup/memory/memory.limit_in_bytes");
    current = ReadCgroupNumber("/sys/fs/cgroup/memory/memory.usage_in_bytes");
  }
  // Version 1 reports "no limit" as a huge number.
  if (!max || *max >= (uint64_t{1} << 60)) return false;
  *limit = *max;
  *used = current ? *current : 0;
  return true;
}

}  // namespace

bool GetMemoryStatus(MemoryStatus* status) {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_override) {
      *status = *g_override;
      return true;
    }
  }
  std::string text;
  if (!ReadWholeFile("/proc/meminfo", &text)) return false;
  std::optional<uint64_t> total = MeminfoValue(text, "MemTotal");
  std::optional<uint64_t> available = MeminfoValue(text, "MemAvailable");
  // MemFree leaves out reclaimable cache, so it is only the fallback.
  if (!available) available = MeminfoValue(text, "MemFree");
  if (!total || !available) return false;
  MemoryStatus s;
  s.total_bytes = *total;
  s.available_bytes = *available;
  uint64_t limit = 0, used = 0;
  if (CgroupLimit(&limit, &used) && limit < s.total_bytes) {
    s.total_bytes = limit;
    // Use can exceed the limit, and the unsigned difference would then wrap. With a limit of 4 GiB
    // and 3 GiB used, at most 1 GiB counts as available.
    uint64_t left = used < limit ? limit - used : 0;
    if (left < s.available_bytes) s.available_bytes = left;
  }
  if (s.available_bytes > s.total_bytes) s.available_bytes = s.total_bytes;
  // Multiplying first keeps the fraction: 8 GiB total with 2 GiB available gives 600 / 8 = 75. The
  // cap above keeps the subtraction from wrapping.
  s.load_percent = s.total_bytes ? static_cast<int>((s.total_bytes - s.available_bytes) * 100 / s.total_bytes) : 0;
  *status = s;
  return true;
}

void SetMemoryStatusOverride(std::optional<MemoryStatus> status) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_override = status;
}

void ReleaseFreeMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace platform
