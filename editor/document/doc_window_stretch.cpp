// Window stretch of the selection, typed or from the tool. Both build on the records the tool previews
// from (window_stretch_records.h), so a typed line gives what a drag showed. All or nothing: every
// stretched copy passes its check before the first one is stored, so a refusal leaves the cell, the
// selection and the undo chain as they were.

#include <memory>
#include <utility>
#include <vector>

#include "editor/database/boundary.h"
#include "editor/database/box.h"
#include "editor/database/cell.h"
#include "editor/database/obj.h"
#include "editor/database/path.h"
#include "editor/document/cell_doc.h"
#include "editor/document/window_stretch_records.h"
#include "platform/base/log.h"
#include "platform/base/prompts.h"

namespace {

constexpr const char* kNotPolygon = "ERROR>  This is not polygon.\r\n";
constexpr const char* kInvalidPolygon = "ERROR>  Invalid polygon is not allowed.\r\n";

}  // namespace

int CCellDoc::OffsetObject(CObj* object, int32_t dx, int32_t dy) {
  if (!object) return 0;
  switch (object->GetKind()) {
    case kKindBox:
    case kKindBoundary:
      object->Move(dx, dy);
      object->RecalcBox();
      return 1;
    case kKindPath: {
      auto* path = static_cast<CPath*>(object);
      std::vector<Point> centre = path->GetCentre();
      for (Point& p : centre) p = {p.x + dx, p.y + dy};
      path->SetCentre(std::move(centre));
      path->Rebuild();
      return 1;
    }
    default: return 0;
  }
}

// The stored form of one stretched object (a new object, the caller's stays), or null after its
// message: polygons through the polygon check, paths with their outline rebuilt, others with their box.
static CObj* CheckedStretch(const CCellDoc& doc, const CObj& stretched, int count_before) {
  std::unique_ptr<CObj> copy(stretched.Clone());
  if (!copy) return nullptr;
  if (copy->GetKind() == kKindBoundary)
    return doc.CheckPolygon(static_cast<CBoundary*>(copy.release()), count_before, kNotPolygon, kInvalidPolygon);
  if (copy->GetKind() == kKindPath) static_cast<CPath*>(copy.get())->Rebuild();
  copy->RecalcBox();
  return copy.release();
}

int CCellDoc::WindowStretch(const Rect& window, const Point& from, const Point& to, int mode) {
  CEditStep step(*this);
  CCell* cell = step.Cell();
  if (!cell) return 0;
  platform::WaitCursor wait;
  CObjArray selected;
  std::as_const(*cell).Selection().CopyTo(&selected);
  if (selected.GetSize() == 0) {
    platform::LogText(platform::kLogError, "ERROR>  More than One Object must be selected.\r\n");
    return 0;
  }
  const std::vector<CObj*> objects(selected.begin(), selected.end());
  const CDocLayerPane* layers = DocFrame() ? DocFrame()->GetLayerPane() : nullptr;
  std::vector<CStretchRecord> records;
  const int collected = CollectStretchRecords(objects, window, mode, layers, &records);
  if (collected == kStretchHiddenLayer) {
    platform::LogText(platform::kLogError, "ERROR>  Layer can not select.\r\n");
    return 0;
  }
  const char* word = mode == 1 ? "WindowVerticesStretch" : "WindowStretch";
  if (collected == kStretchNothing) {
    platform::LogText(platform::kLogError,
                      mode == 1 ? "Command>  Window Vertices Stretch Rectangle does not overlap with any selected "
                                  "objects' point.\r\n"
                                : "Command>  Window Stretch Rectangle does not overlap with any selected objects' "
                                  "point.\r\n");
    step.Begin(selected.GetSize());
    latest_command = word;
    return step.Finish();
  }
  const int32_t dx = to.x - from.x, dy = to.y - from.y;
  std::vector<std::unique_ptr<CObj>> results;
  results.reserve(records.size());
  for (CStretchRecord& r : records) {
    const int count_before = r.copy->GetKind() == kKindBoundary ? static_cast<CBoundary*>(r.copy.get())->GetVertexCount() : 0;
    DisplaceStretchRecord(r, dx, dy);
    std::unique_ptr<CObj> checked(CheckedStretch(*this, *r.copy, count_before));
    if (!checked) return 0;  // nothing is stored yet
    checked->SetId(r.object->GetId());
    checked->SetSelected(1);
    results.push_back(std::move(checked));
  }
  step.Begin(selected.GetSize());
  // The selection keeps its order: replaced objects take their old places.
  cell->Selection().Clear();
  size_t next = 0;
  for (CObj* o : selected) {
    if (next < records.size() && records[next].object == o) {
      std::unique_ptr<CObj>& result = results[next++];
      if (step.Replace(o->GetId(), result.get())) {
        result.release();
        continue;
      }
    }
    cell->Selection().Add(o);
  }
  latest_command = word;
  return step.Finish();
}

int CCellDoc::CommitWindowStretch(std::vector<CObj*>* stretched, std::vector<CObj*>* old_objects, int mode) {
  CEditStep step(*this);
  CCell* cell = step.Cell();
  if (!cell || !stretched || !old_objects || stretched->size() != old_objects->size()) return 0;
  platform::WaitCursor wait;
  std::vector<std::unique_ptr<CObj>> results;
  results.reserve(stretched->size());
  for (size_t j = 0; j < stretched->size(); ++j) {
    CObj* s = (*stretched)[j];
    const int count = s && s->GetKind() == kKindBoundary ? static_cast<CBoundary*>(s)->GetVertexCount() : 0;
    std::unique_ptr<CObj> checked(s ? CheckedStretch(*this, *s, count) : nullptr);
    if (!checked) return 0;
    checked->SetId((*old_objects)[j]->GetId());
    checked->SetSelected(s->GetSelected());
    results.push_back(std::move(checked));
  }
  step.Begin(int(results.size()));
  for (size_t j = 0; j < results.size(); ++j) {
    CObj* old_object = (*old_objects)[j];
    CObj* result = results[j].get();
    const int32_t id = old_object->GetId();
    if (!cell->AttachObject(id, result)) {
      cell->AttachObject(id, old_object);  // the tree refused the result: the old object stays
      delete (*stretched)[j];
      continue;
    }
    results[j].release();
    step.Touch(old_object->GetBox());
    step.Touch(result->GetBox());
    cell->UndoRecord(UNDO_CHANGED, id, old_object, 0, 0);
    QueueRtDrcObject(id);
    delete (*stretched)[j];
  }
  stretched->clear();
  old_objects->clear();
  Rect selection_box{0, 0, 0, 0};
  CObjArray now;
  std::as_const(*cell).Selection().CopyTo(&now);
  if (SelectionBoundingBox(now, &selection_box)) step.Touch(selection_box);
  step.NoteBoxShrunk();
  latest_command = mode == 1 ? "WindowVerticesStretch" : "WindowStretch";
  return step.Finish();
}
