// AutoWiring: a bundle of parallel wires from one row of terminals to another, as paths with a slanted
// middle segment or as polygons whose slanted sections are all parallel, along one side or around a
// corner; optionally packed into new cells placed as instances. One call is one undo step.
//
// The generators work in one frame: wires run from side 1 (high y) down to side 2, tracks advance in +x.
// A horizontal run enters it turned by a quarter, (x, y) -> (-y, x), and its output turns back.

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>
#include <memory>
#include <vector>

#include "editor/database/bool_adapters.h"
#include "editor/database/boundary.h"
#include "editor/database/cell.h"
#include "editor/database/instance.h"
#include "editor/database/path.h"
#include "editor/database/project.h"
#include "editor/document/cell_doc.h"
#include "editor/document/doc_autowire.h"
#include "editor/document/moved_shape_memo.h"
#include "editor/technology/layer_def.h"
#include "formats/project_file.h"
#include "geometry/bool_edge_list.h"
#include "geometry/boolean_engine.h"
#include "geometry/polygon_builder.h"
#include "platform/base/files.h"
#include "platform/base/log.h"
#include "platform/base/parallel_for.h"
#include "platform/base/text.h"

namespace {

// Turns two rows of terminals into a bundle of wires and enters it in the edit cell. A Build
// function moves the sides into the run frame, picks the polygon or the path generator by the
// inclination and hands the objects to its caller; around a corner it makes a horizontal and a
// vertical run and joins them wire by wire. A generator can return true without output, so the
// Build functions also treat an empty result as failure. AddWires then owns the objects, packs
// them into new cells if asked, and adds the result.
bool IsWord(const std::string& text, std::initializer_list<const char*> words) {
  for (const char* w : words)
    if (platform::EqualsNoCase(text, w)) return true;
  return false;
}
bool IsHorizontal(const std::string& o) { return IsWord(o, {"H", "HORIZONTAL"}); }
bool IsVertical(const std::string& o) { return IsWord(o, {"V", "VERTICAL"}); }
bool IsSame(const std::string& i) { return IsWord(i, {"same", "s"}); }
bool IsDifferent(const std::string& i) { return IsWord(i, {"different", "d"}); }

const CDocLayerPane* LayerPane() { return DocFrame() ? DocFrame()->GetLayerPane() : nullptr; }

CProject* Project() {
  CDocFrame* frame = DocFrame();
  return frame ? frame->GetProject() : CurrentProject();
}

int32_t Units(double microns) { return RoundToInt32(microns * 1000.0); }

// A point of the generators' frame in the cell, in database units.
Point ToCell(bool horizontal, double cx, double cy) {
  // The quarter turn back: cell point (3, 5) entered the frame as (-5, 3) and leaves it as (3, 5)
  // again, here times 1000.
  return horizontal ? Point{Units(cy), Units(-cx)} : Point{Units(cx), Units(cy)};
}

// A side entering the generators' frame.
WireSide ToRunFrame(bool horizontal, WireSide side) {
  if (horizontal) {
    const double x = side.x;
    side.x = -side.y;
    side.y = x;
  }
  return side;
}

void DeleteAll(CObjArray& objects) {
  for (CObj* o : objects) delete o;
  objects.RemoveAll();
}

Rect ExtentOf(const std::vector<Point>& points) {
  Rect r = kEmptyBox;
  for (const Point& p : points) GrowBox(r, p.x, p.y);
  return r;
}

// Bundles of at least this many path wires build their outlines on up to kOutlineThreads threads.
constexpr size_t kWiresPerThread = 512;
constexpr size_t kOutlineThreads = 4;

// Track edges of one side.
struct Tracks {
  const WireSide& s;
  // Width 2 and space 3 give a pitch of 5, so with x = 10 track 2 spans 20 to 22. A space below
  // minus the width makes the tracks step towards lower x, which the corner builder uses.
  double Pitch() const { return s.width + s.space; }
  double Left(int j) const { return s.x + j * Pitch(); }
  double Right(int j) const { return Left(j) + s.width; }
};

}  // namespace

// Horizontal width of a slanted strip that measures w across: dx 3, dy 4 and w 2 give a cosine of
// 0.8 and a result of 2.5. A level strip has no such width, so dy must not be 0.
double SlantedWidth(double dx, double dy, double w) { return w / std::cos(std::atan2(std::fabs(dx), std::fabs(dy))); }

int SignOfProduct(double a, double b) {
  const double p = a * b;
  return p > 0 ? 1 : p == 0 ? 0 : -1;
}

// Makes each wire a four-point path: straight from side 1, one slanted segment, straight into side
// 2. An unknown orientation returns true with nothing added.
bool CCellDoc::AutoWirePorts(const WireRunArgs& run) const {
  const CDocLayerPane* pane = LayerPane();
  const int layer = pane ? pane->GetCurrentLayer() : -1;
  if (layer < 0 || !run.out) return false;
  const LayerDef* def = pane->GetLayerDef(layer);
  const bool horizontal = IsHorizontal(run.orientation);
  if (!horizontal && !IsVertical(run.orientation)) return true;
  const WireSide& a = run.side1;
  const WireSide& b = run.side2;
  const double p1 = a.width + a.space, p2 = b.width + b.space;
  const double wmax = std::max(a.width, b.width), wmin = std::min(a.width, b.width);
  // Distance of the centre line from the track's left edge, for a wire of the smaller width inside
  // the larger one. Widths 2 and 6 give 1, 3 and 5, so the wire covers 0 to 2, 2 to 4 or 4 to 6.
  // An unknown word leaves 0.
  double align = 0;
  if (IsWord(run.align, {"Left", "L", "Top", "T"}))
    align = wmin / 2;
  else if (IsWord(run.align, {"Center", "C"}))
    align = wmax / 2;
  else if (IsWord(run.align, {"Right", "R", "Bottom", "B"}))
    align = wmax - wmin / 2;
  int32_t width = Units(wmin), begin_ext = 0, end_ext = 0;
  int type = 0, datatype = 0;
  if (def) {
    type = def->path_type;
    begin_ext = def->path_ext1;
    end_ext = def->path_ext2;
    datatype = def->datatype;
  }
  if (CDocFrame* frame = DocFrame()) frame->PathOverrides().Apply(&width, &type, &begin_ext, &end_ext);
  std::vector<std::unique_ptr<CPath>> paths;
  paths.reserve(size_t(std::max(0, run.wires)));
  for (int i = 0; i < run.wires; ++i) {
    // The side of the larger pitch places its end by the alignment; the other centres it on its track.
    const double u1 = a.x + i * p1 + (p1 >= p2 ? align : a.width / 2);
    const double u2 = b.x + i * p2 + (p1 >= p2 ? b.width / 2 : align);
    // The points run from side 1 to side 2, an order the corner builder relies on when it chains
    // two runs. The offset shifts wire i by i steps along the run, bends included.
    const std::vector<Point> centre = {ToCell(horizontal, u1, a.y + i * a.offset),
                                       ToCell(horizontal, u1, a.y - a.length + i * a.offset),
                                       ToCell(horizontal, u2, b.y + b.length + i * b.offset),
                                       ToCell(horizontal, u2, b.y + i * b.offset)};
    auto path = std::make_unique<CPath>();
    path->SetKind(kKindPath);
    path->SetLayer(uint8_t(layer));
    path->SetDatatype(uint8_t(datatype));
    path->SetSelected(1);
    path->SetPathType(type);
    path->SetExtensions(std::make_pair(begin_ext, end_ext));
    path->SetWidth(width);
    path->SetCentre(centre);
    paths.push_back(std::move(path));
  }
  // Each wire's outline is its own union run and touches nothing shared, so a long bundle builds its
  // outlines on a few threads; the wires keep their order.
  platform::ParallelFor(paths.size(), [&](size_t i) { paths[i]->Rebuild(); },
                        paths.size() >= kWiresPerThread ? kOutlineThreads : 1);
  for (std::unique_ptr<CPath>& path : paths) {
    if (path->GetVertexCount() < 2) {
      platform::LogText(platform::kLogWarning, "Warning>  Length of path must be more than zero.\r\n");
      continue;
    }
    run.out->Add(path.release());
  }
  return true;
}

// Draws each wire as one eight-corner polygon with slanted edges parallel to an outer edge of the
// bundle. The two outer edges can differ in slope, so the wires fall into a left and a right
// group, each with its own.
bool CCellDoc::AutoWireHorizontalVertical(const WireRunArgs& run) const {
  const CDocLayerPane* pane = LayerPane();
  const int layer = pane ? pane->GetCurrentLayer() : -1;
  const bool horizontal = IsHorizontal(run.orientation);
  const int n = run.wires;
  if (layer < 0 || !run.out || (!horizontal && !IsVertical(run.orientation)) || n < 1) return true;
  const LayerDef* def = pane->GetLayerDef(layer);
  const WireSide& a = run.side1;
  const WireSide& b = run.side2;
  const Tracks t1{a}, t2{b};
  const double top = a.y - a.length, bottom = b.y + b.length;  // the bend levels A and B
  const double dx_left = t1.Left(0) - t2.Left(0), dx_right = t1.Right(n - 1) - t2.Right(n - 1);
  const double dy = top - bottom;
  if (dy <= 0) {
    platform::LogText(platform::kLogError, "ERROR>  The straight lengths of the two sides leave no room to bend.\r\n");
    return true;
  }
  const double wmin = std::min(a.width, b.width);
  // A bundle edge without horizontal run has no slope to share: each wire then joins its two tracks'
  // edges directly.
  const bool straight = dx_left == 0 || dx_right == 0;
  const double k_left = straight ? 0 : dy / dx_left, k_right = straight ? 0 : dy / dx_right;
  // Widths of the slant measured along x; times the slope they give the vertical distance between
  // the two edges of a wire. With dx 3, dy 4 and wmin 2 that is 2.5 * 4 / 3 = 3.33.
  const double w_left = SlantedWidth(dx_left, dy, wmin), w_right = SlantedWidth(dx_right, dy, wmin);
  const double p1 = t1.Pitch(), p2 = t2.Pitch();
  // The bands of a bundle whose sides advance alike are mostly one outline moved along the tracks: its
  // clean-up runs once. Otherwise every band has a form of its own and is cleaned as it is.
  CMovedShapeMemo bands(0);
  const bool alike = p1 == p2 && a.offset == b.offset;

  // Draws track j with its four bend heights, up the left edge and down the right one. The stagger
  // is passed apart from j because the right group counts its tracks from the far edge.
  const auto band = [&](int j, int stagger, double left_at_2, double left_at_1, double right_at_1, double right_at_2) {
    const double y1 = a.y + stagger * a.offset, y2 = b.y + stagger * b.offset;
    const double corners[8][2] = {{t2.Left(j), y2},         {t2.Left(j), left_at_2},  {t1.Left(j), left_at_1},
                                  {t1.Left(j), y1},         {t1.Right(j), y1},        {t1.Right(j), right_at_1},
                                  {t2.Right(j), right_at_2}, {t2.Right(j), y2}};
    std::vector<Point> points;
    for (const auto& c : corners) points.push_back(ToCell(horizontal, c[0], c[1]));
    points.push_back(points.front());
    auto* polygon = new CBoundary();
    polygon->SetKind(kKindBoundary);
    polygon->SetVertices(points.data(), int(points.size()));
    polygon->SetLayer(uint8_t(layer));
    polygon->SetDatatype(uint8_t(def ? def->datatype : 0));
    polygon->SetSelected(1);
    polygon->SetBox(ExtentOf(points));
    std::vector<CObj*> clean;
    std::unique_ptr<CBoundary> owned(polygon);
    // The polygon is given up to CleanPolygon, so this may run once at most. If the memo answers
    // without it, owned frees the polygon.
    const auto build = [&](std::vector<CObj*>* made) {
      if (CObj* c = CleanPolygon(owned.release())) made->push_back(c);
    };
    if (alike) {
      // The key is the outline relative to its first point: (100, 50), (100, 20) gives 0, 0, 0,
      // -30, the same as for a copy moved elsewhere.
      std::vector<int64_t> shape;
      shape.reserve(2 * points.size());
      for (const Point& p : points) {
        shape.push_back(int64_t(p.x) - points[0].x);
        shape.push_back(int64_t(p.y) - points[0].y);
      }
      bands.Results(std::move(shape), points[0], polygon->GetBox(), build, &clean);
    } else {
      build(&clean);
    }
    for (CObj* c : clean) run.out->Add(c);
  };
  int right_count = 0;
  for (int i = 0; i < n; ++i) {
    if (straight) {
      band(i, i, bottom, top, top, bottom);
      continue;
    }
    // The difference d changes by p1 - p2 from track to track, so the left group is an unbroken,
    // possibly empty, run from track 0. With pitches 5 and 3 and d starting at -3, the values -3,
    // -1, 1 put two tracks left and one right.
    const double d = t1.Left(i) - t2.Left(i);
    const bool left_group = p1 > p2 ? d < 0 : d > 0;
    if (left_group) {
      // The left line through the track's lower bend when rising, its upper one when falling.
      const int j = i;
      const double k = k_left;
      // Height of the line y = k * x + l at x = 0. With k = 2, bottom = 10 and side 2's track at 4
      // it is 2, so the left edge bends at 10 there. The right edge is the same line lowered by k
      // * w_left.
      const double l = k >= 0 ? bottom - k * t2.Left(j) : top - k * t1.Left(j);
      band(j, i, k * t2.Left(j) + l, k * t1.Left(j) + l, k * t1.Right(j) + l - k * w_left,
           k * t2.Right(j) + l - k * w_left);
    } else {
      // Tracks are taken from the last one inwards: with 5 wires and 2 in the left group, passes
      // 2, 3 and 4 draw tracks 4, 3 and 2 with stagger 0, 1 and 2.
      const int j = n - 1 - right_count;
      const int stagger = right_count++;
      const double k = k_right;
      // The mirror of the left group: the line is fixed on the wire's right edge, and the left
      // edge follows from it by adding k * w_right.
      const double m = k > 0 ? top - k * t1.Right(j) : bottom - k * t2.Right(j);
      band(j, stagger, k * t2.Left(j) + m + k * w_right, k * t1.Left(j) + m + k * w_right, k * t1.Right(j) + m,
           k * t2.Right(j) + m);
    }
  }
  return true;
}

bool CCellDoc::AutoWiring(const AutoWiringParams& params) {
  CObjArray wires;
  return BuildAutoWiring(*this, params, &wires) && AddWires(wires, params.per_instance);
}

bool CCellDoc::AutoWiringHV(const AutoWiringHVParams& params) {
  CObjArray wires;
  return BuildAutoWiringHV(*this, params, &wires) && AddWires(wires, params.per_instance);
}

// Appends to out only on success, and the caller then owns the objects; on failure the wires made
// so far are deleted and out is untouched.
bool BuildAutoWiring(const CCellDoc& doc, const AutoWiringParams& params, CObjArray* out) {
  if (!doc.GetEditCell() || !out) return false;
  const bool horizontal = IsHorizontal(params.orientation);
  CObjArray wires;
  WireRunArgs run;
  run.out = &wires;
  run.orientation = params.orientation;
  run.wires = params.wires;
  run.align = params.align;
  run.side1 = ToRunFrame(horizontal, params.side1);
  run.side2 = ToRunFrame(horizontal, params.side2);
  bool ok = false;
  if (IsSame(params.inclination))
    ok = doc.AutoWireHorizontalVertical(run);
  else if (IsDifferent(params.inclination))
    ok = doc.AutoWirePorts(run);
  if (!ok || wires.GetSize() == 0) {
    DeleteAll(wires);
    return false;
  }
  for (CObj* o : wires) out->Add(o);
  return true;
}

bool BuildAutoWiringHV(const CCellDoc& doc, const AutoWiringHVParams& params, CObjArray* out) {
  if (!doc.GetEditCell() || !out) return false;
  const std::string& corner = params.corner;
  if (!IsWord(corner, {"LEFTBOTTOM", "LEFTTOP", "RIGHTBOTTOM", "RIGHTTOP"})) return false;
  const bool same = IsSame(params.inclination);
  if (!same && !IsDifferent(params.inclination)) return false;
  const bool right = IsWord(corner, {"RIGHTBOTTOM", "RIGHTTOP"});
  const bool top = IsWord(corner, {"LEFTTOP", "RIGHTTOP"});
  // Signs pointing from the bend towards the terminals: a right corner has them at higher x, a top
  // corner at higher y.
  const double sx = right ? 1 : -1, sy = top ? 1 : -1;
  WireSide bend = params.bend;
  bend.offset = 0;

  // The horizontal run: each row turned into the run frame, its tracks advancing from the given edge.
  const auto h_side = [&](const WireSide& row) {
    // A top corner counts its rows downwards from row.y, a bottom one upwards. For the latter,
    // width 2 and space 3 become space -7, a pitch of -5, since lower x in the run frame is higher
    // y in the cell.
    WireSide s = row;
    s.x = top ? -row.y : -(row.y + row.width);
    s.y = row.x;
    s.space = top ? row.space : -(row.space + 2 * row.width);
    return s;
  };
  const auto v_side = [&](const WireSide& row) {
    // The same along x: a right corner counts its columns leftwards from row.x. Wire 0 thus lies
    // against the bend point in both runs.
    WireSide s = row;
    s.x = right ? row.x - row.width : row.x;
    s.space = right ? -(row.space + 2 * row.width) : row.space;
    return s;
  };
  CObjArray h_wires, v_wires;
  WireRunArgs h_run, v_run;
  h_run.out = &h_wires;
  h_run.orientation = "H";
  h_run.wires = params.wires;
  h_run.align = "center";
  // Side 1 is the end with the higher coordinate along the run: the terminals for a right or top
  // corner, the bend for the others.
  h_run.side1 = right ? h_side(params.h) : h_side(bend);
  h_run.side2 = right ? h_side(bend) : h_side(params.h);
  v_run.out = &v_wires;
  v_run.orientation = "V";
  v_run.wires = params.wires;
  v_run.align = "center";
  v_run.side1 = top ? v_side(params.v) : v_side(bend);
  v_run.side2 = top ? v_side(bend) : v_side(params.v);
  const bool built = same ? doc.AutoWireHorizontalVertical(h_run) && doc.AutoWireHorizontalVertical(v_run)
                          : doc.AutoWirePorts(h_run) && doc.AutoWirePorts(v_run);
  if (!built || h_wires.GetSize() != v_wires.GetSize() || h_wires.GetSize() == 0) {
    DeleteAll(h_wires);
    DeleteAll(v_wires);
    return false;
  }
  const int n = h_wires.GetSize();
  const double pitch = bend.width + bend.space;
  const Point c{Units(bend.x), Units(bend.y)};
  if (same) {
    // Both runs and the elbows, united: the pieces of one wire become one polygon.
    const int layer = h_wires[0]->GetLayer();
    const int datatype = h_wires[0]->GetDatatype();
    for (CObj* o : v_wires) h_wires.Add(o);
    v_wires.RemoveAll();
    std::vector<std::unique_ptr<CBoundary>> elbows;
    for (int i = 0; i < n; ++i) {
      // Distances of the wire's near and far edge from the bend point: width 2 and pitch 5 put
      // wire 1 at 5000 and 7000.
      const int32_t d0 = Units(i * pitch), d1 = Units(i * pitch + bend.width);
      const int32_t sxi = int32_t(sx), syi = int32_t(sy);
      // Outer corner first, then along the vertical leg to the corner line and back along the horizontal.
      std::vector<Point> outline;
      // Wire 0 has d0 = 0, where the inner corner of the six-cornered L would fall onto the bend
      // point, so it gets a plain square.
      if (i == 0) {
        outline = {{c.x - sxi * d1, c.y - syi * d1}, {c.x - sxi * d1, c.y}, {c.x, c.y}, {c.x, c.y - syi * d1}};
      } else {
        outline = {{c.x - sxi * d1, c.y - syi * d1}, {c.x - sxi * d1, c.y},          {c.x - sxi * d0, c.y},
                   {c.x - sxi * d0, c.y - syi * d0}, {c.x, c.y - syi * d0},          {c.x, c.y - syi * d1}};
      }
      outline.push_back(outline.front());
      auto elbow = std::make_unique<CBoundary>();
      elbow->SetKind(kKindBoundary);
      elbow->SetVertices(outline.data(), int(outline.size()));
      elbow->SetLayer(uint8_t(layer));
      elbow->SetDatatype(uint8_t(datatype));
      elbow->SetSelected(1);
      elbow->SetBox(ExtentOf(outline));
      elbows.push_back(std::move(elbow));
    }
    CBoolOutlines outlines(h_wires);
    for (const auto& e : elbows) outlines.Add(e.get());
    BooleanOperator engine;
    engine.SetPostMode(0);
    BoolEdgeList edges;
    const int merged = engine.MergeObjects(outlines.List(), edges);
    DeleteAll(h_wires);
    if (!merged) return false;
    PolygonBuilder builder;
    std::vector<BuiltObject> pieces;
    builder.Build(edges, pieces, layer, 0);
    for (const BuiltObject& piece : pieces) {
      CObj* object = NewObjectFromBuilt(piece);
      if (!object) continue;
      object->SetDatatype(uint8_t(datatype));
      object->SetSelected(1);
      h_wires.Add(object);
    }
  } else {
    // Each wire's horizontal path runs on into the corner and down (or up) its vertical path.
    for (int i = 0; i < n; ++i) {
      auto* h = dynamic_cast<CPath*>(h_wires[i]);
      auto* v = dynamic_cast<CPath*>(v_wires[i]);
      if (!h || !v) continue;
      std::vector<Point> points = h->GetCentre();
      // The horizontal centre line has to arrive at the bend and the vertical one has to leave it,
      // so a left corner reverses the first and a top corner the second.
      if (!right) std::reverse(points.begin(), points.end());
      std::vector<Point> vertical = v->GetCentre();
      if (top) std::reverse(vertical.begin(), vertical.end());
      const Point end = points.back();
      // The corner point lies on the centre line of vertical track i: width 2 and pitch 5 put wire
      // 1 at 6000 units from the bend, to the left for a right corner.
      points.push_back(Point{end.x + RoundToInt32(-sx * (bend.width / 2 + i * pitch) * 1000.0), end.y});
      points.insert(points.end(), vertical.begin(), vertical.end());
      h->SetCentre(points);
      h->BuildOutline();
    }
    DeleteAll(v_wires);
  }
  if (h_wires.GetSize() == 0) return false;
  for (CObj* o : h_wires) out->Add(o);
  return true;
}

// Owns the wires from entry on: each ends in the edit cell, in a new cell or deleted, and the
// array is emptied. With per_instance below 1 they go straight into the edit cell. Returns true if
// at least one object was added.
bool CCellDoc::AddWires(CObjArray& wires, int32_t per_instance) {
  CEditStep step(*this);
  CCell* cell = step.Cell();
  CProject* project = Project();
  if (!cell || (per_instance >= 1 && !project)) {
    DeleteAll(wires);
    return false;
  }
  const bool instances = per_instance >= 1;
  if (instances) {
    if (project->IsReadOnly()) {
      platform::LogText(platform::kLogError, "ERROR>  Project has read-only attribute.\r\n");
      DeleteAll(wires);
      return false;
    }
    CObjArray placed;
    const int count = wires.GetSize();
    int first = 0;
    // Ten wires with per_instance 4 make cells of 4, 4 and 2.
    for (int g = 0; first < count; ++g, first += per_instance) {
      std::string name;
      // The number starts at the group's index and climbs to the first free name, so a name
      // already in the project is passed over.
      for (int number = g;; ++number) {
        name = platform::StrFormat("%s_%d", cell->GetName().c_str(), number);
        if (!project->FindCell(name, kFindAnyNoCase)) break;
      }
      auto made = std::make_unique<CCell>();
      made->SetName(name);
      made->SetProject(project);
      made->SetFolder(made->MakeFolderName());
      Rect extent = kEmptyBox;
      for (int i = first; i < count && i < first + per_instance; ++i) {
        CObj* wire = wires[i];
        // The slot is cleared as the wire changes hands; the DeleteAll on failure then meets a
        // null here instead of deleting it twice.
        wires.SetAt(i, nullptr);
        const Rect box = wire->GetBox();
        wire->SetId(-1);
        wire->SetSelected(0);
        if (!made->AddObject(wire, 1)) {
          delete wire;
          continue;
        }
        GrowBox(extent, box.left, box.bottom);
        GrowBox(extent, box.right, box.top);
      }
      made->SetFlags(kCellLoaded);
      std::string error;
      const std::string folder = made->GetFolderPath();
      // A result other than kCreated stops here, so folder_made means that this pass made the
      // folder, and the clean-up removes nothing that was there before.
      bool saved = formats::project_file::CheckCellFolder(project->GetFolder(), made->GetFolder(), &error) &&
                   platform::CreateFolder(folder, &error) == platform::CreateResult::kCreated;
      const bool folder_made = saved;
      saved = saved && made->Save() == kSaveOk;
      if (!saved) {
        platform::LogMessage(platform::kLogError, "ERROR>  Cell '%s' cannot be created: %s\r\n", name.c_str(),
                             error.empty() ? "the cell file was not written" : error.c_str());
        if (folder_made) platform::RemoveFolderTree(project->GetFolder(), folder);
        DeleteAll(wires);
        DeleteAll(placed);
        return false;
      }
      CCell* entered = made.release();
      project->AddCell(entered);
      project->InsertCell(entered, nullptr);
      project->SaveProjectFile();
      const Rect& b = entered->GetBox();
      auto* transform = new CTransform();
      // Moves the centre of the cell's box onto the centre the wires had in the edit cell: an
      // extent of 100 to 300 and a box of 0 to 200 give an offset of 100.
      transform->Set(0, 1, 1, (extent.left + extent.right) / 2 - (b.left + b.right) / 2,
                     (extent.bottom + extent.top) / 2 - (b.bottom + b.top) / 2);
      transform->UpdateMatrix();
      auto* instance = new CInstance();
      instance->SetKind(kKindInstance);
      instance->SetCellName(name);
      instance->SetSelected(1);
      instance->SetColumns(1);
      instance->SetRows(1);
      instance->SetColumnSpacing(b.right - b.left);
      instance->SetRowSpacing(b.top - b.bottom);
      instance->SetTransform(transform);
      instance->RecalcBox();
      placed.Add(instance);
    }
    wires.RemoveAll();
    for (CObj* o : placed) wires.Add(o);
  }
  CObjArray previous;
  // Taken before the deselection, for the undo record and for the size of the step: one entry per
  // new object and per deselected one, plus one.
  std::as_const(*cell).Selection().CopyTo(&previous);
  step.Begin(wires.GetSize() + previous.GetSize() + 1);
  DeselectAllObjects(0);
  step.RecordSelection(UNDO_DESELECTED, previous);
  CObjArray added;
  for (CObj* wire : wires) {
    wire->SetSelected(1);
    if (step.Add(wire)) {
      added.Add(wire);
    } else {
      platform::LogText(platform::kLogError, "ERROR>  The object lies outside the layout area.\r\n");
      delete wire;
    }
  }
  wires.RemoveAll();
  if (added.GetSize() == 0) {
    // The step is closed on this path too, because the deselection has already been recorded in
    // it.
    step.Finish();
    return false;
  }
  step.Finish();
  if (instances) project->LinkInstances(cell, added);
  return true;
}
