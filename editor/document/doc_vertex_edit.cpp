// The vertex edits of the one selected polygon, rectangle or path: points inserted into an edge, a vertex
// removed, the whole list replaced. Each builds a new object that takes the old one's place and id, so
// one undo record (code 3) restores it; polygons pass the polygon check first.

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "editor/database/boundary.h"
#include "editor/database/box.h"
#include "editor/database/cell.h"
#include "editor/database/path.h"
#include "editor/database/undo_chain.h"
#include "editor/document/cell_doc.h"
#include "editor/document/geometry_steps.h"
#include "platform/base/log.h"
#include "platform/base/prompts.h"
#include "platform/base/text.h"

namespace {

// The points of the edited object: a polygon's closed list, a rectangle's five corners from its lower
// left corner counter-clockwise, a path's centre line.
std::vector<Point> EditPoints(const CObj& o) {
  // Callers depend on this order: AddVertex looks for an edge as two neighbours in the list, and
  // EditVertex compares the given points with it one by one.
  if (o.GetKind() == kKindBox) {
    const Rect& b = o.GetBox();
    return {{b.left, b.bottom}, {b.right, b.bottom}, {b.right, b.top}, {b.left, b.top}, {b.left, b.bottom}};
  }
  if (const auto* p = dynamic_cast<const CPath*>(&o)) return p->GetCentre();
  if (const auto* b = dynamic_cast<const CBoundary*>(&o)) return std::vector<Point>(b->GetVertices(), b->GetVertices() + b->GetVertexCount());
  return {};
}

// The replacement of a polygon or rectangle by a polygon of the points, checked as the settings say:
// null after its message.
CObj* CheckedPolygon(const CCellDoc& doc, const CObj& old, const std::vector<Point>& points, int count_before) {
  // A new polygon is built instead of a clone because the old object may be a rectangle.
  auto raw = std::make_unique<CBoundary>();
  raw->SetKind(kKindBoundary);
  raw->SetLayer(old.GetLayer());
  raw->SetDatatype(old.GetDatatype());
  raw->SetGroup(old.GetGroup());
  raw->SetSelected(1);
  if (!raw->SetVertices(points.data(), int(points.size()))) {
    platform::LogText(platform::kLogError, "ERROR>  This is not polygon.\r\n");
    return nullptr;
  }
  // CheckPolygon takes over the raw polygon and hands back the object to use, so the group,
  // datatype and selected flag are set again on whatever it returns.
  CObj* result = doc.CheckPolygon(raw.release(), count_before, "ERROR>  This is not polygon.\r\n",
                                  "ERROR>  Invalid polygon is not allowed.\r\n");
  if (result) {
    result->SetGroup(old.GetGroup());
    result->SetDatatype(old.GetDatatype());
    result->SetSelected(1);
  }
  return result;
}

// A path like the old one along the new centre line.
CObj* PathWith(const CPath& old, std::vector<Point> centre) {
  // The clone carries over the old path's other properties; only the centre line, and what Rebuild
  // and RecalcBox derive, is new.
  auto* p = static_cast<CPath*>(old.Clone());
  if (!p) return nullptr;
  p->SetCentre(std::move(centre));
  p->Rebuild();
  p->RecalcBox();
  p->SetSelected(1);
  return p;
}

}  // namespace

// Null both for an empty selection and for several objects, so callers give one message for the
// two cases.
CObj* CCellDoc::GetSingleSelected() const {
  if (!edit_) return nullptr;
  const auto& selection = std::as_const(*edit_).Selection();
  return selection.GetSize() == 1 ? selection.GetAt(0) : nullptr;
}

// Takes ownership of the replacement whatever the outcome: it goes into the cell on success and is
// deleted on failure. Callers must not use or delete it afterwards.
int CCellDoc::ReplaceVertexObject(CObj* old, CObj* replacement, const char* word, bool queue_new_box) {
  CEditStep step(*this);
  if (!step.Cell() || !replacement) {
    delete replacement;
    return 0;
  }
  // The box and the id are copied while old is still the cell's object, so nothing below has to
  // read old after Replace.
  const Rect old_box = old->GetBox();
  const int32_t id = old->GetId();
  replacement->SetSelected(1);
  step.Begin(1);
  if (!step.Replace(id, replacement)) {
    delete replacement;
    return 0;
  }
  QueueRtDrcArea(queue_new_box ? replacement->GetBox() : old_box);
  step.Finish();
  latest_command = word;
  return 1;
}

// The first two points name an existing edge and the others go between them, which is why at least
// three are needed.
int CCellDoc::AddVertex(int count, const Point* points) {
  static const char kUsage[] = "ERROR>  Invalid Command\nUsage>  AddVertex {pt pt {pt}+}\r\n";
  if (!edit_ || !points) return 0;
  if (count < 3) {
    platform::LogText(platform::kLogError, kUsage);
    return 0;
  }
  platform::WaitCursor wait;
  CObj* o = GetSingleSelected();
  if (!o) {
    platform::LogText(platform::kLogError, "ERROR>  Only a single Object must be selected.\r\n");
    return 0;
  }
  const int kind = o->GetKind();
  if (kind != kKindBox && kind != kKindBoundary && kind != kKindPath) return 0;
  std::vector<Point> list = EditPoints(*o);
  // The list size serves as the not-found value, since an edge index is at most size - 2.
  size_t edge = list.size();
  bool reversed = false;
  // Writing i + 1 < size keeps an empty list out of the loop; size - 1 would wrap around, being
  // unsigned. The first matching edge wins.
  for (size_t i = 0; i + 1 < list.size(); ++i) {
    if (list[i] == points[0] && list[i + 1] == points[1]) {
      edge = i;
      break;
    }
    if (list[i] == points[1] && list[i + 1] == points[0]) {
      edge = i;
      reversed = true;
      break;
    }
  }
  if (edge == list.size()) {
    platform::LogText(platform::kLogError, kUsage);
    return 0;
  }
  std::vector<Point> inserted(points + 2, points + count);
  // The new points follow the direction in which the edge was given, so they are turned round when
  // the list runs the other way. For a list starting (0,0), (10,0) and the points (10,0), (0,0),
  // (8,2), (4,2), the result starts (0,0), (4,2), (8,2), (10,0).
  if (reversed) std::reverse(inserted.begin(), inserted.end());
  // Taken before the insertion, because the polygon check is given the old number of points.
  const int before = int(list.size());
  list.insert(list.begin() + std::ptrdiff_t(edge) + 1, inserted.begin(), inserted.end());
  CObj* replacement = kind == kKindPath ? PathWith(static_cast<const CPath&>(*o), std::move(list))
                                        : CheckedPolygon(*this, *o, list, before);
  if (!replacement) return 0;
  return ReplaceVertexObject(o, replacement, "AddVertex", false);
}

int CCellDoc::DeleteVertex(int count, const Point* points) {
  static const char kUsage[] = "ERROR>  Invalid Command\nUsage>  DeleteVertex {pt}\r\n";
  if (!edit_ || !points) return 0;
  if (count != 1) {
    platform::LogText(platform::kLogError, kUsage);
    return 0;
  }
  platform::WaitCursor wait;
  // Begin is called on this step only when the whole object is removed. A replacement goes through
  // ReplaceVertexObject, which makes a step of its own.
  CEditStep step(*this);
  if (!step.Cell()) return 0;
  CObj* o = GetSingleSelected();
  if (!o) {
    platform::LogText(platform::kLogError, "ERROR>  Only a single Object must be selected.\r\n");
    return 0;
  }
  const int kind = o->GetKind();
  if (kind != kKindBox && kind != kKindBoundary && kind != kKindPath) return 0;
  const Point& p = points[0];
  std::vector<Point> list = EditPoints(*o);
  const auto status = [&] {
    if (CDocFrame* frame = DocFrame())
      frame->SetStatusText(1, std::to_string(std::as_const(*edit_).Selection().GetSize()));
  };
  // A triangle or a path of two points goes as a whole.
  if ((kind == kKindBoundary && list.size() < 5) || (kind == kKindPath && list.size() < 3)) {
    // A closed triangle lists 4 points and a two-point path 2, so one vertex less would leave no
    // shape to store.
    step.Begin(1);
    step.Remove(o->GetId(), true);
    step.NoteBoxShrunk();
    step.Finish();
    latest_command = "DeleteVertex";
    status();
    return 1;
  }
  // The first match is taken, so the start vertex of a closed list is found at index 0 and not at
  // its closing copy.
  const auto at = std::find(list.begin(), list.end(), p);
  if (at == list.end()) {
    platform::LogText(platform::kLogError, kUsage);
    return 0;
  }
  CObj* replacement = nullptr;
  if (kind == kKindBox) {
    // The closing point is left out before filtering and added again afterwards. For a rectangle
    // from (0,0) to (10,5), deleting (10,0) leaves (0,0), (10,5), (0,5), (0,0).
    std::vector<Point> corners(list.begin(), list.end() - 1), kept;
    for (const Point& c : corners)
      if (!(c == p)) kept.push_back(c);
    kept.push_back(kept.front());
    // Built without the polygon check, since a triangle cannot cross itself. The selected flag is
    // set later by ReplaceVertexObject.
    auto* tri = new CBoundary();
    tri->SetKind(kKindBoundary);
    tri->SetLayer(o->GetLayer());
    tri->SetDatatype(o->GetDatatype());
    tri->SetGroup(o->GetGroup());
    tri->SetVertices(kept.data(), int(kept.size()));
    replacement = tri;
  } else if (kind == kKindBoundary) {
    // Only the first occurrence goes: a keyhole polygon repeats the vertices of its cut.
    const int before = int(list.size());
    const size_t index = size_t(at - list.begin());
    // The start vertex is stored at both ends, so both must change: A B C D A without A first
    // becomes B C D A, and then the last point is overwritten to give B C D B.
    if (index == 0 || index == list.size() - 1) {
      list.erase(list.begin());
      list.back() = list.front();
    } else {
      list.erase(at);
    }
    replacement = CheckedPolygon(*this, *o, list, before);
  } else {
    const auto& centre = static_cast<const CPath&>(*o).GetCentre();
    // A closed centre line of three distinct points, A B C A, becomes an open path of two.
    // Deleting B gives A C; erasing it from the full list would give A C A, which runs back over
    // itself.
    if (centre.size() == 4 && centre.front() == centre.back()) {
      std::vector<Point> first3(centre.begin(), centre.begin() + 3);
      const auto hit = std::find(first3.begin(), first3.end(), p);
      if (hit != first3.end())
        first3.erase(hit);
      else
        first3.pop_back();
      list = first3;
    } else {
      list.erase(at);
    }
    replacement = PathWith(static_cast<const CPath&>(*o), std::move(list));
  }
  if (!replacement) return 0;
  const int done = ReplaceVertexObject(o, replacement, "DeleteVertex", false);
  // The replacement has been marked selected by now, so the count is read after the exchange.
  if (done) status();
  return done;
}

int CCellDoc::EditVertex(int count, const Point* points) {
  if (!edit_ || !points || count < 1) return 0;
  CObj* o = GetSingleSelected();
  if (!o) {
    platform::LogText(platform::kLogError, "ERROR>  Only a single Object must be selected.\r\n");
    return 0;
  }
  const int kind = o->GetKind();
  if (kind != kKindBox && kind != kKindBoundary && kind != kKindPath) {
    platform::LogText(platform::kLogWarning, "WARNING>  No change coordinates.\r\n");
    return 0;
  }
  const bool polygon = kind != kKindPath;
  // A rectangle counts as a polygon here, because its replacement is also built by CheckedPolygon.
  // The points must therefore come closed, with the first one repeated at the end.
  if (polygon && !(points[0] == points[count - 1])) {
    platform::LogText(platform::kLogError, "ERROR>  Invalid coordinates.\r\n");
    return 0;
  }
  const std::vector<Point> given(points, points + count), current = EditPoints(*o);
  // The comparison goes point by point, so the same outline listed from another corner counts as a
  // change.
  if (given == current) {
    platform::LogText(platform::kLogWarning, "WARNING>  No change coordinates.\r\n");
    return 0;
  }
  // Four points are the least a closed polygon can have, the first one repeated; a path needs two.
  if ((polygon && count <= 3) || (!polygon && count < 2)) {
    platform::LogText(platform::kLogError, "ERROR>  Invalid coordinates.\r\n");
    return 0;
  }
  CObj* replacement = polygon ? CheckedPolygon(*this, *o, given, int(current.size()))
                              : PathWith(static_cast<const CPath&>(*o), given);
  if (!replacement) return 0;
  return ReplaceVertexObject(o, replacement, "EditVertex", true);
}

// For an object that already has its new shape in the cell: old_copy holds the earlier shape and
// becomes the undo record, so nothing is replaced here. An early return of 0 leaves old_copy
// alone; after that it is used up.
int CCellDoc::CommitAddVertex(CObj* old_copy, const Point* points, int count) {
  CCell* cell = edit_;
  CObj* o = GetSingleSelected();
  if (!cell || !view_ || !o || !old_copy) return 0;
  platform::WaitCursor wait;
  CEditStep step(*this);
  // Copied by value because old_copy may be deleted below, while its box is still needed for
  // Touch.
  const Rect old_box = old_copy->GetBox();
  step.Begin(1);
  cell->UpdateBox(&o->GetBox(), &old_box);
  // With the step open, the undo record takes old_copy; otherwise nothing else would hold it, so
  // it is deleted.
  if (step.IsOpen())
    cell->UndoRecord(UNDO_CHANGED, o->GetId(), old_copy, 0, 0);
  else
    delete old_copy;
  // The recorded arguments are in micrometres, so 12345 is written as 12.345. Three decimals lose
  // nothing, as one database unit is 0.001.
  std::vector<std::string> args;
  for (int i = 0; i < count; ++i)
    args.push_back(platform::StrFormat("%.3f,%.3f", points[i].x * 0.001, points[i].y * 0.001));
  RecordCommand("AddVertex", args);
  // Both boxes are touched, because the old and the new outline may cover different areas.
  step.Touch(old_box);
  step.Touch(o->GetBox());
  QueueRtDrcObject(o->GetId());
  step.NoteBoxShrunk();
  return step.Finish();
}
