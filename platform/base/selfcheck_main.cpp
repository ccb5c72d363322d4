// A small program that exercises the platform layer outside the tests; `make run` runs it while the
// editor does not exist yet.
#include <cstdio>

#include "platform/base/log.h"
#include "platform/base/text.h"

int main() {
  platform::LogMessage(platform::kLogNormal, "Platform self-check: %.3f in the C locale", 1.5);
  std::printf("%s\n", platform::StrFormat("numbers: %s %g", platform::FormatDouble(0.1).c_str(), 2.5).c_str());
  return 0;
}
