// The operations of the open project that create, delete and rename cells, bind, unbind and merge
// reference libraries, and switch the project read-only. Each one does what can fail first (moving
// folders aside, copying files, writing the project file it is about to make true) and changes the
// links and lists in memory only when nothing more can fail, undoing the disk steps otherwise.

#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "editor/database/cell.h"
#include "editor/database/cell_file.h"
#include "editor/database/db_frame_seams.h"
#include "editor/database/project.h"
#include "editor/database/project_seams.h"
#include "editor/database/swap_file.h"
#include "formats/cell_file_codec.h"
#include "platform/base/atomic_write.h"
#include "platform/base/files.h"
#include "platform/base/lock_file.h"
#include "platform/base/log.h"
#include "platform/base/paths.h"
#include "platform/base/prompts.h"
#include "platform/base/text.h"

namespace pf = formats::project_file;

namespace {

// Only the folder scan in BindLibrariesInFolder tests this limit, before it hands out the next
// number.
constexpr int32_t kMaxLibraryNumber = 32767;
// How many candidates the last DeleteCells kept (a release refused): DeleteCell answers 0 then.
int g_kept_by_last_delete = 0;

// The parent list can hold null slots, so a size above zero does not prove there is a parent; one
// non-null entry does.
bool HasParents(const CCell* c) {
  for (CCell* p : const_cast<CCell*>(c)->Parents())
    if (p) return true;
  return false;
}

// Takes out a single entry per call and does nothing when the cell is not in the list, so callers
// need not look first.
void RemoveOnce(CItemArray<CCell*>& list, CCell* cell) {
  const int at = list.Find(cell);
  if (at >= 0) list.RemoveAt(at);
}

// The names A and B give 'A', 'B'; an empty list gives an empty string.
std::string Quoted(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "'" : ", '") + n + "'";
  return out;
}

// A cell counts as open by its flag or by being edited in place inside another view. Without a
// frame (batch use) the flag alone decides.
bool IsOpenCell(const CCell* cell) {
  if (cell->HasFlags(kCellOpen)) return true;
  CDbMemoryFrame* frame = DbMemoryFrame();
  return frame && frame->IsEditedInPlace(cell);
}

// Whether another process holds the cell's lock (an editor that has it open). The lock file is only
// looked at, never created, so a refused operation leaves the folder as it was.
bool LockedElsewhere(const CCell* cell) {
  const std::string lock = platform::JoinPath(cell->GetFolderPath(), kCellLockName);
  // A missing lock file settles the question at once. A file that exists proves nothing by itself:
  // the cell's own lock count and then IsHeld decide.
  if (platform::GetPathKind(lock, false) != platform::PathKind::kFile) return false;
  if (const_cast<CCell*>(cell)->GetLockCount() > 0) return false;  // this editor's own lock
  return platform::CLockFile::IsHeld(lock);
}

// A free name beside `folder` to move it to while its deletion is not yet final.
std::string AsideName(const std::string& project_folder, const std::string& folder) {
  // Tries .~del0, .~del1 and so on: for folder A, with A.~del0 already there, the answer is
  // A.~del1. The name is found free but not reserved, so the caller moves the folder with
  // RenameNoReplace, which fails if something took the name in between.
  for (int n = 0;; ++n) {
    const std::string name = platform::StrFormat("%s.~del%d", folder.c_str(), n);
    if (platform::GetPathKind(platform::JoinPath(project_folder, name), false) == platform::PathKind::kMissing)
      return name;
  }
}

// The new cell's empty layout.1: the codec's file of an empty cell at release 3000.
bool EmptyCellBytes(std::string* bytes, std::string* error) {
  formats::cell_file::CellFileModel model;
  model.header.box = {0, 0, 0, 0};
  formats::cell_file::WriteOptions options;
  options.version = 3000;
  return formats::cell_file::WriteCellFileModel(model, options, bytes, error);
}

// Name and folder must both match, and a line that is not there leaves the data unchanged. The
// function returns right after the erase because the iterator is no longer valid then.
void EraseCellLine(pf::ProjectFileData* data, const std::string& name, const std::string& folder) {
  auto& cells = data->cells;
  for (auto it = cells.begin(); it != cells.end(); ++it)
    if (it->name == name && it->folder == folder) {
      cells.erase(it);
      return;
    }
}

// Gives whole seconds, the fraction dropped: 1999999999 ns becomes 1. A file whose information
// cannot be read gives 0.
int64_t FileTimeSeconds(const std::string& path) {
  platform::FileInfo info;
  if (!platform::GetFileInfo(path, &info)) return 0;
  return info.mtime_ns / 1000000000;
}

// A technology path as the project file holds it, made absolute against `folder` when it names no folder.
std::string TechPathIn(const std::string& folder, std::string path) {
  path = platform::NormalizeSeparators(std::string(platform::TrimBlanks(path)));
  // Empty stays empty, which lets BindLibrary tell "no technology named" from a real path before
  // it compares two files.
  if (path.empty()) return path;
  return platform::MakeAbsolutePath(folder, path);
}

}  // namespace

// --- shared checks ---

bool CProject::CheckCellOperable(CCell* cell, const char* verb) const {
  // The folder is checked before the lock, since the lock's path is built from the cell's folder.
  // Both refusals are logged here with the caller's verb, so callers just skip the cell or return.
  std::string error;
  if (!pf::CheckCellFolder(folder_, cell->GetFolder(), &error)) {
    platform::LogMessage(platform::kLogError, "ERROR>  Cell '%s' cannot be %s: %s\r\n", cell->GetName().c_str(), verb,
                         error.c_str());
    return false;
  }
  if (LockedElsewhere(cell)) {
    platform::LogMessage(platform::kLogError, "ERROR>  Cell '%s' cannot be %s: another editor has it open.\r\n",
                         cell->GetName().c_str(), verb);
    return false;
  }
  return true;
}

// --- new cell ---

bool CProject::NewCell(const std::string& name, int enter_pane) {
  // A bound library has a non-zero number; only the open project itself, number 0, takes new
  // cells.
  if (name.empty() || library_number_ != 0) return false;
  // Case is ignored: with a cell Top in the project, TOP is refused.
  if (FindCell(name, kFindAnyNoCase)) {
    platform::LogMessage(platform::kLogError, "ERROR>  Cell '%s' already exists.\r\n", name.c_str());
    return false;
  }
  const std::string folder = CCell::MakeFolderNameFor(this, name);
  if (folder.empty() || !pf::IsSafeCellFolderName(folder)) {
    platform::LogMessage(platform::kLogError, "ERROR>  Cell name '%s' cannot make a folder name.\r\n", name.c_str());
    return false;
  }
  const std::string folder_path = platform::JoinPath(folder_, folder);
  std::string bytes, error;
  // Records that this call created the folder. The cleanup below removes the folder only then;
  // without the flag, a failure caused by a folder that was already there would delete that folder
  // and its contents.
  bool made = false;
  bool ok = EmptyCellBytes(&bytes, &error);
  if (ok) {
    made = platform::CreateFolder(folder_path, &error) == platform::CreateResult::kCreated;
    if (!made && error.empty()) error = "'" + folder_path + "' already exists";
    ok = made && platform::AtomicWriteFile(platform::JoinPath(folder_path, kCellFileName), bytes, &error);
  }
  // Runs only when folder and layout file are in place, so the project file does not name a cell
  // without them. If just this write fails, error is still empty and the cleanup below logs
  // nothing itself.
  ok = ok && SaveProjectFileWith([&](pf::ProjectFileData* data) { data->cells.push_back({name, folder}); });
  if (!ok) {
    if (made) platform::RemoveFolderTree(folder_, folder_path);
    if (!error.empty())
      platform::LogMessage(platform::kLogError, "ERROR>  Cell '%s' cannot be created: %s\r\n", name.c_str(),
                           error.c_str());
    return false;
  }
  // From here on only memory changes: the disk already describes the cell.
  auto* cell = new CCell();
  cell->SetName(name);
  cell->SetProject(this);
  cell->SetFolder(folder);
  AddCell(cell);
  if (enter_pane)
    InsertCell(cell, nullptr);
  else
    AddTopCell(cell);
  CDbMemoryFrame* frame = DbMemoryFrame();
  if (!frame) return true;  // no windows to open (batch use)
  // The cell is already in the project and in its file at this point, so false here means that no
  // window opened, not that nothing was created. The open flag is set only once the window exists.
  if (!frame->OpenCellWindow(cell)) return false;
  cell->SetFlags(kCellOpen);
  return true;
}

// --- releasing and handing over names ---

// The cell gives up its name: a shadowed cell of that name takes its place (and its parents' references),
// or a placeholder keeps the parents' references when there is none.
bool CProject::PassNameOn(CCell* cell, CPaneBatch& pane) {
  // Read before the namesake adopts anything, so the choice below rests on the parents as they
  // were on entry.
  const bool had_parents = HasParents(cell);
  if (CCell* namesake = FindCell(cell->GetName(), kFindShadowed); namesake && namesake != cell) {
    // Any answer but 1 is a refusal. It travels up through ReleaseCell or HandOverOldName, whose
    // callers then put the cell's folder back and write the project file again.
    if (cell->AdoptShadowRecord(namesake, 0) != 1) return false;
    if (had_parents)
      namesake->RelinkReferences(cell, 0, 1);
    else
      AddTopCell(namesake);
    pane->UpdateCellItem(namesake);
  } else if (had_parents) {
    // Parents hold references to a cell object, so a name that is still placed somewhere needs an
    // object to stand for it. A cell without parents needs none, and its name simply becomes free.
    CCell* placeholder = AddPlaceholderCell(cell->GetName());
    if (!placeholder) return false;
    placeholder->RelinkReferences(cell, 0, 1);
  }
  return true;
}

// Takes the cell out of the project's lists and links but does not free it: after true the caller
// owns the object and deletes it. The cell must be listed in this very project, and the project
// pane must exist.
bool CProject::ReleaseCell(CCell* cell) {
  if (!cell || cell->GetProject() != this || cell->listed_in_ != this || !DbProjectPane()) return false;
  CPaneBatch pane;
  if (!PassNameOn(cell, pane)) return false;
  RemoveTopCell(cell);
  pane->RemoveCell(cell);
  // Each child loses this parent. One that still has another parent stays where it is; a plain
  // child left without parents becomes a top cell; a placeholder left without parents has no
  // purpose any more and is freed. If T places A and B, and B is also placed by C, releasing T
  // makes A a top cell and leaves B alone.
  for (CCell* child : cell->Children()) {
    if (!child) continue;
    RemoveOnce(child->Parents(), cell);
    if (HasParents(child)) continue;
    if (child->IsPlainCell()) {
      AddTopCell(child);
      pane->AddChildCell(nullptr, child);
    } else if (child->HasFlags(kCellPlaceholder) && RemoveCell(child)) {
      delete child;
    }
  }
  // The list may still point at placeholders freed in the loop, so it is emptied before the cell
  // goes back to the caller.
  cell->Children().RemoveAll();
  RemoveCell(cell);
  return true;
}

// Works in two halves: the old name is passed on with its references, then the cell takes the new
// name and whatever waited for it. Say T places A, U places a placeholder B, and A is renamed to
// B: afterwards T places a placeholder A, and U places the renamed cell.
bool CProject::HandOverOldName(CCell* cell, const std::string& new_name) {
  if (!cell || !DbProjectPane()) return false;
  CPaneBatch pane;
  if (!PassNameOn(cell, pane)) return false;
  pane->RemoveCell(cell);
  // Must follow PassNameOn, which looks up the namesake and names the placeholder by the cell's
  // current, still old, name.
  RenameCell(cell, new_name);
  if (CCell* placeholder = FindCell(new_name, kFindPlaceholder); placeholder && placeholder != cell) {
    cell->RelinkReferences(placeholder, 0, 1);
    pane->RemoveCell(placeholder);
    if (RemoveCell(placeholder)) delete placeholder;
    // The cell has just taken over the placeholder's parents, so it no longer belongs among the
    // top cells. In the other branch it gave its parents away with the old name and becomes a top
    // cell if none are left.
    RemoveTopCell(cell);
  } else if (!HasParents(cell)) {
    AddTopCell(cell);
  }
  pane->UpdateCellItem(cell);
  pane->AddCellHierarchy(cell);
  return true;
}

// --- deleting ---

bool CProject::DeleteCell(const std::string& name) {
  if (name.empty()) return false;
  CCell* cell = FindCell(name, kFindPlain);
  if (!cell) {
    platform::LogMessage(platform::kLogError, "ERROR>  Can't find cell '%s'.\r\n", name.c_str());
    return false;
  }
  if (IsOpenCell(cell)) {
    platform::LogText(platform::kLogError, "ERROR>  Opened cell can't be deleted.\r\n");
    return false;
  }
  if (cell->IsReadOnly() || cell->IsLibraryMember() || cell->GetProject() != this) {
    platform::LogMessage(platform::kLogError, "ERROR> Cell '%s' is read-only.\r\n", name.c_str());
    return false;
  }
  if (!CheckCellOperable(cell, "deleted")) return false;
  // Answering No is the user's choice and not a failure: the method returns true and the cell
  // stays.
  if (HasParents(cell) &&
      platform::ShowMessageBox(platform::StrFormat("Cell '%s' is referenced by another cells.\nDo you want to remove?",
                                                   name.c_str()),
                               "", platform::MessageIcon::kQuestion, platform::MessageButtons::kYesNo) != platform::IDYES)
    return true;
  // The question about parents was asked above, so DeleteCells is told not to ask again.
  const bool saved = DeleteCells({name}, 0);
  // DeleteCells also answers true when a release was refused and the project file was written
  // again with the kept cell, so its result alone is not enough here.
  return saved && g_kept_by_last_delete == 0;
}

// Sorts the names into refused ones and candidates, puts the candidates in order, moves their
// folders aside, writes the project file without them and only then releases and frees the
// objects. A refused name is logged and does not stop the others. Answering No to the question
// about parents stops the whole call before anything has changed.
bool CProject::DeleteCells(const std::vector<std::string>& names, int ask_referenced) {
  g_kept_by_last_delete = 0;
  if (names.empty()) return false;
  std::vector<std::string> not_found, referenced, read_only, open;
  std::vector<CCell*> candidates;
  std::unordered_set<CCell*> seen;
  for (const std::string& name : names) {
    CCell* cell = FindCell(name, kFindPlain);
    if (!cell) {
      not_found.push_back(name);
      continue;
    }
    // A name given twice is handled once; otherwise the same object would be released and freed
    // twice.
    if (!seen.insert(cell).second) continue;
    if (ask_referenced && HasParents(cell)) referenced.push_back(name);
    if (cell->IsReadOnly() || cell->IsLibraryMember() || cell->GetProject() != this)
      read_only.push_back(name);
    else if (IsOpenCell(cell))
      open.push_back(name);
    else
      candidates.push_back(cell);
  }
  auto plural = [](const std::vector<std::string>& list) { return list.size() > 1; };
  if (!not_found.empty())
    platform::LogMessage(platform::kLogError, plural(not_found) ? "ERROR>  Can't find cells %s.\r\n" : "ERROR>  Can't find cell %s.\r\n",
                         Quoted(not_found).c_str());
  if (!read_only.empty())
    platform::LogMessage(platform::kLogError,
                         plural(read_only) ? "ERROR>  Cells %s are read-only.\r\n" : "ERROR>  Cell %s is read-only.\r\n",
                         Quoted(read_only).c_str());
  if (!open.empty())
    platform::LogMessage(platform::kLogError, "ERROR>  Opened cell %s can't be deleted.\r\n", Quoted(open).c_str());
  if (ask_referenced && !referenced.empty()) {
    const std::string text = platform::StrFormat(
        plural(referenced) ? "Cells %s are referenced by another cells.\nDo you want to remove?"
                           : "Cell %s is referenced by another cells.\nDo you want to remove?",
        Quoted(referenced).c_str());
    if (platform::ShowMessageBox(text, "", platform::MessageIcon::kQuestion, platform::MessageButtons::kYesNo) !=
        platform::IDYES)
      return false;
  }
  // Parents first, in one pass: a candidate goes once no other candidate places it; candidates on a
  // cycle (possible in files written elsewhere) follow in list order.
  std::unordered_set<CCell*> pending(candidates.begin(), candidates.end());
  // The order matters to ReleaseCell: a cell released while it still has parents leaves a
  // placeholder behind for them. With parents going first, only parents outside the candidates can
  // cause one.
  std::vector<CCell*> order;
  order.reserve(candidates.size());
  {
    // waiting[i] counts the distinct candidates that place candidate i; the cell itself and
    // parents that are not being deleted do not count. For the list C, B, A, where A places B and
    // B places C, it is 1, 1, 0, and the order becomes A, B, C.
    std::vector<int> waiting(candidates.size(), 0);
    std::unordered_map<CCell*, size_t> at;
    for (size_t i = 0; i < candidates.size(); ++i) at[candidates[i]] = i;
    for (size_t i = 0; i < candidates.size(); ++i) {
      std::unordered_set<CCell*> parents;
      for (CCell* p : candidates[i]->Parents())
        if (p && p != candidates[i] && pending.count(p) && parents.insert(p).second) ++waiting[i];
    }
    std::vector<char> done(candidates.size(), 0);
    std::vector<size_t> ready;
    // The test comes before the decrement, so the unsigned index stops at 0 without wrapping round
    // and an empty list is skipped.
    for (size_t i = candidates.size(); i-- > 0;)
      if (!waiting[i]) ready.push_back(i);
    auto release_children = [&](size_t i) {
      // A child listed several times lowers its count once, matching the way distinct parents were
      // counted; otherwise the count could reach zero while another parent is still pending.
      std::unordered_set<CCell*> children;
      for (CCell* ch : candidates[i]->Children()) {
        if (!ch || !children.insert(ch).second) continue;
        auto it = at.find(ch);
        if (it != at.end() && !done[it->second] && --waiting[it->second] == 0) ready.push_back(it->second);
      }
    };
    while (order.size() < candidates.size()) {
      size_t next;
      if (!ready.empty()) {
        // The earliest ready candidate in list order.
        auto best = std::min_element(ready.begin(), ready.end());
        next = *best;
        ready.erase(best);
        if (done[next]) continue;
      } else {
        // Nothing is ready, so the remaining candidates hang on a cycle, and the earliest one not
        // yet done is taken to break it. If A and B place each other, A goes first and B's count
        // then drops to 0. The search ends because order is still shorter than the candidate list.
        next = 0;
        while (done[next]) ++next;
      }
      // Set before the children are visited, so a cell that places itself does not lower its own
      // count.
      done[next] = 1;
      order.push_back(candidates[next]);
      release_children(next);
    }
  }
  // Each candidate's folder moves aside (so nothing is lost before the project file says it is gone).
  struct Aside {
    CCell* cell;
    std::string folder;  // empty when the cell had no folder on disk
  };
  std::vector<Aside> moved;
  for (CCell* cell : order) {
    if (!CheckCellOperable(cell, "deleted")) continue;
    const std::string from = platform::JoinPath(folder_, cell->GetFolder());
    if (platform::GetPathKind(from, false) == platform::PathKind::kMissing) {
      // A cell without a folder still goes through the later steps, so that its project file line
      // and its object disappear too. The empty name tells them there is nothing to move back or
      // remove.
      moved.push_back({cell, std::string()});
      continue;
    }
    const std::string aside = AsideName(folder_, cell->GetFolder());
    std::string error;
    // A folder that cannot be moved keeps its cell out of the deletion; the other cells go on.
    if (!platform::RenameNoReplace(from, platform::JoinPath(folder_, aside), &error)) {
      platform::LogMessage(platform::kLogError, "ERROR>  Cell '%s' cannot be deleted: %s\r\n", cell->GetName().c_str(),
                           error.c_str());
      continue;
    }
    moved.push_back({cell, aside});
  }
  auto put_back = [&](const Aside& a) {
    if (!a.folder.empty())
      platform::RenameNoReplace(platform::JoinPath(folder_, a.folder), platform::JoinPath(folder_, a.cell->GetFolder()));
  };
  // With nothing moved there is nothing to write, and the project file is not touched.
  const bool saved = moved.empty() || SaveProjectFileWith([&](pf::ProjectFileData* data) {
    for (const Aside& a : moved) EraseCellLine(data, a.cell->GetName(), a.cell->GetFolder());
  });
  if (!saved) {
    // No object has been released yet, so moving the folders back restores the state before the
    // call.
    for (const Aside& a : moved) put_back(a);
    return false;
  }
  bool kept_any = false;
  for (const Aside& a : moved) {
    if (!ReleaseCell(a.cell)) {
      platform::LogMessage(platform::kLogError,
                           "ERROR> The cell '%s' cannot be deleted because there is a circular reference.\r\n",
                           a.cell->GetName().c_str());
      // The cell still knows its original folder name, as moving the folder aside did not change
      // the object.
      put_back(a);
      kept_any = true;
      ++g_kept_by_last_delete;
      continue;
    }
    std::string error;
    // A failure here is only a warning: the project file no longer names the cell, so the folder
    // left over is just unused space.
    if (!a.folder.empty() && !platform::RemoveFolderTree(folder_, platform::JoinPath(folder_, a.folder), &error))
      platform::LogMessage(platform::kLogWarning, "WARNING>  The folder of the deleted cell '%s' stays: %s\r\n",
                           a.cell->GetName().c_str(), error.c_str());
    delete a.cell;
  }
  // The file named the cells that could not be released as gone: it names them again.
  if (kept_any) return SaveProjectFile();
  return true;
}

// --- renaming ---

bool CProject::RenameCell(const std::string& old_name, const std::string& new_name) {
  if (old_name.empty() || new_name.empty() || library_number_ != 0) return false;
  CCell* cell = FindCell(old_name, kFindPlain);
  if (!cell) {
    platform::LogMessage(platform::kLogError, "ERROR>  Can't find cell '%s'.\r\n", old_name.c_str());
    return false;
  }
  if (cell->IsLibraryMember() || cell->GetProject() != this) {
    platform::LogText(platform::kLogError, "ERROR>  Can't rename library cell.\r\n");
    return false;
  }
  if (cell->IsReadOnly()) {
    platform::LogMessage(platform::kLogError, "ERROR>  Cell '%s' has read-only attribute.\r\n", old_name.c_str());
    return false;
  }
  if (IsOpenCell(cell)) {
    platform::LogMessage(platform::kLogError, "ERROR>  Cell '%s' must be closed.\r\n", old_name.c_str());
    return false;
  }
  // A placeholder with exactly the new name is no obstacle, since HandOverOldName gives its
  // references to the renamed cell. Any other match, even one that differs only in case, is
  // refused.
  if (CCell* other = FindCell(new_name, kFindAnyNoCase);
      other && !(other->HasFlags(kCellPlaceholder) && other->GetName() == new_name)) {
    platform::LogMessage(platform::kLogError, "ERROR>  Cell '%s' already exists.\r\n", new_name.c_str());
    return false;
  }
  const std::string new_folder = CCell::MakeFolderNameFor(this, new_name);
  if (new_folder.empty() || !pf::IsSafeCellFolderName(new_folder)) {
    platform::LogMessage(platform::kLogError, "ERROR>  Cell name '%s' cannot make a folder name.\r\n", new_name.c_str());
    return false;
  }
  if (!CheckCellOperable(cell, "renamed")) return false;
  const std::string old_folder = cell->GetFolder();
  const std::string from = platform::JoinPath(folder_, old_folder);
  const std::string to = platform::JoinPath(folder_, new_folder);
  // A cell without a folder on disk is renamed in the project file and in memory alone. move_back
  // relies on the same flag, so it does not try to undo a move that was not made.
  const bool on_disk = platform::GetPathKind(from, false) != platform::PathKind::kMissing;
  std::string error;
  if (on_disk && !platform::RenameNoReplace(from, to, &error)) {
    platform::LogMessage(platform::kLogError, "ERROR>  Cell '%s' cannot be renamed: %s\r\n", old_name.c_str(),
                         error.c_str());
    return false;
  }
  auto move_back = [&]() {
    if (on_disk) platform::RenameNoReplace(to, from);
  };
  if (!SaveProjectFileWith([&](pf::ProjectFileData* data) {
        for (pf::CellLine& line : data->cells)
          if (line.name == old_name && line.folder == old_folder) {
            line.name = new_name;
            line.folder = new_folder;
            break;
          }
      })) {
    move_back();
    return false;
  }
  if (!HandOverOldName(cell, new_name)) {
    platform::LogMessage(platform::kLogError,
                         "ERROR> The cell '%s' cannot be renamed because there is a circular reference.\r\n",
                         old_name.c_str());
    // The cell still carries its old name and folder, because HandOverOldName changes the name
    // only after PassNameOn succeeds and SetFolder comes last. Moving the folder back and saving
    // from memory therefore makes disk and project file agree again.
    move_back();
    SaveProjectFile();
    return false;
  }
  cell->SetFolder(new_folder);
  return true;
}

// --- binding and unbinding libraries ---

bool CProject::BindLibrary(int32_t number, const std::string& path) {
  if (library_number_ != 0) return false;
  // Number and path must both be new to the project; each has its own message.
  if (FindLibraryByNumber(number)) {
    platform::LogMessage(platform::kLogError, "ERROR>  Reference library number %d is already being used.\r\n", number);
    return false;
  }
  if (path.empty()) {
    platform::LogText(platform::kLogError, "ERROR>  Library name is not specified.\r\n");
    return false;
  }
  const std::string full = platform::NormalizeSeparators(path);
  if (FindLibraryByPath(full)) {
    platform::LogMessage(platform::kLogError, "ERROR>  Reference library '%s' is already being used.\r\n", path.c_str());
    return false;
  }
  platform::WaitCursor wait;
  // Owned by this method until it is inserted into libraries_, so the early returns in between
  // delete it.
  auto* lib = new CProject();
  lib->library_number_ = number;
  lib->SetFilePath(full);

  // Another technology in the library: the user decides.
  const std::string lib_tech = TechPathIn(lib->GetFolder(), ReadTechFileName(lib->GetFullPath()));
  // Each path is made absolute against its own project's folder, so the same relative name in two
  // folders does not count as the same file.
  const std::string own_tech = TechPathIn(folder_, tech_path_);
  if (!platform::EqualsNoCase(lib_tech, own_tech)) {
    std::string error;
    bool same = false;
    if (!lib_tech.empty() && !own_tech.empty()) {
      // Different paths can still hold equal files, and then no question is asked. If one side
      // names no technology, or a file cannot be read, the two count as different and the user
      // decides.
      same = platform::FilesEqual(lib_tech, own_tech, &error);
      if (!same && !error.empty()) platform::LogMessage(platform::kLogWarning, "ERROR>  Can't read '%s'\r\n", error.c_str());
    }
    if (!same && platform::ShowMessageBox("This reference library is using different technology file.\nDo you want to continue?",
                                          "Technology file mismatch", platform::MessageIcon::kStop,
                                          platform::MessageButtons::kYesNo) != platform::IDYES) {
      delete lib;
      return false;
    }
  }
  if (!SaveProjectFileWith([&](pf::ProjectFileData* data) {
        auto& libs = data->libraries;
        // Keeps the lines in number order: the new one goes before the first larger number, or at
        // the end if there is none.
        auto at = std::find_if(libs.begin(), libs.end(), [&](const pf::LibraryLine& l) { return l.number > number; });
        libs.insert(at, pf::LibraryLine{number, lib->GetFullPath(), true, FileTimeSeconds(lib->GetFullPath())});
      })) {
    delete lib;
    return false;
  }
  // A library that cannot be read has been reported; it stays bound (without cells), as its line says.
  lib->ReadProjectFile(lib->GetFullPath());
  // The list in memory follows the same order as the project file: with 1, 3 and 5 bound, number 4
  // goes in at index 2.
  int at = 0;
  while (at < libraries_.GetSize() && libraries_[at]->library_number_ < number) ++at;
  libraries_.InsertAt(at, lib);
  index_valid_ = false;
  RebuildHierarchy();
  // Placeholders the library's cells took over or the rescan replaced are left without parents.
  std::vector<CCell*> orphans;
  // The placeholders are gathered first and removed afterwards, so that cells_ does not change
  // while it is being walked.
  for (CCell* c : cells_)
    if (c && c->HasFlags(kCellPlaceholder) && !HasParents(c)) orphans.push_back(c);
  RemoveCells(orphans);
  for (CCell* c : orphans) delete c;
  CDbProjectPane* pane = DbProjectPane();
  if (!pane) return false;
  CPaneBatch batch;
  pane->ResetCellTree();
  return true;
}

bool CProject::BindLibrariesInFolder(const std::string& folder) {
  if (library_number_ != 0) return true;
  int32_t next = 1;
  // Numbering starts one above the highest number in use and does not fill gaps: with 1 and 4
  // bound, the first library found gets 5.
  for (CProject* lib : libraries_) next = std::max(next, lib->library_number_ + 1);
  // Depth first, sub-folders before the files of a folder; links are never followed.
  struct Walk {
    CProject* project;
    int32_t* next;
    void Visit(const std::string& at, int depth) {
      std::vector<platform::FolderEntry> entries;
      // A folder that cannot be listed, or lies more than 64 levels below the start, is passed
      // over and the walk goes on with the rest.
      if (depth > 64 || !platform::ListFolder(at, "*", &entries)) return;
      for (const platform::FolderEntry& e : entries)
        if (e.kind == platform::PathKind::kFolder) Visit(platform::JoinPath(at, e.name), depth + 1);
      for (const platform::FolderEntry& e : entries) {
        // The length test must come before substr: a shorter name would make size() - 4 wrap round
        // and substr throw. The ending is compared without case, so A.PRJ is accepted.
        if (e.kind != platform::PathKind::kFile || e.name.size() < 4 ||
            !platform::EqualsNoCase(std::string_view(e.name).substr(e.name.size() - 4), ".prj"))
          continue;
        if (*next > kMaxLibraryNumber) return;
        // The number is used up even if the binding is refused: when 3 fails, the next file gets
        // 4. The result is not needed, as one refused library does not end the scan.
        project->BindLibrary((*next)++, platform::JoinPath(at, e.name));
      }
    }
  } walk{this, &next};
  walk.Visit(folder, 0);
  return true;
}

// Cuts the links between the library's cells and cells outside it, so that the library can be
// deleted. Both callers take the library out of libraries_ first and delete it afterwards.
void CProject::DetachLibraryCells(CProject* library) {
  for (CCell* c : library->cells_) {
    if (!c) continue;
    if (!c->HasFlags(kCellShadowed)) {
      std::vector<CCell*> outside;
      for (CCell* p : c->Parents())
        if (p && p->GetProject() != library) outside.push_back(p);
      if (!outside.empty() || FindCell(c->GetName(), kFindShadowed)) {
        // The heir takes over the references of parents outside the library. A shadowed cell of
        // the same name from elsewhere comes into view for this; failing that, a placeholder keeps
        // the name.
        CCell* heir = FindCell(c->GetName(), kFindShadowed);
        if (heir && heir->GetProject() != library)
          heir->ClearFlags(kCellShadowed);
        else
          heir = AddPlaceholderCell(c->GetName());
        if (heir)
          for (CCell* p : outside) {
            // The heir takes the cell's own slot, so the parent's child order is kept, and it is
            // not listed twice: [c, x] becomes [heir, x], while [c, heir] becomes [heir].
            const int at = p->Children().Find(c);
            if (at >= 0 && p->Children().Find(heir) < 0)
              p->Children().SetAt(at, heir);
            else if (at >= 0)
              p->Children().RemoveAt(at);
            else if (p->Children().Find(heir) < 0)
              p->Children().Add(heir);
            if (heir->Parents().Find(p) < 0) heir->Parents().Add(p);
          }
      }
    }
    // The opposite direction: outside cells placed by this library cell must forget it as a
    // parent, or they would point at an object about to be freed.
    for (CCell* child : c->Children())
      if (child && child->GetProject() != library) RemoveOnce(child->Parents(), c);
  }
  index_valid_ = false;
}

bool CProject::UnbindLibrary(int32_t number) {
  if (library_number_ != 0) return false;
  if (number < 0) {
    platform::LogMessage(platform::kLogError, "ERROR>  Library number %d is invalid.\r\n", number);
    return false;
  }
  if (number == 0) {
    platform::LogMessage(platform::kLogError, "ERROR>  Library number %d is Project.\r\n", number);
    return false;
  }
  CProject* lib = FindLibraryByNumber(number);
  if (!lib) {
    platform::LogMessage(platform::kLogError, "ERROR>  Library number %d is not found.\r\n", number);
    return false;
  }
  CProjectCommands* commands = ProjectCommands();
  if (!commands) return false;
  // Open cells are closed before anything is written or unlinked, so a refusal leaves the library
  // bound. Cells closed before the refusal stay closed.
  for (CCell* c : lib->cells_) {
    if (!c || !c->HasFlags(kCellOpen)) continue;
    platform::LogMessage(platform::kLogNormal, "Command>  CloseCell %s\r\n", c->GetName().c_str());
    if (!commands->RunCommand("CloseCell", {c->GetName()})) return false;
    // The command can succeed without the cell being closed, so the flag is checked again.
    if (c->HasFlags(kCellOpen)) {
      platform::LogMessage(platform::kLogError, "ERROR>  Can't close cell '%s'\r\n", c->GetName().c_str());
      return false;
    }
  }
  if (!SaveProjectFileWith([&](pf::ProjectFileData* data) {
        std::erase_if(data->libraries, [&](const pf::LibraryLine& l) { return l.number == number; });
      }))
    return false;
  // Only the list entry goes here. The object must live on until the two calls below have read its
  // cells.
  libraries_.RemoveAt(libraries_.Find(lib));
  DetachLibraryCells(lib);
  RebuildTopCells(lib);
  delete lib;
  index_valid_ = false;
  return true;
}

bool CProject::UnbindLibraryByName(const std::string& path) {
  if (path.empty() || library_number_ != 0) return false;
  // The path is normalized the way BindLibrary does it, so either kind of separator finds the
  // library.
  CProject* lib = FindLibraryByPath(platform::NormalizeSeparators(path));
  if (!lib) {
    platform::LogMessage(platform::kLogError, "ERROR>  Library '%s' is not found.\r\n", path.c_str());
    return false;
  }
  return UnbindLibrary(lib->library_number_);
}

// --- merging a library into the project ---

bool CProject::MergeLibrary(int32_t number, const CDbTechnology* library_tech) {
  return MergeCells(number, nullptr, library_tech);
}

bool CProject::MergeLibraryCells(int32_t number, const std::vector<CCell*>& chosen, const CDbTechnology* library_tech) {
  return MergeCells(number, &chosen, library_tech);
}

// A null chosen means the whole library; a null library_tech means that copies keep all their
// objects and no layers are tidied up. The library is unbound and deleted in both cases, so cells
// that were not chosen go with it and leave placeholders or shadowed namesakes to parents outside.
bool CProject::MergeCells(int32_t number, const std::vector<CCell*>* chosen, const CDbTechnology* library_tech) {
  if (library_number_ != 0) return false;
  if (number <= 0) {
    platform::LogMessage(platform::kLogError, "ERROR> '%d' is invalid reference number.\r\n", number);
    return false;
  }
  platform::WaitCursor wait;
  CProject* lib = FindLibraryByNumber(number);
  if (!lib) {
    platform::LogMessage(platform::kLogError, "ERROR> Reference number '%d' is not found.\r\n", number);
    return false;
  }
  if (!DbProjectPane() || !DbLayerPane()) return false;

  // The cells that move: every plain cell of the library, or the chosen ones with what they place.
  std::vector<CCell*> moving;
  if (chosen) {
    std::unordered_set<CCell*> taken;
    // Filled in reverse so that cells come off the stack in list order, each followed by what it
    // places: choosing A and D, where A places B and C, gives A, B, C, D. The taken set drops
    // repeats and ends the walk on a cycle.
    std::vector<CCell*> stack(chosen->rbegin(), chosen->rend());
    while (!stack.empty()) {
      CCell* c = stack.back();
      stack.pop_back();
      if (!c || c->HasFlags(kCellShadowed) || c->GetProject() != lib || !taken.insert(c).second) continue;
      moving.push_back(c);
      for (int i = c->Children().GetSize(); i-- > 0;) stack.push_back(c->Children()[i]);
    }
  } else {
    for (CCell* c : lib->cells_)
      if (c && c->IsPlainCell()) moving.push_back(c);
  }

  // Every file is copied into a fresh folder first; nothing of the project changes until all are there.
  struct Copy {
    CCell* cell;
    std::string folder;
  };
  std::vector<Copy> copies;
  auto undo_copies = [&]() {
    for (const Copy& c : copies) platform::RemoveFolderTree(folder_, platform::JoinPath(folder_, c.folder));
  };
  CLayerNames* names = GetLayerNames();
  for (CCell* c : moving) {
    std::string error;
    const std::string folder = CCell::MakeFolderNameFor(this, c->GetName());
    bool ok = pf::CheckCellFolder(lib->folder_, c->GetFolder(), &error);
    if (ok && (folder.empty() || !pf::IsSafeCellFolderName(folder))) {
      ok = false;
      error = "its name cannot make a folder name";
    }
    const std::string to = platform::JoinPath(folder_, folder);
    if (ok) {
      ok = platform::CreateFolder(to, &error) == platform::CreateResult::kCreated;
      if (!ok && error.empty()) error = "'" + to + "' already exists";
    }
    // Noted before the file is copied, so undo_copies also removes a folder whose copy failed.
    if (ok) copies.push_back({c, folder});
    ok = ok && platform::CopyFile(c->GetFilePath(), platform::JoinPath(to, kCellFileName), false, &error);
    if (ok && library_tech) {
      // Objects on layers the library's technology lacks are dropped from the copy.
      CCell scratch;
      scratch.SetName(c->GetName());
      scratch.SetProject(this);
      // The scratch cell has this project and the new folder, so loading and saving work on the
      // copy and leave the library's own file alone.
      scratch.SetFolder(folder);
      ok = scratch.LoadFile();
      bool dropped = false;
      for (int i = 0; ok && i < scratch.GetObjectSlots(); ++i) {
        CObj* o = scratch.GetObjectAt(i);
        // Instances are kept whatever their layer; only other objects are tested against the
        // library's technology.
        if (!o || o->GetKind() == kKindInstance) continue;
        const std::string layer = names ? names->LayerName(o->GetLayer()) : std::string();
        if (library_tech->HasLayer(layer)) continue;
        delete scratch.DetachObject(i);
        dropped = true;
      }
      // A copy that lost nothing is not written again and stays as it was copied.
      if (ok && dropped) {
        scratch.RecomputeBox();
        ok = SaveCellFile(scratch, false) == kSaveOk;
      }
      if (!ok) error = "its objects could not be filtered";
    }
    if (!ok) {
      platform::LogMessage(platform::kLogError, "ERROR>  Library cell '%s' cannot be merged: %s\r\n",
                           c->GetName().c_str(), error.c_str());
      undo_copies();
      return false;
    }
  }
  // Dropping the library line and adding the cell lines happen in a single write, so the file does
  // not describe a half-merged project.
  if (!SaveProjectFileWith([&](pf::ProjectFileData* data) {
        std::erase_if(data->libraries, [&](const pf::LibraryLine& l) { return l.number == number; });
        for (const Copy& c : copies) data->cells.push_back({c.cell->GetName(), c.folder});
      })) {
    undo_copies();
    return false;
  }

  std::vector<std::string> names_before;
  CDbTechnology* tech = DbTechnology();
  // Taken before any cell moves, to tell later which layers were added on the way.
  if (library_tech && tech) names_before = tech->LayerNames();
  CPaneBatch pane;
  libraries_.RemoveAt(libraries_.Find(lib));
  for (const Copy& copy : copies) {
    CCell* c = copy.cell;
    const int slot = lib->cells_.Find(c);
    // The slot is emptied so that the library no longer holds the cell when it is deleted; from
    // here the cell belongs to the project.
    if (slot >= 0) lib->cells_.SetAt(slot, nullptr);
    c->listed_in_ = nullptr;
    c->DetachFromParents();
    c->DetachFromChildren();
    c->SetProject(this);
    c->SetLibraryMember(0);
    c->ForceReadOnly(0);
    c->SetFolder(copy.folder);
    // The copy on disk may have lost objects: the next load reads it.
    if (library_tech && c->HasFlags(kCellLoaded) && !c->HasFlags(kCellOpen)) {
      c->FreeObjects();
      c->ClearFlags(kCellLoaded);
    }
    AddCell(c);
    pane->AddCell(c);
  }
  // Only the cells left behind are still in the library's list now, so the ones just moved are not
  // touched.
  DetachLibraryCells(lib);
  lib->index_valid_ = false;
  index_valid_ = false;
  RebuildHierarchy();
  RebuildTopCells(lib);
  delete lib;

  if (library_tech && tech) {
    tech->SaveLayerFlags();
    // A copy of the list, since DeleteLayer changes the technology during the loop. A layer goes
    // if it is new since the merge began and unknown to the library's technology: with M1 before,
    // M1, M2 and M3 now, and M2 known to the library, only M3 is deleted.
    const std::vector<std::string> collected = tech->LayerNames();
    for (const std::string& name : collected)
      if (std::find(names_before.begin(), names_before.end(), name) == names_before.end() && !library_tech->HasLayer(name))
        tech->DeleteLayer(name);
    tech->ApplySystemColours();
    tech->RestoreLayerFlags();
    const std::vector<std::string> after = tech->LayerNames();
    // Deleting layers shifts the list, so layer references are carried over from the old list to
    // the new one; equal lists need no such pass.
    if (after != collected) RemapLayers(collected, after);
    if (CDbMemoryFrame* frame = DbMemoryFrame()) frame->RedrawAllViews();
  }
  return true;
}

// --- read-only switch ---

void CProject::SetReadOnly(int read_only) {
  // Reduced to 0 or 1 so that the comparisons with read_only_ and with the cells' own state hold
  // for any non-zero argument.
  read_only = read_only ? 1 : 0;
  if (library_number_ != 0 || read_only == read_only_ || path_.empty()) return;
  if (changed_) {
    const int answer = platform::ShowMessageBox(
        platform::StrFormat("Project '%s' is modified.\nDo you want to save the changes before marking it read-only?\n",
                            file_name_.c_str()),
        "Read-only Project", platform::MessageIcon::kQuestion, platform::MessageButtons::kYesNoCancel);
    if (answer == platform::IDCANCEL) return;
    // Answering No carries on with the switch and leaves the project marked as changed, as does a
    // save that fails.
    if (answer == platform::IDYES && SaveProjectFile()) changed_ = 0;
  }
  if (read_only) {
    // Modified cells are offered for saving before any of them is marked read-only. Declining ends
    // the switch here.
    bool modified = false;
    for (CCell* c : cells_)
      if (c && !c->IsLibraryMember() && c->IsModified()) modified = true;
    if (modified) {
      if (platform::ShowMessageBox("Modified cell(s) detected. Would you like to save all?\n", "",
                                   platform::MessageIcon::kQuestion, platform::MessageButtons::kYesNo) != platform::IDYES)
        return;
      if (CProjectCommands* commands = ProjectCommands()) commands->RunCommand("saveall", {"ignore"});
    }
  }
  // The question is asked once, at the first cell that differs, and its answer holds for the rest.
  // No cell has been marked by then, so Cancel leaves them all as they were; No switches only the
  // project.
  bool asked = false, mark_cells = false;
  for (CCell* c : cells_) {
    if (!c || c->IsLibraryMember() || !c->IsPlainCell() || c->IsReadOnly() == read_only) continue;
    if (!asked) {
      asked = true;
      const int answer = platform::ShowMessageBox(
          read_only ? "One or more writable cells exist in this project.\nDo you also want to mark all structures read-only?"
                    : "One or more read-only cells exist in this project.\nDo you also want to mark all structures writable?",
          "Read-only Project", platform::MessageIcon::kQuestion, platform::MessageButtons::kYesNoCancel);
      if (answer == platform::IDCANCEL) return;
      mark_cells = answer == platform::IDYES;
    }
    if (mark_cells) c->SetReadOnly(read_only, 1);
  }
  // The project's own flag follows the file: it changes only if the file's attribute could be set.
  if (platform::SetReadOnly(path_, read_only != 0)) read_only_ = read_only;
}
