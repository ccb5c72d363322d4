// One cell rewritten by release: what is kept, what changes and the read-back check.
#include <gtest/gtest.h>

#include "translators/release/release_cell.h"
#include "translators/release/tests/cell_builder.h"

namespace translators::release {
namespace {

using testing::CellBytes;
using testing::EveryKind;

struct Rewritten {
  bool ok = false;
  std::string bytes, error;
  ReleaseCell cell;
};

// Runs the three stages in order and stops at the first that fails, so `error` holds that stage's
// message. The table is both input and output: the read adds layer names it lacks, and the write
// and the check then use the table as the read left it.
Rewritten Rewrite(const std::string& source, int32_t target, converter::CLayerTable* table) {
  Rewritten r;
  r.ok = ReadReleaseCell(reinterpret_cast<const uint8_t*>(source.data()), source.size(), target, table, &r.cell,
                         &r.error) &&
         WriteReleaseCell(r.cell, *table, target, &r.bytes, &r.error) &&
         VerifyReleaseCell(r.bytes, r.cell, *table, &r.error);
  return r;
}

// Lists metal1 before poly, the reverse of the builder's order, and leaves out "extra", so a
// rewrite has to reorder, match "POLY" without regard to case and add a name.
converter::CLayerTable TechTable() {
  converter::CLayerTable t;
  t.SetLayerEntry("metal1", "", -1, "", true);
  t.SetLayerEntry("poly", "", -1, "", true);
  return t;
}

cf::CellFileModel ReadBack(const std::string& bytes, const cf::ReadOptions& options) {
  cf::CellFileModel m;
  cf::ReadResult r = cf::ReadCellFileModel(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), options, &m);
  // A failed read is recorded but does not stop the test; the caller then gets whatever the model
  // holds.
  EXPECT_TRUE(r.ok) << r.error;
  return m;
}

TEST(ReleaseCell, EveryKindFromEverySource) {
  for (int32_t source : {2000, 2500, 4000, 5000}) {
    for (int32_t target : {kRelease3000, kRelease4000, kRelease5000}) {
      // A fresh table for each pair, since the rewrite adds "extra" to it.
      converter::CLayerTable table = TechTable();
      Rewritten r = Rewrite(CellBytes(EveryKind(source)), target, &table);
      ASSERT_TRUE(r.ok) << source << " to " << target << ": " << r.error;
      cf::CellFileModel m = ReadBack(r.bytes, cf::ReadOptions::Engine());
      EXPECT_EQ(m.header.version, target);
      EXPECT_EQ(m.header.properties.size(), 1u);  // the nameless one is gone
      ASSERT_EQ(m.instances.size(), 2u);
      // A 2000 source yields id 0 for the instance; from 2500 on the 11 survives.
      EXPECT_EQ(m.instances[0].id, source == 2000 ? 0 : 11);
      // Layers in the table's order, lower case; the unknown one added after.
      ASSERT_EQ(m.layers.size(), 3u);
      EXPECT_EQ(m.layers[0].name, "metal1");
      EXPECT_EQ(m.layers[1].name, "poly");
      EXPECT_EQ(m.layers[2].name, "extra");
      // metal1: boundaries (the circle among them), path, pin, text; the empty text is gone.
      const auto& metal = m.layers[0].elements;
      // From 3000 on the source also has the circle, so there are five elements: boundary, circle,
      // path, pin and text. Older sources give four.
      ASSERT_EQ(metal.size(), source >= 3000 ? 5u : 4u);
      EXPECT_EQ(metal[0].kind, cf::ElementKind::kBoundary);
      if (source >= 3000) {
        EXPECT_EQ(metal[1].kind, cf::ElementKind::kBoundary);
        EXPECT_EQ(metal[1].id, 8);
      }
      // Counted from the end, because the circle shifts the front: the path is at index 2 of five
      // or index 1 of four.
      EXPECT_EQ(metal[metal.size() - 3].kind, cf::ElementKind::kPath);
      const cf::Element& pin = metal[metal.size() - 2];
      ASSERT_EQ(pin.kind, cf::ElementKind::kPin);
      // Release 4000 stores a pin's direction, the other releases its location. A value therefore
      // survives only when source and target share the layout: 4000 to 4000 keeps direction 1,
      // 5000 to 3000 keeps {2, 2}, and 5000 to 4000 leaves both at zero.
      if (target == kRelease4000) {
        EXPECT_EQ(pin.direction, source == 4000 ? 1 : 0);
        EXPECT_EQ(pin.location, (cf::Point{0, 0}));
      } else {
        EXPECT_EQ(pin.location, (source == 4000 ? cf::Point{0, 0} : cf::Point{2, 2}));
      }
      const cf::Element& text = metal.back();
      ASSERT_EQ(text.kind, cf::ElementKind::kLabel);
      EXPECT_FALSE(text.has_text_width);
      EXPECT_FALSE(text.has_text_type);
      EXPECT_TRUE(text.properties.empty());
      if (source < 3000) EXPECT_EQ(text.transform.angle, 270.0);
      else EXPECT_EQ(text.transform.angle, 45.0);
      if (source >= 3000) {
        // Angles keep six decimals: 12.3456789 becomes 12.345679. In millionths, -2500 degrees is
        // -2,500,000,000, which a 32-bit integer cannot hold.
        EXPECT_EQ(m.instances[0].transform.angle, 12.345679);
        EXPECT_EQ(m.instances[1].transform.angle, -2500.0);  // beyond 2147 degrees, no overflow
      }
      // The converter's reader takes it too.
      ReadBack(r.bytes, cf::ReadOptions::Converter());
    }
  }
}

TEST(ReleaseCell, ReleasesDifferOnlyInTheirNumber) {
  // Two tables, so that both rewrites start from the same layers.
  converter::CLayerTable t3 = TechTable(), t5 = TechTable();
  const std::string source = CellBytes(EveryKind(5000));
  Rewritten a = Rewrite(source, kRelease3000, &t3), b = Rewrite(source, kRelease5000, &t5);
  ASSERT_TRUE(a.ok && b.ok);
  // Sizes must match before the loop, which indexes b by a's length.
  ASSERT_EQ(a.bytes.size(), b.bytes.size());
  size_t differ = 0;
  for (size_t i = 0; i < a.bytes.size(); ++i) differ += a.bytes[i] != b.bytes[i];
  EXPECT_EQ(differ, 2u);  // 3000 = 0x0bb8, 5000 = 0x1388: the two low bytes of the tag 3 value
  // Tags 1, 2 and 3 take two bytes each, so the release value starts at offset 6 and the two
  // differing bytes are at 8 and 9.
  EXPECT_EQ(a.bytes.substr(0, 6), b.bytes.substr(0, 6));
}

TEST(ReleaseCell, SectionsOnlyWhenThereIsSomethingToBound) {
  cf::CellFileModel m;
  m.header.version = 5000;
  // The only layer has no name, so it is dropped and nothing is left to enclose in sections.
  m.layers.push_back({"", {testing::Boundary(1, 0)}});
  converter::CLayerTable table;
  Rewritten r = Rewrite(CellBytes(m), kRelease5000, &table);
  ASSERT_TRUE(r.ok) << r.error;
  cf::CellFileModel back = ReadBack(r.bytes, cf::ReadOptions::Converter());
  EXPECT_TRUE(back.instances.empty());
  EXPECT_TRUE(back.layers.empty());
  // Tag 1, 2, 3 + release, two doubles, 4 + box, 42, 6, 41, 255: no 43, no 44.
  EXPECT_EQ(r.bytes.size(), size_t(2 + 2 + 6 + 16 + 18 + 2 + 2 + 2 + 2));
}

TEST(ReleaseCell, RefusesOtherUnitsAndDamage) {
  std::string source = CellBytes(EveryKind(5000));
  converter::CLayerTable table = TechTable();
  std::string other = source;
  // The first double starts at offset 10, after the tags and the release, so this byte lies inside
  // it.
  other[11] = 0x40;  // the user unit 0.001 becomes about 1.2e-5
  EXPECT_FALSE(Rewrite(other, kRelease5000, &table).ok);
  EXPECT_FALSE(Rewrite(source.substr(0, source.size() / 2), kRelease5000, &table).ok);
  // The 1000th name fails the read.
  cf::CellFileModel many;
  // l0 to l999 are a thousand distinct names for an empty table, which takes 999.
  for (int i = 0; i < 1000; ++i) many.layers.push_back({"l" + std::to_string(i), {testing::Boundary(i, 0)}});
  converter::CLayerTable empty;
  Rewritten r = Rewrite(CellBytes(many), kRelease5000, &empty);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "maximum number of layer is 1000");
}

TEST(ReleaseCell, AngleRounding) {
  EXPECT_EQ(RoundReleaseAngle(12.3456789), 12.345679);
  // Halves round away from zero: -0.5 millionths becomes -1, not 0.
  EXPECT_EQ(RoundReleaseAngle(-0.0000005), -0.000001);
  EXPECT_EQ(RoundReleaseAngle(3000.0000004), 3000.0);
}

}  // namespace
}  // namespace translators::release
