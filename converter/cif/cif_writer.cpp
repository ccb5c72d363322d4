/*
 * Turns the cells of a database into CIF text. A write opens an atomic file, logs the name and
 * layer reports, numbers the cells of the chain, then emits them from memory or by reading them in
 * turn from their cell files. The text gathers in one buffer that goes to the file in blocks of
 * about 1 MiB, and the divisor for coordinates is chosen per cell before its first value. Calls
 * refer to cells by number, so the numbering must come before the first cell. The commit comes
 * last, after the closing text is written.
 */
#include "converter/cif/cif_writer.h"

#include <charconv>
#include <cmath>
#include <unordered_map>

#include "converter/core/cell_files.h"
#include "converter/core/hierarchy.h"
#include "converter/core/project_files.h"
#include "converter/core/values.h"
#include "platform/base/atomic_write.h"
#include "platform/base/text.h"

namespace converter {

// The angle is folded into 0 to 360 first, so -90 is handled as 270 and gives 0, -1. Other angles
// are approximated in the first quadrant as f/e, with e as dx and f as dy, and get their signs at
// the end.
std::pair<int64_t, int64_t> CifRotationDirection(double degrees) {
  double a = std::fmod(degrees, 360.0);
  if (a < 0) a += 360.0;
  static const std::pair<int64_t, int64_t> kFixed[] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
  const double q = a / 45.0;
  // An angle just under 360 rounds to 8, which the modulo brings back to the first pair.
  if (std::fabs(q - std::round(q)) < 1e-12) return kFixed[int(std::round(q)) % 8];
  const double rad = a * M_PI / 180.0;
  const double d = std::fabs(std::tan(rad));
  // Convergents f/e of d, and the semiconvergents before each, until one is within 1e-9.
  int64_t f0 = 1, e0 = 0, f1 = int64_t(std::floor(d)), e1 = 1;
  // The best pair starts at a numerator of at least 1, because floor(d) is 0 for slopes below 1
  // and a dy of 0 would lose the turn.
  int64_t bf = std::max<int64_t>(f1, 1), be = 1;
  double x = d - std::floor(d);
  while (std::fabs(double(f1) / double(e1) - d) >= 1e-9 && x > 1e-15) {
    x = 1.0 / x;
    const int64_t k = int64_t(std::floor(x));
    x -= double(k);
    bool done = false;
    // Candidates below half of k cannot be closer than the previous convergent, so the search
    // starts at half, rounded up. For k = 5 it tries 3, 4 and 5.
    for (int64_t j = (k + 1) / 2; j <= k; ++j) {  // semiconvergents that can be closer, then the convergent
      const int64_t f = f0 + j * f1, e = e0 + j * e1;
      // Both parts have to fit 32 bits. The best pair is updated after this test, so it still
      // holds the last candidate that fitted.
      if (f > INT32_MAX || e > INT32_MAX) {
        done = true;
        break;
      }
      bf = f, be = e;
      if (std::fabs(double(f) / double(e) - d) < 1e-9) {
        done = true;
        break;
      }
      if (k - j > 64) j = k - 1;  // long runs of partial quotients: only the convergent itself counts
    }
    if (done) break;
    // Steps to the next convergent by the usual recurrence. For 30 degrees the fractions f/e run
    // 0/1, 1/1, 1/2, 3/5, 4/7 and on to 10864/18817.
    const int64_t f2 = f0 + k * f1, e2 = e0 + k * e1;
    f0 = f1, e0 = e1, f1 = f2, e1 = e2;
  }
  // When the search stops at the 32-bit limit, the last semiconvergent tried can be farther from d
  // than the convergent before it, which then wins.
  if (std::fabs(double(f1) / double(e1) - d) < std::fabs(double(bf) / double(be) - d) && f1 <= INT32_MAX &&
      e1 <= INT32_MAX && f1 > 0)
    bf = f1, be = e1;
  if (bf == 0) bf = 1;
  // Multiples of 90 have returned above, so neither sine nor cosine is 0 here and the signs give
  // the quadrant: 150 degrees has the slope of 30 and becomes -18817, 10864.
  return {std::cos(rad) <= 0 ? -be : be, std::sin(rad) <= 0 ? -bf : bf};
}

namespace {

// Whether the reader takes the text back whole: it ends a label at a digit, + or - after a blank, at any of
// ; ( ) #, trims trailing blanks, and reads a leading $ as the start of a quoted part.
bool ReadsBackAsLabel(const std::string& text) {
  // The first and last characters are read without a length test, so the text must not be empty;
  // WriteCell skips empty strings before it asks.
  if (text.find_first_of(";()#") != std::string::npos || text[0] == '$') return false;
  if (text.back() == ' ' || text.back() == '\t' || text[0] == ' ' || text[0] == '\t') return false;
  // Starts at the second character because each test looks at the one before: "M2" passes, "metal
  // 2" does not.
  for (size_t i = 1; i < text.size(); ++i) {
    const char c = text[i], before = text[i - 1];
    if ((before == ' ' || before == '\t') && ((c >= '0' && c <= '9') || c == '+' || c == '-')) return false;
  }
  return true;
}

// One object serves one write: the numbers, the divisor and the dummy flag carry over from cell to
// cell and are not reset.
class CCifWriter {
 public:
  CCifWriter(CRunContext& run, CCellDatabase& db, CLayerTable& table, bool stream)
      : run_(run), db_(db), table_(table), s_(run.Values().standard_cif ? 10 : 100), stream_(stream) {}
  bool Write(const std::string& path);

 private:
  bool OnGrid(const CellRecord& cell) const;
  // 24 characters hold the longest int64_t, 20 with its sign; to_chars adds no terminator, so the
  // length comes from the returned pointer.
  void Int(int64_t v) {
    char b[24];
    out_.append(b, size_t(std::to_chars(b, b + sizeof b, v).ptr - b));
  }
  // Brings its own leading blank, so callers add no separator before a coordinate. The division is
  // exact: the divisor differs from 1 only for a cell that passed OnGrid.
  void Num(int64_t v) { out_ += ' ', Int(v / d_); }
  void Points(const CPointList& pts) {
    for (int32_t i = 0; i < pts.Count(); ++i) {
      // Breaks the line before the 11th, 21st and later tenth points to keep long polygons
      // readable; the newline is just another separator between numbers.
      if (i > 0 && i % 10 == 0) out_ += "\n";
      Num(pts[i].x), Num(pts[i].y);
    }
  }
  void Call(const CellRecord& from, const std::string& name, const CTransform& t, int32_t x, int32_t y);
  void WriteCell(const CellRecord& cell);
  const CellRecord* CallTarget(const CellRecord& from, const std::string& name) const;
  bool WriteMarkedCells();
  bool StreamCells();
  // Hands the text to the file once it passes 1 MiB; after a failed write the file refuses the rest.
  bool Flush() {
    // A buffer below the limit counts as success, so true does not mean that the text has reached
    // the file.
    if (out_.size() < (1u << 20)) return true;
    const bool ok = file_.Write(out_);
    out_.clear();
    return ok;
  }
  bool Fail() {
    run_.RunLogError("%s", file_.Error().c_str());
    return false;
  }

  CRunContext& run_;
  CCellDatabase& db_;
  CLayerTable& table_;
  // Database units per CIF unit: 10 in the Standard flavour, 100 otherwise.
  const int64_t s_;
  const bool stream_;
  // Divisor of the cell being written, either s_ or 1. WriteCell sets it before any coordinate
  // goes out.
  int64_t d_ = 1;
  std::string out_;
  platform::CAtomicFile file_;
  // DS number of each cell in the chain, from 1 up; 0 stays free for the dummy cell.
  std::unordered_map<const CellRecord*, int> numbers_;
  bool dummy_ = false;
};

// One value off the grid is enough to send the whole cell out at full resolution, since the DS
// scale holds for all of it. In Standard, 105 % 10 leaves 5 and -105 % 10 leaves -5, so both signs
// are caught.
bool CCifWriter::OnGrid(const CellRecord& cell) const {
  auto ok = [&](int64_t v) { return v % s_ == 0; };
  auto pts_ok = [&](const CPointList& p) {
    for (const CPoint& q : p)
      if (!ok(q.x) || !ok(q.y)) return false;
    return true;
  };
  for (const LayerLists& l : cell.layers) {
    if (!ForEachBoundary(l, [&](const BoundaryElement& b) { return pts_ok(b.points); })) return false;
    for (auto* p = l.paths; p; p = p->next)
      if (!ok(p->width) || !pts_ok(p->centre)) return false;
    for (auto* t = l.texts; t; t = t->next)
      if (!ok(t->x) || !ok(t->y)) return false;
    for (auto* p = l.pins; p; p = p->next)
      if (!pts_ok(p->points)) return false;
    for (auto* c = l.circles; c; c = c->next)
      if (!pts_ok(c->points)) return false;
    for (auto* e = l.ellipses; e; e = e->next)
      if (!pts_ok(e->points)) return false;
  }
  for (auto* in = cell.instances; in; in = in->next)
    if (!ok(in->transform.x) || !ok(in->transform.y)) return false;
  // Array elements sit on the grid when the steps do and the array is turned by a multiple of 90 degrees.
  for (auto* a = cell.arrays; a; a = a->next) {
    // A single element lies at the array's own origin, so its steps and angle do not matter.
    const bool single = a->columns <= 1 && a->rows <= 1;
    const bool square = std::fmod(a->transform.angle, 90.0) == 0.0 && a->transform.magnification == 1.0;
    if (!ok(a->transform.x) || !ok(a->transform.y) ||
        (!single && !(square && ok(a->column_step) && ok(a->row_step))))
      return false;
  }
  return true;
}

// Calls bind within their own library first (a renamed library cell keeps its callers), then the chain.
const CellRecord* CCifWriter::CallTarget(const CellRecord& from, const std::string& name) const {
  const CellRecord* target = from.library ? db_.FindLibraryCell(*from.library, name) : nullptr;
  return target ? target : db_.FindCell(name);
}

// The position comes apart from the transform because array elements share one transform but
// differ in place. Mirror, turn and shift go out in that order, which the reader applies as
// written; with T before R the shift itself would be turned.
void CCifWriter::Call(const CellRecord& from, const std::string& name, const CTransform& t, int32_t x, int32_t y) {
  const CellRecord* target = CallTarget(from, name);
  const auto it = target ? numbers_.find(target) : numbers_.end();
  // Without a number the call goes to cell 0, and the flag makes Write append that cell.
  if (it == numbers_.end()) dummy_ = true;
  out_ += "C ", Int(it == numbers_.end() ? 0 : it->second);
  if (t.reflection) out_ += " MY";
  if (std::fmod(std::fabs(t.angle), 360.0) > 1e-9) {
    const auto r = CifRotationDirection(t.angle);
    out_ += " R ", Int(r.first), out_ += ' ', Int(r.second);
  }
  if (x != 0 || y != 0) out_ += " T", Num(x), Num(y);
  out_ += "; (\"", out_ += target ? target->OutputName() : name, out_ += "\");\n";
  // The result can be dropped: the file refuses everything after a failed write, so the last write
  // in Write still reports it.
  Flush();
}

void CCifWriter::WriteCell(const CellRecord& cell) {
  // Standard examples: 250 on the grid is written as 25 under 1/1 and read as 25 * 10; 105 is
  // written as 105 under 1/10 and read as 105 * 10 / 10.
  d_ = OnGrid(cell) ? s_ : 1;
  out_ += platform::StrFormat("DS %d 1 %d;\n", numbers_[&cell], int(s_ / d_));
  if (cell.has_new_name)
    out_ += platform::StrFormat("9 %s; (\"%s\");\n", cell.new_name.c_str(), cell.name.c_str());
  else
    out_ += platform::StrFormat("9 %s;\n", cell.name.c_str());
  ElementCounters k;
  for (const LayerLists& l : cell.layers) {
    // A layer with nothing to write gets no L line.
    if (!l.HasBoundaries() && !l.paths && !l.texts && !l.pins) continue;
    run_.CheckAbortRequest();
    out_ += platform::StrFormat("L %s;\n", table_.At(l.layer).cif_name.c_str());
    ForEachBoundary(l, [&](const BoundaryElement& b) {
      ++k.boundaries;
      out_ += "P", Points(b.points), out_ += ";\n";
      run_.Progress();
      Flush();
      return true;
    });
    for (auto* p = l.paths; p; p = p->next, ++k.paths) {
      out_ += "W ", Int(p->width / d_), out_ += ' ', Points(p->centre), out_ += ";\n";
      run_.Progress();
      Flush();
    }
    // A text element with several strings gives one label per string, all at the same point, yet
    // counts once in the report.
    for (auto* t = l.texts; t; t = t->next, ++k.texts)
      for (const std::string& str : t->strings) {
        if (str.empty()) {
          run_.RunLogWarning("ignore the text element for writing CIF because its content is null");
          continue;
        }
        // The warning does not hold the label back; it is written as it stands.
        if (!ReadsBackAsLabel(str))
          run_.RunLogWarning("the label %s of %s cell may not read back from CIF", str.c_str(), cell.name.c_str());
        // No layer name follows the position, so the label belongs to the layer of the L line
        // above.
        out_ += "94 " + str, Num(t->x), Num(t->y), out_ += ";\n";
      }
    for (auto* p = l.pins; p; p = p->next, ++k.pins) {
      out_ += "96 " + p->terminal;
      std::string w;
      if (FormatDirectionProperty(p->direction, &w)) out_ += " " + w;
      if (FormatAccessDirProperty(p->access, &w)) out_ += " " + w;
      Points(p->points), out_ += ";\n";
    }
    Flush();
  }
  for (auto* in = cell.instances; in; in = in->next, ++k.instances) {
    // The call carries no scale, so the instance still goes out at its natural size and the log
    // line is the only sign of it.
    if (in->transform.magnification != 1.0)
      run_.RunLogWarning("%g scale of %s cell isn't permitted in CIF", in->transform.magnification, in->cell_name.c_str());
    Call(cell, in->cell_name, in->transform, in->transform.x, in->transform.y);
  }
  for (auto* a = cell.arrays; a; a = a->next, ++k.arrays) {
    if (a->transform.magnification != 1.0)
      run_.RunLogWarning("%g scale of %s cell isn't permitted in CIF", a->transform.magnification, a->cell_name.c_str());
    for (int32_t r = 0; r < a->rows; ++r)
      for (int32_t c = 0; c < a->columns; ++c) {
        // The shift is cleared so that the step is only turned and mirrored, then the array's
        // origin is added. With a column step of 100 at 90 degrees, column 2 moves from (200, 0)
        // to (0, 200).
        CTransform t = a->transform;
        t.x = 0, t.y = 0;
        const CPoint off = TransformPoint(int32_t(int64_t(c) * a->column_step), int32_t(int64_t(r) * a->row_step), t);
        Call(cell, a->cell_name, a->transform, a->transform.x + off.x, a->transform.y + off.y);
        run_.Progress();
      }
    Flush();
  }
  out_ += "DF;\n\n";
  WriteCellReport(run_, cell, k, true);
}

bool CCifWriter::Write(const std::string& path) {
  const std::string full = run_.ResolvePath(path);
  if (!file_.Open(full)) {
    run_.RunLogError("unable to open the %s CIF file.", path.c_str());
    return false;
  }
  WriteChangedNamesReport(run_, db_);
  WriteLayerMappingReport(run_, table_);
  run_.RunLogMessage("%s", "");
  run_.RunLogMessage("++ Write Cif file (%s).", path.c_str());
  int n = 0;
  // Covers the whole chain, marked or not, so a call can name a cell that is written later.
  for (const auto& lib : db_.Chain())
    for (const auto& c : lib->cells) numbers_[c.get()] = ++n;
  if (!(stream_ ? StreamCells() : WriteMarkedCells())) {
    file_.Abandon();
    return false;
  }
  // Has to follow the cells, since the calls in them set the flag.
  if (dummy_) out_ += "DS 0 1 1; (\"Dummy cell for cells not found\");\n9 DUMMY;\nDF;\n";
  out_ += "End;\n";
  if (!file_.Write(out_) || !file_.Commit()) {
    run_.RunLogError("%s", file_.Error().c_str());
    return false;
  }
  return true;
}

// The elements are expected in memory already, and they stay there after the write.
bool CCifWriter::WriteMarkedCells() {
  for (const auto& lib : db_.Chain())
    for (const auto& c : lib->cells)
      if (c->selected) {
        WriteCell(*c);
        if (!Flush()) return Fail();
      }
  return true;
}

// Passes over the chain: each wanted cell is read from its file, written and released. A cell that a
// written cell calls is wanted too (a reference library's only when the run includes or merges them); one
// that comes earlier in the chain is taken by the next pass, as calls need no order in CIF.
bool CCifWriter::StreamCells() {
  const RunValues& v = run_.Values();
  const bool libraries = v.include_reference_libraries || v.merge_reference_libraries;
  std::vector<std::pair<LibraryRecord*, CellRecord*>> order;
  std::unordered_map<const CellRecord*, size_t> position;
  for (const auto& lib : db_.Chain())
    for (const auto& c : lib->cells) {
      position[c.get()] = order.size();
      order.emplace_back(lib.get(), c.get());
    }
  std::vector<uint8_t> wanted(order.size(), 0), done(order.size(), 0);
  // With merge, every cell of the chain is a start; otherwise the selected cells of library 0, the
  // project, are.
  for (size_t i = 0; i < order.size(); ++i)
    wanted[i] = v.merge_reference_libraries || (order[i].first->number == 0 && order[i].second->selected);
  for (bool again = true; again;) {
    again = false;
    for (size_t i = 0; i < order.size(); ++i) {
      if (!wanted[i] || done[i]) continue;
      // Set before the cell is read, so a later pass does not write it twice.
      done[i] = 1;
      // Plain names, not a structured binding: the lambda below captures them.
      LibraryRecord* lib = order[i].first;
      CellRecord* cell = order[i].second;
      bool missing = false;
      if (!ReadCellFile(run_, db_, table_, lib, cell, &missing)) {
        // A missing cell file is no failure: the cell is still written from what the record holds,
        // so calls to its number find a definition.
        if (!missing) return false;  // its error lines are written
        run_.RunLogWarning("layout data of %s cell in %s library doesn't exist", cell->name.c_str(),
                           lib->file_name.c_str());
      }
      WriteCell(*cell);
      auto want = [&](const std::string& name) {
        const CellRecord* target = CallTarget(*cell, name);
        const auto p = target ? position.find(target) : position.end();
        if (p == position.end() || wanted[p->second]) return;
        if (order[p->second].first->number != 0 && !libraries) return;
        wanted[p->second] = 1;
        // If cell 5 calls cells 2 and 9, this pass still reaches 9, but 2 needs another one. A
        // further pass is asked for only when a cell becomes newly wanted, so the passes come to
        // an end.
        if (p->second < i) again = true;
      };
      for (const InstanceElement* in = cell->instances; in; in = in->next) want(in->cell_name);
      for (const ArrayElement* a = cell->arrays; a; a = a->next) want(a->cell_name);
      // Must stay after the two loops above, which walk the elements it frees.
      db_.ReleaseCellElements(cell);
      if (!Flush()) return Fail();
    }
  }
  return true;
}

}  // namespace

bool WriteCifFile(CRunContext& run, CCellDatabase& db, CLayerTable& table, const std::string& path) {
  CCifWriter w(run, db, table, false);
  return w.Write(path);
}

bool StreamCifFile(CRunContext& run, CCellDatabase& db, CLayerTable& table, const std::string& path) {
  CCifWriter w(run, db, table, true);
  return w.Write(path);
}

}  // namespace converter
