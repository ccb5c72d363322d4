// Paths, labels and instances: the creations whose objects depend on settings outside the command (the
// layer's path defaults and the command path settings, the stroke font, the placed cell), and the
// cycle test that keeps a cell from containing itself.

#include <cmath>
#include <memory>
#include <utility>

#include "editor/database/boundary.h"
#include "editor/database/cell.h"
#include "editor/database/instance.h"
#include "editor/database/label.h"
#include "editor/database/path.h"
#include "editor/database/project.h"
#include "editor/database/quad_tree.h"
#include "editor/document/cell_doc.h"
#include "editor/document/label_letters.h"
#include "editor/technology/layer_def.h"
#include "platform/base/log.h"

namespace {

// Creates paths, labels and instances in the edit cell and refuses a placement that would make a
// cell contain itself. Each creation validates its arguments, calls BeginCreation to load the cell
// and take over the old selection, builds its object, and hands it over for insertion. Paths and
// instances go in through AddCreated, while a label, which may become many letter objects, does
// its own insertion, undo and repaint. Instance also runs the ancestor walk and the plane check
// first, and links the new object to the project last.
const LayerDef* LayerDefOf(int layer) {
  const CDocLayerPane* pane = DocFrame() ? DocFrame()->GetLayerPane() : nullptr;
  return pane ? pane->GetLayerDef(layer) : nullptr;
}

// A document frame's answer is final, even a null one; CurrentProject() stands in only when there
// is no frame at all.
CProject* Project() {
  CDocFrame* frame = DocFrame();
  return frame ? frame->GetProject() : CurrentProject();
}

// Microns to database units of a thousandth: 1.5 becomes 1500.
int32_t Units(double microns) { return RoundToInt32(microns * 1000.0); }

// The previous selection copied, then cleared (its objects repainted).
bool BeginCreation(CCellDoc& doc, CObjArray* previous) {
  CCell* cell = doc.GetEditCell();
  if (!cell) return false;
  // A swapped-out cell is loaded before its selection is read; a failed load ends the creation
  // with nothing deselected.
  if (cell->HasFlags(kCellSwapped) && !cell->Load()) return false;
  std::as_const(*cell).Selection().CopyTo(previous);
  doc.DeselectAllObjects(0);
  return true;
}

}  // namespace

bool CCellDoc::Path(int layer, const Point* points, int count) {
  if (!edit_ || !points || count < 2) return false;
  CObjArray previous;
  if (!BeginCreation(*this, &previous)) return false;
  // These values stand when the layer has no definition, for instance when there is no layer pane.
  int32_t width = 1000, begin_ext = 0, end_ext = 0;
  int type = 0, datatype = 0;
  if (const LayerDef* def = LayerDefOf(layer)) {
    width = def->path_width;
    type = def->path_type;
    begin_ext = def->path_ext1;
    end_ext = def->path_ext2;
    datatype = def->datatype;
  }
  // Runs after the layer defaults are read, so what the command settings change wins over them.
  if (CDocFrame* frame = DocFrame()) frame->PathOverrides().Apply(&width, &type, &begin_ext, &end_ext);
  auto path = std::make_unique<CPath>();
  path->SetKind(kKindPath);
  path->SetLayer(uint8_t(layer));
  path->SetDatatype(uint8_t(datatype));
  path->SetSelected(1);
  path->SetPathType(type);
  path->SetExtensions(std::make_pair(begin_ext, end_ext));
  path->SetWidth(width);
  path->SetCentre(std::vector<Point>(points, points + count));
  path->Rebuild();
  // At least two points came in, but the count is taken again after Rebuild because coinciding
  // points can collapse to a single vertex.
  if (path->GetVertexCount() < 2) {
    platform::LogText(platform::kLogWarning, "Warning>  Length of path must be more than zero.\r\n");
    return false;
  }
  const Rect box = path->GetBox();
  return AddCreated(path.release(), previous, box, box);
}

bool CCellDoc::Label(const std::string& text, int layer, const Point& origin, double angle, int justification,
                     double magnification, int type, double weight) {
  if (!edit_ || text.empty()) return false;
  // The length limit concerns only a plain label; text turned into letter shapes is not tested
  // here.
  if (type == kLabelText && !LabelTextFits(text)) return false;
  CObjArray previous;
  if (!BeginCreation(*this, &previous)) return false;
  CCell* cell = edit_;
  const int datatype = DefaultDatatype(layer);
  // Built for every type, even when letters replace it: it supplies their group number and is then
  // freed on return. Only the plain label is moved into the object list.
  auto label = std::make_unique<CText>();
  label->SetKind(kKindText);
  label->SetLayer(uint8_t(layer));
  label->SetDatatype(uint8_t(datatype));
  label->SetSelected(1);
  label->SetOrigin(origin);
  label->SetJustification(justification);
  label->SetText(text.c_str());
  CTransform placement;
  // The third argument is 1 for an unmirrored placement; Instance passes -1 there to reflect.
  placement.Set(angle, magnification, 1, origin.x, origin.y);
  placement.UpdateMatrix();
  label->SetPlacement(&placement);
  label->RecalcBox();

  std::vector<std::unique_ptr<CObj>> objects;
  if (type == kLabelPath || type == kLabelPolygon) {
    objects = BuildLabelLetters(type, layer, datatype, label->GetGroup(), DocFrame() ? DocFrame()->StrokeFont() : nullptr,
                                LayerDefOf(layer), placement, justification, text, Units(weight));
  } else {
    objects.push_back(std::move(label));
  }

  const Rect box_before = cell->GetBox();
  Rect area{0, 0, 0, 0};
  bool any = false, opened = false;
  for (std::unique_ptr<CObj>& object : objects) {
    object->SetId(-1);
    // The cast holds because a plain label puts only the CText itself in the list. The box is read
    // before the object is handed to the cell.
    const Rect shown = type == kLabelText ? static_cast<CText*>(object.get())->GetTextBox() : object->GetBox();
    // Ownership passes to the cell only after it accepts the object. A refused letter stays with
    // its unique_ptr and is freed with the list, while the remaining letters are still tried.
    if (!cell->AddObject(object.get(), 1)) continue;
    CObj* added = object.release();
    if (!any)
      area = shown;
    else
      RectExpand(area, shown);
    any = true;
    // The undo step opens with the first accepted object, so a label of which nothing was added
    // leaves no empty step behind.
    if (!opened) opened = cell->UndoBeginStepWithView(EditViewRect(), 1, 10) != 0;
    if (opened) cell->UndoRecord(UNDO_ADDED, added->GetId(), nullptr, 0, 0);
  }
  // An empty list is no refusal: the call goes on and returns true, with no undo step and no
  // modified mark.
  if (!any && !objects.empty()) {
    // Nothing fitted: the same refusal as every other creation.
    platform::LogText(platform::kLogError, "ERROR>  The object lies outside the layout area.\r\n");
    return false;
  }
  if (any) {
    // The selection cleared by BeginCreation is recorded in the same step as the additions, so
    // both are undone together.
    if (opened) cell->UndoRecordObjects(UNDO_DESELECTED, &previous);
    SetModifiedMark(1);
    InvalidateWorldRect(view_ ? view_->EditToTop().MapRect(area) : area);
    // Strokes and their polygons are layer geometry, which the check must see; a plain label is not.
    if (type != kLabelText) QueueRtDrcArea(area);
  }
  if (!(cell->GetBox() == box_before)) cell->RefreshDependents();
  cell->RedrawDependents();
  if (cell != top_) cell->SetChangedMark(1);
  return true;
}

// Walks upwards with an explicit stack and adds the names to the set, the starting cell's own
// included.
void CCellDoc::CollectCellAndParents(std::unordered_set<std::string>* names, CCell* cell) {
  if (!names || !cell) return;
  // A diamond reaches a shared ancestor by several ways and a damaged file may close a loop: each cell
  // is walked once.
  std::unordered_set<const CCell*> seen;
  std::vector<CCell*> stack{cell};
  while (!stack.empty()) {
    CCell* c = stack.back();
    stack.pop_back();
    // The test is repeated on popping because a cell can be stacked twice before its first visit:
    // with parents D and B, where D is also a parent of B, B is popped first and stacks D again.
    if (!seen.insert(c).second) continue;
    names->insert(c->GetName());
    for (CCell* parent : c->Parents())
      if (parent && !seen.count(parent)) stack.push_back(parent);
  }
}

// True when placing the named cell in the edit cell would close a loop. If B contains the edit
// cell A, the ancestors of A are {A, B}, so both names are refused. An unknown name gives false,
// which is why IsPlacementAllowed looks the cell up separately.
bool CCellDoc::IsSelfOrParentReference(const std::string& name) const {
  if (!edit_) return false;
  if (name == edit_->GetName()) return true;
  CProject* project = Project();
  CCell* placed = project ? project->FindCell(name, kFindPlain) : nullptr;
  if (!placed) return false;
  std::unordered_set<std::string> ancestors;
  CollectCellAndParents(&ancestors, edit_);
  return ancestors.count(placed->GetName()) != 0;
}

bool CCellDoc::IsPlacementAllowed(const std::string& name) const {
  CProject* project = Project();
  if (!project || !edit_) return false;
  if (!project->FindCell(name, kFindPlain)) return false;
  return !IsSelfOrParentReference(name);
}

// Also true when there is nothing to measure: an unknown cell, no transform, or an inverted box,
// as left greater than right.
bool ArrayFitsPlane(const CInstance& instance) {
  CProject* project = DocFrame() && DocFrame()->GetProject() ? DocFrame()->GetProject() : CurrentProject();
  CCell* placed = project ? project->FindCell(instance.GetCellName(), kFindPlain) : nullptr;
  const CTransform* transform = instance.GetTransform();
  if (!placed || !transform) return true;
  const Rect& b = placed->GetBox();
  if (b.left > b.right || b.bottom > b.top) return true;
  // The whole array, mapped in 64 bits: an extent the plane cannot hold would be saturated silently.
  const int64_t span_x = int64_t(instance.GetColumnSpacing()) * (int64_t(instance.GetColumns()) - 1);
  const int64_t span_y = int64_t(instance.GetRowSpacing()) * (int64_t(instance.GetRows()) - 1);
  // A negative pitch grows the array to the left or downwards. Three columns at -1000 give a span
  // of -2000, which moves the left edge by -2000 and leaves the right one; a single column has
  // span 0.
  const double xs[2] = {double(b.left) + std::min<int64_t>(span_x, 0), double(b.right) + std::max<int64_t>(span_x, 0)};
  const double ys[2] = {double(b.bottom) + std::min<int64_t>(span_y, 0), double(b.top) + std::max<int64_t>(span_y, 0)};
  const double* m = transform->Matrix();
  // The transform is affine, so the extremes of the mapped array lie at its four corners, whatever
  // the rotation. A corner exactly on the border still fits.
  for (double x : xs)
    for (double y : ys) {
      const double mx = x * m[0] + y * m[1] + m[2], my = x * m[3] + y * m[4] + m[5];
      if (mx < kQuadTreeRootBox.left || mx > kQuadTreeRootBox.right || my < kQuadTreeRootBox.bottom ||
          my > kQuadTreeRootBox.top)
        return false;
    }
  return true;
}

bool CCellDoc::Instance(const CInstanceRecord& record) {
  CProject* project = Project();
  if (!edit_ || record.cell.empty() || !project) return false;
  if (record.columns < 1 || record.rows < 1) return false;
  // Tools and generators place cells directly: the cycle is refused here too, whoever checked before.
  if (IsSelfOrParentReference(record.cell)) {
    platform::LogText(platform::kLogError,
                      "ERROR>  Instance Create Failed. Self Reference or Parents Reference are not permitted\r\n");
    return false;
  }
  auto instance = std::make_unique<CInstance>();
  instance->SetKind(kKindInstance);
  instance->SetCellName(record.cell);
  instance->SetSelected(1);
  instance->SetColumns(record.columns);
  instance->SetRows(record.rows);
  // The pitches arrive in microns and are converted, while the position is already in database
  // units.
  instance->SetColumnSpacing(Units(record.column_pitch));
  instance->SetRowSpacing(Units(record.row_pitch));
  auto* transform = new CTransform();
  transform->Set(record.rotation, record.magnification, record.reflect ? -1 : 1, record.position.x,
                 record.position.y);
  transform->UpdateMatrix();
  instance->SetTransform(transform);
  instance->SetBox(Rect{record.position.x, record.position.y, record.position.x, record.position.y});
  if (!ArrayFitsPlane(*instance)) {
    platform::LogText(platform::kLogError, "ERROR>  The instance array exceeds the layout area.\r\n");
    return false;
  }
  // Only now is the old selection given up, so the refusals above leave it untouched.
  CObjArray previous;
  if (!BeginCreation(*this, &previous)) return false;
  instance->RecalcBox();
  const Rect box = instance->GetBox();
  // The origin marker is repainted with the instance.
  Rect redraw = box;
  const Point& at = record.position;
  // The box grows only on a side where the origin lies outside it: with left at 1000 and the
  // origin at 200, the repaint starts at 150.
  if (at.x < redraw.left) redraw.left = at.x - 50;
  if (at.y < redraw.bottom) redraw.bottom = at.y - 50;
  if (at.x > redraw.right) redraw.right = at.x + 50;
  if (at.y > redraw.top) redraw.top = at.y + 50;
  // The plain pointer is kept because release() empties the unique_ptr, and linking needs the
  // object after it has been added.
  CInstance* added = instance.get();
  // The wider area is for repainting only; the instance's true box is passed separately.
  if (!AddCreated(instance.release(), previous, redraw, box)) return false;
  CObjArray linked;
  linked.Add(added);
  project->LinkInstances(edit_, linked);
  return true;
}
