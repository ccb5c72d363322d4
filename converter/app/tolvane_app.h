#pragma once
// The converter program's start: without a display, the windowless run of `-m MODE ... -ok` (or the usage
// and status 2); with one, the conversion dialog, whose last Translate gives the exit status.

#include <string>
#include <vector>

namespace converter {

bool DisplayAvailable();
int TolvaneMain(int argc, char** argv);
// The dialog form on `args` (argv[1...]), for a process that already has its QApplication.
int RunTolvaneDialog(const std::vector<std::string>& args, const std::string& start_folder);

}  // namespace converter
