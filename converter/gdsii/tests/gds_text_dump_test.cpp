// The text dump's listings of builder fixtures, line for line.
#include "converter/gdsii/gds_text_dump.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "converter/gdsii/gds_reader.h"
#include "formats/testing/gdsii_builder.h"
#include "platform/base/atomic_write.h"
#include "platform/base/files.h"
#include "platform/base/testing/test_fixture.h"

namespace converter {
namespace {

namespace g = formats::gdsii;
using formats::testing::BigEndian32;
using formats::testing::CGdsBuilder;

// Runs GDSII streams made by CGdsBuilder through the reader with a text dump attached and compares
// the listing that comes out. Dump writes the bytes to in.gds in the test's folder, reads them
// with out.txt open as the listing, closes it and returns its text, with the reader's result in
// `ok` where a test asks for it. The last test repeats these steps itself, because it needs the
// result of Close and an older out.txt already in place.
class GdsDump : public platform::testing::TempDirTest {
 protected:
  std::string Dump(const std::string& bytes, bool* ok = nullptr) {
    CRecordingRunContext run;
    run.Values().work_folder = TempDir();
    run.Values().kind = RunKind::kGdsiiDump;
    WriteTempFile("in.gds", bytes);
    CCellDatabase db;
    CLayerTable table;
    CGdsTextDump dump;
    EXPECT_TRUE(dump.Create(TempPath("out.txt"), nullptr));
    const bool read = ReadGdsFile(run, db, table, "in.gds", &dump);
    // Close must come before the file is read back, since it completes the listing and puts it in
    // place.
    dump.Close();
    if (ok) *ok = read;
    return ReadFileBytes(TempPath("out.txt"));
  }
};

TEST_F(GdsDump, AnEmptyStructureListsItsRecordsInOrder) {
  CGdsBuilder b;
  // A date is six numbers, year first. The years 17 and 99 are listed as 2017 and 1999, while the
  // 2017 and 151 of BGNSTR below stand as they are.
  b.Int16(g::kHeader, {600}).Int16(g::kBgnLib, {17, 1, 2, 3, 4, 5, 99, 12, 31, 23, 59, 58});
  b.String(g::kLibName, "MY.LIB").Real8(g::kUnits, {0.001, 1e-9});
  b.Int16(g::kBgnStr, {2017, 6, 7, 8, 9, 10, 151, 1, 1, 0, 0, 0}).String(g::kStrName, "A-B").EndStructure().EndLibrary();
  EXPECT_EQ(Dump(b.Take()),
            "STREAM Version Number = 600\n"
            "BGNLIB - (Last Mod)  1/2/2017  3:4:5\n"
            "         (Last Acc)  12/31/1999  23:59:58\n"
            "LIBNAME = MY_LIB\n"
            "UNITS - The size of a database unit in user units = 0.001\n"
            "        The size of a database unit in meters     = 1e-09\n"
            "BGNSTR - (Creation)  6/7/2017  8:9:10\n"
            "         (Last Mod)  1/1/151  0:0:0\n"
            "STRNAME = A_B\n"
            "ENDSTR\n"
            "ENDLIB\n");
}

TEST_F(GdsDump, RecordsOfElements) {
  CGdsBuilder b;
  b.Int16(g::kHeader, {3}).Int16(g::kBgnLib, {17, 1, 2, 3, 4, 5, 17, 1, 2, 3, 4, 5}).String(g::kLibName, "L");
  b.Fields(g::kRefLibs, {"lib/a.prj", ""}).Real8(g::kUnits, {0.001, 1e-9});
  b.BeginStructure("T");
  // 0x01000005 is 16777216 + 5: the high bit is listed as the head flag, the rest as the number 5.
  b.NoData(g::kText).Int32(g::kPlex, {0x01000005}).Int16(g::kLayer, {-2}).Int16(g::kTextType, {3});
  // 0x0015 is 01 01 01 in bit pairs: font 1, middle, centre, hence CM. The second text's 0x0003
  // has a horizontal pair of 3, which names no position and gives Unknown.
  b.Int16(g::kPresentation, {0x0015}, g::kBitArray).Int32(g::kWidth, {-40});
  b.Int16(g::kStrans, {0x8006}, g::kBitArray).Real8(g::kMag, {2.5}).Real8(g::kAngle, {90});
  b.Xy({{1, -2}}).String(g::kString, "x").NoData(g::kEndEl);
  b.NoData(g::kText).Int16(g::kLayer, {1}).Int16(g::kTextType, {0}).Int16(g::kPresentation, {0x0003}, g::kBitArray);
  b.Xy({{0, 0}}).String(g::kString, "y").NoData(g::kEndEl);
  // 40000 rows exceed a signed 16-bit value, so the count must be listed as unsigned. The steps
  // are span over count: 20 / 2 = 10 and 400000 / 40000 = 10.
  b.NoData(g::kAref).String(g::kSname, "T").Int16(g::kColRow, {2, 40000}).Xy({{0, 0}, {20, 0}, {0, 400000}});
  b.NoData(g::kEndEl);
  b.Record(g::kWidth, g::kInt16, "xx");  // malformed: skipped, no line
  b.EndStructure().EndLibrary();
  bool ok = false;
  const std::string text = Dump(b.Take(), &ok);
  const std::string expected_text =
      "TEXT\n"
      "PLEX = 16777221\tHead = YES\tNumber = 5\n"
      "LAYER = -2\n"
      "TEXTTYPE = 3\n"
      "FONT = 1\tTJUST = CM\n"
      "WIDTH = -40\n"
      "Reflected   \tAbsmag   \tAbsangle   \n"
      "MAG = 2.5\n"
      "ANGLE = 90.000000\n"
      "XY\n"
      "\tx =          1, y =         -2\n"
      "STRING = x\n"
      "ENDEL\n"
      "TEXT\n"
      "LAYER = 1\n"
      "TEXTTYPE = 0\n"
      "FONT = 0\tTJUST = Unknown\n";
  EXPECT_NE(text.find("REFLIBS = lib/a.prj\nREFLIBS = \n"), std::string::npos) << text;
  EXPECT_NE(text.find(expected_text), std::string::npos) << text;
  EXPECT_NE(text.find("AREF\nSNAME = T\nCOLROW - The number of columns = 2\n         The number of rows    = 40000\n"
                      "XY\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\t( dx = 10 : dy = 10 )\n"), std::string::npos) << text;
  // Read as a 16-bit number, "xx" is 0x7878, or 30840; this line would appear if the malformed
  // width were listed.
  EXPECT_EQ(text.find("WIDTH = 30840"), std::string::npos);
  EXPECT_TRUE(text.size() > 20 && text.substr(text.size() - 14) == "ENDSTR\nENDLIB\n") << text;
  EXPECT_TRUE(ok);
}

TEST_F(GdsDump, AFailedReadLeavesTheListingUpToTheFault) {
  CGdsBuilder b;
  b.Library().BeginStructure("A").EndStructure().BeginStructure("B");
  // A record length of 2 is shorter than the four-byte record header, so the read fails here. The
  // explicit size keeps the leading zero byte, which would otherwise end the string.
  std::string bytes = b.Take() + std::string("\x00\x02", 2);
  bool ok = true;
  const std::string text = Dump(bytes, &ok);
  EXPECT_FALSE(ok);
  EXPECT_NE(text.find("STRNAME = A\nENDSTR\nBGNSTR"), std::string::npos) << text;
  EXPECT_NE(text.find("STRNAME = B\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace converter

namespace converter {

// A disk that fills up halfway: the run fails, the old listing stays as it was and nothing else is left.
TEST_F(GdsDump, AFailedWriteLeavesNoHalfListing) {
  CGdsBuilder b;
  b.Library().BeginStructure("A");
  for (int i = 0; i < 2000; ++i) b.Box(1, 0, 0, i + 1, 1);
  b.EndStructure().EndLibrary();
  WriteTempFile("in.gds", b.Take());
  WriteTempFile("out.txt", "the old listing");
  // Lets bytes through up to offset 4096: 1000 bytes at offset 4000 are cut to 96. The input is
  // written before the hook is set, so the fault cannot touch it.
  platform::SetWriteFaultHook([](uint64_t offset, size_t size) -> size_t {
    return offset >= 4096 ? 0 : std::min<uint64_t>(size, 4096 - offset);
  });
  CRecordingRunContext run;
  run.Values().work_folder = TempDir();
  run.Values().kind = RunKind::kGdsiiDump;
  CCellDatabase db;
  CLayerTable table;
  CGdsTextDump dump;
  ASSERT_TRUE(dump.Create(TempPath("out.txt"), nullptr));
  ReadGdsFile(run, db, table, "in.gds", &dump);
  EXPECT_FALSE(dump.Close());
  // Cleared at once, so that no later write meets the fault.
  platform::SetWriteFaultHook({});
  EXPECT_NE(dump.Error().find("No space left on device"), std::string::npos) << dump.Error();
  EXPECT_EQ(ReadFileBytes(TempPath("out.txt")), "the old listing");
  std::vector<platform::FolderEntry> entries;
  ASSERT_TRUE(platform::ListFolder(TempDir(), "*", &entries));
  std::vector<std::string> names;
  for (const auto& e : entries) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{"in.gds", "out.txt", "profile"}));
}

}  // namespace converter
