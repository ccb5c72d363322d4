#pragma once
// One cell of a project as the editor holds it: name and folder, state flags, the objects with their
// spatial index (a quad-tree per layer and one for instances), the selection, the hierarchy links and the
// per-cell services (undo chain, lock file, journal id map). Objects are owned by the cell; an object's
// id is its slot in the object array.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "editor/database/group_table.h"
#include "editor/database/item_array.h"
#include "editor/database/layer_tree_table.h"
#include "editor/database/obj.h"
#include "editor/database/quad_tree.h"
#include "editor/database/selection.h"
#include "editor/database/undo_chain.h"
#include "platform/base/large_memory.h"
#include "geometry/geo_types.h"

class CProject;
class CCellJournal;
class CDbSettings;
class CDbView;
class CEditInPlaceStack;
class CSwapFile;
class CTransform;

// One shape handed to the real-time design rule check: a closed polygon in the top cell's frame, named
// by the instance ids on its way down and its object id ("_12[0][1]_7": instance 12, row 0, column 1,
// object 7).
struct CRtDrcShape {
  uint8_t layer = 0;
  std::vector<Point> points;
  std::string name;
};

// What the real-time collection sees: the layers shown (all when null), the kind flags of the settings
// (no kind filter when null), and how deep instances are expanded (the view's display depth).
struct CRtDrcScope {
  const bool* visible_layers = nullptr;  // 256 entries
  const CDbSettings* settings = nullptr;
  int depth = 0;
  // The instance id paths (outermost first) of the open edit-in-place levels: an instance on such a path
  // is expanded whatever the depth.
  const std::vector<std::vector<int32_t>>* edit_paths = nullptr;
};

class CCell;
class CCellDoc;

// What the frame hears from the cells: a change of the state flags (the project pane refreshes the
// cell's item) and of the modified state (the main frame's title and menus).
class CCellEvents {
 public:
  virtual ~CCellEvents() = default;
  virtual void CellFlagsChanged(CCell* /*cell*/) {}
  virtual void CellModifiedChanged(CCell* /*cell*/) {}
};

// The listener in force (not owned), or null.
CCellEvents* CellEvents();
CCellEvents* SetCellEvents(CCellEvents* events);

namespace platform {
class CLockFile;
}

// Cell state flags.
enum CellFlag : uint32_t {
  kCellOpen = 1,
  kCellModified = 2,
  kCellReadOnly = 4,
  kCellShadowed = 8,
  kCellPlaceholder = 16,
  kCellLoaded = 0x20,
  kCellSwapped = 0x40,
};

// Results of CCell::Save.
enum CellSaveResult : int {
  kSaveOk = 1,
  kSaveCannotCreate = 2,  // "~layout.1" could not be created
  kSaveWriteFailed = 3,
  kSaveBackupFailed = 4,  // "layout.bak" could not be made
  kSaveCommitFailed = 5,  // "~layout.1" could not be moved to "layout.1"
};

inline constexpr const char* kCellFileName = "layout.1";
inline constexpr const char* kCellTempName = "~layout.1";
inline constexpr const char* kCellBackupName = "layout.bak";
inline constexpr const char* kCellLockName = "layout.lck";
inline constexpr const char* kJournalFileName = "Journaling.pro";

class CCell {
 public:
  CCell();
  virtual ~CCell();
  CCell(const CCell&) = delete;
  CCell& operator=(const CCell&) = delete;

  // --- names, owner, flags ---
  const std::string& GetName() const { return name_; }
  void SetName(const std::string& name) { name_ = name; }
  const std::string& GetFolder() const { return folder_; }
  // Both re-point the journal at the cell's folder.
  void SetFolder(const std::string& folder);
  CProject* GetProject() const { return project_; }
  void SetProject(CProject* project);
  CCellDoc* GetDocument() const { return document_; }
  void AttachDocument(CCellDoc* document) { document_ = document; }
  uint32_t GetFlags() const { return flags_; }
  int HasFlags(uint32_t bits) const { return (flags_ & bits) != 0; }
  // OR in / clear state bits; a change is reported to the cell events.
  void SetFlags(uint32_t bits);
  void ClearFlags(uint32_t bits);
  // Neither shadowed (8) nor a placeholder (16).
  int IsPlainCell() const { return !HasFlags(kCellShadowed | kCellPlaceholder); }
  int32_t GetNextObjectId() const { return next_id_; }
  int32_t GetNextGroup() const { return next_group_; }
  void SetNextGroup(int32_t group) {
    next_group_ = group;
    ++store_changes_;
  }
  int32_t NewGroup() {
    ++store_changes_;
    return next_group_++;
  }
  int GetSwapAllowed() const { return swap_allowed_; }
  void SetSwapAllowed(int allowed) { swap_allowed_ = allowed; }
  int GetLevel() const { return level_; }
  void SetLevel(int level) { level_ = level; }
  int64_t GetFileSize() const { return file_size_; }
  void SetFileSize(int64_t size) { file_size_ = size; }
  int IsModified() const { return modified_; }
  // Stores the state and sets or clears flag 2.
  void SetModified(int modified);
  int IsReadOnly() const { return read_only_; }
  int IsReadOnlyForced() const { return read_only_forced_; }
  // Set once the cell was saved in this session; never cleared.
  int WasSaved() const { return saved_; }
  // Set when a lock could not be taken (the cell then is read-only for as long as it is in memory).
  int LockFailed() const { return lock_failed_; }
  int IsLibraryMember() const { return library_member_; }
  void SetLibraryMember(int member) { library_member_ = member; }

  // What was last seen of the cell's file, so that opening a project looks at each file once: whether
  // it was there, its modification time and size then, and the release its header names (0 when not
  // read). Only as good as the moment it was taken: whoever needs the truth later compares the stamp
  // with the file's own.
  struct FileFacts {
    bool seen = false;
    bool exists = false;
    int64_t mtime_ns = 0;
    int64_t size = -1;
    int32_t release = 0;
  };
  const FileFacts& GetFileFacts() const { return file_facts_; }
  void SetFileFacts(const FileFacts& facts) { file_facts_ = facts; }
  void SetFileRelease(int32_t release) { file_facts_.release = release; }

  // "<project folder>/<folder>/layout.1" and "<project folder>/<folder>"; empty without a project.
  std::string GetFilePath() const;
  std::string GetFolderPath() const;

  // --- objects ---
  // Gives an object with a negative id the next id (a numbered object must carry the next slot's id); with `grow_box` the cell box grows (an all-zero box
  // becomes the object's). The object goes to the end of the object array, the selection when selected,
  // and the tree of its layer (instances: the instance tree). 0 for null, and when the object lies wholly
  // outside the trees' region or memory runs out: then the cell is unchanged and the caller keeps the
  // object.
  int AddObject(CObj* object, int grow_box);
  CObj* GetObjectAt(int index) const { return objects_.GetAt(index); }
  int GetObjectSlots() const { return objects_.GetSize(); }
  // Asks for the memory a change of the object of slot `index` reads first, its slot and its entry in
  // the selection (a hint, nothing changes): both lie at random in a large cell, and read in turn each
  // is a wait of its own. (Inlined where it is called: a call whose only effect is a prefetch counts as
  // free of effects, and the compiler drops it.)
  [[gnu::always_inline]] void PrefetchObjectAt(int index) const {
    if (index >= 0 && index < objects_.GetSize()) __builtin_prefetch(objects_.GetData() + index);
    selection_.Prefetch(index);
  }
  int CountObjects() const;
  // Takes the object out of its tree (through `old_box` when given) and its slot; returns it or null.
  CObj* DetachObject(int index, const Rect* old_box = nullptr);
  // A run of detaches of many objects (a turn or a cut of a large selection, their undo): Add each
  // object the run will detach, then Note() walks once the nodes of their trees that meet their
  // bounds and notes where every object there lies, so that each DetachObject of the run empties the
  // noted slot without a descent through the tree and a search of the node (in the order of the ids,
  // against a tree laid out by place, every descent of a million would miss the caches). An object that
  // left its noted slot since (a node split under an attach of the run) is found as without the run:
  // the trees end exactly as they would. A run over few objects, over objects met in an order of place
  // (whose descents resume where the last one went), or one whose walk would meet many more objects
  // than it detaches, notes nothing or part of them. Ends with its scope; nothing else
  // may free the cell's trees while it lasts (FreeObjects and DeleteTrees end it).
  class CDetachRun {
   public:
    explicit CDetachRun(CCell* cell) : cell_(cell) {}
    ~CDetachRun();
    CDetachRun(const CDetachRun&) = delete;
    CDetachRun& operator=(const CDetachRun&) = delete;
    // False once the run's first objects came in an order of place: it will note nothing, and the
    // caller may stop adding.
    bool Add(const CObj* object);
    void Note();

   private:
    // Objects met in an order of place (a repeat's copies, a grid taken row by row) step a little from
    // one to the next, and each descent resumes near the last one's end: a walk would cost more than it
    // saves. Objects in no order of place step about half their region at a time.
    bool Coherent() const;
    static constexpr size_t kOrderSample = 4096;
    CCell* cell_;
    std::array<bool, 257> trees_{};  // the layers' trees and, last, the instance tree
    Rect region_ = kEmptyBox;
    size_t count_ = 0;
    int32_t first_id_ = INT32_MAX, last_id_ = -1;
    // The distance from each object's centre to the next one's, summed.
    double steps_ = 0;
    int64_t last_x_ = 0, last_y_ = 0;
    platform::KeptVector<int32_t> order_;
    bool ordered_ = true;
    bool settled_ = false;  // decided to note nothing
  };
  // Look-ahead for a run of attaches in no order of place (an undo putting back a million objects, a
  // turn filing each one far from the last): told each object CQuadTree::CDescentAhead::kDistance
  // attaches (AttachObject or AddObject) before its own (null where no attach comes), it walks their
  // descents ahead, asking for the nodes and the slot instead of waiting on each, and the attach starts
  // at the node found. The objects file exactly as without it. Ends with its scope; FreeObjects, DeleteTrees and MoveLayerTrees make
  // it forget the trees it was walking.
  class CAttachAhead {
   public:
    explicit CAttachAhead(CCell* cell) : cell_(cell), outer_(cell->attach_ahead_) { cell->attach_ahead_ = this; }
    ~CAttachAhead() { cell_->attach_ahead_ = outer_; }
    CAttachAhead(const CAttachAhead&) = delete;
    CAttachAhead& operator=(const CAttachAhead&) = delete;
    // The next attach of the run is the one of `object` handed in kDistance calls before this one.
    void Next(const CObj* object) { now_ = ahead_.Next(object ? cell_->TreeFor(object, false) : nullptr, object); }

   private:
    friend class CCell;
    CCell* cell_;
    CAttachAhead* outer_;
    CQuadTree::CDescentAhead ahead_;
    CQuadTree::CDescentAhead::CFound now_;
  };
  // Puts the object into the empty slot `index` (== count appends), its tree and the selection; grows
  // the box. 0 for a bad index, an occupied slot, or a tree refusal.
  int AttachObject(int index, CObj* object);
  // Moves the object of slot `index` by (dx, dy) and refiles it in its tree; the tree and the box end as
  // DetachObject, the move and AttachObject leave them, but the object keeps its slot and its place in
  // the selection (the caller orders the selection). 0 for an empty slot, and when the tree refused the
  // moved object: it is then back where it was.
  int ShiftObject(int index, int32_t dx, int32_t dy);
  // Gives the object of slot `index` (not an instance) the layer `layer` and refiles it from its old
  // layer's tree into the new one's, as DetachObject, the change and AttachObject would leave the trees,
  // but it keeps its slot and its place in the selection. 0 for an empty slot or an instance, and when
  // the new tree refused the object: it is then back in its old tree with its old layer.
  int RefileObjectLayer(int index, uint8_t layer);
  // Deletes the properties, every object and the trees.
  void FreeObjects();
  // Deletes the trees and resets the box to the empty box; the objects stay.
  void DeleteTrees();
  const CObjArray& Objects() const { return objects_; }
  // The selection: every change of an object's selected state goes through it (or through the
  // operations below), so that it holds exactly the objects whose selected byte is set.
  CSelection& Selection() {
    ++store_changes_;  // handed out for changing: a swap image of the store no longer stands
    return selection_;
  }
  const CSelection& Selection() const { return selection_; }
  // Takes the object out of the selection (its selected byte is left as it is).
  void RemoveFromSelection(CObj* object) { selection_.Remove(object); }
  CGroupTable& GroupTable() {
    ++store_changes_;
    return groups_;
  }
  const CGroupTable& GroupTable() const { return groups_; }

  // --- selection and picking ---
  // Changes one object's state: a grouped object changes with its whole group (SelectGroup, target the
  // selection when selecting, `collect` when deselecting); otherwise selecting sets the byte and joins
  // the selection, deselecting clears it, leaves the selection and is appended to `collect`. 0 when the
  // group refused.
  int SetObjectSelected(CObj* object, int select, CObjArray* collect);
  // Selects or deselects the members of the group (ids from the group table) whose state differs,
  // appending them to `target`; a selected member always joins the selection, a deselected one leaves
  // it. A member other than an instance that is not selectable (settings, layer pane) stops it with
  // "Warning> Unselectable object(s) within group is(are) unselected", nothing changed, 0. 0 without the
  // group, settings or layer pane.
  int SelectGroup(int32_t group, CObjArray* target, int state);
  // The candidate nearest to the area's centre on the visible and selectable layers, then the instance
  // tree (ties: the lower layer; instances only when strictly nearer); candidates in `collect` are
  // skipped in a first pass. Its state is changed; null when nothing was found or a group refused.
  CObj* PickObject(const CDbView* view, const Rect& area, int select, CObjArray* collect);
  CObj* SelectObjectAt(int index, int select, CObjArray* collect);
  // 1 when the target (the selection when selecting, else `collect`) changed.
  int SelectInRect(const Rect& area, int select, CObjArray* collect);
  int SelectByObject(const CObj* selecting, int select, CObjArray* collect);
  // What lies under the area: 0 nothing, 9 a grouped nearest (with `group_flag`), 2 the nearest is
  // selected, 8 a selected object lies under an unselected nearest one, 1 otherwise.
  int HitTest(const CDbView* view, const Rect& area, int group_flag);
  // Counts (into *count) what a view would draw through `transform`, instances expanded `depth` levels;
  // stops after 200. 1 when the count exceeds 200.
  int CountObjectsInView(const CDbView* view, const CTransform* transform, int depth, int* count,
                         const CDbSettings* settings);

  // The instances a view's walk collected for drawing (VisitTransformed), and their drawing order: those
  // whose placed cell is loaded first, then by cell name, byte-wise.
  CObjArray& VisibleInstances() { return visible_instances_; }
  void SortVisibleInstances();

  // --- trees and box ---
  CQuadTree* GetLayerTree(int layer) const { return layer < 0 || layer > 255 ? nullptr : trees_[size_t(layer)].get(); }
  CQuadTree* GetInstanceTree() const { return instance_tree_.get(); }
  const Rect& GetBox() const { return box_; }
  void SetBox(const Rect& box) {
    box_ = box;
    ++store_changes_;
  }
  // After the objects' layer bytes were remapped: layer tree i moves to slot map[i] (-1: dropped);
  // slots that receive nothing become empty.
  void MoveLayerTrees(const int* map);
  // Grows the box by `new_box`; recomputes each side that `old_box` touched from the trees.
  int UpdateBox(const Rect* new_box, const Rect* old_box);
  // The union of the objects' boxes; 0,0,0,0 without objects.
  void RecomputeBox();

  PropertyNode* GetProperties() const { return properties_; }
  void SetProperties(PropertyNode* list);

  // --- hierarchy links (kept by the project) ---
  // Links are mutual: B is among A's children exactly when A is among B's parents. Lists may hold null
  // slots after unlinking; readers skip them. Every walk below visits a cell once, however many paths
  // lead to it, and ends on a hierarchy that contains itself (files written elsewhere can).
  CItemArray<CCell*>& Parents() { return parents_; }
  CItemArray<CCell*>& Children() { return children_; }
  CItemArray<CCell*>& SavedChildren() { return saved_children_; }
  CItemArray<CCell*>& Dependents() { return dependents_; }
  int GetTreeMark() const { return tree_mark_; }
  int GetVisitMark() const { return visit_mark_; }
  void SetVisitMark(int mark) { visit_mark_ = mark; }
  int GetRefreshMark() const { return refresh_mark_; }
  void SetRefreshMark(int mark) { refresh_mark_ = mark; }
  int GetChangedMark() const { return changed_mark_; }
  void SetChangedMark(int mark) { changed_mark_ = mark; }
  // 1 when `cell` lies below this cell; 0 for null.
  int References(const CCell* cell) const;
  // 1 + the highest level below, 0 without children, stored in every cell reached. A child that leads
  // back to a cell still being computed counts 0, so levels stay finite.
  int ComputeLevel();
  // Clears the visit mark and sets the tree mark of this cell and every cell below it.
  void SetTreeMark(int value);
  // The saved children become the current ones (after every save).
  int SnapshotChildren();
  // 0 when a saved child contains this cell.
  int CheckNoCycle() const;
  // Back to the links of the last save (closing without saving); 0 without a current project.
  int RestoreSavedChildren();
  // Null every child slot / parent slot and drop this cell from the other side; 1 when every other side
  // listed it.
  int DetachFromChildren();
  int DetachFromParents();
  // This cell takes `other`'s place in the child lists of `other`'s parents.
  int RelinkReferences(CCell* other, int detach, int replace);
  // Takes this cell's links from the hierarchy cache of `shadowed`'s project (or its cell file); 1 on
  // success, else the cache reader's code (2 a cycle, 3 nothing readable, 0 not found).
  int AdoptShadowRecord(CCell* shadowed, int unlink);
  // `cell` becomes a dependent of this cell's children, and `levels` levels further down; with an
  // edit-in-place stack at the top call, also of the children of the open levels' cells from `levels` on.
  int AddDependent(CCell* cell, int levels, const CEditInPlaceStack* stack, int depth);
  // Takes `cell` out of the dependents of every cell below this one.
  int RemoveDependent(CCell* cell);
  // Appends every cell above this one once, each after every listed cell it contains.
  int CollectAncestors(CItemArray<CCell*>* list);
  // Recomputes the box from the current boxes of the placed cells; 1 when it changed.
  int ReloadInstances();
  // After this cell changed: the cells above follow as far as their boxes change, and the open views
  // that show the changed cells are told.
  void RefreshDependents();
  void RedrawDependents();
  // The levels of every cell below the roots, in one walk.
  static void ComputeLevels(const std::vector<CCell*>& roots);

  // --- disk ---
  // 1 when the objects are in memory (flag 0x20). Makes room first (the project swaps other cells out
  // while memory is low; in unload-all mode only the cells the active view does not show). A swapped-out
  // cell comes back from its swap image; when the image cannot be read, a cell without unsaved changes
  // reads "layout.1" instead, one with unsaved changes stays swapped (0, with a message). Otherwise
  // "layout.1" is read into a fresh store and swapped in only when the whole file read: a damaged file
  // leaves the cell as it was.
  int Load();
  // Load whose room-making never swaps out `keep`'s tree / that makes no room.
  int LoadKeeping(CCell* keep);
  int LoadPlain();
  // The same without resolving instances to their cells (keeps the stored instance boxes), without 0x20.
  int LoadFile();
  // Writes the swap image of a loaded cell and frees its objects (flag 0x40 instead of 0x20). 0 when the
  // image could not be written: the cell then stays loaded exactly as it was.
  int SwapOut();
  // Marks this cell and, through the child links, every cell below it as handled by an unload of the
  // whole tree. This cell is swapped out when `swap_out` is set, else it only writes its image and stays
  // loaded; every cell below is swapped out, one never loaded being loaded first so that it gets an
  // image. Library cells are left alone.
  void UnloadTree(int swap_out);
  int GetUnloadMark() const { return unload_mark_; }
  void SetUnloadMark(int mark) { unload_mark_ = mark; }
  // Swaps out the loaded cells of the project that the active view does not show together with this one.
  void MakeRoomForView(CProject* project);
  // The swap image (null before the first swap-out).
  CSwapFile* GetSwapFile() const { return swap_.get(); }
  // Closing without saving: the image with the unsaved edits goes; a swapped-out cell is then unloaded
  // (the next Load reads "layout.1").
  void DropSwapImage();
  // Counts every change of the store (objects, box, selection, groups, properties, modified mark): a swap
  // image stands for the cell only while this equals what it was written at.
  uint64_t GetStoreChanges() const { return store_changes_; }
  void NoteStoreChange() { ++store_changes_; }
  // Writes through "~layout.1", keeps the old file as "layout.bak" and renames; 1..5 (CellSaveResult).
  // A cell whose file exists but did not load is never saved (3): it would overwrite what it failed to
  // read.
  int Save();
  // Writes "layout.1" without a backup; 1 or 0.
  int WriteNew();

  // The lock on "layout.lck": counted; a lock another process holds makes the cell read-only with a
  // message. A dead holder frees it.
  int Lock();
  int Unlock();
  int GetLockCount() const { return lock_count_; }
  int SetReadOnly(int read_only, int also_file);
  int ForceReadOnly(int value);

  // The first free folder name "<name>._0N" (N 0..9), then "<name>._N".
  std::string MakeFolderName() const;
  // The same for a cell of that name in `project`'s folder.
  static std::string MakeFolderNameFor(const CProject* project, const std::string& name);

  // --- journal ---
  // The cell's journal, made by the installed factory (null without one).
  CCellJournal* GetJournal() const { return journal_.get(); }
  // Replaces the journal by a fresh one pointed at the folder (the old one deletes its file); without a
  // factory only the stale file is removed. A successful Save, closing and saving under a new name
  // renew it.
  void RenewJournal();

  // --- journal id map ---
  void SetIdMapping(int32_t old_id, int32_t new_id);
  int32_t MapJournalId(int32_t id) const;
  void ClearIdMap() { id_map_.reset(); }
  size_t IdMapSize() const { return id_map_ ? id_map_->size() : 0; }

  // --- undo ---
  // Made on first use (a large project's cells mostly never change).
  CUndoChain* GetUndoChain();
  // A new empty undo chain in place of the old one.
  void RenewUndoChain();
  int UndoBeginStepWithView(const Rect& view, int clear_redo, int expected);
  int UndoBeginStep(int clear_redo, int expected);
  int UndoRecord(int code, int32_t id, CObj* old_copy, int32_t v1, int32_t v2);
  int UndoRecordCount(int32_t count);
  int UndoRecordIdList(int32_t count, const CItemArray<int32_t>& ids);
  int UndoRecordMove(int32_t id, int32_t v1, int32_t v2);
  int UndoRecordLayerChange(int32_t id, int32_t old_layer, int32_t was_selected);
  int UndoRecordObjects(int code, const CObjArray* objects);

  // Appends the shapes of every object whose mapped box overlaps `rect` (in the frame `placement` maps
  // into), expanding instances while `level` is below the scope's depth.
  void CollectRtDrcShapes(const Rect& rect, const CTransform& placement, const CRtDrcScope& scope,
                          const std::string& prefix, int level, std::vector<CRtDrcShape>* out) const;
  // The same with the instance id path that led here (instance ids appended on the way down, removed on
  // the way back).
  void CollectRtDrcShapesOnPath(const Rect& rect, const CTransform& placement, const CRtDrcScope& scope,
                                const std::string& prefix, int level, std::vector<int32_t>* id_path,
                                std::vector<CRtDrcShape>* out) const;

  // The same for two areas (the old and new place of a drag), each shape once.
  void CollectRtDrcShapesInTwoAreas(const Rect& first, const Rect& second, const CTransform& placement,
                                    const CRtDrcScope& scope, const std::string& prefix, int level,
                                    std::vector<CRtDrcShape>* out) const;

  // Store swap used by the loader: takes `other`'s objects, trees, box, properties and next ids.
  void TakeContentsFrom(CCell& other);

 private:
  friend class CCellWalk;
  friend class CSwapFile;
  friend class CProject;  // keeps listed_in_
  CQuadTree* TreeFor(const CObj* object, bool create);
  // The places a CDetachRun noted: per id the index of its node and its slot, packed.
  struct CDetachPlaces;
  std::unique_ptr<CDetachPlaces> detach_places_;
  // Where a detach run noted the object of slot `index` (a null node or a stale slot when it noted
  // none there); false when no run covers the id.
  bool NotedPlace(int index, CQuadTree** node, int32_t* slot);
  CAttachAhead* attach_ahead_ = nullptr;
  // Insert into the object's tree, from the node a look-ahead found for it when there is one.
  int InsertInto(CQuadTree* tree, CObj* object);
  void ForgetTreesAhead() {
    for (CAttachAhead* a = attach_ahead_; a; a = a->outer_) {
      a->ahead_.Clear();
      a->now_ = {};
    }
  }

  void PointJournal();
  int ReadFile(bool resolve_instances, bool set_loaded);
  // mode 0 no room, 1 the project's (or the view's) room, 2 room keeping `keep`.
  int LoadWithRoom(int mode, CCell* keep);
  int LoadFromImage();

  std::string name_;
  std::string folder_;
  CProject* project_ = nullptr;
  // The project whose cell list holds this cell (the constant-time membership test of that list).
  const CProject* listed_in_ = nullptr;
  CCellDoc* document_ = nullptr;
  uint32_t flags_ = 0;
  int unload_mark_ = 0;
  int32_t next_id_ = 0;
  int64_t file_size_ = 0;
  FileFacts file_facts_;
  int swap_allowed_ = 1;
  int level_ = -1;
  int modified_ = 0;
  int read_only_ = 0;
  int read_only_forced_ = 0;
  int saved_ = 0;
  int lock_failed_ = 0;
  int library_member_ = 0;
  std::unique_ptr<platform::CLockFile> lock_;
  int lock_count_ = 0;
  // Made on the first mapping: most cells never replay a journal.
  std::unique_ptr<std::unordered_map<int32_t, int32_t>> id_map_;
  int32_t next_group_ = 1;
  Rect box_ = kEmptyBox;
  CLayerTreeTable trees_;
  std::unique_ptr<CQuadTree> instance_tree_;
  PropertyNode* properties_ = nullptr;
  CObjArray objects_;
  CSelection selection_;
  CGroupTable groups_;
  CObjArray visible_instances_;
  CItemArray<CCell*> parents_;
  CItemArray<CCell*> children_;
  CItemArray<CCell*> saved_children_;
  CItemArray<CCell*> dependents_;
  int tree_mark_ = 0;
  int visit_mark_ = 0;
  int refresh_mark_ = 0;
  int changed_mark_ = 0;
  // Marks of the hierarchy walks (a new walk is a new stamp, so no walk clears marks).
  mutable uint32_t walk_ = 0;
  mutable bool walking_ = false;
  std::unique_ptr<CUndoChain> undo_;
  std::unique_ptr<CCellJournal> journal_;
  std::unique_ptr<CSwapFile> swap_;
  uint64_t store_changes_ = 0;
};
