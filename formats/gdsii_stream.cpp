/*
 * Reads and writes a GDSII stream as records of a four-byte header (big-endian total length,
 * record type, data type) followed by data. The reader slides a window over a source: Next obtains
 * the header, then the whole record, and hands out a view into that window instead of a copy. Text
 * and Field then cut strings out of the view. On the writing side the typed methods go through
 * Header, which checks the length before any byte of the record is written, while Records passes
 * ready-made bytes straight on. Both sides keep an error text for the caller.
 */
#include "formats/gdsii_stream.h"

#include <algorithm>
#include <cstring>

#include "platform/base/file_io.h"

namespace formats::gdsii {

std::string_view GdsRecord::Text() const {
  const char* p = reinterpret_cast<const char*>(data);
  // An empty record skips memchr, so its data pointer is not searched. Without a NUL the text is
  // the whole data.
  const void* zero = size ? std::memchr(p, 0, size) : nullptr;
  return std::string_view(p, zero ? size_t(static_cast<const char*>(zero) - p) : size);
}

std::string_view GdsRecord::Field(size_t index, size_t width) const {
  // Dividing instead of multiplying keeps a huge index from overflowing and ignores an incomplete
  // last field: 70 bytes at width 32 hold fields 0 and 1, and index 2 gives an empty view.
  if (width == 0 || index >= size / width) return {};
  const char* p = reinterpret_cast<const char*>(data) + index * width;
  const void* zero = std::memchr(p, 0, width);
  return std::string_view(p, zero ? size_t(static_cast<const char*>(zero) - p) : width);
}

size_t CGdsMemorySource::ReadAt(uint64_t offset, void* data, size_t size) {
  if (offset >= size_) return 0;
  // The offset is known to lie below size_ here, so the subtraction cannot wrap; a request running
  // past the end is cut short.
  const size_t n = size_t(std::min<uint64_t>(size, size_ - offset));
  std::memcpy(data, data_ + offset, n);
  return n;
}

uint64_t CGdsFileSource::Size() const { return file_->Size(); }

size_t CGdsFileSource::ReadAt(uint64_t offset, void* data, size_t size) { return file_->ReadAt(offset, data, size); }

// --- reader ---

CGdsRecordReader::CGdsRecordReader(CGdsSource* source, size_t block)
    : source_(source), size_(source->Size()), block_(std::max<size_t>(block, 2 * kMaxRecordLength)) {}

bool CGdsRecordReader::Fail(uint64_t offset, const char* text) {
  error_ = text;
  error_offset_ = offset;
  return false;
}

// Reloads the window so that it starts at position_, and succeeds if at least n bytes arrived. The
// subtraction relies on position_ never exceeding size_, which Seek and Next maintain. The buffer
// only grows, so window_size_, not window_.size(), tells how many bytes are valid.
bool CGdsRecordReader::Fill(size_t n) {
  if (n > size_ - position_) return false;
  const size_t want = size_t(std::min<uint64_t>(block_, size_ - position_));
  if (window_.size() < want) window_.resize(want);
  const size_t got = source_->ReadAt(position_, window_.data(), want);
  window_base_ = position_;
  window_size_ = got;
  return got >= n;
}

bool CGdsRecordReader::Seek(uint64_t offset) {
  if (offset > size_) return Fail(offset, "position past the end of the file");
  position_ = offset;
  return true;
}

bool CGdsRecordReader::Next(GdsRecord* record) {
  const uint64_t at = position_;
  if (at >= size_) return Fail(at, "at reading record type");
  if (size_ - at < kRecordHeaderSize) return Fail(at, "at reading data type");
  if (!Ensure(kRecordHeaderSize)) return Fail(at, "unable to read the file");
  const uint8_t* p = window_.data() + (at - window_base_);
  // A packed stream would otherwise read as a record of 8075 bytes that runs past the end.
  if (at == 0 && p[0] == 0x1f && p[1] == 0x8b) return Fail(at, "the file is compressed with gzip: unpack it first");
  const size_t length = size_t((p[0] << 8) | p[1]);
  // The length includes the header, so 4 means a record without data. Zero padding reads as length
  // 0 and fails here, so a caller has to stop at the library's end record.
  if (length < kRecordHeaderSize) return Fail(at, "minimum record length is four bytes");
  if (length > size_ - at) return Fail(at, "the record reaches past the end of the file");
  if (!Ensure(length)) return Fail(at, "unable to read the file");
  // Taken again because the second Ensure may have refilled the window, which moves its base and
  // can reallocate its buffer.
  p = window_.data() + (at - window_base_);
  record->offset = at;
  record->type = p[2];
  record->data_type = p[3];
  // Points into the window, so the data must be used or copied before a later read refills it.
  record->data = p + kRecordHeaderSize;
  record->size = length - kRecordHeaderSize;
  // Reached only on success; after a failure Next has not moved the position forward.
  position_ = at + length;
  return true;
}

// --- writer ---

bool CGdsWriter::Header(size_t data_size, uint8_t type, uint8_t data_type) {
  if (Failed()) return false;
  // The 16-bit length also counts the header, which leaves 65531 bytes for data.
  if (data_size > kMaxRecordLength - kRecordHeaderSize) {
    failed_ = true;
    error_ = "a " + RecordName(type) + " record of " + std::to_string(data_size + kRecordHeaderSize) +
             " bytes exceeds the 65,535 bytes of a GDSII record";
    return false;
  }
  const uint8_t b[4] = {uint8_t((data_size + 4) >> 8), uint8_t(data_size + 4), type, data_type};
  out_.Raw(b, 4);
  return true;
}

bool CGdsWriter::NoData(uint8_t type) { return Header(0, type, kNoData) && !out_.Failed(); }

bool CGdsWriter::Records(const uint8_t* bytes, size_t size) {
  if (Failed()) return false;
  out_.Raw(bytes, size);
  return !out_.Failed();
}

bool CGdsWriter::Int16(uint8_t type, const int16_t* values, size_t count, uint8_t data_type) {
  if (!Header(2 * count, type, data_type)) return false;
  for (size_t i = 0; i < count; ++i) out_.I16(values[i]);
  return !out_.Failed();
}

bool CGdsWriter::Int32(uint8_t type, const int32_t* values, size_t count) {
  if (!Header(4 * count, type, kInt32)) return false;
  for (size_t i = 0; i < count; ++i) out_.I32(values[i]);
  return !out_.Failed();
}

bool CGdsWriter::Real8(uint8_t type, const double* values, size_t count, RealRounding rounding) {
  // All values are converted before the header goes out, so one out of range cannot leave a header
  // without its data in the stream.
  std::vector<uint64_t> bits(count);
  for (size_t i = 0; i < count; ++i) {
    if (!DoubleToReal8(values[i], &bits[i], rounding)) {
      failed_ = true;
      error_ = "a real of the " + RecordName(type) + " record is outside the GDSII range";
      return false;
    }
  }
  if (!Header(8 * count, type, kReal8)) return false;
  for (uint64_t b : bits) {
    uint8_t bytes[8];
    Real8ToBytes(b, bytes);
    out_.Raw(bytes, 8);
  }
  return !out_.Failed();
}

bool CGdsWriter::String(uint8_t type, std::string_view text) {
  // Data is padded to an even size and the length counts the pad: "ABC" takes 4 data bytes and a
  // length of 8. Text drops the NUL again on reading.
  const size_t even = text.size() + (text.size() & 1);
  if (!Header(even, type, kAscii)) return false;
  out_.Raw(text.data(), text.size());
  if (even != text.size()) out_.U8(0);
  return !out_.Failed();
}

bool CGdsWriter::Fields(uint8_t type, const std::vector<std::string>& texts, size_t width) {
  if (!Header(width * texts.size(), type, kAscii)) return false;
  std::string field(width, '\0');
  for (const std::string& t : texts) {
    std::fill(field.begin(), field.end(), '\0');
    // A longer text is cut at the width and then has no NUL, a case Field reads back as the full
    // width.
    std::memcpy(field.data(), t.data(), std::min(width, t.size()));
    out_.Raw(field.data(), width);
  }
  return !out_.Failed();
}

bool CGdsWriter::Points(const int32_t* xy, size_t points) {
  // At 8 bytes a point, one record holds at most 8191 points; more fail here before anything is
  // written.
  if (!Header(8 * points, kXy, kInt32)) return false;
  uint8_t buffer[4096];
  size_t used = 0;
  for (size_t i = 0; i < 2 * points; ++i) {
    const uint32_t u = uint32_t(xy[i]);
    buffer[used] = uint8_t(u >> 24);
    buffer[used + 1] = uint8_t(u >> 16);
    buffer[used + 2] = uint8_t(u >> 8);
    buffer[used + 3] = uint8_t(u);
    used += 4;
    // Coordinates take 4 bytes each, so the buffer fills exactly, after 512 points, and the
    // equality test cannot be stepped over.
    if (used == sizeof buffer) {
      out_.Raw(buffer, used);
      used = 0;
    }
  }
  out_.Raw(buffer, used);
  return !out_.Failed();
}

bool CGdsWriter::Dates(uint8_t type, const DateSet& a, const DateSet& b) {
  const int16_t v[12] = {a.year, a.month, a.day, a.hour, a.minute, a.second,
                         b.year, b.month, b.day, b.hour, b.minute, b.second};
  return Int16(type, v, 12);
}

bool CGdsWriter::PadToBlock() {
  if (Failed()) return false;
  // A stream ending 100 bytes into a block gets kStreamBlock - 100 zeros; one ending on a boundary
  // gets none.
  const uint64_t rest = out_.Position() % kStreamBlock;
  if (rest == 0) return true;
  static const uint8_t zeros[kStreamBlock] = {};
  out_.Raw(zeros, size_t(kStreamBlock - rest));
  return !out_.Failed();
}

std::string RecordName(uint8_t type) {
  // Indexed by the record type, so the order is fixed: entry 8 is BOUNDARY and entry 16 is XY. A
  // type past the table comes back as its decimal number.
  static const char* const names[] = {
      "HEADER", "BGNLIB", "LIBNAME", "UNITS", "ENDLIB", "BGNSTR", "STRNAME", "ENDSTR", "BOUNDARY", "PATH",
      "SREF", "AREF", "TEXT", "LAYER", "DATATYPE", "WIDTH", "XY", "ENDEL", "SNAME", "COLROW", "TEXTNODE",
      "NODE", "TEXTTYPE", "PRESENTATION", "SPACING", "STRING", "STRANS", "MAG", "ANGLE", "UINTEGER",
      "USTRING", "REFLIBS", "FONTS", "PATHTYPE", "GENERATIONS", "ATTRTABLE", "STYPTABLE", "STRTYPE",
      "ELFLAGS", "ELKEY", "LINKTYPE", "LINKKEYS", "NODETYPE", "PROPATTR", "PROPVALUE", "BOX", "BOXTYPE",
      "PLEX", "BGNEXTN", "ENDEXTN", "TAPENUM", "TAPECODE", "STRCLASS", "RESERVED", "FORMAT", "MASK",
      "ENDMASKS", "LIBDIRSIZE", "SRFNAME", "LIBSECUR"};
  if (type < sizeof names / sizeof names[0]) return names[type];
  return std::to_string(type);
}

}  // namespace formats::gdsii
