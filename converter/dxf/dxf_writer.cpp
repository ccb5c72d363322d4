/*
 * Writes one DXF drawing from the cell database: a header with the extents, a layer table, a block
 * for each cell chosen for output, then the top cell's own content as the drawing's entities.
 * Geometry is scaled from database units to drawing units and appended as group code and value
 * pairs to a text buffer, which goes to the file in large pieces between entities. The blocks and
 * the top cell share one routine for their elements, and references use the same output names as
 * the blocks. The order is fixed: the top cell must be found and its box computed before the
 * header can be written, and the commit comes last.
 */
#include "converter/dxf/dxf_writer.h"

#include <algorithm>
#include <cmath>

#include "converter/core/hierarchy.h"
#include "converter/core/values.h"
#include "converter/dxf/dxf_pairs.h"
#include "platform/base/atomic_write.h"

namespace converter {

namespace {

// Largest column or row count put into one INSERT, since groups 70 and 71 hold 16-bit integers.
// Larger arrays are split by CellElements.
constexpr int32_t kMaxArray = 32767;

// Serves one output file: the buffer and the open file carry over from call to call. It keeps
// references to the run, database and table, so these must outlive it.
class CDxfWriter {
 public:
  CDxfWriter(CRunContext& run, CCellDatabase& db, const CLayerTable& table)
      : run_(run), db_(db), table_(table), x_(run.Values().dxf_scale * 0.001) {}
  bool Write(const std::string& path);

 private:
  CellRecord* FindTop() const;
  // A name is looked up first in the referring cell's own library, then in the whole database, so
  // equal names in two libraries resolve to the nearer cell.
  const CellRecord* Target(const CellRecord& from, const std::string& name) const {
    const CellRecord* t = from.library ? db_.FindLibraryCell(*from.library, name) : nullptr;
    return t ? t : db_.FindCell(name);
  }
  // References must carry the output name, because the BLOCK records are written under it. A name
  // that resolves to no cell is written unchanged.
  std::string NameOf(const CellRecord& from, const std::string& name) const {
    const CellRecord* t = Target(from, name);
    return t ? t->OutputName() : name;
  }
  // For lengths and coordinates only. Angles and magnifications go straight to AppendDxfReal, as
  // scaling them would distort them.
  void Real(int code, double db_value) { AppendDxfReal(&out_, code, db_value * x_); }
  void Closed(const std::string& layer, const CPointList& pts) {
    if (&layer != vertex_layer_) {
      // The fixed lines of each vertex, up to its x value, made once per layer.
      vertex_head_.clear();
      Pair(&vertex_head_, 0, "VERTEX"), Pair(&vertex_head_, 8, layer), vertex_head_ += "  10\n";
      vertex_layer_ = &layer;
    }
    // Group 66 announces that vertices follow and flag 1 in group 70 closes the outline, so the
    // edge from the last point back to the first needs no vertex of its own.
    Pair(0, "POLYLINE"), Pair(8, layer), Pair(10, "0.0"), Pair(20, "0.0"), Pair(66, "1"), Pair(70, "1");
    for (const CPoint& p : pts) {
      out_ += vertex_head_;
      AppendFixed6(&out_, p.x * x_);
      out_ += "\n  20\n";
      AppendFixed6(&out_, p.y * x_);
      out_ += '\n';
    }
    Pair(0, "SEQEND");
    Flush();
  }
  void Pair(int code, std::string_view v) { AppendDxfPair(&out_, code, v); }
  static void Pair(std::string* to, int code, std::string_view v) { AppendDxfPair(to, code, v); }
  void PathEntity(const std::string& layer, const PathElement& p);
  void Insert(const std::string& name, const CTransform& t, int32_t columns, int32_t rows, double cs, double rs,
              int32_t x, int32_t y);
  void CellElements(const CellRecord& cell);
  // Hands the text to the file once it passes 1 MiB; a failed write is kept and reported by Write.
  bool Flush() {
    if (out_.size() < (1u << 20)) return true;
    if (!file_.Write(out_)) failed_ = true;
    out_.clear();
    return !failed_;
  }

  CRunContext& run_;
  CCellDatabase& db_;
  const CLayerTable& table_;
  // Drawing units per database unit. With dxf_scale 1 it is 0.001, so a coordinate of 2500 is
  // written as 2.5.
  const double x_;
  std::string out_;
  std::string vertex_head_;
  const std::string* vertex_layer_ = nullptr;
  bool failed_ = false;
  platform::CAtomicFile file_;
};

CellRecord* CDxfWriter::FindTop() const {
  const std::string& name = run_.Values().dxf_top_cell;
  CellRecord* found = nullptr;
  for (const auto& lib : db_.Chain()) {
    CellRecord* c = db_.FindLibraryCell(*lib, name);
    if (c) found = c;  // the last match in the chain
  }
  return found;
}

// Writes end type 1 as its closed outline when that has at least three points. Everything else
// becomes an open polyline along the centre line, with the width in groups 40 and 41.
void CDxfWriter::PathEntity(const std::string& layer, const PathElement& p) {
  if (p.end_type == 1 && p.outline.Count() >= 3) {
    Closed(layer, p.outline);
    return;
  }
  std::vector<std::pair<double, double>> line;
  for (const CPoint& q : p.centre) line.emplace_back(q.x, q.y);
  // The polyline's ends are flat, so the extension of end types 2 and 4 is built into the end
  // points. Type 2 adds half the width: a path from (0,0) to (100,0) of width 20 runs from (-10,0)
  // to (110,0). Type 4 uses its own begin and end values. A single point has no direction and
  // stays as it is.
  if (line.size() >= 2 && (p.end_type == 2 || p.end_type == 4)) {
    const double b = p.end_type == 2 ? std::abs(p.width) / 2.0 : p.begin_extension;
    const double e = p.end_type == 2 ? std::abs(p.width) / 2.0 : p.end_extension;
    // Moves an end point away from its neighbour by the given distance. Coinciding points give
    // length 0 and are left alone, which avoids a division by zero.
    auto extend = [](std::pair<double, double>& end, const std::pair<double, double>& from, double by) {
      const double dx = end.first - from.first, dy = end.second - from.second, l = std::hypot(dx, dy);
      if (l > 0) end.first += dx / l * by, end.second += dy / l * by;
    };
    extend(line.front(), line[1], b);
    extend(line.back(), line[line.size() - 2], e);
  }
  Pair(0, "POLYLINE"), Pair(8, layer), Pair(10, "0.0"), Pair(20, "0.0");
  Real(40, std::abs(p.width)), Real(41, std::abs(p.width)), Pair(66, "1");
  for (const auto& q : line) Pair(0, "VERTEX"), Pair(8, layer), Real(10, q.first), Real(20, q.second);
  Pair(0, "SEQEND");
  Flush();
}

// The position comes from x and y alone; the translation inside the transform is not used, so
// callers must pass it, with any array offset already added.
void CDxfWriter::Insert(const std::string& name, const CTransform& t, int32_t columns, int32_t rows, double cs,
                        double rs, int32_t x, int32_t y) {
  Pair(0, "INSERT"), Pair(8, "0"), Pair(2, name), Real(10, x), Real(20, y);
  if (columns > 1 || rows > 1) Pair(30, "0");
  AppendDxfReal(&out_, 41, t.magnification);
  // Mirroring is expressed as a negative y scale, with the rotation in group 50 applied after it.
  AppendDxfReal(&out_, 42, t.reflection ? -t.magnification : t.magnification);
  AppendDxfReal(&out_, 50, t.angle);
  if (columns > 1 || rows > 1) {
    AppendDxfInt(&out_, 70, columns), AppendDxfInt(&out_, 71, rows);
    // Spacings are along the turned axes in drawing units; a mirrored row runs the other way.
    Real(44, cs * t.magnification), Real(45, rs * (t.reflection ? -t.magnification : t.magnification));
  }
  Flush();
}

// Used for each block and again for the top cell in ENTITIES. References come after the cell's own
// shapes.
void CDxfWriter::CellElements(const CellRecord& cell) {
  auto layer = [&](const LayerLists& l) { return table_.At(l.layer).dxf_name; };
  for (const LayerLists& l : cell.layers)
    ForEachBoundary(l, [&](const BoundaryElement& b) {
      Closed(layer(l), b.points);
      return true;
    });
  // Pins are written as plain closed outlines, so the drawing does not tell them from boundaries.
  for (const LayerLists& l : cell.layers)
    for (auto* p = l.pins; p; p = p->next) Closed(layer(l), p->points);
  for (const LayerLists& l : cell.layers)
    for (auto* p = l.paths; p; p = p->next) PathEntity(layer(l), *p);
  for (const LayerLists& l : cell.layers)
    for (auto* t = l.texts; t; t = t->next) {
      run_.Progress();
      // Each string becomes a TEXT of its own, all at the element's one position.
      for (const std::string& s : t->strings) {
        if (s.empty()) {
          run_.RunLogWarning("ignore the text element for writing DXF because its content is null");
          continue;
        }
        Pair(0, "TEXT"), Pair(5, "40"), Pair(8, layer(l)), Real(10, t->x), Real(20, t->y), Pair(30, "0.0");
        // The factor 1000 cancels the 0.001 in x_, so the text height is the magnification times
        // dxf_scale.
        AppendDxfReal(&out_, 40, t->transform.magnification * x_ * 1000.0);
        AppendDxfReal(&out_, 50, t->transform.angle);
        Pair(1, s);
      }
      Flush();
    }
  for (const LayerLists& l : cell.layers)
    for (auto* c = l.circles; c; c = c->next) {
      // Only a full disc becomes a CIRCLE, and full means equal start and end angles. Rings and
      // sectors, and also a span given as 0 to 360, are written as the outline of their points.
      if (c->inner_radius == 0 && std::fabs(c->start_angle - c->end_angle) < 1e-9) {
        Pair(0, "CIRCLE"), Pair(8, layer(l)), Real(10, c->centre_x), Real(20, c->centre_y), Pair(30, "0.0");
        Real(40, c->outer_radius);
        Flush();
      } else {
        Closed(layer(l), c->points);
      }
    }
  for (auto* in = cell.instances; in; in = in->next) {
    run_.Progress();
    Insert(NameOf(cell, in->cell_name), in->transform, 1, 1, 0, 0, in->transform.x, in->transform.y);
  }
  for (auto* a = cell.arrays; a; a = a->next) {
    run_.Progress();
    const std::string name = NameOf(cell, a->cell_name);
    // Splits the array into tiles of at most kMaxArray each way. 40000 columns give one INSERT of
    // 32767 and one of 7233, the second starting 32767 column steps along. A count of zero writes
    // nothing.
    for (int32_t c0 = 0; c0 < a->columns; c0 += kMaxArray)
      for (int32_t r0 = 0; r0 < a->rows; r0 += kMaxArray) {
        CTransform t = a->transform;
        // With the translation cleared, the tile's offset is only scaled, mirrored and turned; the
        // array's origin is then added once, in the Insert call.
        t.x = t.y = 0;
        const CPoint off = TransformPoint(int32_t(int64_t(c0) * a->column_step), int32_t(int64_t(r0) * a->row_step), t);
        Insert(name, a->transform, std::min(kMaxArray, a->columns - c0), std::min(kMaxArray, a->rows - r0),
               a->column_step, a->row_step, a->transform.x + off.x, a->transform.y + off.y);
      }
  }
}

// A missing top cell or a failed box computation returns before the output file is opened.
bool CDxfWriter::Write(const std::string& path) {
  CellRecord* top = FindTop();
  if (!top) {
    run_.RunLogWarning("<< Error >>%s cell name does not exist in this project.", run_.Values().dxf_top_cell.c_str());
    return false;
  }
  if (!ComputeCellBox(run_, db_, top, false)) return false;
  if (!file_.Open(run_.ResolvePath(path))) {
    run_.RunLogError("unable to open the %s DXF file.", path.c_str());
    return false;
  }
  run_.RunLogMessage("%s", "");
  run_.RunLogMessage("++ Write DXF file (%s).", path.c_str());
  WriteChangedNamesReport(run_, db_);
  WriteLayerMappingReport(run_, table_);
  // AC1009 is the R12 format, which is why outlines are written as POLYLINE, VERTEX and SEQEND and
  // not as LWPOLYLINE.
  Pair(0, "SECTION"), Pair(2, "HEADER"), Pair(9, "$ACADVER"), Pair(1, "AC1009");
  Pair(9, "$EXTMIN"), Real(10, top->box.left), Real(20, top->box.bottom), Pair(30, "0");
  Pair(9, "$EXTMAX"), Real(10, top->box.right), Real(20, top->box.top), Pair(30, "0");
  Pair(0, "ENDSEC");
  Pair(0, "SECTION"), Pair(2, "TABLES"), Pair(0, "TABLE"), Pair(2, "LAYER");
  AppendDxfInt(&out_, 70, table_.LayerCount());
  for (const LayerEntry& e : table_.Entries())
    Pair(0, "LAYER"), Pair(2, e.dxf_name), Pair(70, "0"), Pair(62, "7"), Pair(6, "CONTINUOUS");
  Pair(0, "ENDTAB"), Pair(0, "ENDSEC");
  Pair(0, "SECTION"), Pair(2, "BLOCKS");
  for (const auto& lib : db_.Chain())
    for (const auto& c : lib->cells) {
      // Cells of library 0 need only be selected; those of other libraries must also have been
      // read.
      if (!c->selected || (lib->number != 0 && !c->read)) continue;
      run_.CheckAbortRequest();
      Pair(0, "BLOCK"), Pair(8, "0"), Pair(2, c->OutputName()), Pair(70, "0");
      Pair(10, "0.0"), Pair(20, "0.0"), Pair(30, "0.0"), Pair(3, c->OutputName());
      CellElements(*c);
      Pair(0, "ENDBLK");
      if (!Flush()) break;
    }
  Pair(0, "ENDSEC");
  Pair(0, "SECTION"), Pair(2, "ENTITIES");
  // The top cell's elements are placed directly and not through an INSERT. If it is selected, it
  // also stands among the blocks.
  CellElements(*top);
  Pair(0, "ENDSEC");
  out_ += "  0\nEOF";
  run_.CheckAbortRequest();  // nothing is committed after an abort
  // Hands over the rest of the buffer, which may be the whole drawing if it stayed below the flush
  // size, and only then commits.
  if (!file_.Write(out_) || !file_.Commit()) {
    run_.RunLogError("%s", file_.Error().c_str());
    return false;
  }
  return true;
}

}  // namespace

bool WriteDxfFile(CRunContext& run, CCellDatabase& db, const CLayerTable& table, const std::string& path) {
  CDxfWriter w(run, db, table);
  return w.Write(path);
}

}  // namespace converter
