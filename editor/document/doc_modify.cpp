// The attribute modifiers (MLayer ... MJustification): one loop over the selection driven by a rule per
// operation. Every changed copy is made before the cell is touched, so a refusal (an array off the
// plane) changes nothing; then each changed object is replaced under its id (code 3) and the selection
// is rebuilt in its old order. MLayer, which can refuse nothing and changes one byte, moves the objects
// themselves to their new layer's tree (code 11) instead. ShapeChange commits the select tool's drag of
// the first selected object.

#include <cmath>
#include <functional>
#include <memory>
#include <utility>

#include "editor/database/boundary.h"
#include "editor/database/box.h"
#include "editor/database/cell.h"
#include "editor/database/circle.h"
#include "editor/database/ellipse.h"
#include "editor/database/instance.h"
#include "editor/database/label.h"
#include "editor/database/obj.h"
#include "editor/database/path.h"
#include "editor/database/project.h"
#include "editor/document/cell_doc.h"
#include "editor/document/label_letters.h"
#include "platform/base/large_memory.h"
#include "platform/base/log.h"
#include "platform/base/prompts.h"
#include "platform/base/text.h"

namespace {

bool Given(double v) { return v != kNotGivenReal; }
int32_t Units(double microns) { return SaturateToInt32(RoundToInt(microns * 1000)); }

// The placement of a label or an instance as a value (the default when it has none).
CTransform PlacementOf(const CObj& o) {
  if (o.GetKind() == kKindText) return static_cast<const CText&>(o).PlacementAtOrigin();
  const CTransform* t = static_cast<const CInstance&>(o).GetTransform();
  return t ? *t : CTransform();
}

// A copy of the label or instance with the placement, box recomputed.
CObj* WithPlacement(const CObj& o, const CTransform& placement) {
  CObj* copy = o.Clone();
  if (!copy) return nullptr;
  CTransform t = placement;
  t.UpdateMatrix();
  if (copy->GetKind() == kKindText)
    static_cast<CText*>(copy)->SetPlacement(&t);
  else
    static_cast<CInstance*>(copy)->SetTransform(new CTransform(t));
  copy->RecalcBox();
  return copy;
}

}  // namespace

int CCellDoc::RunModify(int kinds, const ModifyChange& change) {
  CEditStep step(*this);
  CCell* cell = step.Cell();
  if (!cell) return 0;
  platform::WaitCursor wait;
  // Both lists come from huge pages: at a million objects, filling them a small page at a time costs
  // as much as the tree work.
  const CSelection& selection = std::as_const(*cell).Selection();
  const platform::LargeVector<CObj*> selected(selection.begin(), selection.end());
  const int count = int(selected.size());
  if (count == 0) {
    platform::LogText(platform::kLogWarning, "Warning>  No selected object.\r\n");
    return 0;
  }
  // The changed copies first: nothing in the cell changes until every one was made.
  platform::LargeVector<std::unique_ptr<CObj>> copies(selected.size());
  int changes = 0;
  for (int i = 0; i < count; ++i) {
    const CObj* o = selected[size_t(i)];
    if (!(o->GetKind() & kinds)) continue;
    bool refused = false;
    copies[size_t(i)].reset(change(*o, &refused));
    if (refused) return 0;  // the change printed why; the copies made so far go
    if (copies[size_t(i)]) ++changes;
  }
  if (changes == 0) return 1;
  step.Begin(count);
  // The selection comes back in its order: unchanged objects re-enter it, copies enter on attaching.
  cell->Selection().Clear();
  bool relink = false;
  for (int i = 0; i < count; ++i) {
    CObj* o = selected[size_t(i)];
    std::unique_ptr<CObj>& copy = copies[size_t(i)];
    if (copy) {
      copy->SetSelected(1);
      if (copy->GetKind() == kKindInstance) relink = true;
      if (step.Replace(o->GetId(), copy.get())) {
        copy.release();
        continue;
      }
    }
    cell->Selection().Add(o);
  }
  if (relink)
    if (CProject* project = DocProject()) project->RelinkChildren(cell);
  return step.Finish();
}

int CCellDoc::RunLayerChange(uint8_t layer) {
  CEditStep step(*this);
  CCell* cell = step.Cell();
  if (!cell) return 0;
  platform::WaitCursor wait;
  const CSelection& selected = std::as_const(*cell).Selection();
  if (selected.GetSize() == 0) {
    platform::LogText(platform::kLogWarning, "Warning>  No selected object.\r\n");
    return 0;
  }
  const auto changes = [layer](const CObj* o) { return (o->GetKind() & ~kKindInstance & 0xFF) && o->GetLayer() != layer; };
  // Each object is refiled where it lies in the selection, which keeps its order and is not changed
  // while it is walked (a selected object stays where it is). The step opens at the first change, so
  // a selection with nothing to change makes none, without a pass of its own over every object; its
  // changes go into one packed record, so it needs room for one action.
  bool begun = false;
  CObj* const* objects = selected.begin();
  const size_t n = size_t(selected.end() - objects);
  for (size_t i = 0; i < n; ++i) {
    // The objects are asked for eight ahead, and four ahead, their id read, their slots of the cell.
    if (i + 8 < n) __builtin_prefetch(objects[i + 8], 1);
    if (i + 4 < n) cell->PrefetchObjectAt(objects[i + 4]->GetId());
    CObj* o = objects[i];
    if (changes(o)) {
      if (!begun) {
        step.Begin(1);
        begun = true;
      }
      step.ChangeLayer(o->GetId(), layer);
    }
  }
  return begun ? step.Finish() : 1;
}

int CCellDoc::MLayer(int layer) {
  if (layer < 0 || layer > 255) return 0;
  // Only the layer byte changes, and with it the tree: the objects move in place instead of being
  // replaced by copies, so a million of them cost no new objects and their undo step holds none.
  return RunLayerChange(uint8_t(layer));
}

int CCellDoc::MDatatype(int datatype) {
  if (datatype < 0 || datatype > 255) return 0;
  return RunModify(~kKindInstance & 0xFF, [datatype](const CObj& o, bool*) -> CObj* {
    if (o.GetDatatype() == datatype) return nullptr;
    CObj* c = o.Clone();
    if (c) c->SetDatatype(uint8_t(datatype));
    return c;
  });
}

namespace {

CObj* ChangedPath(const CObj& o, const std::function<bool(CPath*)>& change) {
  std::unique_ptr<CObj> c(o.Clone());
  auto* path = dynamic_cast<CPath*>(c.get());
  if (!path || !change(path)) return nullptr;
  path->Rebuild();
  return c.release();
}

}  // namespace

int CCellDoc::MPathtype(int type) {
  return RunModify(kKindPath, [type](const CObj& o, bool*) -> CObj* {
    if (static_cast<const CPath&>(o).GetPathType() == type) return nullptr;
    return ChangedPath(o, [type](CPath* p) {
      p->SetPathType(type);
      return true;
    });
  });
}

int CCellDoc::MExtension(double begin, double end) {
  const int32_t b = Units(begin), e = Units(end);
  return RunModify(kKindPath, [b, e](const CObj& o, bool*) -> CObj* {
    const auto& p = static_cast<const CPath&>(o);
    if (p.GetPathType() != 4) return nullptr;
    if (p.GetExtensions() && p.GetExtensions()->first == b && p.GetExtensions()->second == e) return nullptr;
    return ChangedPath(o, [b, e](CPath* c) {
      c->SetExtensions(std::make_pair(b, e));
      return true;
    });
  });
}

int CCellDoc::MWidth(double width) {
  const int32_t w = Units(width);
  return RunModify(kKindPath, [w](const CObj& o, bool*) -> CObj* {
    if (static_cast<const CPath&>(o).GetWidth() == w) return nullptr;
    return ChangedPath(o, [w](CPath* c) {
      c->SetWidth(w);
      return true;
    });
  });
}

int CCellDoc::MInstance(const std::string& cell_name, int columns, double column_spacing, int rows,
                        double row_spacing, double magnification, double angle) {
  CProject* project = DocProject();
  if (!edit_ || !project) return 0;
  const bool rename = cell_name != "$$";
  if (rename && edit_->Selection().GetSize() > 0) {
    if (!project->FindCell(cell_name, kFindPlain)) {
      platform::LogText(platform::kLogError, platform::StrFormat("ERROR>  Cell(%s) does not exist.\r\n", cell_name.c_str()));
      return 0;
    }
    // A cycle would make every walk of the hierarchy endless: refused as the placement command does.
    if (IsSelfOrParentReference(cell_name)) {
      platform::LogText(platform::kLogError,
                        "ERROR>  Instance Create Failed. Self Reference or Parents Reference are not permitted\r\n");
      return 0;
    }
  }
  return RunModify(kKindInstance, [&](const CObj& o, bool* refused) -> CObj* {
    const auto& inst = static_cast<const CInstance&>(o);
    CTransform t = PlacementOf(o);
    bool changed = false;
    std::unique_ptr<CObj> c(o.Clone());
    auto* ic = static_cast<CInstance*>(c.get());
    if (!ic) return nullptr;
    if (rename && cell_name != inst.GetCellName()) {
      ic->SetCellName(cell_name);
      ic->SetCell(project->FindCell(cell_name, kFindPlain));
      changed = true;
    }
    if (columns > 0 && columns != inst.GetColumns()) ic->SetColumns(columns), changed = true;
    if (Given(column_spacing) && Units(column_spacing) != inst.GetColumnSpacing())
      ic->SetColumnSpacing(Units(column_spacing)), changed = true;
    if (rows > 0 && rows != inst.GetRows()) ic->SetRows(rows), changed = true;
    if (Given(row_spacing) && Units(row_spacing) != inst.GetRowSpacing()) ic->SetRowSpacing(Units(row_spacing)), changed = true;
    if (Given(magnification) && magnification != t.GetMagnification()) {
      t.Set(t.GetAngle(), magnification, t.GetReflection(), t.GetDx(), t.GetDy());
      changed = true;
    }
    if (Given(angle) && angle != t.GetAngle()) {
      t.Set(angle, t.GetMagnification(), t.GetReflection(), t.GetDx(), t.GetDy());
      changed = true;
    }
    if (!changed) return nullptr;
    t.UpdateMatrix();
    ic->SetTransform(new CTransform(t));
    ic->RecalcBox();
    if (!ArrayFitsPlane(*ic)) {
      platform::LogText(platform::kLogError, "ERROR>  The instance array exceeds the layout area.\r\n");
      *refused = true;
      return nullptr;
    }
    return c.release();
  });
}

int CCellDoc::MShape(int columns, double column_spacing, int rows, double row_spacing) {
  return MInstance("$$", columns, column_spacing, rows, row_spacing, kNotGivenReal, kNotGivenReal);
}

int CCellDoc::MScale(double magnification) {
  return RunModify(kKindInstance | kKindText, [magnification](const CObj& o, bool*) -> CObj* {
    CTransform t = PlacementOf(o);
    if (t.GetMagnification() == magnification) return nullptr;
    t.Set(t.GetAngle(), magnification, t.GetReflection(), t.GetDx(), t.GetDy());
    return WithPlacement(o, t);
  });
}

int CCellDoc::MAngle(double angle) {
  return RunModify(kKindInstance | kKindText, [angle](const CObj& o, bool*) -> CObj* {
    CTransform t = PlacementOf(o);
    if (t.GetAngle() == angle) return nullptr;
    t.Set(angle, t.GetMagnification(), t.GetReflection(), t.GetDx(), t.GetDy());
    return WithPlacement(o, t);
  });
}

int CCellDoc::MReflection(char axis) {
  if (axis != 'x' && axis != 'y') return 0;
  return RunModify(kKindInstance | kKindText, [axis](const CObj& o, bool*) -> CObj* {
    CTransform t = PlacementOf(o);
    if (axis == 'x' && t.GetReflection() == -1) return nullptr;
    const double angle = axis == 'y' ? std::fmod(t.GetAngle() + 180.0, 360.0) : t.GetAngle();
    t.Set(angle, t.GetMagnification(), -1, t.GetDx(), t.GetDy());
    return WithPlacement(o, t);
  });
}

int CCellDoc::MLabel(const std::string& text) {
  if (!LabelTextFits(text)) return 0;
  return RunModify(kKindText, [&text](const CObj& o, bool*) -> CObj* {
    const char* now = static_cast<const CText&>(o).GetText();
    if (text == (now ? now : "")) return nullptr;
    CObj* c = o.Clone();
    if (!c) return nullptr;
    static_cast<CText*>(c)->SetText(text.c_str());
    c->RecalcBox();
    return c;
  });
}

int CCellDoc::MJustification(int code) {
  return RunModify(kKindText, [code](const CObj& o, bool*) -> CObj* {
    if (static_cast<const CText&>(o).GetJustification() == code) return nullptr;
    CObj* c = o.Clone();
    if (!c) return nullptr;
    static_cast<CText*>(c)->SetJustification(code);
    c->RecalcBox();
    return c;
  });
}

void MarkAsNewObject(CObj* object) {
  if (!object) return;
  object->SetKind(kKindPath);
  object->SetId(-1);
  object->SetGroup(0);
  object->RecalcBox();
}

// --- ShapeChange ---

namespace {

std::string Um(double units) { return platform::StrFormat("%.3f", units * 0.001); }
std::string Pt(const Point& p) { return platform::StrFormat("%.3f,%.3f", p.x * 0.001, p.y * 0.001); }

}  // namespace

int CCellDoc::ShapeChange(CObj* saved) {
  CCell* cell = edit_;
  if (!saved || !cell || !view_ || cell->Selection().GetSize() == 0) return 0;
  platform::WaitCursor wait;
  if (cell->HasFlags(kCellSwapped) && !cell->Load()) return 0;
  CObj* edited = cell->Selection().GetAt(0);
  const int32_t id = edited->GetId();
  const Rect saved_box = saved->GetBox();
  const Rect edited_box = edited->GetBox();
  const uint8_t kind = edited->GetKind();
  // The edited object is filed in its tree under the box it had before the drag.
  cell->DetachObject(id, &saved_box);
  std::unique_ptr<CObj> result(edited);
  std::string word = "EditVertex";
  std::vector<std::string> args;
  if (kind == kKindEllipse && static_cast<const CEllipse*>(edited)->GetRadiusA() == static_cast<const CEllipse*>(edited)->GetRadiusB()) {
    const auto* e = static_cast<const CEllipse*>(edited);
    word = "EShapeChange";
    args = {Pt(e->GetCentre()), Um(e->GetRadiusA()), Um(e->GetRadiusB()), platform::StrFormat("%f", e->GetRotation())};
    std::unique_ptr<CObj> circle(e->ToCircle());
    if (circle) result = std::move(circle);
  } else if (kind == kKindCircle) {
    const auto* c = static_cast<const CCircle*>(edited);
    word = "CShapeChange";
    args = {Pt(c->GetCentre()), Um(c->GetInnerRadius()), Um(c->GetOuterRadius()),
            platform::StrFormat("%f", c->GetStartAngle()), platform::StrFormat("%f", c->GetEndAngle())};
  } else if (kind == kKindEllipse) {
    const auto* e = static_cast<const CEllipse*>(edited);
    word = "EShapeChange";
    args = {Pt(e->GetCentre()), Um(e->GetRadiusA()), Um(e->GetRadiusB()), platform::StrFormat("%f", e->GetRotation())};
  } else if (kind == kKindBoundary) {
    auto* polygon = static_cast<CBoundary*>(result.release());
    CObj* checked = CheckPolygon(polygon, polygon->GetVertexCount(), "ERROR>  This is not polygon.\r\n",
                                   "ERROR>  Invalid polygon is not allowd.\r\n");
    if (!checked) {
      // Refused: the object as it was before the drag goes back.
      cell->AttachObject(id, saved);
      Rect area = saved_box;
      RectExpand(area, edited_box);
      InvalidateWorldRect(view_->EditToTop().MapRect(area));
      return 0;
    }
    result.reset(checked);
  } else if (kind != kKindPath && kind != kKindBox) {
    result->SetSelected(1);
    cell->AttachObject(id, result.release());
    return 0;
  }
  CObj* e = result.get();
  e->SetId(id);
  e->SetSelected(1);
  if (word == "EditVertex") {
    if (e->GetKind() == kKindBox) {
      const Rect& b = e->GetBox();
      for (const Point& p : {Point{b.left, b.bottom}, Point{b.right, b.bottom}, Point{b.right, b.top},
                             Point{b.left, b.top}, Point{b.left, b.bottom}})
        args.push_back(Pt(p));
    } else if (e->GetKind() == kKindPath) {
      for (const Point& p : static_cast<const CPath*>(e)->GetCentre()) args.push_back(Pt(p));
    } else if (const auto* b = dynamic_cast<const CBoundary*>(e)) {
      for (int i = 0; i < b->GetVertexCount(); ++i) args.push_back(Pt(b->GetVertices()[i]));
    }
  }
  if (!cell->AttachObject(id, e)) {
    cell->AttachObject(id, saved);
    return 0;
  }
  result.release();
  cell->UpdateBox(&e->GetBox(), &saved_box);
  cell->UndoBeginStepWithView(EditViewRect(), 1, 1);
  cell->UndoRecord(UNDO_CHANGED, id, saved, 0, 0);
  QueueRtDrcObject(id);
  RecordCommand(word, args);
  Rect area = saved_box;
  RectExpand(area, e->GetBox());
  InvalidateWorldRect(view_->EditToTop().MapRect(area));
  view_->SetNeedsRedraw(true);
  QueueRtDrcArea(e->GetBox());
  SetModifiedMark(1);
  cell->RefreshDependents();
  cell->RedrawDependents();
  if (cell != top_) cell->SetChangedMark(1);
  return 1;
}
