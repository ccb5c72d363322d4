#pragma once
// The selection of a cell: its objects in the order they were selected, each at most once. Membership is
// kept by object id (an object's id is its slot in the cell), so adding, removing and testing cost
// constant amortised time and deselecting a million objects stays linear. A removal leaves a hole that
// the next positional read closes, so readers never see one.

#include <cstdint>
#include <vector>

#include "editor/database/item_array.h"
#include "platform/base/large_memory.h"

class CObj;

class CSelection {
 public:
  // Number of objects held.
  int GetSize() const { return int(order_.size()) - holes_; }
  // The i-th object in selection order, null out of range.
  CObj* GetAt(int index) const;
  CObj* operator[](int index) const { return GetAt(index); }
  // 1 when the object is held.
  int Contains(const CObj* object) const;
  // Appends the object; 0 (nothing changed) when it is null, has no id yet, or is held already.
  int Add(CObj* object);
  // Asks for the memory an Add, Remove or Contains of the object of this id will read (a hint, nothing
  // changes): a run of them over objects met in a window waits on one read of the table at a time
  // otherwise. (Inlined where it is called: a call whose only effect is a prefetch counts as free of
  // effects, and the compiler drops it.)
  [[gnu::always_inline]] void Prefetch(int32_t id) const {
    if (id >= 0 && Holds(size_t(id))) __builtin_prefetch(&Where(size_t(id)));
  }
  // Takes the object out; 0 when it was not held.
  int Remove(const CObj* object);
  // Empties the selection (linear in its size); the objects' selected bytes are the caller's.
  void Clear();
  // Makes room for `count` objects with ids below `id_bound` at once, so a whole-cell selection fills
  // its storage in one allocation instead of growing step by step. Changes no membership.
  void Reserve(int count, int id_bound);
  // Appends every object in selection order.
  void CopyTo(CObjArray* out) const;
  // Changes with every Add, Remove and Clear that changed something, and is never the same for two
  // selections of the process: what a cache of counts over the selection is keyed by.
  uint64_t Generation() const;
  // A held object changed in a way counts over the selection see (its layer): the next Generation
  // differs, as after an Add or a Remove.
  void NoteChange() { Bump(); }

  CObj* const* begin() const {
    Compact();
    return order_.data();
  }
  CObj* const* end() const { return begin() + order_.size(); }

 private:
  void Compact() const;

  // The order and the pages of ids from huge pages once large: selecting a million objects fills them a
  // few faults at a time, and selecting the whole of a cell of a hundred thousand costs no thousand
  // small-page faults.
  mutable platform::FewLargeVector<CObj*> order_;  // with holes (null) after removals
  // By id: index into order_, -1 when not held; in pages of kPageIds ids (a large block each), made at
  // the first Add of one of their ids. The first grows as a table of the ids met so far, so that a
  // small cell's selection takes no more room than that. The pieces a cut adds take ids past every
  // object of the cell: one flat table grew to them and filled millions of fresh entries for a few
  // hundred objects.
  static constexpr int kPageShift = 19;
  static constexpr size_t kPageIds = size_t(1) << kPageShift;
  mutable std::vector<platform::FewLargeVector<int32_t>> pages_;
  // The entry of an id whose page holds it.
  int32_t& Where(size_t id) const { return pages_[id >> kPageShift][id & (kPageIds - 1)]; }
  bool Holds(size_t id) const {
    return (id >> kPageShift) < pages_.size() && (id & (kPageIds - 1)) < pages_[id >> kPageShift].size();
  }
  // The page grown (new entries -1) to hold at least `entries` of its ids: only the first one grows
  // in steps, the others are made whole.
  void GrowPage(size_t page, size_t entries);
  // The entry of the id, its page made or grown if need be.
  int32_t& MakeWhere(size_t id);
  mutable int holes_ = 0;
  // Drawn from the process-wide counter when first read after a change, so that a million Adds cost
  // no million atomic steps.
  mutable uint64_t generation_ = 0;
  mutable bool changed_ = false;
  void Bump() { changed_ = true; }
};
