// A small program that exercises the platform layer outside the tests; `make run` runs it while the
// editor does not exist yet.
#include <cstdio>

#include "platform/base/clock.h"
#include "platform/base/files.h"
#include "platform/base/install.h"
#include "platform/base/log.h"
#include "platform/base/memory_status.h"
#include "platform/base/text.h"

// Prints a sample from several platform services for a person to read; nothing is compared, and
// the exit code is 0 whatever comes back. The home folder found first feeds both the data folder
// and the free space query.
int main() {
  using namespace platform;
  LogMessage(kLogNormal, "Platform self-check: %.3f in the C locale", 1.5);
  std::printf("%s\n", StrFormat("numbers: %s %g", FormatDouble(0.1).c_str(), 2.5).c_str());
  std::string home = GetHomeDirectory(kSuiteHomeKey);
  std::string data = GetDataDirectory(home);
  std::printf("home folder: %s\n", home.c_str());
  std::printf("data folder: %s (%s)\n", data.c_str(), FolderExists(data) ? "present" : "missing");
  // A query without a value just drops its line. Shifting by 20 bits gives whole units of
  // 1,048,576 bytes, rounded down: 1,572,864 bytes print as 1.
  if (std::optional<uint64_t> free = GetFreeSpace(home))
    std::printf("free space there: %llu MB\n", static_cast<unsigned long long>(*free >> 20));
  MemoryStatus memory;
  if (GetMemoryStatus(&memory))
    std::printf("memory: %llu MB of %llu MB available\n", static_cast<unsigned long long>(memory.available_bytes >> 20),
                static_cast<unsigned long long>(memory.total_bytes >> 20));
  std::printf("local time: %s\n", FormatLocalTimeNow("%Y-%m-%d  %p  %I:%M:%S").c_str());
  return 0;
}
