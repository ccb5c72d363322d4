/*
 * Holds a project's cells and libraries, finds cells by name, and reads and writes the project
 * file. A library is itself a project with a number above that of the main one, which is 0. Open
 * reads the main file, which creates the library objects, then each library's file, then loads the
 * technology and takes the hierarchy from the cache or a scan. Cells from a library's file go into
 * that library's list, but name clashes and placeholders are settled in the current project, so
 * that must be set before Open. The name indexes are built on demand and kept in step by the add,
 * remove and rename methods.
 */
#include "editor/database/project.h"

#include <algorithm>
#include <unordered_set>

#include "editor/database/cell.h"
#include "editor/database/cell_file.h"
#include "editor/database/hierarchy_cache.h"
#include "platform/base/atomic_write.h"
#include "platform/base/files.h"
#include "platform/base/log.h"
#include "platform/base/paths.h"
#include "platform/base/prompts.h"
#include "platform/base/text.h"

namespace pf = formats::project_file;

namespace {
// Neither pointer owns its object. The setters return the previous value so that a caller can put
// it back.
CProject* g_current = nullptr;
CProjectCommands* g_commands = nullptr;

bool MatchesMode(const CCell* c, int mode) {
  switch (mode) {
    case kFindPlain: return c->IsPlainCell();
    case kFindShadowed: return c->HasFlags(kCellShadowed);
    case kFindPlaceholder: return c->HasFlags(kCellPlaceholder);
    // Letter case plays no part here: FindOwnCell has already chosen the index that ignores it.
    case kFindAny:
    case kFindAnyNoCase: return true;
    default: return false;
  }
}

void ReportMissing(const std::string& path) {
  platform::ShowMessageBox("Library - " + path + " Does not exist.", "", platform::MessageIcon::kStop);
}

int64_t FileTimeSeconds(const std::string& path) {
  platform::FileInfo info;
  // A file that cannot be looked at counts as time 0, so it differs from any other recorded time.
  // Times are compared in whole seconds.
  if (!platform::GetFileInfo(path, &info)) return 0;
  return info.mtime_ns / 1000000000;
}
}  // namespace

CProject* CurrentProject() { return g_current; }
CProject* SetCurrentProject(CProject* project) {
  CProject* previous = g_current;
  g_current = project;
  return previous;
}

CProjectCommands* ProjectCommands() { return g_commands; }
CProjectCommands* SetProjectCommands(CProjectCommands* commands) {
  CProjectCommands* previous = g_commands;
  g_commands = commands;
  return previous;
}

// The closing is done by the registered command handler; without one the result is 0 and the
// project stays as it is.
int CProject::Close() { return g_commands && g_commands->RunCommand("CloseProject", {}) ? 1 : 0; }

std::string CProject::ReadTechFileName(const std::string& path) {
  std::string text;
  // Only the technology entry is taken from the text, without building a project. An unreadable
  // file gives an empty string.
  if (!platform::ReadWholeFile(path, &text)) {
    platform::LogText(platform::kLogError, "ERROR>  Failed to open project file.\r\n");
    return std::string();
  }
  return pf::RawTechFileValue(text);
}

CProject::CProject() = default;

void DeleteProject(CProject* project) {
  if (!project) return;
  // Cleared before anything is freed, so that code run by the deletions finds no current project.
  // The destructor's own calls then meet empty lists.
  SetCurrentProject(nullptr);
  project->DeleteLibraries();
  project->FreeCells();
  delete project;
}

CProject::~CProject() {
  FreeCells();
  DeleteLibraries();
  if (g_current == this) g_current = nullptr;
}

void CProject::FreeCells() {
  // The list owns its cells, while the top-cell list only borrows them and must be emptied with
  // it. The indexes still hold the old pointers, but with the flag down a lookup rebuilds them
  // before reading any.
  for (CCell* c : cells_) delete c;
  cells_.RemoveAll();
  top_cells_.RemoveAll();
  index_valid_ = false;
}

void CProject::DeleteLibraries() {
  for (CProject* p : libraries_) delete p;
  libraries_.RemoveAll();
  index_valid_ = false;
}

void CProject::SetFilePath(const std::string& path) {
  path_ = path;
  platform::SplitPath(path, &folder_, &file_name_);
  folder_ = platform::NormalizeSeparators(folder_);
  // Only the last extension is cut: "chip.v2.prj" gives "chip.v2".
  size_t dot = file_name_.rfind('.');
  base_name_ = dot == std::string::npos ? file_name_ : file_name_.substr(0, dot);
}

std::string CProject::GetFullPath() const { return platform::JoinPath(folder_, file_name_); }

std::string CProject::GetTechFileFullPath() const {
  // An empty path stays empty, so that callers can tell that no technology is set.
  if (tech_path_.empty()) return std::string();
  return platform::MakeAbsolutePath(folder_, platform::NormalizeSeparators(tech_path_));
}

CLayerNames* CProject::GetLayerNames() const {
  if (layer_names_) return layer_names_;
  // A project without names of its own borrows those of the current project. The field is read
  // directly, so the fallback goes one step and cannot loop.
  return g_current && g_current != this ? g_current->layer_names_ : nullptr;
}

CCell* CProject::AddPlaceholderCell(const std::string& name) {
  auto* c = new CCell();
  c->SetName(name);
  c->SetFlags(kCellPlaceholder);
  // Ownership passes to the list only on success, so a refused cell is deleted here.
  if (!AddCell(c)) {
    delete c;
    return nullptr;
  }
  return c;
}

bool CProject::AddCell(CCell* cell) {
  // A cell that is already in some project's list, this one included, is refused; otherwise two
  // lists would delete it. On false the caller keeps the cell.
  if (!cell || cell->listed_in_ || !cells_.Add(cell)) return false;
  cell->listed_in_ = this;
  // Kept up to date cell by cell: a project file of many CELL lines asks the index once per line.
  if (index_valid_) IndexCell(cell);
  return true;
}

void CProject::ReserveCells(size_t more) {
  const size_t n = size_t(cells_.GetSize()) + more;
  // The list counts in int. Beyond that range nothing is reserved, which costs only speed.
  if (n > size_t(0x7fffffff)) return;
  cells_.Reserve(int(n));
  if (!index_valid_) BuildIndex();  // the cells to come are indexed as they are added
  index_.reserve(n);
  folded_index_.reserve(n);
}

bool CProject::RemoveCell(CCell* cell) {
  if (!cell || cell->listed_in_ != this) return false;
  // The cell is taken out but not deleted: from here on it belongs to the caller.
  cell->listed_in_ = nullptr;
  cells_.RemoveAt(cells_.Find(cell));
  int top = top_cells_.Find(cell);
  if (top >= 0) top_cells_.RemoveAt(top);
  if (index_valid_) UnindexCell(cell);
  return true;
}

int CProject::RemoveCells(const std::vector<CCell*>& cells) {
  // Collects the cells first and then filters each list in one pass, where RemoveCell would search
  // the lists anew for every cell. Null, foreign and repeated cells are passed over: {A, A, null}
  // removes one. The cells are not deleted.
  std::unordered_set<const CCell*> gone;
  gone.reserve(cells.size());
  for (CCell* c : cells)
    if (c && c->listed_in_ == this && gone.insert(c).second) {
      c->listed_in_ = nullptr;
      if (index_valid_) UnindexCell(c);
    }
  if (gone.empty()) return 0;
  auto without = [&](const CItemArray<CCell*>& list) {
    std::vector<CCell*> kept;
    kept.reserve(size_t(list.GetSize()));
    for (CCell* c : list)
      if (!gone.count(c)) kept.push_back(c);
    return kept;
  };
  cells_.SetData(without(cells_));
  top_cells_.SetData(without(top_cells_));
  return int(gone.size());
}

bool CProject::RenameCell(CCell* cell, const std::string& name) {
  if (!cell || cell->listed_in_ != this) return false;
  // Must come before SetName, because the index entry is found by the name the cell has now.
  if (index_valid_) UnindexCell(cell);
  cell->SetName(name);
  if (index_valid_) IndexCell(cell);
  return true;
}

void CProject::IndexEntry::Add(CCell* cell, bool placeholder) {
  // A name borne by one plain cell needs no extra allocation; the second cell or a placeholder
  // creates the rest. A placeholder stands in both the general list and its own.
  if (first) {
    if (!more) more = std::make_unique<IndexMore>();
    more->cells.push_back(cell);
  } else {
    first = cell;
  }
  if (placeholder) {
    if (!more) more = std::make_unique<IndexMore>();
    more->placeholders.push_back(cell);
  }
}

bool CProject::IndexEntry::Remove(CCell* cell) {
  bool found = false;
  if (first == cell) {
    found = true;
    first = nullptr;
    if (more && !more->cells.empty()) {
      // The oldest of the other cells moves up. So `first` is null only when no cell is left under
      // the name, and the order of adding is kept.
      first = more->cells.front();
      more->cells.erase(more->cells.begin());
    }
  } else if (more) {
    const size_t before = more->cells.size();
    std::erase(more->cells, cell);
    found = more->cells.size() != before;
  }
  // Erased by pointer and not by flag, since the flag may have changed since the cell was indexed.
  if (more) std::erase(more->placeholders, cell);
  return found;
}

void CProject::IndexCell(CCell* cell) const {
  index_[cell->GetName()].Add(cell, cell->HasFlags(kCellPlaceholder));
  // Placeholders are not listed apart here, because the search for them uses the exact-name index.
  folded_index_[platform::ToLowerAscii(cell->GetName())].Add(cell, false);
}

void CProject::UnindexCell(CCell* cell) const {
  // False means the cell was not under this key. An entry left without cells is dropped from the
  // index.
  auto drop = [cell](auto& index, const std::string& key) {
    auto it = index.find(key);
    if (it == index.end()) return false;
    const bool found = it->second.Remove(cell);
    if (it->second.empty()) index.erase(it);
    return found;
  };
  // A cell renamed behind the index's back sits under its old name: only a rebuild finds it.
  if (!drop(index_, cell->GetName()) || !drop(folded_index_, platform::ToLowerAscii(cell->GetName())))
    index_valid_ = false;
}

void CProject::BuildIndex() const {
  // The indexes are only a cache of the cell list, which is why const lookups may rebuild them.
  index_.clear();
  folded_index_.clear();
  index_valid_ = true;
  for (CCell* c : cells_) IndexCell(c);
}

CCell* CProject::FindOwnCell(const std::string& name, int mode) const {
  if (!index_valid_) BuildIndex();
  const bool fold = mode == kFindAnyNoCase;
  const auto& index = fold ? folded_index_ : index_;
  auto it = index.find(fold ? platform::ToLowerAscii(name) : name);
  if (it == index.end()) return nullptr;
  // Placeholders are looked up in a list of their own, so that a name repeated on many lines (one plain
  // cell and many shadowed ones) costs the same as any other.
  const IndexEntry& entry = it->second;
  bool renamed = false;
  // The search also stops at a cell whose name no longer fits its key, whatever its mode, so that
  // a stale index is noticed before a result is trusted.
  CCell* found = entry.FindIf(mode == kFindPlaceholder, [&](CCell* c) {
    renamed = fold ? !platform::EqualsNoCase(c->GetName(), name) : c->GetName() != name;
    return renamed || MatchesMode(c, mode);
  });
  if (renamed) {  // renamed without RenameCell since indexing
    // After the rebuild each cell is filed under its present name, so the repeated call meets no
    // stale one and the recursion ends there.
    BuildIndex();
    return FindOwnCell(name, mode);
  }
  return found;
}

CCell* CProject::FindCell(const std::string& name, int mode) const {
  if (name.empty() || mode < 0 || mode > 4) return nullptr;
  if (CCell* c = FindOwnCell(name, mode)) return c;
  // The project's own cells win over those of libraries. Libraries are asked in list order, which
  // ReadChipSection keeps ascending by number, and their own libraries are not searched.
  for (CProject* lib : libraries_)
    if (CCell* c = lib->FindOwnCell(name, mode)) return c;
  return nullptr;
}

CCell* CProject::FindCellByPath(const std::string& path) const {
  for (CCell* c : cells_)
    if (c->IsPlainCell() && platform::EqualsNoCase(c->GetFilePath(), path)) return c;
  // Own cells must be plain to match, while a library's cell matches whatever its flags.
  for (CProject* lib : libraries_)
    for (CCell* c : lib->cells_)
      if (platform::EqualsNoCase(c->GetFilePath(), path)) return c;
  return nullptr;
}

CProject* CProject::FindLibraryByNumber(int32_t number) {
  // Only the main project answers, with itself for number 0; called on a library this gives null.
  if (library_number_ != 0 || number < 0) return nullptr;
  if (number == 0) return this;
  for (CProject* lib : libraries_)
    if (lib->library_number_ == number) return lib;
  return nullptr;
}

CProject* CProject::FindLibraryByPath(const std::string& path) {
  if (library_number_ != 0 || path.empty()) return nullptr;
  if (platform::EqualsNoCase(GetFullPath(), path)) return this;
  for (CProject* lib : libraries_)
    if (platform::EqualsNoCase(lib->GetFullPath(), path)) return lib;
  return nullptr;
}

bool CProject::ReadProjectFile(const std::string& path) {
  std::string text;
  if (!platform::ReadWholeFile(path, &text)) {
    ReportMissing(path);
    return false;
  }
  pf::ProjectFileData data;
  pf::ParseResult r = pf::ParseProjectFile(text, pf::ParseOptions::Editor(), &data);
  if (!r.ok) {
    platform::LogText(platform::kLogError, r.error);
    return false;
  }
  // Kept so that saving can write these lines back.
  other_lines_ = data.other_lines;
  return ReadChipSection(data) && ReadCommonSection(data);
}

bool CProject::ReadChipSection(const pf::ProjectFileData& data) {
  if (data.has_tech) tech_path_ = data.tech_file;
  for (const pf::LibraryLine& line : data.libraries) {
    const std::string path = platform::NormalizeSeparators(line.path);
    // A time that differs from the recorded one marks the project as changed, which later makes
    // Open scan the hierarchy instead of reading the cache. Once marked, further files need no
    // look here.
    if (!changed_ && line.time != FileTimeSeconds(path)) changed_ = 1;
    const bool exists = platform::GetPathKind(path) != platform::PathKind::kMissing;
    if (!exists) ReportMissing(path);
    // Finds the place that keeps the list sorted by number: with 1, 3 and 7 present, 5 goes in at
    // index 2. A number already taken stops the whole read.
    int at = 0;
    while (at < libraries_.GetSize() && libraries_[at]->library_number_ < line.number) ++at;
    if (at < libraries_.GetSize() && libraries_[at]->library_number_ == line.number) {
      platform::LogMessage(platform::kLogError, "ERROR>  Library number %d is bound twice.\r\n", line.number);
      return false;
    }
    // A missing library keeps its place (and its line when the file is written again); opening it
    // reports the failure.
    CProject* lib = new CProject();
    lib->library_number_ = line.number;
    lib->recorded_time_ = line.time;
    lib->SetFilePath(path);
    libraries_.InsertAt(at, lib);
  }
  return true;
}

bool CProject::ReadCommonSection(const pf::ProjectFileData& data) {
  // While a library's file is read this is the main project and `this` the library, so the two
  // must not be interchanged below.
  CProject* open = g_current;
  if (!open) return false;
  // Many CELL lines: the folder is listed once instead of a look-up on disk per line, and the list and
  // its indexes are sized once.
  pf::CCellFolderListing listing;
  if (data.cells.size() >= kListFolderFromCells) {
    listing.Read(folder_);
    ReserveCells(data.cells.size());
  }
  std::vector<CCell*> looked_at;
  std::vector<std::string> paths;
  looked_at.reserve(data.cells.size());
  paths.reserve(data.cells.size());
  for (const pf::CellLine& line : data.cells) {
    std::string error;
    bool folder_exists = false;
    // A line without a name or with an unusable folder is logged and skipped; the remaining lines
    // are still read.
    if (line.name.empty() || !pf::CheckCellFolder(listing, folder_, line.folder, &error, &folder_exists)) {
      platform::LogMessage(platform::kLogError, "ERROR>  Cell '%s' skipped: %s\r\n", line.name.c_str(),
                           error.empty() ? "no folder" : error.c_str());
      continue;
    }
    CCell* cell = open->FindOwnCell(line.name, kFindPlaceholder);
    if (cell) {
      // The placeholder object itself becomes the real cell, so pointers to it stay good. It has
      // to leave the open project's list first, since AddCell refuses a listed cell and the new
      // list may be a library's.
      open->RemoveCell(cell);
      cell->SetFolder(line.folder);
      cell->ClearFlags(0xFFFFFFFFu);
    } else {
      cell = new CCell();
      cell->SetName(line.name);
      cell->SetFolder(line.folder);
      if (CCell* other = open->FindCell(line.name, kFindAnyNoCase); other && !other->HasFlags(kCellPlaceholder)) {
        const int32_t other_number = other->GetProject() ? other->GetProject()->library_number_ : 0;
        // The lower number wins and, between equal ones, the earlier line. A cell of library 2 is
        // shadowed by its namesake in library 1, but a cell of the main project (0) shadows that
        // of library 1, then without a warning.
        if (library_number_ >= other_number) {
          platform::LogMessage(platform::kLogWarning, "WARNING>  Cell '%s' already exists.\r\n", line.name.c_str());
          cell->SetFlags(kCellShadowed);
        } else {
          other->SetFlags(kCellShadowed);
        }
      }
    }
    cell->SetProject(this);
    if (library_number_ > 0) {
      cell->ForceReadOnly(1);
      cell->SetLibraryMember(1);
    } else {
      // One look at the file serves the read-only state, the hierarchy cache's stamp check and the
      // old-release probe; the looks are taken together below.
      CCell::FileFacts facts;
      facts.seen = true;
      cell->SetFileFacts(facts);
      if (folder_exists) {
        looked_at.push_back(cell);
        // Both vectors grow together, so that result i of the joint look belongs to cell i.
        paths.push_back(cell->GetFilePath());
      }
    }
    AddCell(cell);
  }
  const std::vector<platform::FileInfo> infos = platform::GetFileInfos(paths);
  for (size_t i = 0; i < looked_at.size(); ++i) {
    const platform::FileInfo& info = infos[i];
    // Anything but a regular file keeps the facts set in the loop above.
    if (info.kind != platform::PathKind::kFile) continue;
    CCell::FileFacts facts;
    facts.seen = true;
    facts.exists = true;
    facts.mtime_ns = info.mtime_ns;
    facts.size = info.size;
    looked_at[i]->SetFileFacts(facts);
    // 0200 is the owner's write permission; without it the cell becomes read-only.
    if (!(info.mode & 0200)) looked_at[i]->ForceReadOnly(1);
  }
  return true;
}

bool CProject::Open() {
  if (!ReadProjectFile(path_)) return false;
  if (library_number_ == 0) read_only_ = platform::IsReadOnly(path_) ? 1 : 0;
  for (CProject* lib : libraries_) {
    // Reported while the LIB line was read; kept so that saving the project keeps its line.
    if (platform::GetPathKind(lib->GetFullPath()) == platform::PathKind::kMissing) {
      platform::LogMessage(platform::kLogWarning, "WARNING>  Library %d '%s' is missing; it has no cells.\r\n",
                           lib->GetLibraryNumber(), lib->GetFullPath().c_str());
      continue;
    }
    // A library that exists but cannot be read or parsed fails the whole open, unlike a missing
    // one, which is passed over.
    if (!lib->ReadProjectFile(lib->GetFullPath())) return false;
    if (!changed_ && lib->recorded_time_ != FileTimeSeconds(lib->GetFullPath())) changed_ = 1;
  }
  // A technology that is missing or fails to load only brings a warning. With no technology path
  // set, LoadTech is still run, with an empty file name.
  if (!tech_path_.empty() && !platform::FileExists(GetTechFileFullPath()))
    platform::LogMessage(platform::kLogWarning, "WARNING>  Technology file '%s' not found.\r\n",
                         GetTechFileFullPath().c_str());
  else if (g_commands && !g_commands->RunCommand("LoadTech", {GetTechFileFullPath(), folder_}))
    platform::LogMessage(platform::kLogWarning, "WARNING>  The technology '%s' could not be loaded.\r\n",
                         GetTechFileFullPath().c_str());
  // The cache is read only when no library changed since the project file was written. The links come
  // first: the cache or the scan has read each file's release by then, so the old-release probe opens
  // no file a second time (a conversion keeps a file's instances, so the links stay true).
  from_cache_ = !changed_ && CHierarchyCache(this, this).Read(true) ? 1 : 0;
  if (!from_cache_) RebuildHierarchy();
  // Cancelled: the cache stays for the next open.
  if (!ConvertOldCells(cells_)) return false;
  // Consumed: the next close writes it anew.
  if (!changed_) platform::RemoveFile(CHierarchyCache::PathOf(*this));  // none there is no failure
  ComputeLevels();
  // Set only at the very end, so an open that failed or was cancelled on the way never sets it.
  opened_ = 1;
  return true;
}

bool CProject::SaveProjectFile() { return SaveProjectFileWith(nullptr); }

bool CProject::SaveProjectFileWith(const std::function<void(pf::ProjectFileData*)>& edit) {
  pf::ProjectFileData data;
  data.other_lines = other_lines_;
  std::string tech_folder, tech_name;
  // A technology file in the project's own folder is recorded by bare name: with the project in
  // /work/chip, /work/chip/a.tf becomes a.tf. The stored path changes too, not just the written
  // one.
  platform::SplitPath(tech_path_, &tech_folder, &tech_name);
  if (!tech_folder.empty() && platform::EqualsNoCase(platform::NormalizeSeparators(tech_folder), folder_))
    tech_path_ = tech_name;
  data.tech_file = tech_path_;
  // The libraries' present times are written, so the next open compares against the state at this
  // save.
  for (CProject* lib : libraries_)
    data.libraries.push_back({lib->library_number_, lib->GetFullPath(), true, FileTimeSeconds(lib->GetFullPath())});
  for (CCell* c : cells_)
    if (!c->HasFlags(kCellPlaceholder)) data.cells.push_back({c->GetName(), c->GetFolder()});
  // The callback has the last word on what is written; its changes do not reach the project
  // object.
  if (edit) edit(&data);
  std::string text, error;
  // The text is formatted completely before the file is touched, so a formatting error leaves the
  // file on disk as it was.
  if (!pf::FormatProjectFile(data, pf::FormatOptions(), &text, &error) ||
      !platform::AtomicWriteFile(path_, text, &error)) {
    platform::LogMessage(platform::kLogError, "ERROR>  Failed to write the project file: %s\r\n", error.c_str());
    return false;
  }
  return true;
}
