// The hierarchy links of a cell: levels, containment, dependents, ancestors and the boxes that follow a
// changed child. Every walk visits a cell once (a stamp per walk), keeps its own stack, and ends on a
// hierarchy that contains itself.

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "editor/database/cell.h"
#include "editor/database/cell_side_readers.h"
#include "editor/database/db_frame_seams.h"
#include "editor/database/edit_in_place.h"
#include "editor/database/hierarchy_cache.h"
#include "editor/database/instance.h"
#include "editor/database/project.h"
#include "platform/base/files.h"

// The walk marks live on the cells: a cell counts as seen when its walk_ equals the stamp of the
// running walk, so a new walk needs no clearing pass. A walk started inside another overwrites the
// outer one's stamps, so callbacks of ForEachBelow must not start one.
class CCellWalk {
 public:
  static uint32_t NewStamp() {
    static uint32_t stamp = 0;
    // Stamp 0 is never handed out: after 4294967295 the first increment gives 0 and the second
    // gives 1.
    return ++stamp == 0 ? ++stamp : stamp;
  }
  static bool Seen(const CCell* c, uint32_t stamp) { return c->walk_ == stamp; }
  static void See(const CCell* c, uint32_t stamp) { c->walk_ = stamp; }
  static bool& Walking(CCell* c) { return c->walking_; }
  static int& Level(CCell* c) { return c->level_; }

  // Every cell below `from` (not `from` itself unless it lies below itself), breadth first.
  template <typename F>
  static void ForEachBelow(const CCell* from, F&& f) {
    const uint32_t stamp = NewStamp();
    std::vector<CCell*> queue;
    // The start cell is not stamped, so a cycle that leads back to it still reports it, once.
    for (CCell* c : const_cast<CCell*>(from)->Children())
      if (c && !Seen(c, stamp)) {
        See(c, stamp);
        queue.push_back(c);
      }
    // By index, because the loop body appends to the queue and may move its storage.
    for (size_t i = 0; i < queue.size(); ++i) {
      CCell* c = queue[i];
      f(c);
      for (CCell* child : c->Children())
        if (child && !Seen(child, stamp)) {
          See(child, stamp);
          queue.push_back(child);
        }
    }
  }
};

namespace {

void AddOnce(CItemArray<CCell*>& list, CCell* cell) {
  if (list.Find(cell) < 0) list.Add(cell);
}

// Removes the first occurrence; 1 when there was one.
int RemoveFirst(CItemArray<CCell*>& list, CCell* cell) {
  const int at = list.Find(cell);
  if (at < 0) return 0;
  list.RemoveAt(at);
  return 1;
}

// Detaching leaves null slots in the link lists, so the size of the list does not tell whether a
// parent is left.
bool HasParents(CCell* c) {
  for (CCell* p : c->Parents())
    if (p) return true;
  return false;
}

}  // namespace

// Looks strictly below this cell: asked about itself, it answers 1 only when it lies on a cycle.
int CCell::References(const CCell* cell) const {
  if (!cell) return 0;
  bool found = false;
  CCellWalk::ForEachBelow(this, [&](CCell* c) { found = found || c == cell; });
  return found ? 1 : 0;
}

// A cell's level is the longest way down to a cell without children, which has level 0. With A
// holding B and C, and B holding C, C gets 0, B gets 1 and A gets 2; the direct link from A to C
// offers only 1 and loses to the maximum.
void CCell::ComputeLevels(const std::vector<CCell*>& roots) {
  const uint32_t stamp = CCellWalk::NewStamp();
  struct Frame {
    CCell* cell;
    int next;
  };
  std::vector<Frame> stack;
  for (CCell* root : roots) {
    // A root already reached below an earlier root has its final level, as the stack is empty
    // between roots.
    if (!root || CCellWalk::Seen(root, stamp)) continue;
    auto enter = [&](CCell* c) {
      CCellWalk::See(c, stamp);
      CCellWalk::Walking(c) = true;
      CCellWalk::Level(c) = 0;
      stack.push_back({c, 0});
    };
    enter(root);
    while (!stack.empty()) {
      Frame& top = stack.back();
      CCell* c = top.cell;
      if (top.next < c->Children().GetSize()) {
        // The position moves on before enter is called: enter pushes on the stack, which may move
        // the frames and leave `top` dangling.
        CCell* child = c->Children()[top.next++];
        if (!child) continue;
        if (!CCellWalk::Seen(child, stamp)) {
          enter(child);
        } else {
          // A child still on the stack leads back here: it counts 0.
          const int below = CCellWalk::Walking(child) ? 0 : CCellWalk::Level(child);
          CCellWalk::Level(c) = std::max(CCellWalk::Level(c), below + 1);
        }
        continue;
      }
      CCellWalk::Walking(c) = false;
      stack.pop_back();
      // An entered child hands its level up only here, once all its own children are counted.
      if (!stack.empty())
        CCellWalk::Level(stack.back().cell) = std::max(CCellWalk::Level(stack.back().cell), CCellWalk::Level(c) + 1);
    }
  }
}

// Also sets the level of every cell below this one.
int CCell::ComputeLevel() {
  ComputeLevels({this});
  return level_;
}

void CCell::SetTreeMark(int value) {
  visit_mark_ = 0;
  tree_mark_ = value;
  CCellWalk::ForEachBelow(this, [&](CCell* c) {
    c->visit_mark_ = 0;
    c->tree_mark_ = value;
  });
}

// The snapshot is what CheckNoCycle tests and RestoreSavedChildren links again; null slots are
// left out.
int CCell::SnapshotChildren() {
  saved_children_.RemoveAll();
  for (CCell* c : children_)
    if (c) saved_children_.Add(c);
  return 1;
}

// Tests the saved children, not the current ones, following the links as they stand below each.
// The comparison with this cell is needed because References does not count its starting cell.
int CCell::CheckNoCycle() const {
  for (CCell* c : const_cast<CCell*>(this)->saved_children_)
    if (c && (c == this || c->References(this))) return 0;
  return 1;
}

// Drops all current children first, then links the saved ones. A child in both lists with no other
// parent passes through the top cells in between, which is how the second loop recognizes it as
// still existing.
int CCell::RestoreSavedChildren() {
  CProject* project = CurrentProject();
  if (!project) return 0;
  CPaneBatch pane;
  if (pane) pane->RemoveCellChildren(this);
  for (CCell* child : children_) {
    if (!child) continue;
    RemoveFirst(child->parents_, this);
    if (!HasParents(child) && child->IsPlainCell() && project->AddTopCell(child) && pane)
      pane->AddChildCell(nullptr, child);
  }
  children_.RemoveAll();
  for (CCell* child : saved_children_) {
    if (!child) continue;
    if (!HasParents(child)) {
      // A saved child with no parents now is linked again only when it is a top cell (it may have been
      // deleted since, and then is nobody's).
      if (!project->RemoveTopCell(child)) continue;
      if (pane) pane->RemoveChildCell(child, nullptr);
    }
    if (children_.Find(child) >= 0) continue;
    children_.Add(child);
    child->parents_.Add(this);
    if (pane) pane->AddChildCell(this, child);
  }
  return 1;
}

// Empties the slots instead of removing them, so the indexes hold during the loop. Answers 0 when
// some child did not list this cell as a parent, though the rest are still detached.
int CCell::DetachFromChildren() {
  int all = 1;
  for (int i = 0; i < children_.GetSize(); ++i) {
    CCell* child = children_.SetAt(i, nullptr);
    if (child && !RemoveFirst(child->parents_, this)) all = 0;
  }
  return all;
}

int CCell::DetachFromParents() {
  int all = 1;
  for (int i = 0; i < parents_.GetSize(); ++i) {
    CCell* parent = parents_.SetAt(i, nullptr);
    if (parent && !RemoveFirst(parent->children_, this)) all = 0;
  }
  return all;
}

// Gives this cell the parents of `other`, beside it or, with `replace`, in its place. Answers 0
// when a parent of `other` does not list it as a child; that parent is skipped.
int CCell::RelinkReferences(CCell* other, int detach, int replace) {
  if (!other) return 0;
  if (detach) DetachFromParents();
  int all = 1;
  for (CCell* parent : other->parents_) {
    if (!parent) continue;
    const int at = parent->children_.Find(other);
    if (at < 0) {
      all = 0;
      continue;
    }
    // Replacing keeps the position: children [other, B] become [this, B], while [this, other]
    // become [this].
    if (replace) {
      // A parent that already lists this cell keeps it once.
      if (parent->children_.Find(this) >= 0)
        parent->children_.RemoveAt(at);
      else
        parent->children_.SetAt(at, this);
    } else if (parent->children_.Find(this) < 0) {
      parent->children_.Add(this);
    }
    AddOnce(parents_, parent);
  }
  if (replace) other->parents_.RemoveAll();
  return all;
}

// Answers 3 when there is no shadowed cell to read, otherwise the result of the read. Links and
// flag are touched only after a result of 1, so a failed read leaves the shadowed cell in the
// hierarchy.
int CCell::AdoptShadowRecord(CCell* shadowed, int unlink) {
  if (!shadowed || !shadowed->HasFlags(kCellShadowed)) return 3;
  CHierarchyCache cache(shadowed->GetProject(), CurrentProject());
  const int result = cache.ReadCellFrom(this, shadowed);
  if (result != 1) return result;
  if (unlink) {
    shadowed->DetachFromChildren();
    shadowed->DetachFromParents();
  } else {
    shadowed->ClearFlags(kCellShadowed);
  }
  return 1;
}

// Enters `cell` as a dependent of the cells below this one. The direct children are always
// included, so `levels` 0 reaches the children and 1 the grandchildren too; negative values count
// as 0.
int CCell::AddDependent(CCell* cell, int levels, const CEditInPlaceStack* stack, int depth) {
  if (!cell) return 0;
  // Each cell is handled once, at the most levels any path leaves it: buckets by remaining levels,
  // highest first.
  const int top = std::max(levels, 0);
  std::vector<std::vector<CCell*>> buckets(size_t(top) + 1);
  buckets[size_t(top)].push_back(this);
  const uint32_t stamp = CCellWalk::NewStamp();
  for (int r = top; r >= 0; --r) {
    for (size_t i = 0; i < buckets[size_t(r)].size(); ++i) {
      CCell* c = buckets[size_t(r)][i];
      // A cell can wait in several buckets; the highest comes first and later copies are skipped.
      // If A holds B and C, B holds C, and C holds D, then with `levels` 1 C is handled with 0
      // left and still reaches D.
      if (CCellWalk::Seen(c, stamp)) continue;
      CCellWalk::See(c, stamp);
      for (CCell* child : c->children_) {
        if (!child) continue;
        AddOnce(child->dependents_, cell);
        if (r > 0 && !CCellWalk::Seen(child, stamp)) buckets[size_t(r - 1)].push_back(child);
      }
    }
  }
  // Only the outermost call adds the edit-in-place levels: with `levels` 2 and four levels on the
  // stack, the children of level cells 2 and 3 are entered.
  if (depth == 0 && stack) {
    for (int i = std::max(levels, 0); i < stack->GetLevelCount(); ++i)
      if (CCell* level_cell = stack->GetLevelCell(i))
        for (CCell* child : level_cell->children_)
          if (child) AddOnce(child->dependents_, cell);
  }
  return 1;
}

// Covers the whole hierarchy below, so it need not know the number of levels given to
// AddDependent.
int CCell::RemoveDependent(CCell* cell) {
  if (!cell) return 0;
  CCellWalk::ForEachBelow(this, [&](CCell* c) { RemoveFirst(c->dependents_, cell); });
  return 1;
}

// Appends the ancestors to `list` with children before parents, the order RefreshDependents relies
// on; this cell itself is not listed. If G holds P and this cell, and P holds this cell, G waits
// for 2 children and P for 1, so P comes first.
int CCell::CollectAncestors(CItemArray<CCell*>* list) {
  if (!list) return 0;
  // The ancestors, breadth first over the parent links.
  const uint32_t stamp = CCellWalk::NewStamp();
  CCellWalk::See(this, stamp);
  std::vector<CCell*> found;
  for (size_t i = 0;; ++i) {
    // Step 0 expands this cell, step n the ancestor found[n - 1]; the loop ends when no found cell
    // is left to expand.
    CCell* c = i == 0 ? this : (i - 1 < found.size() ? found[i - 1] : nullptr);
    if (!c) break;
    for (CCell* p : c->parents_)
      if (p && !CCellWalk::Seen(p, stamp)) {
        CCellWalk::See(p, stamp);
        found.push_back(p);
      }
  }
  // Bottom-up (Kahn's order): an ancestor is listed once every child of it that is this cell or another
  // ancestor is listed. A child list holds each cell once, so counting slots counts children.
  const uint32_t listed = CCellWalk::NewStamp();
  std::unordered_map<CCell*, size_t> position;
  position.reserve(found.size());
  for (size_t i = 0; i < found.size(); ++i) position[found[i]] = i;
  std::vector<int> pending(found.size(), 0);
  for (size_t i = 0; i < found.size(); ++i)
    for (CCell* child : found[i]->children_)
      if (child && (child == this || position.count(child))) ++pending[i];
  std::vector<CCell*> queue{this};
  CCellWalk::See(this, listed);
  size_t emitted = 0;
  for (size_t q = 0; q < queue.size() || emitted < found.size(); ++q) {
    if (q >= queue.size()) {
      // What is left lies on a cycle: list the first unlisted one to break it.
      for (CCell* c : found)
        if (!CCellWalk::Seen(c, listed)) {
          CCellWalk::See(c, listed);
          list->Add(c);
          ++emitted;
          queue.push_back(c);
          break;
        }
      if (q >= queue.size()) break;
    }
    CCell* c = queue[q];
    for (CCell* p : c->parents_) {
      if (!p) continue;
      auto it = position.find(p);
      if (it == position.end() || CCellWalk::Seen(p, listed)) continue;
      // Each listed child takes one off the count; the parent is listed when the last one is done.
      if (--pending[it->second] > 0) continue;
      CCellWalk::See(p, listed);
      list->Add(p);
      ++emitted;
      queue.push_back(p);
    }
  }
  return 1;
}

// Recomputes the box of this cell after a child changed, from its objects when loaded and
// otherwise by reading its file. Answers 1 only when the box changed, which tells
// RefreshDependents to go on to the parents.
int CCell::ReloadInstances() {
  const Rect old_box = box_;
  Rect box = kEmptyBox;
  auto join = [&](const Rect& r) {
    box = {std::min(box.left, r.left), std::min(box.bottom, r.bottom), std::max(box.right, r.right),
           std::max(box.top, r.top)};
  };
  if (flags_ & kCellLoaded) {
    for (CObj* o : objects_) {
      if (!o) continue;
      if (o->GetKind() == kKindInstance && instance_tree_) {
        // The tree entry is taken out under the box it was filed with, so this must come before
        // RecalcBox changes that box.
        const Rect filed = o->GetBox();
        instance_tree_->RemoveWithBox(o, filed);
        o->RecalcBox();
        if (!instance_tree_->Insert(o, 0)) {
          // Outside the plane now: keep it where it was filed rather than lose it.
          o->SetBox(filed);
          instance_tree_->Insert(o, 0);
        }
      }
      join(o->GetBox());
    }
  } else {
    CProject* project = CurrentProject();
    if (!project) return 0;
    CCellBufferReader reader(GetFilePath(), this, project);
    if (!reader.Run(&box)) return 0;
  }
  // A cell that yields no box at all keeps its old one and counts as unchanged.
  if (box == kEmptyBox || box == old_box) return 0;
  box_ = box;
  return 1;
}

// Carries a change of this cell upward only as far as boxes change. The direct parents are marked
// first; a marked ancestor is reloaded, and marks its own parents only if its box moved. If P
// keeps its box, G above it is not reloaded on its account.
void CCell::RefreshDependents() {
  for (CCell* p : parents_)
    if (p) p->refresh_mark_ = 1;
  for (CCell* d : dependents_)
    if (d) d->changed_mark_ = 1;
  dependents_.Compact();
  CItemArray<CCell*> ancestors;
  ancestors.SetGrowBy(100);
  CollectAncestors(&ancestors);
  CDbShell* shell = DbShell();
  for (CCell* c : ancestors) {
    if (!c || !c->refresh_mark_) continue;
    if (c->ReloadInstances()) {
      // These parents come later in the list, except on a cycle, so the same loop still reaches
      // them.
      for (CCell* p : c->parents_)
        if (p) p->refresh_mark_ = 1;
      for (CCell* d : c->dependents_) {
        if (!d) continue;
        d->changed_mark_ = 1;
        if (d->HasFlags(kCellOpen) && shell) shell->DropCellPictures(d, c);
      }
      c->dependents_.Compact();
    }
    c->refresh_mark_ = 0;
  }
}

// Recomputes no boxes and visits no ancestors: it marks this cell's own dependents as changed and
// drops the pictures of it in those that are open.
void CCell::RedrawDependents() {
  CDbShell* shell = DbShell();
  for (CCell* d : dependents_) {
    if (!d) continue;
    d->changed_mark_ = 1;
    if (d->HasFlags(kCellOpen) && shell) shell->DropCellPictures(d, this);
  }
  dependents_.Compact();
}
