/*
 * Renders a label text into strokes with CStrokeText, then returns them as paths or turns each
 * into a polygon. BuildLabelLetters sets width, selection and datatype on every stroke before the
 * kind decides its form. For polygons, StrokePolygon passes the stroke's outline through the union
 * engine and the polygon builder. LabelTextFits is a separate length test for callers to make
 * beforehand, as BuildLabelLetters does not check the length itself.
 */
#include "editor/document/label_letters.h"

#include "editor/database/bool_adapters.h"
#include "editor/database/boundary.h"
#include "editor/database/path.h"
#include "editor/technology/layer_def.h"
#include "editor/technology/stroke_text.h"
#include "formats/cell_file_limits.h"
#include "geometry/bool_edge_list.h"
#include "geometry/boolean_engine.h"
#include "geometry/polygon_builder.h"
#include "platform/base/log.h"

namespace {

// The stroke's outline as one polygon through the union engine; null when the engine builds none.
CObj* StrokePolygon(const CPath& stroke) {
  CBoundary outline;
  outline.SetKind(kKindBoundary);
  outline.SetLayer(stroke.GetLayer());
  outline.SetGroup(stroke.GetGroup());
  outline.SetVertices(stroke.GetOutline(), stroke.GetOutlineCount());
  outline.SetBox(stroke.GetBox());
  CBoolOutlines p, q;
  p.Add(&outline);
  BoolEdgeList edges;
  BooleanOperator engine;
  // The second operand stays empty, so the union only resolves the outline against itself.
  if (!engine.OrLists(p.List(), q.List(), edges)) return nullptr;
  PolygonBuilder builder;
  std::vector<BuiltObject> built;
  builder.Build(edges, built, stroke.GetLayer(), 0);
  if (built.empty()) return nullptr;
  CObj* object = NewObjectFromBuilt(built[0]);
  // The builder was given group 0, so the stroke's group is put on the finished object here.
  if (object) object->SetGroup(stroke.GetGroup());
  return object;
}

}  // namespace

std::vector<std::unique_ptr<CObj>> BuildLabelLetters(int kind, int layer, int datatype, int group,
                                                     const CVectorFont* font, const LayerDef* layer_def,
                                                     const CTransform& placement, int justification,
                                                     std::string_view text, int32_t width) {
  // Stands in for a missing layer definition, so CStrokeText gets a valid pointer either way.
  static const LayerDef kPlainLayer;
  std::vector<std::unique_ptr<CObj>> objects;
  CStrokeText strokes(layer, datatype, group, font, layer_def ? layer_def : &kPlainLayer);
  strokes.Render(justification, placement, text);
  for (std::unique_ptr<CPath>& stroke : strokes.TakeStrokes()) {
    stroke->SetWidth(width);
    // Rebuilding follows the width change, so that the outline StrokePolygon reads matches the new
    // width.
    stroke->Rebuild();
    stroke->SetSelected(1);
    stroke->SetDatatype(uint8_t(datatype));
    if (kind == 1) {
      objects.push_back(std::move(stroke));
      continue;
    }
    std::unique_ptr<CObj> polygon(StrokePolygon(*stroke));
    if (!polygon) continue;
    polygon->SetSelected(1);
    polygon->SetDatatype(uint8_t(datatype));
    objects.push_back(std::move(polygon));
  }
  return objects;
}

bool LabelTextFits(std::string_view text) {
  // The limit itself passes: 2047 fits and 2048 is refused. The size counts bytes, not letters of
  // a multi-byte encoding.
  if (text.size() <= formats::cell_file::kMaxLabelText) return true;
  platform::LogMessage(platform::kLogError, "ERROR>  A label holds at most %zu characters; this text has %zu.\r\n",
                       formats::cell_file::kMaxLabelText, text.size());
  return false;
}
