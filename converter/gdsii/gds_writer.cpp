/*
 * Turns the cell database into a GDSII stream: a library head, one structure per exported cell,
 * then the library end. Open builds the chain of file, sink and writer and must succeed before
 * anything is written; WriteLibraryHeader, a pass over the cells and Finish follow in that order.
 * StreamLayoutCells reads, writes and releases one cell at a time and follows its placements,
 * while WriteCellsInMemory takes cells whose elements are already loaded. Most record calls ignore
 * the writer's result: Check picks a failure up afterwards, Fail logs the first one and latches
 * failed_, and Finish then refuses to commit.
 */
#include "converter/gdsii/gds_writer.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <ctime>
#include <map>
#include <set>

#include "converter/core/cell_files.h"
#include "converter/core/project_files.h"
#include "converter/core/values.h"
#include "converter/geometry/chopping.h"
#include "platform/base/files.h"
#include "platform/base/paths.h"
#include "platform/base/text.h"

namespace converter {

namespace g = formats::gdsii;

namespace {
// A record's length is 16 bits and counts its 4 head bytes: 8191 points of 8 bytes make 65532,
// while 8192 would make 65540 and no longer fit.
constexpr int32_t kMaxXyPoints = 8191;
// COLROW holds two signed 16-bit numbers, so WriteAref splits larger arrays at this count.
constexpr int32_t kMaxColRow = 32767;
}  // namespace

// The argument is a position in a list of versions, not a version: 0 to 3 give 0, 3, 4 and 5, and
// anything else, negative values included, gives 600.
int GdsHeaderVersion(int index) {
  switch (index) {
    case 0: return 0;
    case 1: return 3;
    case 2: return 4;
    case 3: return 5;
    default: return 600;
  }
}

std::string GdsLibraryName(const std::string& path, NameCase name_case) {
  return ApplyNameCase(platform::PathFileName(platform::NormalizeSeparators(path)), name_case);
}

// The year passes through a window from 1951 to 2050: 1999 becomes 99 and then 1999 again, 2024
// becomes 24 and then 2024, but 2051 would come out as 1951.
g::DateSet GdsDateOf(int64_t seconds) {
  g::DateSet d = g::TimeToDateSet(seconds);
  d.year = int16_t(d.year % 100);  // two digits, as "%y" prints them
  d.year = int16_t(d.year <= 50 ? d.year + 2000 : d.year + 1900);
  return d;
}

// LayerNumber indexes layer_warned_ after testing the layer against LayerCount alone, so the table
// must not hold more than kMaxLayers layers.
CGdsExport::CGdsExport(CRunContext& run, CCellDatabase& db, CLayerTable& table)
    : run_(run), db_(db), table_(table), layer_warned_(size_t(kMaxLayers), 0) {}

// Any way out before Finish commits drops the file here. After a successful Finish this runs as
// well, with the writer and sink already gone.
CGdsExport::~CGdsExport() { Abandon(); }

void CGdsExport::Abandon() {
  // The writer points to the sink and the sink to the file, so they go in the reverse of the order
  // in which Open made them.
  writer_.reset();
  sink_.reset();
  file_.Abandon();
}

// Later failures return false without a second line in the log. The result is false in every case,
// so that callers can write "return Fail(...)".
bool CGdsExport::Fail(const std::string& text) {
  if (!failed_) run_.RunLogError("%s", text.c_str());
  failed_ = true;
  return false;
}

// Every record goes through here: the abort check, then the writer's own failure.
bool CGdsExport::Check() {
  run_.Progress();
  // The failure has been reported already; the caller only has to unwind.
  if (failed_) return false;
  if (writer_->Failed()) {
    // The reason is looked for in the writer, then in the file, and last a fixed text stands in,
    // so that the log line is not blank.
    const std::string error = writer_->Error().empty() ? file_.Error() : writer_->Error();
    return Fail(error.empty() ? "unable to write the GDSII file" : error);
  }
  return true;
}

// The path is kept as given for the log and resolved again in Finish. A failed Open leaves writer_
// null without setting failed_, so no record method may be called after it.
bool CGdsExport::Open(const std::string& path) {
  path_ = path;
  if (!file_.Open(run_.ResolvePath(path))) {
    run_.RunLogError("unable to open the %s GDS file.", path.c_str());
    if (!file_.Error().empty()) run_.RunLogMessage("%s", file_.Error().c_str());
    return false;
  }
  sink_ = std::make_unique<formats::CAtomicFileSink>(&file_);
  // A stream is tens of megabytes: written a megabyte at a time, each write to the system costs less
  // per byte than in the default blocks.
  writer_ = std::make_unique<g::CGdsWriter>(sink_.get(), size_t(1) << 20);
  // Taken once, so that all structures without dates of their own carry the same time.
  file_time_ = std::time(nullptr);
  return true;
}

// Dates are replaced as a pair: a creation time of 0 beside a valid modification time still gives
// the file's time for both.
bool CGdsExport::WriteDates(uint8_t type, int64_t first, int64_t second) {
  if (first < 1 || second < 1) first = second = file_time_;
  return writer_->Dates(type, GdsDateOf(first), GdsDateOf(second));
}

// The records must come in the order HEADER, BGNLIB, LIBNAME, the optional REFLIBS, UNITS. Both
// reports go to the log before the line that announces the file.
bool CGdsExport::WriteLibraryHeader(int version_index, const std::string& library_name) {
  WriteChangedNamesReport(run_, db_);
  WriteLayerMappingReport(run_, table_);
  run_.RunLogMessage("%s", "");
  run_.RunLogMessage("++ Write Gds file (%s).", path_.c_str());
  LibraryRecord* project = db_.Project();
  writer_->Int16(g::kHeader, int16_t(GdsHeaderVersion(version_index)));
  // Without a project the zeros make WriteDates fall back to the file's time.
  WriteDates(g::kBgnLib, project ? project->modification_time : 0, project ? project->access_time : 0);
  writer_->String(g::kLibName, library_name);
  // Merged libraries have their cells in this stream, so they are not named as references.
  if (!run_.Values().merge_reference_libraries && project) {
    std::vector<std::string> names;
    std::vector<const LibraryRecord*> libs;
    for (const auto& lib : db_.Chain())
      if (lib->number > 0) libs.push_back(lib.get());
    for (const LibraryRecord* lib : libs) {
      const bool no_folder = lib->folder.empty() || lib->folder == ".";
      const std::string full = no_folder ? lib->file_name : platform::JoinPath(lib->folder, lib->file_name);
      // A single library whose bare file name is over 44 bytes gets no entry, and with no names
      // REFLIBS is left out altogether.
      if (libs.size() == 1 && lib->file_name.size() > 44) {
        run_.RunLogWarning("The lengh of referred libraryName %s is greater than 44. Ignore this.", lib->file_name.c_str());
        break;
      }
      // The 44 bytes apply to folder and name together: a folder of 40 and a name of 10 with a
      // separator make 51, so the name goes out alone, itself cut at 44.
      if (full.size() > 44) {
        run_.RunLogWarning("The length of referred libraryName %s is greater than 44.", full.c_str());
        run_.RunLogWarning("So delete file path, and just write library name.");
        names.push_back(lib->file_name.substr(0, 44));
      } else {
        names.push_back(full);
      }
    }
    // A lone name is followed by an empty one, so the record holds two fields of 44 bytes, 88 in
    // all.
    if (libs.size() == 1 && !names.empty()) names.push_back("");
    if (!names.empty()) writer_->Fields(g::kRefLibs, names, 44);
  }
  // A database unit is 0.001 user units and 1e-9 metres, which makes the user unit a micrometre: a
  // coordinate of 1500 means 1.5 micrometres. Coordinates are written unscaled, so they must
  // already be in nanometres.
  const double units[2] = {0.001, 1e-9};
  writer_->Real8(g::kUnits, units, 2);
  return Check();
}

// An index outside the table gives 0 silently. A layer whose number is still -1 also gives 0, with
// one warning per layer however many elements it has.
int16_t CGdsExport::LayerNumber(int layer) {
  if (layer < 0 || layer >= table_.LayerCount()) return 0;
  const LayerEntry& e = table_.At(layer);
  if (e.gds_number != -1) return e.gds_number;
  if (!layer_warned_[size_t(layer)]) {
    layer_warned_[size_t(layer)] = 1;
    run_.RunLogWarning("GDSII number of %s layer isn't defined in technology", e.name.c_str());
  }
  return 0;
}

// PLEX for a group number other than 0, unless the run ignores groups.
void CGdsExport::Plex(int32_t group) {
  // PLEX has its place right after the element's head record, so callers call this before LAYER or
  // SNAME.
  if (group != 0 && !run_.Values().ignore_group) writer_->Int32(g::kPlex, group);
}

// A property without a name or value is skipped with a warning and true, so the element around it
// is still completed.
bool CGdsExport::WriteProperty(const PropertyRecord& p) {
  if (p.name.empty()) {
    run_.RunLogWarning("ignore the property element for writing GDSII because its name is null string");
    return true;
  }
  if (p.value.empty()) {
    run_.RunLogWarning("ignore the property element for writing GDSII because its value is null string");
    return true;
  }
  const int attribute = AttributeForPropertyName(p.name);
  writer_->Int16(g::kPropAttr, int16_t(attribute));
  // These two attributes carry their key inside the value: "U1" under attribute 100 is written as
  // "instName=U1". Other values go out unchanged.
  if (attribute == 100) writer_->String(g::kPropValue, "instName=" + p.value);
  else if (attribute == 104) writer_->String(g::kPropValue, "dpTermName=" + p.value);
  else writer_->String(g::kPropValue, p.value);
  return Check();
}

bool CGdsExport::WriteProperties(const ElementBase& e) {
  if (!e.properties) return true;
  for (const PropertyRecord& p : *e.properties)
    if (!WriteProperty(p)) return false;
  return true;
}

// Writes the points as they are: the caller closes the ring, keeps it within the record's limit
// and counts the element. Pins share this with plain boundaries through pin_props.
bool CGdsExport::WriteBoundaryPoints(const CPoint* points, size_t count, int16_t layer_number, const ElementBase& e,
                                     bool pin_props, const PinElement* pin) {
  writer_->NoData(g::kBoundary);
  Plex(e.group);
  writer_->Int16(g::kLayer, layer_number);
  writer_->Int16(g::kDatatype, e.datatype);
  // The cast below reads the points as a flat run of x, y pairs, which holds only while CPoint has
  // no other members or padding.
  static_assert(sizeof(CPoint) == 2 * sizeof(int32_t));
  writer_->Points(reinterpret_cast<const int32_t*>(points), count);
  if (pin_props && pin) {
    // Terminal, direction and access share one value, separated by spaces; a part whose formatter
    // returns false leaves no gap. This pair goes out ahead of the pin's own properties.
    std::string value = "termName=" + pin->terminal, item;
    if (FormatDirectionProperty(pin->direction, &item)) value += " " + item;
    if (FormatAccessDirProperty(pin->access, &item)) value += " " + item;
    writer_->Int16(g::kPropAttr, 101);
    writer_->String(g::kPropValue, value);
  }
  if (!Check() || !WriteProperties(e)) return false;
  writer_->NoData(g::kEndEl);
  return Check();
}

// Takes one of three ways: a closed list within the limit is written directly, an open one is
// copied and closed first, and a longer one is chopped into several boundaries.
bool CGdsExport::WritePointsAsBoundary(const CPointList& list, const ElementBase& e, int layer) {
  const int chop = run_.Values().chopping_number;
  const int16_t number = LayerNumber(layer);
  const int32_t n = list.Count();
  // A closed list within the limit (nearly every boundary) goes out as it is held.
  if (n > 0 && n <= chop && list[0] == list[n - 1]) {
    ++counters_.boundaries;
    return WriteBoundaryPoints(list.Data(), size_t(n), number, e, false, nullptr);
  }
  // A member rather than a local, so that its capacity is reused from one element to the next;
  // assign replaces what the last one left.
  std::vector<CPoint>& points = closed_;
  points.assign(list.begin(), list.end());
  if (!points.empty() && !(points.front() == points.back())) points.push_back(points.front());
  // Tested after closing, since the added point counts: an open list of exactly the limit becomes
  // one point too long and is chopped.
  if (int(points.size()) <= chop) {
    ++counters_.boundaries;
    return WriteBoundaryPoints(points.data(), points.size(), number, e, false, nullptr);
  }
  auto cut = [&](int limit) { return ChopPolygons(points, limit); };
  auto fits = [&](const std::vector<std::vector<Point>>& pieces) {
    for (const auto& p : pieces)
      if (int(p.size()) > chop) return false;
    return true;
  };
  std::vector<std::vector<Point>> pieces = cut(chop - 20);
  bool reported = false;
  if (chop > 40) {
    // Each try cuts smaller by 20. With a limit of 200 the first cut is at 180, then come 160, 140
    // and so on down to 20; after that the error is logged and the last pieces are used. The guard
    // above gives limits of 40 or less just the first cut.
    for (int s = 40; !pieces.empty() && !fits(pieces);) {
      pieces = cut(chop - s);
      s += 20;
      if (s >= chop) {
        run_.RunLogError("unable to chop a polygon.");
        reported = true;
        break;
      }
    }
  }
  if (pieces.empty()) {
    // Degenerate input gives no piece: the boundary is kept whole while XY can hold it.
    if (!reported) run_.RunLogError("unable to chop a polygon.");
    if (int(points.size()) > kMaxXyPoints)
      return Fail(platform::StrFormat("a boundary of %zu points cannot be written in GDSII", points.size()));
    ++counters_.boundaries;
    return WriteBoundaryPoints(points.data(), points.size(), number, e, false, nullptr);
  }
  for (auto& piece : pieces) {
    if (!piece.empty() && !(piece.front() == piece.back())) piece.push_back(piece.front());
    // A closed triangle has 4 points, so anything shorter encloses no area and is dropped.
    if (piece.size() < 4) continue;
    // Pieces may still exceed the chopping limit when the loop gave up; what ends the export here
    // is the size of the XY record.
    if (int(piece.size()) > kMaxXyPoints)
      return Fail(platform::StrFormat("a piece of %zu points cannot be written in GDSII", piece.size()));
    // Each piece counts as a boundary, so the cell's report can show more of them than the
    // database holds.
    ++counters_.boundaries;
    if (!WriteBoundaryPoints(piece.data(), piece.size(), number, e, false, nullptr)) return false;
  }
  return true;
}

bool CGdsExport::WriteBoundary(const BoundaryElement& b, int layer) { return WritePointsAsBoundary(b.points, b, layer); }

namespace {

void PutBe16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v >> 8);
  p[1] = uint8_t(v);
}

// The word whose bytes in memory are v's big-endian bytes.
uint32_t Be32(int32_t v) {
  if constexpr (std::endian::native == std::endian::little) return __builtin_bswap32(uint32_t(v));
  return uint32_t(v);
}


}  // namespace

// A compact box goes out as the boundary record of its five points would: BOUNDARY, LAYER, DATATYPE, XY,
// ENDEL (it has no group and no properties), each element encoded at once into the writer's block.
bool CGdsExport::WriteBoxes(const LayerLists& l) {
  // A box's closed ring has 5 points, so under a smaller limit it has to take the ordinary path,
  // where it is chopped.
  if (run_.Values().chopping_number < 5) {
    return ForEachBoundary(l, [&](const BoundaryElement& b) { return WriteBoundary(b, l.layer); });
  }
  // The sizes add up as 4 for BOUNDARY, 6 each for LAYER and DATATYPE, 44 for XY (4 and five
  // points of 8) and 4 for ENDEL. The values to fill in sit at offsets 8, 14 and 20.
  constexpr size_t kElement = 64;
  // The record heads (a constant, so that copying it never waits on stores to a local template).
  static constexpr uint8_t kElementTemplate[kElement] = {
      0, 4, g::kBoundary, g::kNoData, 0, 6, g::kLayer, g::kInt16, 0, 0, 0, 6, g::kDatatype, g::kInt16, 0, 0,
      0, 44, g::kXy, g::kInt32, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, g::kEndEl, g::kNoData};
  const uint16_t number = uint16_t(LayerNumber(l.layer));
  // The corners in list order for each start corner and direction (BoxRecord::Points).
  static constexpr uint8_t kOrder[8][4] = {{0, 1, 2, 3}, {1, 2, 3, 0}, {2, 3, 0, 1}, {3, 0, 1, 2},
                                           {0, 3, 2, 1}, {1, 0, 3, 2}, {2, 1, 0, 3}, {3, 2, 1, 0}};
  // In list order (each chunk from its newest box), as many elements at once as the block has room for.
  int64_t count = 0;
  for (const BoxChunk* c = l.boxes; c; c = c->next) {
    const BoxRecord* items = c->Items();
    for (int32_t i = c->count; i > 0;) {
      // With 200 bytes of room 3 elements are taken and 8 bytes stay unused. With less than 64 the
      // request is still for one, so that the loop always advances; Space finds the room or
      // returns null.
      const int32_t batch = int32_t(std::min<size_t>(size_t(i), std::max<size_t>(1, writer_->Room() / kElement)));
      uint8_t* e = writer_->Space(size_t(batch) * kElement);
      if (!e) {
        counters_.boundaries += count;
        return false;
      }
      // The test compares before it steps back, so the body starts at items[i - 1]: with i = 5 and
      // a batch of 3 it writes boxes 4, 3 and 2, and the next batch starts from i = 2.
      for (const BoxRecord* b = items + i, *end = items + i - batch; b-- != end; e += kElement) {
        std::memcpy(e, kElementTemplate, kElement);
        PutBe16(e + 8, number);
        PutBe16(e + 14, uint16_t(b->datatype));
        const uint32_t left = Be32(b->box.left), right = Be32(b->box.right);
        const uint32_t bottom = Be32(b->box.bottom), top = Be32(b->box.top);
        const uint32_t x[4] = {left, right, right, left}, y[4] = {bottom, bottom, top, top};
        // Corners 0 to 3 are left-bottom, right-bottom, right-top and left-top. Rows 0 to 3 go
        // round in that order and rows 4 to 7 the other way: 5 gives right-bottom, left-bottom,
        // left-top, right-top.
        const uint8_t* o = kOrder[b->corners & 7];
        // The first corner is repeated at the end to close the ring.
        const uint32_t xy[10] = {x[o[0]], y[o[0]], x[o[1]], y[o[1]], x[o[2]], y[o[2]], x[o[3]], y[o[3]], x[o[0]], y[o[0]]};
        std::memcpy(e + 20, xy, sizeof xy);
      }
      i -= batch;
      count += batch;
      run_.Progress();
    }
  }
  counters_.boundaries += count;
  return Check();
}

bool CGdsExport::WritePath(const PathElement& p, int layer) {
  ++counters_.paths;
  // Too long a path is only counted and true returned, so that WriteStructure can report the
  // number for the whole cell before it fails the export.
  if (p.centre.Count() > kMaxXyPoints) {
    ++unconvertible_paths_;
    return true;
  }
  run_.Progress();
  writer_->NoData(g::kPath);
  Plex(p.group);
  writer_->Int16(g::kLayer, LayerNumber(layer));
  writer_->Int16(g::kDatatype, p.datatype);
  // Passing through int8_t keeps negative types: a stored 255 is written as -1.
  writer_->Int16(g::kPathType, int16_t(int8_t(p.end_type)));
  writer_->Int32(g::kWidth, p.width);
  // The extension records have a meaning for path type 4 only.
  if (p.end_type == 4) {
    writer_->Int32(g::kBgnExtn, p.begin_extension);
    writer_->Int32(g::kEndExtn, p.end_extension);
  }
  writer_->Points(reinterpret_cast<const int32_t*>(p.centre.Data()), size_t(p.centre.Count()));
  if (!Check() || !WriteProperties(p)) return false;
  writer_->NoData(g::kEndEl);
  return Check();
}

// STRANS is written even for a plain placement, because MAG and ANGLE may only follow it. Those
// two are left out at 1 and 0, the values a reader assumes. 0x8000 is the reflection bit.
bool CGdsExport::WriteTransform(const CTransform& t) {
  writer_->Int16(g::kStrans, int16_t(t.reflection == 1 ? 0x8000 : 0), g::kBitArray);
  if (t.magnification != 1.0) writer_->Real8(g::kMag, t.magnification);
  if (t.angle != 0.0) writer_->Real8(g::kAngle, t.angle);
  return Check();
}

namespace {
int PresentationOf(uint8_t code) {
  switch (code) {
    case 0: case 1: case 2: case 4: case 5: case 6: case 8: case 9: case 10:
      // The result is the vertical place times 4 plus the horizontal one, with the vertical rows
      // counted from the opposite end: code 0 gives 8, 5 stays 5 and 10 gives 2. Codes 3 and 7 and
      // those above 10 fall to 0.
      return (2 - code / 4) * 4 + code % 4;
    default: return 0;
  }
}
}  // namespace

bool CGdsExport::WriteText(const TextElement& t, int layer) {
  ++counters_.texts;
  // The first line decides: when it is empty the element is dropped even if further lines have
  // text, though it has been counted.
  if (t.strings.empty() || t.strings.front().empty()) {
    run_.RunLogWarning("ignore the text element for writing GDSII because its content is null string");
    return true;
  }
  writer_->NoData(g::kText);
  Plex(t.group);
  writer_->Int16(g::kLayer, LayerNumber(layer));
  writer_->Int16(g::kTextType, t.datatype);
  writer_->Int16(g::kPresentation, int16_t(PresentationOf(t.justification)), g::kBitArray);
  writer_->Int32(g::kWidth, t.width);
  if (!WriteTransform(t.transform)) return false;
  const int32_t xy[2] = {t.x, t.y};
  writer_->Points(xy, 1);
  // Further lines of a text follow its first after line feeds, so that none is lost.
  std::string text = t.strings.front();
  for (size_t i = 1; i < t.strings.size(); ++i) text += "\n" + t.strings[i];
  writer_->String(g::kString, text);
  if (!Check() || !WriteProperties(t)) return false;
  writer_->NoData(g::kEndEl);
  return Check();
}

// A pin becomes a closed boundary carrying its terminal in a property. It is not chopped, so a
// ring beyond the XY limit fails the export.
bool CGdsExport::WritePin(const PinElement& p, int layer) {
  ++counters_.pins;
  std::vector<CPoint> points(p.points.begin(), p.points.end());
  if (!points.empty() && !(points.front() == points.back())) points.push_back(points.front());
  if (int(points.size()) > kMaxXyPoints)
    return Fail(platform::StrFormat("a pin of %zu points cannot be written in GDSII", points.size()));
  return WriteBoundaryPoints(points.data(), points.size(), LayerNumber(layer), p, true, &p);
}

// In a merged stream cells may be written under another name, and this must match the STRNAME from
// WriteStructure. The owner's library is searched first, so that of two cells with the same name
// the one beside the placing cell wins; an unknown name is kept.
std::string CGdsExport::ReferenceName(const std::string& name, const LibraryRecord* owner) const {
  if (!run_.Values().merge_reference_libraries) return name;
  const CellRecord* cell = owner ? db_.FindLibraryCell(*owner, name) : nullptr;
  if (!cell) cell = db_.FindCell(name);
  return cell ? cell->OutputName() : name;
}

bool CGdsExport::WriteSref(const InstanceElement& in, const LibraryRecord* owner) {
  ++counters_.instances;
  if (in.cell_name.empty()) {
    run_.RunLogWarning("ignore the sref element for writing GDSII because its name is null string");
    return true;
  }
  // The database name is recorded, not the output name, because StreamLayoutCells compares it with
  // missing_cells_, which holds database names.
  referenced_names_.insert(in.cell_name);
  writer_->NoData(g::kSref);
  Plex(in.group);
  writer_->String(g::kSname, ReferenceName(in.cell_name, owner));
  if (!WriteTransform(in.transform)) return false;
  const int32_t xy[2] = {in.transform.x, in.transform.y};
  writer_->Points(xy, 1);
  if (!Check() || !WriteProperties(in)) return false;
  writer_->NoData(g::kEndEl);
  return Check();
}

bool CGdsExport::WriteAref(const ArrayElement& a, const LibraryRecord* owner) {
  ++counters_.arrays;
  if (a.cell_name.empty()) {
    run_.RunLogWarning("ignore the aref element for writing GDSII because its name is null string");
    return true;
  }
  // Unlike an SREF, which is written even when its cell is unknown, an array of an undefined cell
  // is dropped with a warning.
  if (!db_.FindCell(a.cell_name)) {
    run_.RunLogWarning("ignore the aref element for writing GDSII because it isn't defined");
    return true;
  }
  referenced_names_.insert(a.cell_name);
  const std::string sname = ReferenceName(a.cell_name, owner);
  const CTransform& t = a.transform;
  double s, c;
  const double rad = t.angle * M_PI / 180.0;
  s = std::sin(rad), c = std::cos(rad);
  if (std::fmod(t.angle, 90.0) == 0.0) {  // exact on the axes
    // The inner fmod and the added 360 bring negative angles into range: -90 becomes 270, so q is
    // 3 and the pair is cosine 0, sine -1.
    const int q = int(std::lround(std::fmod(std::fmod(t.angle, 360.0) + 360.0, 360.0) / 90.0)) % 4;
    const double cs[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    c = cs[q][0], s = cs[q][1];
  }
  // The order matters: reflection about the x axis, then magnification, rotation and last the
  // shift to the origin.
  auto place = [&](double x, double y, int32_t out[2]) {
    if (t.reflection) y = -y;
    x *= t.magnification, y *= t.magnification;
    const double px = x * c - y * s + t.x, py = x * s + y * c + t.y;
    // Written as a negated comparison so that a NaN is refused too, before the conversion to 32
    // bits.
    if (!(std::fabs(px) <= 2147483647.0 && std::fabs(py) <= 2147483647.0)) return false;
    out[0] = RoundHalfAway(px), out[1] = RoundHalfAway(py);
    return true;
  };
  // Arrays wider than COLROW can hold are written as several AREFs covering them.
  for (int32_t c0 = 0; c0 < a.columns; c0 += kMaxColRow) {
    for (int32_t r0 = 0; r0 < a.rows; r0 += kMaxColRow) {
      // 40000 columns give one AREF of 32767 and one of 7233, the second starting 32767 column
      // steps along.
      const int32_t cols = std::min(kMaxColRow, a.columns - c0), rows = std::min(kMaxColRow, a.rows - r0);
      const double ox = double(c0) * a.column_step, oy = double(r0) * a.row_step;
      int32_t xy[6];
      // The three points are the origin and the positions a full count of steps away along columns
      // and rows: 4 columns of step 100 put the second point at 400, not at the last column's 300.
      if (!place(ox, oy, xy) || !place(ox + double(cols) * a.column_step, oy, xy + 2) ||
          !place(ox, oy + double(rows) * a.row_step, xy + 4))
        return Fail("an array of " + a.cell_name + " reaches outside the coordinates of GDSII");
      writer_->NoData(g::kAref);
      Plex(a.group);
      writer_->String(g::kSname, sname);
      if (!WriteTransform(t)) return false;
      const int16_t colrow[2] = {int16_t(cols), int16_t(rows)};
      writer_->Int16(g::kColRow, colrow, 2);
      writer_->Points(xy, 3);
      writer_->NoData(g::kEndEl);
      if (!Check()) return false;
    }
  }
  return true;
}

// A note has no GDSII element of its own, so it becomes a text on database layer 0 that reads
// "NOTE", with the note's content in a property.
bool CGdsExport::WriteNote(const PropertyRecord& note) {
  writer_->NoData(g::kText);
  writer_->Int16(g::kLayer, LayerNumber(0));
  writer_->Int16(g::kTextType, 0);
  writer_->Int16(g::kPresentation, 0, g::kBitArray);
  writer_->Int32(g::kWidth, 0);
  writer_->Int16(g::kStrans, 0, g::kBitArray);
  // The size is in thousandths of the magnification: 500 gives 0.5, and 1000 gives 1, for which
  // MAG is left out.
  const double mag = note.size * 0.001;
  if (mag != 1.0) writer_->Real8(g::kMag, mag);
  if (note.mark1) writer_->Real8(g::kAngle, 90.0);
  const int32_t xy[2] = {note.x, note.y};
  writer_->Points(xy, 1);
  writer_->String(g::kString, "NOTE");
  writer_->Int16(g::kPropAttr, int16_t(AttributeForPropertyName(note.name)));
  writer_->String(g::kPropValue, note.value);
  writer_->NoData(g::kEndEl);
  return Check();
}

bool CGdsExport::WriteStructure(const CellRecord& cell, const LibraryRecord* owner) {
  // Both counts are per cell; the element writers add to them and the report at the end reads
  // them.
  counters_ = ElementCounters();
  unconvertible_paths_ = 0;
  WriteDates(g::kBgnStr, cell.creation_time, cell.modification_time);
  writer_->String(g::kStrName, cell.OutputName());
  if (!Check()) return false;
  for (const PropertyRecord& note : cell.notes)
    if (!WriteNote(note)) return false;
  for (const LayerLists& l : cell.layers) {
    if (l.layer >= table_.LayerCount()) continue;
    if (l.boxes && !WriteBoxes(l)) return false;
    for (const BoundaryElement* b = l.boundaries; b; b = b->next)
      if (!WriteBoundary(*b, l.layer)) return false;
    // Circles and ellipses reach the stream as boundaries of their vertices.
    for (const CircleElement* c = l.circles; c; c = c->next)
      if (!WritePointsAsBoundary(c->points, *c, l.layer)) return false;
    for (const EllipseElement* e = l.ellipses; e; e = e->next)
      if (!WritePointsAsBoundary(e->points, *e, l.layer)) return false;
    for (const PathElement* p = l.paths; p; p = p->next)
      if (!WritePath(*p, l.layer)) return false;
    for (const TextElement* t = l.texts; t; t = t->next)
      if (!WriteText(*t, l.layer)) return false;
    for (const PinElement* p = l.pins; p; p = p->next)
      if (!WritePin(*p, l.layer)) return false;
  }
  for (const InstanceElement* in = cell.instances; in; in = in->next)
    if (!WriteSref(*in, owner)) return false;
  for (const ArrayElement* a = cell.arrays; a; a = a->next)
    if (!WriteAref(*a, owner)) return false;
  writer_->NoData(g::kEndStr);
  if (!Check()) return false;
  // Over-long paths are reported after the structure is complete, in one line with their number.
  // failed_ is set directly because the log lines are already written here, and it stops the whole
  // export.
  if (unconvertible_paths_ > 0) {
    run_.RunLogMessage("[ Cell : %s ]", cell.name.c_str());
    if (unconvertible_paths_ > 1)
      run_.RunLogError("there are %lld unconvertible paths in the cell.", (long long)unconvertible_paths_);
    else
      run_.RunLogError("there is a unconvertible path in the cell.");
    run_.RunLogMessage(" Note. : The count of path's vertex must be smaller than 8192 in GDSII format.");
    failed_ = true;
    return false;
  }
  WriteCellReport(run_, cell, counters_, true);
  return true;
}

// True only when this call changed the mark; an unknown or already selected cell gives false.
// StreamPasses relies on this to queue a placed cell just once.
bool CGdsExport::MarkCellSelected(const std::string& name, bool library_only) {
  if (name.empty()) return false;
  CellRecord* cell = library_only ? db_.FindReferenceLibraryCell(name) : db_.FindCell(name);
  if (!cell || cell->selected) return false;
  cell->selected = 1;
  return true;
}

// The passes over the cells of `libraries` in order: a cell placed by an exported cell is exported in the
// same pass when it comes later, else in the next one. Two ordered sets of (library, cell) positions
// stand for the rescans.
bool CGdsExport::StreamPasses(const std::vector<LibraryRecord*>& libraries, bool library_only) {
  const bool merge = run_.Values().merge_reference_libraries;
  using Key = std::pair<size_t, size_t>;
  // Keys compare by library first and then by cell, which is the order of the export.
  std::map<const CellRecord*, Key> position;
  std::set<Key> now, later;
  for (size_t li = 0; li < libraries.size(); ++li) {
    for (size_t ci = 0; ci < libraries[li]->cells.size(); ++ci) {
      const CellRecord* c = libraries[li]->cells[ci].get();
      position[c] = {li, ci};
      if (!c->written && (merge || c->selected)) now.insert({li, ci});
    }
  }
  std::vector<CellRecord*> exported;
  while (!now.empty()) {
    Key key{0, 0};
    for (bool first = true;; first = false) {
      // The first step takes begin because upper_bound would pass over a cell at position (0, 0),
      // the starting key.
      auto it = first ? now.begin() : now.upper_bound(key);
      if (it == now.end()) break;
      key = *it;
      now.erase(it);
      LibraryRecord* lib = libraries[key.first];
      CellRecord* cell = lib->cells[key.second].get();
      if (cell->written) continue;
      bool missing = false;
      if (!ReadCellFile(run_, db_, table_, lib, cell, &missing)) {
        if (!missing) return failed_ = true, false;  // its error lines are written
        run_.RunLogWarning("layout data of %s cell in %s library doesn't exist", cell->name.c_str(),
                           lib->file_name.c_str());
        // Whether this matters is not known yet: StreamLayoutCells fails later if an exported cell
        // places it. The written mark keeps it from being tried again.
        missing_cells_.insert(cell->name);
        cell->written = 1;
        exported.push_back(cell);
        continue;
      }
      // A merged run also exports cells nobody selected; marking them keeps a later placement from
      // queueing them a second time.
      cell->selected = 1;
      cell->written = 1;
      exported.push_back(cell);
      if (run_.Values().kind == RunKind::kProjectToGdsii) {
        // Linux keeps no creation time: the file's modification time serves for both.
        platform::FileInfo info;
        if (platform::GetFileInfo(run_.ResolvePath(CCellDatabase::CellFilePath(lib, *cell)), &info))
          cell->creation_time = cell->modification_time = info.mtime_ns / 1000000000;
      }
      if (!WriteStructure(*cell, lib)) return false;
      // The names are copied first because the release below frees the elements that hold them.
      std::vector<std::string> names;
      for (const InstanceElement* in = cell->instances; in; in = in->next) names.push_back(in->cell_name);
      for (const ArrayElement* a = cell->arrays; a; a = a->next) names.push_back(a->cell_name);
      db_.ReleaseCellElements(cell);
      for (const std::string& n : names) {
        CellRecord* target = library_only ? db_.FindReferenceLibraryCell(n) : db_.FindCell(n);
        if (!target || !MarkCellSelected(n, library_only)) continue;
        // From a cell at (0, 5), a target at (0, 9) joins the running pass, while one at (0, 2)
        // waits for the next.
        auto p = position.find(target);
        if (p == position.end()) continue;  // in a reference library: its own passes take it
        (p->second > key ? now : later).insert(p->second);
      }
    }
    // The pass leaves its set empty, since it takes keys in rising order and adds only greater
    // ones.
    now.swap(later);
    later.clear();
  }
  // The written marks serve this call only and are cleared so that the cells can be exported
  // again.
  for (CellRecord* c : exported) c->written = 0;
  return true;
}

bool CGdsExport::StreamLayoutCells() {
  LibraryRecord* project = db_.Project();
  if (!project) return false;
  // The project goes first: its placements mark cells of the reference libraries as selected, and
  // the second call starts from those marks.
  if (!StreamPasses({project}, false)) return false;
  if (run_.Values().include_reference_libraries || run_.Values().merge_reference_libraries) {
    std::vector<LibraryRecord*> libs;
    for (const auto& lib : db_.Chain())
      if (lib->number > 0) libs.push_back(lib.get());
    if (!libs.empty() && !StreamPasses(libs, true)) return false;
  }
  // A cell that an exported cell places must be in the stream: its file missing fails the export.
  for (const std::string& name : referenced_names_) {
    if (!missing_cells_.count(name)) continue;
    return Fail("the cell " + name + " is placed by an exported cell, but its layout data doesn't exist");
  }
  return true;
}

// Placements are not followed here: without merging, only cells already marked as selected are
// written. Library cells must also have been read.
bool CGdsExport::WriteCellsInMemory() {
  const bool merge = run_.Values().merge_reference_libraries;
  LibraryRecord* project = db_.Project();
  if (!project) return false;
  for (const auto& cell : project->cells)
    if ((merge || cell->selected) && !WriteStructure(*cell, project)) return false;
  if (run_.Values().include_reference_libraries || merge) {
    for (const auto& lib : db_.Chain()) {
      if (lib->number <= 0) continue;
      for (const auto& cell : lib->cells)
        if (cell->read && (merge || cell->selected) && !WriteStructure(*cell, lib.get())) return false;
    }
  }
  return true;
}

bool CGdsExport::Finish() {
  if (failed_ || !writer_) return false;
  writer_->NoData(g::kEndLib);
  writer_->PadToBlock();
  // A failed flush goes through Check so that its reason reaches the log.
  if (!writer_->Flush()) return Check();
  // The writer and sink are destroyed before the commit, so nothing can write to the file after
  // it.
  writer_.reset();
  sink_.reset();
  run_.CheckAbortRequest();  // nothing is committed after an abort
  if (!file_.Commit()) return Fail(file_.Error());
  platform::SetReadOnly(run_.ResolvePath(path_), false);
  return true;
}

// The chain stops at the first step that fails, and the destructor of x then abandons the
// unfinished file.
bool WriteGdsFile(CRunContext& run, CCellDatabase& db, CLayerTable& table, const std::string& path, int version_index,
                  const std::string& library_name) {
  CGdsExport x(run, db, table);
  return x.Open(path) && x.WriteLibraryHeader(version_index, library_name) && x.WriteCellsInMemory() && x.Finish();
}

}  // namespace converter
