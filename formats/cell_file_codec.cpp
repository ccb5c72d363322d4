/*
 * Reads, copies and writes cell files, which are big-endian streams of tagged records: a header
 * first, then a body of layers and elements. One parser walks the bytes once and hands the header,
 * layers and elements to a sink as they are finished, with ReadOptions deciding what is repaired,
 * dropped or refused. A copy pass runs the same parser while the stream passes its bytes on to an
 * output. The writer emits the same layouts and needs Begin first and End last. The model
 * functions join the two halves, so a layout change belongs in parser and writer alike.
 */
#include "formats/cell_file_codec.h"

#include <cmath>
#include <limits>
#include <vector>

#include "formats/cell_file_limits.h"
#include "platform/base/text.h"

namespace formats::cell_file {

// Every member back to its default, member by member: the reader clears its one element before each of
// a million records, and assigning a whole default element costs a constructed element each. The
// vectors and strings keep their capacity, so no record costs an allocation.
#if defined(__GLIBCXX__) && defined(__x86_64__) && !defined(_GLIBCXX_DEBUG)
static_assert(sizeof(Element) == 392, "a member added to Element must be reset in Element::Clear");
#endif
void Element::Clear() {
  // Whatever is not reset here carries over from the previous element, since the parser refills
  // the same object and sets only the fields its records contain.
  kind = ElementKind::kBoundary;
  id = 0;
  box = Box{};
  points.clear();
  outline.clear();
  width = 0;
  has_path_type = false;
  path_type = 0;
  has_extensions = false;
  begin_extension = end_extension = 0;
  origin = Point{};
  transform = Transform{};
  has_justification = false;
  justification = 0;
  texts.clear();
  has_font = false;
  font.clear();
  has_text_width = false;
  text_width = 0;
  has_text_type = false;
  text_type = 0;
  cell_name.clear();
  // One by one, not zero: the reader takes a count below 1 for an invalid array.
  columns = rows = 1;
  column_spacing = row_spacing = 0;
  has_edges = has_centre = has_radii = has_angles = false;
  edge_count = 0;
  centre = Point{};
  radius1 = radius2 = 0;
  angle1 = angle2 = 0.0;
  pin_name.clear();
  direction = access = 0;
  location = Point{};
  has_datatype = false;
  datatype = 0;
  properties.clear();
  has_group = false;
  group = 0;
  dropped = false;
  box_inverted = false;
}

// The member defaults are the editor's rules, so changing a default changes this preset and
// whatever the other presets do not set themselves.
ReadOptions ReadOptions::Editor() { return ReadOptions(); }

// An inverted box becomes a default one, a file may end right after its header, and short polygons
// are marked as dropped. Release and Engine start from this set, so a change here reaches both
// unless they override it.
ReadOptions ReadOptions::Converter() {
  ReadOptions o;
  o.inverted_box = InvertedBoxMode::kZero;
  o.allow_missing_body = true;
  o.section_boxes_need_3000 = false;
  o.circles_need_3000 = true;
  o.refuse_empty_lists = false;
  o.close_path_outline = false;
  o.short_polygon = ShortPolygonMode::kDrop;
  o.refuse_negative_values = true;
  o.refuse_negative_path_width = false;
  o.strict_layer_name = false;
  // A file in other units would need a scale the converter never applies: refused, as in the editor.
  o.require_standard_units = true;
  return o;
}

// With drop_short_paths a path with fewer than 2 centre points or fewer than 3 outline points
// still reaches the sink, but with dropped set; it does not fail the read.
ReadOptions ReadOptions::Release() {
  ReadOptions o = Converter();
  o.drop_short_paths = true;
  return o;
}

// Differs from the converter in both directions: stricter on short polygons, which fail the read,
// and on section boxes in 2000 and 2500 files, but looser on circles in those versions and on the
// unit pair.
ReadOptions ReadOptions::Engine() {
  ReadOptions o = Converter();
  o.inverted_box = InvertedBoxMode::kEmpty;
  o.section_boxes_need_3000 = true;
  o.circles_need_3000 = false;
  o.short_polygon = ShortPolygonMode::kFail;
  o.require_standard_units = false;
  return o;
}

namespace {

// The layout tests rely on this list: `<= 2500` and `< 3000` choose the same files only because no
// version in between is let in. A new version has to be checked against each such test.
bool IsKnownVersion(int32_t v) { return v == 2000 || v == 2500 || v == 3000 || v == 4000 || v == 5000; }

// Descends through the records, good for one Run. The reading methods return false on failure and
// their callers pass it straight up. The options are held by reference and must outlive the
// parser.
class CParser {
 public:
  CParser(const uint8_t* data, size_t size, const ReadOptions& options, CReadSink* sink)
      : in_(data, size), options_(options), sink_(sink) {}
  // A copy sink also turns off the early end and the fast boundary path, through copying_. The
  // edit does not depend on it: names are offered to a given edit even when copy is null.
  CParser(CByteSource* source, size_t block, const ReadOptions& options, CReadSink* sink, CByteSink* copy,
          CCopyEdit* edit)
      : in_(source, block), options_(options), sink_(sink), edit_(edit) {
    in_.SetCopy(copy);
    copying_ = copy != nullptr;
  }

  // ended_early is set only for a successful read that the sink stopped. The reported offset is
  // the start of the offending record or tag where the failing code knows it, otherwise the stream
  // position at the failure.
  ReadResult Run() {
    ReadResult r;
    r.ok = File();
    r.ended_early = r.ok && stop_;
    r.bytes_read = in_.BytesRead();
    if (!r.ok) {
      if (error_.empty()) NoteRecord();
      r.record_tag = error_record_;
      r.in_body = error_in_body_;
      r.offset = error_offset_;
      r.error = platform::StrFormat("%s at byte %zu", error_.empty() ? "cut short" : error_.c_str(),
                                    error_offset_);
    }
    return r;
  }

 private:
  void NoteRecord() {
    error_record_ = record_;
    error_in_body_ = in_body_;
  }
  // Only the first message is kept, so a later failure cannot hide the cause. The offset is the
  // current position, which for a bad value lies behind that value. The result is false so that a
  // caller can fail and return in one statement.
  bool Fail(const char* what) {
    if (error_.empty()) {
      error_ = what;
      error_offset_ = in_.Position();
      NoteRecord();
    }
    in_.Fail();
    return false;
  }
  bool Short() { return Fail("file cut short"); }

  bool ReadTag(uint16_t* tag) {
    if (!in_.U16(tag)) return Short();
    return true;
  }
  // For tags whose place is fixed. The tag is already consumed when it is compared, so the offset
  // goes back 2 bytes: a wrong tag at bytes 40 and 41 leaves the position at 42 and is reported at
  // 40.
  bool Expect(uint16_t tag) {
    uint16_t t;
    if (!ReadTag(&t)) return false;
    if (t != tag) {
      if (error_.empty()) NoteRecord();
      error_offset_ = in_.Position() - 2;
      error_ = platform::StrFormat("tag %u where %u belongs", unsigned(t), unsigned(tag));
      in_.Fail();
      return false;
    }
    return true;
  }
  // These record the failure themselves, so a caller can pass their false up as it is.
  bool U8(uint8_t* v) { return in_.U8(v) || Short(); }
  bool I16(int16_t* v) { return in_.I16(v) || Short(); }
  bool I32(int32_t* v) { return in_.I32(v) || Short(); }
  bool F64(double* v) { return in_.F64(v) || Short(); }

  // `edit_tag` names the string for a copy pass's edit (20 a layer name, 26 a placed cell name).
  bool String(std::string* out, bool strict = false, uint16_t edit_tag = 0) {
    // A string is a signed 16-bit length and then that many bytes; the text ends at the first NUL,
    // or at the full length if there is none. For an edited string copying is suspended before the
    // length word is read, because a replacement may need another length and the old word must not
    // have gone out by then.
    const bool editing = edit_ && edit_tag != 0;
    if (editing) in_.SuspendCopy(true);
    int16_t length;
    if (!I16(&length)) return false;
    if (length < kMinStringWord) return Fail("string length below 1");
    // Asked before Ensure, so a length that cannot fit gets its own message and not the one for a
    // file cut short.
    if (!in_.Has(uint64_t(length), 1)) return Fail("string longer than the rest of the file");
    const uint8_t* bytes = in_.Ensure(size_t(length));
    if (!bytes) return Short();
    const char* p = reinterpret_cast<const char*>(bytes);
    size_t n = 0;
    while (n < size_t(length) && p[n] != '\0') ++n;
    // A strict length counts the text and exactly one NUL, so AB must carry 3. AB with two NULs
    // and a length of 4 gives n = 2 and is refused, as is text with no NUL at all.
    if (strict && n + 1 != size_t(length)) return Fail("layer name length does not match its text");
    out->assign(p, n);
    if (editing) {
      std::string replacement;
      if (edit_->Replace(edit_tag, *out, &replacement)) {
        // The length word is signed and counts the NUL, so a replacement can have at most 32766
        // bytes.
        if (replacement.size() + 1 > 32767) return Fail("replacement name too long");
        const uint16_t word = uint16_t(replacement.size() + 1);
        const uint8_t head[2] = {uint8_t(word >> 8), uint8_t(word)};
        const uint8_t nul = 0;
        if (!in_.Emit(head, 2) || !in_.Emit(replacement.data(), replacement.size()) || !in_.Emit(&nul, 1))
          return Fail("copy failed");
      } else {
        // With no replacement the original goes out by hand, including any bytes behind the first
        // NUL, so this string is the same in the copy.
        const uint8_t head[2] = {uint8_t(uint16_t(length) >> 8), uint8_t(length)};
        if (!in_.Emit(head, 2) || !in_.Emit(bytes, size_t(length))) return Fail("copy failed");
      }
    }
    // The old bytes are passed while copying is still suspended; the other way round they would go
    // out again behind the emitted ones.
    in_.Advance(size_t(length));
    if (editing) in_.SuspendCopy(false);
    return true;
  }

  bool BoxValues(Box* box, bool* inverted = nullptr, bool* empty_pattern = nullptr) {
    int32_t v[4];
    for (int32_t& x : v)
      if (!I32(&x)) return false;
    box->left = v[0];
    box->bottom = v[1];
    box->right = v[2];
    box->top = v[3];
    // Both flags describe the values as they stand in the file, so they are taken before the
    // switch below changes the box. Two maxima followed by two minima are themselves inverted, so
    // the empty pattern sets both flags.
    if (inverted) *inverted = box->left > box->right || box->bottom > box->top;
    if (empty_pattern)
      *empty_pattern = v[0] == std::numeric_limits<int32_t>::max() && v[1] == std::numeric_limits<int32_t>::max() &&
                       v[2] == std::numeric_limits<int32_t>::min() && v[3] == std::numeric_limits<int32_t>::min();
    if (box->left > box->right || box->bottom > box->top) {
      // Values 10, 0, 5, 20 become 5, 0, 10, 20 under kNormalise, a default box under kZero, and
      // two maxima and two minima under kEmpty, which therefore leaves a file's own empty pattern
      // unchanged.
      switch (options_.inverted_box) {
        case InvertedBoxMode::kNormalise:
          if (box->left > box->right) std::swap(box->left, box->right);
          if (box->bottom > box->top) std::swap(box->bottom, box->top);
          break;
        case InvertedBoxMode::kZero:
          *box = Box();
          break;
        case InvertedBoxMode::kEmpty:
          *box = Box{std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max(),
                     std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min()};
          break;
      }
    }
    return true;
  }

  bool BoxRecord(Box* box, bool* inverted = nullptr, bool* empty_pattern = nullptr) {
    return Expect(kTagBox) && BoxValues(box, inverted, empty_pattern);
  }
  // A sink that has what it needs ends the read (never during a copy, which must be whole).
  bool Stop() {
    // Callers return true once this is set, so an early end counts as success and the closing tags
    // are not demanded.
    if (!copying_ && sink_->Finished()) stop_ = true;
    return stop_;
  }

  // The count is checked against the bytes left before anything is reserved.
  bool PointList(std::vector<Point>* points) {
    int32_t n;
    if (!I32(&n)) return false;
    // When such a count is allowed, nothing but the count is consumed and the list stays as it
    // came, which for an element is empty after Clear.
    if (n < 1) {
      if (options_.refuse_empty_lists) return Fail("point list with a count below 1");
      return true;
    }
    // A point is two 32-bit values, so a count of 1000 needs 8000 more bytes. The whole list is
    // brought into the window and decoded there before Advance passes it.
    if (!in_.Has(uint64_t(n), 8)) return Fail("point count larger than the rest of the file");
    const uint8_t* p = in_.Ensure(size_t(n) * 8);
    if (!p) return Short();
    points->resize(size_t(n));
    for (int32_t i = 0; i < n; ++i, p += 8) {
      (*points)[i].x = int32_t((uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]);
      (*points)[i].y = int32_t((uint32_t(p[4]) << 24) | (uint32_t(p[5]) << 16) | (uint32_t(p[6]) << 8) | p[7]);
    }
    in_.Advance(size_t(n) * 8);
    return true;
  }

  // Repeats the first point at the end unless it is there already: a square given by 4 corners
  // becomes 5 points. A single point equals itself and stays alone, and an empty list stays empty.
  static void Close(std::vector<Point>* points) {
    if (!points->empty() && !(points->front() == points->back())) points->push_back(points->front());
  }

  // Below 3000 the angle is a 32-bit whole number, from 3000 on a double; reading the wrong width
  // would shift everything behind it. A magnification of zero passes even when negative values are
  // refused.
  bool TransformRecord(Transform* t) {
    if (!Expect(kTagTransform) || !F64(&t->magnification) || !U8(&t->reflection)) return false;
    if (options_.refuse_negative_values && t->magnification < 0) return Fail("negative magnification");
    if (version_ < 3000) {
      int32_t a;
      if (!I32(&a)) return false;
      t->angle = a;
    } else if (!F64(&t->angle)) {
      return false;
    }
    return I32(&t->x) && I32(&t->y);
  }

  // After tag 5.
  bool PropertyRecord(Property* p) {
    // Name, kind, value and position have a fixed order. Orientation, size and display may follow
    // in any order or not at all, and a repeated one overwrites the earlier. Files below 2500 have
    // no kind word; a kind outside 48 to 51 is read as 48, so 60 becomes 48 while 50 stays.
    if (!Expect(kTagPropName) || !String(&p->name)) return false;
    p->kind = 48;
    if (version_ > 2499) {
      int16_t kind;
      if (!I16(&kind)) return false;
      p->kind = (kind >= 48 && kind <= 51) ? kind : 48;
    }
    if (!Expect(kTagPropValue) || !String(&p->value)) return false;
    if (!Expect(kTagPropPosition) || !I32(&p->x) || !I32(&p->y)) return false;
    for (;;) {
      uint16_t tag;
      if (!ReadTag(&tag)) return false;
      switch (tag) {
        case kTagPropertyEnd:
          return true;
        case kTagPropOrientation:
          if (!U8(&p->orientation)) return false;
          // refuse_negative_values also governs the ranges of the unsigned bytes here: orientation
          // must be 0 or 1, and display 0, 1, 16 or 17.
          if (options_.refuse_negative_values && p->orientation > 1) return Fail("property orientation out of range");
          break;
        case kTagPropSize:
          if (!I32(&p->size)) return false;
          if (options_.refuse_negative_values && p->size < 0) return Fail("negative property size");
          break;
        case kTagPropDisplay:
          if (!U8(&p->display)) return false;
          if (options_.refuse_negative_values && p->display != 0 && p->display != 1 && p->display != 16 &&
              p->display != 17)
            return Fail("property display out of range");
          break;
        default:
          return FailAt(in_.Position() - 2, "unknown tag in a property");
      }
    }
  }

  // record_ is moved along by hand so that a failure names the right record: the version while
  // version and units are read, the property inside one, the header start for the rest of the
  // header, and 0 between header and body and after the body.
  bool File() {
    if (!Expect(kTagFileStart) || !Expect(kTagHeaderStart)) return false;
    Header header;
    record_ = kTagVersion;
    if (!Expect(kTagVersion) || !I32(&header.version)) return false;
    if (!IsKnownVersion(header.version)) return Fail("unknown file version");
    version_ = header.version;
    if (version_ >= 2500) {
      header.has_units = true;
      if (!F64(&header.user_unit) || !F64(&header.metre_unit)) return false;
      // The comparison is exact. The writer stores these same two constants, so its files pass,
      // while a pair that differs in the last bit is refused.
      if (options_.require_standard_units && (header.user_unit != kUserUnit || header.metre_unit != kMetreUnit))
        return Fail("unit pair other than 0.001 and 1e-9");
    }
    record_ = kTagHeaderStart;
    if (!BoxRecord(&header.box, &header.box_inverted, &header.box_empty_pattern)) return false;
    for (;;) {
      uint16_t tag;
      if (!ReadTag(&tag)) return false;
      if (tag == kTagHeaderEnd) break;
      if (tag != kTagProperty) return Fail("unknown tag in the header");
      header.properties.emplace_back();
      record_ = kTagProperty;
      if (!PropertyRecord(&header.properties.back())) return false;
      record_ = kTagHeaderStart;
    }
    record_ = 0;
    if (!sink_->OnHeader(header)) return Fail("header refused");
    if (Stop()) return true;
    uint16_t tag;
    if (!ReadTag(&tag)) return false;
    // A file that ends straight after its header counts as complete here, and the sink then gets
    // OnHeader alone.
    if (tag == kTagFileEnd && options_.allow_missing_body) return true;
    if (tag != kTagBodyStart) return Fail("no body start");
    in_body_ = true;
    if (!Body()) return false;
    if (stop_) return true;
    record_ = 0;
    return Expect(kTagFileEnd);
  }

  // Layers and elements may come in any order as far as this loop is concerned; whether an element
  // needs a layer before it is for the sink to decide. The position is kept from before the tag,
  // so a refusal points at the start of the record and not at the place reached after reading it.
  bool Body() {
    for (;;) {
      size_t at = in_.Position();
      uint16_t tag;
      record_ = kTagBodyStart;
      if (!ReadTag(&tag)) return false;
      const bool known = tag == kTagInstanceSection || tag == kTagLayerSection || tag == kTagLayer ||
                         tag == kTagCircle || tag == kTagEllipse || (tag >= kTagBoundary && tag <= kTagLabel) ||
                         tag == kTagPin;
      // An unknown tag is reported under the body start, since it does not open a record that
      // could be named.
      if (known) record_ = tag;
      switch (tag) {
        case kTagBodyEnd:
          return true;
        case kTagInstanceSection:
        case kTagLayerSection: {
          if (options_.section_boxes_need_3000 && version_ <= 2500) return FailAt(at, "section box in a file below 3000");
          Box box;
          if (!BoxValues(&box)) return false;
          if (!sink_->OnSectionBox(tag, box)) return FailAt(at, "section box refused");
          if (Stop()) return true;
          break;
        }
        case kTagLayer: {
          std::string name;
          if (!String(&name, options_.strict_layer_name, kTagLayer)) return false;
          if (!sink_->OnLayer(name)) return FailAt(at, "layer refused");
          if (Stop()) return true;
          break;
        }
        case kTagCircle:
        case kTagEllipse:
          if (options_.circles_need_3000 && version_ <= 2500) return FailAt(at, "circle or ellipse in a file below 3000");
          [[fallthrough]];
        case kTagBoundary:
        case kTagPath:
        case kTagInstance:
        case kTagArray:
        case kTagLabel:
        case kTagPin:
          if (tag == kTagPin && !options_.accept_pins) return FailAt(at, "pin record");
          if (!(tag == kTagBoundary && PlainBoundary()) && !ElementRecord(tag)) return false;
          // The sink gets the parser's one element, which the next record overwrites, so it has to
          // copy what it keeps. Elements marked as dropped are passed on too.
          if (!sink_->OnElement(element_)) return FailAt(at, "object refused");
          if (Stop()) return true;
          break;
        default:
          return FailAt(at, "unknown tag in the body");
      }
    }
  }

  // Like Fail, but for a caller that knows where the bad record began.
  bool FailAt(size_t at, const char* what) {
    if (error_.empty()) {
      error_ = what;
      error_offset_ = at;
      NoteRecord();
    }
    in_.Fail();
    return false;
  }

  // The default stands for the ellipse, so a new element tag needs its own case here and in
  // KindOf; without one it would be read as an ellipse.
  static uint16_t EndTag(uint16_t begin) {
    switch (begin) {
      case kTagBoundary: return kTagBoundaryEnd;
      case kTagPath: return kTagPathEnd;
      case kTagInstance: return kTagInstanceEnd;
      case kTagArray: return kTagArrayEnd;
      case kTagLabel: return kTagLabelEnd;
      case kTagPin: return kTagPinEnd;
      case kTagCircle: return kTagCircleEnd;
      default: return kTagEllipseEnd;
    }
  }

  static ElementKind KindOf(uint16_t begin) {
    switch (begin) {
      case kTagBoundary: return ElementKind::kBoundary;
      case kTagPath: return ElementKind::kPath;
      case kTagInstance: return ElementKind::kInstance;
      case kTagArray: return ElementKind::kArray;
      case kTagLabel: return ElementKind::kLabel;
      case kTagPin: return ElementKind::kPin;
      case kTagCircle: return ElementKind::kCircle;
      default: return ElementKind::kEllipse;
    }
  }

  bool Geometry(uint16_t begin) {
    Element& e = element_;
    switch (begin) {
      case kTagBoundary:
      case kTagCircle:
      case kTagEllipse:
        if (!Expect(kTagPoints) || !PointList(&e.points)) return false;
        Close(&e.points);
        return true;
      case kTagPath:
        // The centre line is kept as read and never closed; only the outline may be, under
        // close_path_outline.
        if (!Expect(kTagPoints) || !PointList(&e.points)) return false;
        if (!Expect(kTagWidth) || !I32(&e.width)) return false;
        if (options_.refuse_negative_path_width && e.width < 0) return Fail("negative path width");
        if (!Expect(kTagOutline) || !PointList(&e.outline)) return false;
        if (options_.close_path_outline) Close(&e.outline);
        return true;
      case kTagInstance:
        return Expect(kTagCellName) && String(&e.cell_name, false, kTagCellName) && TransformRecord(&e.transform);
      case kTagArray: {
        if (!Expect(kTagCellName) || !String(&e.cell_name, false, kTagCellName) || !Expect(kTagArrayShape))
          return false;
        const size_t counts_at = in_.Position();
        if (!I32(&e.columns) || !I32(&e.rows)) return false;
        // No writer makes an array of no element; the extent of one would be meaningless.
        if (e.columns < 1 || e.rows < 1) return FailAt(counts_at, "array count below 1");
        return I32(&e.column_spacing) && I32(&e.row_spacing) && TransformRecord(&e.transform);
      }
      case kTagLabel:
        return Expect(kTagOrigin) && I32(&e.origin.x) && I32(&e.origin.y) && TransformRecord(&e.transform);
      default:  // pin
        if (!Expect(kTagPinName) || !String(&e.pin_name)) return false;
        // The test is for 4000 exactly. Versions 2000 to 3000, and 5000 as well, have no direction
        // or access and carry a location behind the points instead. The writer makes the same
        // choice.
        if (version_ == 4000) {
          if (!Expect(kTagPinDirection) || !U8(&e.direction) || !Expect(kTagPinAccess) || !U8(&e.access))
            return false;
          if (!Expect(kTagPoints) || !PointList(&e.points)) return false;
        } else {
          if (!Expect(kTagPoints) || !PointList(&e.points)) return false;
          if (!I32(&e.location.x) || !I32(&e.location.y)) return false;
        }
        Close(&e.points);
        return true;
    }
  }

  // A kind's own optional record; false with no failure recorded when the tag is not one of them.
  bool KindRecord(uint16_t begin, uint16_t tag, bool* known) {
    // The result is false both for a foreign tag and for a failed read, and known tells them
    // apart, so ElementRecord reports the first itself and passes the second up. The has_ flags
    // are set before the value is read; that does no harm, as an element whose read fails is not
    // handed to the sink.
    Element& e = element_;
    *known = true;
    if (begin == kTagPath) {
      if (tag == kTagPathType) return (e.has_path_type = true, U8(&e.path_type));
      if (tag == kTagExtensions) return (e.has_extensions = true, I32(&e.begin_extension) && I32(&e.end_extension));
    } else if (begin == kTagLabel) {
      if (tag == kTagJustification) return (e.has_justification = true, U8(&e.justification));
      if (tag == kTagText) {
        // Text records add up, one string each, whereas a repeated font or width replaces the
        // earlier one.
        e.texts.emplace_back();
        return String(&e.texts.back());
      }
      if (tag == kTagFont) return (e.has_font = true, String(&e.font));
      if (tag == kTagTextWidth) {
        e.has_text_width = true;
        if (!I32(&e.text_width)) return false;
        if (options_.refuse_negative_values && e.text_width < 0) return Fail("negative text width");
        return true;
      }
      if (tag == kTagTextType) return (e.has_text_type = true, U8(&e.text_type));
    } else if (begin == kTagCircle || begin == kTagEllipse) {
      // Edges, centre, radii and angles sit at base to base + 3 for both kinds, so the four tags
      // of each kind must stay consecutive and in this order. Only the angles differ in size: two
      // doubles for a circle, one for an ellipse.
      const uint16_t base = begin == kTagCircle ? kTagCircleEdges : kTagEllipseEdges;
      if (tag == base) return (e.has_edges = true, I32(&e.edge_count));
      if (tag == base + 1) return (e.has_centre = true, I32(&e.centre.x) && I32(&e.centre.y));
      if (tag == base + 2) return (e.has_radii = true, I32(&e.radius1) && I32(&e.radius2));
      if (tag == base + 3) {
        e.has_angles = true;
        if (!F64(&e.angle1)) return false;
        return begin == kTagEllipse || F64(&e.angle2);
      }
    }
    *known = false;
    return false;
  }

  // The boundary as nearly every writer makes it, read at once when the window holds the whole record:
  // id, box, points, an optional datatype and the end. Anything else (other records, an inverted box, a
  // list that is empty or too short, a refused datatype, a record across the window's end, a copy pass)
  // consumes nothing here and is read record by record, which gives the same element.
  bool PlainBoundary() {
    if (copying_) return false;
    const size_t id = version_ > 2499 ? 4 : 0;
    // With an id the head is 28 bytes: id at 0, box tag at 4, box values at 6 to 21, points tag at
    // 22, count at 24, first point at 28. Without an id everything behind it moves down by 4.
    const size_t head = id + 2 + 16 + 2 + 4;  // id, box tag and values, points tag, count
    const uint8_t* p = in_.Held(head);
    if (!p || Word16(p + id) != kTagBox || Word16(p + id + 18) != kTagPoints) return false;
    const int32_t n = Word32(p + id + 20);
    if (n < 1) return false;
    // Four points with an id end at 28 + 32 = 60. Two more bytes are asked for so that the tag
    // behind the points can be looked at.
    const size_t points_end = head + size_t(n) * 8;
    p = in_.Held(points_end + 2);
    if (!p) return false;
    size_t end = points_end;
    bool has_datatype = false;
    int16_t datatype = 0;
    if (Word16(p + end) == kTagDatatype) {
      // Six bytes cover the datatype tag, its value and the end tag that must follow.
      if (!(p = in_.Held(end + 6))) return false;
      datatype = int16_t(Word16(p + end + 2));
      if (options_.refuse_negative_values && datatype < 0) return false;
      has_datatype = true;
      // Steps over the datatype so that end is again where the end tag is expected: 60 becomes 64,
      // and the record takes 66 bytes in all.
      end += 4;
    }
    if (Word16(p + end) != kTagBoundaryEnd) return false;
    const int32_t box[4] = {Word32(p + id + 2), Word32(p + id + 6), Word32(p + id + 10), Word32(p + id + 14)};
    if (box[0] > box[2] || box[1] > box[3]) return false;
    const uint8_t* q = p + head;
    // The vertex limit applies to the closed list, as in ElementRecord, so it has to be known here
    // whether Close will add a point: three open points count as 4. The sum is 64-bit so that the
    // extra one cannot overflow the largest count.
    const bool open = Word32(q) != Word32(q + 8 * (n - 1)) || Word32(q + 4) != Word32(q + 8 * (n - 1) + 4);
    if (int64_t(n) + (open ? 1 : 0) < options_.min_polygon_points) return false;
    Element& e = element_;
    e.Clear();
    e.kind = ElementKind::kBoundary;
    if (id) e.id = Word32(p);
    e.box = Box{box[0], box[1], box[2], box[3]};
    e.points.resize(size_t(n));
    for (int32_t i = 0; i < n; ++i, q += 8) e.points[size_t(i)] = Point{Word32(q), Word32(q + 4)};
    Close(&e.points);
    e.has_datatype = has_datatype;
    e.datatype = datatype;
    in_.Advance(end + 2);
    return true;
  }
  static uint16_t Word16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
  static int32_t Word32(const uint8_t* p) {
    // The bytes are made unsigned before the shift, because a byte of 128 or more shifted by 24
    // does not fit a signed int. FF FF FF FE comes out as -2.
    return int32_t((uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]));
  }

  // The id, box and geometry have a fixed order; behind them optional records come in any order
  // until the end tag that belongs to the begin tag.
  bool ElementRecord(uint16_t begin) {
    Element& e = element_;
    e.Clear();
    e.kind = KindOf(begin);
    if (version_ > 2499 && !I32(&e.id)) return false;
    if (!BoxRecord(&e.box, &e.box_inverted) || !Geometry(begin)) return false;
    const uint16_t end = EndTag(begin);
    const bool instance = begin == kTagInstance || begin == kTagArray;
    for (;;) {
      size_t at = in_.Position();
      uint16_t tag;
      if (!ReadTag(&tag)) return false;
      if (tag == end) break;
      // In an instance or array the datatype tag goes on to KindRecord, which does not know it
      // either, so it ends as a record not allowed there.
      if (tag == kTagDatatype && !instance) {
        e.has_datatype = true;
        if (!I16(&e.datatype)) return false;
        if (options_.refuse_negative_values && e.datatype < 0) return Fail("negative datatype");
      } else if (tag == kTagProperty) {
        e.properties.emplace_back();
        if (!PropertyRecord(&e.properties.back())) return false;
      } else if (tag == kTagGroup) {
        e.has_group = true;
        if (!I32(&e.group)) return false;
      } else {
        bool known;
        bool ok = KindRecord(begin, tag, &known);
        if (!known) return FailAt(at, "record not allowed in this object");
        if (!ok) return false;
      }
    }
    // The outline is counted after any closing, so with close_path_outline two different points
    // have become 3 and pass.
    if (begin == kTagPath && options_.drop_short_paths && (e.points.size() < 2 || e.outline.size() < 3))
      e.dropped = true;
    const bool polygon = begin == kTagBoundary || begin == kTagCircle || begin == kTagEllipse || begin == kTagPin;
    // The points are already closed, so the repeated first point counts and a triangle has 4. In a
    // mode that neither fails nor drops, a short polygon goes on unmarked.
    if (polygon && int(e.points.size()) < options_.min_polygon_points) {
      // A short pin fails where short polygons are dropped: the converter cannot place its name.
      const bool fail = options_.short_polygon == ShortPolygonMode::kFail ||
                        (begin == kTagPin && options_.short_polygon == ShortPolygonMode::kDrop);
      if (fail) return Fail("polygon with too few vertices");
      if (options_.short_polygon == ShortPolygonMode::kDrop) e.dropped = true;
    }
    return true;
  }

  CBigEndianStream in_;
  const ReadOptions& options_;
  CReadSink* sink_;
  CCopyEdit* edit_ = nullptr;
  bool copying_ = false;
  bool stop_ = false;
  // Decides the layout: units, ids and property kinds from 2500, double angles from 3000, the
  // other pin layout at 4000. File sets it before it reads a record that depends on it.
  int32_t version_ = 5000;
  Element element_;
  std::string error_;
  size_t error_offset_ = 0;
  uint16_t record_ = 0;  // the record being read, for the failure's report
  bool in_body_ = false;
  uint16_t error_record_ = 0;
  bool error_in_body_ = false;
};

}  // namespace

ReadResult ReadCellFile(const uint8_t* data, size_t size, const ReadOptions& options, CReadSink* sink) {
  CParser parser(data, size, options, sink);
  return parser.Run();
}

ReadResult ReadCellFile(CByteSource* source, const ReadOptions& options, CReadSink* sink, size_t block) {
  CParser parser(source, block, options, sink, nullptr, nullptr);
  return parser.Run();
}

namespace {

// The copy's bytes go to the output in large blocks: the parser hands over each field as it takes it, a
// few bytes at a time, and a file sink would make a system call of each.
class CBlockSink : public CByteSink {
 public:
  // The buffer is reserved once and does not outgrow kBlock, because Write flushes first when the
  // next piece would not fit.
  explicit CBlockSink(CByteSink* out) : out_(out) { buffer_.reserve(kBlock); }
  bool Write(const void* data, size_t size) override {
    if (failed_) return false;
    // With 65,000 bytes waiting, 1,000 more would pass 65,536, so the 65,000 go out first and the
    // new ones wait. A piece of a whole block or more goes straight to the output, and since the
    // buffer is empty by then the order is kept.
    if (buffer_.size() + size > kBlock && !Flush()) return false;
    if (size >= kBlock) return Keep(out_->Write(data, size));
    const auto* bytes = static_cast<const uint8_t*>(data);
    buffer_.insert(buffer_.end(), bytes, bytes + size);
    return true;
  }
  bool Patch(uint64_t offset, const void* data, size_t size) override {
    // The bytes to be patched may still be waiting in the buffer, so it goes out first.
    return Flush() && Keep(out_->Patch(offset, data, size));
  }
  // Counts the waiting bytes too, so an offset taken here is still right after a flush.
  uint64_t Position() const override { return out_->Position() + buffer_.size(); }
  bool Flush() {
    if (failed_) return false;
    if (buffer_.empty()) return true;
    const bool ok = out_->Write(buffer_.data(), buffer_.size());
    // Emptied even when the write failed. failed_ then refuses everything that follows, so nothing
    // is written behind the gap.
    buffer_.clear();
    return Keep(ok);
  }

 private:
  static constexpr size_t kBlock = size_t(64) << 10;
  bool Keep(bool ok) {
    if (!ok) failed_ = true;
    return ok;
  }
  CByteSink* out_;
  std::vector<uint8_t> buffer_;
  bool failed_ = false;
};

}  // namespace

ReadResult CopyCellFile(CByteSource* source, const ReadOptions& options, CReadSink* sink, CByteSink* out,
                        CCopyEdit* edit, size_t block) {
  // Without an output this is a plain read, which the sink may end early.
  if (!out) return CParser(source, block, options, sink, nullptr, edit).Run();
  CBlockSink blocked(out);
  ReadResult r = CParser(source, block, options, sink, &blocked, edit).Run();
  // The tail is flushed even after a failed read, so the output holds what was copied up to the
  // failure. A flush error becomes the result only if the read succeeded; otherwise the read's own
  // error is kept.
  if (!blocked.Flush() && r.ok) {
    r.ok = false;
    r.error = "copy failed";
    r.offset = size_t(r.bytes_read);
  }
  return r;
}

// ---- Writer ----

CCellFileWriter::CCellFileWriter(CByteSink* sink, const WriteOptions& options) : out_(sink), options_(options) {}

// The first refusal is kept and makes End return false, so it is still reported when a caller
// ignores the result of a single call.
bool CCellFileWriter::Fail(std::string text) {
  if (error_.empty()) error_ = std::move(text);
  return false;
}

// AB goes out as 3, A, B, 0. The text must not exceed 32766 bytes, so that its length with the NUL
// fits the signed word; the caller has to see to that.
void CCellFileWriter::String(std::string_view text) {
  out_.I16(int16_t(text.size() + 1));
  out_.Raw(text.data(), text.size());
  out_.U8(0);
}

// The corners may come in either order: 10, 0, 5, 20 goes out as 5, 0, 10, 20.
void CCellFileWriter::BoxRecord(const Box& box) {
  out_.I16(kTagBox);
  out_.I32(std::min(box.left, box.right));
  out_.I32(std::min(box.bottom, box.top));
  out_.I32(std::max(box.left, box.right));
  out_.I32(std::max(box.bottom, box.top));
}

void CCellFileWriter::PointList(uint16_t tag, const std::vector<Point>& points) {
  out_.I16(int16_t(tag));
  out_.I32(int32_t(points.size()));
  for (const Point& p : points) {
    out_.I32(p.x);
    out_.I32(p.y);
  }
}

void CCellFileWriter::TransformRecord(const Transform& t) {
  out_.I16(kTagTransform);
  out_.F64(t.magnification);
  out_.U8(t.reflection);
  // Below 3000 the angle is rounded to a whole number, halves away from zero: 22.3 is stored as 22
  // and 89.5 as 90, so a fraction does not survive in those versions.
  if (options_.version < 3000)
    out_.I32(int32_t(std::lround(t.angle)));
  else
    out_.F64(t.angle);
  out_.I32(t.x);
  out_.I32(t.y);
}

// The reader can do without orientation, size and display, but they are written in every case. The
// kind is forced into 48 to 51 by the same rule as on reading.
void CCellFileWriter::PropertyRecord(const Property& p) {
  out_.I16(kTagProperty);
  out_.I16(kTagPropName);
  String(p.name);
  if (options_.version > 2499) out_.I16(p.kind >= 48 && p.kind <= 51 ? p.kind : 48);
  out_.I16(kTagPropValue);
  String(p.value);
  out_.I16(kTagPropPosition);
  out_.I32(p.x);
  out_.I32(p.y);
  out_.I16(kTagPropOrientation);
  out_.U8(p.orientation);
  out_.I16(kTagPropSize);
  out_.I32(p.size);
  out_.I16(kTagPropDisplay);
  out_.U8(p.display);
  out_.I16(kTagPropertyEnd);
}

// The properties are checked together before the first is written, but the version and box have
// gone out by then, so after a refusal the output is not a usable file. With check_limits off the
// checking loop runs over an empty list.
bool CCellFileWriter::Begin(const Box& box, const std::vector<Property>& properties) {
  out_.I16(kTagFileStart);
  out_.I16(kTagHeaderStart);
  out_.I16(kTagVersion);
  out_.I32(options_.version);
  if (options_.version >= 2500) {
    out_.F64(kUserUnit);
    out_.F64(kMetreUnit);
  }
  BoxRecord(box);
  for (const Property& p : options_.check_limits ? properties : std::vector<Property>()) {
    std::string why = StringFault(p.name);
    if (why.empty()) why = StringFault(p.value);
    if (!why.empty()) return Fail(platform::StrFormat("cell property '%s': %s", p.name.substr(0, 64).c_str(), why.c_str()));
  }
  for (const Property& p : properties) PropertyRecord(p);
  out_.I16(kTagHeaderEnd);
  out_.I16(kTagBodyStart);
  return !out_.Failed();
}

// The box is known only when the section's elements have been written, so zeros hold its place
// until EndSection. Just one position is kept, so a section must be ended before the next begins.
void CCellFileWriter::BeginSection(uint16_t tag) {
  out_.I16(int16_t(tag));
  section_at_ = out_.Position();
  const int32_t zero[4] = {0, 0, 0, 0};
  for (int32_t v : zero) out_.I32(v);
}

// Writes the box as given, without the reordering BoxRecord does.
void CCellFileWriter::EndSection(const Box& box) {
  const int32_t v[4] = {box.left, box.bottom, box.right, box.top};
  out_.PatchI32x4(section_at_, v);
}

bool CCellFileWriter::Layer(std::string_view name) {
  if (!options_.check_limits) {
    out_.I16(kTagLayer);
    String(name);
    return true;
  }
  if (std::string why = LayerNameFault(name); !why.empty())
    return Fail(platform::StrFormat("layer '%s': %s", std::string(name.substr(0, 64)).c_str(), why.c_str()));
  // Counts layer records, not different names, and only when limits are checked. Layer number
  // kMaxLayers is still accepted.
  if (++layers_ > kMaxLayers)
    return Fail(platform::StrFormat("layer '%s': a cell names at most %d layers", std::string(name).c_str(), kMaxLayers));
  out_.I16(kTagLayer);
  String(name);
  return true;
}

bool CCellFileWriter::WriteElement(const Element& e) {
  // Indexed by the value of ElementKind, as is kEnd further down, so both tables must follow the
  // order of that enum.
  static const uint16_t kBegin[] = {kTagBoundary, kTagPath, kTagInstance, kTagArray,
                                    kTagLabel,    kTagPin,  kTagCircle,   kTagEllipse};
  const uint16_t begin = kBegin[int(e.kind)];
  const bool polygon = e.kind == ElementKind::kBoundary || e.kind == ElementKind::kCircle ||
                       e.kind == ElementKind::kEllipse || e.kind == ElementKind::kPin;
  // The checks all come before the first byte of the element, so a refused one leaves no half
  // record in the output.
  if (polygon && e.points.empty()) return Fail(platform::StrFormat("object %d has no points", e.id));
  if (e.kind == ElementKind::kPath && (e.points.empty() || e.outline.empty()))
    return Fail(platform::StrFormat("path %d has no centre line or outline", e.id));
  const bool placed = e.kind == ElementKind::kInstance || e.kind == ElementKind::kArray || e.kind == ElementKind::kLabel;
  // The reader passes any reflection byte on, so an element that was read can still be refused
  // here.
  if (placed && e.transform.reflection > 1)
    return Fail(platform::StrFormat("object %d has a reflection other than +1 and -1", e.id));
  if (std::string why = options_.check_limits ? ElementFault(e) : std::string(); !why.empty()) return Fail(platform::StrFormat("object %d: %s", e.id, why.c_str()));
  out_.I16(int16_t(begin));
  if (options_.version >= 2500) out_.I32(e.id);
  BoxRecord(e.box);
  switch (e.kind) {
    case ElementKind::kBoundary:
      PointList(kTagPoints, e.points);
      break;
    case ElementKind::kCircle:
    case ElementKind::kEllipse: {
      const bool circle = e.kind == ElementKind::kCircle;
      const uint16_t base = circle ? kTagCircleEdges : kTagEllipseEdges;
      PointList(kTagPoints, e.points);
      // These records are written whatever the has_ flags say, so an element that was read without
      // them gets them with its default values.
      out_.I16(int16_t(base));
      out_.I32(e.edge_count);
      out_.I16(int16_t(base + 1));
      out_.I32(e.centre.x);
      out_.I32(e.centre.y);
      out_.I16(int16_t(base + 2));
      out_.I32(e.radius1);
      out_.I32(e.radius2);
      out_.I16(int16_t(base + 3));
      out_.F64(e.angle1);
      if (circle) out_.F64(e.angle2);
      break;
    }
    case ElementKind::kPath:
      PointList(kTagPoints, e.points);
      out_.I16(kTagWidth);
      out_.I32(e.width);
      PointList(kTagOutline, e.outline);
      out_.I16(kTagPathType);
      out_.U8(e.path_type);
      out_.I16(kTagExtensions);
      out_.I32(e.begin_extension);
      out_.I32(e.end_extension);
      break;
    case ElementKind::kLabel:
      out_.I16(kTagOrigin);
      out_.I32(e.origin.x);
      out_.I32(e.origin.y);
      TransformRecord(e.transform);
      out_.I16(kTagJustification);
      out_.U8(e.justification);
      for (const std::string& t : e.texts) {
        out_.I16(kTagText);
        String(t);
      }
      break;
    case ElementKind::kInstance:
      out_.I16(kTagCellName);
      String(e.cell_name);
      TransformRecord(e.transform);
      break;
    case ElementKind::kArray:
      out_.I16(kTagCellName);
      String(e.cell_name);
      out_.I16(kTagArrayShape);
      out_.I32(e.columns);
      out_.I32(e.rows);
      out_.I32(e.column_spacing);
      out_.I32(e.row_spacing);
      TransformRecord(e.transform);
      break;
    case ElementKind::kPin:
      out_.I16(kTagPinName);
      String(e.pin_name);
      if (options_.version == 4000) {
        out_.I16(kTagPinDirection);
        out_.U8(e.direction);
        out_.I16(kTagPinAccess);
        out_.U8(e.access);
        PointList(kTagPoints, e.points);
      } else {
        PointList(kTagPoints, e.points);
        out_.I32(e.location.x);
        out_.I32(e.location.y);
      }
      break;
  }
  // Everything but instances and arrays, in which the reader would refuse a datatype. A label has
  // a transform as they do, but also a datatype.
  if (!placed || e.kind == ElementKind::kLabel) {
    out_.I16(kTagDatatype);
    out_.I16(e.datatype);
  }
  for (const Property& p : e.properties) PropertyRecord(p);
  if (e.has_group) {
    out_.I16(kTagGroup);
    out_.I32(e.group);
  }
  if (e.kind == ElementKind::kLabel && options_.write_label_extras) {
    if (e.has_text_width) {
      out_.I16(kTagTextWidth);
      out_.I32(e.text_width);
    }
    if (e.has_text_type) {
      out_.I16(kTagTextType);
      out_.U8(e.text_type);
    }
  }
  static const uint16_t kEnd[] = {kTagBoundaryEnd, kTagPathEnd, kTagInstanceEnd, kTagArrayEnd,
                                  kTagLabelEnd,    kTagPinEnd,  kTagCircleEnd,   kTagEllipseEnd};
  out_.I16(int16_t(kEnd[int(e.kind)]));
  return !out_.Failed() || Fail("write failed");
}

// The flush comes before the result, since bytes may still be waiting and their write can fail.
// True also means that no earlier call refused anything.
bool CCellFileWriter::End() {
  out_.I16(kTagBodyEnd);
  out_.I16(kTagFileEnd);
  if (!out_.Flush()) return Fail("write failed");
  return error_.empty();
}

// ---- Whole-file model ----

bool operator==(const Element& a, const Element& b) {
  // Of the presence flags only has_group counts. The writer stores a datatype even for a boundary
  // that had none, so the copy reads back with has_datatype set and still compares equal.
  return a.kind == b.kind && a.id == b.id && a.box == b.box && a.points == b.points && a.outline == b.outline &&
         a.width == b.width && a.path_type == b.path_type && a.begin_extension == b.begin_extension &&
         a.end_extension == b.end_extension && a.origin == b.origin && a.transform == b.transform &&
         a.justification == b.justification && a.texts == b.texts && a.text_width == b.text_width &&
         a.text_type == b.text_type && a.cell_name == b.cell_name && a.columns == b.columns && a.rows == b.rows &&
         a.column_spacing == b.column_spacing && a.row_spacing == b.row_spacing && a.edge_count == b.edge_count &&
         a.centre == b.centre && a.radius1 == b.radius1 && a.radius2 == b.radius2 && a.angle1 == b.angle1 &&
         a.angle2 == b.angle2 && a.pin_name == b.pin_name && a.direction == b.direction && a.access == b.access &&
         a.location == b.location && a.datatype == b.datatype && a.properties == b.properties &&
         a.has_group == b.has_group && a.group == b.group;
}

// Layers are compared in order, so the same layers in another sequence are unequal. Of the header
// only version, box and properties count, not the units or the marks for an inverted or empty box.
bool CellFileModel::operator==(const CellFileModel& o) const {
  if (header.version != o.header.version || !(header.box == o.header.box) || header.properties != o.header.properties)
    return false;
  if (instances != o.instances || layers.size() != o.layers.size()) return false;
  for (size_t i = 0; i < layers.size(); ++i)
    if (layers[i].name != o.layers[i].name || layers[i].elements != o.layers[i].elements) return false;
  return true;
}

namespace {

class CModelSink : public CReadSink {
 public:
  explicit CModelSink(CellFileModel* model) : model_(model) {}
  bool OnHeader(const Header& header) override {
    model_->header = header;
    return true;
  }
  bool OnLayer(std::string_view name) override {
    // A repeated name opens a new entry, and the elements that follow go to the latest one.
    model_->layers.push_back({std::string(name), {}});
    return true;
  }
  bool OnElement(Element& e) override {
    // A dropped element is accepted and forgotten; false would fail the whole read. Instances and
    // arrays belong to the cell and not to a layer, so they may come before the first layer
    // record.
    if (e.dropped) return true;
    if (e.kind == ElementKind::kInstance || e.kind == ElementKind::kArray) {
      model_->instances.push_back(e);
      return true;
    }
    if (model_->layers.empty()) return false;  // an object before any layer record
    model_->layers.back().elements.push_back(e);
    return true;
  }

 private:
  CellFileModel* model_;
};

void Grow(Box* u, bool* any, const Box& b) {
  // The first box is taken as it is, because joining it with a starting box would pull that into
  // the result. After 10, 10, 20, 20 a box of 15, 5, 30, 18 gives 10, 5, 30, 20.
  if (!*any) {
    *u = b;
    *any = true;
    return;
  }
  u->left = std::min(u->left, b.left);
  u->bottom = std::min(u->bottom, b.bottom);
  u->right = std::max(u->right, b.right);
  u->top = std::max(u->top, b.top);
}

}  // namespace

// The model is emptied first and filled as records arrive, so after a failure it holds what came
// before the failing record.
ReadResult ReadCellFileModel(const uint8_t* data, size_t size, const ReadOptions& options, CellFileModel* model) {
  *model = CellFileModel();
  CModelSink sink(model);
  return ReadCellFile(data, size, options, &sink);
}

bool WriteCellFileModel(const CellFileModel& model, const WriteOptions& options, std::string* bytes,
                        std::string* error) {
  CMemorySink sink;
  bool ok = true;
  {
    CCellFileWriter w(&sink, options);
    // The results of Begin and Layer are not looked at here, because End reports a refusal by
    // either.
    w.Begin(model.header.box, model.header.properties);
    // Writes the instances and returns the union of their boxes. After the first failure the &&
    // keeps WriteElement from being called again.
    auto instances = [&] {
      Box u;
      bool any = false;
      for (const Element& e : model.instances) {
        ok = ok && w.WriteElement(e);
        Grow(&u, &any, e.box);
      }
      return u;
    };
    // The version comes from the options, not from the model's header. From 3000 on the instances
    // stand first, in a section with a box; below that there are no section boxes and they follow
    // the layers.
    const bool sections = options.version >= 3000;
    if (sections && !model.instances.empty()) {
      w.BeginSection(kTagInstanceSection);
      // The argument is evaluated before the call, so the instances are written between the
      // placeholder and its patch.
      w.EndSection(instances());
    }
    if (!model.layers.empty()) {
      if (sections) w.BeginSection(kTagLayerSection);
      // This value is stored as the section's box if the layers hold no element; otherwise Grow
      // replaces it with the first element's box.
      Box u{std::numeric_limits<int32_t>::min(), 0, 0, 0};
      bool any = false;
      for (const auto& layer : model.layers) {
        w.Layer(layer.name);
        for (const Element& e : layer.elements) {
          ok = ok && w.WriteElement(e);
          Grow(&u, &any, e.box);
        }
      }
      if (sections) w.EndSection(u);
    }
    if (!sections && !model.instances.empty()) instances();
    // End stands on the left so that it runs, and closes and flushes the output, even when ok is
    // already false.
    ok = w.End() && ok;
    if (!ok && error) *error = w.Error();
  }
  *bytes = sink.TakeBytes();
  // The bytes are handed over after a failure too, with whatever was written, so only the result
  // tells whether they form a whole file.
  return ok;
}

}  // namespace formats::cell_file
