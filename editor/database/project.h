#pragma once
// A project: one ".prj" file, a folder per cell, and the reference libraries it binds (other projects,
// numbered 1..32767, whose cells may be placed but not edited). The open project owns its libraries and
// every cell of its list, placeholders of missing cells included.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "editor/database/item_array.h"
#include "formats/project_file.h"

class CCell;
class CDbTechnology;
class CLayerNames;
class CPaneBatch;

// FindCell modes.
enum FindCellMode : int {
  kFindPlain = 0,        // neither shadowed nor placeholder
  kFindShadowed = 1,
  kFindPlaceholder = 2,
  kFindAny = 3,
  kFindAnyNoCase = 4,    // any state, name compared without regard to case
};

// The command interpreter as the project sees it: Open runs "LoadTech" (technology path, project folder)
// and Close runs "CloseProject". 1 when the command succeeded.
class CProjectCommands {
 public:
  virtual ~CProjectCommands() = default;
  virtual int RunCommand(const std::string& name, const std::vector<std::string>& args) = 0;
};

// The interpreter in force (not owned), or null (batch programs, tests).
CProjectCommands* ProjectCommands();
CProjectCommands* SetProjectCommands(CProjectCommands* commands);

class CProject {
 public:
  CProject();
  virtual ~CProject();
  CProject(const CProject&) = delete;
  CProject& operator=(const CProject&) = delete;

  // Stores the opening path; the folder is the part before the last separator ("/" or "\"), empty when
  // there is none; the base name is the file name up to its last '.'.
  void SetFilePath(const std::string& path);
  const std::string& GetFolder() const { return folder_; }
  const std::string& GetFileName() const { return file_name_; }
  const std::string& GetOpeningPath() const { return path_; }
  const std::string& GetBaseName() const { return base_name_; }
  std::string GetFullPath() const;
  const std::string& GetTechFilePath() const { return tech_path_; }
  void SetTechFilePath(const std::string& path) { tech_path_ = path; }
  // The technology path made absolute against the project folder.
  std::string GetTechFileFullPath() const;
  int32_t GetLibraryNumber() const { return library_number_; }
  void SetLibraryNumber(int32_t number) { library_number_ = number; }
  int IsChanged() const { return changed_; }
  void SetChanged(int changed) { changed_ = changed; }
  int IsReadOnly() const { return read_only_; }

  // The layer names the cell files of this project are read and written through (not owned). Libraries
  // use the open project's.
  void SetLayerNames(CLayerNames* names) { layer_names_ = names; }
  CLayerNames* GetLayerNames() const;

  // Reads the project file, its libraries and their cells, and links the hierarchy. The caller has made
  // this the current project with its path set and number 0. False leaves nothing written.
  // A library whose project file is missing keeps its place and its line (it is reported and has no
  // cells); one that exists but cannot be read fails Open.
  bool Open();
  // 1 once Open completed: a half-read project must not write its hierarchy cache.
  int IsOpened() const { return opened_; }
  // Runs "CloseProject"; 0 without an interpreter or when the command fails.
  int Close();
  bool ReadProjectFile(const std::string& path);
  // The TECH_FILE value of a project file as written (untrimmed); empty, with a message, when the file
  // cannot be read.
  static std::string ReadTechFileName(const std::string& path);
  // Writes the project file atomically to the opening path.
  bool SaveProjectFile();
  // The same with the lines edited first (an operation writes the file it is about to make true before
  // it changes anything in memory, so a failed write leaves both as they were).
  bool SaveProjectFileWith(const std::function<void(formats::project_file::ProjectFileData*)>& edit);

  // The first cell of the name passing the mode's test, searching this project's cells, then each
  // library's in library order. Indexed by name: constant time.
  CCell* FindCell(const std::string& name, int mode) const;
  CCell* FindCellByPath(const std::string& path) const;
  CProject* FindLibraryByNumber(int32_t number);
  CProject* FindLibraryByPath(const std::string& path);
  // Appends the cell to the list (false when it is in a list already); constant time.
  bool AddCell(CCell* cell);
  // Adds a placeholder cell of the name (a cell that is placed but has no file of its own); null when
  // it cannot be added.
  CCell* AddPlaceholderCell(const std::string& name);
  // Takes the cell out of the list without deleting it (the caller owns it then).
  bool RemoveCell(CCell* cell);
  // The same for many cells in one pass over the lists, keeping the order of the others (taking them
  // out one by one moves the rest of the list each time); the number taken out.
  int RemoveCells(const std::vector<CCell*>& cells);
  // Renames a cell of this project, keeping the name index up to date.
  bool RenameCell(CCell* cell, const std::string& name);
  // After a cell of the list was renamed directly (CCell::SetName) or made a placeholder after it was
  // added: the index is rebuilt at the next lookup. Placeholders are found by the state they had when
  // they entered the list or the index was last built.
  void ReindexCells() const { index_valid_ = false; }

  const CItemArray<CCell*>& Cells() const { return cells_; }
  const CItemArray<CProject*>& Libraries() const { return libraries_; }
  const CItemArray<CCell*>& TopCells() const { return top_cells_; }
  // Deletes every library (and its cells).
  void DeleteLibraries();
  // Deletes every cell of the list.
  void FreeCells();

  // --- hierarchy links (of the open project) ---
  // Every operation keeps: a child list holds each cell once; B is A's child exactly when A is B's
  // parent; the top-cell list holds every plain cell without parents and nothing else. The project pane
  // is told in one batch per operation when there is one; without it the links still change.

  // Top-cell list edits; 1 when the list changed.
  int AddTopCell(CCell* cell);
  int RemoveTopCell(CCell* cell);
  void SetTopCells(const std::vector<CCell*>& cells);
  // Enters a cell just added to the list: it takes the place of a placeholder of its name (0 when that
  // placeholder is not in the list), else it becomes a top cell; a donor's children become its children.
  bool InsertCell(CCell* cell, CCell* donor);
  // Rebuilds the cell's child links from its instance objects, making placeholders for unknown names;
  // 0 at an instance naming a shadowed duplicate (the links changed so far stay).
  bool RelinkChildren(CCell* cell);
  // Links the plain cells that the instances of `objects` place (no placeholders).
  bool LinkInstances(CCell* cell, const CObjArray& objects);
  // Drops the child links that no instance of the cell names any more.
  bool PruneReferences(CCell* cell);
  // In each listed cell that has `from` as a child, `to` takes its place.
  bool ReplaceReferences(const CItemArray<CCell*>& cells, CCell* from, CCell* to);
  // Recomputes every link by scanning the cell files (one placeholder per missing name); a file the
  // scan cannot read gets one warning naming the cell and the byte offset, and keeps the links made
  // before the fault. Then the top cells.
  void RebuildHierarchy();
  // The top cells again after a library went (placeholders left without parents are deleted); 0 at a
  // null entry or without a pane (the list is rebuilt all the same).
  bool RebuildTopCells(CProject* removed_library);
  // Whether replacing `old_cell` by `new_cell` in the listed cells keeps the hierarchy free of cycles;
  // the list keeps only the cells that place `old_cell` directly.
  bool CanReplaceInstances(CItemArray<CCell*>* cells, CCell* old_cell, CCell* new_cell);
  // The levels of every cell (from the top cells, then any cell on a cycle no top reaches), with one
  // warning per cycle: "WARNING>  Cell '%s' contains itself through its instances."
  void ComputeLevels();

  // --- operations on cells and libraries (project_operations.cpp) ---
  // Each completes (links, top cells, pane, name index, cell folders, project file) or leaves the
  // project and its files as they were, with a message. No path outside the project folder is touched:
  // each cell folder is checked when it is deleted, moved or copied, and deletion is rooted at the
  // project folder.
  bool NewCell(const std::string& name, int enter_pane);
  bool DeleteCell(const std::string& name);
  bool DeleteCells(const std::vector<std::string>& names, int ask_referenced);
  bool RenameCell(const std::string& old_name, const std::string& new_name);
  bool ReleaseCell(CCell* cell);
  bool HandOverOldName(CCell* cell, const std::string& new_name);
  bool BindLibrary(int32_t number, const std::string& path);
  bool BindLibrariesInFolder(const std::string& folder);
  bool UnbindLibrary(int32_t number);
  bool UnbindLibraryByName(const std::string& path);
  // `library_tech` (may be null) names the library's layers; objects on other layers are dropped.
  bool MergeLibrary(int32_t number, const CDbTechnology* library_tech);
  bool MergeLibraryCells(int32_t number, const std::vector<CCell*>& chosen, const CDbTechnology* library_tech);
  void SetReadOnly(int read_only);

  // --- memory, technology fix-ups and backup (project_memory.cpp, project_backup.cpp) ---
  // More than 50,000,000 bytes of physical memory available.
  static int IsMemoryAvailable();
  void MakeRoom();
  // Making room that never swaps out `keep`.
  void MakeRoomKeeping(CCell* keep);
  void UnloadAllCells();
  std::vector<CCell*> CollectSwapCandidates() const;
  std::vector<CCell*> CollectClosedLoadedCells() const;
  std::vector<CCell*> CollectOpenLoadedCells() const;
  std::vector<CCell*> CollectLoadedCellsBySize() const;
  std::vector<CCell*> CollectLoadedOrOpenCells() const;
  std::vector<CCell*> CollectSwappedCells() const;
  std::vector<CCell*> CollectSwappedOrClosedCells() const;
  // After the layer table changed (index = layer); 0, changing no cell, when a vanished name cannot be
  // added again.
  int RemapLayers(const std::vector<std::string>& old_names, const std::vector<std::string>& new_names);
  bool RenameLayerInCells(const std::string& old_name, const std::string& new_name);
  bool HasLayerInUse(const std::string& name) const;
  // Whether an object of any cell of the project lies on one of the technology layers named: cells in
  // memory by their objects, swapped-out cells after loading them back, the others by their cell
  // files' layer records without loading. Stops at the first use. Unknown names are unused; a cell file
  // that cannot be read counts as using them (nothing is deleted on a guess), with a level-2 line.
  bool IsLayerUsedAnywhere(const std::vector<std::string>& names);
  void ResetUndo();
  int ResetUndoAll();
  bool DeleteLayerObjects(const std::vector<CCell*>& cells, const std::vector<int>& layers);
  // Copies the project (cell folders, listed files, optionally the technology and rule files) into a
  // fresh folder. `source` empty at the top call.
  bool Backup(const std::string& source, const std::string& destination, int cell_folder, int with_tech,
              int with_verification);

  // --- hierarchy cache ---
  // Writes "<base>.mlh" (only for a project that opened); reads it into the links and deletes it.
  bool WriteHierarchyCache();
  bool ReadHierarchyCache();
  // 1 when the last Open took its links from the cache.
  int HierarchyFromCache() const { return from_cache_; }
  // Bytes the last RebuildHierarchy's scans read from the cell files.
  uint64_t ScannedBytes() const { return scanned_bytes_; }

  // From this many cells on, a pass over the cells' folders lists the project folder once instead of
  // looking up each folder.
  static constexpr size_t kListFolderFromCells = 64;

 private:
  bool PassNameOn(CCell* cell, CPaneBatch& pane);
  bool ReadChipSection(const formats::project_file::ProjectFileData& data);
  bool ReadCommonSection(const formats::project_file::ProjectFileData& data);
  void BuildIndex() const;
  void IndexCell(CCell* cell) const;
  void UnindexCell(CCell* cell) const;
  CCell* FindOwnCell(const std::string& name, int mode) const;
  bool CheckCellOperable(CCell* cell, const char* verb) const;
  bool MergeCells(int32_t number, const std::vector<CCell*>* chosen, const CDbTechnology* library_tech);
  void DetachLibraryCells(CProject* library);
  bool BackupFolder(const std::string& source, const std::string& destination, int cell_folder);
  bool BackupTechnology(const std::string& destination, int with_tech, int with_verification);

  std::string folder_;
  std::string file_name_;
  std::string path_;
  std::string base_name_;
  std::string tech_path_;
  CItemArray<CProject*> libraries_;
  CItemArray<CCell*> cells_;
  CItemArray<CCell*> top_cells_;
  int32_t library_number_ = -2;
  int64_t recorded_time_ = 0;  // the LIB line's time, for a library
  int changed_ = 0;
  int read_only_ = 0;
  int opened_ = 0;
  int from_cache_ = 0;
  uint64_t scanned_bytes_ = 0;
  std::vector<std::string> other_lines_;  // lines of sections this editor does not know
  CLayerNames* layer_names_ = nullptr;

  // Room for `more` cells in the list, the membership set and the name indexes.
  void ReserveCells(size_t more);

  // Cells by name in list order, and by ASCII-folded name; placeholders also apart (see FindOwnCell).
  // The cells of one name, the first inline: most names have one cell, and a project of 100,000 cells
  // must not pay an allocation per name and index. The rest are made for a second cell or a
  // placeholder.
  struct IndexMore {
    std::vector<CCell*> cells;         // after the first, in list order
    std::vector<CCell*> placeholders;  // in list order, the first included
  };
  struct IndexEntry {
    CCell* first = nullptr;
    std::unique_ptr<IndexMore> more;
    bool empty() const { return !first; }
    void Add(CCell* cell, bool placeholder);
    // Keeps the order of the others; false when the cell was not among the cells.
    bool Remove(CCell* cell);
    // The first cell (or placeholder) in list order passing the test.
    template <typename F>
    CCell* FindIf(bool placeholders, F&& test) const {
      if (!placeholders && first && test(first)) return first;
      if (more)
        for (CCell* c : placeholders ? more->placeholders : more->cells)
          if (test(c)) return c;
      return nullptr;
    }
  };
  mutable bool index_valid_ = false;
  mutable std::unordered_map<std::string, IndexEntry> index_;
  mutable std::unordered_map<std::string, IndexEntry> folded_index_;
};

// The main frame's open project (null when none); not owned.
CProject* CurrentProject();
CProject* SetCurrentProject(CProject* project);
// Closes the open project and deletes it: the current project cleared, then its libraries (whose cells
// its placeholders stand for) before its own cells. Null does nothing.
void DeleteProject(CProject* project);

// The old-release converter's entry: finds cells in old formats and converts them on confirmation; 0
// only when the user cancels. Old releases load directly here, so nothing needs converting.
int ConvertOldCells(const CItemArray<CCell*>& cells);
