/*
 * Puts GDSII records one after another into a single byte string and notes the offset at which
 * they began. Well-formed records are encoded by the codec's writer inside `Emit`, while `Raw`
 * lays down the four head bytes itself, so that length and types can disagree with the data. The
 * calls chain in stream order, and nothing here checks that a structure or library is opened
 * before it is closed.
 */
#include "formats/testing/gdsii_builder.h"

namespace formats::testing {

namespace g = gdsii;

CGdsBuilder::CGdsBuilder() = default;

template <typename F>
CGdsBuilder& CGdsBuilder::Emit(F&& f) {
  // The offset is noted before the bytes are added, so it points at the record's first byte. The
  // writer is flushed before the sink is read, or bytes it still holds could be missing from
  // `bytes_`.
  Mark();
  CMemorySink sink;
  {
    g::CGdsWriter w(&sink);
    f(w);
    w.Flush();
  }
  bytes_ += sink.Bytes();
  return *this;
}

CGdsBuilder& CGdsBuilder::NoData(uint8_t type) {
  return Emit([&](g::CGdsWriter& w) { w.NoData(type); });
}

CGdsBuilder& CGdsBuilder::Int16(uint8_t type, std::initializer_list<int> values, uint8_t data_type) {
  std::vector<int16_t> v;
  // The cast keeps the low 16 bits, so 65535 and -1 give the same data.
  for (int x : values) v.push_back(int16_t(x));
  return Emit([&](g::CGdsWriter& w) { w.Int16(type, v.data(), v.size(), data_type); });
}

CGdsBuilder& CGdsBuilder::Int32(uint8_t type, std::initializer_list<int64_t> values) {
  std::vector<int32_t> v;
  for (int64_t x : values) v.push_back(int32_t(x));
  return Emit([&](g::CGdsWriter& w) { w.Int32(type, v.data(), v.size()); });
}

CGdsBuilder& CGdsBuilder::Real8(uint8_t type, std::initializer_list<double> values) {
  std::vector<double> v(values);
  return Emit([&](g::CGdsWriter& w) { w.Real8(type, v.data(), v.size()); });
}

CGdsBuilder& CGdsBuilder::String(uint8_t type, std::string_view text) {
  return Emit([&](g::CGdsWriter& w) { w.String(type, text); });
}

CGdsBuilder& CGdsBuilder::Fields(uint8_t type, const std::vector<std::string>& texts, size_t width) {
  return Emit([&](g::CGdsWriter& w) { w.Fields(type, texts, width); });
}

CGdsBuilder& CGdsBuilder::Xy(const std::vector<std::pair<int32_t, int32_t>>& points) {
  std::vector<int32_t> xy;
  for (auto [x, y] : points) {
    xy.push_back(x);
    xy.push_back(y);
  }
  return Emit([&](g::CGdsWriter& w) { w.Points(xy.data(), points.size()); });
}

CGdsBuilder& CGdsBuilder::Library(std::string_view name, double user, double meters) {
  Int16(g::kHeader, {600});
  Int16(g::kBgnLib, {2017, 1, 2, 3, 4, 5, 2017, 1, 2, 3, 4, 5});
  String(g::kLibName, name);
  return Real8(g::kUnits, {user, meters});
}

CGdsBuilder& CGdsBuilder::BeginStructure(std::string_view name) {
  Int16(g::kBgnStr, {2017, 1, 2, 3, 4, 5, 2017, 1, 2, 3, 4, 5});
  return String(g::kStrName, name);
}

CGdsBuilder& CGdsBuilder::Boundary(int layer, int datatype, std::vector<std::pair<int32_t, int32_t>> points) {
  // A ring is closed by repeating its first point, so four corners become five points. A single
  // point equals itself and an empty list has no ends, so these two go out as given.
  if (!points.empty() && points.front() != points.back()) points.push_back(points.front());
  NoData(g::kBoundary);
  Int16(g::kLayer, {layer});
  Int16(g::kDatatype, {datatype});
  Xy(points);
  return NoData(g::kEndEl);
}

CGdsBuilder& CGdsBuilder::Box(int layer, int32_t l, int32_t b, int32_t r, int32_t t, int datatype) {
  // The corners run counter-clockwise from the lower left, and `Boundary` adds the fifth point.
  return Boundary(layer, datatype, {{l, b}, {r, b}, {r, t}, {l, t}});
}

CGdsBuilder& CGdsBuilder::Sref(std::string_view name, int32_t x, int32_t y) {
  NoData(g::kSref);
  String(g::kSname, name);
  Xy({{x, y}});
  return NoData(g::kEndEl);
}

CGdsBuilder& CGdsBuilder::Aref(std::string_view name, int columns, int rows,
                               std::vector<std::pair<int32_t, int32_t>> points) {
  NoData(g::kAref);
  String(g::kSname, name);
  Int16(g::kColRow, {columns, rows});
  Xy(points);
  return NoData(g::kEndEl);
}

CGdsBuilder& CGdsBuilder::Raw(uint16_t length, uint8_t type, uint8_t data_type, std::string_view data) {
  Mark();
  bytes_.push_back(char(length >> 8));
  bytes_.push_back(char(length & 0xff));
  bytes_.push_back(char(type));
  bytes_.push_back(char(data_type));
  bytes_ += data;
  return *this;
}

CGdsBuilder& CGdsBuilder::Record(uint8_t type, uint8_t data_type, std::string_view data) {
  // The 4 is the record's head: two length bytes, type and data type. The length word has 16 bits,
  // so the data may take up to 65531 bytes.
  return Raw(uint16_t(data.size() + 4), type, data_type, data);
}

CGdsBuilder& CGdsBuilder::Bytes(std::string_view bytes) {
  // No offset is noted here, so bytes added this way do not show up in `RecordOffsets`.
  bytes_ += bytes;
  return *this;
}

std::string BigEndian16(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) {
    s.push_back(char((v >> 8) & 0xff));
    s.push_back(char(v & 0xff));
  }
  return s;
}

std::string BigEndian32(std::initializer_list<int64_t> values) {
  std::string s;
  for (int64_t v64 : values) {
    // Going through an unsigned value makes the shifts plain bit moves: -2 becomes ff ff ff fe,
    // and 4294967295 is taken as ff ff ff ff.
    const uint32_t v = uint32_t(v64);
    for (int k = 3; k >= 0; --k) s.push_back(char((v >> (8 * k)) & 0xff));
  }
  return s;
}

}  // namespace formats::testing
