#pragma once
// The KLayout side of the window benches: a cell's boxes and polygons as the box file kl_make_gds.py
// turns into a stream, and klayout run in batch mode on a script with its "-rd" variables, its output
// in a log file.

#include <cstdio>
#include <string>
#include <vector>

#include "editor/database/boundary.h"
#include "editor/database/cell.h"
#include "platform/base/atomic_write.h"
#include "platform/base/process.h"

namespace klayout_peer {

inline constexpr char kKlayout[] = "/usr/bin/klayout";

// One line a box ("b layer l b r t") or polygon ("p layer x1 y1 ..."), in database units.
inline bool WriteBoxFile(const CCell& cell, const std::string& path) {
  std::string text;
  text.reserve(size_t(cell.Objects().GetSize()) * 40);
  char line[64];
  for (int i = 0; i < cell.Objects().GetSize(); ++i) {
    const CObj* o = cell.Objects().GetAt(i);
    if (!o) continue;
    if (o->GetKind() == kKindBox) {
      const Rect& r = o->GetBox();
      std::snprintf(line, sizeof line, "b %d %d %d %d %d\n", o->GetLayer(), r.left, r.bottom, r.right, r.top);
      text += line;
    } else if (o->GetKind() == kKindBoundary) {
      const auto* b = static_cast<const CBoundary*>(o);
      std::snprintf(line, sizeof line, "p %d", o->GetLayer());
      text += line;
      for (int k = 0; k < b->GetVertexCount(); ++k) {
        std::snprintf(line, sizeof line, " %d %d", b->GetVertices()[k].x, b->GetVertices()[k].y);
        text += line;
      }
      text += '\n';
    }
  }
  return platform::AtomicWriteFile(path, text);
}

// Runs klayout -b -r script -rd v... (at most 30 minutes); true on exit status 0.
inline bool RunKlayout(const std::string& script, const std::vector<std::string>& variables, const std::string& log) {
  std::vector<std::string> args = {"-b", "-r", script};
  for (const std::string& v : variables) args.insert(args.end(), {"-rd", v});
  platform::StartOptions options;
  options.output_file = log;
  int pid = 0;
  if (!platform::StartProcess(kKlayout, args, options, &pid)) return false;
  int status = 0;
  if (platform::WaitProcess(pid, 1800 * 1000, &status) == platform::WaitResult::kTimeout) {
    platform::KillProcess(pid);
    platform::WaitProcess(pid, -1, &status);
    return false;
  }
  return status == 0;
}

}  // namespace klayout_peer
