#pragma once
// The undo history of one cell: a chain of steps, each holding the actions one command recorded, and a
// redo chain of the steps undone. Applying actions to the cell belongs to the document's Undo and Redo;
// this keeps the steps, the step limit and the modified marks.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <iterator>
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
  UNDO_LAYER = 11,          // object id, value 1: the layer before, value 2: the selected flag before
  UNDO_LAYERS = 12,         // id list: layer changes in the order made, as CLayerChangeRuns
};

struct CUndoAction {
  CUndoAction() = default;
  ~CUndoAction();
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

// The layer changes of a step in the order they were made, packed into one action's id list: three
// words per run of objects with neighbouring ids that came from the same layer with the same selected
// flag, the first id, the signed length (ids ascending when positive, descending when negative) and the
// layer before plus 256 for a selected object. A layer change moves a whole selection, often of a
// million objects taken in id order, and costs its step a few words instead of an action apiece; ids
// out of order cost three words each, still less than an action.
struct CLayerChangeRuns {
  static constexpr int kWords = 3;
  static int32_t State(int32_t layer, int32_t selected) { return layer + (selected ? 256 : 0); }
  // Appends one change, joining the last run when it continues it; false when no room could be had
  // (the list is unchanged).
  static bool Add(CItemArray<int32_t>* runs, int32_t id, int32_t state);
  // Each change from the last made to the first (the order an undo takes them back in):
  // f(id, layer before, selected flag before).
  template <typename F>
  static void ForEachBackwards(const CItemArray<int32_t>& runs, F&& f) {
    const int32_t* w = runs.GetData();
    for (int k = runs.GetSize() - kWords; k >= 0; k -= kWords) {
      const int64_t first = w[k], length = w[k + 1];
      const int32_t layer = w[k + 2] & 255, selected = w[k + 2] >> 8;
      if (length > 0)
        for (int64_t j = length - 1; j >= 0; --j) f(int32_t(first + j), layer, selected);
      else
        for (int64_t j = -length - 1; j >= 0; --j) f(int32_t(first - j), layer, selected);
    }
  }
  // The number of changes held.
  static int64_t Count(const CItemArray<int32_t>& runs);
};

// The actions of one step, stored by value in blocks instead of one heap node each: a delete of a
// million objects records a million actions into one step. The first block takes the count reserved
// before the first action (a small default otherwise, a block's limit at most), each further block
// doubles the room up to that limit, and an action never moves once recorded. Blocks stay small
// enough for the allocator to take them from memory already in use (blocks at the limit, given back,
// are kept for the next steps, so their pages stay filled); once a step holds tens of
// thousands of actions, further blocks are whole huge pages, kept ones first (those of steps dropped
// or undone before), since filling fresh memory is what a big step costs. Elements are handed out as pointers,
// so `actions[i]->code` reads as it would over a list of owned nodes.
class CUndoActionList {
 public:
  CUndoActionList() = default;
  ~CUndoActionList();
  CUndoActionList(const CUndoActionList&) = delete;
  CUndoActionList& operator=(const CUndoActionList&) = delete;

  class iterator {
   public:
    using iterator_category = std::bidirectional_iterator_tag;
    using value_type = CUndoAction*;
    using difference_type = std::ptrdiff_t;
    using pointer = CUndoAction* const*;
    using reference = CUndoAction*;

    iterator() = default;
    iterator(const CUndoActionList* list, size_t index) : list_(list), index_(index) {}
    CUndoAction* operator*() const { return list_->Slot(index_); }
    iterator& operator++() {
      ++index_;
      return *this;
    }
    iterator operator++(int) {
      iterator old = *this;
      ++index_;
      return old;
    }
    iterator& operator--() {
      --index_;
      return *this;
    }
    iterator operator--(int) {
      iterator old = *this;
      --index_;
      return old;
    }
    bool operator==(const iterator& other) const { return index_ == other.index_; }

   private:
    const CUndoActionList* list_ = nullptr;
    size_t index_ = 0;
  };
  using reverse_iterator = std::reverse_iterator<iterator>;

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // Sizes the first block for `n` actions; after the first action it changes nothing.
  void reserve(size_t n);
  CUndoAction* operator[](size_t i) const { return Slot(i); }
  CUndoAction* at(size_t i) const;
  CUndoAction* back() const { return Slot(size_ - 1); }
  iterator begin() const { return iterator(this, 0); }
  iterator end() const { return iterator(this, size_); }
  reverse_iterator rbegin() const { return reverse_iterator(end()); }
  reverse_iterator rend() const { return reverse_iterator(begin()); }

  // A new default action at the end; null when no room could be allocated (the list is unchanged).
  CUndoAction* emplace_back();
  // Destroys the last action. A later block it leaves empty goes back to the allocator at once, so a
  // step taken apart from its end (Undo, Redo) hands its room to the opposite step it fills meanwhile
  // instead of both holding a million actions.
  void pop_back();
  // Destroys every action but keeps the first block's room for the next actions.
  void clear();

 private:
  static constexpr size_t kMinFirst = 8;
  static constexpr size_t kMaxBlock = 2048;  // a power of two, as every first block is
  // From this many actions on, every block is one huge page's worth.
  static constexpr size_t kSmallBlocks = 32;
  static constexpr size_t kHugeFrom = kMaxBlock * kSmallBlocks;
  static constexpr size_t kHugeBytes = size_t(2) << 20;  // platform::kLargePageBytes
  static constexpr size_t kHugeItems = kHugeBytes / sizeof(CUndoAction);
  // Blocks 1..grow_ double from first_ up to kMaxBlock; the next ones hold kMaxBlock until kHugeFrom
  // actions, every later one (from block grow_ + kSmallBlocks on) kHugeItems.
  size_t FirstHuge() const { return grow_ + kSmallBlocks; }
  size_t BlockRoom(size_t k) const {
    return k == 0 ? first_ : k <= grow_ ? first_ << (k - 1) : k < FirstHuge() ? kMaxBlock : kHugeItems;
  }
  size_t RoomBefore(size_t k) const {
    return k == 0              ? 0
           : k <= grow_ + 1    ? first_ << (k - 1)
           : k <= FirstHuge()  ? kMaxBlock * (k - grow_)
                               : kHugeFrom + kHugeItems * (k - FirstHuge());
  }
  CUndoAction* Slot(size_t i) const {
    if (i < first_) return first_block_ + i;
    if (i >= kHugeFrom) {
      const size_t j = i - kHugeFrom;
      return later_[FirstHuge() - 1 + j / kHugeItems] + j % kHugeItems;
    }
    if (i >= kMaxBlock) return later_[grow_ + i / kMaxBlock - 1] + i % kMaxBlock;
    // Block k in 1..grow_ holds the indices [first_ * 2^(k-1), first_ * 2^k).
    const size_t k = size_t(std::bit_width(i / first_));
    return later_[k - 1] + (i - (first_ << (k - 1)));
  }
  // Room for block k (its place in later_ is the caller's); null when the memory is not there.
  void* NewBlock(size_t k) const;
  void FreeBlock(size_t k, CUndoAction* block) const;
  size_t BlockCount() const { return first_block_ ? 1 + later_.size() : 0; }
  CUndoAction* Block(size_t k) const { return k == 0 ? first_block_ : later_[k - 1]; }
  void DestroyActions();

  // Raw room, the first size_ slots constructed. The first block is held apart, so that a step of a few
  // actions (nearly every step) costs one allocation for its actions, not two.
  CUndoAction* first_block_ = nullptr;
  std::vector<CUndoAction*> later_;
  size_t first_ = kMinFirst;
  size_t grow_ = 8;  // log2(kMaxBlock / first_)
  size_t size_ = 0;
};

class CUndoStep {
 public:
  CUndoStep() = default;
  ~CUndoStep();  // deletes its actions and every older step
  CUndoStep(const CUndoStep&) = delete;
  CUndoStep& operator=(const CUndoStep&) = delete;

  int modified_mark = 0;  // 1 when the cell was clean as the step opened
  CUndoActionList actions;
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

  // Opens a new undo step (nothing with limit 0). With `clear_redo` the redo chain goes. At the limit the
  // oldest step is dropped first. 1 when a step was opened, and while suspended 1 when the suspended
  // step is there to take the records (no new step opens then).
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
  // Drops the oldest undo step; constant time.
  int DropOldest();
  // Drops every undo and redo step (the cell's changes were discarded: no step fits it any more).
  void Clear();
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
  // One object's layer change (its layer and selected flag before), joined to the newest action when
  // that holds the step's latest layer changes (UNDO_LAYERS).
  int RecordLayerChange(int32_t id, int32_t old_layer, int32_t was_selected);
  int RedoRecordLayerChange(int32_t id, int32_t old_layer, int32_t was_selected);
  int RecordCount(int32_t count);
  int RedoRecordCount(int32_t count);
  int RecordIdList(int32_t count, const CItemArray<int32_t>& ids);
  int RedoRecordIdList(int32_t count, const CItemArray<int32_t>& ids);
  int RecordCode(int code, const CItemArray<int32_t>* ids);
  int RedoRecordCode(int code, const CItemArray<int32_t>* ids);
  // The same taking the list over: a replayed step hands its list to the opposite chain without a copy.
  int RecordCode(int code, std::unique_ptr<CItemArray<int32_t>> ids);
  int RedoRecordCode(int code, std::unique_ptr<CItemArray<int32_t>> ids);

  // Takes back a step that was popped and replayed; the next step to open reuses it and its room
  // instead of allocating, which is most of what an undo or redo of a small command costs. One is kept.
  void Recycle(CUndoStep* step);
  // An empty id list with room for `n` ids, one of the lists a recycled step let go when kept: a
  // selection step records two lists, and a full history drops one step at every new one.
  std::unique_ptr<CItemArray<int32_t>> TakeIdList(int n);

 private:
  static int Append(CUndoStep* step, int code, int32_t id, CObj* copy, int32_t v1, int32_t v2, int32_t count,
                    const CItemArray<int32_t>* ids);
  static int Append(CUndoStep* step, int code, int32_t id, CObj* copy, int32_t v1, int32_t v2, int32_t count,
                    std::unique_ptr<CItemArray<int32_t>> ids);
  static int AppendLayerChange(CUndoStep* step, int32_t id, int32_t old_layer, int32_t was_selected);
  CUndoStep* NewStep(int expected);

  int suspended_ = 0;
  CCell* owner_;
  CUndoStep* undo_top_ = nullptr;
  CUndoStep* redo_top_ = nullptr;
  CUndoStep* oldest_ = nullptr;  // the far end of the undo chain, so that the limit needs no walk
  CUndoStep* spare_ = nullptr;   // owned, empty
  // Emptied id lists of recycled steps, a few small ones only so that no large room is held back.
  static constexpr size_t kSpareIdLists = 8;
  static constexpr int kSpareIdRoom = 1024;
  std::vector<std::unique_ptr<CItemArray<int32_t>>> spare_ids_;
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
