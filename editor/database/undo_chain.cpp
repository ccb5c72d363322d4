#include "editor/database/undo_chain.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <mutex>
#include <new>
#include <stdexcept>

#include "editor/database/cell.h"
#include "editor/database/obj.h"
#include "platform/base/large_memory.h"

namespace {
std::atomic<int> g_default_limit{50};

// Blocks of the largest small size given back, kept for the next steps: a command over thousands of
// objects then records into pages that are there already. Given to the heap, the room of a dropped step
// lies at its top and goes back to the system, so the next command would fault the same room in afresh,
// page by page. At most one big step's small blocks are kept.
class CKeptActionBlocks {
 public:
  static constexpr size_t kMost = 32;
  void* Take() {
    std::lock_guard<std::mutex> lock(mutex_);
    return count_ > 0 ? blocks_[--count_] : nullptr;
  }
  bool Give(void* block) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (count_ == kMost) return false;
    blocks_[count_++] = block;
    return true;
  }

 private:
  std::mutex mutex_;
  void* blocks_[kMost] = {};
  size_t count_ = 0;
};

CKeptActionBlocks& KeptBlocks() {
  static auto* kept = new CKeptActionBlocks();  // never destroyed: chains may still be dropped at exit
  return *kept;
}

}  // namespace

CUndoAction::~CUndoAction() { delete copy; }

void* CUndoActionList::NewBlock(size_t k) const {
  static_assert(kHugeBytes == platform::kLargePageBytes);
  if (k >= FirstHuge()) return platform::TakeLargeBlock(kHugeItems * sizeof(CUndoAction));
  const size_t room = BlockRoom(k);
  if (room == kMaxBlock)
    if (void* kept = KeptBlocks().Take()) return kept;
  return ::operator new(room * sizeof(CUndoAction), std::nothrow);
}

void CUndoActionList::FreeBlock(size_t k, CUndoAction* block) const {
  if (!block) return;
  if (k >= FirstHuge())
    platform::GiveLargeBlock(block, kHugeItems * sizeof(CUndoAction));
  else if (BlockRoom(k) != kMaxBlock || !KeptBlocks().Give(block))
    ::operator delete(static_cast<void*>(block));
}

void CUndoActionList::DestroyActions() {
  size_t left = size_;
  for (size_t k = 0; k < BlockCount() && left > 0; ++k) {
    const size_t used = left < BlockRoom(k) ? left : BlockRoom(k);
    CUndoAction* block = Block(k);
    for (size_t i = 0; i < used; ++i) block[i].~CUndoAction();
    left -= used;
  }
  size_ = 0;
}

CUndoActionList::~CUndoActionList() {
  DestroyActions();
  FreeBlock(0, first_block_);
  for (size_t k = 1; k <= later_.size(); ++k) FreeBlock(k, later_[k - 1]);
}

void CUndoActionList::clear() {
  DestroyActions();
  for (size_t k = 1; k <= later_.size(); ++k) FreeBlock(k, later_[k - 1]);
  later_.clear();
}

void CUndoActionList::reserve(size_t n) {
  if (size_ > 0) return;
  const size_t first = n >= kMaxBlock ? kMaxBlock : std::max(kMinFirst, std::bit_ceil(n));
  // An empty list with a smaller first block (a reused one) gives it up for one of the size asked; so
  // does a reused one with a first block of the kept size asked for a few actions: the block goes back
  // to the kept ones, for the next big step (the opposite step of an Undo), instead of lying in a small
  // step of the history.
  if (first == first_ || (first < first_ && (first_ < kMaxBlock || first_block_ == nullptr))) return;
  clear();
  FreeBlock(0, first_block_);
  first_block_ = nullptr;
  first_ = first;
  grow_ = size_t(std::countr_zero(kMaxBlock / first_));
}

CUndoAction* CUndoActionList::at(size_t i) const {
  if (i >= size_) throw std::out_of_range("CUndoActionList::at");
  return Slot(i);
}

CUndoAction* CUndoActionList::emplace_back() {
  const size_t blocks = BlockCount();
  if (size_ == RoomBefore(blocks)) {
    void* raw = NewBlock(blocks);
    if (!raw) return nullptr;
    if (blocks == 0) {
      first_block_ = static_cast<CUndoAction*>(raw);
    } else {
      try {
        later_.push_back(static_cast<CUndoAction*>(raw));
      } catch (const std::bad_alloc&) {
        FreeBlock(blocks, static_cast<CUndoAction*>(raw));
        return nullptr;
      }
    }
  }
  CUndoAction* slot = new (Slot(size_)) CUndoAction();
  ++size_;
  return slot;
}

void CUndoActionList::pop_back() {
  if (size_ == 0) return;
  Slot(size_ - 1)->~CUndoAction();
  --size_;
  const size_t blocks = BlockCount();
  if (blocks > 1 && size_ == RoomBefore(blocks - 1)) {
    FreeBlock(blocks - 1, later_.back());
    later_.pop_back();
  }
}

CUndoStep::~CUndoStep() {
  // Iteratively, so a long chain cannot exhaust the stack.
  CUndoStep* o = older;
  older = nullptr;
  while (o) {
    CUndoStep* next = o->older;
    o->older = nullptr;
    delete o;
    o = next;
  }
}

bool CUndoStep::OnlySelection() const {
  for (const CUndoAction* a : actions)
    if (a->code != UNDO_DESELECTED && a->code != UNDO_SELECTED) return false;
  return true;
}

void CUndoChain::SetDefaultLimit(int limit) { g_default_limit = limit < 0 ? 0 : limit; }
int CUndoChain::DefaultLimit() { return g_default_limit; }

CUndoChain::CUndoChain(CCell* owner) : owner_(owner), limit_(g_default_limit) {}

CUndoChain::~CUndoChain() {
  delete undo_top_;
  delete redo_top_;
  delete spare_;
}

CUndoStep* CUndoChain::NewStep(int expected) {
  CUndoStep* step = spare_;
  spare_ = nullptr;
  if (!step) step = new (std::nothrow) CUndoStep();
  if (step && expected > 0) step->actions.reserve(size_t(expected));
  return step;
}

void CUndoChain::Recycle(CUndoStep* step) {
  if (!step) return;
  if (spare_ || step->older || step->newer) {
    // Still linked, or one is kept already: it goes as any dropped step.
    delete step;
    return;
  }
  // Id lists come in selection steps of an action or two: a step of many moves or copies is not read
  // through for them.
  if (step->actions.size() <= 4) {
    for (CUndoAction* action : step->actions) {
      if (spare_ids_.size() >= kSpareIdLists) break;
      if (action->ids && action->ids->GetCapacity() <= kSpareIdRoom) {
        action->ids->Clear();
        spare_ids_.push_back(std::move(action->ids));
      }
    }
  }
  step->actions.clear();
  step->modified_mark = 0;
  step->view = Rect{0, 0, 0, 0};
  spare_ = step;
}

std::unique_ptr<CItemArray<int32_t>> CUndoChain::TakeIdList(int n) {
  std::unique_ptr<CItemArray<int32_t>> ids;
  if (!spare_ids_.empty()) {
    ids = std::move(spare_ids_.back());
    spare_ids_.pop_back();
  } else {
    ids = std::make_unique<CItemArray<int32_t>>();
  }
  ids->Reserve(n);
  return ids;
}

void CUndoChain::MarkIfClean(CUndoStep* step) {
  if (step && (!owner_ || !owner_->IsModified())) step->modified_mark = 1;
}

int CUndoChain::BeginStep(int clear_redo, int expected) {
  // While suspended the step opened before takes every record: a command run inside a macro or a
  // journal bracket records into it as into a step of its own.
  if (suspended_) return undo_top_ ? 1 : 0;
  if (count_ >= limit_ && !DropOldest()) return 0;
  if (clear_redo) ClearRedo();
  CUndoStep* step = NewStep(expected);
  if (!step) return 0;
  step->older = undo_top_;
  if (undo_top_) undo_top_->newer = step;
  else oldest_ = step;
  undo_top_ = step;
  ++count_;
  MarkIfClean(step);
  return 1;
}

int CUndoChain::BeginStepWithView(const Rect& view, int clear_redo, int expected) {
  if (suspended_) return undo_top_ ? 1 : 0;  // the gathering step keeps the view it began with
  if (!BeginStep(clear_redo, expected)) return 0;
  undo_top_->view = view;
  return 1;
}

int CUndoChain::BeginStepSuspended(int clear_redo, int expected) {
  int opened = BeginStep(clear_redo, expected);
  suspended_ = 1;
  return opened;
}

int CUndoChain::BeginRedoStep(const Rect& view, int expected) {
  CUndoStep* step = NewStep(expected);
  if (!step) return 0;
  step->view = view;
  step->older = redo_top_;
  if (redo_top_) redo_top_->newer = step;
  redo_top_ = step;
  MarkIfClean(step);
  return 1;
}

CUndoStep* CUndoChain::PopUndo() {
  CUndoStep* step = undo_top_;
  if (!step) return nullptr;
  undo_top_ = step->older;
  if (undo_top_) undo_top_->newer = nullptr;
  else oldest_ = nullptr;
  step->older = nullptr;
  if (count_ > 0) --count_;
  return step;
}

CUndoStep* CUndoChain::PopRedo() {
  CUndoStep* step = redo_top_;
  if (!step) return nullptr;
  redo_top_ = step->older;
  if (redo_top_) redo_top_->newer = nullptr;
  step->older = nullptr;
  return step;
}

void CUndoChain::ClearRedo() {
  delete redo_top_;
  redo_top_ = nullptr;
}

int CUndoChain::DropOldest() {
  if (!undo_top_ || !oldest_) return 0;
  CUndoStep* oldest = oldest_;
  if (oldest == undo_top_) {
    undo_top_ = nullptr;
    oldest_ = nullptr;
  } else {
    oldest_ = oldest->newer;
    oldest_->older = nullptr;
  }
  oldest->newer = nullptr;
  // A full history drops a step at every new one: the dropped step, emptied, is the next one taken,
  // its first block of actions with it, instead of a step freed and another allocated at each command.
  Recycle(oldest);
  if (count_ > 0) --count_;
  return 1;
}

void CUndoChain::Clear() {
  // Newest first deletes the whole chain through the older links, without recursion.
  delete undo_top_;
  undo_top_ = oldest_ = nullptr;
  count_ = 0;
  ClearRedo();
}

void CUndoChain::SetLimit(int limit) {
  limit_ = limit < 0 ? 0 : limit;
  while (count_ > limit_ && DropOldest()) {
  }
}

void CUndoChain::ClearModifiedMarks() {
  for (CUndoStep* s = undo_top_; s; s = s->older) s->modified_mark = 0;
  for (CUndoStep* s = redo_top_; s; s = s->older) s->modified_mark = 0;
}

int CUndoChain::Append(CUndoStep* step, int code, int32_t id, CObj* copy, int32_t v1, int32_t v2, int32_t count,
                       const CItemArray<int32_t>* ids) {
  std::unique_ptr<CItemArray<int32_t>> list;
  if (step && ids) {
    list.reset(ids->Clone());
    if (!list) {
      delete copy;
      return 0;
    }
  }
  return Append(step, code, id, copy, v1, v2, count, std::move(list));
}

int CUndoChain::Append(CUndoStep* step, int code, int32_t id, CObj* copy, int32_t v1, int32_t v2, int32_t count,
                       std::unique_ptr<CItemArray<int32_t>> list) {
  CUndoAction* action = step ? step->actions.emplace_back() : nullptr;
  if (!action) {
    delete copy;
    return 0;
  }
  action->code = code;
  action->object = id;
  action->value1 = v1;
  action->value2 = v2;
  action->copy = copy;
  action->count = count;
  action->ids = std::move(list);
  return 1;
}

bool CLayerChangeRuns::Add(CItemArray<int32_t>* runs, int32_t id, int32_t state) {
  const int n = runs->GetSize();
  if (n >= kWords) {
    int32_t* last = runs->GetData() + (n - kWords);
    // The run's next id, whichever way it goes, is its first plus its signed length.
    if (last[2] == state && id >= 0) {
      const int64_t first = last[0], length = last[1];
      if (length == 1 && id == first - 1) {
        last[1] = -2;
        return true;
      }
      if (id == first + length && length < INT32_MAX && length > -INT32_MAX) {
        last[1] = int32_t(length > 0 ? length + 1 : length - 1);
        return true;
      }
    }
  }
  if (!runs->Add(id)) return false;
  if (!runs->Add(1)) {
    runs->RemoveLast();
    return false;
  }
  if (!runs->Add(state)) {
    runs->RemoveLast();
    runs->RemoveLast();
    return false;
  }
  return true;
}

int64_t CLayerChangeRuns::Count(const CItemArray<int32_t>& runs) {
  int64_t count = 0;
  const int32_t* w = runs.GetData();
  for (int k = 0; k + kWords <= runs.GetSize(); k += kWords) count += w[k + 1] < 0 ? -int64_t(w[k + 1]) : w[k + 1];
  return count;
}

int CUndoChain::AppendLayerChange(CUndoStep* step, int32_t id, int32_t old_layer, int32_t was_selected) {
  if (!step) return 0;
  const int32_t state = CLayerChangeRuns::State(old_layer & 255, was_selected);
  if (!step->actions.empty()) {
    CUndoAction* last = step->actions.back();
    if (last->code == UNDO_LAYERS && last->ids) return CLayerChangeRuns::Add(last->ids.get(), id, state) ? 1 : 0;
  }
  std::unique_ptr<CItemArray<int32_t>> runs(new (std::nothrow) CItemArray<int32_t>());
  if (!runs || !CLayerChangeRuns::Add(runs.get(), id, state)) return 0;
  return Append(step, UNDO_LAYERS, -1, nullptr, 0, 0, 0, std::move(runs));
}

int CUndoChain::RecordLayerChange(int32_t id, int32_t old_layer, int32_t was_selected) {
  return AppendLayerChange(undo_top_, id, old_layer, was_selected);
}
int CUndoChain::RedoRecordLayerChange(int32_t id, int32_t old_layer, int32_t was_selected) {
  return AppendLayerChange(redo_top_, id, old_layer, was_selected);
}

int CUndoChain::Record(int code, int32_t id, CObj* copy, int32_t v1, int32_t v2) {
  return Append(undo_top_, code, id, copy, v1, v2, 0, nullptr);
}
int CUndoChain::RedoRecord(int code, int32_t id, CObj* copy, int32_t v1, int32_t v2) {
  return Append(redo_top_, code, id, copy, v1, v2, 0, nullptr);
}
int CUndoChain::RecordMove(int32_t id, int32_t v1, int32_t v2) {
  return Append(undo_top_, UNDO_MOVED, id, nullptr, v1, v2, 0, nullptr);
}
int CUndoChain::RedoRecordMove(int32_t id, int32_t v1, int32_t v2) {
  return Append(redo_top_, UNDO_MOVED, id, nullptr, v1, v2, 0, nullptr);
}
int CUndoChain::RecordCount(int32_t count) {
  return count > 0 ? Append(undo_top_, UNDO_GROUPED, -1, nullptr, 0, 0, count, nullptr) : 0;
}
int CUndoChain::RedoRecordCount(int32_t count) {
  return count > 0 ? Append(redo_top_, UNDO_GROUPED, -1, nullptr, 0, 0, count, nullptr) : 0;
}
int CUndoChain::RecordIdList(int32_t count, const CItemArray<int32_t>& ids) {
  return count > 0 ? Append(undo_top_, UNDO_UNGROUPED, -1, nullptr, 0, 0, count, &ids) : 0;
}
int CUndoChain::RedoRecordIdList(int32_t count, const CItemArray<int32_t>& ids) {
  return count > 0 ? Append(redo_top_, UNDO_UNGROUPED, -1, nullptr, 0, 0, count, &ids) : 0;
}
int CUndoChain::RecordCode(int code, const CItemArray<int32_t>* ids) {
  const bool list = code == UNDO_DESELECTED || code == UNDO_SELECTED;
  return Append(undo_top_, code, -1, nullptr, 0, 0, 0, list ? ids : nullptr);
}
int CUndoChain::RedoRecordCode(int code, const CItemArray<int32_t>* ids) {
  const bool list = code == UNDO_DESELECTED || code == UNDO_SELECTED;
  return Append(redo_top_, code, -1, nullptr, 0, 0, 0, list ? ids : nullptr);
}
int CUndoChain::RecordCode(int code, std::unique_ptr<CItemArray<int32_t>> ids) {
  if (code != UNDO_DESELECTED && code != UNDO_SELECTED) ids.reset();
  return Append(undo_top_, code, -1, nullptr, 0, 0, 0, std::move(ids));
}
int CUndoChain::RedoRecordCode(int code, std::unique_ptr<CItemArray<int32_t>> ids) {
  if (code != UNDO_DESELECTED && code != UNDO_SELECTED) ids.reset();
  return Append(redo_top_, code, -1, nullptr, 0, 0, 0, std::move(ids));
}
