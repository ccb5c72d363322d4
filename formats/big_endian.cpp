#include "formats/big_endian.h"

#include <cstring>

namespace formats {

bool CBigEndianInput::Need(size_t n) {
  if (failed_ || size_ - pos_ < n) {
    failed_ = true;
    return false;
  }
  return true;
}

bool CBigEndianInput::Has(uint64_t count, size_t item_size) const {
  if (failed_) return false;
  return count <= (size_ - pos_) / item_size;
}

bool CBigEndianInput::U8(uint8_t* v) {
  if (!Need(1)) return false;
  *v = data_[pos_++];
  return true;
}

bool CBigEndianInput::U16(uint16_t* v) {
  if (!Need(2)) return false;
  *v = static_cast<uint16_t>((data_[pos_] << 8) | data_[pos_ + 1]);
  pos_ += 2;
  return true;
}

bool CBigEndianInput::I16(int16_t* v) {
  uint16_t u;
  if (!U16(&u)) return false;
  *v = static_cast<int16_t>(u);
  return true;
}

bool CBigEndianInput::I32(int32_t* v) {
  if (!Need(4)) return false;
  const uint8_t* p = data_ + pos_;
  *v = static_cast<int32_t>((uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) |
                            uint32_t(p[3]));
  pos_ += 4;
  return true;
}

bool CBigEndianInput::F64(double* v) {
  if (!Need(8)) return false;
  uint64_t u = 0;
  for (int i = 0; i < 8; ++i) u = (u << 8) | data_[pos_ + i];
  std::memcpy(v, &u, 8);
  pos_ += 8;
  return true;
}

bool CBigEndianInput::Skip(size_t n) {
  if (!Need(n)) return false;
  pos_ += n;
  return true;
}

bool CBigEndianInput::Bytes(size_t n, std::string* out) {
  if (!Need(n)) return false;
  out->assign(reinterpret_cast<const char*>(data_ + pos_), n);
  pos_ += n;
  return true;
}

bool CMemorySink::Write(const void* data, size_t size) {
  bytes_.append(static_cast<const char*>(data), size);
  return true;
}

bool CMemorySink::Patch(uint64_t offset, const void* data, size_t size) {
  if (offset > bytes_.size() || bytes_.size() - offset < size) return false;
  std::memcpy(bytes_.data() + offset, data, size);
  return true;
}

void CBigEndianOutput::Put(const void* data, size_t size) {
  buffer_.append(static_cast<const char*>(data), size);
  if (buffer_.size() >= kBlock) Flush();
}

void CBigEndianOutput::I16(int16_t v) {
  uint8_t b[2] = {uint8_t(uint16_t(v) >> 8), uint8_t(v)};
  Put(b, 2);
}

void CBigEndianOutput::I32(int32_t v) {
  uint32_t u = uint32_t(v);
  uint8_t b[4] = {uint8_t(u >> 24), uint8_t(u >> 16), uint8_t(u >> 8), uint8_t(u)};
  Put(b, 4);
}

void CBigEndianOutput::F64(double v) {
  uint64_t u;
  std::memcpy(&u, &v, 8);
  uint8_t b[8];
  for (int i = 7; i >= 0; --i, u >>= 8) b[i] = uint8_t(u);
  Put(b, 8);
}

bool CBigEndianOutput::Flush() {
  if (!buffer_.empty() && !failed_) {
    if (!sink_->Write(buffer_.data(), buffer_.size())) failed_ = true;
    flushed_ += buffer_.size();
  }
  buffer_.clear();
  return !failed_;
}

void CBigEndianOutput::PatchI32x4(uint64_t offset, const int32_t values[4]) {
  uint8_t b[16];
  for (int i = 0; i < 4; ++i) {
    uint32_t u = uint32_t(values[i]);
    b[4 * i] = uint8_t(u >> 24);
    b[4 * i + 1] = uint8_t(u >> 16);
    b[4 * i + 2] = uint8_t(u >> 8);
    b[4 * i + 3] = uint8_t(u);
  }
  if (offset >= flushed_) {
    size_t at = size_t(offset - flushed_);
    if (at + 16 <= buffer_.size()) {
      std::memcpy(buffer_.data() + at, b, 16);
      return;
    }
    failed_ = true;
    return;
  }
  if (!Flush() || !sink_->Patch(offset, b, 16)) failed_ = true;
}

}  // namespace formats
