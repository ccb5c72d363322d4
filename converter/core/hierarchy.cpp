/*
 * Works out cell boxes bottom-up through the placements, chooses the cells of an export, and
 * settles the names, folders and log reports of cells. Results stay on the cell records: box_done
 * marks a finished box, selected doubles as the visited mark of the tree walk, and new_name holds
 * an output name beside the old one. Placements are followed by cell name, so ResolveCellNumbers
 * has to run before boxes or marks are computed for cells whose instances carry only a number. Box
 * errors go to the run log and come back as false.
 */
#include "converter/core/hierarchy.h"

#include <sys/stat.h>

#include <unordered_set>

#include "converter/core/values.h"
#include "formats/cell_file_limits.h"
#include "platform/base/files.h"
#include "platform/base/folder_mode.h"
#include "platform/base/paths.h"
#include "platform/base/text.h"

namespace converter {

namespace cf = formats::cell_file;

void UniteBox(CBox* box, const CBox& other, bool copy) {
  if (copy) {
    *box = other;
    return;
  }
  box->left = std::min(box->left, other.left);
  box->bottom = std::min(box->bottom, other.bottom);
  box->right = std::max(box->right, other.right);
  box->top = std::max(box->top, other.top);
}

namespace {

// Takes the union over the layer lists and stores it with has_elements. The walk ends at the first
// list whose layer is at or past layer_count, so the lists have to be in ascending layer order for
// the rest to count. A cell without elements gets a default box and has_elements 0.
void ElementBox(CellRecord* cell, int layer_count) {
  bool first = true;
  CBox box;
  auto unite = [&](const CBox& b) {
    UniteBox(&box, b, first);
    first = false;
  };
  for (const LayerLists& l : cell->layers) {
    if (l.layer >= layer_count) break;
    if (l.boxes) {
      // When nothing has been united yet, the first box is the seed, so the first chunk has to
      // hold at least one box. Otherwise the running box goes on growing.
      CBox u = first ? l.boxes->Items()[0].box : box;
      for (const BoxChunk* c = l.boxes; c; c = c->next) {
        for (int32_t i = 0; i < c->count; ++i) {
          const CBox& b = c->Items()[i].box;
          u.left = std::min(u.left, b.left), u.bottom = std::min(u.bottom, b.bottom);
          u.right = std::max(u.right, b.right), u.top = std::max(u.top, b.top);
        }
      }
      box = u;
      first = false;
    }
    for (auto* e = l.boundaries; e; e = e->next) unite(e->box);
    for (auto* e = l.paths; e; e = e->next) unite(e->box);
    for (auto* e = l.texts; e; e = e->next) unite(e->box);
    for (auto* e = l.circles; e; e = e->next) unite(e->box);
    for (auto* e = l.ellipses; e; e = e->next) unite(e->box);
  }
  // Still being first means no element was met; the flag lets FinishCellBox tell an empty cell
  // from one whose box happens to equal the default.
  cell->has_elements = first ? 0 : 1;
  cell->element_box = first ? CBox() : box;
}

cf::Box ToCellFileBox(const CBox& b) { return cf::Box{b.left, b.bottom, b.right, b.top}; }

cf::Transform ToCellFileTransform(const CTransform& t) {
  return cf::Transform{t.magnification, t.reflection, t.angle, t.x, t.y};
}

// The box of one cell whose referenced cells are done. False, after the run log's error, on a placement
// whose span the cell file cannot hold (it would not open again).
bool FinishCellBox(CRunContext& run, CCellDatabase& db, CellRecord* cell, bool recompute_steps) {
  // Always returns false, so that a caller can log the placement and leave in one return
  // statement.
  auto refuse = [&](const char* kind, const std::string& name, int columns, int rows) {
    run.RunLogError("the %s of the %s cell in the %s cell (%d by %d) reaches beyond the coordinate range of %d",
                    kind, name.c_str(), cell->name.c_str(), columns, rows, INT32_MAX);
    return false;
  };
  ElementBox(cell, kMaxLayers);
  cell->box = cell->element_box;
  bool first = true;
  CBox ibox;
  for (InstanceElement* in = cell->instances; in; in = in->next) {
    CellRecord* ref = db.FindCell(in->cell_name);
    // Checked before TransformBox, so a span that does not fit is refused rather than stored. An
    // instance of a cell that is not found skips the check and places a default box instead.
    if (ref && !cf::PlacementFits(ToCellFileTransform(in->transform), ToCellFileBox(ref->box), 1, 1, 0, 0))
      return refuse("instance", in->cell_name, 1, 1);
    CBox b = TransformBox(ref ? ref->box : CBox(), in->transform);
    in->box = b;
    UniteBox(&ibox, b, first);
    first = false;
  }
  for (ArrayElement* a = cell->arrays; a; a = a->next) {
    CellRecord* ref = db.FindCell(a->cell_name);
    // The steps are also derived when the placed cell is not found, whatever the caller asked for.
    if (!ref || recompute_steps) ArrayStepsFromPoints(a);
    CBox b;
    if (ref) {
      if (!cf::PlacementFits(ToCellFileTransform(a->transform), ToCellFileBox(ref->box), a->columns, a->rows,
                             a->column_step, a->row_step))
        return refuse("array", a->cell_name, a->columns, a->rows);
      b = ref->box;
      // The array is widened in the placed cell's own coordinates and transformed afterwards as
      // one box. With a right edge of 10, 3 columns and a column step of 20, the new right edge is
      // 10 + 2 * 20 = 50. The sum is made in double, so the product cannot overflow an int.
      b.right = RoundHalfAway(double(b.right) + double(a->columns - 1) * a->column_step);
      b.top = RoundHalfAway(double(b.top) + double(a->rows - 1) * a->row_step);
      b = TransformBox(b, a->transform);
    } else {
      const CBox& c = cell->box;
      // An array of an unknown cell counts only when the elements' box is a single point, and then
      // only by its first point. cell->box is still the element box here, because instances are
      // merged after this loop. When skipped, the array keeps the box it had.
      if (!(c.left == c.right && c.bottom == c.top)) continue;
      b = CBox{a->x1, a->y1, a->x1, a->y1};
    }
    a->box = b;
    UniteBox(&ibox, b, first);
    first = false;
  }
  if (!first) {
    cell->has_instances = 1;
    cell->instance_box = ibox;
    // Without elements the instance box is taken as it is; uniting it with the default box would
    // stretch the cell towards a place where nothing is drawn.
    if (cell->has_elements) UniteBox(&cell->box, ibox, false);
    else cell->box = ibox;
  }
  // Set last, so a refused placement leaves the cell unfinished and a later call computes it
  // again.
  cell->box_done = 1;
  return true;
}

// The cells `cell` places, in list order (instances, then arrays), as found in the chain.
template <typename F>
void ForEachReferenced(const CCellDatabase& db, const CellRecord* cell, F&& f) {
  // Names that are not found are skipped, and a cell placed several times is passed several times.
  for (InstanceElement* in = cell->instances; in; in = in->next)
    if (CellRecord* r = db.FindCell(in->cell_name)) f(r);
  for (ArrayElement* a = cell->arrays; a; a = a->next)
    if (CellRecord* r = db.FindCell(a->cell_name)) f(r);
}

}  // namespace

// A finished cell returns at once with its stored box, and this function does not clear box_done,
// so whoever changes a finished cell's contents must clear it there and in the cells that place
// it. A null cell gives false.
bool ComputeCellBox(CRunContext& run, CCellDatabase& db, CellRecord* cell, bool recompute_steps) {
  if (!cell) return false;
  if (cell->box_done) return true;
  // Depth-first with visiting marks: a cell met again while it is being visited closes a cycle.
  std::unordered_set<const CellRecord*> visiting;
  // One level of the walk: the cell, the cells it places, and the position of the next one to look
  // at.
  struct Frame {
    CellRecord* cell;
    std::vector<CellRecord*> children;
    size_t next = 0;
  };
  std::vector<Frame> stack;
  auto push = [&](CellRecord* c) {
    Frame f{c, {}, 0};
    ForEachReferenced(db, c, [&](CellRecord* r) { f.children.push_back(r); });
    visiting.insert(c);
    stack.push_back(std::move(f));
  };
  push(cell);
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next < top.children.size()) {
      // The position moves on before the child is pushed, so the parent resumes after it. Since
      // push can reallocate the stack, top must not be used after that call.
      CellRecord* child = top.children[top.next++];
      if (child->box_done) continue;
      // The set holds exactly the cells on the stack. If A places B and B places A, the walk meets
      // A again from B's frame while A is still in the set, and the error names A.
      if (visiting.count(child)) {
        run.RunLogError("the %s cell references itself through its instances", child->name.c_str());
        return false;
      }
      push(child);
      continue;
    }
    run.Progress();
    // By now each found child is finished, so FinishCellBox can read its box. The cell leaves the
    // set afterwards; from then on box_done answers for it when another parent places it.
    if (!FinishCellBox(run, db, top.cell, recompute_steps)) return false;
    visiting.erase(top.cell);
    stack.pop_back();
  }
  return true;
}

// Starts from the project's cells only; a cell of another library gets its box when one of them
// reaches it. The first failure ends the run, and boxes finished before it stay.
bool ComputeBoundingBoxes(CRunContext& run, CCellDatabase& db, bool recompute_steps) {
  LibraryRecord* project = db.Project();
  if (!project) return false;
  for (const auto& c : project->cells)
    if (!ComputeCellBox(run, db, c.get(), recompute_steps)) return false;
  return true;
}

bool ResolveCellNumbers(CRunContext& run, CCellDatabase& db) {
  LibraryRecord* project = db.Project();
  if (!project) return true;
  std::unordered_map<int32_t, CellRecord*> by_index;
  // emplace keeps the first entry, so when two cells share an index the one earlier in the chain
  // wins.
  for (const auto& lib : db.Chain())
    for (const auto& c : lib->cells) by_index.emplace(c->index, c.get());
  for (const auto& cell : project->cells) {
    for (InstanceElement* in = cell->instances; in;) {
      // Taken before the instance can be removed from the list, as its own link cannot be relied
      // on afterwards.
      InstanceElement* next = in->next;
      if (in->cell_number != -1) {
        auto it = by_index.find(in->cell_number);
        if (it != by_index.end()) {
          in->cell_name = it->second->name;
          // -1 means the instance goes by name, so a second run passes over it.
          in->cell_number = -1;
        } else {
          run.RunLogWarning("unable to find the %d cell. It is ignored.", in->cell_number);
          db.RemoveInstance(cell.get(), in);
        }
      }
      in = next;
    }
  }
  return true;
}

void SetAllCellsSelected(CCellDatabase& db, bool selected) {
  for (const auto& lib : db.Chain())
    for (const auto& c : lib->cells) c->selected = selected ? 1 : 0;
}

// The start cell is not marked here unless a placement leads back to it. Since a selected cell is
// not entered again, cycles end, but old marks also stop the walk: with A placing B and B placing
// C, a B selected beforehand leaves C unmarked. Clear the marks with SetAllCellsSelected first
// when a full tree is wanted.
void MarkCellTree(CRunContext& run, CCellDatabase& db, CellRecord* cell) {
  if (!cell) return;
  const bool with_refs = run.Values().include_reference_libraries;
  auto find = [&](const std::string& name) {
    // A project cell wins over a reference-library cell of the same name.
    CellRecord* r = db.FindProjectCell(name);
    if (!r && with_refs) r = db.FindReferenceLibraryCell(name);
    return r;
  };
  std::vector<CellRecord*> stack{cell};
  while (!stack.empty()) {
    CellRecord* c = stack.back();
    stack.pop_back();
    auto visit = [&](const std::string& name) {
      CellRecord* r = find(name);
      if (r && r->selected != 1) {
        r->selected = 1;
        stack.push_back(r);
      }
    };
    for (InstanceElement* in = c->instances; in; in = in->next) visit(in->cell_name);
    for (ArrayElement* a = c->arrays; a; a = a->next) visit(a->cell_name);
  }
}

void MarkTopCell(CRunContext& run, CCellDatabase& db, const std::string& name) {
  CellRecord* c = db.FindProjectCell(name);
  if (!c) return;
  // MarkCellTree marks only what the cell places, so the top cell is marked here. An unknown name
  // selects nothing and is not reported.
  c->selected = 1;
  MarkCellTree(run, db, c);
}

void ReportPathOutlineFailure(CRunContext& run, const CellRecord& cell, const CLayerTable& table, int layer,
                              CPoint first) {
  // A layer number outside the table is reported with an empty name instead of indexing past the
  // entries.
  const char* name = layer >= 0 && layer < table.LayerCount() ? table.At(layer).name.c_str() : "";
  run.RunLogError("unable to make the boundary of path in %s cell on %s layer at (%d, %d)", cell.name.c_str(), name,
                  first.x, first.y);
}

std::string LibraryStem(const std::string& file_name) {
  // "chip.gds" gives "chip", while the four characters of "a.db" come back whole, so the stem is
  // empty only for an empty name.
  return file_name.size() > 4 ? file_name.substr(0, file_name.size() - 4) : file_name;
}

// Names are compared without regard to ASCII case. The first library keeps its names, and repeats
// inside one library are not touched, because a library's names join the earlier set only after
// its own cells are done.
void MakeUniqueCellName(CRunContext& run, CCellDatabase& db) {
  const NameCase nc = run.Values().name_case;
  // Output names taken so far, folded: every name of the chain, then each new name as it is given.
  std::unordered_set<std::string> taken;
  for (const auto& lib : db.Chain())
    for (const auto& c : lib->cells) taken.insert(platform::ToLowerAscii(c->name));
  std::unordered_set<std::string> earlier;  // names of the libraries already walked
  for (const auto& lib : db.Chain()) {
    std::vector<CellRecord*> renamed;
    for (const auto& c : lib->cells) {
      const std::string folded = platform::ToLowerAscii(c->name);
      if (!earlier.count(folded)) continue;
      run.RunLogWarning("'%s' cell in '%s' library is not unique. It's name will be changed.", c->name.c_str(),
                        lib->file_name.c_str());
      const std::string base = ApplyNameCase(LibraryStem(lib->file_name) + "-" + c->name, nc);
      std::string name = base;
      // With "pads.lib" and a cell "INV" the base is "pads-INV" before the name case is applied;
      // if that is taken, "-2" is tried, then "-3" and so on. Names just given count as taken too.
      for (int n = 2; taken.count(platform::ToLowerAscii(name)); ++n) name = base + "-" + std::to_string(n);
      taken.insert(platform::ToLowerAscii(name));
      // The old name stays in place, so placements that refer to it can still be looked up.
      c->new_name = name;
      c->has_new_name = 1;
    }
    for (const auto& c : lib->cells) earlier.insert(platform::ToLowerAscii(c->name));
  }
}

namespace {

// A folder name stem a CELL line can hold: "/", "\", blanks and control bytes become "%".
std::string FolderStem(const std::string& name) {
  std::string s = name;
  for (char& ch : s) {
    unsigned char u = static_cast<unsigned char>(ch);
    if (ch == '/' || ch == '\\' || u <= 0x20 || u == 0x7f) ch = '%';
  }
  // CON is a reserved device name on Windows, in any letter case.
  if (platform::EqualsNoCase(name, "CON")) s += "%";
  // Room for "._xx" within 255 bytes.
  if (s.size() > 250) s.resize(250);
  // "a/b" gives "a%b._"; at the longest, 250 bytes, "._" and two hex digits make 254.
  return s + "._";
}

}  // namespace

// Tries the suffixes 00 to ff until one folder can be created. Creating it is itself the test for
// a free name, so there is no gap between looking and making. Cells "a/b" and "a\b" share the stem
// "a%b._" and end up with 00 and 01. On failure, the folders made for earlier cells remain.
bool MakeCellDirectoryName(CRunContext& run, const CCellDatabase& db, LibraryRecord* library) {
  (void)db;
  const NameCase nc = run.Values().name_case;
  const std::string root = run.ResolvePath(library->folder);
  for (const auto& cell : library->cells) {
    const std::string stem = FolderStem(ApplyNameCase(cell->name, nc));
    bool made = false;
    for (int i = 0; i < 256 && !made; ++i) {
      const std::string folder = stem + platform::StrFormat("%02x", i);
      std::string error;
      switch (platform::CreateFolderWithMode(platform::JoinPath(root, folder), 0755, &error)) {
        case platform::CreateResult::kExists:
          continue;  // any entry of that name is taken
        case platform::CreateResult::kError:
          run.RunLogError("unable to make cell directory because of illegal characters.");
          return false;
        case platform::CreateResult::kCreated:
          cell->folder = folder;
          made = true;
          break;
      }
    }
    if (!made) {
      run.RunLogError("unable to make the unique directory for %s cell", cell->name.c_str());
      return false;
    }
  }
  return true;
}

void NameCellByNumber(CCellDatabase& db, CellRecord* cell) { db.RenameCell(cell, "CELL" + NumberText(cell->index)); }

namespace {

void ReportLines(CRunContext& run, const std::string& name, const ElementCounters& k) {
  run.RunLogMessage("[ Cell : %s ]", name.c_str());
  // Each text is used as a format string, so it must take exactly one long. Counters of zero are
  // left out, but the total is always printed.
  const struct {
    const char* text;
    int64_t n;
  } lines[] = {{" . # of box      : %5ld", k.boxes},   {" . # of boundary : %5ld", k.boundaries},
               {" . # of path     : %5ld", k.paths},   {" . # of text     : %5ld", k.texts},
               {" . # of sref     : %5ld", k.instances}, {" . # of aref     : %5ld", k.arrays},
               {" . # of pin      : %5ld", k.pins},    {" . # of circle / arc / dount : %5ld", k.circles},
               {" . # of ellipse : %5ld", k.ellipses}};
  for (const auto& l : lines)
    if (l.n > 0) run.LogLine(platform::StrFormat(l.text, long(l.n)));
  run.RunLogMessage(" . # of total    : %5ld", long(k.Total()));
}

}  // namespace

void WriteCellReport(CRunContext& run, const CellRecord& cell, const ElementCounters& counters, bool with_size) {
  ReportLines(run, cell.name, counters);
  if (!with_size) return;
  const CBox& b = cell.box;
  // The differences are taken in 64 bits: edges at -2000000000 and 2000000000 lie 4000000000
  // apart, more than an int holds. A box without width or height is printed as four zeros. The
  // factor 0.001 prints a coordinate of 1500 as 1.500 um.
  if (int64_t(b.right) - b.left > 0 && int64_t(b.top) - b.bottom > 0)
    run.RunLogMessage("   Cell Size     : %8.3f %8.3f %8.3f %8.3f [um]", b.left * 0.001, b.bottom * 0.001,
                      b.right * 0.001, b.top * 0.001);
  else
    run.RunLogMessage("   Cell Size     : %8.3f %8.3f %8.3f %8.3f [um]", 0.0, 0.0, 0.0, 0.0);
}

void WriteCellStatistics(CRunContext& run, const std::string& name, const ElementCounters& counters) {
  if (name.empty()) return;
  ReportLines(run, name, counters);
}

// The heading is written even when no cell was renamed.
void WriteChangedNamesReport(CRunContext& run, const CCellDatabase& db) {
  run.RunLogMessage("%s", "");
  run.RunLogMessage("[ Cells changed name ]");
  for (const auto& lib : db.Chain())
    for (const auto& c : lib->cells)
      if (c->has_new_name)
        run.RunLogMessage("'%s' cell in '%s' library => '%s' name", c->name.c_str(), lib->file_name.c_str(),
                          c->new_name.c_str());
}

}  // namespace converter
