#pragma once
// The demo programs work on a copy of the bundled project inside their output folder, so a run never
// changes the project it was given and its pictures sit beside the files they show.

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/base/files.h"

// Copies the folder of `project` to OUT/project and returns the copied project file's path; on failure
// says why on stderr, prefixed by `program`, and returns "".
inline std::string CopyDemoProject(const char* program, const std::string& project, const std::string& out) {
  if (!platform::FileExists(project)) {
    std::fprintf(stderr, "%s: no project file '%s'\n", program, project.c_str());
    return "";
  }
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::create_directories(out, ec);
  const fs::path copy = fs::absolute(fs::path(out) / "project");
  fs::remove_all(copy, ec);
  fs::copy(fs::absolute(project).parent_path(), copy, fs::copy_options::recursive, ec);
  if (ec) {
    std::fprintf(stderr, "%s: cannot copy the project: %s\n", program, ec.message().c_str());
    return "";
  }
  return (copy / fs::path(project).filename()).string();
}
