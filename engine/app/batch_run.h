#pragma once
// The checker without a window: where no display is available, "-ok" with a project and a cell runs at
// once without a QApplication, reads and writes no stored settings, logs to drc.log and standard
// output, lets SIGINT and SIGTERM abort the run, and exits with the run's status. Any other command line
// prints the usage and gives status 4.

#include <cstdio>
#include <string>
#include <vector>

#include "engine/layers/run_context.h"

namespace engine {

// Neither DISPLAY nor WAYLAND_DISPLAY is set.
bool NoDisplayAvailable();

// `args` are argv[1...]; relative command-line paths resolve against `start_folder`, once. `hooks` may
// replace the rule reader and the run flow (tests); its echo is replaced by `out`.
int RunCheckerWithoutWindow(const std::vector<std::string>& args, const std::string& start_folder, std::FILE* out,
                            std::FILE* err, const CRunSetup& hooks = {});

}  // namespace engine
