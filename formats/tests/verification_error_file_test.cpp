// The verification error file codec: the exact bytes of the writer and the reader's refusal of damaged
// files by byte offset.

#include "formats/verification_error_file.h"

#include <gtest/gtest.h>

#include <string>

namespace formats::verification {
namespace {

// Puts tags 64 and 65 around whatever the body writes, so a test states only its errors.
std::string Write(const std::function<void(CVerificationErrorWriter&)>& body) {
  // The sink outlives the output, and the inner braces end the output before the bytes are taken.
  CMemorySink sink;
  {
    CBigEndianOutput out(&sink);
    CVerificationErrorWriter w(&out);
    w.BeginFile();
    body(w);
    w.EndFile();
  }
  return sink.Bytes();
}

std::string Hex(const std::string& bytes) {
  std::string s;
  char b[4];
  // The unsigned type matters: a negative char would be widened with its sign and print as
  // FFFFFFFF in place of FF. The four bytes of `b` hold two digits, a blank and the closing zero.
  for (unsigned char c : bytes) {
    std::snprintf(b, sizeof b, "%02X ", c);
    s += b;
  }
  // Removes the last blank; an empty string has none, and pop_back on it is undefined.
  if (!s.empty()) s.pop_back();
  return s;
}

bool Read(const std::string& bytes, std::vector<ErrorGroup>* groups, std::string* error) {
  return ReadVerificationErrorFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                   [groups](const ErrorGroup& g) {
                                     // The group is copied because the reader fills the same
                                     // object again for the next error.
                                     groups->push_back(g);
                                     return true;
                                   },
                                   error);
}

TEST(VerificationErrorFile, WritesTheExactBytes) {
  EXPECT_EQ(Hex(Write([](CVerificationErrorWriter&) {})), "00 40 00 41");
  // A point error: a point list of two equal points, and a message.
  EXPECT_EQ(Hex(Write([](CVerificationErrorWriter& w) {
              w.BeginError();
              // The count 2 is followed by both ends, with -2 as FF FF FF FE. The text "AB" has
              // length 3, its zero byte included.
              w.Edge(1, -2, 1, -2);
              w.Text(1, -2, "AB");
              w.EndError();
            })),
            "00 40 00 42 00 44 00 00 00 02 00 00 00 01 FF FF FF FE 00 00 00 01 FF FF FF FE "
            "00 46 00 00 00 01 FF FF FF FE 00 00 00 03 41 42 00 00 43 00 41");
}

TEST(VerificationErrorFile, ReadsWhatIsWrittenWithLongTexts) {
  const std::string long_text(100000, 'M');  // beyond a 16-bit length: written whole
  const std::string bytes = Write([&](CVerificationErrorWriter& w) {
    w.BeginError();
    // Five points in ten numbers, the last repeating the first as a closed list requires.
    const int32_t ring[10] = {0, 0, 10, 0, 10, 5, 0, 5, 0, 0};
    w.PointList(ring, 5, true);
    w.EndError();  // no text: legal
    w.BeginError();
    w.Edge(0, 0, 7, 7);
    w.Text(0, 0, long_text);
    w.EndError();
  });
  std::vector<ErrorGroup> groups;
  std::string error;
  ASSERT_TRUE(Read(bytes, &groups, &error)) << error;
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_FALSE(groups[0].has_text);
  EXPECT_EQ(groups[0].items[0].tag, kClosedPointList);
  EXPECT_EQ(groups[0].items[0].xy.size(), 10u);
  EXPECT_EQ(groups[1].text, long_text);
}

TEST(VerificationErrorFile, RefusesDamagedFilesNamingTheOffset) {
  const std::string good = Write([](CVerificationErrorWriter& w) {
    w.BeginError();
    w.Edge(0, 0, 7, 7);
    w.Text(0, 0, "X");
    w.EndError();
  });
  // The offsets follow from the layout. In `good` the tags 64, 66 and 68 lie at bytes 0, 2 and 4,
  // so the point count begins at byte 6; cut after ten bytes, it promises two points with nothing
  // behind it. The strings with zero bytes carry explicit lengths, as a plain literal would end at
  // the first zero.
  struct Case {
    std::string bytes;
    const char* error;
  } cases[] = {
      {"", "byte 0: the file does not begin with tag 64"},
      {good.substr(0, good.size() - 2), "ends before tag 65"},  // an aborted run
      {good.substr(0, 10), "byte 6: the point count exceeds the file"},
      {good + std::string("\0", 1), "bytes follow tag 65"},
      {std::string("\x00\x40\x00\x44\x00\x00\x00\x00\x00\x41", 10), "byte 2: a point list outside an error"},
      {std::string("\x00\x40\x00\x42\x00\x30", 6), "byte 4: unknown tag 48"},
      {std::string("\x00\x40\x00\x42\x00\x44\x7f\xff\xff\xff", 10), "byte 6: the point count exceeds the file"},
  };
  for (const Case& c : cases) {
    std::vector<ErrorGroup> groups;
    std::string error;
    EXPECT_FALSE(Read(c.bytes, &groups, &error)) << Hex(c.bytes);
    // Only a part of the message is searched for, so a case may leave out the offset.
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace formats::verification
