/*
 * Pins down the text rules of the layer property list: which typed numbers are accepted, how
 * microns become integer units, which rows can be edited, and how values and title lines are
 * written. Each test compares free functions with literal tables, so a changed format or limit
 * shows up as the one case that differs.
 */
#include "editor/technology/ui/tech_property_rows.h"

#include <gtest/gtest.h>

namespace {

// Only bare digits count as an integer, so a sign, a space or an exponent gives no value. A real
// may also have one point, before or after the digits, but needs at least one digit. The two
// limits differ: 2147483647 is a valid integer but too large for a real, while 1000000 passes as
// both.
TEST(TechPropertyRows, PlainNumbersOnly) {
  const struct {
    const char* text;
    std::optional<int> integer;
    std::optional<double> real;
  } cases[] = {
      {"12", 12, 12.0},        {"0", 0, 0.0},          {"", std::nullopt, std::nullopt},
      {"1a", std::nullopt, std::nullopt}, {"-1", std::nullopt, std::nullopt},
      {" 1", std::nullopt, std::nullopt}, {"2147483647", 2147483647, std::nullopt}, {"1000000", 1000000, 1e6},
      {"2147483648", std::nullopt, std::nullopt}, {".5", std::nullopt, 0.5},
      {"5.", std::nullopt, 5.0}, {".", std::nullopt, std::nullopt},
      {"1.2.3", std::nullopt, std::nullopt}, {"1e3", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParsePlainInt(c.text), c.integer) << c.text;
    const auto real = ParsePlainReal(c.text);
    // This must be an ASSERT: it leaves the test on a mismatch, so the dereference of both
    // optionals below is reached only when both hold a value.
    ASSERT_EQ(real.has_value(), c.real.has_value()) << c.text;
    if (real) {
      EXPECT_DOUBLE_EQ(*real, *c.real) << c.text;
    }
  }
  const struct {
    double microns;
    int units;
  } lengths[] = {{0.0004, 0}, {0.0005, 1}, {0.001, 1}, {1.2345, 1235}, {2.5, 2500}, {0.0015, 2}};
  // A micron is 1000 units and halves round up: 1.2345 gives 1234.5 and so 1235, while 0.0004
  // gives 0.4 and so 0.
  for (const auto& l : lengths) EXPECT_EQ(MicronsToUnits(l.microns), l.units) << l.microns;
}

TEST(TechPropertyRows, WhichRowsOpenAnEditor) {
  const struct {
    int row, selected;
    const char* path_type;
    bool editable;
  } cases[] = {
      {kPropLayerName, 1, "0", false}, {kPropCifName, 3, "0", true},  {kPropPathExt1, 1, "4", true},
      {kPropPathExt2, 1, "4", true},  {kPropPathExt1, 1, "0", false}, {kPropPathExt1, 2, "4", false},
      {kPropPathType, 2, "0", true},  {kPropTextSize, 1, "", true},   {kPropRowCount, 1, "4", false},
  };
  // The extension rows open only for path type 4 with a single layer selected, whereas the path
  // type row also opens for two. An index of kPropRowCount is past the last row and is refused.
  for (const auto& c : cases)
    EXPECT_EQ(TechPropertyEditable(c.row, c.selected, c.path_type), c.editable) << c.row << " " << c.selected;
  EXPECT_EQ(TechPropertyCharClass(kPropCifName), 0);
  EXPECT_EQ(TechPropertyCharClass(kPropGdsNumber), 2);
  EXPECT_EQ(TechPropertyCharClass(kPropDataType), 2);
  EXPECT_EQ(TechPropertyCharClass(kPropPathWidth), 1);
  // The leading digit picks the entry, so a full list text works as well as a bare number. Type 4
  // is entry 3, and the unlisted 7 lands there too.
  EXPECT_EQ(PathTypeEntryFor("2: Square-end,ext(half width"), 2);
  EXPECT_EQ(PathTypeEntryFor("1"), 1);
  EXPECT_EQ(PathTypeEntryFor("4"), 3);
  EXPECT_EQ(PathTypeEntryFor("7"), 3);
}

TEST(TechPropertyRows, ValuesAsShown) {
  LayerDef def;
  def.name = "poly";
  def.gds_number = -1;
  def.path_width = 1500;
  def.path_type = 4;
  def.path_ext1 = 5;
  def.datatype = 255;
  // 2.25 is exact in binary, so printing one decimal hits a tie and rounds to the even digit,
  // giving "2.2".
  def.text_size = 2.25;
  // Indexed by row, so the order must follow the kProp constants. The array has kPropRowCount
  // elements, so a new row without a string here would be compared with a null pointer.
  const char* expected[kPropRowCount] = {"poly", "CUK", "-1", "DXF", "1.500", "4", "0.005", "0.000", "255", "2.2"};
  for (int row = 0; row < kPropRowCount; ++row) EXPECT_EQ(FormatTechProperty(def, row), expected[row]) << TechPropertyLabel(row);
}

TEST(TechPropertyRows, TitleLines) {
  using V = std::vector<std::string>;
  EXPECT_EQ(NormalLayerTitle(V{"a"}), "Normal layer Single Selection : a");
  EXPECT_EQ(NormalLayerTitle(V{"a", "b"}), "Normal layer multi selection : a, b [2 Selected]");
  EXPECT_EQ(NormalLayerTitle(V{"a", "b", "c", "d"}), "Normal layer multi selection : a, b, c, d [4 Selected]");
  // Up to four names are listed in full; a fifth layer cuts the list after four and changes the
  // closing text. The selected-layer title below shows just two names when five are selected.
  EXPECT_EQ(NormalLayerTitle(V{"a", "b", "c", "d", "e"}), "Normal layer multi selection : a, b, c, d.... [5 Layer Selected]");
  EXPECT_EQ(SelectedLayerTitle(V{"a"}), "Selected layer Single Selection : a");
  EXPECT_EQ(SelectedLayerTitle(V{"a", "b"}), "Selected layer : a, b [2 Selected]");
  EXPECT_EQ(SelectedLayerTitle(V{"a", "b", "c", "d", "e"}), "Selected layer : a, b.. [5 Selected]");
}

}  // namespace
