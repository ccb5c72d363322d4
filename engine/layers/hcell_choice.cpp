/*
 * Decides which cells of a layout hierarchy are treated as HCELLs. Segment and placement counts
 * are first rolled up over the hierarchy under the top cell, then cells named in the run's lists
 * are marked, and outside extractor runs cells placed directly in the top may be added by their
 * counts. The steps share the cells' visited field, which means "reached from the top" after
 * counting and "already dealt with" during automatic selection, so their order matters. The
 * outcome lives in each cell's hcell field and one flag of the current run.
 */
#include "engine/layers/hcell_choice.h"

#include <algorithm>
#include <limits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/layers/deck_settings.h"
#include "engine/layers/layer_table.h"
#include "engine/layers/run_context.h"
#include "engine/layers/run_messages.h"
#include "engine/layers/work_dirs.h"

namespace engine {
namespace {

constexpr int64_t kClamp = std::numeric_limits<int64_t>::max() / 4;

// An array counts columns times rows, with a zero or negative dimension taken as 1, so a 3 by 0
// array counts 3.
int64_t Multiplicity(const ShapeRecord* s) {
  if (s->kind != kShapeArray) return 1;
  return int64_t(std::max(s->placed.columns, 1)) * int64_t(std::max(s->placed.rows, 1));
}

// a x b + c without leaving the clamp.
int64_t MulAdd(int64_t a, int64_t b, int64_t c) {
  // Dividing before multiplying keeps the product from overflowing; this needs a and b
  // non-negative and c no greater than kClamp.
  if (a != 0 && b > (kClamp - c) / a) return kClamp;
  return std::min(kClamp, a * b + c);
}

int32_t To32(int64_t v) { return static_cast<int32_t>(std::min<int64_t>(v, std::numeric_limits<int32_t>::max())); }

// Children before their parents, each reached cell once (iterative, so deep hierarchies cannot exhaust
// the stack). The cell reader refuses cycles.
std::vector<CellRecord*> PostOrder(CellRecord* top) {
  std::vector<CellRecord*> order;
  std::unordered_set<const CellRecord*> seen{top};
  std::vector<std::pair<CellRecord*, ShapeRecord*>> stack{{top, top->placements}};
  while (!stack.empty()) {
    auto& [cell, next] = stack.back();
    if (!next) {
      order.push_back(cell);
      stack.pop_back();
      continue;
    }
    CellRecord* child = next->placed.child;
    // Advance before the push: emplace_back may reallocate the stack and leave the references cell
    // and next dangling.
    next = next->next;
    if (child && seen.insert(child).second) stack.emplace_back(child, child->placements);
  }
  return order;
}

bool& AnyHcellFlag() { return CurrentRun().any_hcell; }

void ForEachCell(void (*f)(CellRecord*)) {
  for (LibraryRecord* lib = OpenLibraries(); lib; lib = lib->next)
    for (CellRecord* c = lib->cells; c; c = c->next) f(c);
}

}  // namespace

// Replaces each reached cell's segment_count with its flattened total, so a second run over the
// same records would add the children again. A cell with 5 segments of its own and a 3 by 2 array
// of a 10-segment child gets 6 x 10 + 5 = 65.
int64_t CountPlacementsAndSegments(CellRecord* top) {
  if (!top) return 0;
  const std::vector<CellRecord*> order = PostOrder(top);
  std::unordered_map<const CellRecord*, int64_t> total, occurrences;
  for (CellRecord* cell : order) {
    int64_t sum = std::max<int64_t>(cell->segment_count, 0);
    for (const ShapeRecord* s = cell->placements; s; s = s->next)
      if (s->placed.child) sum = MulAdd(Multiplicity(s), total[s->placed.child], sum);
    total[cell] = sum;
  }
  occurrences[top] = 1;
  // Parents come before children in reverse, so a cell's occurrences are complete before they are
  // passed down: a cell occurring 4 times with a 3 by 2 array adds 24 to the child.
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    CellRecord* cell = *it;
    const int64_t own = occurrences[cell];
    for (const ShapeRecord* s = cell->placements; s; s = s->next) {
      CellRecord* child = s->placed.child;
      if (child) occurrences[child] = MulAdd(own, Multiplicity(s), occurrences[child]);
    }
  }
  for (CellRecord* cell : order) {
    cell->segment_count = To32(total[cell]);
    cell->placement_count = cell == top ? 0 : To32(occurrences[cell]);
    cell->visited = 1;
  }
  return total[top];
}

// Needs the visited marks of the counting pass, so a listed name that the top never reaches is not
// marked. Clearing them on every cell readies the field for the automatic selection.
void MarkListedHcells() {
  ForEachCell([](CellRecord* c) {
    if (c->visited && CurrentParsedLists().HcellKeys.count(FoldName(c->name))) {
      c->hcell = 1;
      AnyHcellFlag() = true;
    }
    c->visited = 0;
  });
}

// Exclusion by name wins over everything. If rules are given they replace the default test, and
// one rule with both minimums met is enough. By default, with 10 layers, a cell needs at least 2
// placements and 40 flattened segments.
bool QualifiesAsHcell(const CellRecord* cell) {
  const ParsedRuleLists& lists = CurrentParsedLists();
  if (lists.NotHcellKeys.count(FoldName(cell->name))) return false;
  if (!lists.HcellRules.empty()) {
    for (const auto& [placements, segments] : lists.HcellRules)
      if (cell->placement_count >= placements && cell->segment_count >= segments) return true;
    return false;
  }
  return cell->placement_count > 1 && int64_t(cell->segment_count) >= 4 * int64_t(LayerCount());
}

// The cell's own hcell field is not consulted, only those of cells below it.
bool HasHcellDescendant(const CellRecord* cell) {
  std::unordered_set<const CellRecord*> seen;
  std::vector<const CellRecord*> stack{cell};
  while (!stack.empty()) {
    const CellRecord* c = stack.back();
    stack.pop_back();
    for (const ShapeRecord* s = c->placements; s; s = s->next) {
      const CellRecord* child = s->placed.child;
      if (!child) continue;
      if (child->hcell) return true;
      if (seen.insert(child).second) stack.push_back(child);
    }
  }
  return false;
}

void MarkSubtreeVisited(CellRecord* cell, uint8_t value) {
  std::vector<CellRecord*> stack{cell};
  cell->visited = value;
  while (!stack.empty()) {
    CellRecord* c = stack.back();
    stack.pop_back();
    for (ShapeRecord* s = c->placements; s; s = s->next) {
      CellRecord* child = s->placed.child;
      if (!child || child->visited == value) continue;
      child->visited = value;
      stack.push_back(child);
    }
  }
}

void ConsiderCellAsHcell(CellRecord* cell) {
  if (cell->visited || cell->hcell || HasHcellDescendant(cell) || !QualifiesAsHcell(cell)) return;
  cell->hcell = 1;
  AnyHcellFlag() = true;
  MarkSubtreeVisited(cell, 1);
}

void SelectAutomaticHcells() {
  CellRecord* top = CurrentRun().top_cell;
  if (!top) return;
  for (ShapeRecord* s = top->placements; s; s = s->next) {
    CellRecord* child = s->placed.child;
    if (!child || child->visited || child->hcell) continue;
    ConsiderCellAsHcell(child);
    // Set for rejected children too, so further placements of the same cell are not weighed again.
    child->visited = 1;
  }
}

// Returns false only when an HCELL contains another, which is tested outside extractor runs.
bool ChooseHcells() {
  AnyHcellFlag() = false;
  CountPlacementsAndSegments(CurrentRun().top_cell);
  MarkListedHcells();
  // The extractor takes the listed cells only, nested or not: its netlist has a block per HCELL.
  if (CurrentRun().setup.program.extractor) return true;
  SelectAutomaticHcells();
  if (!AnyHcellFlag()) return true;
  for (LibraryRecord* lib = OpenLibraries(); lib; lib = lib->next)
    for (CellRecord* c = lib->cells; c; c = c->next)
      if (c->hcell && HasHcellDescendant(c)) {
        LogRunMessage("ERROR> '%s' HCELL HAS ANOTHER HCELL ...", c->name);
        return false;
      }
  return true;
}

bool AnyHcellChosen() { return CurrentRun().any_hcell; }

// Reads the flag ChooseHcells leaves, so it belongs after it; the result is true whether or not
// the mode was reset.
bool ResetCheckModeWithoutHcell() {
  if (!AnyHcellChosen()) ResetCheckMode();
  return true;
}

}  // namespace engine
