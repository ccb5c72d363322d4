// The records and checks of the translator's tables: what is stored, what is refused with which warning.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "translators/technology/cadence_tables.h"

namespace translators::technology {
namespace {

// Each test starts with fresh tables whose log lines land in log_, so log_.back() is the latest
// one. log_ is declared after tables_ and so is built later; the callback may therefore run only
// once the constructor is done.
class CadenceTablesTest : public ::testing::Test {
 protected:
  CadenceTablesTest() : tables_([this](std::string_view l) { log_.emplace_back(l); }) {}
  CCadenceTables tables_;
  std::vector<std::string> log_;
};

TEST(CadenceNumbers, DecimalPrefixesAndRange) {
  // A value outside 0..255 becomes 0 and is not clamped, and so does one too long for an integer.
  // Leading digits are enough: "12abc" gives 12.
  EXPECT_EQ(CadenceByte("300"), 0);
  EXPECT_EQ(CadenceByte("-1"), 0);
  EXPECT_EQ(CadenceByte("255"), 255);
  EXPECT_EQ(CadenceByte("12abc"), 12);
  EXPECT_EQ(CadenceByte("x"), 0);
  EXPECT_EQ(CadenceByte("99999999999999999999"), 0);
  EXPECT_TRUE(CadenceFlag("True"));
  EXPECT_FALSE(CadenceFlag("nil"));
  std::string q = "\"";
  // A lone quote is the first and the last character at once, yet there is only one to remove.
  TrimQuotes(&q);
  EXPECT_EQ(q, "");
  q = "\"a\"";
  TrimQuotes(&q);
  EXPECT_EQ(q, "a");
}

TEST_F(CadenceTablesTest, LayersPurposesAndAbbreviations) {
  const std::string_view po = "PO", p2 = "PO";
  tables_.AddTechLayer("poly", "300", &po);
  tables_.AddTechLayer("POLY", "2", nullptr);
  EXPECT_EQ(log_.back(), "WARNING> 'POLY' LAYER HAS BEEN PREVIOUSLY DEFINED ...\n");
  // The first record stands: its 0 comes from "300", and the refused POLY did not put its 2 there.
  EXPECT_EQ(tables_.FindLayer("poly")->number, 0);
  tables_.AddTechLayer("Text", "1", nullptr);
  tables_.AddTechLayer("text", "2", nullptr);
  // Case counts for the reserved name, although the duplicate check above ignored it for poly.
  EXPECT_FALSE(CCadenceTables::IsReservedLayerName("Text"));
  EXPECT_TRUE(CCadenceTables::IsReservedLayerName("text"));
  // The later layer takes the abbreviation over.
  tables_.AddTechLayer("poly2", "5", &p2);
  EXPECT_EQ(tables_.FindLayer("po")->name, "poly2");
  tables_.AddTechPurpose("drawing", "252", nullptr);
  tables_.AddTechPurpose("Drawing", "1", nullptr);
  EXPECT_EQ(log_.back(), "WARNING> 'Drawing' PURPOSE HAS BEEN PREVIOUSLY DEFINED ...\n");
}

TEST_F(CadenceTablesTest, DisplaysStreamsAndPackets) {
  tables_.AddTechLayer("poly", "1", nullptr);
  tables_.AddTechPurpose("drawing", "1", nullptr);
  tables_.AddDisplayDevice("display");
  tables_.AddDisplayColor("display", "red", "255", "0", "0", nullptr);
  // The packet refers to its device and colour by name, so both are added before it. Neither
  // "nostipple" nor the line style "solid" has been defined, and neither may cause a warning.
  tables_.AddDisplayPacket("display", "pk", "nostipple", "solid", "red", "red", nullptr);
  EXPECT_TRUE(log_.empty());
  const DisplayPacket* pk = tables_.FindDisplayPacket("DISPLAY", "PK");
  ASSERT_NE(pk, nullptr);
  EXPECT_EQ(pk->stipple, nullptr);  // an undefined stipple leaves the reference empty, no warning
  EXPECT_EQ(pk->fill->red, 255);
  // The words are quoted here and bare in the check below, so the quotes must not become part of
  // the stored names.
  tables_.AddPacketAlias("\"display\"", "\"al\"", "\"pk\"");
  // A layer display naming a packet that exists only as an alias.
  tables_.CheckDisplayPackets("poly", "drawing", "al");
  EXPECT_TRUE(log_.empty());
  // The check with "al" logged nothing but claimed the pair (poly drawing), so a second packet for
  // that pair is refused.
  tables_.CheckDisplayPackets("poly", "drawing", "pk");
  EXPECT_EQ(log_.back(), "WARNING> (poly drawing) PACKET HAS BEEN PREVIOUSLY DEFINED IN DISPLAY PACKET ...\n");
  tables_.CheckDisplayPackets("ghost", "drawing", "pk");
  EXPECT_EQ(log_.back(),
            "WARNING> 'ghost' LAYER HAS NOT BEEN PREVIOUSLY DEFINED FOR (ghost drawing pk) DISPLAY PACKET ...\n");
  tables_.CheckDisplayPackets("poly", "pin", "pk");
  EXPECT_EQ(log_.back(),
            "WARNING> 'pin' PURPOSE HAS NOT BEEN PREVIOUSLY DEFINED FOR (poly pin pk) DISPLAY PACKET ...\n");
  // An unknown purpose gives no purpose, so a second such entry is stored too.
  tables_.AddStreamLayerPurpose("\"poly\"", "\"junk\"", "300", "1", "t");
  tables_.AddStreamLayerPurpose("\"poly\"", "\"junk\"", "3", "1", "t");
  ASSERT_EQ(tables_.StreamEntries().Entries().size(), 2u);
  EXPECT_EQ(tables_.StreamEntries().Entries()[0]->purpose, nullptr);
  // Stream numbers follow the byte rule too: "300" is out of range and is stored as 0.
  EXPECT_EQ(tables_.StreamEntries().Entries()[0]->stream_number, 0);
  tables_.AddStreamLayer("poly", "7", "0", "t");
  // This entry differs from the one before only in its stream number, 8 instead of 7, and still
  // counts as a repeat.
  tables_.AddStreamLayer("poly", "8", "0", "t");
  EXPECT_EQ(log_.back(), "WARNING> (poly 8 0 t) HAS BEEN PREVIOUSLY DEFINED IN STREAMLAYERS ...\n");
  tables_.AddDisplayColor("nodevice", "c", "1", "2", "3", nullptr);
  EXPECT_EQ(log_.back(), "WARNING> 'nodevice' DISPLAY DEVICE FOR 'c' COLOR HAS NOT BEEN PREVIOUSLY DEFINED ...\n");
  tables_.Reset();
  EXPECT_EQ(tables_.FindLayer("poly"), nullptr);
  EXPECT_TRUE(tables_.StreamEntries().Entries().empty());
}

TEST_F(CadenceTablesTest, EntryLookupByExactSpelling) {
  const std::string_view ab = "PL", dw = "dw";
  tables_.AddTechLayer("poly", "1", &ab);
  tables_.AddTechPurpose("drawing", "1", &dw);
  tables_.AddStreamLayerPurpose("poly", "drawing", "1", "0", "t");
  std::string_view purpose = "dw";
  // The entry was added under the full names and is found by the abbreviations as well. The
  // spelling has to be exact, which is why "Drawing" finds nothing below.
  EXPECT_NE(tables_.StreamEntries().Find("PL", &purpose), nullptr);
  purpose = "Drawing";
  EXPECT_EQ(tables_.StreamEntries().Find("poly", &purpose), nullptr);
  // Null asks for an entry without purpose, and the only entry stored so far has one.
  EXPECT_EQ(tables_.StreamEntries().Find("poly", nullptr), nullptr);
  // Spelled in another case the layer is found, but the entry is not: both are stored.
  tables_.AddStreamLayerPurpose("Poly", "drawing", "2", "0", "t");
  EXPECT_EQ(tables_.StreamEntries().Entries().size(), 2u);
  (void)dw;
}

}  // namespace
}  // namespace translators::technology
