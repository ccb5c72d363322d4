/*
 * Tests the cell file codec from both ends: models are written and read back, and files spelled
 * out byte by byte with `Bytes` show what the readers accept. Many cases run under several of the
 * option sets Editor, Converter and Engine, whose differing answers are part of the expectation.
 * `EveryKind` supplies the model that the round trip, damage, block reading and copy tests share,
 * so a change to it reaches all of them. Reads go either over memory as a whole or through
 * `PieceSource` in small windows, and both ways must agree.
 */
#include "formats/cell_file_codec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

#include "formats/cell_file_limits.h"

namespace formats::cell_file {
namespace {

// Raw big-endian bytes, for files the writer would never make.
struct Bytes {
  std::string b;
  // Tags are two bytes wide. The calls return the object, so a chain spells out a file in the
  // order of its bytes.
  Bytes& T(int tag) { return I16(int16_t(tag)); }
  Bytes& U8(int v) { b += char(v); return *this; }
  Bytes& I16(int16_t v) { b += char(uint16_t(v) >> 8); b += char(v & 0xFF); return *this; }
  Bytes& I32(int32_t v) {
    // The top byte goes first: 5000 becomes 00 00 13 88. The unsigned cast keeps the shift of a
    // negative number a plain move of bits.
    for (int s = 24; s >= 0; s -= 8) b += char((uint32_t(v) >> s) & 0xFF);
    return *this;
  }
  Bytes& F64(double d) {
    uint64_t u;
    // The bits are copied into an integer and shifted out from the top, so the result does not
    // depend on the byte order of the machine: 1.0 gives 3F F0 and six zero bytes.
    std::memcpy(&u, &d, 8);
    for (int s = 56; s >= 0; s -= 8) b += char((u >> s) & 0xFF);
    return *this;
  }
  // The length counts the ending NUL: "via" is written as length 4, the three letters and a zero
  // byte.
  Bytes& S(const std::string& s) { I16(int16_t(s.size() + 1)); b += s; b += '\0'; return *this; }
  Bytes& Box(int l, int bo, int r, int t) { return T(4).I32(l).I32(bo).I32(r).I32(t); }
  // Header of a file of `version` with the standard units.
  Bytes& Head(int version, double u1 = kUserUnit, double u2 = kMetreUnit) {
    // The units follow the version without a tag of their own, and only from release 2500 on. The
    // box here is all zeros and tag 42 comes right after it, so a test that needs a header
    // property or another box spells the header out itself.
    T(1).T(2).T(3).I32(version);
    if (version >= 2500) F64(u1).F64(u2);
    return Box(0, 0, 0, 0).T(42);
  }
  Bytes& Polygon(int version, int n, int dt = 0) {
    // The object id is written only from release 2500 on. The points zigzag through (0,0),
    // (10,10), (20,0) and so on, so the list is not closed, and the box stays the same whatever
    // `n` is.
    T(7);
    if (version >= 2500) I32(1);
    Box(0, 0, 10, 10).T(21).I32(n);
    for (int i = 0; i < n; ++i) I32(i * 10).I32(i % 2 * 10);
    return T(18).I16(int16_t(dt)).T(35);
  }
};

ReadResult Read(const std::string& bytes, const ReadOptions& o, CellFileModel* m) {
  return ReadCellFileModel(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), o, m);
}

Element Poly(int id, std::vector<Point> pts) {
  Element e;
  e.kind = ElementKind::kBoundary;
  e.id = id;
  e.points = std::move(pts);
  // The box is fixed and not worked out from the points, so a test that depends on the box has to
  // set it.
  e.box = {0, 0, 100, 50};
  return e;
}

// Builds a model with one element of each kind plus a second polygon, with ids 0 to 8 in file
// order: instance and array, six elements on "metal1", one on "poly". Other tests rely on its
// layout: the pin is element 5 of the first layer, there are two placements of "via", and "poly"
// is the second layer.
CellFileModel EveryKind() {
  CellFileModel m;
  m.header.box = {-5, -5, 200, 200};
  m.header.properties.push_back({"owner", 49, "me", 1, 2, 500, 1, 2});
  Element inst;
  inst.kind = ElementKind::kInstance;
  inst.id = 0;
  inst.cell_name = "via";
  inst.transform = {2.0, 1, 90.0, 10, 20};
  inst.box = {0, 0, 10, 10};
  inst.properties.push_back({"p", 48, "v", 0, 0, 1000, 0, 3});
  // The array starts as a copy of the instance, so it keeps the cell name, transform, box and
  // property; a change to `inst` above this line changes both.
  Element arr = inst;
  arr.kind = ElementKind::kArray;
  arr.id = 1;
  arr.columns = 3;
  arr.rows = 2;
  arr.column_spacing = 20;
  arr.row_spacing = -30;
  arr.has_group = true;
  // This is 2^24 + 1, which a 32-bit float would round to 16777216, so a group that went through
  // such a float would not compare equal.
  arr.group = 16777217;
  m.instances = {inst, arr};

  CellFileModel::LayerGroup metal{"metal1", {}};
  Element box = Poly(2, {{0, 0}, {100, 0}, {100, 50}, {0, 50}, {0, 0}});
  box.datatype = 7;
  box.properties.push_back({"a", 48, "1", 0, 0, 1000, 0, 3});
  box.properties.push_back({"b", 51, "2", 3, 4, 2000, 1, 1});
  Element path;
  path.kind = ElementKind::kPath;
  path.id = 3;
  path.points = {{0, 0}, {100, 0}};
  path.width = 10;
  path.outline = {{0, -5}, {100, -5}, {100, 5}, {0, 5}, {0, -5}};
  path.path_type = 2;
  path.begin_extension = 3;
  path.end_extension = 4;
  Element label;
  label.kind = ElementKind::kLabel;
  label.id = 4;
  label.origin = {5, 6};
  label.transform = {1.5, 0, 45.5, 5, 6};
  label.justification = 9;
  label.texts = {"a", "b"};
  Element circle;
  circle.kind = ElementKind::kCircle;
  circle.id = 5;
  circle.points = {{10, 0}, {0, 10}, {-10, 0}, {0, -10}, {10, 0}};
  circle.edge_count = 4;
  circle.centre = {0, 0};
  circle.radius1 = 0;
  circle.radius2 = 10;
  circle.angle1 = 0;
  circle.angle2 = 360;
  // The ellipse keeps the circle's points, edge count, centre and radii. Its angles run from 30 to
  // 0, so the first is larger than the second and both must come back in that order.
  Element ellipse = circle;
  ellipse.kind = ElementKind::kEllipse;
  ellipse.id = 6;
  ellipse.angle1 = 30;
  ellipse.angle2 = 0;
  Element pin = Poly(7, {{0, 0}, {10, 0}, {10, 10}, {0, 0}});
  pin.kind = ElementKind::kPin;
  pin.pin_name = "VDD";
  pin.location = {3, 4};
  metal.elements = {box, path, label, circle, ellipse, pin};
  m.layers = {metal, {"poly", {Poly(8, {{0, 0}, {5, 9}, {9, 0}, {0, 0}})}}};
  return m;
}

TEST(CellFileCodec, EmptyCellIsTheFiftyTwoBytes) {
  CellFileModel m;
  std::string bytes, error;
  ASSERT_TRUE(WriteCellFileModel(m, WriteOptions(), &bytes, &error)) << error;
  // The 52 bytes add up as three tags (6), the version 5000 (4), two units (16), the box with its
  // tag (18) and the four tags 42, 6, 41 and 255 (8). `Bytes` builds its files on the same frame.
  const unsigned char expected[52] = {0x00, 0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x00, 0x13, 0x88, 0x3F, 0x50, 0x62,
                                      0x4D, 0xD2, 0xF1, 0xA9, 0xFC, 0x3E, 0x11, 0x2E, 0x0B, 0xE8, 0x26, 0xD6, 0x95,
                                      0x00, 0x04, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                      0x00, 0x2A, 0x00, 0x06, 0x00, 0x29, 0x00, 0xFF};
  ASSERT_EQ(bytes.size(), 52u);
  EXPECT_EQ(0, std::memcmp(bytes.data(), expected, 52));
  CellFileModel back;
  EXPECT_TRUE(Read(bytes, ReadOptions::Editor(), &back).ok);
  EXPECT_EQ(back, m);
}

TEST(CellFileCodec, EveryKindRoundTripsToIdenticalBytes) {
  for (int version : {5000, 4000}) {
    SCOPED_TRACE(version);
    CellFileModel m = EveryKind();
    m.header.version = version;
    Element& pin = m.layers[0].elements[5];
    ASSERT_EQ(pin.kind, ElementKind::kPin);
    // The pin already has a location from `EveryKind`. With direction and access set as well,
    // either release has something it must drop, and the expected model below differs from the
    // written one.
    pin.direction = 1;
    pin.access = 9;
    WriteOptions w;
    w.version = version;
    std::string first, second, error;
    ASSERT_TRUE(WriteCellFileModel(m, w, &first, &error)) << error;
    CellFileModel back;
    ReadResult r = Read(first, ReadOptions::Editor(), &back);
    ASSERT_TRUE(r.ok) << r.error;
    // Everything comes back but what the release cannot hold: a release 4000 pin keeps its direction and
    // access in place of its location, the other releases the reverse.
    CellFileModel expected = m;
    Element& expected_pin = expected.layers[0].elements[5];
    if (version == 4000) {
      expected_pin.location = {};
    } else {
      expected_pin.direction = expected_pin.access = 0;
    }
    EXPECT_EQ(back, expected);
    // Writing the model that was read must give the first file again. This also shows a value that
    // the reader changes and the model comparison would accept.
    ASSERT_TRUE(WriteCellFileModel(back, w, &second, &error));
    EXPECT_EQ(first, second);
  }
}

TEST(CellFileCodec, SectionBoxesAreTheUnionsAndEmptyLayersReadMinimum) {
  CellFileModel m;
  m.layers.push_back({"empty", {}});
  std::string bytes, error;
  ASSERT_TRUE(WriteCellFileModel(m, WriteOptions(), &bytes, &error));
  struct : CReadSink {
    // Keeps the last section box the reader reports. The model holds one layer without elements
    // and no instances, so there is nothing to unite.
    Box seen;
    bool OnHeader(const Header&) override { return true; }
    bool OnSectionBox(uint16_t, const Box& b) override { seen = b; return true; }
    bool OnLayer(std::string_view) override { return true; }
    bool OnElement(Element&) override { return true; }
  } sink;
  ASSERT_TRUE(ReadCellFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), ReadOptions::Editor(), &sink).ok);
  // A section without elements is marked by the smallest 32-bit integer in the first field and
  // zeros in the others, not by a box of four zeros.
  EXPECT_EQ(sink.seen, (Box{std::numeric_limits<int32_t>::min(), 0, 0, 0}));
}

TEST(CellFileCodec, Release2000HasNoIdsUnitsOrKindsAndIntegerAngles) {
  Bytes f;
  // The header is spelled out because the property must stand between the box and tag 42, which
  // `Head` writes back to back.
  f.T(1).T(2).T(3).I32(2000).Box(0, 0, 0, 0);
  f.T(5).T(12).S("n").T(13).S("v").T(14).I32(1).I32(2).T(40).T(42).T(6);
  // The instance has no id after its tag, and its angle 90 is a four-byte integer where later
  // releases have an eight-byte real. Read as a real, it would swallow the 7 that follows and
  // shift all the rest.
  f.T(9).Box(0, 0, 5, 5).T(26).S("sub").T(27).F64(1.0).U8(0).I32(90).I32(7).I32(8).T(37);
  f.T(20).S("metal").T(7).Box(0, 0, 5, 5).T(21).I32(4).I32(0).I32(0).I32(5).I32(0).I32(5).I32(5).I32(0).I32(5);
  f.T(35).T(41).T(255);
  CellFileModel m;
  ReadResult r = Read(f.b, ReadOptions::Editor(), &m);
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(m.header.properties.size(), 1u);
  // The file holds no kind for this property, so 48 is what the reader fills in.
  EXPECT_EQ(m.header.properties[0].kind, 48);
  ASSERT_EQ(m.instances.size(), 1u);
  EXPECT_EQ(m.instances[0].transform.angle, 90.0);
  EXPECT_EQ(m.instances[0].transform.x, 7);
  ASSERT_EQ(m.layers.size(), 1u);
  // The file gives four points and ends at (0,5), so the reader adds the first point again as the
  // fifth.
  EXPECT_EQ(m.layers[0].elements[0].points.size(), 5u);  // closed
}

TEST(CellFileCodec, Release2500WritesRoundedIntegerAngles) {
  // Halves go away from zero on both sides: 89.5 becomes 90 and -89.5 becomes -90. Adding a half
  // and rounding down would give -89 for the second, which is why a negative angle is in the list.
  for (auto [angle, want] : {std::pair{89.5, 90}, {-89.5, -90}, {10.2, 10}}) {
    CellFileModel m;
    Element inst;
    inst.kind = ElementKind::kInstance;
    inst.cell_name = "x";
    inst.transform.angle = angle;
    m.instances.push_back(inst);
    WriteOptions w;
    w.version = 2500;
    std::string bytes, error;
    ASSERT_TRUE(WriteCellFileModel(m, w, &bytes, &error));
    CellFileModel back;
    ASSERT_TRUE(Read(bytes, ReadOptions::Converter(), &back).ok);
    EXPECT_EQ(back.instances.at(0).transform.angle, want);
  }
}

// The same file against the three readers: which accept it.
TEST(CellFileCodec, OptionSetsDecideWhatIsAccepted) {
  struct Case {
    const char* what;
    std::string bytes;
    bool editor, converter, engine;
  };
  // Adds the two closing tags. It takes the bytes by value, so the shared heads below stay as they
  // are and can start several cases.
  auto body = [](Bytes b) { return b.T(41).T(255).b; };
  Bytes head2500;
  head2500.Head(2500).T(6);
  Bytes head5000;
  // This head also opens layer "m", so a shape can follow at once; `head2500` stops at the start
  // of the body and its cases open a layer when they need one.
  head5000.Head(5000).T(6).T(20).S("m");
  // Each case departs from an accepted file in one respect, and the three flags are the answers of
  // Editor, Converter and Engine in that order. The case that ends after the header does not go
  // through `body`, as tag 41 without tag 6 would be a different fault. The last two cases must
  // fail everywhere, which shows that some rules do not depend on the options.
  std::vector<Case> cases = {
      {"section box in 2500", body(Bytes(head2500).T(43).I32(0).I32(0).I32(0).I32(0)), true, true, false},
      {"circle in 2500",
       body(Bytes(head2500).T(20).S("m").T(80).I32(1).Box(0, 0, 1, 1).T(21).I32(4).I32(0).I32(0).I32(1).I32(0).I32(1)
                .I32(1).I32(0).I32(1).T(85)),
       true, false, true},
      {"header then file end", Bytes().Head(5000).T(255).b, false, true, true},
      {"negative datatype", body(Bytes(head5000).Polygon(5000, 4, -1)), true, false, false},
      {"other units", body(Bytes().Head(5000, 0.01, 1e-8).T(6)), false, false, true},
      {"boundary of two points", body(Bytes(head5000).Polygon(5000, 2)), true, true, false},
      {"path with an empty centre line",
       body(Bytes(head5000).T(8).I32(1).Box(0, 0, 1, 1).T(21).I32(0).T(23).I32(1).T(22).I32(0).T(36)), false, true,
       true},
      {"pin", body(Bytes(head5000).T(45).I32(1).Box(0, 0, 1, 1).T(46).S("p").T(21).I32(4).I32(0).I32(0).I32(1).I32(0)
                       .I32(1).I32(1).I32(0).I32(1).I32(9).I32(9).T(47)),
       true, true, true},
      {"unknown body tag", body(Bytes(head5000).T(77)), false, false, false},
      {"datatype in an instance",
       body(Bytes(head5000).T(9).I32(1).Box(0, 0, 1, 1).T(26).S("c").T(27).F64(1).U8(0).F64(0).I32(0).I32(0).T(18)
                .I16(0).T(37)),
       false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CellFileModel m;
    // The model is reused for all three reads because only the answer is compared here. The checks
    // do not stop the test, so a wrong answer from one option set does not hide the others.
    EXPECT_EQ(Read(c.bytes, ReadOptions::Editor(), &m).ok, c.editor);
    EXPECT_EQ(Read(c.bytes, ReadOptions::Converter(), &m).ok, c.converter);
    EXPECT_EQ(Read(c.bytes, ReadOptions::Engine(), &m).ok, c.engine);
  }
}

TEST(CellFileCodec, InvertedBoxesPerReader) {
  Bytes f;
  // The box has left 10, bottom 20, right 0 and top 5, so it is inverted on both axes.
  f.T(1).T(2).T(3).I32(5000).F64(kUserUnit).F64(kMetreUnit).Box(10, 20, 0, 5).T(42).T(6).T(41).T(255);
  const int32_t kMax = std::numeric_limits<int32_t>::max(), kMin = std::numeric_limits<int32_t>::min();
  struct {
    ReadOptions o;
    // Editor sorts the sides of each axis, which gives 0, 5, 10, 20, and Converter makes the box
    // zero. Engine yields the box with the largest lows and smallest highs, the neutral start of a
    // union: joined with another box by minimum and maximum, it gives that other box.
    Box want;
  } cases[] = {{ReadOptions::Editor(), {0, 5, 10, 20}}, {ReadOptions::Converter(), {0, 0, 0, 0}},
               {ReadOptions::Engine(), {kMax, kMax, kMin, kMin}}};
  for (const auto& c : cases) {
    CellFileModel m;
    ASSERT_TRUE(Read(f.b, c.o, &m).ok);
    EXPECT_EQ(m.header.box, c.want);
  }
}

TEST(CellFileCodec, StringsAreReadWholeAndShortLengthsRefused) {
  Bytes ok;
  ok.Head(5000).T(6);
  ok.T(9).I32(0).Box(0, 0, 1, 1).T(26).I16(3).U8('a').U8('b').U8('c');  // no NUL: all three bytes
  ok.T(27).F64(1).U8(0).F64(0).I32(0).I32(0).T(37).T(41).T(255);
  CellFileModel m;
  ASSERT_TRUE(Read(ok.b, ReadOptions::Editor(), &m).ok);
  EXPECT_EQ(m.instances.at(0).cell_name, "abc");

  Bytes zero;
  // Since the length counts the NUL, even an empty name would have length 1. Zero is therefore
  // refused even by Converter, which accepts the padded name below.
  zero.Head(5000).T(6).T(20).I16(0).T(41).T(255);
  EXPECT_FALSE(Read(zero.b, ReadOptions::Converter(), &m).ok);
  Bytes padded;  // "m\0x" counted as 3: the editor insists on the exact length
  padded.Head(5000).T(6).T(20).I16(3).U8('m').U8(0).U8('x').T(41).T(255);
  EXPECT_FALSE(Read(padded.b, ReadOptions::Editor(), &m).ok);
  EXPECT_TRUE(Read(padded.b, ReadOptions::Converter(), &m).ok);
}

TEST(CellFileCodec, DamagedFilesFailWithAnOffset) {
  CellFileModel good = EveryKind();
  std::string bytes, error;
  ASSERT_TRUE(WriteCellFileModel(good, WriteOptions(), &bytes, &error));
  CellFileModel m;
  // Every cut fails cleanly, never reading past the end.
  for (size_t n = 0; n < bytes.size(); ++n) {
    ReadResult r = Read(bytes.substr(0, n), ReadOptions::Editor(), &m);
    ASSERT_FALSE(r.ok) << n;
    // The offset may equal `n`, the place where the next byte was wanted, but may not lie beyond
    // it.
    EXPECT_LE(r.offset, n);
  }
  // A huge point count.
  Bytes huge;
  // The count asks for 2147483647 points of eight bytes, about 16 GiB, while bytes for one point
  // follow. The error has to name the point count, so a general message about the end of the data
  // would not pass.
  huge.Head(5000).T(6).T(20).S("m").T(7).I32(0).Box(0, 0, 1, 1).T(21).I32(0x7FFFFFFF).I32(0).I32(0);
  ReadResult r = Read(huge.b, ReadOptions::Editor(), &m);
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.error.find("point count"), std::string::npos) << r.error;
  // A huge string length.
  Bytes longstr;
  // The length word asks for 30000 bytes and one follows.
  longstr.Head(5000).T(6).T(20).I16(30000).U8('m');
  EXPECT_FALSE(Read(longstr.b, ReadOptions::Editor(), &m).ok);
  // Array counts below 1, in every preset, at the offset of the counts.
  for (int32_t columns : {0, -1, std::numeric_limits<int32_t>::min()}) {
    Bytes array;
    array.Head(5000).T(6).T(43).I32(0).I32(0).I32(0).I32(0).T(10).I32(0).Box(0, 0, 1, 1).T(26).S("c").T(28);
    // Taken right after tag 28, where the two counts begin. The failure must point at the counts
    // and not at the start of the array record or behind them.
    const size_t counts_at = array.b.size();
    array.I32(columns).I32(1).I32(0).I32(0).T(27).F64(1).U8(0).F64(0).I32(0).I32(0).T(38).T(41).T(255);
    for (const ReadOptions& o : {ReadOptions::Editor(), ReadOptions::Converter(), ReadOptions::Engine()}) {
      r = Read(array.b, o, &m);
      EXPECT_FALSE(r.ok) << columns;
      EXPECT_EQ(r.offset, counts_at) << columns;
      EXPECT_NE(r.error.find("array count below 1"), std::string::npos) << r.error;
    }
  }
  // Every single-byte change is refused with an offset inside the file, or reads a model that writes
  // and reads back to itself.
  for (size_t i = 0; i < bytes.size(); ++i) {
    std::string bad = bytes;
    // The mask is not zero, so the byte is sure to differ from the good one.
    bad[i] = char(bad[i] ^ 0x5A);
    for (const ReadOptions& o : {ReadOptions::Editor(), ReadOptions::Engine()}) {
      CellFileModel model;
      r = Read(bad, o, &model);
      if (!r.ok) {
        EXPECT_FALSE(r.error.empty()) << i;
        EXPECT_LE(r.offset, bad.size()) << i;
        continue;
      }
      std::string again;
      // The model is written in the release it was read as, since the changed byte may lie in the
      // version. A model the writer refuses is passed over: the readers may accept values that the
      // writer does not.
      if (!WriteCellFileModel(model, WriteOptions{model.header.version, true}, &again, &error)) continue;
      CellFileModel back;
      ASSERT_TRUE(Read(again, o, &back).ok) << i;
      EXPECT_TRUE(back == model) << i;
    }
  }
}

TEST(CellFileCodec, AFailureNamesTheRecordBeingRead) {
  struct Case {
    const char* name;
    std::string bytes;
    uint16_t record;
    bool in_body;
  };
  // Each file breaks off or goes wrong at one place, and the table below names the record that the
  // failure must report, with 0 where no record is open.
  Bytes version, scale, property, box, boundary, layer, label, unknown, frame, end;
  version.T(1).T(2).T(3).I32(1999);
  // The file ends after the first of the two units. They have no tag, so the failure still belongs
  // to the version record.
  scale.T(1).T(2).T(3).I32(5000).F64(kUserUnit);
  property.T(1).T(2).T(3).I32(5000).F64(kUserUnit).F64(kMetreUnit).Box(0, 0, 1, 1).T(5).T(12).S("p").I16(48).T(99);
  // One of the box's four numbers is there. The header box counts as part of the header start and
  // not as a record of its own.
  box.T(1).T(2).T(3).I32(5000).F64(kUserUnit).F64(kMetreUnit).T(4).I32(0);
  boundary.Head(5000).T(6).Polygon(5000, 2);
  layer.Head(5000).T(6).T(20).I16(0);
  label.Head(5000).T(6).T(11).I32(1).Box(0, 0, 1, 1).T(29).I32(0).I32(0).T(27).F64(-1).U8(0).F64(0).I32(0).I32(0);
  unknown.Head(5000).T(6).T(77);
  frame.T(2);
  // After tag 41 the reader wants 255 and finds 6. The body record is closed by then, so the tag
  // reported is 0, yet the place still counts as in the body.
  end.Head(5000).T(6).T(41).T(6);
  const Case cases[] = {
      {"version", version.b, kTagVersion, false},        {"scale", scale.b, kTagVersion, false},
      {"property", property.b, kTagProperty, false},     {"header box", box.b, kTagHeaderStart, false},
      {"short polygon", boundary.b, kTagBoundary, true}, {"layer name", layer.b, kTagLayer, true},
      {"magnification", label.b, kTagLabel, true},       {"unknown tag", unknown.b, kTagBodyStart, true},
      {"frame", frame.b, 0, false},                      {"after the body", end.b, 0, true},
  };
  for (const Case& c : cases) {
    CellFileModel m;
    // Engine is used because it refuses a boundary of two points, which Editor and Converter
    // accept; with those the "short polygon" case would not fail.
    const ReadResult r = Read(c.bytes, ReadOptions::Engine(), &m);
    ASSERT_FALSE(r.ok) << c.name;
    EXPECT_EQ(r.record_tag, c.record) << c.name << ": " << r.error;
    EXPECT_EQ(r.in_body, c.in_body) << c.name;
  }
}

TEST(CellFileCodec, WriterRefusesBrokenStructures) {
  struct Case {
    const char* what;
    Element e;
  } cases[] = {{"no points", Poly(1, {})}, {"bad reflection", Element()}};
  cases[1].e.kind = ElementKind::kInstance;
  // Reflection is 0 or 1 in the files and models here; 2 fits its byte but is refused.
  cases[1].e.transform.reflection = 2;
  for (const Case& c : cases) {
    CMemorySink sink;
    CCellFileWriter w(&sink, WriteOptions());
    w.Begin({}, {});
    EXPECT_FALSE(w.WriteElement(c.e)) << c.what;
    EXPECT_FALSE(w.Error().empty());
  }
}

// Each value the readers refuse is refused by the writer first, with a message naming the object and
// the limit, and nothing of the object is written; the value at the limit writes and reads back.
TEST(CellFileCodec, WriterRefusesWhatTheReadersRefuse) {
  // The refusal names 32766 characters: with the ending NUL that makes 32767, the largest value of
  // a signed 16-bit length word. The id 7 set here and in `placed` is the one the error must name.
  auto label = [](std::string text) {
    Element e;
    e.kind = ElementKind::kLabel;
    e.id = 7;
    e.texts = {std::move(text)};
    return e;
  };
  auto placed = [](double mag, double angle) {
    Element e;
    e.kind = ElementKind::kInstance;
    e.id = 7;
    e.cell_name = "leaf";
    e.transform.magnification = mag;
    e.transform.angle = angle;
    return e;
  };
  struct Case {
    const char* what;
    Element e;
    const char* message;  // "" when the element is written
  } cases[] = {
      {"label of 40,000 characters", label(std::string(40000, 'a')), "longer than the 32766"},
      {"label at the length word", label(std::string(kMaxStringBytes, 'a')), ""},
      {"magnification 0", placed(0, 0), "magnification is 0"},
      {"magnification not a number", placed(std::nan(""), 0), "magnification is 0"},
      {"angle not a number", placed(1, std::nan("")), "angle is not a number"},
      {"box outside the plane", Poly(7, {{0, 0}}), "outside the cell's plane"},
      {"box crossing the plane's edge", Poly(7, {{0, 0}}), ""},
      {"label origin outside the plane", label("x"), "origin lies outside"},
  };
  // The indexes follow the order of the table above, so a new case belongs at its end. Box 5
  // starts one past the plane's edge and lies wholly outside. Box 6 starts one inside the edge and
  // crosses it, which is allowed even though it reaches INT32_MAX.
  cases[5].e.box = {kPlaneMax + 1, 0, INT32_MAX, 10};
  cases[6].e.box = {kPlaneMax - 1, 0, INT32_MAX, 10};
  cases[7].e.origin = {0, INT32_MIN};
  for (const Case& c : cases) {
    CMemorySink sink;
    CCellFileWriter w(&sink, WriteOptions());
    ASSERT_TRUE(w.Begin({}, {}));
    w.BeginSection(kTagLayerSection);
    ASSERT_TRUE(w.Layer("metal1"));
    // Taken after the layer record, so the comparison below covers the element alone: a refused
    // element must not leave a tag or id behind.
    const uint64_t before = w.Position();
    const bool wrote = w.WriteElement(c.e);
    // An empty message marks a case that has to be written.
    EXPECT_EQ(wrote, *c.message == 0) << c.what;
    if (wrote) {
      w.EndSection({});
      ASSERT_TRUE(w.End()) << c.what;
      CellFileModel m;
      EXPECT_TRUE(Read(sink.Bytes(), ReadOptions::Editor(), &m).ok) << c.what;
      continue;
    }
    EXPECT_NE(w.Error().find("object 7: "), std::string::npos) << c.what << ": " << w.Error();
    EXPECT_NE(w.Error().find(c.message), std::string::npos) << c.what << ": " << w.Error();
    EXPECT_EQ(w.Position(), before) << c.what;
    // The refusal sticks: a writer that turned an element down cannot finish the file as if it
    // were whole.
    EXPECT_FALSE(w.End());
  }
}

// A layer name the strict readers refuse, and a 257th layer, fail before the layer record is written.
TEST(CellFileCodec, WriterRefusesLayerNamesAndCountsTheReadersRefuse) {
  // The length 6 is given because a string made from the literal alone would stop at its inner NUL
  // and be the valid name "met". The other two names are empty and too long for the length word.
  for (const std::string& name : {std::string("met\0al", 6), std::string(), std::string(40000, 'm')}) {
    CMemorySink sink;
    CCellFileWriter w(&sink, WriteOptions());
    w.Begin({}, {});
    EXPECT_FALSE(w.Layer(name));
    EXPECT_NE(w.Error().find("layer '"), std::string::npos) << w.Error();
  }
  CMemorySink sink;
  // A new writer is needed, since the ones above have already failed. The names run from "gds0" to
  // "gds255", and "gds256" is the one too many.
  CCellFileWriter w(&sink, WriteOptions());
  w.Begin({}, {});
  for (int i = 0; i < kMaxLayers; ++i) ASSERT_TRUE(w.Layer("gds" + std::to_string(i)));
  EXPECT_FALSE(w.Layer("gds256"));
  EXPECT_NE(w.Error().find("at most 256 layers"), std::string::npos) << w.Error();
}

// Bytes in memory handed out in reads of at most `chunk` bytes, as a file may.
struct PieceSource : CByteSource {
  std::string bytes;
  size_t chunk = 1 << 20;
  size_t at = 0;
  uint64_t Size() const override { return bytes.size(); }
  size_t Read(void* data, size_t size) override {
    // The smallest of the request, the piece size and what is left. A short result therefore does
    // not mean the end; only 0 does, so a reader has to ask again until its window is full.
    size_t n = std::min({size, chunk, bytes.size() - at});
    std::memcpy(data, bytes.data() + at, n);
    at += n;
    return n;
  }
};

TEST(CellFileCodec, BlockReadsGiveTheWholeFileReadForEveryBlockAndPieceSize) {
  std::string bytes, error;
  ASSERT_TRUE(WriteCellFileModel(EveryKind(), WriteOptions(), &bytes, &error)) << error;
  CellFileModel whole;
  ASSERT_TRUE(Read(bytes, ReadOptions::Editor(), &whole).ok);
  struct Case {
    size_t block, chunk;
  } cases[] = {{16, 1 << 20}, {17, 3}, {100, 7}, {4096, 1 << 20}, {1 << 20, 1}};
  for (const Case& c : cases) {
    PieceSource src;
    src.bytes = bytes;
    src.chunk = c.chunk;
    CellFileModel m;
    // Rebuilds the model from the calls: instances and arrays go to the cell, other elements to
    // the layer named last. It needs `OnLayer` before the first shape, as `back()` has no meaning
    // on an empty list.
    struct : CReadSink {
      CellFileModel* m;
      bool OnHeader(const Header& h) override { m->header = h; return true; }
      bool OnLayer(std::string_view n) override { m->layers.push_back({std::string(n), {}}); return true; }
      bool OnElement(Element& e) override {
        if (e.kind == ElementKind::kInstance || e.kind == ElementKind::kArray)
          m->instances.push_back(e);
        else
          m->layers.back().elements.push_back(e);
        return true;
      }
    } sink;
    sink.m = &m;
    ReadResult r = ReadCellFile(&src, ReadOptions::Editor(), &sink, c.block);
    EXPECT_TRUE(r.ok) << c.block << " " << r.error;
    EXPECT_TRUE(m == whole) << "block " << c.block << " piece " << c.chunk;
    // The count equals the file's size, so refilling the window reads no byte twice.
    EXPECT_EQ(r.bytes_read, bytes.size());
  }
  // Cut anywhere, a block read fails like the whole read, never reading past the end.
  for (size_t cut = 0; cut < bytes.size(); cut += 37) {
    PieceSource src;
    src.bytes = bytes.substr(0, cut);
    struct : CReadSink {
      bool OnHeader(const Header&) override { return true; }
      bool OnLayer(std::string_view) override { return true; }
      bool OnElement(Element&) override { return true; }
    } sink;
    EXPECT_FALSE(ReadCellFile(&src, ReadOptions::Editor(), &sink, 64).ok) << cut;
  }
}

// A boundary whose whole record the window holds is read at once; one across the window's end is read
// record by record. Both give the same elements, failures and offsets, whatever follows the points: the
// datatype or not, a negative one, a property, an open list, a short one, an inverted box, no points.
TEST(CellFileCodec, BoundariesReadAtOnceEqualThoseReadRecordByRecord) {
  // Writes one boundary record; `tail` picks what stands between the points and the closing tag.
  // The id depends on the number of points, so an id taken from a neighbouring record of another
  // length would show.
  auto boundary = [](Bytes& b, int version, std::vector<Point> points, int tail, std::array<int, 4> box) {
    b.T(7);
    if (version >= 2500) b.I32(int32_t(points.size()) * 11);
    b.Box(box[0], box[1], box[2], box[3]).T(21).I32(int32_t(points.size()));
    for (const Point& p : points) b.I32(p.x).I32(p.y);
    if (tail == 1) b.T(18).I16(3);
    if (tail == 2) b.T(18).I16(-2);
    if (tail == 3) b.T(18).I16(0).T(12).S("p").I16(48).T(13).S("v").T(14).I32(1).I32(2).T(15).I32(1000).T(16).U8(0).T(17).U8(3);
    b.T(35);
  };
  const std::vector<Point> closed = {{0, 0}, {10, 0}, {10, 5}, {0, 5}, {0, 0}}, open = {{0, 0}, {9, 0}, {9, 9}};
  // Closed, but with only two different points.
  const std::vector<Point> short_list = {{0, 0}, {5, 5}, {0, 0}};
  struct Case {
    const char* name;
    std::vector<Point> points;
    int tail;  // 0 none, 1 datatype, 2 negative datatype, 3 datatype and property
    std::array<int, 4> box;
  } cases[] = {
      {"plain", closed, 1, {0, 0, 10, 5}},        {"no datatype", closed, 0, {0, 0, 10, 5}},
      {"open", open, 1, {0, 0, 9, 9}},             {"negative datatype", closed, 2, {0, 0, 10, 5}},
      {"property", closed, 3, {0, 0, 10, 5}},      {"short", short_list, 1, {0, 0, 5, 5}},
      {"inverted box", closed, 1, {10, 0, 0, 5}},  {"one point", {{3, 4}}, 1, {3, 4, 3, 4}},
      {"no points", {}, 1, {0, 0, 0, 0}},
  };
  for (int version : {5000, 2000}) {
    for (const Case& c : cases) {
      Bytes b;
      b.Head(version).T(6).T(20).S("m");
      // Three plain boundaries stand before the tested one and an open one after it. If either way
      // of reading left the tested record at a wrong position, the last boundary would come out
      // differently.
      for (int i = 0; i < 3; ++i) boundary(b, version, closed, 1, {0, 0, 10, 5});
      boundary(b, version, c.points, c.tail, c.box);
      boundary(b, version, open, 0, {0, 0, 9, 9});
      b.T(41).T(255);
      for (const ReadOptions& o : {ReadOptions::Editor(), ReadOptions::Converter(), ReadOptions::Engine()}) {
        // The minimum point count is printed to help tell which option set a failure belongs to.
        SCOPED_TRACE(::testing::Message() << c.name << " version " << version << " min " << o.min_polygon_points);
        struct Sink : CReadSink {
          CellFileModel m;
          bool OnHeader(const Header& h) override { m.header = h; return true; }
          bool OnLayer(std::string_view n) override { m.layers.push_back({std::string(n), {}}); return true; }
          bool OnElement(Element& e) override { m.layers.back().elements.push_back(e); return true; }
        } at_once, by_record;
        const ReadResult whole =
            ReadCellFile(reinterpret_cast<const uint8_t*>(b.b.data()), b.b.size(), o, &at_once);
        PieceSource src;
        src.bytes = b.b;
        // The shortest boundary here, the one without points in release 2000, takes 32 bytes: tag
        // 2, box 18, count with its tag 6, datatype 4, closing tag 2.
        const ReadResult blocks = ReadCellFile(&src, o, &by_record, 16);  // no record fits a 16-byte window
        EXPECT_EQ(whole.ok, blocks.ok);
        EXPECT_EQ(whole.error, blocks.error);
        EXPECT_EQ(whole.offset, blocks.offset);
        EXPECT_EQ(whole.record_tag, blocks.record_tag);
        // The models are compared after a failure too, so both ways must have handed over the same
        // elements before they stopped.
        EXPECT_TRUE(at_once.m == by_record.m);
      }
    }
  }
}

TEST(CellFileCodec, SinkEndsTheReadEarlyWithSuccessAndLittleIsRead) {
  CellFileModel model = EveryKind();
  // The points of these polygons alone take 32 bytes each, 64000 in all, which puts the file far
  // above twenty windows of 1024 bytes.
  for (int i = 0; i < 2000; ++i) model.layers[0].elements.push_back(Poly(100 + i, {{0, 0}, {1, 0}, {1, 1}, {0, 0}}));
  PieceSource src;
  std::string error;
  ASSERT_TRUE(WriteCellFileModel(model, WriteOptions(), &src.bytes, &error));
  struct : CReadSink {
    int instances = 0;
    bool layer = false;
    bool OnHeader(const Header&) override { return true; }
    // Sets the flag that `Finished` reports and returns true, so the read ends by the sink's wish
    // and not as a failure.
    bool OnLayer(std::string_view) override { return layer = true; }
    bool OnElement(Element&) override { return ++instances > 0; }
    bool Finished() const override { return layer; }
  } sink;
  ReadResult r = ReadCellFile(&src, ReadOptions::Editor(), &sink, 1024);
  EXPECT_TRUE(r.ok && r.ended_early);
  // Both placements come before the first layer, and none of that layer's elements were handed
  // over, or the count would be higher.
  EXPECT_EQ(sink.instances, 2);
  EXPECT_LE(r.bytes_read, 1024u);
  EXPECT_GT(src.bytes.size(), 20 * r.bytes_read);
}

TEST(CellFileCodec, CopyPassKeepsEveryByteAndReplacesOnlyTheNamedKind) {
  CellFileModel model = EveryKind();
  // With layer and placed cell sharing one text, a replacement that went by the text and not by
  // the tag would change both and fail the comparison.
  model.layers[1].name = "via";  // the same text as the placed cell name
  std::string bytes, error;
  ASSERT_TRUE(WriteCellFileModel(model, WriteOptions(), &bytes, &error));
  struct Edit : CCopyEdit {
    uint16_t tag;
    std::string to;
    bool Replace(uint16_t t, std::string_view name, std::string* out) override {
      if (t != tag || name != "via") return false;
      *out = to;
      return true;
    }
  };
  struct : CReadSink {
    bool OnHeader(const Header&) override { return true; }
    bool OnLayer(std::string_view) override { return true; }
    bool OnElement(Element&) override { return true; }
  } sink;
  // Tag 0 matches no name, so that round must copy the file byte for byte.
  for (uint16_t tag : {uint16_t(0), uint16_t(kTagLayer), uint16_t(kTagCellName)}) {
    PieceSource src;
    src.bytes = bytes;
    CMemorySink out;
    Edit edit;
    edit.tag = tag;
    edit.to = "v2long";
    ASSERT_TRUE(CopyCellFile(&src, ReadOptions::Editor(), &sink, &out, &edit, 64).ok);
    CellFileModel expected = model, copied;
    if (tag == kTagLayer) expected.layers[1].name = "v2long";
    if (tag == kTagCellName)
      for (Element& e : expected.instances) e.cell_name = "v2long";
    ASSERT_TRUE(Read(out.Bytes(), ReadOptions::Editor(), &copied).ok);
    EXPECT_TRUE(copied == expected) << tag;
    if (tag == 0) {
      EXPECT_EQ(out.Bytes(), bytes);
    } else {
      // Each replacement grows the file by the three extra characters, nothing else moves.
      const size_t count = tag == kTagLayer ? 1 : 2;
      EXPECT_EQ(out.Bytes().size(), bytes.size() + 3 * count);
    }
  }
}

// The copy reaches its output in large blocks (a file sink makes a system call of each write), and an
// output that refuses the last block fails the copy.
TEST(CellFileCodec, CopyPassWritesInBlocksAndReportsAFailedOutput) {
  std::string bytes, error;
  ASSERT_TRUE(WriteCellFileModel(EveryKind(), WriteOptions(), &bytes, &error));
  struct Counting : CMemorySink {
    int writes = 0;
    bool refuse = false;
    // Counts the call before it can refuse it, so a refused block is counted too.
    bool Write(const void* data, size_t size) override {
      ++writes;
      return !refuse && CMemorySink::Write(data, size);
    }
  };
  struct : CReadSink {
    bool OnHeader(const Header&) override { return true; }
    bool OnLayer(std::string_view) override { return true; }
    bool OnElement(Element&) override { return true; }
  } sink;
  for (const bool refuse : {false, true}) {
    PieceSource src;
    src.bytes = bytes;
    Counting out;
    out.refuse = refuse;
    // No edit is given, so the copy must be unchanged. The window is 64 bytes, much less than the
    // file.
    const ReadResult r = CopyCellFile(&src, ReadOptions::Editor(), &sink, &out, nullptr, 64);
    EXPECT_EQ(r.ok, !refuse);
    // One write for many windows shows that output is gathered apart from the reading. After a
    // refusal the count is still one, so the block is not tried again.
    EXPECT_EQ(out.writes, 1) << refuse;
    if (!refuse) {
      EXPECT_EQ(out.Bytes(), bytes);
    }
  }
}

}  // namespace
}  // namespace formats::cell_file
