// The project's side of the hierarchy links: entering cells, re-deriving and pruning child links,
// moving links, the full rebuild from the cell files, the top-cell list and the what-if cycle check.

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "editor/database/cell.h"
#include "editor/database/cell_graph.h"
#include "editor/database/cell_side_readers.h"
#include "editor/database/db_frame_seams.h"
#include "editor/database/hierarchy_cache.h"
#include "editor/database/instance.h"
#include "editor/database/project.h"
#include "formats/project_file.h"
#include "platform/base/files.h"
#include "platform/base/log.h"

namespace {

// Keeps the parent and child lists of cells in step with the instances they place, along with the
// list of top cells: plain cells without a parent. A link is stored on both its ends, so an edit
// has to change two lists. The incremental methods take a child out of the top list before linking
// its first parent and put a plain child back after its last link goes. The full rebuild clears
// the links, scans the cell files and derives the top list last; the what-if check edits a
// separate graph.
bool HasParents(CCell* c) {
  for (CCell* p : c->Parents())
    if (p) return true;
  return false;
}

int RemoveFirst(CItemArray<CCell*>& list, CCell* cell) {
  const int at = list.Find(cell);
  if (at < 0) return 0;
  list.RemoveAt(at);
  return 1;
}

// Does not look for an existing link, so callers first make sure that the child is not yet in the
// parent's list.
void Link(CCell* parent, CCell* child) {
  parent->Children().Add(child);
  child->Parents().Add(parent);
}

void Unlink(CCell* parent, CCell* child) {
  RemoveFirst(parent->Children(), child);
  RemoveFirst(child->Parents(), parent);
}

const CInstance* AsInstance(const CObj* o) {
  return o && o->GetKind() == kKindInstance ? static_cast<const CInstance*>(o) : nullptr;
}


}  // namespace

int CProject::AddTopCell(CCell* cell) {
  if (!cell || top_cells_.Find(cell) >= 0) return 0;
  return top_cells_.Add(cell);
}

int CProject::RemoveTopCell(CCell* cell) {
  const int at = top_cells_.Find(cell);
  if (at < 0) return 0;
  top_cells_.RemoveAt(at);
  return 1;
}

// Replaces the whole list and filters by parents, so the links must be final before the call. The
// array grows by at least 10: 3 cells give 10, 25 give 25.
void CProject::SetTopCells(const std::vector<CCell*>& cells) {
  top_cells_.RemoveAll();
  top_cells_.SetGrowBy(std::max<int>(10, int(cells.size())));
  for (CCell* c : cells)
    if (c && c->IsPlainCell() && !HasParents(c)) top_cells_.Add(c);
}

// Takes over from a placeholder of the same name, then copies the donor's child links. It returns
// false before changing anything when the cell is null or the placeholder found is not in this
// project's own list.
bool CProject::InsertCell(CCell* cell, CCell* donor) {
  if (!cell) return false;
  CPaneBatch pane;
  if (CCell* placeholder = FindCell(cell->GetName(), kFindPlaceholder)) {
    if (cells_.Find(placeholder) < 0) return false;
    // The references move first, because the placeholder is deleted below and a parent still
    // linked to it would hold a dangling pointer.
    cell->RelinkReferences(placeholder, 0, 1);
    if (pane) pane->RemoveCell(placeholder);
    RemoveCell(placeholder);
    delete placeholder;
  }
  if (donor)
    for (CCell* child : donor->Children())
      if (child && cell->Children().Find(child) < 0) {
        // Must come before Link, after which the child has a parent and the test would fail.
        if (!HasParents(child)) RemoveTopCell(child);
        Link(cell, child);
      }
  if (!HasParents(cell) && cell->IsPlainCell()) AddTopCell(cell);
  if (pane) {
    pane->AddCell(cell);
    pane->AddCellHierarchy(cell);
  }
  return true;
}

// Drops every child link and derives the links again from the cell's instances. A false return can
// leave it part way: without children after a one-sided link was found, or with those linked
// before a name failed to resolve.
bool CProject::RelinkChildren(CCell* cell) {
  if (!cell) return false;
  CPaneBatch pane;
  if (pane) pane->RemoveCellChildren(cell);
  bool ok = true;
  for (CCell* child : cell->Children()) {
    if (!child) continue;
    if (!RemoveFirst(child->Parents(), cell)) ok = false;
    if (HasParents(child)) continue;
    if (child->IsPlainCell()) {
      if (AddTopCell(child) && pane) pane->AddChildCell(nullptr, child);
    } else if (child->HasFlags(kCellPlaceholder) && RemoveCell(child)) {
      // If an instance still names the deleted placeholder, the loop below creates a new one, so
      // pointers to the old one must not be kept.
      if (pane) pane->RemoveCell(child);
      delete child;
    }
  }
  cell->Children().RemoveAll();
  if (!ok) return false;
  std::unordered_set<CCell*> linked;
  for (CObj* o : cell->Objects()) {
    const CInstance* inst = AsInstance(o);
    if (!inst) continue;
    const std::string& name = inst->GetCellName();
    CCell* child = FindCell(name, kFindPlain);
    if (!child) child = FindCell(name, kFindPlaceholder);
    if (!child && FindCell(name, kFindShadowed)) return false;
    if (!child && !(child = AddPlaceholderCell(name))) return false;
    // One link stands for all placements of a child: instances of A, A and B give two children.
    if (!linked.insert(child).second) continue;
    if (!HasParents(child) && RemoveTopCell(child) && pane) pane->RemoveChildCell(child, nullptr);
    Link(cell, child);
    if (pane) pane->AddChildCell(cell, child);
  }
  if (pane) pane->UpdateCellItem(cell);
  return true;
}

// Only adds links and removes none. A name without a plain cell is passed over, where
// RelinkChildren would make a placeholder.
bool CProject::LinkInstances(CCell* cell, const CObjArray& objects) {
  if (!cell) return false;
  CPaneBatch pane;
  std::unordered_set<std::string> names;
  for (CCell* c : cell->Children())
    if (c) names.insert(c->GetName());
  for (CObj* o : objects) {
    const CInstance* inst = AsInstance(o);
    if (!inst || names.count(inst->GetCellName())) continue;
    CCell* child = FindCell(inst->GetCellName(), kFindPlain);
    if (!child) continue;
    names.insert(child->GetName());
    if (!HasParents(child) && RemoveTopCell(child) && pane) pane->RemoveChildCell(child, nullptr);
    Link(cell, child);
    if (pane) pane->AddChildCell(cell, child);
  }
  return true;
}

// Starts from the names of all children and strikes out those an instance still uses. With
// children A, B, C and instances of A and C, only B is unlinked.
bool CProject::PruneReferences(CCell* cell) {
  if (!cell) return false;
  CPaneBatch pane;
  std::unordered_map<std::string, CCell*> left;
  for (CCell* c : cell->Children())
    if (c) left.emplace(c->GetName(), c);
  for (CObj* o : cell->Objects()) {
    if (left.empty()) break;
    if (const CInstance* inst = AsInstance(o)) left.erase(inst->GetCellName());
  }
  // In child-list order, so that the pane and the top-cell list change in a stable order.
  std::vector<CCell*> stale;
  // Gathered first because Unlink changes the list walked here. The pointer is compared because,
  // when two children share a name, the map holds just the first.
  for (CCell* c : cell->Children())
    if (c && left.count(c->GetName()) && left[c->GetName()] == c) stale.push_back(c);
  for (CCell* child : stale) {
    Unlink(cell, child);
    if (pane) pane->RemoveChildCell(child, cell);
    if (!HasParents(child) && child->IsPlainCell() && AddTopCell(child) && pane) pane->AddChildCell(nullptr, child);
  }
  return true;
}

// Changes links, not instance objects, and only for cells that have `from` as a child. A cell that
// already has `to` gets no second link.
bool CProject::ReplaceReferences(const CItemArray<CCell*>& cells, CCell* from, CCell* to) {
  if (!from || !to) return false;
  CPaneBatch pane;
  for (CCell* c : cells) {
    if (!c || c->Children().Find(from) < 0) continue;
    Unlink(c, from);
    if (pane) pane->RemoveChildCell(from, c);
    if (!HasParents(from) && from->IsPlainCell() && AddTopCell(from) && pane) pane->AddChildCell(nullptr, from);
    if (c->Children().Find(to) >= 0) continue;
    if (!HasParents(to) && RemoveTopCell(to) && pane) pane->RemoveChildCell(to, nullptr);
    Link(c, to);
    if (pane) pane->AddChildCell(c, to);
  }
  return true;
}

void CProject::RebuildHierarchy() {
  std::vector<CCell*> all;
  // A project of many cells has its folder listed once, so a cell whose folder is not there costs no
  // failed open (a new project's cells have none yet).
  std::vector<formats::project_file::CCellFolderListing> listings;
  listings.reserve(size_t(libraries_.GetSize()) + 1);
  std::vector<uint8_t> no_folder;  // by position in `all`
  // Both lists of every cell are emptied before the first file is scanned; clearing them cell by
  // cell during the scans would wipe parents entered by earlier files.
  auto collect = [&](CProject* p) {
    const formats::project_file::CCellFolderListing* listing = nullptr;
    if (size_t(p->cells_.GetSize()) >= kListFolderFromCells && listings.emplace_back().Read(p->GetFolder()))
      listing = &listings.back();
    for (CCell* c : p->cells_) {
      c->Parents().RemoveAll();
      c->Children().RemoveAll();
      all.push_back(c);
      no_folder.push_back(listing && !listing->Find(c->GetFolder(), nullptr) ? 1 : 0);
    }
  };
  collect(this);
  for (CProject* lib : libraries_) collect(lib);
  CDbProgress* progress = DbProgress();
  if (progress) progress->Begin(int(all.size()) + 1);
  top_cells_.RemoveAll();
  scanned_bytes_ = 0;
  for (size_t i = 0; i < all.size(); ++i) {
    CCell* c = all[i];
    if (c->IsPlainCell() && !no_folder[i]) {
      CCellScanReader scan(c->GetFilePath(), c, this);
      if (scan.Open()) {
        if (!scan.Read())
          platform::LogMessage(platform::kLogWarning,
                               "WARNING>  Cell '%s': its file could not be scanned for instances past byte %zu "
                               "(%s).\r\n",
                               c->GetName().c_str(), scan.ErrorOffset(), scan.Error().c_str());
        scanned_bytes_ += scan.BytesRead();
        scan.Close();
      }
    }
    if (progress) progress->Step();
  }
  if (progress) {
    progress->Step();
    progress->End();
  }
  // Has to wait for the last scan, since a later file may give an earlier cell its parent.
  std::vector<CCell*> tops;
  for (CCell* c : all)
    if (c->IsPlainCell() && !HasParents(c)) tops.push_back(c);
  SetTopCells(tops);
}

// Derives the top list from the links as they stand, without reading files, and deletes this
// project's placeholders that have no parent. An absent pane gives false, though the list has been
// rebuilt by then.
bool CProject::RebuildTopCells(CProject* removed_library) {
  top_cells_.RemoveAll();
  bool ok = true;
  std::vector<CCell*> gone;
  auto scan = [&](CProject* p) {
    for (CCell* c : p->cells_) {
      if (!c) {
        ok = false;
        continue;
      }
      if (HasParents(c)) continue;
      if (c->IsPlainCell())
        top_cells_.Add(c);
      else if (p == this && c->HasFlags(kCellPlaceholder))
        gone.push_back(c);
    }
  };
  scan(this);
  for (CProject* lib : libraries_) scan(lib);
  // Done after the scan, which walks the same list. The index is marked invalid because compacting
  // may shift positions.
  RemoveCells(gone);
  for (CCell* c : gone) delete c;
  cells_.Compact();
  index_valid_ = false;
  CDbProjectPane* pane = DbProjectPane();
  if (!pane) return false;
  {
    CPaneBatch batch;
    pane->ResetCellTree();
    pane->LibraryRemoved(removed_library);
  }
  return ok;
}

// Tries the replacement on a copy of the links. The caller's list is changed too: cells that do
// not have old_cell as a child are taken out, leaving those the replacement would touch.
bool CProject::CanReplaceInstances(CItemArray<CCell*>* cells, CCell* old_cell, CCell* new_cell) {
  if (!cells || !old_cell || !new_cell) return false;
  CCellGraph graph;
  graph.reserve(1000);
  auto add_nodes = [&](CProject* p) {
    for (CCell* c : p->cells_)
      if (c && c->IsPlainCell()) graph.emplace(c, std::make_unique<CCellGraphNode>(c));
  };
  add_nodes(this);
  for (CProject* lib : libraries_) add_nodes(lib);
  for (auto& [cell, node] : graph)
    for (CCell* child : cell->Children()) {
      auto it = child ? graph.find(child) : graph.end();
      if (it == graph.end()) continue;
      node->Children().Add(it->second.get());
      it->second->Parents().Add(node.get());
    }
  auto find = [&](CCell* c) -> CCellGraphNode* {
    auto it = graph.find(c);
    return it == graph.end() ? nullptr : it->second.get();
  };
  CCellGraphNode* old_node = find(old_cell);
  CCellGraphNode* new_node = find(new_cell);
  // A new cell without a node is represented by the old one, so the links go back and the old
  // cell's tree is tested.
  if (!new_node) new_node = old_node;
  for (int i = 0; i < cells->GetSize(); ++i) {
    CCell* c = cells->GetAt(i);
    CCellGraphNode* node = c ? find(c) : nullptr;
    if (!node || !old_node || !node->RemoveChild(old_node)) {
      cells->SetAt(i, nullptr);
      continue;
    }
    old_node->RemoveParent(node);
    if (new_node && node->Children().Find(new_node) < 0) {
      node->Children().Add(new_node);
      new_node->Parents().Add(node);
    }
  }
  cells->Compact();
  if (!new_node) return true;
  // Each added link leads into new_node, so a new cycle must pass through it. If C holds A and A
  // holds B, replacing B by C in A makes C's child A reach C, and the answer is false.
  for (CCellGraphNode* child : new_node->Children())
    if (child && child->Reaches(new_node->GetCell())) return false;
  return true;
}

void CProject::ComputeLevels() {
  std::vector<CCell*> all;
  all.insert(all.end(), cells_.begin(), cells_.end());
  for (CProject* lib : libraries_) all.insert(all.end(), lib->cells_.begin(), lib->cells_.end());
  std::vector<CCell*> roots(top_cells_.begin(), top_cells_.end());
  // Cells on a cycle that no top cell reaches still get a level.
  roots.insert(roots.end(), all.begin(), all.end());
  CCell::ComputeLevels(roots);

  // One warning per cycle: the strongly connected groups (Tarjan, without recursion) of more than one
  // cell, or of one cell that places itself, named by their first cell in list order. Cells are
  // numbered by list position through one sorted table, so the walk allocates nothing per cell.
  std::vector<std::pair<const CCell*, int>> order(all.size());
  for (size_t i = 0; i < all.size(); ++i) order[i] = {all[i], int(i)};
  std::sort(order.begin(), order.end());
  auto position = [&](const CCell* c) {
    // Searching with -1 lands before every entry of that cell, so one listed at 3 and 8 gives 3.
    auto it = std::lower_bound(order.begin(), order.end(), std::pair<const CCell*, int>(c, -1));
    return it != order.end() && it->first == c ? it->second : -1;
  };
  std::vector<int> index(all.size(), -1), low(all.size(), 0);
  std::vector<uint8_t> on_stack(all.size(), 0);
  std::vector<int> stack;
  int counter = 0;
  struct Frame {
    int at;
    int next;
  };
  std::vector<Frame> frames;
  for (size_t s = 0; s < all.size(); ++s) {
    // A cell listed twice (a library cell also in the project's list) is walked at its first place.
    const int start = position(all[s]);
    if (index[size_t(start)] >= 0) continue;
    auto enter = [&](int at) {
      index[size_t(at)] = low[size_t(at)] = counter++;
      stack.push_back(at);
      on_stack[size_t(at)] = 1;
      frames.push_back({at, 0});
    };
    enter(start);
    while (!frames.empty()) {
      Frame& f = frames.back();
      // Copied because enter may reallocate the frames, after which f must not be used.
      const int at = f.at;
      CCell* c = all[size_t(at)];
      if (f.next < c->Children().GetSize()) {
        CCell* child = c->Children()[f.next++];
        const int to = child ? position(child) : -1;
        if (to < 0) continue;
        if (index[size_t(to)] < 0)
          enter(to);
        else if (on_stack[size_t(to)])
          low[size_t(at)] = std::min(low[size_t(at)], index[size_t(to)]);
        continue;
      }
      frames.pop_back();
      // Carries the lowest index reached up to the parent. For A to B to C to A with indexes 0, 1,
      // 2, C gets 0 from A and hands it to B, so only A has low equal to index and pops all three.
      if (!frames.empty()) low[size_t(frames.back().at)] = std::min(low[size_t(frames.back().at)], low[size_t(at)]);
      if (low[size_t(at)] != index[size_t(at)]) continue;
      int first = at, size = 0, member;
      do {
        member = stack.back();
        stack.pop_back();
        on_stack[size_t(member)] = 0;
        first = std::min(first, member);
        ++size;
      } while (member != at);
      // A cell that places itself forms a group of one, like a cell on no cycle, so its own child
      // list decides.
      const bool cycle = size > 1 || c->Children().Find(c) >= 0;
      if (!cycle) continue;
      platform::LogMessage(platform::kLogWarning, "WARNING>  Cell '%s' contains itself through its instances.\r\n",
                           all[size_t(first)]->GetName().c_str());
    }
  }
}

bool CProject::WriteHierarchyCache() {
  if (!opened_) return false;
  CHierarchyCache cache(this, this);
  return cache.Write();
}

// The cache file is removed whether or not it read well, so one write serves at most one read.
bool CProject::ReadHierarchyCache() {
  CHierarchyCache cache(this, this);
  const bool ok = cache.Read();
  const std::string path = CHierarchyCache::PathOf(*this);
  if (platform::FileExists(path)) platform::RemoveFile(path);
  return ok;
}
