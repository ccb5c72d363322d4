// ReversePatternGeneration: the negative of the selected shapes, the part of a box they do not cover. In
// group mode the box holds every shape and the negative goes to the current layer; in respective mode
// each shape gets the negative of its own box on its own layer. The hole option keeps only the parts
// that touch no side of the box. Selected instances take part with their contents, to any depth.

#include <algorithm>
#include <memory>
#include <unordered_set>
#include <utility>

#include "editor/database/bool_adapters.h"
#include "editor/database/boundary.h"
#include "editor/database/box.h"
#include "editor/database/cell.h"
#include "editor/database/instance.h"
#include "editor/database/path.h"
#include "editor/database/project.h"
#include "editor/document/cell_doc.h"
#include "editor/document/doc_engines.h"
#include "editor/document/geometry_steps.h"
#include "platform/base/log.h"
#include "platform/base/prompts.h"

namespace {

bool IsPatternShape(int kind) {
  return kind == kKindBox || kind == kKindBoundary || kind == kKindPath || kind == kKindCircle || kind == kKindEllipse;
}

// A placed cell nests at most this deep; deeper (a damaged file's cycle) contributes nothing.
constexpr int kMaxDepth = 64;

// A path takes part as the polygon of its outline; the other shapes take part as they are.
std::unique_ptr<CObj> PathOperand(const CPath& path) {
  auto polygon = std::make_unique<CBoundary>();
  polygon->SetVertices(path.GetOutline(), path.GetOutlineCount());
  polygon->SetKind(kKindBoundary);
  polygon->SetLayer(path.GetLayer());
  polygon->SetDatatype(path.GetDatatype());
  polygon->SetGroup(path.GetGroup());
  return polygon;
}

// The copies of the shapes an instance places, in edit-cell coordinates, appended to `shapes`; false
// when its cell cannot be found.
bool ExpandInstance(const CInstance& instance, const CTransform& outer, int depth, std::unordered_set<const CCell*>* open,
                    std::vector<std::unique_ptr<CObj>>* shapes) {
  CProject* project = CurrentProject();
  CCell* placed = project ? project->FindCell(instance.GetCellName(), kFindPlain) : nullptr;
  if (!placed) return false;
  if ((!placed->HasFlags(kCellLoaded) || placed->HasFlags(kCellSwapped)) && !placed->Load()) return false;
  if (depth >= kMaxDepth || open->count(placed)) return true;
  const CTransform base = CTransform::Compose(outer, instance.GetTransform() ? *instance.GetTransform() : CTransform());
  open->insert(placed);
  bool ok = true;
  for (int32_t r = 0; ok && r < std::max(1, instance.GetRows()); ++r)
    for (int32_t c = 0; ok && c < std::max(1, instance.GetColumns()); ++c) {
      CTransform element = base;
      if (r || c) {
        CTransform shift;
        shift.Set(0, 1, 1, SaturateToInt32(int64_t(c) * instance.GetColumnSpacing()),
                  SaturateToInt32(int64_t(r) * instance.GetRowSpacing()));
        element = CTransform::Compose(outer, CTransform::Compose(instance.GetTransform() ? *instance.GetTransform() : CTransform(), shift));
      }
      for (const CObj* source : placed->Objects()) {
        if (!source) continue;
        if (source->GetKind() == kKindInstance) {
          ok = ExpandInstance(static_cast<const CInstance&>(*source), element, depth + 1, open, shapes);
          if (!ok) break;
          continue;
        }
        if (!IsPatternShape(source->GetKind())) continue;
        std::unique_ptr<CObj> copy(source->GetKind() == kKindBox ? new CBoundary(*source) : source->Clone());
        if (!copy) continue;
        if (source->GetKind() == kKindBox) {
          copy->SetKind(kKindBoundary);
          copy->SetLayer(source->GetLayer());
          copy->SetDatatype(source->GetDatatype());
          copy->SetGroup(source->GetGroup());
        }
        copy->SetSelected(0);
        copy->SetId(-1);
        CCellDoc::TransformObject(copy.get(), &element);
        CorrectAngles(copy.get(), element);
        copy->RecalcBox();
        shapes->push_back(std::move(copy));
      }
    }
  open->erase(placed);
  return ok;
}

// A built piece touches a side of the box along a stretch.
bool TouchesSide(const CObj& piece, const Rect& box) {
  const Rect& b = piece.GetBox();
  if (piece.GetKind() == kKindBox)
    return b.left == box.left || b.right == box.right || b.bottom == box.bottom || b.top == box.top;
  const auto* p = dynamic_cast<const CBoundary*>(&piece);
  if (!p) return false;
  const Point sides[4][2] = {{{box.left, box.bottom}, {box.right, box.bottom}},
                             {{box.right, box.bottom}, {box.right, box.top}},
                             {{box.right, box.top}, {box.left, box.top}},
                             {{box.left, box.top}, {box.left, box.bottom}}};
  const auto on = [](const Point& a, const Point& b2, const Point& q) {
    Point foot;
    return PointToSegmentFoot(a, b2, q, &foot) < 1e-6;
  };
  const Point* v = p->GetVertices();
  for (int i = 0; i + 1 < p->GetVertexCount(); ++i)
    for (const auto& s : sides)
      if (on(s[0], s[1], v[i]) && on(s[0], s[1], v[i + 1])) return true;
  return false;
}

}  // namespace

int CCellDoc::ReversePatternGeneration(int respective, int hole) {
  const CDocFrame* frame = DocFrame();
  const CDocLayerPane* pane = frame ? frame->GetLayerPane() : nullptr;
  if (!pane || !edit_) return 0;
  platform::WaitCursor wait;
  CEditStep step(*this);
  CCell* cell = step.Cell();
  if (!cell) return 0;
  const std::vector<CObj*> selection = SelectionObjects(*cell);
  if (selection.empty()) {
    platform::LogText(platform::kLogError, "ERROR>  You should select at least one object.\r\n");
    return 0;
  }
  const CDocSettings& settings = GeometrySettings();
  std::vector<std::unique_ptr<CObj>> shapes;
  std::vector<const CObj*> plain;
  for (const CObj* o : selection)
    if (IsPatternShape(o->GetKind())) plain.push_back(o);
  for (const CObj* o : selection) {
    if (o->GetKind() != kKindInstance) continue;
    std::unordered_set<const CCell*> open{cell};
    if (!ExpandInstance(static_cast<const CInstance&>(*o), CTransform(), 0, &open, &shapes)) return 0;
  }
  std::vector<const CObj*> all = plain;
  for (const auto& s : shapes) all.push_back(s.get());
  {
    std::vector<CObj*> polygons;
    for (const CObj* s : all) polygons.push_back(const_cast<CObj*>(s));
    if (!CheckSelectedPolygons(*this, polygons, kAskInvalid, false)) return 0;
  }
  const int current = pane->GetCurrentLayer();
  const bool group = !respective && all.size() > 1;
  if (group && (current < 0 || current > 255)) {
    platform::LogText(platform::kLogError, "ERROR>  There is no current layer.\r\n");
    return 0;
  }

  BooleanOperator& engine = ReusedOperator();
  std::vector<CObj*> results;
  // The box minus the operands; false when the negative had a hole that is not allowed.
  const auto negative = [&](const Rect& box, const std::vector<const CObj*>& shapes_in, int layer) {
    PostModeScope scope(engine, settings.allow_hole ? engine.PostMode() : 3);
    CBox frame_box(box);
    frame_box.SetKind(kKindBox);
    std::vector<std::unique_ptr<CObj>> path_polygons;
    std::vector<const CObj*> operands;
    operands.reserve(shapes_in.size() + 1);
    operands.push_back(&frame_box);
    for (const CObj* s : shapes_in) {
      if (s->GetKind() == kKindPath) {
        path_polygons.push_back(PathOperand(static_cast<const CPath&>(*s)));
        operands.push_back(path_polygons.back().get());
      } else {
        operands.push_back(s);
      }
    }
    CBoolOutlines outlines(operands);
    BoolEdgeList edges;
    if (!engine.SubtractRest(outlines.List(), edges)) return true;
    if (!settings.allow_hole && engine.HoleFound()) return false;
    std::vector<CObj*> made;
    BuildPieces(edges, layer, 0, 1, &made);
    for (CObj* m : made) {
      if (hole && TouchesSide(*m, box)) {
        delete m;
        continue;
      }
      results.push_back(m);
    }
    return true;
  };
  std::vector<uint8_t> refused(all.size(), 0);
  if (group) {
    Rect box = all[0]->GetBox();
    for (const CObj* s : all) RectExpand(box, s->GetBox());
    if (!negative(box, all, current)) {
      platform::LogText(platform::kLogWarning, "WARNING>  Hole has detected. Cancel command operation.\r\n");
      DeleteObjects(&results);
      return 0;
    }
  } else {
    for (size_t i = 0; i < all.size(); ++i)
      if (!negative(all[i]->GetBox(), {all[i]}, all[i]->GetLayer())) {
        // The shape stays as it is: its negative would need a hole.
        platform::LogText(platform::kLogWarning, "WARNING>  A Hole is not allowed.\r\n");
        refused[i] = 1;
      }
  }

  // Selected shapes leave (kept ones deselected); everything else selected is deselected and stays.
  CReplaceCommit commit;
  commit.selection = selection;
  commit.leaves.assign(selection.size(), kLeaveDeselect);
  size_t next_plain = 0;
  for (size_t i = 0; i < selection.size(); ++i) {
    const int kind = selection[i]->GetKind();
    if (IsPatternShape(kind)) commit.leaves[i] = refused[next_plain++] ? kLeaveStay : kLeaveReplace;
    else if (kind == kKindInstance) commit.leaves[i] = kLeaveReplace;
  }
  commit.results = std::move(results);
  commit.keep = settings.keep_source != 0;
  commit.grow_box = false;
  const int generated = int(commit.results.size());
  CommitReplace(*this, step, commit);
  cell->RecomputeBox();
  platform::LogMessage(platform::kLogNormal, ">>  %d Objects selected, %d Objects generated\r\n", int(all.size()),
                       generated);
  return step.Finish();
}
