#pragma once
// The batch programs without a window: where no display is available, "-ok" with a project and a cell
// runs at once without a QApplication, reads and writes no stored settings, logs to the program's log
// ("drc.log", "brenmo.log") and standard output, lets SIGINT and SIGTERM abort the run, and exits with
// the run's status. Any other command line prints the usage and gives status 4. The checker and the
// extractor share this run; the extractor also takes its include and output files and its two options,
// and, as the converter does, replaces an existing output file under "-ok" but refuses to under "-ok
// -autorun".

#include <cstdio>
#include <string>
#include <vector>

#include "engine/layers/run_context.h"

namespace engine {

// Neither DISPLAY nor WAYLAND_DISPLAY is set.
bool NoDisplayAvailable();

// `args` are argv[1...]; relative command-line paths resolve against `start_folder`, once (the output
// file against the project's folder). `hooks` may replace the rule reader and the run flow (tests); its
// echo is replaced by `out`.
int RunCheckerWithoutWindow(const std::vector<std::string>& args, const std::string& start_folder, std::FILE* out,
                            std::FILE* err, const CRunSetup& hooks = {});
// The shared run; `extractor` picks the extractor's switches, names and options.
int RunBatchWithoutWindow(bool extractor, const std::vector<std::string>& args, const std::string& start_folder,
                          std::FILE* out, std::FILE* err, const CRunSetup& hooks = {});

// The extractor's output file: "" when none is given, else the path against the project's folder.
std::string ResolveExtractorOutput(const std::string& project_path, const std::string& output);

}  // namespace engine
