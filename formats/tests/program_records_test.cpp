/*
 * Checks fixed-size binary records that carry a path, a query with layer names, a layer rename or
 * a reply. Encoded bytes are inspected at literal offsets, apart from the decoders, so a layout
 * change shows even when both directions agree with each other. Limits are tried at the longest
 * accepted text and one character beyond, and decoders are fed damaged copies of valid records.
 */
#include "formats/program_records.h"

#include <gtest/gtest.h>

#include <string>

namespace formats::records {
namespace {

// Reads the low byte first. The bytes are widened before the shift, since shifting a promoted int
// by 24 could reach its sign bit. No bounds check: four bytes must exist from `at`.
uint32_t IntAt(const Bytes& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// Takes exactly n bytes, zero bytes included, so terminators can be compared too.
std::string TextAt(const Bytes& b, size_t at, size_t n) { return std::string(b.begin() + long(at), b.begin() + long(at + n)); }

TEST(ProgramRecords, PathRecordsRoundTripAndRefuseWhatDoesNotFit) {
  auto b = EncodePathRecord(kStippleSaved, "/a/s.lst");
  ASSERT_TRUE(b);
  // 4 bytes of code and 1024 of path.
  ASSERT_EQ(b->size(), 1028u);
  EXPECT_EQ(IntAt(*b, 0), 10050u);
  EXPECT_EQ(TextAt(*b, 4, 9), std::string("/a/s.lst\0", 9));
  auto d = DecodePathRecord(*b);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->code, kStippleSaved);
  EXPECT_EQ(d->path, "/a/s.lst");

  // 1023 characters and the terminator fill the path field exactly.
  EXPECT_TRUE(EncodePathRecord(kTechnologySaved, std::string(1023, 'p')));
  EXPECT_FALSE(EncodePathRecord(kTechnologySaved, std::string(1024, 'p')));
  // The path would fit; the code is refused because it belongs to another kind of record.
  EXPECT_FALSE(EncodePathRecord(kLayersInUse, "x"));
  // A path without its terminator, a short or long record, another code.
  Bytes unterminated = *EncodePathRecord(kTechnologySaved, "");
  std::fill(unterminated.begin() + 4, unterminated.end(), uint8_t('a'));
  EXPECT_FALSE(DecodePathRecord(unterminated));
  Bytes shorter(b->begin(), b->end() - 1), longer = *b;
  longer.push_back(0);
  EXPECT_FALSE(DecodePathRecord(shorter));
  EXPECT_FALSE(DecodePathRecord(longer));
  Bytes other = *b;
  other[0] = 1;
  EXPECT_FALSE(DecodePathRecord(other));
}

TEST(ProgramRecords, InUseQuerySlotsAndLineFeeds) {
  const std::string twenty = "abcdefghijklmnopqrst";
  // Code at 0, count at 4, then 255 name slots of 20 bytes from 8, the path at 8 + 255 * 20 = 5108
  // and the sender at 5364. Names start at 8, 28 and 48.
  LayersInUseQuery q{{"poly", twenty, "m1"}, "/t/x.tec", 0x1234};
  auto b = EncodeLayersInUse(q);
  ASSERT_TRUE(b);
  ASSERT_EQ(b->size(), 5368u);
  EXPECT_EQ(IntAt(*b, 0), 10200u);
  EXPECT_EQ(IntAt(*b, 4), 3u);
  EXPECT_EQ(TextAt(*b, 8, 5), "poly\n");
  EXPECT_EQ(TextAt(*b, 28, 20), twenty);
  // The full name's line feed was overwritten by the next name; the last one's stays.
  EXPECT_EQ(TextAt(*b, 48, 3), "m1\n");
  // Here the path ends in a line feed, so 255 characters are the most its 256 bytes can take.
  EXPECT_EQ(TextAt(*b, 5108, 9), "/t/x.tec\n");
  EXPECT_EQ(IntAt(*b, 5364), 0x1234u);
  auto d = DecodeLayersInUse(*b);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->names, q.names);
  EXPECT_EQ(d->tech_path, q.tech_path);
  EXPECT_EQ(d->sender, 0x1234u);

  // A full last name keeps its line feed in the next slot.
  auto last = EncodeLayersInUse({{"a", twenty}, "p", 1});
  ASSERT_TRUE(last);
  // The name fills 28 to 47, so its line feed lands on 48, the first byte of the unused third
  // slot.
  EXPECT_EQ((*last)[48], '\n');

  const struct {
    const char* what;
    LayersInUseQuery query;
  } refused[] = {
      {"no names", {{}, "p", 1}},
      {"21 characters", {{twenty + "u"}, "p", 1}},
      {"empty name", {{""}, "p", 1}},
      {"256 names", {std::vector<std::string>(256, "n"), "p", 1}},
      {"path of 256", {{"n"}, std::string(256, 'p'), 1}},
  };
  for (const auto& c : refused) EXPECT_FALSE(EncodeLayersInUse(c.query)) << c.what;
  EXPECT_TRUE(EncodeLayersInUse({std::vector<std::string>(255, "n"), std::string(255, 'p'), 1}));

  for (uint32_t count : {0u, 256u}) {
    Bytes bad = *b;
    // The count is stored low byte first: 256 becomes 0 and 1. The two upper bytes are already
    // zero from the count of 3.
    bad[4] = uint8_t(count), bad[5] = uint8_t(count >> 8);
    EXPECT_FALSE(DecodeLayersInUse(bad)) << count;
  }
}

TEST(ProgramRecords, RenameRecordFieldsAndReply) {
  // The old name has 25 bytes from 4, the new name 27 from 29, and the last number sits at 56.
  // With terminators that allows 24 and 26 characters.
  auto b = EncodeLayerRename({"Metal1", "metal_1", 77});
  ASSERT_TRUE(b);
  ASSERT_EQ(b->size(), 60u);
  EXPECT_EQ(IntAt(*b, 0), 10300u);
  EXPECT_EQ(TextAt(*b, 4, 7), std::string("Metal1\0", 7));
  EXPECT_EQ(TextAt(*b, 29, 8), std::string("metal_1\0", 8));
  EXPECT_EQ(IntAt(*b, 56), 77u);
  auto d = DecodeLayerRename(*b);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->old_name, "Metal1");
  EXPECT_EQ(d->new_name, "metal_1");

  EXPECT_TRUE(EncodeLayerRename({std::string(24, 'o'), std::string(26, 'n'), 1}));
  EXPECT_FALSE(EncodeLayerRename({std::string(25, 'o'), "n", 1}));
  EXPECT_FALSE(EncodeLayerRename({"o", std::string(27, 'n'), 1}));
  Bytes unterminated = *b;
  // Fills the new name's field only, up to the number at 56, so the lost terminator is the sole
  // reason for refusal.
  std::fill(unterminated.begin() + 29, unterminated.begin() + 56, uint8_t('z'));
  EXPECT_FALSE(DecodeLayerRename(unterminated));

  Bytes reply = EncodeReply(1);
  EXPECT_EQ(reply.size(), 8u);
  EXPECT_EQ(DecodeReply(reply), 1);
  EXPECT_FALSE(DecodeReply(Bytes(9, 0)));
  EXPECT_EQ(RecordCode(*b), kLayerRename);
  // Three bytes cannot hold the four-byte code, so there is no value to return.
  EXPECT_FALSE(RecordCode(Bytes(3, 0)));
}

}  // namespace
}  // namespace formats::records
