/*
 * Reads a DXF text into cells of the database. ReadDxfText checks the run's values and hands over
 * to CDxfReader, whose Sections makes a cell of a named block and one of the ENTITIES section.
 * Entity collects an entity's groups and calls its handler, leaving the current pair on the next
 * code 0. Elements go straight into the open cell or, with linking on, may wait in pools per layer
 * until CloseCell joins them. Insert names are settled after the last section, then bounding boxes
 * are computed. A handler returns false to end the import; dropping an entity still returns true.
 */
#include "converter/dxf/dxf_reader.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <span>
#include <unordered_map>
#include <vector>

#include "converter/core/hierarchy.h"
#include "converter/core/values.h"
#include "converter/dxf/dxf_link.h"
#include "converter/dxf/dxf_pairs.h"
#include "converter/dxf/dxf_polyline.h"
#include "platform/base/large_memory.h"
#include "platform/base/paths.h"

namespace converter {

// Drops the listed characters instead of replacing them, so "*U1" becomes "U1", and "A/B" and "AB"
// fall together; UniqueName settles such clashes.
std::string CleanDxfCellName(std::string_view name) {
  std::string s;
  for (char c : name)
    if (std::string_view("/:*?\"<>|").find(c) == std::string_view::npos) s += c;
  return s;
}

namespace {

// The limit is symmetric: -2147483648 is refused too, so taking abs of a checked coordinate can't
// overflow.
constexpr double kLimit = 2147483647.0;
constexpr int kMaxArray = 32767;

std::string Upper(std::string_view v) {
  std::string s(v);
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}
std::string Lower(std::string_view v) {
  std::string s(v);
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The groups of one entity, up to the code 0 that follows it.
struct Groups {
  std::vector<DxfPair> pairs;
  const DxfPair* First(int code) const {
    for (const DxfPair& p : pairs)
      if (p.code == code) return &p;
    return nullptr;
  }
};

// Filled by FindStyle and read by Mline. Angles are in radians, and a style that names none gets
// square ends; the offsets are multiplied by the MLINE's scale later.
struct MlineStyle {
  std::vector<double> offsets;
  double start_angle = M_PI / 2, end_angle = M_PI / 2;
};

// Holds the state of one import. Between entities pair_ stands on a code 0, cell_ is the open cell
// or null where entities are to be ignored, and pools_ holds what waits for linking in that cell.
// Handlers work on groups read beforehand, so in_.Line() in their messages is the line reached
// with the code 0 pair that follows the entity.
class CDxfReader {
 public:
  CDxfReader(CRunContext& run, CCellDatabase& db, CLayerTable& table, std::string_view text)
      : run_(run), db_(db), table_(table), in_(text), v_(run.Values()), s_(v_.dxf_unit_nm) {
    // emplace keeps the first entry, so of two layers whose names differ in case alone the lower
    // index wins.
    for (int i = 0; i < table_.LayerCount(); ++i) dxf_index_.emplace(Upper(table_.At(i).dxf_name), i);
    link_ = v_.dxf_link;
    // With s_ = 1000 and a tolerance setting of 0, ends still match within 0.01 database units,
    // which absorbs the rounding of decimal numbers in the file.
    tolerance_ = s_ * 1e-5 + v_.dxf_link_tolerance_nm;
  }
  bool Read();
  int Line() const { return in_.Line(); }
  bool ResolveInsertNames();

 private:
  // --- pairs ---
  bool Next() {
    // The pair reader returns false both for a bad line and for the end of the text. An empty
    // error means the end, which is fatal here because Sections stops at the EOF pair and asks for
    // nothing beyond it.
    if (in_.Next(&pair_)) return true;
    Fatal(in_.Error().empty() ? "the DXF file ends before EOF" : in_.Error().c_str());
    return false;
  }
  bool Fatal(const char* text) {
    // Logs the first message of a failure and stays quiet for later ones; the fixed false lets
    // callers write return Fatal(...).
    if (!fatal_logged_) run_.RunLogError("%s", text);
    fatal_logged_ = true;
    return false;
  }
  bool IsZero(std::string_view word) const { return pair_.code == 0 && pair_.Is(word); }
  // Reads the groups after the entity name up to the next code 0, which becomes the current pair.
  bool ReadGroups(Groups* g) {
    g->pairs.clear();
    for (;;) {
      // On true, pair_ is the next code 0 and not part of g. The pairs are views into the text, so
      // copying them is cheap and they outlast further reads.
      if (!Next()) return false;
      if (pair_.code == 0) return true;
      g->pairs.push_back(pair_);
    }
  }
  bool SkipSection() {
    for (;;) {
      if (!Next()) return false;
      if (IsZero("ENDSEC")) return true;
    }
  }

  // --- values ---
  bool Num(const DxfPair& p, double* v) {
    // from_chars also reads "inf" and "nan", which must not reach the geometry, so finiteness is
    // tested as well.
    if (p.Number(v) && std::isfinite(*v)) return true;
    run_.RunLogWarning("the value of group %d in %d line of DXF isn't a number", p.code, in_.Line());
    return false;
  }
  // A DXF length or coordinate in database units, rounded; false (fatal) outside the database range.
  bool Scaled(double v, int32_t* out) {
    const double r = RoundHalf(v * s_);
    // Written as a negated <= so that NaN is refused too. With s_ = 1, 2.5 becomes 3 and -2.5
    // becomes -3.
    if (!(std::fabs(r) <= kLimit)) {
      run_.RunLogError("the coordinate %g in %d line of DXF leaves the range of the database", v, in_.Line());
      fatal_logged_ = true;
      return false;
    }
    *out = int32_t(r);
    return true;
  }
  bool InRange(double db_value) {
    if (std::fabs(db_value) <= kLimit) return true;
    run_.RunLogError("a coordinate in %d line of DXF leaves the range of the database", in_.Line());
    fatal_logged_ = true;
    return false;
  }
  static double RoundHalf(double v) { return v >= 0 ? std::floor(v + 0.5) : std::ceil(v - 0.5); }

  // --- layers and cells ---
  // The layer of an entity's code 8 (-1 when it has none), added when the table lacks it; -2 fatal.
  int LayerOf(const Groups& g);
  bool Selected(int layer) const { return layer >= 0 && table_.At(layer).selected; }
  bool OpenCell(const std::string& file_name);
  bool CloseCell(bool entities);
  std::string CellName(std::string_view raw) const {
    return ApplyNameCase(CleanDxfCellName(raw), db_.GetNameCase());
  }
  std::string UniqueName(std::string name);

  // --- elements ---
  bool Boundary(std::vector<CPoint>& pts, int layer, const char* refused);
  bool Path(std::span<const CPoint> pts, int32_t width, int layer, const char* refused);
  void Pool(int layer, DxfLinkElement e) { pools_[size_t(layer)].push_back(std::move(e)); }
  bool LinkPools();

  // --- entities ---
  bool Entity();
  bool Line(const Groups& g);
  bool Arc(const Groups& g);
  bool Circle(const Groups& g);
  bool TraceOrSolid(const Groups& g, bool solid);
  bool Text(const Groups& g, bool mtext);
  bool Insert(const Groups& g);
  bool Spline(const Groups& g);
  bool Ellipse(const Groups& g);
  bool Polyline(const Groups& g);
  bool LwPolyline(const Groups& g);
  bool Mline(const Groups& g);
  bool PolylineResult(std::vector<DxfVertex>& v, int flags, bool has_bulge, double path_width, int layer, bool lw);
  const MlineStyle* FindStyle(const std::string& name);

  bool Sections();

  CRunContext& run_;
  CCellDatabase& db_;
  CLayerTable& table_;
  CDxfPairReader in_;
  const RunValues& v_;
  // Members are initialised in declaration order: s_ reads v_, so it has to stay below it.
  const double s_;
  double tolerance_ = 0;
  bool link_ = false;
  bool fatal_logged_ = false;
  DxfPair pair_;
  std::unordered_map<std::string, int> dxf_index_;
  std::unique_ptr<CellRecord> cell_;
  std::string block_name_;  // the open block's name as the file spells it
  // Indexed by layer number; LinkPools empties it when a cell is closed, so elements of two cells
  // are not joined.
  std::vector<std::vector<DxfLinkElement>> pools_ = std::vector<std::vector<DxfLinkElement>>(kMaxLayers);
  std::unordered_map<std::string, std::string> block_names_;  // file name -> cell name
  std::map<std::string, int64_t> skipped_;  // entity kinds the import does not read, with their counts
  std::unordered_map<std::string, MlineStyle> styles_;
  std::unordered_map<std::string, bool> styles_missing_;
  bool styles_indexed_ = false;
  ElementCounters counters_;
  // Two buffers, since Polyline still holds a reference to groups_ while it reads VERTEX groups
  // into vertex_.
  Groups groups_, vertex_;
};

// An entity without group 8 goes to layer "0". Names are compared in upper case. An unknown name
// gets a table entry and an index entry, so its warning comes once and later entities find it.
// Handlers call this before they test the cell or the selection, so layers are added even for
// entities that are then ignored.
int CDxfReader::LayerOf(const Groups& g) {
  const DxfPair* p = g.First(8);
  const std::string name = p ? Upper(p->Value()) : std::string("0");
  const auto it = dxf_index_.find(name);
  if (it != dxf_index_.end()) return it->second;
  const int n = table_.SetLayerEntry(Lower(name), name, -1, name, true);
  if (n < 0) {
    run_.RunLogError("maximum number of layer is %d", kMaxLayers);
    fatal_logged_ = true;
    return -2;
  }
  // Into a default technology every layer is new: the run defines it there, so nothing is missing.
  if (!run_.Values().write_default_technology) run_.RunLogWarning("%s layer isn't defined in technology", name.c_str());
  dxf_index_.emplace(name, n);
  return n;
}

std::string CDxfReader::UniqueName(std::string name) {
  if (!db_.FindCell(name)) return name;
  run_.RunLogWarning("Cell '%s' is defined previously.", name.c_str());
  std::string changed = name + std::to_string(in_.Line());
  for (int k = 2; db_.FindCell(changed); ++k) changed = name + std::to_string(in_.Line()) + "_" + std::to_string(k);
  run_.RunLogWarning("So has been changed to '%s'.", changed.c_str());
  return changed;
}

// The name given here is provisional: CloseCell makes it unique or, for the ENTITIES cell,
// replaces it. The counters restart because CloseCell reports them for this cell alone.
bool CDxfReader::OpenCell(const std::string& name) {
  cell_ = CCellDatabase::NewCellRecord(name.empty() ? "CELL" : name, "", int32_t(db_.Project()->cells.size()));
  if (!cell_) return Fatal("memory problem");
  counters_ = ElementCounters();
  return true;
}

bool CDxfReader::CloseCell(bool entities) {
  if (!cell_) return true;
  // Linking adds to cell_, so it has to run before the report and before the cell is moved into
  // the project.
  if (link_ && !LinkPools()) return false;
  if (entities) {
    // The ENTITIES cell: the project's file name up to its first ".", without blanks.
    std::string base = db_.Project()->file_name.substr(0, db_.Project()->file_name.find('.'));
    // "my chip.v2.dxf" ends up as "mychip"; a name starting with a dot leaves nothing and gets
    // "CELL".
    base.erase(std::remove(base.begin(), base.end(), ' '), base.end());
    if (base.empty()) base = "CELL";
    db_.RenameCell(cell_.get(), UniqueName(ApplyNameCase(base, db_.GetNameCase())));
  } else {
    const std::string name = UniqueName(cell_->name);
    if (name != cell_->name) cell_->name = name;
    // emplace keeps the first block of a name, so inserts of a repeated name refer to the first
    // one and not to the later, renamed cell.
    block_names_.emplace(block_name_, name);
  }
  WriteCellReport(run_, *cell_, counters_, false);
  db_.AppendCell(db_.Project(), std::move(cell_));
  return true;
}

// pts must not be empty; the closing point is added when missing. The cell takes the element over
// when AddBoundary succeeds, so a refused one is freed here. A refusal is a warning and returns
// true; the unchanged counter is the sign of it.
bool CDxfReader::Boundary(std::vector<CPoint>& pts, int layer, const char* refused) {
  if (!(pts.front() == pts.back())) pts.push_back(pts.front());
  BoundaryElement* e = db_.MakeBoundary(pts.data(), int32_t(pts.size()));
  if (!e) return Fatal("memory problem");
  if (!db_.AddBoundary(cell_.get(), e, layer)) {
    db_.Free(e);
    run_.RunLogWarning(refused, in_.Line());
    return true;
  }
  ++counters_.boundaries;
  return true;
}

// failed tells apart two kinds of null: points that give no outline cost this path alone, while a
// lack of memory ends the import. Since a refused path returns true as well, LinkPools and Mline
// compare counters_.paths before and after.
bool CDxfReader::Path(std::span<const CPoint> pts, int32_t width, int layer, const char* refused) {
  bool failed = false;
  PathElement* e = db_.MakePath(0, 0, 0, width, pts.data(), int32_t(pts.size()), nullptr, -1, &failed);
  if (!e) {
    if (!failed) return Fatal("memory problem");
    run_.RunLogWarning("the path in %d line of DXF has no outline; it is ignored", in_.Line());
    return true;
  }
  if (!db_.AddPath(cell_.get(), e, layer)) {
    db_.Free(e);
    run_.RunLogWarning(refused, in_.Line());
    return true;
  }
  ++counters_.paths;
  return true;
}

bool CDxfReader::LinkPools() {
  const int res = std::max(1, v_.dxf_arc_resolution);
  for (size_t layer = 0; layer < pools_.size(); ++layer) {
    std::vector<DxfLinkElement>& pool = pools_[layer];
    if (pool.empty()) continue;
    run_.CheckAbortRequest();
    // The result's paths point into pool through their element pointer, so the pool must stay
    // untouched until both loops are done.
    DxfLinkResult r = LinkDxfElements(pool, tolerance_, res);
    for (std::vector<CPoint>& o : r.outlines) {
      BoundaryElement* e = db_.MakeBoundary(o.data(), int32_t(o.size()));
      if (!e) return Fatal("memory problem");
      if (!db_.AddBoundary(cell_.get(), e, int(layer))) {
        db_.Free(e);
        run_.RunLogWarning("ignore the Polyline element in %d line of DXF", in_.Line());
        break;
      }
      ++counters_.boundaries;
    }
    for (const DxfLinkedPath& p : r.paths) {
      if (p.same_angles) {
        run_.RunLogWarning("start_angle is the same as finish_angle in ARC, %d line in DXF", p.element->line);
        run_.RunLogWarning("So, Ignore this ARC");
        continue;
      }
      const size_t before = size_t(counters_.paths);
      if (!Path(p.Points(), p.width, int(layer), "ignore the polyline in %d line of dxf")) return false;
      if (size_t(counters_.paths) == before) break;
    }
    pool.clear();
    pool.shrink_to_fit();
  }
  return true;
}

// Coordinates that the file leaves out stay 0; one that isn't a number drops the line after Num's
// warning. Several other handlers map group codes to their targets in the same way.
bool CDxfReader::Line(const Groups& g) {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  for (const DxfPair& p : g.pairs) {
    double* t = p.code == 10 ? &x0 : p.code == 20 ? &y0 : p.code == 11 ? &x1 : p.code == 21 ? &y1 : nullptr;
    if (t && !Num(p, t)) return true;
  }
  const int layer = LayerOf(g);
  if (layer == -2) return false;
  if (!cell_) return run_.RunLogWarning("ignore the line element in %d line of DXF", in_.Line()), true;
  // Tested before scaling, so a coordinate out of range on a layer that isn't selected does not
  // stop the import.
  if (!Selected(layer)) return true;
  int32_t a, b, c, d;
  // Checked for linking too, though the rounded values serve the plain path alone: the pool gets
  // the unrounded ones, so rounding doesn't eat into the tolerance.
  if (!Scaled(x0, &a) || !Scaled(y0, &b) || !Scaled(x1, &c) || !Scaled(y1, &d)) return false;
  if (link_) {
    DxfLinkElement e;
    e.sx = x0 * s_, e.sy = y0 * s_, e.ex = x1 * s_, e.ey = y1 * s_, e.line = in_.Line();
    Pool(layer, std::move(e));
    return true;
  }
  const CPoint ends[2] = {{a, b}, {c, d}};
  return Path(ends, 0, layer, "ignore the line in %d line of dxf");
}

bool CDxfReader::Arc(const Groups& g) {
  double cx = 0, cy = 0, r = 0, a0 = 0, a1 = 0;
  for (const DxfPair& p : g.pairs) {
    double* t = p.code == 10 ? &cx : p.code == 20 ? &cy : p.code == 40 ? &r : p.code == 50 ? &a0 : p.code == 51 ? &a1 : nullptr;
    if (t && !Num(p, t)) return true;
  }
  const int layer = LayerOf(g);
  if (layer == -2) return false;
  if (!cell_) return run_.RunLogWarning("ignore the arc element in %d line of DXF", in_.Line()), true;
  if (!Selected(layer)) return true;
  // Tests the box of the full circle, whatever the sweep, so pooled arcs are covered before their
  // points exist.
  if (!InRange((std::fabs(cx) + std::fabs(r)) * s_) || !InRange((std::fabs(cy) + std::fabs(r)) * s_)) return false;
  // Angles of many turns name the same arc as their remainder; unreduced, one number would ask for
  // billions of points.
  ReduceDxfArcAngles(&a0, &a1);
  if (link_) {
    DxfLinkElement e;
    e.kind = DxfLinkElement::Kind::kArc;
    e.cx = cx * s_, e.cy = cy * s_, e.radius = r * s_, e.start_angle = a0, e.end_angle = a1, e.line = in_.Line();
    e.sx = e.cx + e.radius * std::cos(a0 * M_PI / 180), e.sy = e.cy + e.radius * std::sin(a0 * M_PI / 180);
    e.ex = e.cx + e.radius * std::cos(a1 * M_PI / 180), e.ey = e.cy + e.radius * std::sin(a1 * M_PI / 180);
    Pool(layer, std::move(e));
    return true;
  }
  // ReduceDxfArcAngles keeps equal angles equal but makes a full turn of 0 and 360, so this drops
  // 0 to 0 and not 0 to 360. Linked arcs get the same check through same_angles.
  if (a0 == a1) {
    run_.RunLogWarning("start_angle is the same as finish_angle in ARC, %d line in DXF", in_.Line());
    run_.RunLogWarning("So, Ignore this ARC");
    return true;
  }
  const double sweep = a1 > a0 ? a1 - a0 : a1 + 360.0 - a0;
  const int res = std::max(1, v_.dxf_arc_resolution);
  // From 0 to 90 degrees at a resolution of 20, n is 4: points at 0, 20, 40, 60 and 80, then the
  // exact end at 90.
  const int64_t n = int64_t(sweep / res);
  std::vector<CPoint> pts;
  auto at = [&](double deg) {
    const double a = deg * M_PI / 180.0;
    int32_t x, y;
    if (!Scaled(cx + r * std::cos(a), &x) || !Scaled(cy + r * std::sin(a), &y)) return false;
    pts.push_back({x, y});
    return true;
  };
  for (int64_t i = 0; i <= n; ++i)
    if (!at(a0 + double(i) * res)) return false;
  if (!at(a1)) return false;
  return Path(pts, 0, layer, "ignore the arc in %d line of dxf");
}

bool CDxfReader::Circle(const Groups& g) {
  double x = 0, y = 0, r = 0;
  for (const DxfPair& p : g.pairs) {
    double* t = p.code == 10 ? &x : p.code == 20 ? &y : p.code == 40 ? &r : nullptr;
    if (t && !Num(p, t)) return true;
  }
  const int layer = LayerOf(g);
  if (layer == -2) return false;
  if (!cell_) return run_.RunLogWarning("ignore the circle element in %d line of DXF", in_.Line()), true;
  if (!Selected(layer)) return true;
  int32_t cx, cy, rr;
  if (!Scaled(x, &cx) || !Scaled(y, &cy) || !Scaled(std::fabs(r), &rr)) return false;
  // Scaled vouches for centre and radius apart, not for their sum; with this test the points below
  // fit int32 without a check of their own.
  if (!InRange(std::fabs(double(cx)) + rr) || !InRange(std::fabs(double(cy)) + rr)) return false;
  const int n = v_.circle_segments;
  std::vector<CPoint> pts;
  pts.reserve(size_t(n) + 1);
  for (int k = 0; k < n; ++k) {
    const double t = k * 2 * M_PI / n;
    pts.push_back({int32_t(RoundHalf(cx + rr * std::cos(t))), int32_t(RoundHalf(cy + rr * std::sin(t)))});
  }
  pts.push_back(pts.front());
  CircleElement* e = db_.MakeCircle(pts.data(), int32_t(pts.size()), cx, cy, 0, rr, 0, 0);
  if (!e) return Fatal("memory problem");
  e->edge_count = n;
  if (!db_.AddCircle(cell_.get(), e, layer)) {
    db_.Free(e);
    run_.RunLogWarning("ignore the circle element in %d line of DXF", in_.Line());
    return true;
  }
  ++counters_.circles;
  return true;
}

bool CDxfReader::TraceOrSolid(const Groups& g, bool solid) {
  double c[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  for (const DxfPair& p : g.pairs) {
    // Even slots of c hold x and odd ones y: code 12 goes to slot 4 and code 22 to slot 5,
    // together the third corner.
    const int k = p.code >= 10 && p.code <= 13 ? (p.code - 10) * 2 : p.code >= 20 && p.code <= 23 ? (p.code - 20) * 2 + 1 : -1;
    if (k >= 0 && !Num(p, &c[k])) return true;
  }
  const int layer = LayerOf(g);
  if (layer == -2) return false;
  if (!cell_) {
    run_.RunLogWarning(solid ? "ignore the Solid in %d line of DXF" : "ignore the Trace in %d line of DXF", in_.Line());
    return true;
  }
  if (!Selected(layer)) return true;
  CPoint q[4];
  for (int i = 0; i < 4; ++i)
    if (!Scaled(c[2 * i], &q[i].x) || !Scaled(c[2 * i + 1], &q[i].y)) return false;
  const char* refused = solid ? "ignore the Solid element in %d line of DXF" : "ignore the Trace element in %d line of DXF";
  if (!solid) {
    // DXF gives the third and fourth corners crosswise, so they are swapped to walk around the
    // shape without crossing it.
    std::vector<CPoint> pts{q[0], q[1], q[3], q[2], q[0]};
    return Boundary(pts, layer, refused);
  }
  // A solid becomes two triangles that share the edge from the second to the third corner. When
  // the last two corners coincide, the first triangle is the whole shape.
  std::vector<CPoint> a{q[0], q[1], q[2], q[0]};
  if (!Boundary(a, layer, refused)) return false;
  if (q[2] == q[3]) return true;
  std::vector<CPoint> b{q[1], q[2], q[3], q[1]};
  return Boundary(b, layer, refused);
}

bool CDxfReader::Text(const Groups& g, bool mtext) {
  const char* ignore = mtext ? "ignore the mtext element in %d line of DXF" : "ignore the text element in %d line of DXF";
  // h starts at -1 so that a missing height takes the same fallback as 0 further down; dx and dy
  // default to a text running along x.
  double x = 0, y = 0, h = -1, rot = 0, dx = 1, dy = 0;
  int64_t attach = 0;
  std::string text, parts;
  bool has_text = false;
  for (const DxfPair& p : g.pairs) {
    double* t = p.code == 10 ? &x : p.code == 20 ? &y : p.code == 40 ? &h : p.code == 50 ? &rot
              : mtext && p.code == 11 ? &dx : mtext && p.code == 21 ? &dy : nullptr;
    if (t && !Num(p, t)) return run_.RunLogWarning(ignore, in_.Line()), true;
    if (p.code == 1) text = std::string(p.Text()), has_text = true;
    if (mtext && p.code == 3) parts += std::string(p.Text()), has_text = true;  // long texts come in parts
    if (mtext && p.code == 71 && !p.Integer(&attach)) attach = 0;
  }
  // The chunks of group 3 come before the closing group 1, whichever order the loop met them in.
  text = parts + text;
  const int layer = LayerOf(g);
  if (layer == -2) return false;
  if (!cell_) return run_.RunLogWarning(ignore, in_.Line()), true;
  if (!Selected(layer) || !has_text || text.empty()) return true;
  // \P is MTEXT's paragraph break; it becomes a line feed, at which the strings are split below.
  if (mtext)
    for (size_t at; (at = text.find("\\P")) != std::string::npos;) text.replace(at, 2, "\n");
  int32_t px, py;
  if (!Scaled(x, &px) || !Scaled(y, &py)) return false;
  CTransform t;
  // A height of 0 (KLayout writes every text so) or one too small to scale reads as a missing one: a
  // label of magnification 0 could not be placed.
  t.magnification = s_ * 0.001 * h;
  // With s_ = 1000 a height of 2 gives magnification 2; the negated comparisons also catch NaN.
  if (!(h > 0) || !(t.magnification > 0) || !std::isfinite(t.magnification)) t.magnification = 0.001;
  // The direction vector counts when group 50 is missing or 0. Components below 0.001 are cut to
  // 0, so (0.0004, 1) gives exactly 90 degrees, and (1, 1) gives 45.
  if (mtext && rot == 0) {
    const double ix = std::trunc(1000 * dx), iy = std::trunc(1000 * dy);
    rot = iy == 0 ? (ix < 0 ? 180 : 0) : ix == 0 ? (iy > 0 ? 90 : -90) : std::round(std::atan2(iy, ix) * 180 / M_PI * 1e6) / 1e6;
  }
  t.angle = ReduceAngle(rot);
  TextElement* e = db_.MakeText(t, px, py, "");
  if (!e) return Fatal("memory problem");
  e->strings.clear();
  for (size_t from = 0;;) {  // one string per line, as the other readers keep multi-line texts
    const size_t nl = text.find('\n', from);
    e->strings.push_back(text.substr(from, nl == std::string::npos ? std::string::npos : nl - from));
    if (nl == std::string::npos) break;
    from = nl + 1;
  }
  static const int kJust[10] = {0, 8, 9, 10, 4, 5, 6, 0, 1, 2};
  if (mtext) e->justification = uint8_t(attach >= 1 && attach <= 9 ? kJust[attach] : attach & 0xff);
  if (!db_.AddText(cell_.get(), e, layer)) {
    db_.Free(e);
    run_.RunLogWarning(ignore, in_.Line());
    return true;
  }
  ++counters_.texts;
  return true;
}

bool CDxfReader::Insert(const Groups& g) {
  std::string name;
  double x = 0, y = 0, sx = 1, sy = 1, cs = 0, rs = 0, rot = 0;
  int64_t cols = 1, rows = 1;
  bool hx = false, hy = false;
  for (const DxfPair& p : g.pairs) {
    double* t = p.code == 10 ? &x : p.code == 20 ? &y : p.code == 41 ? &sx : p.code == 42 ? &sy : p.code == 44 ? &cs
              : p.code == 45 ? &rs : p.code == 50 ? &rot : nullptr;
    if (t && !Num(p, t)) return run_.RunLogWarning("Ignore the insert element in %d line of DXF", in_.Line()), true;
    hx |= p.code == 10, hy |= p.code == 20;
    if (p.code == 2) name = p.Value();
    if ((p.code == 70 && !p.Integer(&cols)) || (p.code == 71 && !p.Integer(&rows)))
      return run_.RunLogWarning("Ignore the insert element in %d line of DXF", in_.Line()), true;
  }
  if (!hx || !hy) {
    run_.RunLogWarning("insert command must have x,y position");
    return Fatal("insert command must have x,y position");
  }
  // A bad scale or a false array count drops this insert alone.
  if (std::fabs(sx) != std::fabs(sy)) {
    run_.RunLogWarning("insert must have the same x-direction scale, y-direction scale");
    return run_.RunLogWarning("Ignore the insert element in %d line of DXF", in_.Line()), true;
  }
  if (sx == 0 || sy == 0) {
    run_.RunLogWarning("x-direction scale and y-direction scale must be non-zero");
    return run_.RunLogWarning("Ignore the insert element in %d line of DXF", in_.Line()), true;
  }
  if (cols < 1 || cols > kMaxArray || rows < 1 || rows > kMaxArray) {
    run_.RunLogWarning("the insert in %d line of DXF has %lld columns and %lld rows; at most %d of each are read",
                       in_.Line(), (long long)cols, (long long)rows, kMaxArray);
    return true;
  }
  if (!cell_) return run_.RunLogWarning("ignore the insert element in %d line of DXF", in_.Line()), true;
  CTransform t;
  if (!Scaled(x, &t.x) || !Scaled(y, &t.y)) return false;
  t.magnification = std::fabs(sx);
  // Mirroring in x equals mirroring in y plus half a turn. Scale (-1, 1) gives a reflection turned
  // by 180 degrees; with (-1, -1) the two reflections cancel and the half turn remains.
  t.reflection = sy < 0;
  if (sx < 0) t.reflection = !t.reflection, rot += 180;
  t.angle = ReduceAngle(rot);
  bool added;
  if (cols == 1 && rows == 1) {
    // The name is still the file's spelling; ResolveInsertNames turns it into the cell's name once
    // the blocks are known.
    InstanceElement* e = db_.MakeInstance(name, -1, t);
    if (!e) return Fatal("memory problem");
    added = db_.AddInstance(cell_.get(), e);
    if (!added) db_.Free(e);
    else ++counters_.instances;
  } else {
    // Signed steps, so that rows drawn downwards and mirrored arrays keep their places.
    const double c = std::trunc(s_ * cs / sx), r = std::trunc(s_ * rs / sy);
    // The steps were divided by the scale because the magnification applies to them again: with s_
    // = 1000, a spacing of 10 and scale 2, c is 5000 and spans 10000 in place.
    if (!InRange(std::fabs(c) * double(cols) * t.magnification) || !InRange(std::fabs(r) * double(rows) * t.magnification))
      return false;
    ArrayElement* e = db_.MakeArray(name, t, int32_t(cols), int32_t(rows), int32_t(c), int32_t(r), t.x, t.y, 0, 0, 0,
                                    0, false);
    if (!e) return Fatal("memory problem");
    added = db_.AddArray(cell_.get(), e);
    if (!added) db_.Free(e);
    else ++counters_.arrays;
  }
  if (!added) run_.RunLogWarning("Ignore the insert element in %d line of DXF", in_.Line());
  return true;
}

// Samples a cubic B-spline built from the control points with evenly spaced knots of its own; the
// file's knots aren't used. The curve starts on the first control point and ends on the last.
// Group 73 has to come before the points, since a count below 0 marks it as not seen.
bool CDxfReader::Spline(const Groups& g) {
  int64_t flags = 0, count = -1;
  std::vector<double> xs, ys;
  for (const DxfPair& p : g.pairs) {
    if (p.code == 70 && !p.Integer(&flags)) flags = 0;
    if (p.code == 73 && (!p.Integer(&count) || count < 0)) count = 0;
    if (p.code == 10 || p.code == 20) {
      if (count < 0) return Fatal("the control points of SPLINE come before their count");
      double v;
      if (!Num(p, &v)) return true;
      (p.code == 10 ? xs : ys).push_back(v);
    }
  }
  const int layer = LayerOf(g);
  if (layer == -2) return false;
  if (!cell_) return run_.RunLogWarning("ignore the Spline in %d line of DXF", in_.Line()), true;
  if (int64_t(xs.size()) > count || xs.size() != ys.size() || xs.size() < 4) {
    run_.RunLogWarning("the SPLINE in %d line of DXF has %zu control points for %lld announced; it is ignored",
                       in_.Line(), xs.size(), (long long)count);
    return true;
  }
  if (!Selected(layer)) return true;
  const int m = int(xs.size()) - 1;
  std::vector<double> knot(size_t(m) + 5);
  // Four equal knots at both ends pin the curve to its end points: five control points, m = 4,
  // give 0 0 0 0 1 2 2 2 2, and t runs from 0 to 2.
  for (int j = 0; j < m + 5; ++j) knot[size_t(j)] = j < 4 ? 0 : j <= m ? j - 3 : m - 2;
  // With m = 4 there are 15 samples of step 2/15, so t stays below m - 2. At m - 2 itself the
  // half-open first-order bases are 0 throughout, which is why the last control point is added
  // after the loop.
  const int samples = 4 * m - 1;
  const double step = double(m - 2) / samples;
  std::vector<CPoint> pts;
  std::vector<double> b(size_t(m) + 4);
  for (int k = 0; k < samples; ++k) {
    const double t = k * step;
    // Cox-de Boor: first-order bases, then raised to order 4.
    for (int i = 0; i < m + 4; ++i) b[size_t(i)] = knot[size_t(i)] <= t && t < knot[size_t(i) + 1] ? 1 : 0;
    // Done in place: b[i + 1] still holds the lower order when b[i] is computed, because i runs
    // upwards. Terms over repeated knots have a zero denominator and count as 0.
    for (int order = 2; order <= 4; ++order)
      for (int i = 0; i + order <= m + 4; ++i) {
        const double d1 = knot[size_t(i + order - 1)] - knot[size_t(i)], d2 = knot[size_t(i + order)] - knot[size_t(i + 1)];
        const double a = d1 != 0 ? (t - knot[size_t(i)]) / d1 * b[size_t(i)] : 0;
        const double c = d2 != 0 ? (knot[size_t(i + order)] - t) / d2 * b[size_t(i + 1)] : 0;
        b[size_t(i)] = a + c;
      }
    double x = 0, y = 0;
    for (int i = 0; i <= m; ++i) x += b[size_t(i)] * xs[size_t(i)], y += b[size_t(i)] * ys[size_t(i)];
    CPoint q;
    if (!Scaled(x, &q.x) || !Scaled(y, &q.y)) return false;
    pts.push_back(q);
  }
  CPoint last;
  if (!Scaled(xs.back(), &last.x) || !Scaled(ys.back(), &last.y)) return false;
  pts.push_back(last);
  if (flags & 1) return Boundary(pts, layer, "ignore the Spline element in %d line of DXF");
  return Path(pts, 0, layer, "ignore the Spline in %d line of dxf");
}

bool CDxfReader::Ellipse(const Groups& g) {
  double cx = 0, cy = 0, mx = 0, my = 0, ratio = 1, t0 = 0, t1 = 2 * M_PI;
  for (const DxfPair& p : g.pairs) {
    double* t = p.code == 10 ? &cx : p.code == 20 ? &cy : p.code == 11 ? &mx : p.code == 21 ? &my : p.code == 40 ? &ratio
              : p.code == 41 ? &t0 : p.code == 42 ? &t1 : nullptr;
    if (t && !Num(p, t)) return true;
  }
  const int layer = LayerOf(g);
  if (layer == -2) return false;
  if (!cell_) return run_.RunLogWarning("ignore the ellipse element in %d line of DXF", in_.Line()), true;
  const double a = std::hypot(mx, my);
  if (a == 0) {
    run_.RunLogWarning("the ELLIPSE in %d line of DXF has no major axis; it is ignored", in_.Line());
    return true;
  }
  if (!Selected(layer)) return true;
  int32_t major, px, py;
  if (!Scaled(a, &major) || !Scaled(cx, &px) || !Scaled(cy, &py)) return false;
  if (!InRange((std::fabs(cx) + a) * s_) || !InRange((std::fabs(cy) + a) * s_)) return false;
  const int32_t minor = int32_t(RoundHalf(ratio * major));
  // Decided before t1 is moved: 0 to 2 pi and 0 to 0 both mean the whole ellipse, other spans
  // become an open path.
  const bool full = std::fabs(t0) < 1e-9 && (std::fabs(t1 - 2 * M_PI) < 1e-9 || std::fabs(t1) < 1e-9);
  // An arc across the zero angle, say 5 to 1, runs on to 1 + 2 pi so that the loop can count
  // upwards.
  if (t1 <= t0) t1 += 2 * M_PI;
  const int n = v_.circle_segments;
  std::vector<CPoint> pts;
  auto at = [&](double t) {
    // (-my, mx) is the major axis turned left by 90 degrees, and ratio scales it to the minor one:
    // with major (10, 0) and ratio 0.5, t = pi / 2 lies 5 above the centre.
    const double x = cx + std::cos(t) * mx + std::sin(t) * ratio * -my, y = cy + std::cos(t) * my + std::sin(t) * ratio * mx;
    CPoint q;
    if (!Scaled(x, &q.x) || !Scaled(y, &q.y)) return false;
    if (pts.empty() || !(pts.back() == q)) pts.push_back(q);
    return true;
  };
  // The step is a full turn over n; k <= n stops after one turn, however far apart the angles are.
  // The exact end is added behind the loop.
  for (int64_t k = 0; t0 + double(k) * 2 * M_PI / n < t1 && k <= n; ++k)
    if (!at(t0 + double(k) * 2 * M_PI / n)) return false;
  if (!at(t1)) return false;
  const double rotation = std::atan2(my, mx) * 180 / M_PI;
  if (!full) return Path(pts, 0, layer, "ignore the Ellipse element in %d line of DXF");
  if (!(pts.front() == pts.back())) pts.push_back(pts.front());
  EllipseElement* e = db_.MakeEllipse(pts.data(), int32_t(pts.size()), px, py, major, minor, rotation);
  if (!e) return Fatal("memory problem");
  e->edge_count = n;
  if (!db_.AddEllipse(cell_.get(), e, layer)) {
    db_.Free(e);
    run_.RunLogWarning("ignore the Ellipse element in %d line of DXF", in_.Line());
    return true;
  }
  ++counters_.ellipses;
  return true;
}

// Shared end of both polyline handlers. v must not be empty and holds rounded database
// coordinates, so the casts to int32 lose nothing. Kinds 1 and 3 and closed arcs become
// boundaries; the rest goes to the pool when linking includes polylines, otherwise straight to
// Path.
bool CDxfReader::PolylineResult(std::vector<DxfVertex>& v, int flags, bool has_bulge, double path_width, int layer,
                                bool lw) {
  const char* boundary_refused = lw ? "ignore the LWPolyline element in %d line of DXF" : "ignore the Polyline element in %d line of DXF";
  const char* path_refused = lw ? "ignore the LWPolyline in %d line of dxf" : "ignore the polyline in %d line of dxf";
  const bool linked = link_ && v_.dxf_include_polylines;
  const int kind = DxfPolylineKind(v, flags, has_bulge);
  std::vector<CPoint> pts;
  auto pool = [&](int32_t width) {
    DxfLinkElement e;
    e.kind = DxfLinkElement::Kind::kPolyline;
    e.points = pts, e.width = width, e.line = in_.Line();
    e.sx = pts.front().x, e.sy = pts.front().y, e.ex = pts.back().x, e.ey = pts.back().y;
    Pool(layer, std::move(e));
    return true;
  };
  int32_t width;
  if (!Scaled(path_width, &width)) return false;
  width = std::abs(width);
  switch (kind) {
    case 1:
      for (const DxfVertex& x : v) pts.push_back({int32_t(x.x), int32_t(x.y)});
      return Boundary(pts, layer, boundary_refused);
    case 2:
      for (const DxfVertex& x : v) pts.push_back({int32_t(x.x), int32_t(x.y)});
      if (linked) return pool(width);
      return Path(pts, width, layer, path_refused);
    case 3:
      for (const DxfVertex& x : v)
        if (!InRange(std::fabs(x.x) + s_ * std::max(x.start_width, x.end_width)) ||
            !InRange(std::fabs(x.y) + s_ * std::max(x.start_width, x.end_width)))
          return false;
      pts = DxfVaryingWidthOutline(v, s_);
      if (pts.size() < 4) return true;
      return Boundary(pts, layer, boundary_refused);
    default:
      pts = DxfBulgePoints(v, flags & 1, std::max(1, v_.dxf_arc_resolution));
      if (pts.empty()) return true;
      for (const CPoint& q : pts)
        if (std::abs(int64_t(q.x)) >= int64_t(kLimit) || std::abs(int64_t(q.y)) >= int64_t(kLimit))
          return InRange(2 * kLimit);
      if (flags & 1) return Boundary(pts, layer, boundary_refused);
      if (linked) return pool(width);
      return Path(pts, width, layer, path_refused);
  }
}

bool CDxfReader::Polyline(const Groups& g) {
  double sw = 0, ew = 0;
  int64_t flags = 0;
  for (const DxfPair& p : g.pairs) {
    if ((p.code == 40 && !Num(p, &sw)) || (p.code == 41 && !Num(p, &ew))) sw = ew = 0;
    if (p.code == 70 && !p.Integer(&flags)) flags = 0;
  }
  const int layer = LayerOf(g);
  if (layer == -2) return false;
  std::vector<DxfVertex> v;
  bool has_bulge = false, bad = false;
  // Widths carry over: a vertex without groups 40 and 41 takes those of the vertex before, the
  // first one those of the POLYLINE itself.
  double last_start = sw, last_end = ew;
  // ReadGroups leaves the next code 0 in pair_, which drives this loop. A bad number sets bad and
  // reading goes on, so that the sequence up to SEQEND is used up before the entity is dropped.
  while (IsZero("VERTEX")) {
    if (!ReadGroups(&vertex_)) return false;
    DxfVertex x;
    x.start_width = last_start, x.end_width = last_end;
    double px = 0, py = 0;
    for (const DxfPair& p : vertex_.pairs) {
      double* t = p.code == 10 ? &px : p.code == 20 ? &py : p.code == 40 ? &x.start_width : p.code == 41 ? &x.end_width
                : p.code == 42 ? &x.bulge : nullptr;
      if (t && !Num(p, t)) bad = true;
      if (p.code == 42) has_bulge = true;
    }
    last_start = x.start_width, last_end = x.end_width;
    int32_t qx = 0, qy = 0;
    if (!bad && (!Scaled(px, &qx) || !Scaled(py, &qy))) return false;
    x.x = qx, x.y = qy;
    v.push_back(x);
    run_.Progress();
  }
  if (!IsZero("SEQEND")) {
    run_.RunLogWarning("POLYLINE must have either VERTEX or SEQEND.");
    return Fatal("POLYLINE must have either VERTEX or SEQEND.");
  }
  if (!ReadGroups(&vertex_)) return false;  // SEQEND's own groups
  if (!cell_) return run_.RunLogWarning("ignore the Polyline in %d line of DXF", in_.Line()), true;
  if (bad || v.empty() || !Selected(layer)) return true;
  return PolylineResult(v, int(flags), has_bulge, last_start, layer, false);
}

bool CDxfReader::LwPolyline(const Groups& g) {
  double constant = 0;
  int64_t flags = 0;
  std::vector<DxfVertex> v;
  bool has_bulge = false, bad = false, in_vertex = false, bulge_last = false;
  double sw = 0, ew = 0;
  DxfVertex cur;
  // Stores the vertex under construction. Called when the next group 10 opens a vertex and once
  // more after the loop, because no group marks a vertex's end.
  auto finish = [&] {
    if (!in_vertex) return;
    // A bulge counts when group 42 is the vertex's last group; with another group behind it the
    // segment is straight.
    if (!bulge_last) cur.bulge = 0;
    if (cur.bulge != 0) has_bulge = true;
    v.push_back(cur);
  };
  for (const DxfPair& p : g.pairs) {
    if (p.code == 10) {
      finish();
      cur = DxfVertex();
      cur.start_width = sw, cur.end_width = ew;
      in_vertex = true;
    }
    bulge_last = false;
    double val = 0;
    if (p.code == 10 || p.code == 20 || p.code == 40 || p.code == 41 || p.code == 42 || p.code == 43)
      if (!Num(p, &val)) bad = true;
    // Groups before the first 10 describe the polyline as a whole; 43 and 70 are read in this part
    // alone.
    if (!in_vertex) {
      if (p.code == 43) constant = val;
      if (p.code == 70 && !p.Integer(&flags)) flags = 0;
      continue;
    }
    if (p.code == 10) cur.x = val;
    if (p.code == 20) cur.y = val;
    if (p.code == 40) cur.start_width = sw = val;
    if (p.code == 41) cur.end_width = ew = val;
    if (p.code == 42) cur.bulge = val, bulge_last = true;
  }
  finish();
  const int layer = LayerOf(g);
  if (layer == -2) return false;
  if (v.empty()) return true;
  if (!cell_) return run_.RunLogWarning("ignore the LWPolyline in %d line of DXF", in_.Line()), true;
  if (bad || !Selected(layer)) return true;
  for (DxfVertex& x : v) {
    int32_t qx, qy;
    if (!Scaled(x.x, &qx) || !Scaled(x.y, &qy)) return false;
    x.x = qx, x.y = qy;
  }
  // The constant width goes before vertex widths for a path; without one, or with 0, the last
  // vertex's start width serves.
  return PolylineResult(v, int(flags), has_bulge, constant != 0 ? constant : v.back().start_width, layer, true);
}

// Every MLINESTYLE from the current position to the end is indexed once, and the reading position kept.
const MlineStyle* CDxfReader::FindStyle(const std::string& name) {
  // The pointer stays valid while further styles are added, since unordered_map doesn't move its
  // elements; Sections clears the map after the ENTITIES section.
  auto it = styles_.find(name);
  if (it != styles_.end()) return &it->second;
  if (styles_indexed_) return nullptr;
  styles_indexed_ = true;
  CDxfPairReader ahead(in_.Text());
  ahead.Seek(in_.Offset(), in_.Line());
  DxfPair p;
  bool in_style = false;
  std::string current;
  MlineStyle style;
  size_t wanted = 0;
  // A style is complete when the next code 0 arrives. The first style of a name wins, and one
  // without a name is dropped.
  auto store = [&] {
    if (in_style && !current.empty()) styles_.emplace(current, style);
    in_style = false;
  };
  while (ahead.Next(&p)) {
    if (p.code == 0) {
      store();
      if (p.Is("EOF")) break;
      in_style = p.Is("MLINESTYLE");
      current.clear(), style = MlineStyle(), wanted = 0;
      continue;
    }
    if (!in_style) continue;
    double d;
    int64_t k;
    if (p.code == 2) current = p.Value();
    else if (p.code == 71 && p.Integer(&k) && k >= 0) wanted = size_t(k);
    else if (p.code == 49 && style.offsets.size() < wanted && p.Number(&d)) style.offsets.push_back(d);
    else if (p.code == 51 && p.Number(&d)) style.start_angle = d * M_PI / 180;
    else if (p.code == 52 && p.Number(&d)) style.end_angle = d * M_PI / 180;
  }
  store();
  it = styles_.find(name);
  return it == styles_.end() ? nullptr : &it->second;
}

bool CDxfReader::Mline(const Groups& g) {
  std::string style_name;
  double scale = 1;
  int64_t just = 0, count = -1, elements = 0;
  std::vector<double> xs, ys;
  for (const DxfPair& p : g.pairs) {
    if (p.code == 2) style_name = p.Value();
    if (p.code == 40 && !Num(p, &scale)) scale = 1;
    if (p.code == 70 && !p.Integer(&just)) just = 0;
    if (p.code == 72 && (!p.Integer(&count) || count < 0)) count = 0;
    if (p.code == 73 && !p.Integer(&elements)) elements = 0;
    if (p.code == 11 || p.code == 21) {
      if (count < 0) return Fatal("the vertices of MLINE come before their count");
      double v;
      if (!Num(p, &v)) return true;
      (p.code == 11 ? xs : ys).push_back(v);
    }
  }
  if (xs.size() != ys.size() || int64_t(xs.size()) > count)
    return run_.RunLogWarning("ignore the mline element in %d line of DXF", in_.Line()), true;
  const int layer = LayerOf(g);
  if (layer == -2) return false;
  if (!cell_) return run_.RunLogWarning("ignore the mline element in %d line of DXF", in_.Line()), true;
  const MlineStyle* style = FindStyle(style_name);
  if (!style) return run_.RunLogWarning("ignore the mline element in %d line of DXF", in_.Line()), true;
  if (!Selected(layer) || xs.size() < 2) return true;
  const double s = scale * (s_ / 1000.0);
  const std::vector<double>& o = style->offsets;
  std::vector<std::pair<double, double>> vertices;
  for (size_t i = 0; i < xs.size(); ++i) vertices.emplace_back(xs[i], ys[i]);
  // The MLINE's own element count and the style's may differ; the smaller one keeps the index
  // inside the offsets.
  const int64_t n = std::min<int64_t>(elements, int64_t(o.size()));
  for (int64_t e = 0; e < n; ++e) {
    // Justification chooses the element that lies on the vertices: for offsets 0.5 and -0.5, 0
    // gives 0 and -1, 1 keeps them, and other values give 1 and 0, before scaling.
    const double d = just == 0 ? (o[size_t(e)] - o[0]) * s : just == 1 ? o[size_t(e)] * s : (o[size_t(e)] - o[size_t(n - 1)]) * s;
    // The offset is in micrometres: back to DXF units for the geometry, then to the database.
    const auto line = DxfMlineLine(vertices, d * 1000.0 / s_, style->start_angle, style->end_angle);
    std::vector<CPoint> pts;
    for (const auto& q : line) {
      CPoint c;
      if (!Scaled(q.first, &c.x) || !Scaled(q.second, &c.y)) return false;
      pts.push_back(c);
    }
    const int64_t before = counters_.paths;
    if (!Path(pts, 0, layer, "ignore the mline in %d line of dxf")) return false;
    if (counters_.paths == before) break;
  }
  return true;
}

bool CDxfReader::Entity() {
  run_.Progress();
  // Taken before ReadGroups replaces pair_ with the next code 0.
  const std::string name = pair_.Value();
  if (!ReadGroups(&groups_)) return false;
  if (name == "LINE") return Line(groups_);
  if (name == "ARC") return Arc(groups_);
  if (name == "CIRCLE") return Circle(groups_);
  if (name == "TRACE") return TraceOrSolid(groups_, false);
  if (name == "SOLID") return TraceOrSolid(groups_, true);
  if (name == "TEXT") return Text(groups_, false);
  if (name == "MTEXT") return Text(groups_, true);
  if (name == "INSERT") return Insert(groups_);
  if (name == "SPLINE") return Spline(groups_);
  if (name == "ELLIPSE") return Ellipse(groups_);
  if (name == "POLYLINE") return Polyline(groups_);
  if (name == "LWPOLYLINE") return LwPolyline(groups_);
  if (name == "MLINE") return Mline(groups_);
  ++skipped_[name];  // any other entity is passed over, counted for the run's warning
  return true;
}

// Expects SECTION and its name, then a body, until EOF. The branches leave pair_ on ENDSEC, so the
// Next at the top of the loop reads the following SECTION or EOF.
bool CDxfReader::Sections() {
  for (;;) {
    if (!Next()) return false;
    if (pair_.code != 0) return Fatal("a section should begin with group 0");
    if (pair_.Is("EOF")) return true;
    if (!pair_.Is("SECTION")) return Fatal("a section should begin with SECTION");
    if (!Next()) return false;
    if (pair_.code != 2) return Fatal("a section should be named by group 2");
    const std::string section = pair_.Value();
    if (section == "BLOCKS") {
      if (!Next()) return false;
      while (!IsZero("ENDSEC")) {
        if (!IsZero("BLOCK")) {
          if (!Next()) return false;
          continue;
        }
        // The block's header up to its first entity.
        cell_.reset();
        for (;;) {
          if (!Next()) return false;
          if (pair_.code == 0) break;
          if (pair_.code != 2) continue;
          const std::string raw = pair_.Value();
          // Twelve characters cover both names, so "*Paper_Space0" is caught as well. Such a block
          // opens no cell: its entities are still read, to reach ENDBLK, and then dropped by their
          // handlers.
          const std::string up = Upper(raw.substr(0, 12));
          if (raw.empty() || raw[0] == '$' || up == "*MODEL_SPACE" || up == "*PAPER_SPACE") continue;
          block_name_ = raw;
          if (!OpenCell(CellName(raw))) return false;
        }
        // Entity leaves pair_ on a code 0, so the loop tests the words without reading on; ENDSEC
        // or EOF before ENDBLK would otherwise count as an unknown entity.
        while (!IsZero("ENDBLK")) {
          if (IsZero("ENDSEC") || IsZero("EOF")) return Fatal("a block should end with ENDBLK");
          if (!Entity()) return false;
        }
        if (!CloseCell(false)) return false;
        if (!Next()) return false;
      }
    } else if (section == "ENTITIES") {
      if (!OpenCell(db_.Project()->file_name)) return false;
      if (!Next()) return false;
      while (!IsZero("ENDSEC")) {
        if (pair_.code == 0 && pair_.Is("EOF")) return Fatal("the ENTITIES section should end with ENDSEC");
        if (pair_.code != 0) {
          if (!Next()) return false;
          continue;
        }
        if (!Entity()) return false;
      }
      if (!CloseCell(true)) return false;
      // FindStyle indexes forward from where it is called; clearing lets a later section build the
      // index anew from its own place.
      styles_.clear();
      styles_indexed_ = false;
    } else if (!SkipSection()) {  // HEADER in any order, and every other section
      return false;
    }
  }
}

bool CDxfReader::Read() {
  if (!Sections()) {
    if (!fatal_logged_) run_.RunLogError("%s", in_.Error().c_str());
    return false;
  }
  // Geometry the import leaves out is said once per kind, never lost without a word.
  for (const auto& [kind, count] : skipped_)
    run_.RunLogWarning("%lld %s entities not read", (long long)count, kind.empty() ? "unnamed" : kind.c_str());
  return ResolveInsertNames();
}

// Inserts name the blocks as the file spells them; a block renamed for a clash keeps its inserts.
bool CDxfReader::ResolveInsertNames() {
  // Runs after the last section because a block may be inserted before it is defined and gets its
  // final name when closed. Names without a block are cleaned and cased like cell names.
  for (const auto& cell : db_.Project()->cells) {
    for (InstanceElement* in = cell->instances; in; in = in->next) {
      const auto it = block_names_.find(in->cell_name);
      in->cell_name = it != block_names_.end() ? it->second : CellName(in->cell_name);
    }
    for (ArrayElement* a = cell->arrays; a; a = a->next) {
      const auto it = block_names_.find(a->cell_name);
      a->cell_name = it != block_names_.end() ? it->second : CellName(a->cell_name);
    }
  }
  return true;
}

}  // namespace

bool ReadDxfText(CRunContext& run, CCellDatabase& db, CLayerTable& table, std::string_view text,
                 const std::string& name) {
  if (!db.Project()) {
    run.RunLogError("unable to create an library");
    return false;
  }
  const RunValues& v = run.Values();
  // These values end up as divisors or step widths, where zero or a negative number gives no
  // usable geometry; !(x > 0) refuses NaN as well.
  if (v.dxf_arc_resolution < 1 || v.circle_segments < 3 || v.circle_segments > 10000 || !(v.dxf_unit_nm > 0)) {
    run.RunLogError("the arc resolution, the circle segments or the DXF unit is out of range");
    return false;
  }
  run.RunLogMessage("%s", "");
  run.RunLogMessage("++ Read Dxf file (%s).", name.c_str());
  CDxfReader reader(run, db, table, text);
  if (!reader.Read()) {
    run.RunLogError("at %d line in %s file", reader.Line(), name.c_str());
    run.RunLogError("fail to read the DXF file");
    return false;
  }
  run.RunLogMessage("++ Calculate the bounding box of cells");
  if (!ComputeBoundingBoxes(run, db, false)) {  // a block that inserts itself
    run.RunLogError("fail to read the DXF file");
    return false;
  }
  return true;
}

bool ReadDxfFile(CRunContext& run, CCellDatabase& db, CLayerTable& table, const std::string& path) {
  // Must live until ReadDxfText returns, as the reader's pairs are views into it.
  platform::CLargeFileText text;
  std::string error;
  if (!text.Read(run.ResolvePath(path), &error)) {
    run.RunLogError("unable to open the %s DXF file.", path.c_str());
    return false;
  }
  return ReadDxfText(run, db, table, text.View(), path);
}

}  // namespace converter
