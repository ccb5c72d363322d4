#pragma once
// The net and device shape files the extractor writes beside its netlist and the layout editor reads:
// "netshape.1" with the outline polygons of every net, "devshape.1" with every device and subcircuit
// instance (name, terminals, parameters, outline polygons). Both are big-endian token streams: 16-bit
// tokens, 32-bit integers, strings as a 16-bit length that counts the terminating zero followed by the
// bytes with the zero (length 0 and no bytes for an empty text). A file is token 1, token 2, the version
// 2500, token 42, the records, token 255.
//
// The writers append items to a byte string; the readers check every count, length and point list
// against what remains and against their limits, and fail on a file that ends before token 255. The
// stream reader takes a file in blocks, record by record, so callers keep only what they need.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formats/big_endian.h"

namespace formats::shape_files {

inline constexpr char kNetShapeFileName[] = "netshape.1";
inline constexpr char kDeviceShapeFileName[] = "devshape.1";
// The extractor's netlist; readers look it up without regard to case.
inline constexpr char kNetlistFileName[] = "EXTRACT.1";
inline constexpr int32_t kFormatVersion = 2500;
// A string holds at most this many bytes before its terminating zero.
inline constexpr size_t kMaxStringText = 65534;

enum Token : uint16_t {
  kFileBegin = 1,
  kHeaderBegin = 2,
  kHeaderEnd = 42,
  kFileEnd = 255,
  // The property sub-record: begin, name, value, two integers, the optional byte and integer items, end.
  kPropertyBegin = 5,
  kPropertyName = 12,
  kPropertyValue = 13,
  kPropertyInts = 14,
  kPropertyByte = 15,
  kPropertyInt = 16,
  kPropertyFlag = 17,
  kPropertyEnd = 40,
  kNetBegin = 0x0100,
  kNetEnd = 0x0200,
  kDeviceBegin = 0x0300,
  kDeviceEnd = 0x0400,
  kShapeBegin = 0x0500,
  kShapeEnd = 0x0600,
  kGeometryBegin = 0x0700,
  kGeometryEnd = 0x0800,
  kReferencePoint = 0x0900,
  kNetTail = 0x0A00,
  kTerminalsBegin = 0x0B00,
  kTerminalsEnd = 0x0C00,
  kParameterBegin = 0x0D00,
  kParameterEnd = 0x0E00,
  kKindTransistor = 0x2000,  // MOS, LDD, bipolar
  kKindCapacitor = 0x2200,
  kKindDiode = 0x2300,
  kKindResistor = 0x2400,    // resistor, box element, subcircuit instance
};

struct ShapePoint {
  int32_t x = 0, y = 0;
  bool operator==(const ShapePoint&) const = default;
};
using ShapePolygon = std::vector<ShapePoint>;  // closed: the last point repeats the first

struct NetShapeRecord {
  std::string number;  // decimal, 1, 2, ... within one net step
  std::string name;    // the net's name, ":" and the cell's when the cell is not the top cell
  int32_t node = 0;
  ShapePoint reference;
  std::vector<ShapePolygon> shapes;
};

struct DeviceShapeRecord {
  std::string number;  // the run's device sequence number, decimal
  uint16_t kind = kKindTransistor;
  std::string name;    // card letter and number, ":" and the cell's when not the top cell
  std::string model;
  std::vector<int32_t> terminals;
  std::vector<std::pair<std::string, std::string>> parameters;
  std::vector<ShapePolygon> shapes;
};

// Item writers.
void PutToken(std::string* out, uint16_t token);
void PutInt(std::string* out, int32_t value);
// False, writing nothing, for a text longer than kMaxStringText.
bool PutString(std::string* out, std::string_view text);
void PutFileHeader(std::string* out);
void PutFileEnd(std::string* out);
// Token 0x0500, the point count, the points, 0 attached strings, token 0x0600.
void PutShape(std::string* out, const ShapePolygon& points);
// A whole record. False when one of its strings is too long.
bool PutNetRecord(std::string* out, const NetShapeRecord& record);
bool PutDeviceRecord(std::string* out, const DeviceShapeRecord& record);
// The head of a device record up to its geometry begin token (its shapes and the end follow).
bool PutDeviceRecordHead(std::string* out, const DeviceShapeRecord& record);

struct ReadLimits {
  size_t max_string_bytes = 514;  // with the terminating zero
  size_t max_terminals = 100;
};

// Property sub-records (token 5, as in the cell file) may stand in the header and inside every record;
// their contents are skipped. A net record is its number, name and node, then connection blocks (token
// 0x0900: the reference point twice, geometry blocks, token 0x0A00) and properties up to token 0x0200;
// a device record its number, kind, name and model, then terminal, parameter and geometry blocks and
// properties in any order up to token 0x0400. Shapes may carry attached strings, which are skipped.
// Where the shapes of kept records go when a reader keeps them in its own form: each shape's points in
// file order, handed over once the whole shape is read.
class CShapeTarget {
 public:
  virtual ~CShapeTarget() = default;
  virtual void AddShape(const ShapePoint* points, size_t count) = 0;
};

class CShapeFileStream {
 public:
  enum class Status { kRecord, kEnd, kWrongVersion, kFailed };
  explicit CShapeFileStream(CBigEndianStream* in, const ReadLimits& limits = {}) : in_(in), limits_(limits) {}

  // With a target the shapes of kept records go to it, and the records' `shapes` stay empty.
  void SetShapeTarget(CShapeTarget* target) { target_ = target; }

  // Token 1, token 2, the version, properties, token 42. kWrongVersion (the version in *version) for
  // another version than 2500.
  Status ReadHeader(int32_t* version = nullptr);
  // The next record into `record` (replaced); kEnd at token 255. `keep`, asked once the record's name
  // is read, decides whether its shapes (and a device's terminals and parameters) are stored; a record
  // not kept is still read to its end.
  using KeepNet = std::function<bool(const NetShapeRecord&)>;
  using KeepDevice = std::function<bool(const DeviceShapeRecord&)>;
  Status NextNet(NetShapeRecord* record, const KeepNet& keep = {});
  Status NextDevice(DeviceShapeRecord* record, const KeepDevice& keep = {});
  // Whether the last record read was kept.
  bool Kept() const { return kept_; }
  // What failed and at which byte.
  const std::string& Error() const { return error_; }

 private:
  Status Fail(const char* what);
  bool Token(uint16_t* token);
  bool Int(int32_t* value);
  bool String(std::string* text);
  bool SkipProperty();
  bool Shapes(std::vector<ShapePolygon>* shapes);
  bool Shape(ShapePolygon* shape);

  CBigEndianStream* in_;
  CShapeTarget* target_ = nullptr;
  ShapePolygon points_;  // a shape on its way to the target
  ReadLimits limits_;
  std::string error_;
  std::string scratch_;
  uint64_t at_ = 0;
  bool kept_ = true;
  bool failed_ = false;
};

// False with `error` naming the byte offset of the first fault.
bool ReadNetShapeFile(std::string_view bytes, std::vector<NetShapeRecord>* records, std::string* error,
                      const ReadLimits& limits = {});
bool ReadDeviceShapeFile(std::string_view bytes, std::vector<DeviceShapeRecord>* records, std::string* error,
                         const ReadLimits& limits = {});

// A property sub-record (token 5 to token 40) as the cell file writes it, for tests and writers that
// attach properties: name, kind, value, two integers, no further items.
void PutProperty(std::string* out, std::string_view name, uint16_t kind, std::string_view value);

}  // namespace formats::shape_files
