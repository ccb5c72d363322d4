/*
 * Sorts each object of a list against the window by its box: left alone, moved whole or cut. Paths
 * go to the centre-line cutter, the other shapes through two boolean runs, an intersection for the
 * moving pieces and a difference for the fixed ones. A shape's pieces gather in local lists and
 * reach the caller's only after both runs succeed. A failure empties the caller's lists and ends
 * the walk, while a refused hole skips just its object.
 */
#include "editor/document/cut_move_records.h"

#include "editor/database/bool_adapters.h"
#include "editor/database/box.h"
#include "editor/database/instance.h"
#include "editor/database/label.h"
#include "editor/database/path.h"
#include "editor/document/path_cuts.h"
#include "editor/document/doc_services.h"
#include "geometry/boolean_engine.h"
#include "geometry/polygon_builder.h"
#include "platform/base/log.h"

namespace {

bool Meets(const Rect& a, const Rect& b) {
  return a.left <= b.right && b.left <= a.right && a.bottom <= b.top && b.bottom <= a.top;
}

bool Inside(const Rect& a, const Rect& w) {
  return a.left >= w.left && a.right <= w.right && a.bottom >= w.bottom && a.top <= w.top;
}

enum class Cut { kDone, kHole, kAndFailed, kMinusFailed };

// The built pieces of one boolean result on the object's layer, datatype and group, id -1.
void AppendPieces(BoolEdgeList& edges, const CObj& source, bool selected, std::vector<CObjPtr>* out) {
  std::vector<BuiltObject> built;
  PolygonBuilder builder;
  builder.Build(edges, built, source.GetLayer(), source.GetGroup());
  for (BuiltObject& b : built) {
    // Build receives the layer and group but not the datatype, so it is set here before the object
    // is made.
    b.datatype = source.GetDatatype();
    CObj* piece = NewObjectFromBuilt(b);
    if (!piece) continue;
    piece->SetId(-1);
    piece->SetSelected(selected ? 1 : 0);
    piece->RecalcBox();
    out->emplace_back(piece);
  }
}

// The window must be added last, because SubtractLast takes the last operand away from the rest.
// On kHole or kMinusFailed `inside` may already hold pieces, so the caller has to discard both
// lists.
Cut CutShape(const CObj& o, const CObj& cut_box, bool allow_hole, std::vector<CObjPtr>* inside,
             std::vector<CObjPtr>* outside) {
  CBoolOutlines operands;
  operands.Add(&o);
  operands.Add(&cut_box);
  BooleanOperator op;
  op.SetPostMode(allow_hole ? 0 : 3);
  BoolEdgeList edges;
  if (!op.AndAll(operands.List(), edges)) return Cut::kAndFailed;
  if (op.HoleFound()) return Cut::kHole;
  AppendPieces(edges, o, true, inside);
  BoolEdgeList rest;
  // The intersection runs in its own post mode: the hole detection is set again for the difference.
  op.SetPostMode(allow_hole ? 0 : 3);
  if (!op.SubtractLast(operands.List(), rest)) return Cut::kMinusFailed;
  // A window wholly inside a shape shows its hole only here: a box 0..100 cut by 40..60 gives a
  // plain box for the intersection and a ring for the difference.
  if (op.HoleFound()) return Cut::kHole;
  AppendPieces(rest, o, false, outside);
  return Cut::kDone;
}

int Fail(CCutMoveLists* lists, const char* message) {
  platform::LogText(platform::kLogError, message);
  // Clearing deletes the pieces already made for earlier objects; the cell's own objects are only
  // pointed to and stay.
  lists->Clear();
  return kCutFailed;
}

}  // namespace

int CollectCutAndMove(const std::vector<CObj*>& objects, const Rect& window, const CCutOptions& options,
                      const CDocLayerPane* layers, CCutMoveLists* lists) {
  static const char kLayer[] = "ERROR>  There are an invisible layer or unselectable layer.\r\n";
  lists->Clear();
  CBox cut_box(window);
  for (CObj* o : objects) {
    if (!o) continue;
    const uint8_t kind = o->GetKind();
    const bool open = !layers || layers->IsLayerSelectable(o->GetLayer());
    if (kind == kKindText || kind == kKindInstance) {
      if (kind == kKindText && !open) return Fail(lists, kLayer);
      const int hit = kind == kKindText ? static_cast<const CText*>(o)->HitOrigin(window)
                                        : static_cast<const CInstance*>(o)->HitOrigin(window);
      if (hit) lists->whole_objects.push_back(o);
      continue;
    }
    if (kind != kKindBox && kind != kKindBoundary && kind != kKindCircle && kind != kKindEllipse && kind != kKindPath)
      continue;
    // Checked before the window test, so a shape on a closed layer stops the cut even when it lies
    // far from the window.
    if (!open) return Fail(lists, kLayer);
    const Rect& box = o->GetBox();
    if (!Meets(box, window)) continue;
    // A box equal to the window is cut: its one moving piece replaces it as a new object.
    if (Inside(box, window) && box != window) {
      lists->whole_objects.push_back(o);
      continue;
    }
    if (kind == kKindPath) {
      // Paths are cut along their centre line: the inside pieces (selected) move, the others stay.
      std::vector<CPath*> cut;
      if (!PathCutoutRect(*static_cast<const CPath*>(o), window, &cut))
        return Fail(lists, "ERROR>  Cut Path operation failed.\r\n");
      // The selected flag on each piece decides its list, which takes over ownership.
      for (CPath* p : cut) (p->GetSelected() ? lists->moving_pieces : lists->fixed_pieces).emplace_back(p);
      if (!options.keep_sources) lists->cut_objects.push_back(o);
      continue;
    }
    std::vector<CObjPtr> inside, outside;
    switch (CutShape(*o, cut_box, options.allow_hole, &inside, &outside)) {
      case Cut::kAndFailed:
        return Fail(lists, "ERROR>  Boolean And operation failed.\r\n");
      case Cut::kMinusFailed:
        return Fail(lists, "ERROR>  Boolean Minus operation failed.\r\n");
      case Cut::kHole:
        platform::LogText(platform::kLogWarning, "WARNING>  A Hole is not allowed.\r\n");
        // This continues the object loop, not the switch: the local lists are dropped and the
        // object enters no list.
        continue;
      case Cut::kDone:
        break;
    }
    for (CObjPtr& p : inside) lists->moving_pieces.push_back(std::move(p));
    for (CObjPtr& p : outside) lists->fixed_pieces.push_back(std::move(p));
    if (!options.keep_sources) lists->cut_objects.push_back(o);
  }
  return lists->Empty() ? kCutNothing : kCutCollected;
}
