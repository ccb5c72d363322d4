// The conversions of the selection: the rectangle four paths frame, a path's centre line as a polygon,
// and shapes replaced by instances of a cell centred on them.

#include <memory>
#include <utility>

#include "editor/database/boundary.h"
#include "editor/database/cell.h"
#include "editor/database/instance.h"
#include "editor/database/path.h"
#include "editor/database/project.h"
#include "editor/document/cell_doc.h"
#include "editor/document/new_cell.h"
#include "editor/document/geometry_steps.h"
#include "platform/base/log.h"
#include "platform/base/prompts.h"

// Turns selected objects into other geometry, returning 1 on success and 0 when the input does not
// fit. FourPaths2Rectangle only derives a box and a layer and leaves the drawing to Rectangle,
// while PathToPolygon and ObjectToInstance open a CEditStep and need its Cell() to be non-null.
// Those two build their new objects before putting them into the cell, so unsuitable input ends
// the call early. The command name is stored last, once the edit has gone through.
int CCellDoc::FourPaths2Rectangle() {
  if (!edit_) return 0;
  const std::vector<CObj*> selection = SelectionObjects(*edit_);
  if (selection.size() != 4) {
    platform::LogText(platform::kLogError, "ERROR>  You should select only 4 paths.\r\n");
    return 0;
  }
  Rect box{0, 0, 0, 0};
  bool one_layer = true;
  // Both ends of the first path but only the last point of the other three enter the box. Paths
  // (0,0)-(10,0), (10,0)-(10,5), (10,5)-(0,5) and (0,5)-(0,0) give 0,0,10,0 after the first and
  // 0,0,10,5 at the end.
  for (size_t i = 0; i < 4; ++i) {
    const auto* p = dynamic_cast<const CPath*>(selection[i]);
    if (!p || p->GetKind() != kKindPath || p->GetVertexCount() == 0) return 0;
    const Point& last = p->GetCentre().back();
    if (i == 0) {
      const Point& first = p->GetCentre().front();
      box = Rect{std::min(first.x, last.x), std::min(first.y, last.y), std::max(first.x, last.x), std::max(first.y, last.y)};
    } else {
      RectExpand(box, Rect{last.x, last.y, last.x, last.y});
    }
    one_layer = one_layer && p->GetLayer() == selection[0]->GetLayer();
  }
  int layer = selection[0]->GetLayer();
  // Paths on different layers leave no common layer to take over, so the pane's current one is
  // used, with a negative current layer becoming 0.
  if (!one_layer) {
    const CDocFrame* frame = DocFrame();
    const CDocLayerPane* pane = frame ? frame->GetLayerPane() : nullptr;
    if (!pane) return 0;
    layer = pane->GetCurrentLayer() < 0 ? 0 : pane->GetCurrentLayer();
  }
  if (!Rectangle(layer, Point{box.left, box.bottom}, Point{box.right, box.top})) return 0;
  latest_command = "FPTR";
  return 1;
}

int CCellDoc::PathToPolygon() {
  if (!edit_) return 0;
  const std::vector<CObj*> selection = SelectionObjects(*edit_);
  const auto* path = selection.empty() ? nullptr : dynamic_cast<const CPath*>(selection[0]);
  if (!path || path->GetKind() != kKindPath) {
    platform::LogText(platform::kLogError, "ERROR>  You should select a path.\r\n");
    return 0;
  }
  const std::vector<Point>& c = path->GetCentre();
  const size_t n = c.size();
  if (n < 3) {
    platform::LogText(platform::kLogError, "ERROR>  Selected path should have three or more vertices.\r\n");
    return 0;
  }
  std::vector<Point> points;
  // The vertex list must end on its first point. A B C A is taken as it is, A B C A B runs on over
  // its first edge and loses the last point, and A B C gets A appended.
  if (c[0] == c[n - 1]) {
    points = c;
  } else if (n > 3 && c[0] == c[n - 2] && c[n - 1] == c[1]) {
    points.assign(c.begin(), c.end() - 1);
  } else {
    points = c;
    points.push_back(c[0]);
  }
  auto raw = std::make_unique<CBoundary>();
  raw->SetKind(kKindBoundary);
  raw->SetLayer(path->GetLayer());
  // The datatype is the layer's default, not the one the path carries.
  raw->SetDatatype(uint8_t(DefaultDatatype(path->GetLayer())));
  if (!raw->SetVertices(points.data(), int(points.size()))) return 0;
  std::unique_ptr<CObj> polygon(CleanPolygon(raw.release()));
  if (!polygon) return 0;
  CEditStep step(*this);
  if (!step.Cell()) return 0;
  polygon->SetSelected(1);
  step.Begin(1);
  // The polygon takes the path's place and id: one undo record puts the path back.
  if (!step.Replace(path->GetId(), polygon.get())) return 0;
  // Ownership is given up only after Replace succeeds: earlier, a failed Replace would leak the
  // polygon, and without it the cell's new object would be deleted on return.
  polygon.release();
  step.Finish();
  latest_command = "PTP";
  return 1;
}

int CCellDoc::ObjectToInstance(const std::string& name) {
  CCell* cell = edit_;
  CProject* project = CurrentProject();
  if (!cell || !project) return 0;
  CCell* placed = project->FindCell(name, kFindPlain);
  if (!placed) {
    platform::LogMessage(platform::kLogError, "ERROR>  Cell %s is not exist.\r\n", name.c_str());
    return 0;
  }
  if (!IsPlacementAllowed(name)) {
    platform::LogText(platform::kLogError, "ERROR>  Self Reference or Parents Reference are not permitted\r\n");
    return 0;
  }
  platform::WaitCursor wait;
  CEditStep step(*this);
  if (!step.Cell()) return 0;
  const std::vector<CObj*> selection = SelectionObjects(*cell);
  CReplaceCommit commit;
  commit.selection = selection;
  commit.leaves.assign(selection.size(), kLeaveStay);
  // The leaves list runs parallel to the selection, but results holds only the instances made: a
  // box, an unsupported kind and a path give replace, stay, replace and two results.
  for (size_t i = 0; i < selection.size(); ++i) {
    const CObj* o = selection[i];
    const int k = o->GetKind();
    if (k != kKindBox && k != kKindBoundary && k != kKindPath && k != kKindCircle && k != kKindEllipse) continue;
    CInstance* instance = UnitInstanceOf(placed, o->GetBox()).release();
    instance->SetCellName(name);
    instance->SetSelected(0);
    commit.leaves[i] = kLeaveReplace;
    commit.results.push_back(instance);
  }
  if (commit.results.empty()) return 0;
  CObjArray made;
  for (CObj* r : commit.results) made.Add(r);
  project->LinkInstances(cell, made);
  // The shapes go whatever "SKeepSource" says.
  commit.keep = false;
  CommitReplace(*this, step, commit);
  step.NoteBoxShrunk();
  step.Finish();
  latest_command = "OTI";
  return 1;
}
