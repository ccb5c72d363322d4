/*
 * Reads a GDSII stream record by record and turns it into database cells, a text dump, or a list
 * of which structure places which. One walker routes a record by its state: library header, then
 * structure, then the open element, whose values gather in a reused ElementState until ENDEL
 * builds it. The two-pass way first scans for structure offsets and links, then seeks to one
 * structure after another, children before parents, and releases a cell's elements once it is
 * written. The second pass does not read the library header, so its caller must pass in the scale
 * the scan found.
 */
#include "converter/gdsii/gds_reader.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <unordered_set>

#include "converter/core/hierarchy.h"
#include "converter/core/project_files.h"
#include "converter/core/values.h"
#include "converter/gdsii/gds_text_dump.h"
#include "formats/cell_file_limits.h"
#include "formats/gdsii_stream.h"
#include "formats/gdsii_values.h"
#include "platform/base/file_io.h"
#include "platform/base/paths.h"
#include "platform/base/text.h"

namespace converter {

namespace g = formats::gdsii;

// Works on one byte at a time and keeps the length, so A$1.x becomes AS1_x. Different names can
// end up the same, as A$1 and A?1 both give AS1; StrName catches such clashes between structures.
char MapGdsNameChar(char c) {
  switch (c) {
    case '!': case '$': case '&': case '*': case '?': return 'S';
    case ' ': case '(': case ')': case '-': case '.': return '_';
    default: break;
  }
  // Compared as unsigned, so that bytes of 128 and up, such as those of UTF-8 text, pass
  // unchanged. As a signed char they would be negative and count as control characters.
  const unsigned char u = static_cast<unsigned char>(c);
  if (u < 32 || u == 127) return '_';
  return c;
}

std::string MapGdsName(std::string_view raw) {
  // Another tool's context record is known by its exact name; mapped, it would become a new top cell.
  if (raw == kGdsContextCellName) return std::string(raw);
  std::string s(raw);
  for (char& c : s) c = MapGdsNameChar(c);
  return s;
}

// Structure names and SNAME references both come through here, so a reference still matches its
// structure after mapping and the case rule. The context record's name skips the case rule as well
// as the mapping.
std::string GdsCellName(std::string_view raw, NameCase name_case) {
  if (raw == kGdsContextCellName) return std::string(raw);
  return ApplyNameCase(MapGdsName(raw), name_case);
}

// The low two bits give the column and the next two the row, and the result counts rows the other
// way round: (2 - row) * 4 + column. So 0 gives 8, 6 (row 1, column 2) gives 6, and 8 gives 0.
// Higher bits, which hold the font, are masked off; unused codes such as 3 or 7 give 0.
uint8_t JustificationFromPresentation(int presentation) {
  switch (presentation & 0x0f) {
    case 0: return 8;
    case 1: return 9;
    case 2: return 10;
    case 4: return 4;
    case 5: return 5;
    case 6: return 6;
    case 8: return 0;
    case 9: return 1;
    case 10: return 2;
    default: return 0;
  }
}

// Turns six date fields into a time, or gives the fallback when they do not form one. Callers pass
// false for the first six fields of a BGNLIB or BGNSTR record and true for the last six.
int64_t GdsDateToSeconds(int16_t year, int16_t month, int16_t day, int16_t hour, int16_t minute, int16_t second,
                         bool second_rule, int64_t fallback) {
  g::DateSet d{year, month, day, hour, minute, second};
  // DateSet counts years from 1900, so 2024 becomes 124, while a stream's 124 or 99 is taken as it
  // stands.
  if (year >= 1900) d.year = int16_t(year - 1900);  // a full year, as this writer, KLayout and gdspy write
  const auto t = g::DateSetToTime(d, second_rule ? g::DateRule::kSecond : g::DateRule::kFirst);
  return t ? *t : fallback;
}

namespace {

// Printable bytes of a STRING or PROPVALUE (32 to 126).
std::string Printable(std::string_view raw) {
  std::string s;
  s.reserve(raw.size());
  // Bytes outside the range are left out, not replaced, so the result can be shorter than the
  // record or even empty. Line feeds go too, which is why Take splits a STRING into lines before
  // calling this.
  for (char c : raw)
    if (static_cast<unsigned char>(c) >= 32 && static_cast<unsigned char>(c) <= 126) s.push_back(c);
  return s;
}

// The accepted form of each record type: data length (-1 any, -2 up to `max`), data type (-1 any).
struct Form {
  // Further codes that WellFormed tests: -3 a multiple of 8 bytes, -4 one or more whole 44-byte
  // fields, -5 no form at all. A value of 0 or more is the exact size.
  int length;
  int max;
  int data_type;
};

// Sizes count the data without the 4-byte record header, so a BGNSTR of 24 here takes 28 bytes in
// the stream.
Form FormOf(uint8_t type) {
  switch (type) {
    case g::kHeader: return {2, 0, 2};
    case g::kBgnLib: case g::kBgnStr: return {24, 0, 2};
    case g::kLibName: case g::kString: case g::kMask: case g::kSrfName: return {-2, 512, 6};
    case g::kUnits: return {16, 0, 5};
    case g::kEndLib: case g::kEndStr: case g::kBoundary: case g::kPath: case g::kSref: case g::kAref:
    case g::kText: case g::kEndEl: case g::kNode: case g::kEndMasks: case g::kBox:
      return {0, 0, 0};
    // Form is not judged here because NameFits checks these names instead: a name that is too long
    // ends the read with an error, where a malformed record of another type is mostly reported and
    // passed over.
    case g::kStrName: case g::kSname: return {-1, 0, -1};
    case g::kLayer: case g::kDatatype: case g::kTextType: case g::kPathType: case g::kGenerations:
    case g::kNodeType: case g::kPropAttr: case g::kBoxType: case g::kFormat: case g::kLibDirSize:
      return {2, 0, 2};
    case g::kWidth: case g::kPlex: case g::kBgnExtn: case g::kEndExtn: return {4, 0, 3};
    case g::kXy: return {-3, 0, 3};  // a multiple of 8
    case g::kColRow: return {4, 0, 2};
    case g::kPresentation: case g::kStrans: case g::kElFlags: case g::kStrClass: return {2, 0, 1};
    case g::kMag: case g::kAngle: return {8, 0, 5};
    case g::kRefLibs: return {-4, 0, 6};  // whole 44-byte fields
    case g::kFonts: return {176, 0, 6};
    case g::kAttrTable: return {-2, 44, 6};
    case g::kPropValue: return {-2, 126, 6};
    case g::kLibSecur: return {6, 0, 2};
    default: return {-5, 0, -1};  // a type the reader does not know
  }
}

// The data type is tested before the length. An XY record of 40 bytes passes as five points and
// one of 44 fails; an empty XY passes too, as 0 is a multiple of 8, and is turned down by the
// point counts in TakePoints.
bool WellFormed(const g::GdsRecord& r) {
  const Form f = FormOf(r.type);
  if (f.data_type >= 0 && r.data_type != f.data_type) return false;
  switch (f.length) {
    case -1: return true;
    case -2: return r.size <= size_t(f.max);
    case -3: return r.size % 8 == 0;
    case -4: return r.size % 44 == 0 && r.size > 0;
    case -5: return false;
    default: return r.size == size_t(f.length);
  }
}

// One bit for a record type, used for the sets of allowed and seen records. A type of 64 or more
// gives 0, so it belongs to no set and the shift stays within 64 bits.
constexpr uint64_t Bit(uint8_t type) { return type < 64 ? uint64_t(1) << type : 0; }

// One element as it is read. Reset at each element's opening record.
// The plain values of the element being read.
struct ElementFields {
  // Record type of the opening record; it picks the plan and the branch in FinishElement.
  uint8_t kind = 0;
  int step = 0;        // index into the element's plan
  // Set by DropElement. ElementRecord then passes over the remaining records, and FinishElement
  // builds nothing.
  bool dropped = false;
  // Types already taken, as Bit values. The free steps of a plan use it to find duplicates.
  uint64_t seen = 0;
  // Where the opening record stands in the stream, for messages written after later records were
  // read.
  uint64_t offset = 0;
  // Index into the layer table, not a GDSII number. It stays -1 in a scan or a dump, which look up
  // no layers.
  int layer_index = -1;
  int gds_layer = 0;
  int datatype = 0;
  // From PLEX; 0 means no group. A boundary with a group cannot be kept as a compact box.
  int32_t group = 0;
  int32_t width = 0;
  int path_type = 0;
  int32_t begin_ext = 0, end_ext = 0;
  uint8_t justification = 0;
  // MAG and ANGLE count only once a STRANS was taken, so this must be set before them.
  bool strans = false;
  uint8_t reflection = 0;
  double mag = 1.0, angle = 0.0;
  int32_t columns = 0, rows = 0;
  bool have_attr = false;
  // Cleared by each well-formed PROPATTR, so one attribute takes one value and a second PROPVALUE
  // is reported as a duplicate.
  bool have_value = false;
  int attribute = 0;
  bool is_pin = false;
};

// Keeps the buffers apart from the plain values in the base, so that the two can be reset in
// different ways.
struct ElementState : ElementFields {
  std::vector<CPoint> points;
  std::string text, sname;
  std::vector<std::string> text_lines;  // lines after the first
  PropertyList properties;
  std::string terminal;  // a GDS101 property's value

  // Back to a fresh element's values, keeping the buffers' memory (no heap call per element).
  void Reset(uint8_t opening, uint64_t at) {
    // Assigns just the base part, so a new plain field in ElementFields is reset by its
    // initializer. A new string or vector in this struct must be cleared by hand below, or it
    // would carry over into the next element.
    static_cast<ElementFields&>(*this) = ElementFields();
    points.clear();
    text.clear();
    sname.clear();
    text_lines.clear();
    properties.clear();
    terminal.clear();
    kind = opening;
    offset = at;
  }
};

// A step of an element's plan: a fixed record, or free records (a set) until one of them.
struct Step {
  // When set, the very next record must be of type `until`, or the element is dropped.
  bool fixed;
  uint8_t until;
  // Types a free step accepts, in any order and each once. It must include `until` itself, or the
  // step could not end.
  uint64_t allowed;
};

struct Plan {
  // TEXT fills all four places; a longer plan needs a larger array.
  Step steps[4];
  int count;
};

// The order of records that each kind of element must follow. A PATH of PLEX, LAYER, DATATYPE,
// WIDTH, XY goes: PLEX stays in step 0, LAYER ends it, DATATYPE is step 1, WIDTH stays in step 2
// and XY ends it. A WIDTH after that XY comes too late and is reported as a wrong type.
const Plan& PlanOf(uint8_t kind) {
  static const uint64_t opening = Bit(g::kLayer) | Bit(g::kElFlags) | Bit(g::kPlex);
  static const uint64_t opening_ref = Bit(g::kSname) | Bit(g::kElFlags) | Bit(g::kPlex);
  static const uint64_t transform = Bit(g::kStrans) | Bit(g::kMag) | Bit(g::kAngle);
  static const Plan boundary{{{false, g::kLayer, opening}, {true, g::kDatatype, 0}, {true, g::kXy, 0}}, 3};
  static const Plan box{{{false, g::kLayer, opening}, {true, g::kBoxType, 0}, {true, g::kXy, 0}}, 3};
  static const Plan node{{{false, g::kLayer, opening}, {true, g::kNodeType, 0}, {true, g::kXy, 0}}, 3};
  static const Plan path{{{false, g::kLayer, opening},
                          {true, g::kDatatype, 0},
                          {false, g::kXy, Bit(g::kWidth) | Bit(g::kXy) | Bit(g::kPathType) | Bit(g::kBgnExtn) |
                                              Bit(g::kEndExtn)}},
                         3};
  static const Plan text{{{false, g::kLayer, opening},
                          {true, g::kTextType, 0},
                          {false, g::kXy, Bit(g::kWidth) | Bit(g::kXy) | Bit(g::kPresentation) | transform |
                                              Bit(g::kPathType)},
                          {true, g::kString, 0}},
                         4};
  static const Plan sref{{{false, g::kSname, opening_ref}, {false, g::kXy, Bit(g::kXy) | transform}}, 2};
  static const Plan aref{
      {{false, g::kSname, opening_ref}, {false, g::kColRow, Bit(g::kColRow) | transform}, {true, g::kXy, 0}}, 3};
  switch (kind) {
    case g::kBoundary: return boundary;
    case g::kBox: return box;
    case g::kNode: return node;
    case g::kPath: return path;
    case g::kText: return text;
    case g::kSref: return sref;
    // AREF is the one kind left, as elements are opened only for the types IsElementOpener
    // accepts.
    default: return aref;
  }
}

bool IsElementOpener(uint8_t t) {
  return t == g::kBoundary || t == g::kPath || t == g::kSref || t == g::kAref || t == g::kText || t == g::kNode ||
         t == g::kBox;
}

// The %g round trip of a value: only six significant digits count.
double SixDigits(double v) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%g", v);
  return std::strtod(buffer, nullptr);
}

// kBuild keeps the whole stream as cells, kDump lists records and imports nothing, kScan makes
// cells without elements and notes their links, and kCell fills one existing cell from its place
// in the stream.
enum class Use { kBuild, kDump, kScan, kCell };

// Open or OpenMemory must come first, as they make the reader. After that follows either one
// ReadWhole, or SetScale and any number of ReadCellAt calls. The flags in_structure_,
// have_strname_ and in_element_ say where the walk stands.
class CGdsWalker {
 public:
  CGdsWalker(CRunContext& run, CCellDatabase& db, CLayerTable& table, const std::string& path, Use use,
             CGdsTextDump* dump)
      : run_(run), db_(db), table_(table), path_(path), use_(use), dump_(dump) {
    // Layers the technology already has are indexed before the first record, so that they are
    // found by their GDSII numbers instead of being added again.
    for (int i = 0; i < table_.LayerCount(); ++i) IndexLayer(i);
  }

  bool Open() {
    std::string error;
    if (!file_.Open(run_.ResolvePath(path_), &error)) {
      run_.RunLogError("unable to open the %s GDS file.", path_.c_str());
      if (!error.empty()) run_.RunLogMessage("%s", error.c_str());
      return false;
    }
    // The source points at file_ and the reader at the source. The members are declared in that
    // order, so they are destroyed in reverse and no pointer outlives its target.
    source_ = std::make_unique<g::CGdsFileSource>(&file_);
    reader_ = std::make_unique<g::CGdsRecordReader>(source_.get());
    return true;
  }

  // With bytes in memory no file is opened, and path_ is just the name that messages show.
  void OpenMemory(const uint8_t* data, size_t size) {
    source_ = std::make_unique<g::CGdsMemorySource>(data, size);
    reader_ = std::make_unique<g::CGdsRecordReader>(source_.get());
  }
  bool ReadWhole();
  // The structure whose body begins at `position` (just after its BGNSTR), into `cell`.
  bool ReadCellAt(uint64_t position, CellRecord* cell, const std::string& name);

  // Needed before ReadCellAt, since that path meets no UNITS record and would otherwise use 1.0.
  void SetScale(double s) { scale_ = s; }
  double Scale() const { return scale_; }
  // Belongs to the caller and is filled by a scan; while it is null, a scan collects no entries or
  // links.
  GdsHierarchy* hierarchy = nullptr;

 private:
  // --- messages ---
  void At(uint64_t offset) { run_.RunLogMessage("at byte %llu of %s", (unsigned long long)offset, path_.c_str()); }
  template <typename... A>
  bool Error(uint64_t offset, const char* format, A... args) {
    // The message and the byte offset are two log entries. Returning false lets callers end the
    // read with a single return statement.
    run_.RunLogError(format, args...);
    At(offset);
    return false;
  }
  template <typename... A>
  void Warn(uint64_t offset, const char* format, A... args) {
    // Reading goes on after a warning, so callers must leave the state fit for the next record.
    run_.RunLogWarning(format, args...);
    At(offset);
  }

  // Running out of records is an error too, because a full read stops at ENDLIB and a single cell
  // at ENDSTR, before asking for more.
  bool Next(g::GdsRecord* r) {
    run_.Progress();
    if (reader_->Next(r)) return true;
    // A stream that just ends is told apart from one whose next record is broken, since the reader
    // has a message and an offset of its own for the second.
    if (reader_->AtEnd()) return Error(reader_->Position(), "unable to read any more records of GDSII");
    run_.RunLogError("unable to read any more records of GDSII");
    run_.RunLogError("%s", reader_->Error().c_str());
    At(reader_->ErrorOffset());
    return false;
  }

  // Does nothing unless a dump was given. `text` carries names and strings already mapped or
  // cleaned, as the raw record holds the original bytes.
  void Dump(const g::GdsRecord& r, std::string_view text = {}) {
    if (!dump_) return;
    GdsDumpValues v;
    v.text = text;
    // The current values of the element are passed, so Take has to store MAG and ANGLE before it
    // calls this.
    v.mag = e_.mag;
    v.angle = e_.angle;
    v.user_unit = user_unit_;
    v.meter_unit = meter_unit_;
    dump_->Record(r, v);
  }

  void WrongType(const g::GdsRecord& r) { Warn(r.offset, "%d record type is wrong in GDSII", int(r.type)); }
  void Invalid(const g::GdsRecord& r) { Warn(r.offset, "invalid %s record in GDSII", g::RecordName(r.type).c_str()); }
  void Duplicate(const g::GdsRecord& r) {
    Warn(r.offset, "%s is duplicated", r.type == g::kEndMasks ? "ENDMASK" : g::RecordName(r.type).c_str());
  }

  // --- library part ---
  bool LibraryPart(const g::GdsRecord& r);
  bool Units(const g::GdsRecord& r);
  bool RefLibs(const g::GdsRecord& r);

  // --- structures ---
  enum class Outcome { kGo, kEndStr, kEndLib, kFail };
  Outcome StructureRecord(const g::GdsRecord& r);
  bool BeginElement(const g::GdsRecord& r);
  bool PlainBoundary(const g::GdsRecord& r, Outcome* outcome);
  int DirectBox(const uint8_t* p, uint64_t offset);
  Outcome ElementRecord(const g::GdsRecord& r);
  // Takes a record of the element (form already checked); false fails the read.
  bool Take(const g::GdsRecord& r);
  bool TakePoints(const g::GdsRecord& r);
  bool Property(const g::GdsRecord& r);
  bool FinishElement();
  bool BuildArray();
  void DropElement(const g::GdsRecord& r, const char* why);
  bool StrName(const g::GdsRecord& r);
  // Cell names are held in 512-byte buffers: a longer one fails the read instead of reaching a writer
  // that cannot hold it.
  bool NameFits(const g::GdsRecord& r) {
    const size_t size = r.Text().size();
    if (size <= kMaxNameBytes) return true;
    return Error(r.offset, "the %s record holds a name of %zu bytes, more than %zu", g::RecordName(r.type).c_str(), size,
                 kMaxNameBytes);
  }
  static constexpr size_t kMaxNameBytes = 512;
  bool EndStructure(const g::GdsRecord& r);

  bool LayerLookup(int number, uint64_t offset);
  void IndexLayer(int i) {
    const LayerEntry& e = table_.At(i);
    // An entry of -1 has no GDSII number, so no record can find it.
    if (e.gds_number == -1) return;
    const uint32_t n = uint16_t(e.gds_number);
    // The first entry with a number keeps it, and later ones are reached just through their
    // datatype.
    if (by_number_[n] < 0) by_number_[n] = i;
    // The key joins both numbers: layer 5 with datatype 2 gives 5 * 65536 + 2 = 327682. The first
    // entry wins here too.
    if (e.gds_datatype != -1) by_pair_.try_emplace((n << 16) | uint16_t(e.gds_datatype), i);
  }
  // Scans and dumps read the same records but create no elements and leave the layer table alone.
  bool Building() const { return use_ == Use::kBuild || use_ == Use::kCell; }
  // The current cell's lists of `layer` (made when missing), null outside 0..999. Their places are kept
  // by layer and checked before use, as a new layer moves those after it.
  LayerLists* CellLists(int layer) {
    if (layer < 0 || layer >= kMaxLayers) return nullptr;
    std::vector<LayerLists>& layers = cell_->layers;
    const int32_t at = lists_at_[size_t(layer)];
    // The places are not cleared between cells either. One left from the previous cell fails this
    // test unless the new cell happens to hold the same layer there, in which case it is right.
    if (at >= 0 && size_t(at) < layers.size() && layers[size_t(at)].layer == layer) return &layers[size_t(at)];
    LayerLists* l = cell_->ListsFor(layer);
    lists_at_[size_t(layer)] = int32_t(l - layers.data());
    return l;
  }

  CRunContext& run_;
  CCellDatabase& db_;
  CLayerTable& table_;
  std::string path_;
  Use use_;
  CGdsTextDump* dump_;
  platform::CBinaryFileReader file_;
  std::unique_ptr<g::CGdsSource> source_;
  std::unique_ptr<g::CGdsRecordReader> reader_;

  double scale_ = 1.0;
  double user_unit_ = 0, meter_unit_ = 0;
  // Types of library records that were accepted; malformed ones are not marked, so a good one may
  // still follow.
  uint64_t lib_seen_ = 0;
  uint64_t str_seen_ = 0;
  bool in_structure_ = false;
  bool have_strname_ = false;
  bool in_element_ = false;
  std::string structure_name_;
  // Offset of the BGNSTR header itself; StrName works out from it where the structure's body
  // starts.
  uint64_t structure_offset_ = 0;
  int64_t creation_ = 0, modification_ = 0;
  // Holds a new cell from STRNAME to ENDSTR, when EndStructure gives it to the project. A read
  // that fails in between frees it.
  std::unique_ptr<CellRecord> owned_;
  // The cell being filled: owned_ in a full read or scan, the project's own record in the second
  // pass, null in a dump.
  CellRecord* cell_ = nullptr;
  ElementCounters counters_;
  ElementState e_;
  // Scratch space reused for each compact box.
  BoxRecord box_;
  std::vector<int32_t> lists_at_ = std::vector<int32_t>(size_t(kMaxLayers), -1);
  std::vector<int32_t> by_number_ = std::vector<int32_t>(size_t(1) << 16, -1);  // by GDSII layer number
  std::unordered_map<uint32_t, int> by_pair_;
  // Final cell names of the stream: raw name and offset of the structure that took each.
  std::unordered_map<std::string, std::pair<std::string, uint64_t>> names_;
  std::string expected_name_;  // the second pass's cell
  // Index of the open structure in the hierarchy's entries, not a pointer, because that vector
  // grows while the structure is read.
  int32_t current_entry_ = -1;
  std::unordered_set<uint64_t> links_;  // parent << 32 | child, each link once
};

// Succeeds only on reaching ENDLIB. Anything before that which merely draws a warning lets the
// walk go on.
bool CGdsWalker::ReadWhole() {
  g::GdsRecord r;
  // HEADER: the first record, well-formed, or the file is not GDSII.
  if (!Next(&r)) return false;
  if (r.type != g::kHeader || !WellFormed(r))
    return Error(r.offset, "unable to read the HEADER record of GDSII");
  Dump(r);
  if (!Next(&r)) return false;
  if (r.type == g::kBgnLib) {
    if (!WellFormed(r)) {
      Invalid(r);
    } else {
      Dump(r);
      // The dates belong to the project, so a dump leaves them unchanged.
      if (use_ == Use::kBuild || use_ == Use::kScan) {
        if (LibraryRecord* p = db_.Project()) {
          const int64_t now = std::time(nullptr);
          p->modification_time = GdsDateToSeconds(r.I16(0), r.I16(1), r.I16(2), r.I16(3), r.I16(4), r.I16(5), false, now);
          p->access_time = GdsDateToSeconds(r.I16(6), r.I16(7), r.I16(8), r.I16(9), r.I16(10), r.I16(11), true, now);
        }
      }
    }
  }
  // Library part until LIBNAME, then the library header until UNITS.
  for (int part = 0; part < 2;) {
    if (!Next(&r)) return false;
    if (!LibraryPart(r)) return false;
    // Looks at lib_seen_ and not at the type of the record just read, so a malformed LIBNAME or
    // UNITS, which LibraryPart reports and leaves unmarked, does not end its part.
    if (part == 0 && (lib_seen_ & Bit(g::kLibName))) part = 1;
    if (part == 1 && (lib_seen_ & Bit(g::kUnits))) part = 2;
    if (part == 0 && r.type == g::kUnits && (lib_seen_ & Bit(g::kUnits))) part = 2;  // a stream without LIBNAME
  }
  // A few log lines a structure, over what may be a hundred thousand of them: written in large pieces.
  struct Batch {
    CRunContext& run;
    // The destructor switches batching off on every way out of the loop, errors included.
    ~Batch() { run.SetLogBatching(false); }
  } batch{run_};
  run_.SetLogBatching(true);
  for (;;) {
    if (!Next(&r)) return false;
    switch (StructureRecord(r)) {
      // The end of a structure matters just to ReadCellAt; here the loop moves on to the next one.
      case Outcome::kGo: case Outcome::kEndStr: break;
      case Outcome::kEndLib: return true;
      case Outcome::kFail: return false;
    }
  }
}

// Takes one record before the first structure. A record that does not fit is reported and passed
// over with true; false means the read cannot go on.
bool CGdsWalker::LibraryPart(const g::GdsRecord& r) {
  static const uint64_t part_one = Bit(g::kLibName) | Bit(g::kLibDirSize) | Bit(g::kSrfName) | Bit(g::kLibSecur);
  static const uint64_t header = Bit(g::kUnits) | Bit(g::kRefLibs) | Bit(g::kFonts) | Bit(g::kGenerations) |
                                 Bit(g::kAttrTable) | Bit(g::kFormat) | Bit(g::kMask) | Bit(g::kEndMasks);
  const bool in_part_one = !(lib_seen_ & Bit(g::kLibName));
  const uint64_t allowed = in_part_one ? part_one | header : header;
  // Once LIBNAME is taken, the records of its part are no longer allowed. One seen before is
  // called a duplicate, such as a second LIBNAME, while a first LIBDIRSIZE this late counts as a
  // wrong type below.
  if (!in_part_one && (part_one & Bit(r.type)) && (lib_seen_ & Bit(r.type))) {
    Duplicate(r);
    return true;
  }
  if (!(allowed & Bit(r.type))) {
    WrongType(r);
    return true;
  }
  // MASK may occur several times, but only after FORMAT and before ENDMASKS. Breaking that order
  // ends the read.
  if (r.type == g::kMask) {
    if (!(lib_seen_ & Bit(g::kFormat))) return Error(r.offset, "FORMAT should be defined before MASK");
    if (lib_seen_ & Bit(g::kEndMasks)) return Error(r.offset, "ENDMASKS must follow MASK of GDSII");
  } else if (r.type == g::kEndMasks) {
    if (!(lib_seen_ & Bit(g::kFormat))) return Error(r.offset, "FORMAT should be defined before ENDMASKS");
    if (!(lib_seen_ & Bit(g::kMask))) return Error(r.offset, "MASK should be defined before ENDMASKS");
  }
  if (r.type != g::kMask && (lib_seen_ & Bit(r.type))) {
    Duplicate(r);
    return true;
  }
  if (!WellFormed(r)) {
    Invalid(r);
    return true;
  }
  switch (r.type) {
    case g::kUnits:
      if (!Units(r)) return false;
      break;
    case g::kRefLibs:
      if (!RefLibs(r)) return false;
      break;
    case g::kGenerations:
      // Reported, but the record still counts as taken.
      if (r.I16(0) < 2 || r.I16(0) > 99) Warn(r.offset, "GENERATIONS of %d not allowed", int(r.I16(0)));
      Dump(r);
      break;
    case g::kLibName: {
      const std::string name = MapGdsName(r.Text());
      Dump(r, name);
      break;
    }
    default: Dump(r); break;
  }
  // Marked last, so records turned away above stay unmarked and can still be supplied later.
  lib_seen_ |= Bit(r.type);
  return true;
}

bool CGdsWalker::Units(const g::GdsRecord& r) {
  const double user = r.Real8(0), meters = r.Real8(1);
  // Finiteness is tested first because a NaN would pass both comparisons with 0.
  if (!std::isfinite(user) || !std::isfinite(meters) || user <= 0 || meters <= 0)
    return Error(r.offset, "the UNITS of the GDSII file must be positive (%g, %g)", user, meters);
  user_unit_ = SixDigits(user);
  meter_unit_ = SixDigits(meters);
  // Nanometres per database unit. For 1e-9 m the product falls just short of 1 and the six digits
  // bring it to exactly 1.0, which TakePoints and PlainBoundary compare with ==. A unit of 1e-10 m
  // gives 0.1.
  scale_ = SixDigits(meter_unit_ * 999999999.9999999);
  if (!(scale_ > 0)) return Error(r.offset, "the UNITS of the GDSII file must be positive (%g, %g)", user, meters);
  Dump(r);
  // The database holds whole nanometres: a finer stream loses its fraction, which the user should know.
  if (scale_ < 1 && (use_ == Use::kBuild || use_ == Use::kScan))
    Warn(r.offset, "the database unit of %g m is finer than 1 nm: coordinates are rounded to whole nanometres",
         meter_unit_);
  return true;
}

// A library that cannot be bound costs a warning, not the read.
bool CGdsWalker::RefLibs(const g::GdsRecord& r) {
  Dump(r);
  if (use_ != Use::kBuild && use_ != Use::kScan) return true;
  for (size_t i = 0; i < r.size / 44; ++i) {
    const std::string name(r.Field(i, 44));
    if (name.empty()) continue;
    // Numbered by its field, so an empty field leaves a gap: names in the first and third fields
    // become libraries 1 and 3.
    auto lib = CCellDatabase::NewLibraryRecord(platform::NormalizeSeparators(name), int(i + 1));
    std::string error;
    if (!lib || !db_.BindReferenceLibrary(std::move(lib), &error)) {
      Warn(r.offset, "the reference library %s is not bound %s", name.c_str(), error.c_str());
      continue;
    }
  }
  return true;
}

// Handles a record between elements; while an element is open, the record goes to ElementRecord
// instead. A type that does not belong here is reported and passed over, but a record out of
// order, such as ENDSTR before STRNAME, ends the read.
CGdsWalker::Outcome CGdsWalker::StructureRecord(const g::GdsRecord& r) {
  if (in_element_) return ElementRecord(r);
  switch (r.type) {
    case g::kEndLib:
      // The comma drops the false that Error returns, so the function returns the outcome after
      // it.
      if (!(lib_seen_ & Bit(g::kUnits))) return Error(r.offset, "UNITS should be defined before ENDLIB"), Outcome::kFail;
      if (in_structure_) return Error(r.offset, "ENDSTR should be defined before ENDLIB"), Outcome::kFail;
      if (!WellFormed(r)) Invalid(r);
      else Dump(r);
      return Outcome::kEndLib;
    case g::kBgnStr:
      // The open structure simply goes on; its name, dates and elements so far are kept.
      if (in_structure_) {
        Warn(r.offset, "BGNSTR is duplicated");
        return Outcome::kGo;
      }
      if (!WellFormed(r)) {
        Invalid(r);
        return Outcome::kGo;
      }
      counters_ = ElementCounters();
      str_seen_ = Bit(g::kBgnStr);
      in_structure_ = true;
      have_strname_ = false;
      structure_offset_ = r.offset;
      {
        const int64_t now = std::time(nullptr);
        creation_ = GdsDateToSeconds(r.I16(0), r.I16(1), r.I16(2), r.I16(3), r.I16(4), r.I16(5), false, now);
        modification_ = GdsDateToSeconds(r.I16(6), r.I16(7), r.I16(8), r.I16(9), r.I16(10), r.I16(11), true, now);
      }
      Dump(r);
      return Outcome::kGo;
    case g::kStrName:
      if (!in_structure_) return Error(r.offset, "BGNSTR should be defined before STRNAME"), Outcome::kFail;
      if (have_strname_) {
        Duplicate(r);
        return Outcome::kGo;
      }
      return StrName(r) ? Outcome::kGo : Outcome::kFail;
    case g::kEndStr:
      if (!have_strname_) return Error(r.offset, "STRNAME should be defined before ENDSTR"), Outcome::kFail;
      return EndStructure(r) ? Outcome::kEndStr : Outcome::kFail;
    case g::kStrClass:
      if (!have_strname_) return Error(r.offset, "STRNAME should be defined before STRCLASS"), Outcome::kFail;
      if (!WellFormed(r)) Invalid(r);
      else Dump(r);
      return Outcome::kGo;
    default: break;
  }
  // Tried only without a dump, which has to list each record. When PlainBoundary returns false it
  // has read nothing, and the element is opened in the usual way below.
  if (r.type == g::kBoundary && have_strname_ && !dump_) {
    Outcome outcome;
    if (PlainBoundary(r, &outcome)) return outcome;
  }
  if (IsElementOpener(r.type)) {
    if (!have_strname_) {
      const char* text = r.type == g::kPath ? "STRNAME defined before PATH" : nullptr;
      if (text) return Error(r.offset, "%s", text), Outcome::kFail;
      return Error(r.offset, "STRNAME should be defined before %s", g::RecordName(r.type).c_str()), Outcome::kFail;
    }
    return BeginElement(r) ? Outcome::kGo : Outcome::kFail;
  }
  WrongType(r);
  return Outcome::kGo;
}

// Names the open structure and, in a full read or scan, creates its cell. Elements are accepted
// only after this, since they need that cell.
bool CGdsWalker::StrName(const g::GdsRecord& r) {
  if (!NameFits(r)) return false;
  const std::string raw(r.Text());
  const std::string name = GdsCellName(raw, run_.Values().name_case);
  Dump(r, MapGdsName(raw));
  if (name.empty()) return Error(r.offset, "a structure without a name in GDSII");
  have_strname_ = true;
  str_seen_ |= Bit(g::kStrName);
  structure_name_ = name;
  // A dump makes no cells, so it also lists a stream in which two structures share a name.
  if (use_ == Use::kDump) return true;
  if (use_ == Use::kCell) {
    // The second pass finds the structure the first one stored at this offset.
    if (name != expected_name_) return Error(r.offset, "the structure at this offset is %s, not %s", name.c_str(), expected_name_.c_str());
    return true;
  }
  // Keyed by the final name, because that is where clashes arise: structures A$1 and AS1 both
  // become AS1. The raw name and offset of the first are kept so that the message can name both.
  auto [it, fresh] = names_.try_emplace(name, raw, r.offset);
  if (!fresh)
    return Error(r.offset, "the structure %s is named %s as the structure %s at byte %llu is", raw.c_str(),
                 name.c_str(), it->second.first.c_str(), (unsigned long long)it->second.second);
  owned_ = CCellDatabase::NewCellRecord(name, "", 0);
  if (!owned_) return Error(r.offset, "memory problem");
  owned_->creation_time = creation_;
  owned_->modification_time = modification_;
  cell_ = owned_.get();
  if (use_ == Use::kScan && hierarchy) {
    // An earlier structure that places this one may have made the entry already, still undefined.
    // It is reused, so the links that point at its index stay right.
    auto [h, added] = hierarchy->index.try_emplace(name, int32_t(hierarchy->entries.size()));
    if (added) hierarchy->entries.push_back({name, 0, false, {}});
    GdsHierarchy::Entry& entry = hierarchy->entries[size_t(h->second)];
    entry.defined = true;
    // A well-formed BGNSTR is 28 bytes, 4 of header and 24 of dates, so this is the offset of the
    // record after it, where ReadCellAt starts.
    entry.position = structure_offset_ + 28;
    current_entry_ = h->second;
  }
  return true;
}


// Closes the structure and hands over its cell. In the second pass nothing is appended, since the
// project already owns the cell being filled.
bool CGdsWalker::EndStructure(const g::GdsRecord& r) {
  if (!WellFormed(r)) Invalid(r);
  else Dump(r);
  if (use_ == Use::kDump) {
    WriteCellStatistics(run_, structure_name_, counters_);
    if (dump_) dump_->Flush();
  } else if (use_ == Use::kBuild || use_ == Use::kScan) {
    LibraryRecord* project = db_.Project();
    if (!project) return Error(r.offset, "memory problem");
    // The whole stream stays in memory: each cell gives back the room its boxes did not fill.
    if (use_ == Use::kBuild && !db_.TrimBoxes(cell_)) return Error(r.offset, "memory problem");
    if (use_ == Use::kBuild) WriteCellReport(run_, *cell_, counters_, false);
    // In a scan the cell goes in without elements; ReadCellsByHierarchy finds it by name and fills
    // it later.
    db_.AppendCell(project, std::move(owned_));
  }
  cell_ = nullptr;
  owned_.reset();
  in_structure_ = false;
  have_strname_ = false;
  // Without this, a later link could be added to a structure that has ended.
  current_entry_ = -1;
  counters_ = ElementCounters();
  return true;
}

bool CGdsWalker::BeginElement(const g::GdsRecord& r) {
  // A malformed opening record is listed nowhere, but its element is still read.
  const bool well_formed = WellFormed(r);
  if (!well_formed) Invalid(r);
  e_.Reset(r.type, r.offset);
  in_element_ = true;
  if (well_formed) Dump(r);
  return true;
}

// BOUNDARY, LAYER, DATATYPE, XY of four points or more, ENDEL, each well-formed and in this order: nearly
// every element of a large stream. Its records are taken in place from the reader's window, through
// the same steps the record-by-record walk takes for them, without framing and checking each on its
// own; any other form is left to that walk (false, nothing read).
bool CGdsWalker::PlainBoundary(const g::GdsRecord& r, Outcome* outcome) {
  // Sixteen bytes cover the LAYER and DATATYPE records of 6 bytes each and the 4-byte header of
  // XY.
  const uint8_t* p = reader_->Peek(16);
  if (!p || p[0] != 0 || p[1] != 6 || p[2] != g::kLayer || p[3] != g::kInt16 || p[6] != 0 || p[7] != 6 ||
      p[8] != g::kDatatype || p[9] != g::kInt16 || p[14] != g::kXy || p[15] != g::kInt32)
    return false;
  // The XY length includes its own header. A closed rectangle has five points, so it is 4 + 5 * 8
  // = 44, and the whole run through ENDEL is 12 + 44 + 4 = 60 bytes.
  const size_t xy = (size_t(p[12]) << 8) | p[13];
  if (xy < 4 + 4 * 8 || (xy - 4) % 8 != 0) return false;
  const size_t total = 12 + xy + 4;
  p = reader_->Peek(total);
  // The whole element cannot be had in one piece, so the walk reads it record by record.
  if (!p) return false;
  const uint8_t* endel = p + 12 + xy;
  if (endel[0] != 0 || endel[1] != 4 || endel[2] != g::kEndEl || endel[3] != g::kNoData) return false;
  // The direct way copies coordinates as they are, so it needs a scale of exactly 1 and the five
  // points of a closed rectangle. The opening record must be well-formed too, or BeginElement has
  // to report it.
  if (r.size == 0 && r.data_type == g::kNoData && xy == 4 + 5 * 8 && scale_ == 1.0 && Building() && cell_) {
    const int direct = DirectBox(p, r.offset);
    if (direct < 0) return *outcome = Outcome::kFail, true;
    if (direct > 0) {
      // Skipped only once the box is taken. When DirectBox returns 0, the bytes are still in place
      // for the steps below.
      reader_->Skip(total);
      return *outcome = Outcome::kGo, true;
    }
  }
  // LAYER follows the 4-byte opening record; the offsets below are worked out from here, so that
  // messages name the right bytes.
  const uint64_t at = r.offset + 4;
  g::GdsRecord rec;
  BeginElement(r);
  *outcome = Outcome::kFail;
  rec = {at, g::kLayer, g::kInt16, p + 4, 2};
  if (!Take(rec)) return true;
  // The plan's step is advanced by hand to stay as ElementRecord would have left it.
  ++e_.step;
  rec = {at + 6, g::kDatatype, g::kInt16, p + 10, 2};
  if (!Take(rec)) return true;
  ++e_.step;
  rec = {at + 12, g::kXy, g::kInt32, p + 16, xy - 4};
  if (!Take(rec)) return true;
  ++e_.step;
  reader_->Skip(total);
  rec = {at + 12 + xy, g::kEndEl, g::kNoData, endel + 4, 0};
  Dump(rec);
  // Take may have dropped the element over its points. Its ENDEL is already consumed, so the
  // element closes here and FinishElement builds nothing.
  in_element_ = false;
  *outcome = FinishElement() ? Outcome::kGo : Outcome::kFail;
  return true;
}

// The five points of a plain boundary (its bytes from LAYER on, the element at `offset`) taken straight as a compact box where
// the walk would find nothing to say: a known layer, a plain rectangle, inside the plane. 1 taken, 0 left
// to the walk, -1 failed (memory).
int CGdsWalker::DirectBox(const uint8_t* p, uint64_t offset) {
  const auto u16 = [](const uint8_t* b) { return uint32_t((b[0] << 8) | b[1]); };
  const auto i32 = [](const uint8_t* b) {
    return int32_t((uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | uint32_t(b[3]));
  };
  const uint32_t number = u16(p + 4), datatype = u16(p + 10);
  int index = by_number_[number];
  // Left to the walk, which adds the layer to the table and reports it.
  if (index < 0) return 0;
  if (!by_pair_.empty()) {
    auto it = by_pair_.find((number << 16) | datatype);
    // An entry for this exact datatype goes before the one found by layer number alone.
    if (it != by_pair_.end()) index = it->second;
  }
  // Initialized as they are decoded: a default-made array would be cleared first, on every box.
  const CPoint pts[5] = {{i32(p + 16), i32(p + 20)}, {i32(p + 24), i32(p + 28)}, {i32(p + 32), i32(p + 36)},
                         {i32(p + 40), i32(p + 44)}, {i32(p + 48), i32(p + 52)}};
  if (!BoxRecord::FromPoints(pts, 5, &box_)) return 0;
  // Two opposite corners are enough for a rectangle, where TakePoints has to test each point.
  if (run_.Values().kind == RunKind::kGdsiiToProject &&
      !(formats::cell_file::PointInPlane(box_.box.left, box_.box.bottom) &&
        formats::cell_file::PointInPlane(box_.box.right, box_.box.top)))
    return 0;
  LayerLists* lists = CellLists(index);
  if (!lists) return 0;
  // Counted before the selection test, as FinishElement does, so the report includes layers that
  // are not wanted. Every return of 0 must stay above this line, or the walk would count the
  // element a second time.
  ++counters_.boundaries;
  if (!table_.At(index).selected) return 1;
  box_.datatype = int16_t(datatype);
  if (!db_.AddBox(lists, box_)) {
    Error(offset, "memory problem");
    return -1;
  }
  return 1;
}

// Gives up one element and keeps the read going. Callers still return success, and ElementRecord
// then passes over what is left.
void CGdsWalker::DropElement(const g::GdsRecord& r, const char* why) {
  Warn(r.offset, "the %s element at byte %llu is dropped: %s", g::RecordName(e_.kind).c_str(),
       (unsigned long long)e_.offset, why);
  e_.dropped = true;
}

// Matches a record against the current step of the element's plan. Once the plan is done, just
// properties and ENDEL are accepted.
CGdsWalker::Outcome CGdsWalker::ElementRecord(const g::GdsRecord& r) {
  if (e_.dropped) {
    if (r.type == g::kEndEl) {
      in_element_ = false;
      Dump(r);
      return Outcome::kGo;
    }
    // A record that cannot be inside an element means ENDEL is missing. It is handled as a
    // structure record, so the next element or the end of the structure is not lost.
    if (r.type == g::kEndStr || r.type == g::kEndLib || r.type == g::kBgnStr || IsElementOpener(r.type)) {
      // Must be cleared first, or StructureRecord would send the record straight back here without
      // end.
      in_element_ = false;
      return StructureRecord(r);
    }
    return Outcome::kGo;
  }
  const Plan& plan = PlanOf(e_.kind);
  if (e_.step < plan.count) {
    const Step& st = plan.steps[e_.step];
    if (st.fixed) {
      if (r.type != st.until || !WellFormed(r)) {
        const std::string why = r.type != st.until
                                    ? platform::StrFormat("a %s record stands where %s belongs", g::RecordName(r.type).c_str(),
                                                          g::RecordName(st.until).c_str())
                                    : platform::StrFormat("invalid %s record in GDSII", g::RecordName(r.type).c_str());
        DropElement(r, why.c_str());
        // The record out of place was ENDEL itself, so there is no later one to wait for.
        if (r.type == g::kEndEl) in_element_ = false;
        return Outcome::kGo;
      }
      if (!Take(r)) return Outcome::kFail;
      ++e_.step;
      return Outcome::kGo;
    }
    if (r.type == g::kEndEl) {
      const std::string why = platform::StrFormat("ENDEL before its %s record", g::RecordName(st.until).c_str());
      DropElement(r, why.c_str());
      in_element_ = false;
      return Outcome::kGo;
    }
    // A foreign record in a free step costs only itself; the step goes on waiting for its closing
    // type.
    if (!(st.allowed & Bit(r.type))) {
      WrongType(r);
      return Outcome::kGo;
    }
    if (e_.seen & Bit(r.type)) {
      Duplicate(r);
      return Outcome::kGo;
    }
    // Without points nothing can be built, so a bad XY loses the element. A bad optional record
    // leaves its default, as a malformed WIDTH leaves 0.
    if (!WellFormed(r)) {
      if (r.type == g::kXy) DropElement(r, "its XY record is not a whole number of points");
      else Invalid(r);
      return Outcome::kGo;
    }
    if (!Take(r)) return Outcome::kFail;
    // Take may succeed and still drop the element, for example over its COLROW; the step then
    // stays where it is.
    if (r.type == st.until && !e_.dropped) ++e_.step;
    return Outcome::kGo;
  }
  switch (r.type) {
    case g::kEndEl:
      if (!WellFormed(r)) Invalid(r);
      else Dump(r);
      in_element_ = false;
      return FinishElement() ? Outcome::kGo : Outcome::kFail;
    case g::kPropAttr:
    case g::kPropValue:
      return Property(r) ? Outcome::kGo : Outcome::kFail;
    default:
      WrongType(r);
      return Outcome::kGo;
  }
}

// Finds the layer by number or adds a new one, so LAYER 17 without an entry becomes gds17. The
// datatype is considered later, when its record is taken.
bool CGdsWalker::LayerLookup(int number, uint64_t offset) {
  if (const int32_t known = by_number_[uint16_t(number)]; known >= 0) {
    e_.layer_index = known;
    return true;
  }
  if (table_.LayerCount() >= kMaxTableLayers) return Error(offset, "maximum number of layer is %d", kMaxLayers);
  const std::string name = "gds" + std::to_string(number);
  const std::string upper = platform::ToUpperAscii(name);
  const int index = table_.SetLayerEntry(name, upper, number, upper, true);
  if (index < 0) return Error(offset, "maximum number of layer is %d", kMaxLayers);
  // The index is updated along with the table, so later elements on this number find the layer and
  // the warning comes once.
  by_number_[uint16_t(number)] = index;
  // Into a default technology every layer is new: the run defines it there, so nothing is missing.
  if (!run_.Values().write_default_technology) Warn(offset, "%d layer isn't defined in technology", number);
  e_.layer_index = index;
  return true;
}

// Stores the value of a record whose form was already checked. False is returned for faults that
// end the read; a bad element is dropped and still returns true.
bool CGdsWalker::Take(const g::GdsRecord& r) {
  e_.seen |= Bit(r.type);
  switch (r.type) {
    case g::kLayer:
      // Read as unsigned, so numbers above 32767 stay positive and fit the 65536 places of
      // by_number_.
      e_.gds_layer = r.U16(0);
      Dump(r);
      if (Building()) return LayerLookup(e_.gds_layer, r.offset);
      return true;
    case g::kDatatype:
      e_.datatype = r.U16(0);
      Dump(r);
      if (Building() && !by_pair_.empty()) {
        // Replaces the layer found by number when the table has an entry for this exact pair. The
        // plan puts LAYER first, so gds_layer is already set.
        auto it = by_pair_.find((uint32_t(e_.gds_layer) << 16) | uint32_t(e_.datatype));
        if (it != by_pair_.end()) e_.layer_index = it->second;
      }
      return true;
    case g::kPlex:
      e_.group = (run_.Values().ignore_plex && run_.Values().kind == RunKind::kGdsiiToProject) ? 0 : r.I32(0);
      Dump(r);
      return true;
    case g::kSname: {
      if (!NameFits(r)) return false;
      const std::string mapped = MapGdsName(r.Text());
      Dump(r, mapped);
      e_.sname = GdsCellName(r.Text(), run_.Values().name_case);
      return true;
    }
    case g::kWidth: {
      Dump(r);
      int64_t w = r.I32(0);
      if (w < 0) {
        Warn(r.offset, "negetive width is ignored in GDSII");
        // The sign is dropped, so -200 becomes 200. INT32_MIN has no positive 32-bit counterpart
        // and becomes INT32_MAX.
        w = w == INT32_MIN ? INT32_MAX : -w;
      }
      e_.width = int32_t(w);
      return true;
    }
    case g::kXy: return TakePoints(r);
    case g::kPathType: e_.path_type = r.I16(0); Dump(r); return true;
    case g::kBgnExtn: e_.begin_ext = r.I32(0); Dump(r); return true;
    case g::kEndExtn: e_.end_ext = r.I32(0); Dump(r); return true;
    // Shares the datatype field, but without the lookup by pair: a text stays on the layer found
    // by its number.
    case g::kTextType: e_.datatype = r.U16(0); Dump(r); return true;
    case g::kPresentation: e_.justification = JustificationFromPresentation(r.U16(0)); Dump(r); return true;
    case g::kStrans: {
      const int s = r.U16(0);
      e_.strans = true;
      // The highest bit of STRANS asks for reflection about the x axis, applied before the
      // rotation.
      e_.reflection = (s & 0x8000) ? 1 : 0;
      Dump(r);
      if (s & 0x0004) Warn(r.offset, "absolute magnification is ignored in GDSII");
      if (s & 0x0002) Warn(r.offset, "absolute angle is ignored in GDSII");
      return true;
    }
    case g::kMag:
      if (e_.strans) e_.mag = r.Real8(0);
      else Warn(r.offset, "MAG without STRANS before it is ignored in GDSII");
      Dump(r);
      // When MAG was ignored, the default of 1.0 is still in place and passes.
      if (!std::isfinite(e_.mag) || e_.mag <= 0) DropElement(r, "its magnification is not positive");
      return true;
    case g::kAngle:
      if (e_.strans) e_.angle = r.Real8(0);
      else Warn(r.offset, "ANGLE without STRANS before it is ignored in GDSII");
      Dump(r);
      if (!std::isfinite(e_.angle)) DropElement(r, "its angle is not a number");
      return true;
    case g::kColRow: {
      // The counts are signed 16-bit values of 1 to 32767: -1 is not 65535 placements. The text dump
      // lists the raw values (unsigned) and imports nothing.
      const bool dump_only = use_ == Use::kDump || dump_ != nullptr;
      const int columns = dump_only ? r.U16(0) : r.I16(0), rows = dump_only ? r.U16(1) : r.I16(1);
      e_.columns = columns;
      e_.rows = rows;
      Dump(r);
      if (columns <= 0 || rows <= 0) {
        const std::string why = platform::StrFormat(
            "its COLROW of %d columns and %d rows in the %s structure is outside 1 to 32767", columns, rows,
            structure_name_.c_str());
        DropElement(r, why.c_str());
      }
      return true;
    }
    case g::kString: {
      const std::string_view raw = r.Text();
      const size_t feed = raw.find('\n');
      e_.text = Printable(raw.substr(0, feed));
      // Splits at line feeds: "A\nB\nC" leaves A in text and B and C in text_lines. A string
      // without a line feed gives npos and skips the loop.
      for (size_t at = feed; at != std::string_view::npos;) {
        const size_t next = raw.find('\n', at + 1);
        e_.text_lines.push_back(Printable(raw.substr(at + 1, next == std::string_view::npos ? next : next - at - 1)));
        at = next;
      }
      Dump(r, Printable(raw));
      return true;
    }
    case g::kBoxType:
      Dump(r);
      // The value is checked and not kept; boxes are built with datatype 0.
      if (r.I16(0) < 0 || r.I16(0) >= 256) Warn(r.offset, "BOXTYPE of %d not allowed", int(r.I16(0)));
      return true;
    case g::kNodeType:
      Dump(r);
      if (r.I16(0) < 0 || r.I16(0) >= 256) Warn(r.offset, "NODETYPE of %d isn't allowed", int(r.I16(0)));
      return true;
    default:
      Dump(r);
      return true;
  }
}

// Checks the number of points for the kind of element, then stores them scaled to nanometres. A
// wrong count ends the read, except for a three-point boundary, which draws a warning and is
// closed to four points below.
bool CGdsWalker::TakePoints(const g::GdsRecord& r) {
  const int n = int(r.Count64());
  switch (e_.kind) {
    case g::kPath:
      if (n < 2) return Error(r.offset, "PATH element must have a minimum of 2 coordinates (%d)", n);
      break;
    case g::kBoundary:
      if (n < 3) return Error(r.offset, "BOUNDARY element must have a minimum of 4 coordinates (%d)", n);
      if (n == 3) Warn(r.offset, "BOUNDARY element must have a minimum of 4 coordinates (%d)", n);
      break;
    case g::kText:
      if (n != 1) return Error(r.offset, "TEXT element must have 1 coordinates (%d)", n);
      break;
    case g::kSref:
      if (n != 1) return Error(r.offset, "SREF element must have 1 coordinates (%d)", n);
      break;
    case g::kAref:
      if (n != 3) return Error(r.offset, "AREF element must have 3 coordinates (%d)", n);
      break;
    case g::kNode:
      if (n < 1 || n > 50)
        return Error(r.offset, "NODE element must have a minimum of 1 and a maximum of 50 coordinates (%d)", n);
      break;
    case g::kBox:
      if (n < 5) return Error(r.offset, "BOX element must have 5 coordinates (%d)", n);
      break;
    default: break;
  }
  Dump(r);
  // A scan wants just names and links, so it stops after the count check and keeps no coordinates.
  if (use_ == Use::kScan) return true;
  std::vector<CPoint>& p = e_.points;
  p.resize(size_t(n));
  const bool unit = scale_ == 1.0;
  for (int i = 0; i < n; ++i) {
    const int32_t x = r.I32(2 * size_t(i)), y = r.I32(2 * size_t(i) + 1);
    if (unit) {
      p[size_t(i)] = {x, y};
      continue;
    }
    // Rounds the size and puts the sign back, so both sides of zero round alike: at a scale of
    // 0.1, 15 becomes 2 and -15 becomes -2.
    const double sx = std::round(std::fabs(x * scale_)) * (x < 0 ? -1 : 1);
    const double sy = std::round(std::fabs(y * scale_)) * (y < 0 ? -1 : 1);
    // Tested while still a double, as converting an out-of-range value to int32_t is undefined.
    if (sx < INT32_MIN || sx > INT32_MAX || sy < INT32_MIN || sy > INT32_MAX)
      return Error(r.offset, "the point (%d, %d) overflows once scaled by %g", x, y, scale_);
    p[size_t(i)] = {int32_t(sx), int32_t(sy)};
  }
  // Closes an open outline, so later code may find one point more than the record held.
  if ((e_.kind == g::kBoundary || e_.kind == g::kBox) && !(p.front() == p.back())) p.push_back(p.front());
  // A cell holds its objects within its plane: one outside it would be written and never open again.
  if (Building() && e_.kind != g::kNode && run_.Values().kind == RunKind::kGdsiiToProject) {
    for (const CPoint& q : p) {
      if (formats::cell_file::PointInPlane(q.x, q.y)) continue;
      const std::string why = platform::StrFormat(
          "its point (%d, %d) in the %s structure lies outside the cell's plane of %d to %d", q.x, q.y,
          structure_name_.c_str(), formats::cell_file::kPlaneMin, formats::cell_file::kPlaneMax);
      DropElement(r, why.c_str());
      break;
    }
  }
  if (dump_ && e_.kind == g::kAref) {
    ArrayElement a;
    a.transform = CTransform{e_.mag, e_.reflection, e_.angle, 0, 0};
    // Both counts are at least 1 here: the plan puts COLROW before XY, and a count of 0 drops the
    // element before its points are read.
    a.columns = e_.columns;
    a.rows = e_.rows;
    a.x1 = p[0].x, a.y1 = p[0].y, a.x2 = p[1].x, a.y2 = p[1].y, a.x3 = p[2].x, a.y3 = p[2].y;
    ArrayStepsFromPoints(&a);
    dump_->ArraySteps(a.column_step, a.row_step);
  }
  return true;
}

// Takes PROPATTR and PROPVALUE, which come in pairs after the element's plan is complete. Runs
// that do not build still check and dump them, but store nothing.
bool CGdsWalker::Property(const g::GdsRecord& r) {
  const bool kept = Building() && !e_.dropped && e_.kind != g::kNode;
  if (r.type == g::kPropAttr) {
    if (!WellFormed(r)) {
      Invalid(r);
      return true;
    }
    Dump(r);
    e_.attribute = r.I16(0);
    e_.have_attr = true;
    // A new attribute opens the way for one new value.
    e_.have_value = false;
    if (kept) {
      // Odd attribute numbers are only reported; the property is kept.
      if (e_.attribute < 1 || e_.attribute > 127) Warn(r.offset, "PROPATTR of %d not allowed", e_.attribute);
      if (e_.attribute != 100 && e_.attribute != 101 && e_.attribute != 104)
        Warn(r.offset, "attribute number %d isn't reserved for user string properties", e_.attribute);
    }
    return true;
  }
  if (!e_.have_attr) return Error(r.offset, "PROPATTR should be defined before PROPVALUE");
  if (e_.have_value) {
    Duplicate(r);
    return true;
  }
  if (!WellFormed(r)) {
    Invalid(r);
    return true;
  }
  // Values keep their blanks: the pin texts this writer and others write are blank-separated items.
  const std::string value = Printable(r.Text());
  Dump(r, value);
  e_.have_value = true;
  if (!kept) return true;
  PropertyRecord p;
  PropertyNameForAttribute(e_.attribute, &p.name);
  p.value = value;
  // The property takes the element's first point as its place; XY was read before any property, so
  // the points are there.
  if (!e_.points.empty()) p.x = e_.points[0].x, p.y = e_.points[0].y;
  const bool shape = e_.kind == g::kBoundary || e_.kind == g::kPath || e_.kind == g::kBox;
  if (e_.attribute == 101) {
    if (shape) {
      // Makes the shape a pin. The value is parsed when the element ends, and a second 101
      // property would replace it.
      e_.terminal = value;
      e_.is_pin = true;
      return true;
    }
    Warn(r.offset, "'101' PROPATTR of '%s' is ignored.", g::RecordName(e_.kind).c_str());
  } else if (shape && (e_.attribute == 100 || e_.attribute == 104)) {
    StripPropertyKey(&p, p.name);
  }
  e_.properties.push_back(std::move(p));
  return true;
}

namespace {}  // namespace

// Turns the collected values into an element of the open cell, or into a link in a scan. It
// returns true without building for dropped elements, nodes, empty texts and layers that are not
// wanted.
bool CGdsWalker::FinishElement() {
  if (e_.dropped) return true;
  const uint8_t k = e_.kind;
  if (use_ == Use::kScan) {
    if ((k == g::kSref || k == g::kAref) && hierarchy && current_entry_ >= 0) {
      // A structure may be placed before it is defined, so an unknown name gets an undefined entry
      // that StrName completes later. Names never defined stay that way.
      auto [h, added] = hierarchy->index.try_emplace(e_.sname, int32_t(hierarchy->entries.size()));
      if (added) hierarchy->entries.push_back({e_.sname, 0, false, {}});
      // Parent and child share one key: parent 3 with child 7 gives 3 * 2^32 + 7. Placing a cell a
      // thousand times thus leaves a single child in the list.
      const uint64_t key = (uint64_t(uint32_t(current_entry_)) << 32) | uint32_t(h->second);
      if (links_.insert(key).second) hierarchy->entries[size_t(current_entry_)].children.push_back(h->second);
    }
    return true;
  }
  // Counted as the cell report counts them, built only when the run builds and the layer is wanted.
  switch (k) {
    case g::kBoundary: ++counters_.boundaries; break;
    case g::kBox: ++counters_.boxes; break;
    case g::kPath: ++counters_.paths; break;
    case g::kText: ++counters_.texts; break;
    case g::kSref: ++counters_.instances; break;
    case g::kAref: ++counters_.arrays; break;
    default: break;
  }
  // A dump ends here, after the counts that its statistics need.
  if (!Building() || k == g::kNode || !cell_) return true;
  const bool layered = k == g::kBoundary || k == g::kBox || k == g::kPath || k == g::kText;
  if (layered && (e_.layer_index < 0 || !table_.At(e_.layer_index).selected)) return true;
  // Moves the properties out of e_, so it can be used once per element.
  auto props = [&](ElementBase* el) {
    el->group = e_.group;
    for (PropertyRecord& p : e_.properties) el->AddProperty(std::move(p));
  };
  const CPoint* pts = e_.points.data();
  const int32_t n = int32_t(e_.points.size());
  bool added = true;
  // Tested first, as a pin must not be turned into a plain box or boundary.
  if ((k == g::kBoundary || k == g::kBox) && e_.is_pin) {
    const PinProperties pp = ParsePinProperties(e_.terminal);
    PinElement* pin = db_.MakePin(pp.name, pts, n);
    if (!pin) return Error(e_.offset, "memory problem");
    pin->direction = pp.direction;
    pin->access = pp.access;
    pin->datatype = int16_t(k == g::kBox ? 0 : e_.datatype);
    props(pin);
    added = db_.AddPin(cell_, pin, e_.layer_index);
  } else if ((k == g::kBoundary || k == g::kBox) && e_.group == 0 && e_.properties.empty() &&
             BoxRecord::FromPoints(pts, n, &box_)) {
    // Nearly every element of a large stream: kept as a compact box.
    box_.datatype = int16_t(k == g::kBox ? 0 : e_.datatype);
    LayerLists* lists = CellLists(e_.layer_index);
    if (!lists) return Error(e_.offset, "the layer of an element is out of range");
    if (!db_.AddBox(lists, box_)) return Error(e_.offset, "memory problem");
  } else if (k == g::kBoundary || k == g::kBox) {
    BoundaryElement* b = db_.MakeBoundary(pts, n);
    if (!b) return Error(e_.offset, "memory problem");
    b->datatype = int16_t(k == g::kBox ? 0 : e_.datatype);
    props(b);
    added = db_.AddBoundary(cell_, b, e_.layer_index);
  } else if (k == g::kPath) {
    // Lengths are cut toward zero and clamped, unlike coordinates, which are rounded: at a scale
    // of 0.1, 15 becomes 1 here.
    auto scaled = [&](int32_t v) {
      const double s = std::trunc(double(v) * scale_);
      return int32_t(s < INT32_MIN ? INT32_MIN : s > INT32_MAX ? INT32_MAX : s);
    };
    // The outline lies within the width and the longer extension of the centre line: one reaching past
    // the plane of coordinates would wrap around it.
    int64_t margin = int64_t(scaled(e_.width)) + std::max(std::abs(int64_t(scaled(e_.begin_ext))),
                                                          std::abs(int64_t(scaled(e_.end_ext))));
    for (const CPoint& p : e_.points) {
      const int64_t reach = std::max(std::abs(int64_t(p.x)), std::abs(int64_t(p.y))) + margin;
      if (reach <= INT32_MAX) continue;
      Warn(e_.offset, "the PATH element at byte %llu is dropped: its width of %d reaches beyond the database's plane",
           (unsigned long long)e_.offset, int(e_.width));
      return true;
    }
    bool outline_failed = false;
    PathElement* path = db_.MakePath(e_.path_type, scaled(e_.begin_ext), scaled(e_.end_ext), scaled(e_.width), pts, n,
                                     nullptr, -1, &outline_failed);
    if (!path) {
      // Tells a centre line that yields no outline, which costs this path alone, from a lack of
      // memory, which ends the read.
      if (!outline_failed) return Error(e_.offset, "memory problem");
      ReportPathOutlineFailure(run_, *cell_, table_, e_.layer_index, e_.points.front());
      At(e_.offset);
      return true;
    }
    path->datatype = int16_t(e_.datatype);
    if (e_.is_pin) {
      const PinProperties pp = ParsePinProperties(e_.terminal);
      PinElement* pin = db_.MakePin(pp.name, path->outline.Data(), path->outline.Count());
      // Freed only after MakePin has read the outline, which belongs to the path.
      db_.Free(path);
      if (!pin) return Error(e_.offset, "memory problem");
      pin->direction = pp.direction;
      pin->access = pp.access;
      pin->datatype = int16_t(e_.datatype);
      props(pin);
      added = db_.AddPin(cell_, pin, e_.layer_index);
    } else {
      props(path);
      added = db_.AddPath(cell_, path, e_.layer_index);
    }
  } else if (k == g::kText) {
    // A text whose first line is empty is counted but not built, even when further lines follow.
    if (e_.text.empty()) return true;
    const CTransform t{e_.mag, e_.reflection, e_.angle, pts[0].x, pts[0].y};
    // Lines after line feeds become the text's further lines.
    TextElement* text = db_.MakeText(t, pts[0].x, pts[0].y, e_.text);
    if (!text) return Error(e_.offset, "memory problem");
    for (std::string& line : e_.text_lines) text->strings.push_back(std::move(line));
    text->datatype = int16_t(e_.datatype);
    text->justification = e_.justification;
    // Take has made the width non-negative, so just the upper end needs a clamp.
    const double w = std::trunc(double(e_.width) * scale_);
    text->width = int32_t(w > INT32_MAX ? INT32_MAX : w);
    for (PropertyRecord& p : e_.properties) text->AddProperty(std::move(p));
    added = db_.AddText(cell_, text, e_.layer_index);
  } else if (k == g::kSref) {
    const CTransform t{e_.mag, e_.reflection, e_.angle, pts[0].x, pts[0].y};
    InstanceElement* in = db_.MakeInstance(e_.sname, -1, t);
    if (!in) return Error(e_.offset, "memory problem");
    props(in);
    added = db_.AddInstance(cell_, in);
  } else if (k == g::kAref) {
    // Reports its own failures, so the test of `added` below is not needed for it.
    return BuildArray();
  }
  if (!added) return Error(e_.offset, "the layer of an element is out of range");
  return true;
}

// Builds an AREF from its three points: the origin, the origin moved by all columns, and the
// origin moved by all rows.
bool CGdsWalker::BuildArray() {
  const CPoint* p = e_.points.data();
  const CTransform t{e_.mag, e_.reflection, e_.angle, p[0].x, p[0].y};
  ArrayElement* a = db_.MakeArray(e_.sname, t, e_.columns, e_.rows, 0, 0, p[0].x, p[0].y, p[1].x, p[1].y, p[2].x,
                                  p[2].y, true);
  if (!a) return Error(e_.offset, "memory problem");
  // The lattice with the placement undone must follow the cell's axes; a skewed one (KLayout writes
  // them) becomes single instances at its lattice points.
  const double r = e_.reflection ? -1.0 : 1.0;
  const double rad = e_.angle * M_PI / 180.0;
  const double c = std::cos(rad), s = std::sin(rad);
  // Undoes rotation, reflection and magnification, in that order. With an angle of 90 and a
  // magnification of 1, a column vector of (0, 1000) comes back as (1000, 0), which lies along the
  // cell's x axis.
  auto undo = [&](double dx, double dy, double* ux, double* uy) {
    *ux = (dx * c + dy * s) / e_.mag;
    *uy = r * (-dx * s + dy * c) / e_.mag;
  };
  double cx, cy, rx, ry;
  undo(double(p[1].x) - p[0].x, double(p[1].y) - p[0].y, &cx, &cy);
  undo(double(p[2].x) - p[0].x, double(p[2].y) - p[0].y, &rx, &ry);
  // Allows a deviation of 1 unit plus a billionth of the length, because the points were rounded
  // to whole numbers. Columns 3000 long may be off by 1 sideways, but not by 5.
  const bool skewed = std::fabs(cy) > 1.0 + 1e-9 * std::fabs(cx) || std::fabs(rx) > 1.0 + 1e-9 * std::fabs(ry);
  if (!skewed) {
    for (PropertyRecord& pr : e_.properties) a->AddProperty(std::move(pr));
    a->group = e_.group;
    if (!db_.AddArray(cell_, a)) return Error(e_.offset, "memory problem");
    return true;
  }
  // The array is not used for a skewed lattice, so it goes back before the single instances are
  // made.
  db_.Free(a);
  const int64_t count = int64_t(e_.columns) * e_.rows;
  // Bounds the memory that a single record can ask for, as each lattice point becomes an instance
  // of its own.
  if (count > 1000000)
    return Error(e_.offset, "the skewed AREF of %s has %lld elements, more than 1,000,000", e_.sname.c_str(),
                 (long long)count);
  Warn(e_.offset, "the AREF of %s is skewed and is placed as %lld single instances", e_.sname.c_str(),
       (long long)count);
  // The second point lies past the last column, so the span is divided by the number of columns
  // and not by one less: 3000 over 3 columns is a step of 1000.
  const double colx = (double(p[1].x) - p[0].x) / e_.columns, coly = (double(p[1].y) - p[0].y) / e_.columns;
  const double rowx = (double(p[2].x) - p[0].x) / e_.rows, rowy = (double(p[2].y) - p[0].y) / e_.rows;
  for (int i = 0; i < e_.columns; ++i) {
    for (int j = 0; j < e_.rows; ++j) {
      CTransform ti = t;
      // Worked out from the origin for each instance, so that rounding errors do not add up: 1000
      // over 3 columns gives 0, 333 and 667.
      ti.x = RoundHalfAway(p[0].x + i * colx + j * rowx);
      ti.y = RoundHalfAway(p[0].y + i * coly + j * rowy);
      InstanceElement* in = db_.MakeInstance(e_.sname, -1, ti);
      if (!in) return Error(e_.offset, "memory problem");
      in->group = e_.group;
      if (!db_.AddInstance(cell_, in)) return Error(e_.offset, "memory problem");
    }
  }
  return true;
}

// Reads one structure into a cell the caller owns. The position lies after BGNSTR, so the state
// that record would have set is set here by hand.
bool CGdsWalker::ReadCellAt(uint64_t position, CellRecord* cell, const std::string& name) {
  if (!reader_->Seek(position)) return Error(position, "%s", reader_->Error().c_str());
  in_structure_ = true;
  have_strname_ = false;
  in_element_ = false;
  str_seen_ = Bit(g::kBgnStr);
  cell_ = cell;
  // StrName compares the name it finds with this one, so an offset that no longer fits the stream
  // is noticed before elements are added.
  expected_name_ = name;
  counters_ = ElementCounters();
  lib_seen_ |= Bit(g::kUnits);
  g::GdsRecord r;
  for (;;) {
    if (!Next(&r)) return false;
    switch (StructureRecord(r)) {
      case Outcome::kGo: break;
      case Outcome::kEndStr: return true;
      case Outcome::kEndLib: case Outcome::kFail: return false;
    }
  }
}

// Names each instance and array uses that no cell of the chain has, each once.
void WarnUndefinedReferences(CRunContext& run, const CCellDatabase& db) {
  const LibraryRecord* project = db.Project();
  if (!project) return;
  std::unordered_set<std::string> warned;
  auto check = [&](const std::string& name) {
    // The insert runs only for names that were not found, so `warned` stays small.
    if (!db.FindCell(name) && warned.insert(name).second)
      run.RunLogWarning("the %s cell is referenced but not defined in GDSII", name.c_str());
  };
  for (const auto& cell : project->cells) {
    for (const InstanceElement* in = cell->instances; in; in = in->next) check(in->cell_name);
    for (const ArrayElement* a = cell->arrays; a; a = a->next) check(a->cell_name);
  }
}

}  // namespace

namespace {

// The part shared by reading from a file and from memory: the walk, and for an import the checks
// and bounding boxes that need all cells present.
bool ReadWith(CGdsWalker& walker, CRunContext& run, CCellDatabase& db, CLayerTable& table, const std::string& path,
              CGdsTextDump* dump) {
  run.RunLogMessage("%s", "");
  run.RunLogMessage("++ Read Gds file (%s).", path.c_str());
  if (!walker.ReadWhole()) {
    run.RunLogError("fail to read the GDSII file");
    // Flushed on failure too, so the records listed before the error are passed on.
    if (dump) dump->Flush();
    return false;
  }
  // A dump has built no cells, so there is nothing to check or measure.
  if (dump) return dump->Flush();
  // Done after the whole stream, since a structure may be placed before it is defined.
  WarnUndefinedReferences(run, db);
  run.RunLogMessage("%s", "");
  run.RunLogMessage("++ Calculate the bounding box of cells");
  if (!ComputeBoundingBoxes(run, db, true)) return false;
  db.NumberElements(table.LayerCount());
  return true;
}

}  // namespace

bool ReadGdsFile(CRunContext& run, CCellDatabase& db, CLayerTable& table, const std::string& path,
                 CGdsTextDump* dump) {
  CGdsWalker walker(run, db, table, path, dump ? Use::kDump : Use::kBuild, dump);
  return walker.Open() && ReadWith(walker, run, db, table, path, dump);
}

bool ReadGdsBytes(CRunContext& run, CCellDatabase& db, CLayerTable& table, const uint8_t* data, size_t size,
                  const std::string& name, CGdsTextDump* dump) {
  CGdsWalker walker(run, db, table, name, dump ? Use::kDump : Use::kBuild, dump);
  walker.OpenMemory(data, size);
  return ReadWith(walker, run, db, table, name, dump);
}

// The first of two passes. Cells are added to the project empty, and the entries get the offsets
// and links that ReadCellsByHierarchy needs. The scale is written only on success.
bool ReadGdsHierarchy(CRunContext& run, CCellDatabase& db, CLayerTable& table, const std::string& path,
                      GdsHierarchy* hierarchy, double* scale) {
  hierarchy->Clear();
  CGdsWalker walker(run, db, table, path, Use::kScan, nullptr);
  walker.hierarchy = hierarchy;
  if (!walker.Open()) return false;
  run.RunLogMessage("%s", "");
  run.RunLogMessage("++ Read Gds file (%s).", path.c_str());
  if (!walker.ReadWhole()) {
    run.RunLogError("fail to read the GDSII file");
    return false;
  }
  *scale = walker.Scale();
  return true;
}

// Walks the links depth first with its own stack, so a deep hierarchy cannot exhaust the call
// stack. If TOP places A and B, and A places B, the order is B, A, TOP. Since a cell's elements
// are released before the next is read, one cell's elements at a time are held.
bool ReadCellsByHierarchy(CRunContext& run, CCellDatabase& db, CLayerTable& table, const std::string& path,
                          const GdsHierarchy& h, double scale, GdsCellSink write_cell, void* context) {
  CGdsWalker walker(run, db, table, path, Use::kCell, nullptr);
  if (!walker.Open()) return false;
  walker.SetScale(scale);
  const size_t n = h.entries.size();
  std::vector<uint8_t> state(n, 0);  // 0 waiting, 1 on the stack, 2 converted
  std::vector<uint8_t> warned(n, 0);
  struct Frame {
    int32_t entry;
    size_t child;
  };
  std::vector<Frame> stack;
  for (size_t root = 0; root < n; ++root) {
    // Skips cells already converted below an earlier root, and names that have no structure to
    // read.
    if (state[root] || !h.entries[root].defined) continue;
    stack.push_back({int32_t(root), 0});
    state[root] = 1;
    while (!stack.empty()) {
      Frame& f = stack.back();
      const GdsHierarchy::Entry& e = h.entries[size_t(f.entry)];
      if (f.child < e.children.size()) {
        // The child index moves on before the push below, which may relocate the stack and leave f
        // pointing at old memory; f is not used again in that round.
        const int32_t c = e.children[f.child++];
        const GdsHierarchy::Entry& ce = h.entries[size_t(c)];
        if (!ce.defined) {
          // An undefined cell may be placed by many parents, but is reported once.
          if (!warned[size_t(c)]) {
            warned[size_t(c)] = 1;
            run.RunLogWarning("the %s cell is referenced but not defined in GDSII", ce.name.c_str());
          }
          continue;
        }
        // A child still on the stack is one of its own ancestors, or the cell itself. Such a loop
        // has no order with children first, so the read stops.
        if (state[size_t(c)] == 1) {
          run.RunLogError("the %s cell places itself through its instances", ce.name.c_str());
          return false;
        }
        if (state[size_t(c)] == 0) {
          state[size_t(c)] = 1;
          stack.push_back({c, 0});
        }
        continue;
      }
      // All children are done, so the cell that the scan left empty in the project can be filled.
      CellRecord* cell = db.FindProjectCell(e.name);
      if (!cell) {
        run.RunLogError("the %s cell of the GDSII file is missing from the project", e.name.c_str());
        return false;
      }
      if (!walker.ReadCellAt(e.position, cell, e.name)) {
        run.RunLogError("fail to read the GDSII file");
        return false;
      }
      // Needs the boxes of the cells this one places, which the order has already provided.
      if (!ComputeCellBox(run, db, cell, true)) return false;
      // A cell that is not selected is still read and measured, as its parents need its box; only
      // the writing is left out.
      if (cell->selected && write_cell && !write_cell(context, run, db, table, cell)) return false;
      // Must follow write_cell, which works on these elements.
      db.ReleaseCellElements(cell);
      state[size_t(f.entry)] = 2;
      stack.pop_back();
    }
  }
  return true;
}

}  // namespace converter
