#include "formats/verification_error_file.h"

#include <cstdio>

namespace formats::verification {

void CVerificationErrorWriter::PointList(const int32_t* xy, int32_t n, bool closed) {
  Tag(closed ? kClosedPointList : kPointList);
  out_->I32(n);
  for (int32_t i = 0; i < 2 * n; ++i) out_->I32(xy[i]);
}

void CVerificationErrorWriter::Edge(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  const int32_t xy[4] = {x1, y1, x2, y2};
  PointList(xy, 2, false);
}

void CVerificationErrorWriter::Text(int32_t x, int32_t y, std::string_view text) {
  Tag(kErrorText);
  out_->I32(x);
  out_->I32(y);
  out_->I32(int32_t(text.size() + 1));
  out_->Raw(text.data(), text.size());
  out_->U8(0);
}

namespace {

bool Fail(std::string* error, uint64_t offset, const char* what) {
  if (error) {
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, "byte %llu: %s", static_cast<unsigned long long>(offset), what);
    *error = buffer;
  }
  return false;
}

}  // namespace

bool ReadVerificationErrorFile(const uint8_t* data, size_t size,
                               const std::function<bool(const ErrorGroup&)>& visit, std::string* error) {
  CBigEndianInput in(data, size);
  uint16_t tag = 0;
  if (!in.U16(&tag) || tag != kBeginFile) return Fail(error, 0, "the file does not begin with tag 64");
  ErrorGroup group;
  bool in_error = false;
  for (;;) {
    const uint64_t at = in.Position();
    if (!in.U16(&tag)) return Fail(error, at, "the file ends before tag 65");
    switch (tag) {
      case kEndFile:
        if (in_error) return Fail(error, at, "tag 65 inside an error");
        if (in.Remaining() != 0) return Fail(error, in.Position(), "bytes follow tag 65");
        return true;
      case kBeginError:
        if (in_error) return Fail(error, at, "tag 66 inside an error");
        group = ErrorGroup{};
        group.offset = at;
        in_error = true;
        break;
      case kEndError:
        if (!in_error) return Fail(error, at, "tag 67 outside an error");
        in_error = false;
        if (visit && !visit(group)) return true;
        break;
      case kPointList:
      case kClosedPointList: {
        if (!in_error) return Fail(error, at, "a point list outside an error");
        if (group.has_text) return Fail(error, at, "a point list after the error's text");
        int32_t n = 0;
        if (!in.I32(&n)) return Fail(error, at, "the point count is cut short");
        if (n < 0 || !in.Has(uint64_t(n), 8)) return Fail(error, at + 2, "the point count exceeds the file");
        ErrorItem item;
        item.tag = tag;
        item.offset = at;
        item.xy.resize(size_t(n) * 2);
        for (int32_t& v : item.xy) in.I32(&v);
        group.items.push_back(std::move(item));
        break;
      }
      case kErrorText: {
        if (!in_error) return Fail(error, at, "a text outside an error");
        if (group.has_text) return Fail(error, at, "a second text in one error");
        int32_t length = 0;
        if (!in.I32(&group.text_x) || !in.I32(&group.text_y) || !in.I32(&length))
          return Fail(error, at, "the text record is cut short");
        if (length < 1 || !in.Has(uint64_t(length), 1)) return Fail(error, at + 10, "the text length exceeds the file");
        if (!in.Bytes(size_t(length) - 1, &group.text)) return Fail(error, at, "the text is cut short");
        uint8_t zero = 1;
        if (!in.U8(&zero) || zero != 0) return Fail(error, in.Position() - 1, "the text does not end with a zero byte");
        group.has_text = true;
        break;
      }
      default: {
        char what[48];
        std::snprintf(what, sizeof what, "unknown tag %u", unsigned(tag));
        return Fail(error, at, what);
      }
    }
  }
}

}  // namespace formats::verification
