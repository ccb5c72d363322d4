// The project's operations on many cells at once: keeping memory available by swapping cells out,
// fixing cells up after the technology's layer table changed, the undo resets, and deleting the objects
// of chosen layers. Library cells are never swapped, remapped or changed here.

#include <algorithm>
#include <array>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "editor/database/cell.h"
#include "editor/database/cell_file.h"
#include "editor/database/cell_side_readers.h"
#include "editor/database/db_frame_seams.h"
#include "editor/database/project.h"
#include "editor/database/project_seams.h"
#include "editor/database/swap_file.h"
#include "platform/base/file_sync.h"
#include "platform/base/files.h"
#include "platform/base/log.h"
#include "platform/base/memory_status.h"
#include "platform/base/paths.h"
#include "platform/base/prompts.h"

namespace {

// Frees memory by swapping cells out in a fixed order of preference, and applies layer changes and
// undo resets to many cells in one go. Swapping, remapping, renaming and the undo resets begin
// with a collector that picks cells by their state, and then act on that snapshot. Layer numbers
// are bytes, so tables of 256 entries carry a choice or a mapping of layers. Renaming and deleting
// go on past a cell that fails and report it in the result, while remapping settles every layer
// number before it touches a cell.
constexpr uint64_t kMemoryReserve = 50000000;

bool HasOpenParent(CCell* c) {
  for (CCell* p : c->Parents())
    if (p && p->HasFlags(kCellOpen)) return true;
  return false;
}

// Largest size estimate first; among equal sizes the later cell first.
void SortBySize(std::vector<CCell*>* cells) {
  std::vector<std::pair<CCell*, size_t>> keyed;
  keyed.reserve(cells->size());
  for (size_t i = 0; i < cells->size(); ++i) keyed.push_back({(*cells)[i], i});
  std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    if (a.first->GetFileSize() != b.first->GetFileSize()) return a.first->GetFileSize() > b.first->GetFileSize();
    return a.second > b.second;
  });
  for (size_t i = 0; i < keyed.size(); ++i) (*cells)[i] = keyed[i].first;
}

// Library members are dropped before the predicate is asked, so no collector built on this returns
// one.
template <typename Pred>
std::vector<CCell*> Collect(const CItemArray<CCell*>& cells, Pred take) {
  std::vector<CCell*> out;
  for (CCell* c : cells) {
    if (!c) break;  // a null entry ends the scan
    if (!c->IsLibraryMember() && take(c)) out.push_back(c);
  }
  return out;
}

bool Loaded(const CCell* c) { return c->HasFlags(kCellLoaded); }
bool IsOpen(const CCell* c) { return c->HasFlags(kCellOpen); }
bool Swapped(const CCell* c) { return c->HasFlags(kCellSwapped); }

// Loads a swapped-out or never loaded cell for a change; 1 when its objects are in memory.
int LoadForChange(CCell* c) { return c->HasFlags(kCellLoaded) ? 1 : c->LoadPlain(); }

}  // namespace

int CProject::IsMemoryAvailable() {
  platform::MemoryStatus status;
  if (!platform::GetMemoryStatus(&status)) return 1;  // unknown: do not swap on a guess
  // The test is strict: exactly 50,000,000 free bytes still count as short.
  return status.available_bytes > kMemoryReserve ? 1 : 0;
}

// Leaves out a closed cell that an open one places; only direct parents are looked at. The largest
// come first, so that few swaps may be enough.
std::vector<CCell*> CProject::CollectSwapCandidates() const {
  std::vector<CCell*> out =
      Collect(cells_, [](CCell* c) { return Loaded(c) && !IsOpen(c) && !HasOpenParent(c); });
  SortBySize(&out);
  return out;
}

std::vector<CCell*> CProject::CollectClosedLoadedCells() const {
  std::vector<CCell*> out = Collect(cells_, [](CCell* c) { return Loaded(c) && !IsOpen(c); });
  std::reverse(out.begin(), out.end());
  return out;
}

std::vector<CCell*> CProject::CollectOpenLoadedCells() const {
  std::vector<CCell*> out = Collect(cells_, [](CCell* c) { return Loaded(c) && IsOpen(c); });
  std::reverse(out.begin(), out.end());
  return out;
}

// Takes open cells too. What holds a cell back here is a nonzero tree mark, which MakeRoomKeeping
// sets.
std::vector<CCell*> CProject::CollectLoadedCellsBySize() const {
  std::vector<CCell*> out = Collect(cells_, [](CCell* c) { return Loaded(c) && c->GetTreeMark() == 0; });
  SortBySize(&out);
  return out;
}

std::vector<CCell*> CProject::CollectLoadedOrOpenCells() const {
  return Collect(cells_, [](CCell* c) { return Loaded(c) || IsOpen(c); });
}

std::vector<CCell*> CProject::CollectSwappedCells() const { return Collect(cells_, Swapped); }

std::vector<CCell*> CProject::CollectSwappedOrClosedCells() const {
  return Collect(cells_, [](CCell* c) { return Swapped(c) || !IsOpen(c); });
}

// Goes from closed cells outside any open parent to the other closed ones and last to the open
// ones, and stops at the first swap that frees enough. Each stage collects anew, so it sees the
// state the one before left. If all three fall short, it returns without a sign.
void CProject::MakeRoom() {
  if (IsMemoryAvailable()) return;
  for (int stage = 0; stage < 3; ++stage) {
    const std::vector<CCell*> cells = stage == 0   ? CollectSwapCandidates()
                                      : stage == 1 ? CollectClosedLoadedCells()
                                                   : CollectOpenLoadedCells();
    for (CCell* c : cells) {
      if (!c->GetSwapAllowed() || !c->HasFlags(kCellLoaded)) continue;
      c->SwapOut();
      if (IsMemoryAvailable()) return;
    }
  }
}

// Unloading comes first, and single cells are swapped only if that was not enough. The marks must
// be cleared at the end, also after the loop breaks off, or CollectLoadedCellsBySize would go on
// leaving that tree out.
void CProject::MakeRoomKeeping(CCell* keep) {
  if (IsMemoryAvailable()) return;
  UnloadAllCells();
  if (IsMemoryAvailable()) return;
  // The kept cell's tree is marked so that the collector passes it over.
  if (keep) keep->SetTreeMark(1);
  for (CCell* c : CollectLoadedCellsBySize()) {
    if (c == keep || !c->GetSwapAllowed()) continue;
    c->SwapOut();
    if (IsMemoryAvailable()) break;
  }
  if (keep) keep->SetTreeMark(0);
}

// Does nothing without a frame and an active top cell, or when that cell already has its unload
// mark. The active tree goes first, then the other open cells without the mark.
void CProject::UnloadAllCells() {
  CDbMemoryFrame* frame = DbMemoryFrame();
  CCell* top = frame ? frame->ActiveTopCell() : nullptr;
  if (!top || top->GetUnloadMark()) return;
  frame->SetUnloadAllMode(true);
  platform::WaitCursor wait;
  frame->ShowPrepareWindow(true);
  top->UnloadTree(0);
  for (CCell* c : cells_) {
    if (!c) break;
    if (!c->HasFlags(kCellOpen) || c->GetUnloadMark()) continue;
    c->UnloadTree(1);
    frame->RedrawPrepareWindow();
  }
  frame->ShowPrepareWindow(false);
}

// Maps layer numbers by name, comparing the first 64 characters. With M1, M2 before and M2, M1
// after, 0 becomes 1 and 1 becomes 0; each object is mapped once, so such an exchange does not
// turn it back.
int CProject::RemapLayers(const std::vector<std::string>& old_names, const std::vector<std::string>& new_names) {
  const std::vector<CCell*> cells = CollectLoadedOrOpenCells();
  if (cells.empty()) return 1;
  std::array<int, 256> map;
  map.fill(-1);
  for (size_t i = 0; i < old_names.size() && i < 256; ++i) {
    const std::string old_name = old_names[i].substr(0, 64);
    for (size_t j = 0; j < new_names.size() && j < 256; ++j)
      if (new_names[j].substr(0, 64) == old_name) {
        map[i] = int(j);
        break;
      }
  }
  // Every layer in use is mapped before any cell changes: a name that cannot come back changes nothing.
  std::array<bool, 256> used{};
  // Cells out of memory are left alone: a swap image names its layers and maps them when it is read,
  // as "layout.1" does.
  for (CCell* c : cells) {
    if (!Loaded(c)) continue;
    for (CObj* o : c->Objects())
      if (o && o->GetKind() != kKindInstance) used[o->GetLayer()] = true;
  }
  CLayerNames* names = GetLayerNames();
  for (int i = 0; i < 256; ++i) {
    // Only layers that objects use need a target; an unused one may stay at -1. A used name
    // without a match is looked up or created in the technology, and its number must fit a byte.
    if (!used[size_t(i)] || map[size_t(i)] >= 0) continue;
    const std::string name = size_t(i) < old_names.size() ? old_names[size_t(i)] : std::string();
    const int added = names && !name.empty() ? names->GetOrCreateLayer(name) : -1;
    if (added < 0 || added > 255) {
      platform::LogMessage(platform::kLogError, "ERROR>  Layer '%s' cannot be added to the technology; no cell changed.\r\n",
                           name.c_str());
      return 0;
    }
    map[size_t(i)] = added;
  }
  for (CCell* c : cells) {
    if (!c->HasFlags(kCellLoaded)) continue;
    bool changed = false;
    for (CObj* o : c->Objects())
      if (o && o->GetKind() != kKindInstance && map[o->GetLayer()] >= 0 && map[o->GetLayer()] != o->GetLayer()) {
        o->SetLayer(uint8_t(map[o->GetLayer()]));
        changed = true;
      }
    if (!changed) continue;
    // The layer trees have to follow the new numbers of the objects.
    c->MoveLayerTrees(map.data());
  }
  return 1;
}

// Works on the files of plain cells that are swapped out or not open. False means that at least
// one copy, rename or sync failed; the other cells may still have been renamed.
bool CProject::RenameLayerInCells(const std::string& old_name, const std::string& new_name) {
  bool all = true;
  const auto failed = [&](const CCell* c) {
    platform::LogMessage(platform::kLogError, "ERROR>  Cell '%s': the layer '%s' could not be renamed in its file.\r\n",
                         c->GetName().c_str(), old_name.c_str());
    all = false;
  };
  // Every copy is written first and the file system synced once, then the copies take their cells'
  // places and the renames are synced once more: a crash leaves each cell file whole, old or new, as a
  // sync per file did, without waiting on the disk for each of thousands of cells.
  struct Ready {
    CCell* cell;
    std::unique_ptr<CLayerNameRewriter> rewriter;
  };
  std::vector<Ready> ready;
  for (CCell* c : CollectSwappedOrClosedCells()) {
    const std::string path = c->GetFilePath();
    if (path.empty() || !c->IsPlainCell()) continue;
    auto rewriter = std::make_unique<CLayerNameRewriter>(path, old_name, new_name);
    if (!rewriter->Open(false)) {
      failed(c);
      continue;
    }
    const int run = rewriter->Run();
    // An unprepared copy counts as a failure only when the run returned 0 or left an error text;
    // otherwise the cell file is simply left as it is.
    if (rewriter->Prepare(run)) {
      ready.push_back({c, std::move(rewriter)});
    } else if (!run || !rewriter->Error().empty()) {
      failed(c);
    }
  }
  if (ready.empty()) return all;
  // The project's cells share its file system; a bound library's may lie on another.
  std::set<std::string> roots;
  const std::string& folder = GetFolder();
  for (const Ready& r : ready) {
    const std::string& path = r.rewriter->GetPath();
    // A slash must end the prefix or follow it: with folder /p/chip, /p/chip/a/layout is inside
    // and /p/chip2/a/layout is not. Files inside share one entry in the set, so together they cost
    // one sync.
    const bool inside = !folder.empty() && path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                        (folder.back() == '/' || path[folder.size()] == '/');
    roots.insert(inside ? folder : platform::PathFolderOrDot(path));
  }
  const auto sync_all = [&] {
    std::string error;
    for (const std::string& root : roots)
      if (!platform::SyncFileSystem(root, &error)) {
        platform::LogMessage(platform::kLogError, "ERROR>  %s\r\n", error.c_str());
        return false;
      }
    return true;
  };
  if (!sync_all()) {
    // Copies that may not be on the disk never replace a cell file.
    for (Ready& r : ready) failed(r.cell);
    return false;
  }
  bool renamed = false;
  for (Ready& r : ready) {
    if (!r.rewriter->Commit()) {
      failed(r.cell);
      continue;
    }
    renamed = true;
    r.cell->RenewUndoChain();
  }
  // A failure here is reported, but the renames have already been made.
  if (renamed && !sync_all()) all = false;
  return all;
}

// Looks only at cells that are both loaded and open; a name the technology does not know counts as
// unused.
bool CProject::HasLayerInUse(const std::string& name) const {
  const CLayerNames* names = GetLayerNames();
  const int layer = names ? names->SearchLayer(name) : -1;
  if (layer < 0) return false;
  for (CCell* c : cells_) {
    if (!c) break;
    if (!Loaded(c) || !IsOpen(c)) continue;
    for (CObj* o : c->Objects())
      if (o && o->GetLayer() == layer) return true;
  }
  return false;
}

// Asks in three passes: objects in memory, swapped cells loaded for the purpose, then the files of
// plain cells that are neither. Names the technology does not know are ignored, and if none is
// known the answer is false without a look at any cell.
bool CProject::IsLayerUsedAnywhere(const std::vector<std::string>& names) {
  const CLayerNames* layer_names = GetLayerNames();
  if (!layer_names) return false;
  std::array<bool, 256> wanted{};
  bool any = false;
  for (const std::string& n : names) {
    const int layer = layer_names->SearchLayer(n);
    if (layer < 0 || layer > 255) continue;
    wanted[size_t(layer)] = true;
    any = true;
  }
  if (!any) return false;
  const auto on_wanted = [&](const CCell* c) {
    for (CObj* o : c->Objects())
      if (o && o->GetKind() != kKindInstance && wanted[o->GetLayer()]) return true;
    return false;
  };
  // Memory first: it is the cheapest and holds the newest edits.
  for (CCell* c : cells_) {
    if (!c) break;
    if (Loaded(c) && on_wanted(c)) return true;
  }
  for (CCell* c : cells_) {
    if (!c) break;
    if (Swapped(c) && !Loaded(c) && c->Load() && on_wanted(c)) return true;
  }
  const auto wanted_name = [&](std::string_view name) {
    const int layer = layer_names->SearchLayer(name);
    return layer >= 0 && layer <= 255 && wanted[size_t(layer)];
  };
  for (CCell* c : cells_) {
    if (!c) break;
    if (Loaded(c) || Swapped(c) || !c->IsPlainCell()) continue;
    const std::string path = c->GetFilePath();
    // A missing file means no use, whereas one whose scan fails gives true below, so that a layer
    // is not reported free on a guess.
    if (path.empty() || platform::GetPathKind(path) == platform::PathKind::kMissing) continue;
    CLayerUseScanReader scan(path, wanted_name);
    const int used = scan.Run();
    if (used == 1) return true;
    if (used < 0) {
      platform::LogMessage(platform::kLogError, "ERROR>  Cell '%s': its file cannot be read (%s); its layers count as in use.\r\n",
                           c->GetName().c_str(), scan.Error().c_str());
      return true;
    }
  }
  return false;
}

// Brings swapped cells back into memory first; one that cannot be loaded is passed over.
void CProject::ResetUndo() {
  for (CCell* c : CollectSwappedCells())
    if (c->Load()) c->RenewUndoChain();
}

int CProject::ResetUndoAll() {
  for (CCell* c : CollectLoadedOrOpenCells()) c->RenewUndoChain();
  return 1;
}

// Handles each cell on its own, from loading to saving, so one that fails makes the result false
// but does not stop the others. Without a current project or a layer pane, or in a read-only
// project, the call ends before any cell is touched.
bool CProject::DeleteLayerObjects(const std::vector<CCell*>& cells, const std::vector<int>& layers) {
  if (!CurrentProject()) return false;
  if (read_only_) {
    platform::LogText(platform::kLogError, "ERROR>  Unable to Modify A Read-Only Project.\r\n");
    return false;
  }
  if (!DbLayerPane()) return false;
  std::array<bool, 256> chosen{};
  for (int l : layers)
    if (l >= 0 && l < 256) chosen[size_t(l)] = true;
  bool all = true;
  for (CCell* c : cells) {
    if (!c) continue;
    if (c->IsReadOnly() || c->IsLibraryMember()) {
      platform::LogMessage(platform::kLogError, "ERROR> Cell '%s' is read-only.\r\n", c->GetName().c_str());
      all = false;
      continue;
    }
    if (!LoadForChange(c)) {
      all = false;
      continue;
    }
    // The slots are gathered before any object goes, because the undo step takes their count when
    // it opens. They are used one after another, so DetachObject must not shift the slots that
    // remain.
    std::vector<int> hit;
    for (int i = 0; i < c->GetObjectSlots(); ++i) {
      CObj* o = c->GetObjectAt(i);
      if (o && o->GetKind() != kKindInstance && chosen[o->GetLayer()]) hit.push_back(i);
    }
    if (hit.empty()) continue;
    // Taken before the objects go, since dependents are refreshed only if the new box differs from
    // it.
    const Rect old_box = c->GetBox();
    c->UndoBeginStepWithView(old_box, 1, int(hit.size()));
    for (int i : hit) {
      CObj* o = c->DetachObject(i);
      if (o) c->UndoRecord(1, o->GetId(), o, 0, 0);
    }
    c->RecomputeBox();
    if (!(c->GetBox() == old_box)) c->RefreshDependents();
    c->RedrawDependents();
    int result;
    {
      platform::WaitCursor wait;
      result = c->Save();
    }
    static const char* const kMessages[] = {
        nullptr,
        nullptr,
        "ERROR>  Failed to Save Cell '%s'. Cannot open layout file.\r\n",
        "ERROR>  Failed to Save Cell '%s'. Cannot write data to layout file.\r\n",
        "ERROR>  Failed to Save Cell '%s'. Cannot write backup layout file.\r\n",
        "ERROR>  Failed to Save Cell '%s'. Internal file renaming error.\r\n",
    };
    if (result != kSaveOk) {
      // The objects stay removed in memory, so the cell is marked as modified. Only results 2 to 5
      // have a message; another failure shows just in the return value.
      c->SetModified(1);
      if (result >= 2 && result <= 5) platform::LogMessage(platform::kLogError, kMessages[result], c->GetName().c_str());
      all = false;
      continue;
    }
    c->SetModified(0);
    if (CUndoChain* undo = c->GetUndoChain()) undo->ClearModifiedMarks();
  }
  if (CDbMemoryFrame* frame = DbMemoryFrame()) frame->RedrawAllViews();
  return all;
}
