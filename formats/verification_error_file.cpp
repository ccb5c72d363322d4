/*
 * Writes and reads the tagged records of a verification error file. The writer emits each record
 * as it is called and leaves the order of the calls to its user. The reader enforces that order:
 * after Begin has taken tag 64, each call of Next gathers the records of one error into a view,
 * until tag 65 or damage ends the file. ReadVerificationErrorFile drives this loop over a buffer
 * and turns each view into a group with separate items for its visitor.
 */
#include "formats/verification_error_file.h"

#include <cstdio>
#include <cstring>

namespace formats::verification {

// `xy` must hold 2 * n numbers. `closed` only selects the tag, so the caller itself repeats the
// first point at the end.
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

// Returns -1 so that Next can leave with the failure in a single statement.
int CVerificationErrorReader::Fail(uint64_t offset, const char* what) {
  char buffer[160];
  std::snprintf(buffer, sizeof buffer, "byte %llu: %s", static_cast<unsigned long long>(offset), what);
  error_ = buffer;
  error_offset_ = offset;
  return -1;
}

bool CVerificationErrorReader::Begin() {
  uint16_t tag = 0;
  if (!in_->U16(&tag) || tag != kBeginFile) return Fail(0, "the file does not begin with tag 64"), false;
  return true;
}

// Holds one error at a time. The view is cleared on entry but keeps its capacity, and after 0 or
// -1 its content is no complete error.
int CVerificationErrorReader::Next(ErrorGroupView* group) {
  group->Clear();
  bool in_error = false;
  uint16_t tag = 0;
  for (;;) {
    // Taken before the tag is read, so that messages and stored offsets point at the tag itself.
    const uint64_t at = in_->Position();
    if (!in_->U16(&tag)) return Fail(at, "the file ends before tag 65");
    switch (tag) {
      case kEndFile:
        if (in_error) return Fail(at, "tag 65 inside an error");
        if (!options_.lenient && in_->Has(1, 1)) return Fail(in_->Position(), "bytes follow tag 65");
        return 0;
      case kBeginError:
        if (in_error) return Fail(at, "tag 66 inside an error");
        group->offset = at;
        in_error = true;
        break;
      case kEndError:
        if (!in_error) return Fail(at, "tag 67 outside an error");
        return 1;
      case kPointList:
      case kClosedPointList: {
        if (!in_error) return Fail(at, "a point list outside an error");
        if (group->has_text) return Fail(at, "a point list after the error's text");
        int32_t n = 0;
        if (!in_->I32(&n)) return Fail(at + 2, "the point count is cut short");
        if (n < 0 && options_.lenient) n = 0;
        // A point takes eight bytes. Checking this before the resize keeps a damaged count such as
        // 7F FF FF FF from reserving gigabytes.
        if (n < 0 || !in_->Has(uint64_t(n), 8)) return Fail(at + 2, "the point count exceeds the file");
        ErrorGroupView::List list;
        list.tag = tag;
        list.offset = at;
        // Counted in points, not numbers: with ten numbers already in xy the next list begins at
        // point 5.
        list.first = uint32_t(group->xy.size() / 2);
        list.count = uint32_t(n);
        const size_t base = group->xy.size();
        group->xy.resize(base + size_t(n) * 2);
        // The results need no check, because the bytes were found to be there above.
        for (size_t i = base; i < group->xy.size(); ++i) in_->I32(&group->xy[i]);
        group->lists.push_back(list);
        break;
      }
      case kErrorText: {
        if (!in_error) return Fail(at, "a text outside an error");
        if (group->has_text) return Fail(at, "a second text in one error");
        int32_t length = 0;
        if (!in_->I32(&group->text_x) || !in_->I32(&group->text_y) || !in_->I32(&length))
          return Fail(at, "the text record is cut short");
        // The length lies behind the tag and two coordinates: 2 + 4 + 4 = 10 bytes. The strict
        // form needs at least the zero byte; a negative length is refused by both.
        if (length < (options_.lenient ? 0 : 1) || !in_->Has(uint64_t(length), 1))
          return Fail(at + 10, "the text length exceeds the file");
        const uint8_t* bytes = length ? in_->Ensure(size_t(length)) : nullptr;
        if (length && !bytes) return Fail(at + 14, "the text is cut short");
        const auto* chars = reinterpret_cast<const char*>(bytes);
        if (options_.lenient) {
          // The lenient form cuts at the first zero: the four bytes "AB", zero, "C" give "AB".
          // Without a zero the whole length is taken.
          const void* zero = length ? std::memchr(chars, 0, size_t(length)) : nullptr;
          group->text.assign(chars, zero ? static_cast<const char*>(zero) - chars : length);
        } else {
          // The index is valid because the strict form has refused lengths below 1. A zero earlier
          // in the text stays part of it.
          if (chars[length - 1] != 0)
            return Fail(at + 14 + uint64_t(length) - 1, "the text does not end with a zero byte");
          group->text.assign(chars, size_t(length) - 1);
        }
        // The stream moves on only after the characters have been copied through its pointer.
        if (length) in_->Advance(size_t(length));
        group->has_text = true;
        // The text is the error's last item.
        const uint64_t end_at = in_->Position();
        // Tag 67 is consumed here, so the next call starts at the following error or at tag 65.
        if (!in_->U16(&tag)) return Fail(end_at, "the file ends before tag 65");
        if (tag != kEndError) return Fail(end_at, "the error's text is not followed by tag 67");
        return 1;
      }
      // A record carries no overall size, so an unknown one cannot be skipped and ends the
      // reading.
      default: {
        char what[48];
        std::snprintf(what, sizeof what, "unknown tag %u", unsigned(tag));
        return Fail(at, what);
      }
    }
  }
}

// A visitor that answers false ends the reading with true, and what follows its error is not
// checked. Errors before a damaged place have already been visited when false is returned. `error`
// may be null.
bool ReadVerificationErrorFile(const uint8_t* data, size_t size,
                               const std::function<bool(const ErrorGroup&)>& visit, std::string* error) {
  CBigEndianStream in(data, size);
  CVerificationErrorReader reader(&in);
  ErrorGroupView view;
  ErrorGroup group;
  int got = reader.Begin() ? 1 : -1;
  while (got > 0) {
    got = reader.Next(&view);
    if (got <= 0) break;
    group.offset = view.offset;
    // `group` is reused for every error, so a visitor that keeps one must copy it.
    group.items.clear();
    for (const ErrorGroupView::List& list : view.lists) {
      ErrorItem item;
      item.tag = list.tag;
      item.offset = list.offset;
      // Points become number positions by doubling: first 2 and count 5 take the numbers 4 to 13.
      item.xy.assign(view.xy.begin() + 2 * list.first, view.xy.begin() + 2 * (list.first + list.count));
      group.items.push_back(std::move(item));
    }
    group.has_text = view.has_text;
    group.text_x = view.text_x;
    group.text_y = view.text_y;
    group.text = view.text;
    if (visit && !visit(group)) return true;
  }
  if (got < 0 && error) *error = reader.Error();
  return got == 0;
}

}  // namespace formats::verification
