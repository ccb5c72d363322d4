#pragma once
// The net and device shape files the extractor writes beside its netlist and the layout editor reads:
// "netshape.1" with the outline polygons of every net, "devshape.1" with every device and subcircuit
// instance (name, terminals, parameters, outline polygons). Both are big-endian token streams: 16-bit
// tokens, 32-bit integers, strings as a 16-bit length that counts the terminating zero followed by the
// bytes with the zero (length 0 and no bytes for an empty text). A file is token 1, token 2, the version
// 2500, token 42, the records, token 255.
//
// The writers append items to a byte string; the readers check every count, length and point list
// against what remains and against their limits, and fail on a file that ends before token 255.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// False with `error` naming the byte offset of the first fault.
bool ReadNetShapeFile(std::string_view bytes, std::vector<NetShapeRecord>* records, std::string* error,
                      const ReadLimits& limits = {});
bool ReadDeviceShapeFile(std::string_view bytes, std::vector<DeviceShapeRecord>* records, std::string* error,
                         const ReadLimits& limits = {});

}  // namespace formats::shape_files
