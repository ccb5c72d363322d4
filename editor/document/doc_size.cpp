// Size: every selected rectangle, polygon, path, circle and ellipse grown or shrunk on its own, by a
// distance (through the sizer and the engine), by a ratio about its own centre, or to an area. All
// results are made, and the layout limit checked, before the cell changes.

#include <cmath>
#include <memory>
#include <utility>

#include "editor/database/bool_adapters.h"
#include "editor/database/boundary.h"
#include "editor/database/box.h"
#include "editor/database/cell.h"
#include "editor/database/circle.h"
#include "editor/database/ellipse.h"
#include "editor/database/path.h"
#include "editor/document/cell_doc.h"
#include "editor/document/doc_engines.h"
#include "editor/document/geometry_steps.h"
#include "editor/document/object_area.h"
#include "editor/document/size_build.h"
#include "geometry/polygon_sizer.h"
#include "platform/base/log.h"
#include "platform/base/prompts.h"

namespace {

constexpr double kLimit = 1e9;
const char kLimitText[] = "ERROR>\tCell boundary limitation exceed detected.\r\n";
const char kZeroAreaText[] = "ERROR>  An object of zero area cannot be sized to an area.\r\n";

// The box the scaled object would take stays within the layout limit.
bool ScaledFits(const Rect& b, double sx, double sy) {
  const double cx = double((int64_t(b.left) + b.right) / 2), cy = double((int64_t(b.bottom) + b.top) / 2);
  const double hw = (double(b.right) - b.left) * 0.5 * std::fabs(sx), hh = (double(b.top) - b.bottom) * 0.5 * std::fabs(sy);
  return cx - hw >= -kLimit && cx + hw <= kLimit && cy - hh >= -kLimit && cy + hh <= kLimit;
}

// A polygon copy of a circle or an ellipse (a plain clone otherwise).
CObj* OutlineCopy(const CObj& o) {
  if (const auto* c = dynamic_cast<const CCircle*>(&o)) return c->ToBoundary();
  if (const auto* e = dynamic_cast<const CEllipse*>(&o)) return e->ToBoundary();
  return o.Clone();
}

// The offset of a rectangle or polygon by d um into `out` on its layer, group and datatype. False when
// the sizer reports the object turned over.
bool OffsetShape(const CObj& o, double d, PolygonSizer& sizer, BooleanOperator& engine, std::vector<CObj*>* out) {
  const int32_t du = int32_t(RoundToInt(d * 1000));
  if (o.GetKind() == kKindBox) {
    // A rectangle offset is a rectangle: what the engine would build, without its sweeps.
    const Rect& b = o.GetBox();
    if (du < 0 && !(-2LL * du < int64_t(b.right) - b.left && -2LL * du < int64_t(b.top) - b.bottom)) return false;
    auto* r = new CBox(Rect{b.left - du, b.bottom - du, b.right + du, b.top + du});
    r->SetKind(kKindBox);
    r->SetLayer(o.GetLayer());
    r->SetGroup(o.GetGroup());
    r->SetDatatype(o.GetDatatype());
    out->push_back(r);
    return true;
  }
  const BoolOutline outline = ObjectOutline(&o);
  BoolEdgeList edges, merged, result;
  sizer.Size(&outline, edges, d);
  if (sizer.Reversed()) return false;
  if (edges.GetSize() == 0) return true;
  engine.MergeSizedEdges(edges, merged, d);
  if (merged.GetSize() == 0) return true;
  {
    PostModeScope scope(engine, 0);
    if (d >= 0) {
      engine.MergeEdges(merged, result);
    } else {
      // An undersized result never reaches beyond the object's own box.
      const Rect& b = o.GetBox();
      BoolEdgeList box;
      box.AddEdge(b.left, b.bottom, b.right, b.bottom);
      box.AddEdge(b.right, b.top, b.left, b.top);
      engine.AndEdges(merged, box, result);
    }
  }
  const size_t first = out->size();
  BuildPieces(result, o.GetLayer(), o.GetGroup(), 1, out);
  for (size_t i = first; i < out->size(); ++i) (*out)[i]->SetDatatype(o.GetDatatype());
  return true;
}

}  // namespace

bool IsSizedKind(int kind) {
  return kind == kKindBox || kind == kKindBoundary || kind == kKindPath || kind == kKindCircle || kind == kKindEllipse;
}

int BuildSizedObjects(const std::vector<CObj*>& objects, double x, double y, int unit, int uniform,
                      std::vector<CObj*>* out, double* percent) {
  const bool two = unit == 1 && !uniform;
  // The layout limit, and the area factors, before anything is made.
  std::vector<double> factors(objects.size(), 1.0);
  for (size_t i = 0; i < objects.size(); ++i) {
    const CObj* o = objects[i];
    if (!IsSizedKind(o->GetKind())) continue;
    Rect b = o->GetBox();
    if (b.left > b.right) std::swap(b.left, b.right);
    if (b.bottom > b.top) std::swap(b.bottom, b.top);
    bool fits = true, zero_area = false;
    if (unit == 0) {
      const double d = x * 1000;
      fits = b.right + d <= kLimit && b.left - d >= -kLimit && b.top + d <= kLimit && b.bottom - d >= -kLimit;
    } else if (unit == 1) {
      fits = ScaledFits(b, x, two ? y : x);
    } else {
      const double area = ObjectArea(o, 1, 1);
      // An object without area has no factor that reaches the target.
      zero_area = !(area > 0);
      fits = !zero_area && x > 0;
      if (fits) {
        factors[i] = std::sqrt(x / area);
        fits = ScaledFits(b, factors[i], factors[i]);
      }
    }
    if (!fits) {
      platform::LogText(platform::kLogError, zero_area ? kZeroAreaText : kLimitText);
      return 0;
    }
  }

  PolygonSizer sizer;
  BooleanOperator engine;
  engine.SetSettings(&ProfileBoolSettings());
  sizer.SetSettings(&ProfileBoolSettings());
  std::vector<CObj*> results;
  double last_percent = 0;
  for (size_t i = 0; i < objects.size(); ++i) {
    const CObj* o = objects[i];
    const int kind = o->GetKind();
    if (!IsSizedKind(kind)) continue;
    const bool round = kind == kKindCircle || kind == kKindEllipse;
    if (unit == 0 && (kind == kKindBox || kind == kKindBoundary)) {
      if (!OffsetShape(*o, x, sizer, engine, &results)) {
        platform::LogText(platform::kLogWarning, "WARNING > Reverse undersized object detected.\r\n");
        DeleteObjects(&results);
        return 0;
      }
      continue;
    }
    std::unique_ptr<CObj> copy(two && round ? OutlineCopy(*o) : o->Clone());
    if (!copy) continue;
    if (unit == 0) {
      if (kind == kKindPath) {
        if (!SizePath(static_cast<CPath*>(copy.get()), x)) continue;
      } else {
        copy->Inflate(x);
      }
    } else if (unit == 1) {
      if (two)
        copy->ScaleXY(x, y);
      else
        copy->Scale(x);
    } else {
      copy->Scale(factors[i]);
      last_percent = factors[i] * 100;
    }
    copy->RecalcBox();
    results.push_back(copy.release());
  }
  out->insert(out->end(), results.begin(), results.end());
  if (percent) *percent = last_percent;
  return 1;
}

int CCellDoc::Size(double x, double y, int unit, int uniform) {
  if (!edit_) return 0;
  platform::WaitCursor wait;
  CEditStep step(*this);
  CCell* cell = step.Cell();
  if (!cell) return 0;
  const std::vector<CObj*> selection = SelectionObjects(*cell);
  if (selection.empty()) {
    platform::LogText(platform::kLogError, "ERROR>  One or more object must be selected.\r\n");
    return 0;
  }
  std::vector<CObj*> results;
  double percent = 0;
  if (!BuildSizedObjects(selection, x, y, unit, uniform, &results, &percent)) return 0;
  if (results.empty()) {
    platform::LogText(platform::kLogWarning, "WARNING > There are no sized objects.\r\n");
    return 0;
  }
  if (selection.size() == 1 && results.size() == 1 && percent > 0)
    platform::LogMessage(platform::kLogNormal, ">>  The result object was sized by %f%%\r\n", percent);

  const CDocSettings& settings = GeometrySettings();
  CReplaceCommit commit;
  commit.selection = selection;
  commit.leaves.resize(selection.size());
  for (size_t i = 0; i < selection.size(); ++i) commit.leaves[i] = IsSizedKind(selection[i]->GetKind());
  commit.results = std::move(results);
  commit.keep = settings.keep_source != 0;
  commit.renew_groups = true;
  CommitReplace(*this, step, commit);
  step.NoteBoxShrunk();
  return step.Finish();
}
