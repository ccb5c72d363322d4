#pragma once
// The demo programs work on a copy of the bundled project inside their output folder, so a run never
// changes the project it was given and its pictures sit beside the files they show.

#include <algorithm>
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
  // The output folder may lie inside the project's own folder (build/demo/dialogs beside the project):
  // that entry is left out, or the copy would go on copying itself.
  const fs::path source = fs::weakly_canonical(fs::absolute(project).parent_path());
  const fs::path into = fs::weakly_canonical(copy);
  fs::create_directories(copy, ec);
  for (fs::directory_iterator it(source, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path entry = fs::weakly_canonical(it->path());
    const auto [mismatch, rest] = std::mismatch(entry.begin(), entry.end(), into.begin(), into.end());
    if (mismatch == entry.end()) continue;  // an ancestor of the copy (or the copy itself)
    fs::copy(it->path(), copy / it->path().filename(), fs::copy_options::recursive, ec);
  }
  if (ec) {
    std::fprintf(stderr, "%s: cannot copy the project: %s\n", program, ec.message().c_str());
    return "";
  }
  return (copy / fs::path(project).filename()).string();
}
