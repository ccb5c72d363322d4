/*
 * Turns a project's cell graph into what a tree can show: an image index per cell state, a finite
 * child list per cell, and an indented text dump. Placements may repeat or loop, so ShownChildren
 * filters them against the ancestors, and the recursive text writer relies on that to end.
 */
#include "editor/frame/panes/project_tree.h"

#include <algorithm>

#include "editor/database/cell.h"
#include "editor/database/project.h"

// Only the low five bits count, so 0x20 gives 6 like 0, while 9 falls to the default 4.
int CellImageOfFlags(unsigned flags) {
  switch (flags & 0x1F) {
    case 0: return 6;
    case 1: return 10;
    case 2: return 8;
    case 3: return 12;
    case 4: return 7;
    case 5: return 11;
    case 6: return 9;
    case 7: return 13;
    case 16: return 5;
    default: return 4;  // 8, and every other mix
  }
}

std::vector<CCell*> ShownChildren(CCell* cell, const std::vector<const CCell*>& path) {
  std::vector<CCell*> out;
  if (!cell) return out;
  for (CCell* child : cell->Children()) {
    if (!child || std::find(out.begin(), out.end(), child) != out.end()) continue;
    // The test against `cell` itself matters when the caller's path holds only the ancestors above
    // it.
    if (child == cell || std::find(path.begin(), path.end(), child) != path.end()) continue;
    out.push_back(child);
  }
  return out;
}

namespace {

// Continuation prefixes longer than this are not built: the items below are left out and the level
// above them is reported through *cut_below.
constexpr size_t kMaxPrefix = 1024;

void WriteItem(std::string* out, CCell* cell, std::vector<const CCell*>* path, bool lines, int depth, int level,
               const std::string& blank, const std::string& bar, const std::string& branch,
               const std::string& first, const std::string& next, int* cut_below) {
  // A negative depth counts down without meeting 0, so -1 writes every level.
  if (depth == 0) return;
  if (first.size() > kMaxPrefix) {
    // The smallest level over all cuts is kept. With width 9 and empty starting prefixes, level
    // 115 needs 1,026 bytes, giving 114.
    if (cut_below && (*cut_below == 0 || level - 1 < *cut_below)) *cut_below = level - 1;
    return;
  }
  *out += first + cell->GetName() + "\n";
  path->push_back(cell);
  const std::vector<CCell*> kids = ShownChildren(cell, *path);
  for (size_t i = 0; i < kids.size(); ++i) {
    const bool last = i + 1 == kids.size();
    WriteItem(out, kids[i], path, lines, depth - 1, level + 1, blank, bar, branch, next + (lines ? branch : blank),
              next + (lines && !last ? bar : blank), cut_below);
  }
  // Popped so that a sibling branch can list the same cell again.
  path->pop_back();
}

}  // namespace

std::string WriteHierarchyText(const std::string& root, const std::vector<CCell*>& tops, bool lines, int depth,
                               int width, const std::string& first_prefix, const std::string& next_prefix,
                               int* cut_below) {
  std::string out;
  if (cut_below) *cut_below = 0;
  if (depth == 0) return out;
  // The indent strings hold nine characters; width 4 makes the branch " +--".
  const size_t w = size_t(std::clamp(width, 0, 9));
  const std::string blank = std::string(9, ' ').substr(0, w), bar = std::string(" |       ").substr(0, w),
                    branch = std::string(" +-------").substr(0, w);
  out += first_prefix + root + "\n";
  std::vector<const CCell*> path;
  for (size_t i = 0; i < tops.size(); ++i) {
    const bool last = i + 1 == tops.size();
    WriteItem(&out, tops[i], &path, lines, depth - 1, 2, blank, bar, branch, next_prefix + (lines ? branch : blank),
              next_prefix + (lines && !last ? bar : blank), cut_below);
  }
  return out;
}

// Null entries are dropped because WriteItem dereferences each top cell.
std::vector<CCell*> ProjectTopCells(const CProject& project) {
  std::vector<CCell*> tops;
  for (CCell* c : project.TopCells())
    if (c) tops.push_back(c);
  return tops;
}
