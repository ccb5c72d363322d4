#include "formats/shape_files.h"

#include "formats/big_endian.h"

namespace formats::shape_files {
namespace {

void Put16(std::string* out, uint16_t v) {
  out->push_back(static_cast<char>(v >> 8));
  out->push_back(static_cast<char>(v & 0xFF));
}

class CReader {
 public:
  CReader(std::string_view bytes, const ReadLimits& limits, std::string* error)
      : in_(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), limits_(limits), error_(error) {}

  bool Fail(const char* what) {
    if (error_ && error_->empty()) *error_ = std::string(what) + " at byte " + std::to_string(at_);
    in_.Fail();
    return false;
  }
  bool Token(uint16_t* token) {
    at_ = in_.Position();
    return in_.U16(token) || Fail("the file ends inside a record");
  }
  bool Expect(uint16_t token, const char* what) {
    uint16_t got = 0;
    if (!Token(&got)) return false;
    return got == token || Fail(what);
  }
  bool Int(int32_t* value) {
    at_ = in_.Position();
    return in_.I32(value) || Fail("the file ends inside a record");
  }
  bool String(std::string* text) {
    uint16_t length = 0;
    if (!Token(&length)) return false;
    text->clear();
    if (length == 0) return true;
    if (length > limits_.max_string_bytes) return Fail("a string is longer than allowed");
    if (!in_.Bytes(length, text)) return Fail("a string runs past the end of the file");
    if (text->back() != '\0') return Fail("a string lacks its terminating zero");
    text->pop_back();
    return true;
  }
  bool Count(int32_t* n, size_t item_size, size_t limit) {
    if (!Int(n)) return false;
    if (*n < 0 || size_t(*n) > limit || !in_.Has(uint64_t(*n), item_size))
      return Fail("a count is larger than the file or the limit");
    return true;
  }
  bool Header() {
    int32_t version = 0;
    if (!Expect(kFileBegin, "no file begin token") || !Expect(kHeaderBegin, "no header token") || !Int(&version))
      return false;
    if (version != kFormatVersion) return Fail("an unknown format version");
    return Expect(kHeaderEnd, "no header end token");
  }
  bool Shapes(std::vector<ShapePolygon>* shapes) {
    for (;;) {
      uint16_t token = 0;
      if (!Token(&token)) return false;
      if (token == kGeometryEnd) return true;
      if (token != kShapeBegin) return Fail("an unknown token in a geometry");
      int32_t n = 0, strings = 0;
      if (!Count(&n, 8, SIZE_MAX / 8)) return false;
      ShapePolygon polygon(static_cast<size_t>(n));
      for (ShapePoint& p : polygon)
        if (!Int(&p.x) || !Int(&p.y)) return false;
      if (!Int(&strings)) return false;
      if (strings != 0) return Fail("a shape with attached strings");
      if (!Expect(kShapeEnd, "no shape end token")) return false;
      shapes->push_back(std::move(polygon));
    }
  }
  const ReadLimits& Limits() const { return limits_; }

 private:
  CBigEndianInput in_;
  ReadLimits limits_;
  std::string* error_;
  size_t at_ = 0;
};

}  // namespace

void PutToken(std::string* out, uint16_t token) { Put16(out, token); }

void PutInt(std::string* out, int32_t value) {
  const uint32_t v = static_cast<uint32_t>(value);
  Put16(out, static_cast<uint16_t>(v >> 16));
  Put16(out, static_cast<uint16_t>(v & 0xFFFF));
}

bool PutString(std::string* out, std::string_view text) {
  if (text.size() > kMaxStringText) return false;
  if (text.empty()) {
    Put16(out, 0);
    return true;
  }
  Put16(out, static_cast<uint16_t>(text.size() + 1));
  out->append(text);
  out->push_back('\0');
  return true;
}

void PutFileHeader(std::string* out) {
  PutToken(out, kFileBegin);
  PutToken(out, kHeaderBegin);
  PutInt(out, kFormatVersion);
  PutToken(out, kHeaderEnd);
}

void PutFileEnd(std::string* out) { PutToken(out, kFileEnd); }

void PutShape(std::string* out, const ShapePolygon& points) {
  PutToken(out, kShapeBegin);
  PutInt(out, static_cast<int32_t>(points.size()));
  for (const ShapePoint& p : points) {
    PutInt(out, p.x);
    PutInt(out, p.y);
  }
  PutInt(out, 0);
  PutToken(out, kShapeEnd);
}

bool PutNetRecord(std::string* out, const NetShapeRecord& record) {
  PutToken(out, kNetBegin);
  if (!PutString(out, record.number) || !PutString(out, record.name)) return false;
  PutInt(out, record.node);
  PutToken(out, kReferencePoint);
  for (int k = 0; k < 2; ++k) {
    PutInt(out, record.reference.x);
    PutInt(out, record.reference.y);
  }
  PutToken(out, kGeometryBegin);
  for (const ShapePolygon& shape : record.shapes) PutShape(out, shape);
  PutToken(out, kGeometryEnd);
  PutToken(out, kNetTail);
  PutToken(out, kNetEnd);
  return true;
}

bool PutDeviceRecordHead(std::string* out, const DeviceShapeRecord& record) {
  PutToken(out, kDeviceBegin);
  if (!PutString(out, record.number)) return false;
  PutToken(out, record.kind);
  if (!PutString(out, record.name) || !PutString(out, record.model)) return false;
  PutToken(out, kTerminalsBegin);
  PutInt(out, static_cast<int32_t>(record.terminals.size()));
  for (int32_t node : record.terminals) PutInt(out, node);
  PutToken(out, kTerminalsEnd);
  for (const auto& [name, value] : record.parameters) {
    PutToken(out, kParameterBegin);
    if (!PutString(out, name) || !PutString(out, value)) return false;
    PutToken(out, kParameterEnd);
  }
  PutToken(out, kGeometryBegin);
  return true;
}

bool PutDeviceRecord(std::string* out, const DeviceShapeRecord& record) {
  if (!PutDeviceRecordHead(out, record)) return false;
  for (const ShapePolygon& shape : record.shapes) PutShape(out, shape);
  PutToken(out, kGeometryEnd);
  PutToken(out, kDeviceEnd);
  return true;
}

bool ReadNetShapeFile(std::string_view bytes, std::vector<NetShapeRecord>* records, std::string* error,
                      const ReadLimits& limits) {
  records->clear();
  if (error) error->clear();
  CReader in(bytes, limits, error);
  if (!in.Header()) return false;
  for (;;) {
    uint16_t token = 0;
    if (!in.Token(&token)) return false;
    if (token == kFileEnd) return true;
    if (token != kNetBegin) return in.Fail("an unknown record token");
    NetShapeRecord r;
    ShapePoint again;
    if (!in.String(&r.number) || !in.String(&r.name) || !in.Int(&r.node) ||
        !in.Expect(kReferencePoint, "no reference point") || !in.Int(&r.reference.x) || !in.Int(&r.reference.y) ||
        !in.Int(&again.x) || !in.Int(&again.y) || !in.Expect(kGeometryBegin, "no geometry") || !in.Shapes(&r.shapes) ||
        !in.Expect(kNetTail, "no net tail token") || !in.Expect(kNetEnd, "no net end token"))
      return false;
    records->push_back(std::move(r));
  }
}

bool ReadDeviceShapeFile(std::string_view bytes, std::vector<DeviceShapeRecord>* records, std::string* error,
                         const ReadLimits& limits) {
  records->clear();
  if (error) error->clear();
  CReader in(bytes, limits, error);
  if (!in.Header()) return false;
  for (;;) {
    uint16_t token = 0;
    if (!in.Token(&token)) return false;
    if (token == kFileEnd) return true;
    if (token != kDeviceBegin) return in.Fail("an unknown record token");
    DeviceShapeRecord r;
    int32_t count = 0;
    if (!in.String(&r.number) || !in.Token(&r.kind) || !in.String(&r.name) || !in.String(&r.model) ||
        !in.Expect(kTerminalsBegin, "no terminals") || !in.Count(&count, 4, in.Limits().max_terminals))
      return false;
    r.terminals.resize(size_t(count));
    for (int32_t& node : r.terminals)
      if (!in.Int(&node)) return false;
    if (!in.Expect(kTerminalsEnd, "no terminals end token")) return false;
    for (;;) {
      if (!in.Token(&token)) return false;
      if (token == kGeometryBegin) break;
      if (token != kParameterBegin) return in.Fail("an unknown token in a device record");
      std::pair<std::string, std::string> parameter;
      if (!in.String(&parameter.first) || !in.String(&parameter.second) ||
          !in.Expect(kParameterEnd, "no parameter end token"))
        return false;
      r.parameters.push_back(std::move(parameter));
    }
    if (!in.Shapes(&r.shapes) || !in.Expect(kDeviceEnd, "no device end token")) return false;
    records->push_back(std::move(r));
  }
}

}  // namespace formats::shape_files
