#pragma once
// The undo history of one cell: a chain of steps, each holding the actions one command recorded, and a
// redo chain of the steps undone. Applying actions to the cell belongs to the document's Undo and Redo;
// this keeps the steps, the step limit and the modified marks.

#include <cstdint>
#include <memory>
#include <vector>

#include "editor/database/item_array.h"
#include "geometry/geo_types.h"

class CObj;
class CCell;

enum UndoCode : int {
  UNDO_REMOVED = 1,         // object id, copy of the object
  UNDO_ADDED = 2,           // object id
  UNDO_CHANGED = 3,         // object id, copy as it was
  UNDO_MOVED = 4,           // object id, value 1 and 2: the displacement that undoes the move
  UNDO_INSTANCE_LEVEL = 5,  // object id, value 1: the view level before
  UNDO_UNGROUPED = 6,       // count: group number, id list: the former members
  UNDO_GROUPED = 7,         // count: group number
  UNDO_ORIGIN = 8,          // value 1 and 2: the origin move that undoes it
  UNDO_DESELECTED = 9,      // id list
  UNDO_SELECTED = 10,       // id list
};

struct CUndoAction {
  CUndoAction() = default;
  virtual ~CUndoAction();
  CUndoAction(const CUndoAction&) = delete;
  CUndoAction& operator=(const CUndoAction&) = delete;

  int32_t code = 0;
  int32_t object = -1;
  int32_t value1 = 0;
  int32_t value2 = 0;
  CObj* copy = nullptr;  // owned
  int32_t count = 0;
  std::unique_ptr<CItemArray<int32_t>> ids;
};

class CUndoStep {
 public:
  CUndoStep() = default;
  ~CUndoStep();  // deletes its actions and every older step
  CUndoStep(const CUndoStep&) = delete;
  CUndoStep& operator=(const CUndoStep&) = delete;

  int modified_mark = 0;  // 1 when the cell was clean as the step opened
  std::vector<std::unique_ptr<CUndoAction>> actions;
  Rect view{0, 0, 0, 0};
  CUndoStep* newer = nullptr;
  CUndoStep* older = nullptr;  // owned

  // True when every action only changes the selection (codes 9 and 10).
  bool OnlySelection() const;
};

class CUndoChain {
 public:
  // The limit every new chain starts with: the settings' "SUndoHistory" (50 until the settings say
  // otherwise; the settings code sets it and calls SetLimit on the open chains when it changes).
  static void SetDefaultLimit(int limit);
  static int DefaultLimit();

  explicit CUndoChain(CCell* owner);
  virtual ~CUndoChain();
  CUndoChain(const CUndoChain&) = delete;
  CUndoChain& operator=(const CUndoChain&) = delete;

  // Opens a new undo step (nothing while suspended, nothing with limit 0). With `clear_redo` the redo
  // chain goes. At the limit the oldest step is dropped first. 1 when a step was opened.
  int BeginStep(int clear_redo, int expected);
  int BeginStepWithView(const Rect& view, int clear_redo, int expected);
  int BeginStepSuspended(int clear_redo, int expected);
  void Resume() { suspended_ = 0; }
  int IsSuspended() const { return suspended_; }
  // Pushes a new redo step (no limit, not counted).
  int BeginRedoStep(const Rect& view, int expected);

  // Unlink and hand over the newest step (the caller owns it); null when empty.
  CUndoStep* PopUndo();
  CUndoStep* PopRedo();
  void ClearRedo();
  int DropOldest();
  void SetLimit(int limit);
  int GetLimit() const { return limit_; }
  int GetStepCount() const { return count_; }
  int IsEmpty() const { return undo_top_ == nullptr; }
  int HasRedo() const { return redo_top_ != nullptr; }
  const CUndoStep* UndoTop() const { return undo_top_; }
  const CUndoStep* RedoTop() const { return redo_top_; }
  void ClearModifiedMarks();
  void MarkIfClean(CUndoStep* step);

  // Recorders: 1 when recorded into the newest (undo or redo) step; 0 without an open step or on a
  // failed precondition. A copy handed over is owned by the chain either way.
  int Record(int code, int32_t id, CObj* copy, int32_t v1, int32_t v2);
  int RedoRecord(int code, int32_t id, CObj* copy, int32_t v1, int32_t v2);
  int RecordMove(int32_t id, int32_t v1, int32_t v2);
  int RedoRecordMove(int32_t id, int32_t v1, int32_t v2);
  int RecordCount(int32_t count);
  int RedoRecordCount(int32_t count);
  int RecordIdList(int32_t count, const CItemArray<int32_t>& ids);
  int RedoRecordIdList(int32_t count, const CItemArray<int32_t>& ids);
  int RecordCode(int code, const CItemArray<int32_t>* ids);
  int RedoRecordCode(int code, const CItemArray<int32_t>* ids);

 private:
  static int Append(CUndoStep* step, int code, int32_t id, CObj* copy, int32_t v1, int32_t v2, int32_t count,
                    const CItemArray<int32_t>* ids);

  int suspended_ = 0;
  CCell* owner_;
  CUndoStep* undo_top_ = nullptr;
  CUndoStep* redo_top_ = nullptr;
  int count_ = 0;
  int limit_;
};

// Keeps a chain suspended for a scope (a macro run, a journal replay between its start and stop lines)
// and resumes it on every way out.
class CUndoSuspendGuard {
 public:
  CUndoSuspendGuard(CUndoChain* chain, int clear_redo, int expected) : chain_(chain) {
    if (chain_) chain_->BeginStepSuspended(clear_redo, expected);
  }
  ~CUndoSuspendGuard() {
    if (chain_) chain_->Resume();
  }
  CUndoSuspendGuard(const CUndoSuspendGuard&) = delete;
  CUndoSuspendGuard& operator=(const CUndoSuspendGuard&) = delete;

 private:
  CUndoChain* chain_;
};
