// marlox: the technology editor. Until its window exists it starts as the window will (command line,
// parent handle, install) and reports what it found.
#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/base/install.h"
#include "technology_editor/marlox_startup.h"

int main(int argc, char** argv) {
  std::setlocale(LC_NUMERIC, "C");
  CMarloxCommandLineInfo info;
  info.ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  std::string home = GetMarloxHome();
  std::printf("home: %s\n", home.c_str());
  std::printf("data: %s\n", platform::GetDataDirectory(home).c_str());
  std::printf("parent: %u\n", GetParentWindowHandle());
  return 0;
}
