// The GDSII record codec: framing checks against what remains, typed decoders, the writer's padding,
// odd strings, fixed fields and its refusal of records over 65,535 bytes.
#include <gtest/gtest.h>

#include "formats/gdsii_stream.h"
#include "formats/testing/gdsii_builder.h"

namespace {

namespace g = formats::gdsii;
using formats::testing::BigEndian16;
using formats::testing::CGdsBuilder;

// Records keep their data only until the reader moves on: these point into the input instead.
std::vector<g::GdsRecord> ReadAll(const std::string& bytes, std::string* error = nullptr,
                                  uint64_t* error_offset = nullptr, size_t block = 1 << 20) {
  // Both the source and the returned records point into `bytes`, so the caller's string must
  // outlive the result.
  g::CGdsMemorySource source(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  g::CGdsRecordReader reader(&source, block);
  std::vector<g::GdsRecord> out;
  g::GdsRecord r;
  // AtEnd is asked first, so a clean end is not taken for a failed read. A fault ends the loop,
  // and the records before it are still returned.
  while (!reader.AtEnd() && reader.Next(&r)) {
    // `offset` marks the start of the record, and the data follows four bytes of length, type and
    // data type.
    r.data = reinterpret_cast<const uint8_t*>(bytes.data()) + r.offset + 4;
    out.push_back(r);
  }
  if (error) *error = reader.AtEnd() ? "" : reader.Error();
  if (error_offset) *error_offset = reader.ErrorOffset();
  return out;
}

TEST(GdsiiStream, WritesRecordsTheReaderDecodes) {
  formats::CMemorySink sink;
  g::CGdsWriter w(&sink);
  ASSERT_TRUE(w.Int16(g::kHeader, 600));
  ASSERT_TRUE(w.String(g::kLibName, "ABC"));  // odd: one zero byte added
  ASSERT_TRUE(w.String(g::kStrName, "AB"));   // even: no terminator
  ASSERT_TRUE(w.Real8(g::kUnits, std::vector<double>{0.001, 1e-9}.data(), 2));
  const int32_t xy[] = {-1, 2, 2147483647, -2147483647 - 1};
  ASSERT_TRUE(w.Points(xy, 2));
  // The second string has 50 characters and is cut to the 44-byte field, while the shorter first
  // one is filled up to it.
  ASSERT_TRUE(w.Fields(g::kRefLibs, {"lib/a.prj", std::string(50, 'x')}, 44));
  ASSERT_TRUE(w.NoData(g::kEndLib));
  ASSERT_TRUE(w.Flush());
  const std::string bytes = sink.Bytes();
  // HEADER takes 4 + 2 bytes, so LIBNAME starts at 6 and is 4 + 3 + 1 = 8 long. The literal is
  // split because "ABC" would otherwise be read as further digits of the \x06 escape, and the
  // explicit size keeps the zero bytes.
  EXPECT_EQ(bytes.substr(6, 8), std::string("\x00\x08\x02\x06" "ABC\0", 8));
  EXPECT_EQ(bytes.substr(14, 6), std::string("\x00\x06\x06\x06" "AB", 6));

  std::string error;
  auto r = ReadAll(bytes, &error);
  ASSERT_EQ(r.size(), 7u) << error;
  EXPECT_EQ(r[0].I16(0), 600);
  EXPECT_EQ(r[1].Text(), "ABC");
  EXPECT_EQ(r[2].Text(), "AB");
  EXPECT_DOUBLE_EQ(r[3].Real8(0), 0.001);
  EXPECT_DOUBLE_EQ(r[3].Real8(1), 1e-9);
  ASSERT_EQ(r[4].Count32(), 4u);
  EXPECT_EQ(r[4].I32(0), -1);
  EXPECT_EQ(r[4].I32(2), 2147483647);
  EXPECT_EQ(r[4].I32(3), -2147483647 - 1);
  EXPECT_EQ(r[5].size, 88u);
  EXPECT_EQ(r[5].Field(0, 44), "lib/a.prj");
  EXPECT_EQ(r[5].Field(1, 44), std::string(44, 'x'));
  // Field 2 would begin at byte 88, just past the data, and yields an empty string.
  EXPECT_EQ(r[5].Field(2, 44), "");
  EXPECT_EQ(r[6].type, g::kEndLib);
  EXPECT_EQ(r[1].offset, 6u);
}

TEST(GdsiiStream, PaddingReachesTheNextBlockAndNothingWhenAlreadyThere) {
  // The totals before padding are 4 bytes, 8 bytes, and 4 + 171 * 4 + 340 * 6 = 2728 bytes, so the
  // last case has to pad to the second block boundary, 4096.
  for (size_t strings : {0, 1, 511}) {
    formats::CMemorySink sink;
    g::CGdsWriter w(&sink);
    w.NoData(g::kEndLib);
    for (size_t i = 0; i < strings; ++i) w.String(g::kString, std::string(i % 3 == 0 ? 0 : 2, 'a'));
    ASSERT_TRUE(w.PadToBlock());
    const uint64_t first = w.Position();
    // The position is already on a boundary, so this call must add nothing; the sink size is
    // compared with the position taken before it.
    ASSERT_TRUE(w.PadToBlock());
    ASSERT_TRUE(w.Flush());
    EXPECT_EQ(first % 2048, 0u);
    EXPECT_EQ(sink.Bytes().size(), first);
    // Zero is a multiple of 2048 too, so the remainder check alone would pass for a writer that
    // wrote nothing.
    EXPECT_GT(first, 0u);
  }
  // Exactly 2048 bytes written: nothing more.
  formats::CMemorySink sink;
  g::CGdsWriter w(&sink);
  w.String(g::kString, std::string(2044, 'z'));
  w.PadToBlock();
  w.Flush();
  EXPECT_EQ(sink.Bytes().size(), 2048u);
}

TEST(GdsiiStream, RefusesARecordOver65535BytesInsteadOfWrapping) {
  formats::CMemorySink sink;
  g::CGdsWriter w(&sink);
  std::vector<int32_t> xy(2 * 8191, 7);
  EXPECT_TRUE(w.Points(xy.data(), 8191));  // 65,532 bytes
  // A point takes 8 bytes, so 8192 of them need 65,540 with the record header. Cut to 16 bits that
  // length would be 4, which reads as a record without data.
  std::vector<int32_t> more(2 * 8192, 7);
  EXPECT_FALSE(w.Points(more.data(), 8192));
  EXPECT_NE(w.Error().find("XY"), std::string::npos);
  EXPECT_FALSE(w.NoData(g::kEndEl));  // stays failed
  EXPECT_FALSE(w.Flush());
  // The record accepted before the failure reaches the sink whole, and no byte of the refused one
  // does.
  EXPECT_EQ(sink.Bytes().size(), 65532u);
  // 65,532 characters and 4 header bytes make 65,536, one more than the length field holds. A
  // fresh writer is used because `w` stays failed.
  EXPECT_FALSE(g::CGdsWriter(&sink).String(g::kString, std::string(65532, 'a')));
}

TEST(GdsiiStream, FramingFaultsNameTheirOffset) {
  struct Case {
    const char* name;
    std::string tail;
    const char* error;
  } cases[] = {
      {"length below four", CGdsBuilder().Raw(3, g::kEndLib, 0, "").Take(), "minimum record length"},
      {"length zero", CGdsBuilder().Raw(0, g::kEndLib, 0, "").Take(), "minimum record length"},
      {"past the end", CGdsBuilder().Raw(40, g::kXy, 3, BigEndian16({1, 2})).Take(), "past the end"},
      {"cut in the header", std::string("\x00\x04\x04", 3), "at reading data type"},
      {"cut in the length", std::string("\x00", 1), "at reading data type"},
  };
  for (const Case& c : cases) {
    // A good record of 6 bytes goes first, so the reported offset must be the start of the faulty
    // record and neither zero nor the place where the bytes ran out.
    const std::string head = CGdsBuilder().Int16(g::kHeader, {600}).Take();
    std::string error;
    uint64_t at = 0;
    auto r = ReadAll(head + c.tail, &error, &at);
    EXPECT_EQ(r.size(), 1u) << c.name;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
    EXPECT_EQ(at, head.size()) << c.name;
  }
}

TEST(GdsiiStream, SmallBlocksAndSeeksReadTheSameRecords) {
  CGdsBuilder b;
  b.Library();
  for (int i = 0; i < 300; ++i) b.BeginStructure("S" + std::to_string(i)).Box(1, 0, 0, i, i).EndStructure();
  b.EndLibrary();
  const std::string bytes = b.Take();
  auto whole = ReadAll(bytes);
  auto blocks = ReadAll(bytes, nullptr, nullptr, 100);  // raised to the longest record
  ASSERT_EQ(whole.size(), blocks.size());
  for (size_t i = 0; i < whole.size(); ++i) {
    EXPECT_EQ(whole[i].offset, blocks[i].offset);
    EXPECT_EQ(whole[i].type, blocks[i].type);
  }
  g::CGdsMemorySource source(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  // Even a block size of one byte must yield a whole record after a jump into the middle of the
  // stream.
  g::CGdsRecordReader reader(&source, 1);
  const auto& target = whole[whole.size() / 2];
  ASSERT_TRUE(reader.Seek(target.offset));
  g::GdsRecord r;
  ASSERT_TRUE(reader.Next(&r));
  EXPECT_EQ(r.type, target.type);
  EXPECT_EQ(r.offset, target.offset);
  EXPECT_FALSE(reader.Seek(bytes.size() + 1));
}

TEST(GdsiiStream, TextStopsAtTheFirstZeroByte) {
  // The explicit length 5 keeps the characters behind the zero byte; without it the string would
  // end at "AB" and the test would prove nothing.
  const std::string bytes = CGdsBuilder().Record(g::kStrName, g::kAscii, std::string("AB\0CD", 5) + "E").Take();
  auto r = ReadAll(bytes);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].Text(), "AB");
  EXPECT_EQ(g::RecordName(g::kBoundary), "BOUNDARY");
  // A type number without a name comes back as its decimal digits.
  EXPECT_EQ(g::RecordName(99), "99");
}

}  // namespace
