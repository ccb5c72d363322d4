/*
 * Builds one GDSII library from the output cell list and the shape files in the work folders. The
 * public function reads the list, gathers the hierarchical cells when check_mode is 1 or 2 and
 * settles all structure names before it opens the result file. It then streams structures through
 * one writer, shape by shape, using a single shared input buffer. Shape files are looked up in the
 * current work folder, so the code enters a cell's folder before reading its shapes and restores
 * the earlier folder afterwards. The finished file is only prepared here and handed to the run's
 * set of result files.
 */
#include "engine/checks/result_gdsii.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/checks/output_cells.h"
#include "engine/layers/deck_settings.h"
#include "engine/layers/placement_history.h"
#include "engine/layers/run_context.h"
#include "engine/layers/run_messages.h"
#include "engine/layers/transforms.h"
#include "engine/layers/verification_file.h"
#include "engine/layers/work_files.h"
#include "formats/gdsii_stream.h"
#include "platform/base/atomic_write.h"
#include "platform/base/file_io.h"
#include "platform/base/files.h"
#include "platform/base/text.h"

namespace engine {
namespace {

namespace gds = formats::gdsii;

struct OutputLine {
  std::string file;  // "OUTPUT_<cell><layer>"
  std::string structure;
  int16_t layer = 0;
  int16_t datatype = 0;
};

// The cell is borrowed from the run's library lists, which must outlive this record; the
// placements are its own copy.
struct HierCell {
  const CellRecord* cell;
  std::vector<PlacementRecord> placements;
};

// A last line without a newline still counts, and a trailing carriage return is dropped, so both
// line-end styles read alike.
std::vector<OutputLine> ReadOutputList(const std::string& text) {
  std::vector<OutputLine> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    char file[512], cell[512];
    int layer = 0, datatype = 0;
    char rest = 0;
    // The final %c catches a fifth field: "F C 1 2 x" converts five items and is refused, while
    // trailing blanks still give four. The range test keeps the int16_t casts below from changing
    // a value.
    if (std::sscanf(line.c_str(), "%511s %511s %d %d %c", file, cell, &layer, &datatype, &rest) != 4 ||
        layer < 0 || layer > 32767 || datatype < 0 || datatype > 32767) {
      LogRunMessage("WARNING> THE OUTPUT CELL LIST LINE '%s' DOES NOT READ AS 'FILE CELL LAYER DATATYPE'; IT IS "
                    "SKIPPED ...",
                    line.c_str());
      continue;
    }
    OutputLine o;
    o.file = file;
    // "OUTPUT_TOP5" gives the structure "TOP5"; a name without the prefix is used whole.
    o.structure = o.file.rfind("OUTPUT_", 0) == 0 ? o.file.substr(7) : o.file;
    o.layer = int16_t(layer);
    o.datatype = int16_t(datatype);
    lines.push_back(std::move(o));
  }
  return lines;
}

// Two-digit year, as the stream has always been written by the checker.
gds::DateSet RunDates() {
  // Both strings must parse before a field is set, so a bad date or time leaves the default date
  // set rather than a mixture.
  gds::DateSet d;
  int month = 0, day = 0, year = 0, hour = 0, minute = 0, second = 0;
  if (std::sscanf(RunLocalDate().c_str(), "%d/%d/%d", &month, &day, &year) == 3 &&
      std::sscanf(RunTimeOfDay().c_str(), "%d:%d:%d", &hour, &minute, &second) == 3) {
    d.year = int16_t(year % 100);
    d.month = int16_t(month);
    d.day = int16_t(day);
    d.hour = int16_t(hour);
    d.minute = int16_t(minute);
    d.second = int16_t(second);
  }
  return d;
}

// An OUTPUT file read from its start in blocks through one buffer that stays warm: its shapes are
// handed on as they are read, so the file is never held whole (tens of megabytes of fresh memory
// would cost more to touch than the file takes to read). Counts are checked against what remains.
class COutputFileReader {
 public:
  bool Open(const std::string& path) {
    pos_ = end_ = 0;
    consumed_ = 0;
    if (buffer_.empty()) buffer_.resize(kBlock);
    return file_.Open(path);
  }
  // Bytes of the file not yet taken.
  uint64_t Remaining() const { return file_.Size() - consumed_; }
  // `n` native 32-bit integers; false at the end of the file or on a read error.
  bool Ints(int32_t* v, size_t n) {
    // A request must fit the buffer, because Refill never enlarges it. The largest one made here
    // is eight integers, 32 bytes.
    const size_t bytes = n * 4;
    if (end_ - pos_ < bytes && !Refill(bytes)) return false;
    std::memcpy(v, buffer_.data() + pos_, bytes);
    pos_ += bytes;
    consumed_ += bytes;
    return true;
  }
  // Goes through the buffer piece by piece, so the distance may exceed the block size, unlike a
  // request to Ints.
  bool Skip(uint64_t bytes) {
    while (bytes > 0) {
      if (end_ == pos_ && !Refill(1)) return false;
      const size_t step = size_t(std::min<uint64_t>(bytes, end_ - pos_));
      pos_ += step;
      consumed_ += step;
      bytes -= step;
    }
    return true;
  }
  void Close() { file_.Close(); }

 private:
  static constexpr size_t kBlock = size_t(1) << 18;
  // Moves the unread tail to the front so that a value split between two blocks becomes
  // contiguous. With 12 bytes left and 32 needed, the 12 are moved and up to 262132 more are read
  // behind them.
  bool Refill(size_t need) {
    std::memmove(buffer_.data(), buffer_.data() + pos_, end_ - pos_);
    end_ -= pos_;
    pos_ = 0;
    while (end_ < need) {
      const size_t got = file_.Read(buffer_.data() + end_, buffer_.size() - end_);
      if (got == 0) return false;
      end_ += got;
    }
    return true;
  }
  platform::CBinaryFileReader file_;
  std::vector<char> buffer_;
  // The unread bytes in the buffer are those from pos_ up to, but not including, end_.
  size_t pos_ = 0, end_ = 0;
  // Counts bytes handed out or skipped, not bytes read from disk, so data waiting in the buffer
  // still counts as remaining.
  uint64_t consumed_ = 0;
};

// Writes records straight to the stream in call order and does not check the nesting: Begin comes
// first, each BeginStructure needs its EndStructure before the next, and End comes last.
class CResultLibrary {
 public:
  explicit CResultLibrary(platform::CAtomicFile* file) : sink_(file), writer_(&sink_) {}

  void Begin(const std::string& name) {
    const gds::DateSet d = RunDates();
    writer_.Int16(gds::kHeader, int16_t(600));
    writer_.Dates(gds::kBgnLib, d, d);
    writer_.String(gds::kLibName, name);
    // A coordinate step is 0.001 user units and 1e-9 metres, so 1500 stands for 1.5 user units, or
    // 1.5 micrometres.
    const double units[2] = {0.001, 1e-9};
    writer_.Real8(gds::kUnits, units, 2, gds::RealRounding::kNearest);
  }
  void BeginStructure(const std::string& name) {
    const gds::DateSet d = RunDates();
    writer_.Dates(gds::kBgnStr, d, d);
    writer_.String(gds::kStrName, name);
  }
  void EndStructure() { writer_.NoData(gds::kEndStr); }
  // A null placement gives a plain reference at the origin, as used for the output structures.
  void Reference(const std::string& name, const PlacementRecord* p) {
    writer_.NoData(gds::kSref);
    writer_.String(gds::kSname, name);
    // The top bit of STRANS is reflection about the x axis, which GDSII applies before the
    // rotation.
    writer_.Int16(gds::kStrans, int16_t(p && p->mirror < 0 ? 0x8000 : 0), gds::kBitArray);
    // Magnification 1 and angle 0 are the format's defaults, so those records are left out.
    if (p && p->magnification != 1.0) writer_.Real8(gds::kMag, p->magnification, gds::RealRounding::kNearest);
    if (p && p->angle != 0.0) writer_.Real8(gds::kAngle, p->angle, gds::RealRounding::kNearest);
    const int32_t xy[2] = {p ? p->offset_x : 0, p ? p->offset_y : 0};
    writer_.Points(xy, 1);
    writer_.NoData(gds::kEndEl);
  }
  // k = 2: a zero-width path; k = 4: a boundary closed by the first point again. Each element's records
  // are encoded into one buffer and handed over at once: RESULT.GDS holds millions of them.
  void Shape(int32_t k, const int32_t* xy, int16_t layer, int16_t datatype) {
    // The longest element is a boundary: 4 + 8 + 6 + 6 + 44 + 4 = 72 bytes. A record added below
    // must still fit.
    uint8_t b[80];
    size_t n = 0;
    // The length field is big-endian and includes the four header bytes, so 40 data bytes are
    // written as 44, or 00 2C.
    const auto header = [&](size_t data, uint8_t type, uint8_t data_type) {
      b[n++] = uint8_t((data + 4) >> 8);
      b[n++] = uint8_t(data + 4);
      b[n++] = type;
      b[n++] = data_type;
    };
    const auto i16 = [&](int16_t v) {
      b[n++] = uint8_t(uint16_t(v) >> 8);
      b[n++] = uint8_t(v);
    };
    const auto i32 = [&](int32_t v) {
      const uint32_t u = uint32_t(v);
      b[n++] = uint8_t(u >> 24);
      b[n++] = uint8_t(u >> 16);
      b[n++] = uint8_t(u >> 8);
      b[n++] = uint8_t(u);
    };
    header(0, k == 2 ? gds::kPath : gds::kBoundary, gds::kNoData);
    header(4, gds::kPlex, gds::kInt32);
    i32(0);
    header(2, gds::kLayer, gds::kInt16);
    i16(layer);
    header(2, gds::kDatatype, gds::kInt16);
    i16(datatype);
    if (k == 2) {
      header(2, gds::kPathType, gds::kInt16);
      i16(0);
      header(4, gds::kWidth, gds::kInt32);
      i32(0);
      header(16, gds::kXy, gds::kInt32);
      for (int i = 0; i < 4; ++i) i32(xy[i]);
    } else {
      // Five points of two 32-bit coordinates make 40 bytes.
      header(40, gds::kXy, gds::kInt32);
      for (int i = 0; i < 8; ++i) i32(xy[i]);
      i32(xy[0]);
      i32(xy[1]);
    }
    header(0, gds::kEndEl, gds::kNoData);
    writer_.Records(b, n);
  }
  bool End() {
    writer_.NoData(gds::kEndLib);
    return writer_.PadToBlock() && writer_.Flush();
  }
  bool Failed() const { return writer_.Failed(); }
  // The OUTPUT files' reader, one buffer for every file the library takes shapes from.
  COutputFileReader& Input() { return input_; }

 private:
  COutputFileReader input_;
  // Must stay declared before writer_, which is constructed with its address; members are built in
  // declaration order.
  formats::CAtomicFileSink sink_;
  gds::CGdsWriter writer_;
};

// Returns false so that callers can log, mark the run failed and leave in one statement. The mark
// also tells WriteResultGdsii that a message has been given.
bool FailOutputFile(const std::string& name) {
  LogRunMessage("ERROR> CANNOT READ THE '%s' OUTPUT FILE ...", name.c_str());
  MarkRunFailed();
  return false;
}

// The shapes of one OUTPUT file of the current work folder, each under every matrix of `matrices` (none:
// as stored). A missing file has none; a damaged one is refused.
bool WriteOutputFileShapes(CResultLibrary& lib, const OutputLine& line, const std::vector<const double*>& matrices) {
  const std::string path = WorkOutFilePath(line.file.c_str());
  if (path.empty() || !platform::FileExists(path)) return true;
  COutputFileReader& in = lib.Input();
  if (!in.Open(path)) return FailOutputFile(line.file);
  // The file is a shape count, then for each shape a point count k followed by k pairs of 32-bit
  // coordinates.
  int32_t count = 0;
  if (!in.Ints(&count, 1) || count < 0) return FailOutputFile(line.file);
  int32_t xy[8], moved[8];
  for (int32_t s = 0; s < count; ++s) {
    int32_t k = 0;
    // A point takes 8 bytes, so with 20 bytes left k may be at most 2. Dividing the remainder
    // avoids multiplying an unchecked count.
    if (!in.Ints(&k, 1) || k < 0 || in.Remaining() / 8 < uint64_t(k)) return FailOutputFile(line.file);
    // Other point counts have no element form here; their bytes are still passed over so that the
    // next count is read from the right place.
    if (k != 2 && k != 4) {
      if (!in.Skip(uint64_t(k) * 8)) return FailOutputFile(line.file);
      continue;
    }
    if (!in.Ints(xy, size_t(2 * k))) return FailOutputFile(line.file);
    if (matrices.empty()) {
      lib.Shape(k, xy, line.layer, line.datatype);
      continue;
    }
    for (const double* m : matrices) {
      for (int32_t i = 0; i < k; ++i) TransformPoint(xy[2 * i], xy[2 * i + 1], &moved[2 * i], &moved[2 * i + 1], m);
      lib.Shape(k, moved, line.layer, line.datatype);
    }
  }
  // Bytes left after the last counted shape mean that the count and the contents disagree, so the
  // file is refused.
  const bool whole = in.Remaining() == 0;
  in.Close();
  return whole || FailOutputFile(line.file);
}

// The hierarchical cells (not the top) whose placement history opens, libraries and cells in list order.
bool CollectHierCells(std::vector<HierCell>* cells) {
  const CRunContext& run = CurrentRun();
  for (const LibraryRecord* lib = run.libraries; lib; lib = lib->next) {
    for (const CellRecord* cell = lib->cells; cell; cell = cell->next) {
      if (!cell->hcell || cell == run.top_cell) continue;
      HierCell h{cell, {}};
      bool found = false;
      if (!ReadCellPlacements(cell, &h.placements, &found)) return false;
      // A cell without a placement history is dropped without an error, so it gets neither a
      // structure nor references.
      if (found) cells->push_back(std::move(h));
    }
  }
  return true;
}

// References find structures by name, so a repeated name would be ambiguous. An output file
// "OUTPUT_A_CELL" clashes with hierarchical cell "A", since both give "A_CELL".
bool NamesAreUnique(const std::vector<OutputLine>& lines, const std::vector<HierCell>& cells, bool cell_structures) {
  std::unordered_set<std::string> names{"PRIMARY"};
  auto add = [&names](const std::string& name) {
    if (names.insert(name).second) return true;
    LogRunMessage("ERROR> THE GDSII STRUCTURE NAME '%s' IS USED TWICE ...", name.c_str());
    MarkRunFailed();
    return false;
  };
  for (const OutputLine& l : lines)
    if (!add(l.structure)) return false;
  if (cell_structures)
    for (const HierCell& h : cells)
      if (!add(std::string(h.cell->name) + "_CELL")) return false;
  return true;
}

bool WriteLibrary(CResultLibrary& lib, const std::string& name, const std::vector<OutputLine>& lines,
                  const std::vector<HierCell>& cells) {
  const int mode = CurrentRun().settings.check_mode;
  const int rep = CurrentRuleSettings().CellErrorRep;
  const bool hierarchical = mode == 1 || mode == 2;
  const bool cell_structures = hierarchical && rep != 2;
  lib.Begin(name);
  lib.BeginStructure("PRIMARY");
  // This condition is the exact opposite of the skip in the structure loop below. Change them
  // together, or PRIMARY will refer to structures that are never written.
  if (!hierarchical || mode == 2 || rep == 2)
    for (const OutputLine& l : lines) lib.Reference(l.structure, nullptr);
  if (cell_structures) {
    for (const HierCell& h : cells) {
      const std::string s = std::string(h.cell->name) + "_CELL";
      for (const PlacementRecord& p : h.placements) {
        lib.Reference(s, &p);
        // With three placements, rep 0 writes one reference and rep 1 writes three.
        if (rep == 0) break;
      }
    }
  }
  lib.EndStructure();
  // The top cell's shapes are in the run's work folder; a CELL run does not check the top cell.
  const bool top_shapes = !hierarchical || mode == 2;
  for (const OutputLine& l : lines) {
    if (!top_shapes && cell_structures) continue;
    lib.BeginStructure(l.structure);
    if (top_shapes && !WriteOutputFileShapes(lib, l, {})) return false;
    if (hierarchical && rep == 2) {
      for (const HierCell& h : cells) {
        std::vector<const double*> matrices;
        for (const PlacementRecord& p : h.placements) matrices.push_back(p.m);
        // An empty list would mean "as stored" to WriteOutputFileShapes and put the cell's shapes
        // in untransformed.
        if (matrices.empty()) continue;
        std::string saved;
        EnterCellWorkDir(h.cell->name, &saved);
        const bool ok = WriteOutputFileShapes(lib, l, matrices);
        // Restored before the result is tested, so a failure does not leave the run in the cell's
        // folder.
        RestoreWorkDir(saved);
        if (!ok) return false;
      }
    }
    lib.EndStructure();
  }
  if (cell_structures) {
    for (const HierCell& h : cells) {
      lib.BeginStructure(std::string(h.cell->name) + "_CELL");
      std::string saved;
      EnterCellWorkDir(h.cell->name, &saved);
      bool ok = true;
      // After a failure the remaining files are not read, but control still reaches the restore
      // below. Shapes of all outputs share this structure and differ by layer and datatype.
      for (const OutputLine& l : lines) ok = ok && WriteOutputFileShapes(lib, l, {});
      RestoreWorkDir(saved);
      if (!ok) return false;
      lib.EndStructure();
    }
  }
  return lib.End();
}

}  // namespace

bool WriteResultGdsii() {
  const std::string name = CurrentRuleSettings().GdsiiResultName;
  LogRunMessage("   WRITE THE '%s' FILE TO RECORD THE VERIFICATION GDSII", name.c_str());
  std::string list;
  const std::string list_path = WorkOutFilePath(kOutputCellListName);
  // Tested before the empty result name, so a run without a list succeeds even when no name is
  // set.
  if (list_path.empty() || !platform::FileExists(list_path)) return true;
  if (!platform::ReadWholeFile(list_path, &list)) {
    LogRunMessage("ERROR> CANNOT READ '%s' OUTPUT CELL LIST FILE ...", kOutputCellListName);
    MarkRunFailed();
    return false;
  }
  const std::vector<OutputLine> lines = ReadOutputList(list);
  if (name.empty()) {
    LogRunMessage("ERROR> GDSII FILE IS NOT SPECIFIED.");
    MarkRunFailed();
    return false;
  }
  std::vector<HierCell> cells;
  const int mode = CurrentRun().settings.check_mode;
  if ((mode == 1 || mode == 2) && !CollectHierCells(&cells)) return false;
  // The last argument must match cell_structures in WriteLibrary, or the names checked would
  // differ from those written.
  if (!NamesAreUnique(lines, cells, (mode == 1 || mode == 2) && CurrentRuleSettings().CellErrorRep != 2))
    return false;
  auto file = std::make_unique<platform::CAtomicFile>();
  if (!OpenResultFile(file.get(), ReportDirFilePath(name.c_str()))) {
    LogRunMessage("ERROR> CAN NOT OPEN THE '%s' FILE FOR GDSII WRITING.", name.c_str());
    MarkRunFailed();
    return false;
  }
  bool ok;
  {
    // The inner scope destroys the library, whose sink points at the file, before the file is
    // prepared and its ownership passed on.
    CResultLibrary lib(file.get());
    ok = WriteLibrary(lib, name, lines, cells) && !lib.Failed();
  }
  if (!ok) {
    // A damaged input has said so already; what is left is a write that failed.
    if (!CurrentRun().failed) FailResultFileWrite(name);
    return false;
  }
  if (!file->Prepare()) return FailResultFileWrite(name);
  AddPreparedResultFile(std::move(file));
  return true;
}

}  // namespace engine
