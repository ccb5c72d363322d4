#pragma once
// The cell file "layout.1": a big-endian stream of records, each a 16-bit tag and a payload fixed by the
// tag. This codec is the one reader and writer of the record grammar for every program of the suite; the
// programs differ only in what they accept, which the options below switch. The reader parses records
// into plain structures and hands each element to a sink, so no program pays for a model it does not
// keep; the writer writes the structures back in one pass, patching the two section boxes in place.
//
// Strings are a 16-bit length counting a terminating NUL, then the bytes. The reader takes the text up to
// the first NUL (all bytes when there is none) and refuses a length below 1. Every count and length is
// checked against the bytes left before it is used; an array record with a column or row count below 1
// fails the read in every preset.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/big_endian.h"

namespace formats::cell_file {

enum Tag : uint16_t {
  kTagFileStart = 1, kTagHeaderStart = 2, kTagVersion = 3, kTagBox = 4, kTagProperty = 5, kTagBodyStart = 6,
  kTagBoundary = 7, kTagPath = 8, kTagInstance = 9, kTagArray = 10, kTagLabel = 11,
  kTagPropName = 12, kTagPropValue = 13, kTagPropPosition = 14, kTagPropOrientation = 15, kTagPropSize = 16,
  kTagPropDisplay = 17, kTagDatatype = 18, kTagGroup = 19, kTagLayer = 20, kTagPoints = 21,
  kTagOutline = 22, kTagWidth = 23, kTagPathType = 24, kTagExtensions = 25, kTagCellName = 26,
  kTagTransform = 27, kTagArrayShape = 28, kTagOrigin = 29, kTagJustification = 30, kTagText = 31,
  kTagFont = 32, kTagTextWidth = 33, kTagTextType = 34,
  kTagBoundaryEnd = 35, kTagPathEnd = 36, kTagInstanceEnd = 37, kTagArrayEnd = 38, kTagLabelEnd = 39,
  kTagPropertyEnd = 40, kTagBodyEnd = 41, kTagHeaderEnd = 42, kTagInstanceSection = 43,
  kTagLayerSection = 44, kTagPin = 45, kTagPinName = 46, kTagPinEnd = 47, kTagPinDirection = 52,
  kTagPinAccess = 53,
  kTagCircle = 80, kTagCircleEdges = 81, kTagCircleCentre = 82, kTagCircleRadii = 83,
  kTagCircleAngles = 84, kTagCircleEnd = 85,
  kTagEllipse = 96, kTagEllipseEdges = 97, kTagEllipseCentre = 98, kTagEllipseRadii = 99,
  kTagEllipseAngle = 100, kTagEllipseEnd = 101,
  kTagFileEnd = 255,
};

// The unit pair every writer of the suite writes: user units per database unit, metres per database unit.
inline constexpr double kUserUnit = 0.001;
inline constexpr double kMetreUnit = 1e-9;

struct Box {
  int32_t left = 0, bottom = 0, right = 0, top = 0;
  bool operator==(const Box&) const = default;
};

struct Point {
  int32_t x = 0, y = 0;
  bool operator==(const Point&) const = default;
};

struct Property {
  std::string name;
  int16_t kind = 48;  // 48..51
  std::string value;
  int32_t x = 0, y = 0;
  int32_t size = 1000;
  uint8_t orientation = 0;
  uint8_t display = 3;
  bool operator==(const Property&) const = default;
};

// Placement of labels and instances. Reflection is the byte of the file: 0 for +1, 1 (non-zero) for -1.
struct Transform {
  double magnification = 1.0;
  uint8_t reflection = 0;
  double angle = 0.0;  // degrees; integral in files below 3000
  int32_t x = 0, y = 0;
  bool operator==(const Transform&) const = default;
};

enum class ElementKind : uint8_t {
  kBoundary,  // 7: boxes and polygons
  kPath,      // 8
  kInstance,  // 9
  kArray,     // 10
  kLabel,     // 11
  kPin,       // 45
  kCircle,    // 80
  kEllipse,   // 96
};

// One object record. The reader reuses one Element for every record (clearing it), so the sink must copy
// what it keeps. Fields not used by a kind keep their defaults.
struct Element {
  ElementKind kind = ElementKind::kBoundary;
  int32_t id = 0;  // 0 in files of release 2000
  Box box;
  // Boundary, circle, ellipse and pin vertices (closed after reading); path centre line.
  std::vector<Point> points;
  // Path.
  std::vector<Point> outline;
  int32_t width = 0;
  bool has_path_type = false;
  uint8_t path_type = 0;
  bool has_extensions = false;
  int32_t begin_extension = 0, end_extension = 0;
  // Label and instance.
  Point origin;  // label origin (tag 29)
  Transform transform;
  bool has_justification = false;
  uint8_t justification = 0;
  std::vector<std::string> texts;  // the 31 strings in file order
  bool has_font = false;
  std::string font;  // 32
  bool has_text_width = false;
  int32_t text_width = 0;  // 33
  bool has_text_type = false;
  uint8_t text_type = 0;  // 34
  std::string cell_name;
  int32_t columns = 1, rows = 1, column_spacing = 0, row_spacing = 0;
  // Circle (81..84) and ellipse (97..100); the has_ flags say which records were met.
  bool has_edges = false, has_centre = false, has_radii = false, has_angles = false;
  int32_t edge_count = 0;
  Point centre;
  int32_t radius1 = 0, radius2 = 0;
  double angle1 = 0.0, angle2 = 0.0;  // circle: start and end; ellipse: rotation in angle1
  // Pin.
  std::string pin_name;
  uint8_t direction = 0, access = 0;  // from release 4000 files
  Point location;                     // the two integers after the vertex list (other releases)
  // Common optional records.
  bool has_datatype = false;
  int16_t datatype = 0;
  std::vector<Property> properties;  // in file order
  bool has_group = false;
  int32_t group = 0;  // the raw 19 value
  // Set by the reader when a polygon has too few vertices and the options drop it; the sink decides.
  bool dropped = false;
  // The record's box as stored was not in order (before the options' treatment).
  bool box_inverted = false;

  void Clear();
};

struct Header {
  int32_t version = 5000;
  bool has_units = false;
  double user_unit = kUserUnit, metre_unit = kMetreUnit;
  Box box;
  std::vector<Property> properties;  // in file order
  // The box as stored had left > right or bottom > top (before the options' treatment); the empty-box
  // pattern (INT32_MAX twice, INT32_MIN twice) of an emptied cell is told apart.
  bool box_inverted = false;
  bool box_empty_pattern = false;
};

enum class InvertedBoxMode : uint8_t {
  kNormalise,  // swap the corners into order
  kZero,       // all four 0
  kEmpty,      // left = bottom = INT32_MAX, right = top = INT32_MIN
};

enum class ShortPolygonMode : uint8_t { kAccept, kDrop, kFail };

// What a reader accepts. The three presets are the suite's three readers.
struct ReadOptions {
  InvertedBoxMode inverted_box = InvertedBoxMode::kNormalise;
  // Header followed directly by tag 255 is an empty cell (else the body is required).
  bool allow_missing_body = false;
  // Records 43 and 44 refused in files of release 2500 and below.
  bool section_boxes_need_3000 = false;
  // Records 80 and 96 refused in files of release 2500 and below.
  bool circles_need_3000 = false;
  // Pin records (45) are parsed; when false they fail the read.
  bool accept_pins = true;
  // Point lists with a count below 1 fail (else they read as empty lists).
  bool refuse_empty_lists = true;
  // Path outline closed like polygons.
  bool close_path_outline = true;
  // Polygons (boundary, circle, ellipse, pin) with fewer closed vertices than `min_polygon_points`.
  ShortPolygonMode short_polygon = ShortPolygonMode::kAccept;
  int min_polygon_points = 4;
  // Negative magnification, datatype, text width, path width and out-of-range property bytes fail.
  bool refuse_negative_values = false;
  bool refuse_negative_path_width = true;
  // A layer name's length must equal its text up to the first NUL plus one.
  bool strict_layer_name = true;
  // Files whose unit pair is not (0.001, 1e-9) fail.
  bool require_standard_units = true;
  // Paths whose centre line has fewer than 2 vertices or whose outline fewer than 3 are marked dropped.
  bool drop_short_paths = false;

  static ReadOptions Editor();
  static ReadOptions Converter();
  static ReadOptions Engine();
  // The release translator's reader: the converter's, and short paths dropped as short polygons are.
  static ReadOptions Release();
};

// Receives the file's content in file order. Any false answer ends the read as a failure; the sink's
// own message (if any) stands.
class CReadSink {
 public:
  virtual ~CReadSink() = default;
  virtual bool OnHeader(const Header& header) = 0;
  // Tags 43 and 44 with their box.
  virtual bool OnSectionBox(uint16_t tag, const Box& box) { (void)tag; (void)box; return true; }
  virtual bool OnLayer(std::string_view name) = 0;
  virtual bool OnElement(Element& element) = 0;
  // Asked after every answer above: true ends the read there, with success (a scan that has what it
  // needs reads no further).
  virtual bool Finished() const { return false; }
};

// The name edits of a copy pass: asked for each layer record's name (tag 20) and each instance's placed
// cell name (tag 26); true with `replacement` set writes that name and its new length word instead.
class CCopyEdit {
 public:
  virtual ~CCopyEdit() = default;
  virtual bool Replace(uint16_t tag, std::string_view name, std::string* replacement) = 0;
};

struct ReadResult {
  bool ok = false;
  std::string error;  // what failed and at which byte offset
  size_t offset = 0;
  bool ended_early = false;  // the sink finished the read
  uint64_t bytes_read = 0;   // taken from the source
  // On a failure, the record being read: kTagVersion (the version and the unit pair), kTagProperty (a
  // header property), kTagHeaderStart (the rest of the header), an object's or a layer's introducing tag
  // (7 to 11, 20, 43, 44, 45, 80, 96), kTagBodyStart (between the body's records), 0 (the file frame).
  uint16_t record_tag = 0;
  bool in_body = false;  // the failure lies after the body start
};

ReadResult ReadCellFile(const uint8_t* data, size_t size, const ReadOptions& options, CReadSink* sink);
// The same over a source read in blocks of `block` bytes (a few kilobytes: a scan that ends early reads
// little of a large file).
inline constexpr size_t kReadBlock = 4096;
ReadResult ReadCellFile(CByteSource* source, const ReadOptions& options, CReadSink* sink,
                        size_t block = kReadBlock);
// A copy pass: every byte read is written to `out` unchanged, except the names `edit` replaces. The
// sink sees the records as in a read (it may not end the read early: the copy must be whole).
ReadResult CopyCellFile(CByteSource* source, const ReadOptions& options, CReadSink* sink, CByteSink* out,
                        CCopyEdit* edit, size_t block = kReadBlock);

// What the writer writes. Release 2500 writes angles as rounded int32 (halves away from zero).
struct WriteOptions {
  int32_t version = 5000;
  // The converter writes 33 and 34 after a label's group record when the element has them; the editor
  // never sets them.
  bool write_label_extras = true;
  // The limits of formats/cell_file_limits.h are checked before anything is written. Only fixtures that
  // stand for files of other programs (beyond the limits) turn this off; no program of the suite does.
  bool check_limits = true;

  // The release translator's writer: `version`, labels without 33 and 34.
  static WriteOptions Release(int32_t version) { return WriteOptions{version, false}; }
};

// Writes a cell file record by record: Begin, optional sections with their layers and elements, End.
// Every writer checks its structure (point lists present, reflection byte 0 or 1) and the limits of
// formats/cell_file_limits.h before anything of the object is written, and fails on the first fault;
// Error() then says what, naming the object and the limit. Sink failures (a full disk) are reported by End.
class CCellFileWriter {
 public:
  CCellFileWriter(CByteSink* sink, const WriteOptions& options);

  bool Begin(const Box& box, const std::vector<Property>& properties);
  // Writes tag 43 or 44 and a zero box to be patched by EndSection.
  void BeginSection(uint16_t tag);
  void EndSection(const Box& box);
  // False (with Error() set) on a name the readers refuse or on more layers than a cell can name.
  bool Layer(std::string_view name);
  bool WriteElement(const Element& element);
  bool End();

  const std::string& Error() const { return error_; }
  uint64_t Position() const { return out_.Position(); }

 private:
  bool Fail(std::string text);
  void String(std::string_view text);
  void BoxRecord(const Box& box);
  void PointList(uint16_t tag, const std::vector<Point>& points);
  void TransformRecord(const Transform& t);
  void PropertyRecord(const Property& p);

  CBigEndianOutput out_;
  WriteOptions options_;
  uint64_t section_at_ = 0;
  int layers_ = 0;
  std::string error_;
};

// Whole-file convenience used by tests and small tools: a header and elements grouped by layer (the
// layer name "" before instances, which belong to no layer).
struct CellFileModel {
  Header header;
  struct LayerGroup {
    std::string name;
    std::vector<Element> elements;
  };
  std::vector<Element> instances;  // written after tag 43
  std::vector<LayerGroup> layers;  // written after tag 44
  bool operator==(const CellFileModel&) const;
};

ReadResult ReadCellFileModel(const uint8_t* data, size_t size, const ReadOptions& options, CellFileModel* model);
// Writes the model; the section boxes are the unions of the element boxes (tag 44 always when there is a
// layer group, tag 43 only with instances). False with `error` set on a structural fault.
bool WriteCellFileModel(const CellFileModel& model, const WriteOptions& options, std::string* bytes,
                        std::string* error);

bool operator==(const Element& a, const Element& b);

}  // namespace formats::cell_file
