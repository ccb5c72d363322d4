// LayerOperation: all shapes of one layer of the edit cell combined with all shapes of a second by AND,
// OR, MINUS or XOR, the result added as new rectangles and polygons on a third layer; the sources of
// each layer kept or deleted as asked. One undo step.

#include <memory>
#include <utility>

#include "editor/database/bool_adapters.h"
#include "editor/database/cell.h"
#include "editor/database/undo_chain.h"
#include "editor/document/cell_doc.h"
#include "editor/document/cell_operation.h"
#include "editor/document/doc_engines.h"
#include "geometry/bool_edge_list.h"
#include "platform/base/prompts.h"
#include "platform/base/text.h"

bool CCellDoc::LayerOperation(const LayerOperationArgs& args) {
  CCell* cell = edit_;
  if (!cell || !cell->GetUndoChain()) return false;
  platform::WaitCursor wait;
  if (cell->HasFlags(kCellSwapped) && !cell->Load()) return false;
  const Rect box_before = cell->GetBox();
  if (!view_) return false;
  std::vector<const CObj*> a, b;
  std::vector<uint8_t> taken(size_t(cell->GetNextObjectId()) / 8 + 1, 0);
  a.reserve(size_t(cell->CountObjects()));
  CCellOperation::GatherLayer(&a, cell->GetLayerTree(args.layer_a), &taken);
  // One layer against itself: B is the same objects (AND and OR give A merged, MINUS and XOR nothing).
  if (args.layer_b == args.layer_a)
    b = a;
  else
    CCellOperation::GatherLayer(&b, cell->GetLayerTree(args.layer_b), &taken);

  BooleanOperator& engine = ReusedOperator();
  KeptBuildLists lists;
  std::vector<ApartObject>& apart = lists.Apart();
  ApartScope building(engine, &apart);
  BoolEdgeList edges;
  edges.ReserveHint(int(4 * (a.size() + b.size())));
  CBoolOutlines& la = lists.Outlines(0);
  CBoolOutlines& lb = lists.Outlines(1);
  la.Assign(a);
  lb.Assign(b);
  const std::string op = platform::ToUpperAscii(args.operation);
  bool result = true;
  if (op == "AND") {
    engine.AndLists(la.List(), lb.List(), edges, true);  // built by BuildSeparated
  } else if (op == "OR") {
    result = engine.OrLists(la.List(), lb.List(), edges, true) != 0;  // built by BuildSeparated
  } else if (op == "MINUS") {
    engine.Subtract(la.List(), lb.List(), edges, true);
  } else if (op == "XOR") {
    result = engine.XorLists(la.List(), lb.List(), edges, true) != 0;
  } else {
    result = false;
  }
  if (!result) return false;
  std::vector<BuiltObject>& built = lists.Built();
  ReserveBuilt(built, edges, apart.size());
  ReusedBuilder().BuildSeparated(edges, built, args.output, 0, &apart);

  cell->UndoBeginStepWithView(EditViewRect(), 1, cell->CountObjects());
  Rect area{0, 0, 0, 0};
  bool has_area = false;
  const auto grow = [&](const Rect& r) {
    if (!has_area)
      area = r;
    else
      RectExpand(area, r);
    has_area = true;
  };
  Rect removed{0, 0, 0, 0};
  bool any_removed = false;
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 0 ? args.keep_a : args.keep_b) continue;
    for (const CObj* o : pass == 0 ? a : b) {
      const int32_t id = o->GetId();
      CObj* gone = cell->DetachObject(id);
      if (!gone) continue;
      if (!any_removed)
        removed = gone->GetBox();
      else
        RectExpand(removed, gone->GetBox());
      any_removed = true;
      grow(gone->GetBox());
      QueueRtDrcObject(id);
      cell->UndoRecord(UNDO_REMOVED, id, gone, 0, 0);
    }
  }
  for (const BuiltObject& bo : built) {
    CObj* o = NewObjectFromBuilt(bo);
    if (!o) continue;
    o->SetId(-1);
    if (!cell->AddObject(o, 1)) {
      delete o;
      continue;
    }
    grow(o->GetBox());
    cell->UndoRecord(UNDO_ADDED, o->GetId(), nullptr, 0, 0);
  }
  // Deleted sources may have held the box's sides.
  if (any_removed) cell->UpdateBox(nullptr, &removed);
  // A cell left without objects keeps the zero box, as every edit leaves it.
  if (cell->GetBox().left > cell->GetBox().right || cell->GetBox().bottom > cell->GetBox().top)
    cell->SetBox(Rect{0, 0, 0, 0});
  SetModifiedMark(1);
  if (has_area) {
    InvalidateWorldRect(view_->EditToTop().MapRect(area));
    QueueRtDrcArea(area);
  }
  if (!(cell->GetBox() == box_before)) cell->RefreshDependents();
  cell->RedrawDependents();
  if (cell != top_) cell->SetChangedMark(1);
  latest_command = "LayerOperation";
  return true;
}
