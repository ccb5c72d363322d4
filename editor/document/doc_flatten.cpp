// Instance flattening: a selected instance is replaced by copies of its cell's objects placed by its
// transform (one level, all levels, or a chosen number of levels). Counts down the hierarchy are
// memoised per cell with saturating 64-bit sums, so shared subcells cost one visit and a damaged
// hierarchy that contains itself ends; an instance of a cell holding the edit cell is kept as it is.
// Before anything changes, the run's object count is checked against what a cell can hold.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "editor/database/boundary.h"
#include "editor/database/box.h"
#include "editor/database/cell.h"
#include "editor/database/circle.h"
#include "editor/database/ellipse.h"
#include "editor/database/instance.h"
#include "editor/database/obj.h"
#include "editor/database/path.h"
#include "editor/database/project.h"
#include "editor/document/cell_doc.h"
#include "editor/document/fresh_groups.h"
#include "platform/base/log.h"
#include "platform/base/prompts.h"
#include "platform/base/text.h"

namespace {

// Both operands must be counts of zero or more: with a negative b the subtraction in the test
// would itself overflow.
int64_t SaturatingAdd(int64_t a, int64_t b) {
  return a > std::numeric_limits<int64_t>::max() - b ? std::numeric_limits<int64_t>::max() : a + b;
}
// The zero test comes first because b is the divisor in the overflow check.
int64_t SaturatingMul(int64_t a, int64_t b) {
  if (a == 0 || b == 0) return 0;
  return a > std::numeric_limits<int64_t>::max() / b ? std::numeric_limits<int64_t>::max() : a * b;
}

// Finds the cell an instance names and brings its contents into memory if they are not loaded or
// are swapped out. Null stands for no project, an unknown name or a failed load alike, so callers
// must check before reading objects.
CCell* PlacedCell(const CInstance& instance) {
  CProject* project = DocProject();
  CCell* cell = project ? project->FindCell(instance.GetCellName(), kFindPlain) : nullptr;
  if (cell && !cell->HasFlags(kCellLoaded) && !cell->Load()) return nullptr;
  if (cell && cell->HasFlags(kCellSwapped) && !cell->Load()) return nullptr;
  return cell;
}

// Column or row counts below 1 are taken as 1, so a plain instance counts as one element and never
// wipes out a product.
int64_t Elements(const CInstance& i) { return SaturatingMul(std::max<int64_t>(i.GetColumns(), 1), std::max<int64_t>(i.GetRows(), 1)); }

// Per-cell counts of one run, each cell visited once; a cell met again while it is being counted (a
// damaged hierarchy) counts 0.
class HierarchyCounts {
 public:
  // Ways down from the cell to cells without instances (a missing cell 0, a leaf 1).
  int64_t Paths(CCell* cell) { return Count(cell, &paths_, true); }
  // The objects a full flattening of one placement of the cell makes.
  int64_t Leaves(CCell* cell) { return Count(cell, &leaves_, false); }

 private:
  // The two modes differ in what they add up. Take a cell with 3 plain objects and a 2 by 4 array
  // of a leaf cell with 5 objects: Leaves gives 3 + 8 * 5 = 43, while Paths gives 1, since an
  // array is one way down whatever its size. Each mode needs its own memo, as the sums are not
  // interchangeable.
  int64_t Count(CCell* cell, std::unordered_map<const CCell*, int64_t>* memo, bool paths) {
    if (!cell) return 0;
    const auto it = memo->find(cell);
    if (it != memo->end()) return it->second;
    (*memo)[cell] = 0;  // in progress
    int64_t sum = 0;
    bool any_instance = false;
    for (const CObj* o : cell->Objects()) {
      if (!o) continue;
      if (o->GetKind() != kKindInstance) {
        if (!paths) sum = SaturatingAdd(sum, 1);
        continue;
      }
      any_instance = true;
      const auto& i = static_cast<const CInstance&>(*o);
      CCell* child = PlacedCell(i);
      sum = SaturatingAdd(sum, paths ? Count(child, memo, true) : SaturatingMul(Elements(i), Count(child, memo, false)));
    }
    // Only a cell with no instance at all is a leaf. One whose instances all name missing cells
    // keeps the sum 0.
    if (paths && !any_instance) sum = 1;
    (*memo)[cell] = sum;
    return sum;
  }
  std::unordered_map<const CCell*, int64_t> paths_;
  std::unordered_map<const CCell*, int64_t> leaves_;
};

// Brings an angle into the range from 0 up to but not including `turn`: with a turn of 360, 450
// becomes 90 and -30 becomes 330. It steps one turn at a time, which suits angles only a few turns
// out.
double Reduced(double angle, double turn) {
  while (angle >= turn) angle -= turn;
  while (angle < 0) angle += turn;
  return angle;
}

}  // namespace

// The angles TransformObject leaves alone, from the whole placement: a mirror reverses their sense.
void CorrectAngles(CObj* o, const CTransform& t) {
  const double a = t.GetAngle();
  const bool mirrored = t.GetReflection() < 0;
  if (o->GetKind() == kKindEllipse) {
    auto* e = static_cast<CEllipse*>(o);
    // An ellipse looks the same after half a turn, hence 180. For a placement angle of 90 and a
    // rotation of 30, the result is 120, or 60 when mirrored.
    const double r = Reduced(mirrored ? a - e->GetRotation() : e->GetRotation() + a, 180.0);
    e->SetParameters(e->GetEdgeCount(), e->GetRadiusA(), e->GetRadiusB(), e->GetCentre(), r);
    e->RebuildOutline();
  } else if (o->GetKind() == kKindCircle) {
    auto* c = static_cast<CCircle*>(o);
    // A full circle looks the same at any angle, so only arcs need their angles changed.
    if (!c->IsArc()) return;
    double s = c->GetStartAngle() + a, e = c->GetEndAngle() + a;
    if (mirrored) {
      // A mirror also swaps the roles of the two ends, so the start comes from the old end. An arc
      // from 10 to 50 under a mirrored placement at 90 becomes 40 to 80, still a sweep of 40 from
      // start to end.
      s = a - c->GetEndAngle();
      e = a - c->GetStartAngle();
    }
    c->SetParameters(c->GetEdgeCount(), c->GetInnerRadius(), c->GetOuterRadius(), c->GetCentre(), Reduced(s, 360.0),
                     Reduced(e, 360.0));
    c->Polygonise();
  }
}

// Each instance counts as one plus the ways down from its cell, and an array's elements are not
// multiplied in. RunFlatten uses the figure only to choose how fast its work list grows.
int64_t CCellDoc::CountInstancesDeep(const CObjArray& objects) {
  HierarchyCounts counts;
  int64_t n = 0;
  for (const CObj* o : objects)
    if (o && o->GetKind() == kKindInstance)
      n = SaturatingAdd(n, SaturatingAdd(1, counts.Paths(PlacedCell(static_cast<const CInstance&>(*o)))));
  return n;
}

// Makes the contents of one instance, one level deep. A single instance yields a placed copy of
// each object in its cell; an array yields only single instances, which need another explosion to
// reach their contents. Made instances go to `out` when it is given, everything else into the edit
// cell. The instance itself is neither detached nor deleted here; that is left to the caller, as
// is the check for cells that contain the edit cell.
int CCellDoc::ExplodeInstance(CInstance* instance, int record, CObjArray* out) {
  CCell* cell = edit_;
  if (!cell || !instance) return 0;
  CCell* placed = PlacedCell(*instance);
  if (!placed || placed->CountObjects() == 0) return 0;
  // The placement is copied by value; an instance without a transform gets a default one.
  const CTransform placement = instance->GetTransform() ? *instance->GetTransform() : CTransform();
  auto keep = [&](CObj* o) {
    if (out && o->GetKind() == kKindInstance) {
      out->Add(o);
      return;
    }
    AddMadeObject(cell, o, record);
  };
  if (!instance->IsArray()) {
    CFreshGroups groups(cell);
    for (const CObj* source : placed->Objects()) {
      if (!source) continue;
      std::unique_ptr<CObj> copy(source->Clone());
      if (!copy) continue;
      if (copy->GetKind() == kKindBox) {
        // A rectangle is carried as a polygon, so that any placement can turn it.
        const Rect b = copy->GetBox();
        auto polygon = std::make_unique<CBoundary>();
        // The first corner is repeated at the end to close the outline, so four corners make five
        // points.
        const Point corners[5] = {{b.left, b.top}, {b.right, b.top}, {b.right, b.bottom}, {b.left, b.bottom}, {b.left, b.top}};
        polygon->SetVertices(corners, 5);
        polygon->SetKind(kKindBoundary);
        // The polygon is a new object, so what the clone carried has to be handed over before the
        // assignment below destroys the clone.
        polygon->SetDatatype(copy->GetDatatype());
        polygon->SetLayer(copy->GetLayer());
        polygon->SetGroup(copy->GetGroup());
        polygon->SetProperties(copy->CopyProperties(copy->GetProperties()));
        copy = std::move(polygon);
      }
      copy->SetSelected(0);
      copy->SetId(-1);
      groups.Regroup(copy.get());
      // The order matters: CorrectAngles rebuilds circles and ellipses around the centre they have
      // by then, which TransformObject has already moved.
      TransformObject(copy.get(), &placement);
      CorrectAngles(copy.get(), placement);
      keep(copy.release());
    }
    return 1;
  }
  const Rect& box = placed->GetBox();
  for (int32_t i = 0; i < instance->GetRows(); ++i)
    for (int32_t j = 0; j < instance->GetColumns(); ++j) {
      CTransform element = placement;
      if (i || j) {
        // The element's step is composed with the placement, not simply added to its offset. With
        // column spacing 100 and row spacing 50, the element at row 1, column 2 has the shift
        // (200, 50). The products are formed in 64 bits and clamped, so a large array cannot wrap
        // round.
        CTransform shift;
        shift.Set(0, 1, 1, SaturateToInt32(int64_t(j) * instance->GetColumnSpacing()),
                  SaturateToInt32(int64_t(i) * instance->GetRowSpacing()));
        element = CTransform::Compose(placement, shift);
      }
      std::unique_ptr<CObj> copy(instance->Clone());
      auto* single = static_cast<CInstance*>(copy.get());
      if (!single) continue;
      single->SetColumns(1);
      single->SetRows(1);
      // With one column and one row the old spacing has no meaning, so it is reset to the width
      // and height of the placed cell's box.
      single->SetColumnSpacing(SaturateToInt32(int64_t(box.right) - box.left));
      single->SetRowSpacing(SaturateToInt32(int64_t(box.top) - box.bottom));
      single->SetGroup(0);
      single->SetSelected(0);
      single->SetId(-1);
      single->SetTransform(new CTransform(element));
      // The box depends on the counts, spacing and transform set above, so it is recomputed after
      // them.
      single->RecalcBox();
      keep(copy.release());
    }
  return 1;
}

// Runs the three flatten commands: mode 0 goes one level, 1 all levels, 2 as many as `top` and
// `level` ask for. The order is to gather the instances, size the result, ask about undo, take the
// instances out, explode them and then refresh the dependents. 0 means that nothing was flattened;
// 1 is also returned when the user cancels the question.
int CCellDoc::RunFlatten(int mode, int top, int level) {
  static const char* const kNoInstance = "ERROR>  You must select at least one instance.\r\n";
  CProject* project = DocProject();
  CCell* cell = edit_;
  if (!cell || !project) return 0;
  if (cell->HasFlags(kCellSwapped) && !cell->Load()) return 0;
  platform::WaitCursor wait;
  const Rect box_before = cell->GetBox();
  CObjArray selected;
  // The run works from a copy, because the cell's own selection is cleared and rebuilt further
  // down.
  std::as_const(*cell).Selection().CopyTo(&selected);
  if (selected.GetSize() == 0) {
    platform::LogText(platform::kLogError, kNoInstance);
    return 0;
  }
  std::vector<CInstance*> work;
  for (CObj* o : selected)
    if (o->GetKind() == kKindInstance) work.push_back(static_cast<CInstance*>(o));
  if (work.empty()) {
    platform::LogText(platform::kLogError, kNoInstance);
    return 0;
  }
  // EnhancedFlatten: the passes each instance needs; one that needs none is only deselected.
  std::unordered_map<const CInstance*, int> passes;
  if (mode == 2) {
    std::vector<CInstance*> kept;
    for (CInstance* i : work) {
      CCell* placed = PlacedCell(*i);
      // v is the index of the last pass, so v + 1 passes run. From the top, level 3 gives v = 2
      // and three passes. From the bottom, a cell with ComputeLevel 3 and level 1 also gives 2. An
      // array gets one more, because its first pass only splits it into single instances.
      int v = top ? level - 1 : (placed ? placed->ComputeLevel() : 0) - level;
      if (i->IsArray()) ++v;
      if (v < 0) {
        i->SetSelected(0);
        cell->RemoveFromSelection(i);
        if (view_) InvalidateWorldRect(view_->EditToTop().MapRect(i->GetBox()));
        continue;
      }
      passes[i] = v;
      kept.push_back(i);
    }
    work.swap(kept);
    if (work.empty()) return 0;
  }
  // What the run would make, before anything changes.
  HierarchyCounts counts;
  int64_t made = 0;
  for (const CInstance* i : work) {
    // Mode 0 makes one object per array element, or one per object of the cell for a single
    // instance. The other modes use the full depth: a 3 by 2 array of a cell with 10 leaves counts
    // 60. Mode 2 is counted this way even when it will stop sooner.
    const int64_t n = mode == 0 ? (i->IsArray() ? Elements(*i) : [&] {
      CCell* c = PlacedCell(*i);
      return c ? int64_t(c->CountObjects()) : int64_t(0);
    }())
                                : SaturatingMul(Elements(*i), counts.Leaves(PlacedCell(*i)));
    made = SaturatingAdd(made, n);
  }
  // Slots already in use are subtracted, so the new total still fits a 32-bit count.
  const int64_t room = int64_t(std::numeric_limits<int32_t>::max()) - cell->GetObjectSlots();
  if (made > room) {
    platform::LogText(platform::kLogError,
                      platform::StrFormat("ERROR>  Flattening would create %lld objects; a cell holds at most %d.\r\n",
                                          static_cast<long long>(made), std::numeric_limits<int32_t>::max()));
    return 0;
  }
  const CDocSettings* settings = DocFrame() ? DocFrame()->GetSettings() : nullptr;
  int record = 0;
  // The question is whether to disable recording, so No turns recording on and Yes leaves it off.
  // With no settings or an undo history of 0 it is not asked and nothing is recorded.
  if (settings && settings->undo_history > 0) {
    const int answer = platform::ShowMessageBox(
        platform::StrFormat("Exploding %d instances.\n\nRecording UNDO information for this operation can consume \n"
                            "large amount of memory and running time. Saving your current \nwork and disabling undo "
                            "history before continuing is recommended.\n\nDo you want to temporarily disable UNDO "
                            "information recording?",
                            int(work.size())),
        "", platform::MessageIcon::kQuestion, platform::MessageButtons::kYesNoCancel);
    if (answer == platform::IDCANCEL) return 1;
    record = answer == platform::IDNO ? 1 : 0;
  }
  // The non-instances stay selected in their order; the created objects are not selected.
  cell->Selection().Clear();
  for (CObj* o : selected)
    if (o->GetKind() != kKindInstance) cell->Selection().Add(o);
  if (record) {
    // The size passed for the step is an estimate, capped at 10000 so that a huge run does not ask
    // for it all at once.
    cell->UndoBeginStepWithView(EditViewRect(), 1, int(std::min<int64_t>(made + int64_t(work.size()), 10000)));
  } else if (CUndoChain* chain = cell->GetUndoChain()) {
    // Redo steps describe a state of the cell that this run is about to replace.
    chain->ClearRedo();
  }
  Rect dirty{0, 0, 0, 0};
  bool has_dirty = false;
  // The box is added to the dirty area before the object is detached. The id is still read from
  // the instance afterwards, for its undo record.
  auto take_out = [&](CInstance* i) {
    i->SetSelected(0);
    if (has_dirty)
      RectExpand(dirty, i->GetBox());
    else
      dirty = i->GetBox(), has_dirty = true;
    cell->DetachObject(i->GetId());
  };
  std::unordered_set<std::string> warned;
  // An instance of a cell that holds the edit cell would be flattened forever: it stays an instance.
  auto cyclic = [&](CInstance* i) {
    // An instance whose cell cannot be found or loaded does not count as cyclic. `warned` limits
    // the message to one per cell name, however many instances of it turn up.
    CCell* placed = PlacedCell(*i);
    if (!placed || (placed != cell && !placed->References(cell))) return false;
    if (warned.insert(i->GetCellName()).second)
      platform::LogText(platform::kLogWarning,
                        platform::StrFormat("WARNING>  Instance of '%s' kept: the cell contains the edited cell.\r\n",
                                            i->GetCellName().c_str()));
    return true;
  };
  // Takes over the instance: it ends up in the cell or is deleted. The undo record comes after
  // AddObject because the id is -1 until then.
  auto keep_instance = [&](CInstance* i) {
    i->SetId(-1);
    i->SetSelected(0);
    if (!cell->AddObject(i, 1)) {
      delete i;
      return;
    }
    if (record) cell->UndoRecord(UNDO_ADDED, i->GetId(), nullptr, 0, 0);
  };
  // Instances of cells that hold the edit cell stay where they are (and selected).
  {
    std::vector<CInstance*> flat;
    for (CInstance* i : work)
      if (cyclic(i))
        cell->Selection().Add(i);
      else
        flat.push_back(i);
    work.swap(flat);
  }
  // Taken out and recorded first; the undo step keeps each alive while it is exploded. Without
  // recording each is deleted after its explosion.
  for (CInstance* i : work) {
    take_out(i);
    if (record) cell->UndoRecord(UNDO_REMOVED, i->GetId(), i, 0, 0);
  }
  // An original belongs to its undo record when recording is on, so it must not be deleted here.
  // Instances made during the run were never in the cell and have no record, so they are deleted
  // as soon as they are exploded.
  auto done_with = [&](CInstance* i, bool original) {
    if (!original || !record) delete i;
  };
  if (mode == 0) {
    for (CInstance* i : work) {
      ExplodeInstance(i, record, nullptr);
      done_with(i, true);
    }
  } else if (mode == 1) {
    CObjArray list;
    list.SetGrowBy(int(std::clamp<int64_t>(CountInstancesDeep(selected), 16, 1 << 20)));
    for (CInstance* i : work) list.Add(i);
    const int originals = list.GetSize();
    // The list grows while it is walked, so the size is read again on each turn and items are
    // fetched by index. With two originals, instances made by the first land from index 2 on and
    // are reached later. Only those need the cyclic test, as the originals were filtered above.
    for (int k = 0; k < list.GetSize(); ++k) {
      auto* item = static_cast<CInstance*>(list.GetAt(k));
      if (k >= originals && cyclic(item)) {
        keep_instance(item);
        continue;
      }
      ExplodeInstance(item, record, &list);
      done_with(item, k < originals);
    }
  } else {
    for (CInstance* first : work) {
      int v = passes[first];
      CObjArray list;
      list.Add(first);
      for (int k = 0; k <= v; ++k) {
        CObjArray items;
        // Moving the items out leaves `list` empty, ready to collect the instances for the next
        // pass.
        items.SetData(list.TakeData());
        // The extra pass for a first instance that is an array is already in v, so it must not be
        // added again.
        bool grown = k == 0 && first->IsArray();
        for (CObj* o : items) {
          auto* d = static_cast<CInstance*>(o);
          // An array uses up a pass just to be split, so meeting one extends the run, at most once
          // per pass. If v is 1 and pass 1 meets an array, v becomes 2: its elements go to `list`
          // and are exploded in pass 2.
          if (d->IsArray() && !grown) {
            ++v;
            grown = true;
          }
          if (d != first && cyclic(d)) {
            keep_instance(d);
            continue;
          }
          // On the last pass `out` is null, so the instances it makes go straight into the cell
          // and stay there.
          ExplodeInstance(d, record, k < v ? &list : nullptr);
          done_with(d, d == first);
        }
      }
      // What the last pass did not take in stays as instances.
      for (CObj* o : list) keep_instance(static_cast<CInstance*>(o));
    }
  }
  cell->SetModified(1);
  SetModifiedMark(1);
  // The exploded instances are gone and those of deeper cells may have come in, so the cell's
  // links to its children are renewed.
  project->RelinkChildren(cell);
  if (has_dirty && view_) InvalidateWorldRect(view_->EditToTop().MapRect(dirty));
  // Dependents are refreshed only when the cell's extent changed, but they are redrawn in either
  // case because the contents did.
  if (!(cell->GetBox() == box_before)) cell->RefreshDependents();
  cell->RedrawDependents();
  if (cell != top_) cell->SetChangedMark(1);
  latest_command = mode == 0 ? "Flatten" : mode == 1 ? "FlattenAll"
                                                     : platform::StrFormat("EnhancedFlatten %s %d", top ? "TopFlatten" : "BottomKeep", level);
  return 1;
}

int CCellDoc::Flatten() { return RunFlatten(0, 0, 0); }
int CCellDoc::FlattenAll() { return RunFlatten(1, 0, 0); }
// A negative level is treated as 0.
int CCellDoc::EnhancedFlatten(int top, int level) { return RunFlatten(2, top, level < 0 ? 0 : level); }
