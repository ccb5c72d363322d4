/*
 * Turns net and device shape records into big-endian tokens appended to a caller's string, and
 * parses such bytes back in one forward pass. On the reading side ReadHeader has to come first,
 * then NextNet or NextDevice again and again while they return kRecord; ReadAll is that loop over
 * a byte string in memory. Both record readers share Shapes and SkipProperty, which rest on Token,
 * Int and String. Token and Int note in at_ where the item began, so that Fail can name the place.
 * A failure is latched in failed_, after which the record readers refuse to go on.
 */
#include "formats/shape_files.h"

#include <algorithm>

namespace formats::shape_files {
namespace {

// The high byte goes first whatever the host's byte order: 0x0500 becomes the bytes 05 00.
void Put16(std::string* out, uint16_t v) {
  out->push_back(static_cast<char>(v >> 8));
  out->push_back(static_cast<char>(v & 0xFF));
}

}  // namespace

void PutToken(std::string* out, uint16_t token) { Put16(out, token); }

void PutInt(std::string* out, int32_t value) {
  // The unsigned copy keeps the two's complement bits, so a negative value splits cleanly into
  // halves: -2 is written as FF FF FF FE.
  const uint32_t v = static_cast<uint32_t>(value);
  Put16(out, static_cast<uint16_t>(v >> 16));
  Put16(out, static_cast<uint16_t>(v & 0xFFFF));
}

bool PutString(std::string* out, std::string_view text) {
  // The stored length counts the terminating zero, so 65534 characters give 65535, the largest
  // 16-bit value. One more would wrap to 0, which String reads as an empty text.
  if (text.size() > kMaxStringText) return false;
  if (text.empty()) {
    Put16(out, 0);
    return true;
  }
  // "R1" becomes the length 00 03, then 52 31 00.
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

// On false the beginning of the record is already in `out`, so the caller has to drop or truncate
// what was appended.
bool PutNetRecord(std::string* out, const NetShapeRecord& record) {
  PutToken(out, kNetBegin);
  if (!PutString(out, record.number) || !PutString(out, record.name)) return false;
  PutInt(out, record.node);
  PutToken(out, kReferencePoint);
  // NextNet reads four integers here and takes the point from the first two, so both rounds are
  // needed to keep the reader in step.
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

// Ends inside an open geometry block, so a caller can append shapes one at a time without
// collecting them first. It then has to write kGeometryEnd and kDeviceEnd itself, as
// PutDeviceRecord does. On false, part of the head may already be in `out`.
bool PutDeviceRecordHead(std::string* out, const DeviceShapeRecord& record) {
  PutToken(out, kDeviceBegin);
  if (!PutString(out, record.number)) return false;
  // The kind stands bare between number and name; NextDevice reads these four by position, not by
  // a leading token.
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

void PutProperty(std::string* out, std::string_view name, uint16_t kind, std::string_view value) {
  PutToken(out, kPropertyBegin);
  PutToken(out, kPropertyName);
  PutString(out, name);
  PutToken(out, kind);
  PutToken(out, kPropertyValue);
  PutString(out, value);
  PutToken(out, kPropertyInts);
  PutInt(out, 0);
  PutInt(out, 0);
  PutToken(out, kPropertyEnd);
}

CShapeFileStream::Status CShapeFileStream::Fail(const char* what) {
  // Only the first message is kept, since later ones would merely follow from it. The offset is
  // the start of the last token or integer begun; for a bad string that is its length field.
  if (!failed_) error_ = std::string(what) + " at byte " + std::to_string(at_);
  failed_ = true;
  in_->Fail();
  return Status::kFailed;
}

bool CShapeFileStream::Token(uint16_t* token) {
  at_ = in_->Position();
  if (in_->U16(token)) return true;
  Fail("the file ends inside a record");
  return false;
}

bool CShapeFileStream::Int(int32_t* value) {
  at_ = in_->Position();
  if (in_->I32(value)) return true;
  Fail("the file ends inside a record");
  return false;
}

bool CShapeFileStream::String(std::string* text) {
  uint16_t length = 0;
  if (!Token(&length)) return false;
  text->clear();
  if (length == 0) return true;
  // The length includes the zero, so the default limit of 514 admits 513 characters. Checking
  // before Ensure keeps a damaged length from asking for a larger window.
  if (length > limits_.max_string_bytes) return Fail("a string is longer than allowed"), false;
  const uint8_t* bytes = in_->Ensure(length);
  if (!bytes) return Fail("a string runs past the end of the file"), false;
  // Length 0 has returned above, so the index is at least 0.
  if (bytes[length - 1] != 0) return Fail("a string lacks its terminating zero"), false;
  text->assign(reinterpret_cast<const char*>(bytes), length - 1);
  in_->Advance(length);
  return true;
}

// Expects kPropertyBegin to be consumed already and stops just after kPropertyEnd. Name, kind,
// value and the two integers come in fixed order, with any kind accepted; the optional items may
// then follow in any order and number.
bool CShapeFileStream::SkipProperty() {
  uint16_t token = 0, kind = 0;
  int32_t a = 0, b = 0;
  uint8_t byte = 0;
  if (!Token(&token)) return false;
  if (token != kPropertyName) return Fail("a property without its name"), false;
  if (!String(&scratch_) || !Token(&kind) || !Token(&token)) return false;
  if (token != kPropertyValue) return Fail("a property without its value"), false;
  if (!String(&scratch_) || !Token(&token)) return false;
  if (token != kPropertyInts) return Fail("a property without its integers"), false;
  if (!Int(&a) || !Int(&b)) return false;
  for (;;) {
    if (!Token(&token)) return false;
    if (token == kPropertyEnd) return true;
    // These two items carry one byte and kPropertyInt carries four; a wrong size here would
    // misread the tokens that follow.
    if (token == kPropertyByte || token == kPropertyFlag) {
      if (!in_->U8(&byte)) return Fail("the file ends inside a property"), false;
    } else if (token == kPropertyInt) {
      if (!Int(&a)) return false;
    } else {
      return Fail("an unknown token in a property"), false;
    }
  }
}

// Called after kShapeBegin. With a null `shape` the same counts and end token are checked, but no
// points are stored.
bool CShapeFileStream::Shape(ShapePolygon* shape) {
  int32_t n = 0, strings = 0;
  if (!Int(&n)) return false;
  // A point takes 8 bytes. The test comes before the resize, so a damaged count such as 0x7FFFFFFF
  // fails here instead of asking for about 16 GB.
  if (n < 0 || !in_->Has(uint64_t(n), 8)) return Fail("a point count past the end of the file"), false;
  if (shape) shape->resize(size_t(n));
  // The points in pieces, so a long outline needs no window of its size.
  constexpr size_t kPiece = 4096;
  // 10000 points are read as pieces of 4096, 4096 and 1808; a count of 0 skips the loop.
  for (size_t done = 0; done < size_t(n);) {
    const size_t k = std::min(kPiece, size_t(n) - done);
    const uint8_t* p = in_->Ensure(k * 8);
    if (!p) return Fail("the file ends inside a shape"), false;
    if (shape)
      for (size_t i = 0; i < k; ++i, p += 8) {
        ShapePoint& q = (*shape)[done + i];
        // The bytes are widened to unsigned before the shift, because a first byte of 0x80 or more
        // would otherwise reach the sign bit of an int.
        q.x = int32_t((uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]);
        q.y = int32_t((uint32_t(p[4]) << 24) | (uint32_t(p[5]) << 16) | (uint32_t(p[6]) << 8) | p[7]);
      }
    in_->Advance(k * 8);
    done += k;
  }
  if (!Int(&strings)) return false;
  // Each attached string takes at least its two length bytes.
  if (strings < 0 || !in_->Has(uint64_t(strings), 2)) return Fail("a string count past the end of the file"), false;
  for (int32_t i = 0; i < strings; ++i)
    if (!String(&scratch_)) return false;
  uint16_t token = 0;
  if (!Token(&token)) return false;
  if (token != kShapeEnd) return Fail("no shape end token"), false;
  return true;
}

// Reads one geometry block up to and including kGeometryEnd. Null `shapes` marks a record that is
// not kept: its shapes are parsed and dropped, and the target is not called either.
bool CShapeFileStream::Shapes(std::vector<ShapePolygon>* shapes) {
  for (;;) {
    uint16_t token = 0;
    if (!Token(&token)) return false;
    if (token == kGeometryEnd) return true;
    if (token == kPropertyBegin) {
      if (!SkipProperty()) return false;
      continue;
    }
    if (token != kShapeBegin) return Fail("an unknown token in a geometry"), false;
    if (shapes && target_) {
      // points_ is reused to save an allocation per shape. The next shape overwrites it, so a
      // target that needs the points later has to copy them.
      if (!Shape(&points_)) return false;
      target_->AddShape(points_.data(), points_.size());
    } else if (shapes) {
      shapes->emplace_back();
      if (!Shape(&shapes->back())) return false;
    } else if (!Shape(nullptr)) {
      return false;
    }
  }
}

CShapeFileStream::Status CShapeFileStream::ReadHeader(int32_t* version) {
  uint16_t token = 0;
  int32_t v = 0;
  if (!Token(&token)) return Status::kFailed;
  if (token != kFileBegin) return Fail("no file begin token");
  if (!Token(&token)) return Status::kFailed;
  if (token != kHeaderBegin) return Fail("no header token");
  if (!Int(&v)) return Status::kFailed;
  // Stored before the check, so the caller can report a version that is refused.
  if (version) *version = v;
  if (v != kFormatVersion) {
    // Fail latches the error, so NextNet and NextDevice return kFailed afterwards, although this
    // call reports kWrongVersion.
    Fail("an unknown format version");
    return Status::kWrongVersion;
  }
  for (;;) {
    if (!Token(&token)) return Status::kFailed;
    if (token == kHeaderEnd) return Status::kRecord;
    if (token != kPropertyBegin) return Fail("an unknown token in the header");
    if (!SkipProperty()) return Status::kFailed;
  }
}

CShapeFileStream::Status CShapeFileStream::NextNet(NetShapeRecord* r, const KeepNet& keep) {
  if (failed_) return Status::kFailed;
  uint16_t token = 0;
  if (!Token(&token)) return Status::kFailed;
  if (token == kFileEnd) return Status::kEnd;
  if (token != kNetBegin) return Fail("an unknown record token");
  r->shapes.clear();
  r->reference = {};
  if (!String(&r->number) || !String(&r->name) || !Int(&r->node)) return Status::kFailed;
  // An empty `keep` keeps the record. The callback sees number, name and node filled in, while the
  // reference is still 0,0 and the shapes are empty.
  kept_ = !keep || keep(*r);
  bool reference = false;
  for (;;) {
    if (!Token(&token)) return Status::kFailed;
    if (token == kNetEnd) return Status::kRecord;
    if (token == kPropertyBegin) {
      if (!SkipProperty()) return Status::kFailed;
      continue;
    }
    if (token != kReferencePoint) return Fail("an unknown token in a net record");
    int32_t xy[4];
    for (int32_t& v : xy)
      if (!Int(&v)) return Status::kFailed;
    // The first connection block sets the reference point; those of later blocks are read past,
    // while their shapes are still added to the same record. A net without such a block keeps 0,0.
    if (!reference) r->reference = {xy[0], xy[1]};
    reference = true;
    for (;;) {
      if (!Token(&token)) return Status::kFailed;
      if (token == kNetTail) break;
      if (token == kPropertyBegin) {
        if (!SkipProperty()) return Status::kFailed;
      } else if (token == kGeometryBegin) {
        if (!Shapes(kept_ ? &r->shapes : nullptr)) return Status::kFailed;
      } else {
        return Fail("an unknown token in a connection block");
      }
    }
  }
}

CShapeFileStream::Status CShapeFileStream::NextDevice(DeviceShapeRecord* r, const KeepDevice& keep) {
  if (failed_) return Status::kFailed;
  uint16_t token = 0;
  if (!Token(&token)) return Status::kFailed;
  if (token == kFileEnd) return Status::kEnd;
  if (token != kDeviceBegin) return Fail("an unknown record token");
  r->terminals.clear();
  r->parameters.clear();
  r->shapes.clear();
  if (!String(&r->number) || !Token(&r->kind) || !String(&r->name) || !String(&r->model)) return Status::kFailed;
  // The callback can judge by number, kind, name and model; terminals, parameters and shapes are
  // still empty at this point.
  kept_ = !keep || keep(*r);
  for (;;) {
    if (!Token(&token)) return Status::kFailed;
    switch (token) {
      case kDeviceEnd: return Status::kRecord;
      case kPropertyBegin:
        if (!SkipProperty()) return Status::kFailed;
        break;
      case kGeometryBegin:
        if (!Shapes(kept_ ? &r->shapes : nullptr)) return Status::kFailed;
        break;
      case kTerminalsBegin: {
        int32_t n = 0;
        if (!Int(&n)) return Status::kFailed;
        // The sign is tested first, as a negative count would turn into a huge size_t. The limit
        // also applies to records that are not kept.
        if (n < 0 || size_t(n) > limits_.max_terminals || !in_->Has(uint64_t(n), 4))
          return Fail("a terminal count past the limit or the end of the file");
        // A second terminal block replaces the first, whereas parameters and shapes from repeated
        // blocks add up.
        r->terminals.clear();
        if (kept_) r->terminals.reserve(size_t(n));
        for (int32_t i = 0; i < n; ++i) {
          int32_t node = 0;
          if (!Int(&node)) return Status::kFailed;
          if (kept_) r->terminals.push_back(node);
        }
        if (!Token(&token)) return Status::kFailed;
        if (token != kTerminalsEnd) return Fail("no terminals end token");
        break;
      }
      case kParameterBegin: {
        std::pair<std::string, std::string> parameter;
        if (!String(&parameter.first) || !String(&parameter.second) || !Token(&token)) return Status::kFailed;
        if (token != kParameterEnd) return Fail("no parameter end token");
        if (kept_) r->parameters.push_back(std::move(parameter));
        break;
      }
      default: return Fail("an unknown token in a device record");
    }
  }
}

namespace {

// `next` picks the record reader, so nets and devices share one loop. Only kEnd counts as success;
// a failed header skips the loop. On false, `records` still holds the records completed before the
// fault.
template <typename Record, typename Next>
bool ReadAll(std::string_view bytes, std::vector<Record>* records, std::string* error, const ReadLimits& limits,
             Next next) {
  records->clear();
  if (error) error->clear();
  CBigEndianStream in(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  CShapeFileStream stream(&in, limits);
  CShapeFileStream::Status status = stream.ReadHeader();
  while (status == CShapeFileStream::Status::kRecord) {
    // A fresh record each round, because the previous one was moved into the vector.
    Record r;
    status = next(stream, &r);
    if (status == CShapeFileStream::Status::kRecord) records->push_back(std::move(r));
  }
  if (status == CShapeFileStream::Status::kEnd) return true;
  if (error) *error = stream.Error();
  return false;
}

}  // namespace

bool ReadNetShapeFile(std::string_view bytes, std::vector<NetShapeRecord>* records, std::string* error,
                      const ReadLimits& limits) {
  return ReadAll(bytes, records, error, limits,
                 [](CShapeFileStream& s, NetShapeRecord* r) { return s.NextNet(r); });
}

bool ReadDeviceShapeFile(std::string_view bytes, std::vector<DeviceShapeRecord>* records, std::string* error,
                         const ReadLimits& limits) {
  return ReadAll(bytes, records, error, limits,
                 [](CShapeFileStream& s, DeviceShapeRecord* r) { return s.NextDevice(r); });
}

}  // namespace formats::shape_files
