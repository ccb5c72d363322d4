// The selection combined with a rectangle or polygon the user gives: the union of one object with it
// (AddRectangle, AddPoly), and the cuts of every selected object by it (Subtract..., Intersect...,
// Cutout...), plus the two touch tests those commands and cut-and-move run first.
//
// A run decides for every selected object what becomes of it (kept, removed, deselected, replaced by
// pieces) before it changes anything, so a failure of the engine part-way leaves the cell as it was;
// then one undo step removes, adds and re-selects. An untouched object costs one box test; the engine
// runs only for objects that cross the shape's outline. Paths are cut along their centre line.

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include "editor/database/bool_adapters.h"
#include "editor/database/boundary.h"
#include "editor/database/box.h"
#include "editor/database/cell.h"
#include "editor/database/instance.h"
#include "editor/database/label.h"
#include "editor/database/path.h"
#include "editor/database/project.h"
#include "editor/database/rect_relations.h"
#include "editor/database/undo_chain.h"
#include "editor/document/cell_doc.h"
#include "editor/document/doc_engines.h"
#include "editor/document/path_cuts.h"
#include "geometry/bool_edge_list.h"
#include "geometry/planar.h"
#include "platform/base/log.h"
#include "platform/base/prompts.h"

namespace {

void Error(const char* text) { platform::LogText(platform::kLogError, text); }

// The comparisons include equality, so boxes that share just an edge or a corner meet. A box
// spanning x 0..10 meets one spanning 10..20 at the same height, because 10 <= 10 holds.
bool BoxesMeet(const Rect& a, const Rect& b) {
  return a.left <= b.right && b.left <= a.right && a.bottom <= b.top && b.bottom <= a.top;
}

// The kinds that CutByShape passes to the boolean engine. Labels, instances and paths are decided
// before this test, and an object of a further kind keeps its starting fate, kFateKeep.
bool IsShapeKind(int kind) {
  return kind == kKindBox || kind == kKindBoundary || kind == kKindCircle || kind == kKindEllipse;
}

// A hole is told apart from a failure because CutByShape answers them differently: a failure
// abandons the whole run, while a hole leaves that one object as it was and the run goes on.
enum EngineResult { kEngineDone, kEngineFailed, kEngineHole };

// The pieces of object AND operand, or object MINUS operand, on the object's layer: rectangles or
// polygons with datatype 0, no group or properties, id -1, selected or not.
EngineResult EnginePieces(bool minus, const CObj& object, const CObj& operand, int post_mode, uint8_t selected,
                          std::vector<CObj*>* out) {
  BooleanOperator& engine = ReusedOperator();
  PostModeScope scope(engine, post_mode);
  CBoolOutlines outlines;
  outlines.Add(&object);
  // The operand must be added second. SubtractLast takes the last outline away, so swapping the
  // two calls would compute operand MINUS object.
  outlines.Add(&operand);
  BoolEdgeList edges;
  const int done = minus ? engine.SubtractLast(outlines.List(), edges) : engine.AndAll(outlines.List(), edges);
  if (!done) return kEngineFailed;
  // Both early returns come before anything is appended to `out`. What an earlier call put there
  // stays, and the caller has to free it.
  if (minus && engine.HoleFound()) return kEngineHole;
  std::vector<BuiltObject> built;
  // kEngineDone can come with no pieces at all, when the result is empty. The caller then replaces
  // the object by nothing, which removes it.
  ReusedBuilder().Build(edges, built, object.GetLayer(), 0);
  for (const BuiltObject& b : built) {
    CObj* piece = NewObjectFromBuilt(b);
    if (!piece) continue;
    piece->SetId(-1);
    piece->SetGroup(0);
    piece->SetDatatype(0);
    piece->SetSelected(selected);
    piece->RecalcBox();
    out->push_back(piece);
  }
  return kEngineDone;
}

// The closed five-point outline of a box.
std::vector<Point> BoxOutline(const Rect& b) {
  return {{b.left, b.bottom}, {b.right, b.bottom}, {b.right, b.top}, {b.left, b.top}, {b.left, b.bottom}};
}

// What becomes of one selected object.
enum Fate {
  kFateKeep,      // re-selected unchanged
  kFateRemove,    // taken out (keep source: deselected and left)
  kFateDeselect,  // left in the cell, deselected
  kFateReplace,   // replaced by its pieces (keep source: deselected and left beside them)
  kFateCopy,      // cutout under keep source: deselected, an unselected copy added
};

}  // namespace

// Returns 1 at the first selected object the rectangle touches. Boxes, labels and instances are
// judged by their box, boundaries, circles and ellipses by their outline, and paths by their
// centre line without regard to width.
int CCellDoc::RectTouchesSelection(const Rect& r) const {
  if (!edit_) return 0;
  for (const CObj* o : std::as_const(*edit_).Selection()) {
    if (!o) continue;
    switch (o->GetKind()) {
      case kKindBox:
      case kKindText:
      case kKindInstance:
        if (BoxesMeet(o->GetBox(), r)) return 1;
        break;
      case kKindBoundary:
      case kKindCircle:
      case kKindEllipse:
        if (RectTouchesObject(r, dynamic_cast<const CBoundary*>(o))) return 1;
        break;
      case kKindPath: {
        const auto* path = dynamic_cast<const CPath*>(o);
        if (!path || path->GetVertexCount() == 0) break;
        // The vertices are tested before the segments because a path lying wholly inside the
        // rectangle crosses none of its sides. The segment test below then finds a path that
        // passes right through with no vertex inside.
        for (const Point& p : path->GetCentre())
          if (PointInRect(r, p.x, p.y)) return 1;
        const std::vector<Point>& c = path->GetCentre();
        const Point sides[4][2] = {{{r.left, r.top}, {r.right, r.top}},
                                   {{r.right, r.top}, {r.right, r.bottom}},
                                   {{r.right, r.bottom}, {r.left, r.bottom}},
                                   {{r.left, r.bottom}, {r.left, r.top}}};
        for (size_t i = 0; i + 1 < c.size(); ++i)
          for (const auto& s : sides)
            if (IntersectSegments(c[i].x, c[i].y, c[i + 1].x, c[i + 1].y, s[0].x, s[0].y, s[1].x, s[1].y, nullptr, 1))
              return 1;
        break;
      }
      default: break;
    }
  }
  return 0;
}

// Builds a temporary boundary from the caller's points and returns 1 at the first selected object
// it touches. The guard on n also protects front() and back(), which need at least one point.
int CCellDoc::PolygonTouchesSelection(const Point* points, int n) const {
  if (!edit_ || !points || n < 1) return 0;
  CBoundary polygon;
  polygon.SetKind(kKindBoundary);
  std::vector<Point> ring(points, points + n);
  // The ring is closed by repeating its first point, unless the caller already did. Three points
  // a, b, c become a, b, c, a, so m is 4 and the side loop below runs k = 0..2, one pass for each
  // of the three sides.
  if (!(ring.front() == ring.back())) ring.push_back(ring.front());
  polygon.SetVertices(ring.data(), int(ring.size()));
  polygon.RecalcBox();
  const int m = int(ring.size());
  for (const CObj* o : std::as_const(*edit_).Selection()) {
    if (!o) continue;
    switch (o->GetKind()) {
      case kKindBox:
      case kKindText:
      case kKindInstance:
        // The roles are swapped here: the object supplies the rectangle and the user's polygon is
        // the shape tested against it.
        if (RectTouchesObject(o->GetBox(), &polygon)) return 1;
        break;
      case kKindBoundary:
      case kKindCircle:
      case kKindEllipse:
        if (const auto* b = dynamic_cast<const CBoundary*>(o))
          if (polygon.TouchesBoundary(b)) return 1;
        break;
      case kKindPath: {
        const auto* path = dynamic_cast<const CPath*>(o);
        if (!path) break;
        const std::vector<Point>& c = path->GetCentre();
        // The first vertex needs no point test of its own. If it lies inside the polygon and the
        // next one does not, the segment between them crosses a side; if the next one is inside as
        // well, that one is found.
        for (size_t i = 1; i < c.size(); ++i) {
          if (polygon.ContainsPoint(c[i].x, c[i].y)) return 1;
          for (int k = 0; k + 1 < m; ++k)
            if (IntersectSegments(c[i - 1].x, c[i - 1].y, c[i].x, c[i].y, ring[size_t(k)].x, ring[size_t(k)].y,
                                  ring[size_t(k) + 1].x, ring[size_t(k) + 1].y, nullptr, 1))
              return 1;
        }
        break;
      }
      default: break;
    }
  }
  return 0;
}

// Expects edit_ to be set and loaded, which RectangleOperation and PolygonOperation see to. Every
// refusal returns before the selection is cleared, so a refused union leaves cell, selection and
// undo chain as they were.
int CCellDoc::UniteWithShape(const CObj& operand, bool polygon_form, const char* word) {
  CCell* cell = edit_;
  CObjArray work;
  std::as_const(*cell).Selection().CopyTo(&work);
  const auto refuse = [&](const char* text) {
    Error(text);
    return 0;
  };
  if (work.GetSize() != 1) return refuse("ERROR>  Only a single Object must be selected.\r\n");
  CObj* object = work.GetAt(0);
  bool meets = false;
  if (!polygon_form) {
    const Rect& r = operand.GetBox();
    meets = BoxesMeet(object->GetBox(), r);
    if (meets && object->GetKind() != kKindBox)
      meets = RectTouchesObject(r, dynamic_cast<const CBoundary*>(object)) != 0;
  } else {
    // Only the object's box is compared here. PolygonOperation has already run the finer test on
    // the outline through PolygonTouchesSelection.
    meets = RectTouchesObject(object->GetBox(), dynamic_cast<const CBoundary*>(&operand)) != 0;
  }
  if (!meets)
    return refuse(polygon_form ? "ERROR>  Polygon does not overlap with selected object.\r\n"
                               : "ERROR>  Rectangle does not overlap with selected object.\r\n");
  BoolEdgeList edges;
  {
    CBoolOutlines outlines;
    outlines.Add(object);
    outlines.Add(&operand);
    if (!ReusedOperator().MergeObjects(outlines.List(), edges)) return refuse("ERROR>  Boolean OR operation failed.\r\n");
  }
  std::vector<BuiltObject> built;
  ReusedBuilder().Build(edges, built, object->GetLayer(), 0);
  // A union that falls apart keeps every part: all of them replace the object, selected.
  std::vector<std::unique_ptr<CObj>> pieces;
  // The unique_ptrs own the pieces until each is released to the cell, so the refusal below and
  // any early exit free them.
  for (const BuiltObject& b : built)
    if (CObj* piece = NewObjectFromBuilt(b)) pieces.emplace_back(piece);
  if (pieces.empty()) return refuse("ERROR>  Boolean OR operation failed.\r\n");

  const CDocSettings* settings = DocFrame() ? DocFrame()->GetSettings() : nullptr;
  // Without a document frame or settings, keep source counts as off and the original is taken out.
  const bool keep = settings && settings->keep_source;
  // Remembered so that the end can tell whether the edit moved the cell's bounds.
  // RefreshDependents is called only when it did.
  const Rect box_before = cell->GetBox();
  // The area to redraw and recheck starts as the old object's box, copied before the object is
  // detached, and grows by the box of each piece added.
  Rect area = object->GetBox();
  cell->Selection().Clear();
  // The last argument counts the source and its pieces: a union that falls into two parts passes
  // 3.
  cell->UndoBeginStepWithView(EditViewRect(), 1, 1 + int(pieces.size()));
  const int32_t id = object->GetId();
  if (keep) {
    // Under keep source the original stays in the cell. Only its selection changes, and that is
    // recorded so that undo can restore it.
    object->SetSelected(0);
    CObjArray deselected;
    deselected.Add(object);
    cell->UndoRecordObjects(UNDO_DESELECTED, &deselected);
  } else if (CObj* gone = cell->DetachObject(id)) {
    QueueRtDrcObject(id);
    // The detached object is handed to the undo record and must not be deleted here, since undo
    // needs it to bring the object back.
    cell->UndoRecord(UNDO_REMOVED, id, gone, 0, 0);
  }
  for (auto& piece : pieces) {
    piece->SetSelected(1);
    piece->SetId(-1);
    // Ownership leaves the unique_ptr before AddObject, so a piece the cell does not accept has to
    // be deleted by hand.
    CObj* p = piece.release();
    if (!cell->AddObject(p, 1)) {
      delete p;
      continue;
    }
    // The id is read after AddObject because the piece went in with -1. Recording earlier would
    // leave undo without the id of the object to take out.
    cell->UndoRecord(UNDO_ADDED, p->GetId(), nullptr, 0, 0);
    RectExpand(area, p->GetBox());
  }
  if (!keep) cell->UpdateBox(nullptr, &area);
  SetModifiedMark(1);
  InvalidateWorldRect(view_ ? view_->EditToTop().MapRect(area) : area);
  QueueRtDrcArea(area);
  if (!(cell->GetBox() == box_before)) cell->RefreshDependents();
  cell->RedrawDependents();
  if (cell != top_) cell->SetChangedMark(1);
  latest_command = word;
  return 1;
}

// Works in two phases: the loop gives each selected object a fate and collects new pieces, then
// the commit applies them in one undo step. When `polygon` is null, `rect` must not be, as it is
// dereferenced. Returns 1 also when the run ends normally with nothing changed, and 0 when it was
// abandoned.
int CCellDoc::CutByShape(int op, const Rect* rect, const CBoundary* polygon, const char* word) {
  CCell* cell = edit_;
  const CDocSettings* settings = DocFrame() ? DocFrame()->GetSettings() : nullptr;
  const bool keep = settings && settings->keep_source;
  const int post_mode = settings && settings->allow_hole ? 0 : 3;
  const bool poly_form = polygon != nullptr;
  std::unique_ptr<CBox> rect_operand;
  if (!poly_form) {
    // The rectangle is wrapped in a box object so that the engine gets a CObj operand in both
    // forms. `operand` refers into this pointer, which therefore has to live until the function
    // ends.
    rect_operand = std::make_unique<CBox>(*rect);
    rect_operand->SetKind(kKindBox);
  }
  const CObj& operand = poly_form ? static_cast<const CObj&>(*polygon) : static_cast<const CObj&>(*rect_operand);
  const Point* poly_pts = poly_form ? polygon->GetVertices() : nullptr;
  const int poly_n = poly_form ? polygon->GetVertexCount() : 0;

  CObjArray work;
  work.SetGrowBy(std::max(16, std::as_const(*cell).Selection().GetSize()));
  std::as_const(*cell).Selection().CopyTo(&work);
  const Rect box_before = cell->GetBox();
  // The selection stays empty while the fates are decided. Any return from here up to the commit
  // has to go through `abandon`, which puts the objects back.
  cell->Selection().Clear();

  std::vector<Fate> fates(size_t(work.GetSize()), kFateKeep);
  std::vector<CObj*> pieces;
  Rect area{0, 0, 0, 0};
  // Marks whether `area` holds a real box yet. Expanding the initial zero rectangle instead would
  // drag the origin in: a lone object at 100..200 would give 0..200.
  bool has_area = false;
  const auto grow = [&](const Rect& r) {
    if (!has_area)
      area = r;
    else
      RectExpand(area, r);
    has_area = true;
  };
  bool touched_any = false, changed_any = false;
  // Frees the collected pieces, restores the selection and returns 0; a null text makes it silent.
  // This is enough to undo the first phase because no object has been altered yet. Pieces still in
  // a local list are not covered, so the loop deletes `made` itself before calling.
  const auto abandon = [&](const char* text) {
    for (CObj* p : pieces) delete p;
    for (CObj* o : work) cell->Selection().Add(o);
    if (text) Error(text);
    return 0;
  };
  // True when the object lies wholly inside the shape. For a rectangle the object's box decides,
  // since a rectangle that holds the box holds everything in it. A polygon needs the real outline:
  // for a path the one with its width, for labels and instances that of their box.
  const auto contains = [&](const CObj& o) -> bool {
    if (!poly_form) return CompareRect(*rect, o.GetBox()) == 1;
    const int kind = o.GetKind();
    if (kind == kKindPath) return dynamic_cast<const CPath&>(o).OutlineInsidePolygon(polygon) != 0;
    if (kind == kKindBox || kind == kKindText || kind == kKindInstance) {
      const std::vector<Point> outline = BoxOutline(o.GetBox());
      return PolygonInsidePolygon(poly_pts, poly_n, outline.data(), int(outline.size()));
    }
    const auto* b = dynamic_cast<const CBoundary*>(&o);
    return b && PolygonInsidePolygon(poly_pts, poly_n, b->GetVertices(), b->GetVertexCount());
  };
  // The fate of an object outside the shape. Minus leaves it, and removes it, and cutout separates
  // it from the selection: deselected, or under keep source also copied.
  const auto untouched = [&](size_t i) {
    fates[i] = op == kShapeMinus ? kFateKeep : op == kShapeAnd ? kFateRemove : keep ? kFateCopy : kFateDeselect;
    if (op != kShapeMinus) changed_any = true;
  };

  for (int idx = 0; idx < work.GetSize(); ++idx) {
    const size_t i = size_t(idx);
    CObj* o = work.GetAt(idx);
    // Every selected object's old box joins the area, touched or not, since its selected state or
    // its place in the cell may change.
    grow(o->GetBox());
    InvalidateCircleCentre(o, &area, 0);
    const int kind = o->GetKind();
    const bool touched = poly_form ? RectTouchesObject(o->GetBox(), polygon) != 0 : BoxesMeet(o->GetBox(), *rect);
    if (!touched) {
      untouched(i);
      continue;
    }
    touched_any = true;
    // Labels and instances cannot be cut, so each goes whole one way or the other. One that only
    // partly overlaps counts as outside.
    if (kind == kKindText || kind == kKindInstance) {
      bool inside;
      // Cutout judges a label by its origin, the other operations by its whole box. A label with
      // origin (5, 5) and a box reaching x = 20 stays selected in a cutout by the rectangle 0..10,
      // but an intersect by the same rectangle removes it.
      if (op == kShapeCutout && kind == kKindText) {
        const Point& at = static_cast<const CText*>(o)->GetOrigin();
        inside = poly_form ? PointInPolygon(poly_pts, poly_n, at.x, at.y) : PointInRect(*rect, at.x, at.y);
      } else {
        inside = contains(*o);
      }
      if (inside) {
        fates[i] = op == kShapeMinus ? kFateRemove : kFateKeep;
        changed_any = changed_any || op == kShapeMinus;
      } else {
        fates[i] = op == kShapeMinus ? kFateKeep : op == kShapeAnd ? kFateRemove : kFateDeselect;
        changed_any = changed_any || op != kShapeMinus;
      }
      continue;
    }
    if (kind == kKindPath) {
      const auto* path = dynamic_cast<const CPath*>(o);
      if (!path) continue;
      // A path wholly inside needs no cutting: minus removes it, the other two keep the original
      // object instead of an equal piece.
      if (contains(*o)) {
        fates[i] = op == kShapeMinus ? kFateRemove : kFateKeep;
        changed_any = changed_any || op == kShapeMinus;
        continue;
      }
      std::vector<CPath*> cut;
      bool ok;
      if (poly_form)
        ok = op == kShapeMinus ? PathMinusPolygon(*path, poly_pts, poly_n, &cut)
             : op == kShapeAnd ? PathAndPolygon(*path, poly_pts, poly_n, &cut)
                               : PathCutoutPolygon(*path, poly_pts, poly_n, &cut);
      else
        ok = op == kShapeMinus ? PathMinusRect(*path, *rect, &cut)
             : op == kShapeAnd ? PathAndRect(*path, *rect, &cut)
                               : PathCutoutRect(*path, *rect, &cut);
      if (!ok) return abandon("ERROR>  Boolean Minus operation failed.\r\n");
      // From here on `pieces` owns the cut paths, so a later failure frees them through `abandon`.
      // An empty `cut` still leads to kFateReplace, which takes the path out with nothing in its
      // place.
      pieces.insert(pieces.end(), cut.begin(), cut.end());
      fates[i] = kFateReplace;
      changed_any = true;
      continue;
    }
    if (!IsShapeKind(kind)) continue;
    // The polygon forms of minus and and: a box that meets the shape while the outline does not is
    // treated as untouched.
    if (poly_form && op != kShapeCutout && kind != kKindBox) {
      const auto* b = dynamic_cast<const CBoundary*>(o);
      if (b && !polygon->TouchesBoundary(b)) {
        untouched(i);
        continue;
      }
    }
    if (contains(*o)) {
      fates[i] = op == kShapeMinus ? kFateRemove : kFateKeep;
      changed_any = changed_any || op == kShapeMinus;
      continue;
    }
    std::vector<CObj*> made;
    // Cutout runs both engine calls, intersect only this one. The inside pieces are selected. For
    // a box 0..10 cut by a rectangle covering x 5..20 over its full height, this call yields
    // 5..10.
    if (op != kShapeMinus && EnginePieces(false, *o, operand, post_mode, 1, &made) == kEngineFailed) {
      for (CObj* p : made) delete p;
      return abandon("ERROR>  Boolean And operation failed.\r\n");
    }
    if (op != kShapeAnd) {
      // The part outside the shape. In the same example it is 0..5, left unselected by a cutout
      // but selected by a subtract, where it is all that remains of the object.
      const EngineResult r = EnginePieces(true, *o, operand, post_mode, op == kShapeCutout ? 0 : 1, &made);
      if (r == kEngineFailed) {
        for (CObj* p : made) delete p;
        return abandon("ERROR>  Boolean Minus operation failed.\r\n");
      }
      if (r == kEngineHole) {
        platform::LogText(platform::kLogWarning, "WARNING>  A Hole is not allowed.\r\n");
        // A refused hole also discards the inside pieces the cutout just made; otherwise they
        // would lie on top of the object that is kept whole.
        for (CObj* p : made) delete p;
        fates[i] = kFateKeep;
        continue;
      }
    }
    pieces.insert(pieces.end(), made.begin(), made.end());
    fates[i] = kFateReplace;
    changed_any = true;
  }

  // Reached when no object met the shape. Intersect has marked them all for removal by then, so
  // abandoning here keeps a misplaced shape from emptying the selection out of the cell.
  if (!touched_any)
    return abandon(poly_form ? "ERROR>  Polygon does not overlap with any selected objects.\r\n"
                             : "ERROR>  Rectangle does not overlap with any selected objects.\r\n");

  // Every touched object refused its hole (or was a label or instance left alone): the run ends normally
  // but changes nothing, so it leaves no undo step and no modified mark behind.
  if (pieces.empty() && std::all_of(fates.begin(), fates.end(), [](Fate f) { return f == kFateKeep; })) {
    // Called here just to restore the selection, as there are no pieces to free. An intersect or
    // cutout whose shape holds every selected object ends here too.
    abandon(nullptr);
    if (op == kShapeMinus && !poly_form)
      platform::LogText(platform::kLogWarning, "WARNING>  Rectangle does not overlap with any selected objects.\r\n");
    latest_command = word;
    return 1;
  }

  // The commit: one undo step.
  cell->UndoBeginStepWithView(EditViewRect(), 1, work.GetSize() + int(pieces.size()));
  CObjArray deselected;
  std::vector<CObj*> copies;
  for (int idx = 0; idx < work.GetSize(); ++idx) {
    CObj* o = work.GetAt(idx);
    const Fate f = fates[size_t(idx)];
    // The objects that stay in the cell but lose their selection. Keep source turns removal and
    // replacement into this, so the originals survive beside their pieces.
    const bool leaves = f == kFateDeselect || f == kFateCopy || (keep && (f == kFateRemove || f == kFateReplace));
    if (!leaves) continue;
    o->SetSelected(0);
    deselected.Add(o);
    // The copy takes the place of an object outside the cutout shape. It joins the pieces further
    // down and is added and recorded with them.
    if (f == kFateCopy)
      if (CObj* copy = o->Clone()) {
        copy->SetId(-1);
        copy->SetGroup(0);
        copy->SetSelected(0);
        copy->RecalcBox();
        copies.push_back(copy);
      }
  }
  // Recorded as one group, and only when there is something to record.
  if (deselected.GetSize() > 0) cell->UndoRecordObjects(UNDO_DESELECTED, &deselected);
  bool unlinked = false;
  if (!keep) {
    // The selection's objects lie in no order of place: where the leaving ones lie is noted in one walk.
    CCell::CDetachRun run(cell);
    for (int idx = 0; idx < work.GetSize(); ++idx) {
      const Fate f = fates[size_t(idx)];
      // When Add returns false the noting stops early. The loop after it does not depend on that:
      // it still goes through all leaving objects and detaches them by id.
      if ((f == kFateRemove || f == kFateReplace) && !run.Add(work.GetAt(idx))) break;
    }
    run.Note();
    for (int idx = 0; idx < work.GetSize(); ++idx) {
      const Fate f = fates[size_t(idx)];
      if (f != kFateRemove && f != kFateReplace) continue;
      const int32_t id = work.GetAt(idx)->GetId();
      if (CObj* gone = cell->DetachObject(id)) {
        // An instance that leaves may end the cell's use of another cell, which the pruning of
        // references after the commit has to know.
        unlinked = unlinked || gone->GetKind() == kKindInstance;
        QueueRtDrcObject(id);
        cell->UndoRecord(UNDO_REMOVED, id, gone, 0, 0);
      }
    }
  }
  pieces.insert(pieces.end(), copies.begin(), copies.end());
  // The pieces follow their sources' order, in no order of place: their descents are walked ahead.
  std::optional<CCell::CAttachAhead> ahead;
  // Each piece is announced kAhead steps before it is added: the first kAhead at once, then one
  // per step. With a distance of 8, step 0 announces piece 8 and adds piece 0. Past the end null
  // is passed. The distance must not exceed 2048, since the first loop indexes `pieces` without a
  // check.
  constexpr size_t kAhead = size_t(CQuadTree::CDescentAhead::kDistance);
  if (pieces.size() >= 2048) {
    ahead.emplace(cell);
    for (size_t k = 0; k < kAhead; ++k) ahead->Next(pieces[k]);
  }
  for (size_t k = 0; k < pieces.size(); ++k) {
    CObj* p = pieces[k];
    if (ahead) ahead->Next(k + kAhead < pieces.size() ? pieces[k + kAhead] : nullptr);
    p->SetId(-1);
    if (!cell->AddObject(p, 1)) {
      delete p;
      continue;
    }
    // As in UniteWithShape, the id is read only after the cell has taken the piece; one that was
    // not added leaves no record.
    cell->UndoRecord(UNDO_ADDED, p->GetId(), nullptr, 0, 0);
    grow(p->GetBox());
  }
  // Kept objects go back into the selection last. They include those whose hole was refused, as
  // their fate was reset to kFateKeep.
  for (int idx = 0; idx < work.GetSize(); ++idx) {
    if (fates[size_t(idx)] != kFateKeep) continue;
    CObj* o = work.GetAt(idx);
    o->SetSelected(1);
    cell->Selection().Add(o);
    grow(o->GetBox());
    QueueRtDrcObject(o->GetId());
  }
  // Only objects taken out can shrink the cell's bounds, and under keep source none are.
  if (!keep) cell->RecomputeBox();
  // A cell left without objects keeps the zero box, as every edit leaves it.
  if (cell->GetBox().left > cell->GetBox().right || cell->GetBox().bottom > cell->GetBox().top)
    cell->SetBox(Rect{0, 0, 0, 0});
  SetModifiedMark(1);
  // A removed instance may have been the last of its cell here.
  if (unlinked)
    if (CProject* project = cell->GetProject() ? cell->GetProject() : CurrentProject()) project->PruneReferences(cell);
  if (op == kShapeMinus && !poly_form && !changed_any)
    platform::LogText(platform::kLogWarning, "WARNING>  Rectangle does not overlap with any selected objects.\r\n");
  if (has_area) {
    // The area is in the edited cell's coordinates, so the view maps it to the top cell's before
    // redrawing. The rule check below takes it unmapped.
    InvalidateWorldRect(view_ ? view_->EditToTop().MapRect(area) : area);
    QueueRtDrcArea(area);
  }
  if (!(cell->GetBox() == box_before)) cell->RefreshDependents();
  cell->RedrawDependents();
  if (cell != top_) cell->SetChangedMark(1);
  latest_command = word;
  return 1;
}

// The common entry of the rectangle commands: loads the cell, tests for a touch, then unites or
// cuts. The words are indexed by `op`, so their order has to follow the values of the kShape
// constants.
int CCellDoc::RectangleOperation(int op, const Rect& r) {
  static const char* const kWords[] = {"SubtractRectangle", "IntersectRectangle", "CutoutRectangle", "AddRectangle"};
  CCell* cell = edit_;
  if (!cell) return 0;
  platform::WaitCursor wait;
  // A swapped cell has to be loaded before its selection is read. If loading fails, the command
  // ends with nothing changed.
  if (cell->HasFlags(kCellSwapped) && !cell->Load()) return 0;
  if (!RectTouchesSelection(r)) {
    Error(op == kShapeUnion ? "ERROR>  Rectangle does not overlap with selected object.\r\n"
                            : "ERROR>  Rectangle does not overlap with any selected objects.\r\n");
    return 0;
  }
  if (op == kShapeUnion) {
    CBox operand(r);
    operand.SetKind(kKindBox);
    return UniteWithShape(operand, false, kWords[op]);
  }
  return CutByShape(op, &r, nullptr, kWords[op]);
}

// The polygon counterpart. It tests the points as given for a touch, then prepares the operand:
// either the result of SelfAndPolygon or, when invalid polygons are allowed, the closed ring
// itself. At least three points are required.
int CCellDoc::PolygonOperation(int op, const Point* points, int count) {
  static const char* const kWords[] = {"SubtractPoly", "IntersectPoly", "CutoutPoly", "AddPoly"};
  CCell* cell = edit_;
  if (!cell || !points || count < 3) return 0;
  platform::WaitCursor wait;
  if (cell->HasFlags(kCellSwapped) && !cell->Load()) return 0;
  if (!PolygonTouchesSelection(points, count)) {
    Error("ERROR>  Polygon does not overlap with any selected objects.\r\n");
    return 0;
  }
  std::unique_ptr<CBoundary> raw(new CBoundary());
  raw->SetKind(kKindBoundary);
  std::vector<Point> ring(points, points + count);
  if (!(ring.front() == ring.back())) ring.push_back(ring.front());
  raw->SetVertices(ring.data(), int(ring.size()));
  raw->RecalcBox();
  const CDocSettings* settings = DocFrame() ? DocFrame()->GetSettings() : nullptr;
  std::unique_ptr<CObj> operand;
  if (!(settings && settings->allow_invalid_polygon)) {
    // `operand` takes ownership of the result, and null means the polygon is refused. When the
    // result is a box, RectangleOperation takes over, repeats the touch test with that box and
    // records the rectangle command's word.
    operand.reset(SelfAndPolygon(raw.get()));
    if (!operand) {
      Error("ERROR>  Invalid polygon is not allowed.\r\n");
      return 0;
    }
    // An axis-parallel rectangle runs the rectangle form.
    if (operand->GetKind() == kKindBox) return RectangleOperation(op, operand->GetBox());
  } else {
    // Dropping vertices changes the ring, so the box is computed again, but only if some were
    // dropped.
    if (op == kShapeMinus && raw->RemoveRedundantVertices()) raw->RecalcBox();
    operand = std::move(raw);
  }
  // Both forms below need a boundary, so an operand of another type ends the command with nothing
  // changed.
  auto* polygon = dynamic_cast<CBoundary*>(operand.get());
  if (!polygon) return 0;
  if (op == kShapeUnion) return UniteWithShape(*polygon, true, kWords[op]);
  return CutByShape(op, nullptr, polygon, kWords[op]);
}

// These eight commands differ only in the operation and shape they pass on. Each returns 1 when
// the run ended normally and 0 when it was refused or failed.
int CCellDoc::AddRectangle(const Rect& r) { return RectangleOperation(kShapeUnion, r); }
int CCellDoc::SubtractRectangle(const Rect& r) { return RectangleOperation(kShapeMinus, r); }
int CCellDoc::IntersectRectangle(const Rect& r) { return RectangleOperation(kShapeAnd, r); }
int CCellDoc::CutoutRectangle(const Rect& r) { return RectangleOperation(kShapeCutout, r); }
int CCellDoc::AddPoly(const Point* points, int count) { return PolygonOperation(kShapeUnion, points, count); }
int CCellDoc::SubtractPoly(const Point* points, int count) { return PolygonOperation(kShapeMinus, points, count); }
int CCellDoc::IntersectPoly(const Point* points, int count) { return PolygonOperation(kShapeAnd, points, count); }
int CCellDoc::CutoutPoly(const Point* points, int count) { return PolygonOperation(kShapeCutout, points, count); }
