// The result readers over byte fixtures: what is kept, merged and numbered, what is refused (with the
// offset of the damage), the questions of long loads, and the XCalibre text result.

#include "editor/verification/results/result_reader.h"

#include <gtest/gtest.h>

#include <functional>

#include "formats/verification_error_file.h"
#include "platform/base/atomic_write.h"
#include "platform/base/files.h"
#include "platform/base/prompts.h"
#include "platform/base/scripted_prompts.h"
#include "platform/base/testing/test_fixture.h"

namespace {

namespace ver = formats::verification;
using platform::testing::LogCapture;

// Returns the bytes of a result file whose errors `body` writes. The inner scope ends the writer
// and the output before the sink is read, so the result does not depend on data either of them
// still holds.
std::string Bytes(const std::function<void(ver::CVerificationErrorWriter&)>& body, bool end = true) {
  formats::CMemorySink sink;
  {
    formats::CBigEndianOutput out(&sink);
    ver::CVerificationErrorWriter w(&out);
    w.BeginFile();
    body(w);
    if (end) w.EndFile();
  }
  return sink.Bytes();
}

// One error: an edge and, unless null, a message.
void Error(ver::CVerificationErrorWriter& w, int x, const char* text, bool closed = false) {
  // The lists go before the text, since the reader refuses an error whose message comes first.
  w.BeginError();
  if (closed) {
    // Five points for four corners: the last repeats the first.
    const int32_t ring[10] = {x, 0, x + 10, 0, x + 10, 10, x, 10, x, 0};
    w.PointList(ring, 5, true);
  } else {
    w.Edge(x, 0, x + 10, 20);
  }
  if (text) w.Text(x, 0, text);
  w.EndError();
}

// Gives each test its own folder and scripted answers in place of message boxes. The previous
// handler must go back in TearDown, because prompts_ is destroyed with the fixture.
class Reader : public platform::testing::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    previous_ = platform::SetPromptHandler(&prompts_);
  }
  void TearDown() override {
    platform::SetPromptHandler(previous_);
    TempDirTest::TearDown();
  }
  void Put(const std::string& name, const std::string& bytes) {
    ASSERT_TRUE(platform::WriteWholeFile(TempPath(name), bytes));
  }
  // Joins "number:message" pairs with commas, so one comparison covers the order, the numbering
  // and the texts.
  std::string Messages(const CErrorList& list) const {
    std::string s;
    for (const ErrorRecord& r : list.Records())
      s += (s.empty() ? "" : ",") + std::to_string(r.number) + ":" + list.MessageText(r);
    return s;
  }

  ResultReader reader_;
  platform::ScriptedPrompts prompts_;
  platform::PromptHandler* previous_ = nullptr;
};

TEST_F(Reader, KeepsErrorsWithMatchingMessagesInOrder) {
  // Errors dropped for their message or by the pattern use up no number: "metal?*" keeps the first
  // and the last of these five, numbered 0 and 1.
  Put("DRC_bin.1", Bytes([](ver::CVerificationErrorWriter& w) {
        Error(w, 0, "Metal1 width < 0.5");
        Error(w, 100, nullptr);  // no message: never loaded
        Error(w, 200, "");       // empty message: the same
        Error(w, 300, "Poly SHORT to diff");
        Error(w, 400, "Metal1 width < 0.5", true);
      }));
  struct Case {
    const char* pattern;
    const char* messages;
  } cases[] = {
      {"*", "0:Metal1 width < 0.5,1:Poly SHORT to diff,2:Metal1 width < 0.5"},
      {"", "0:Metal1 width < 0.5,1:Poly SHORT to diff,2:Metal1 width < 0.5"},
      {"*short*", "0:Poly SHORT to diff"},
      {"metal?*", "0:Metal1 width < 0.5,1:Metal1 width < 0.5"},
      {"nothing", ""},
  };
  for (const Case& c : cases) {
    // The reader asks for the name the editor always used; the checker's spelling is found all the same.
    std::unique_ptr<CErrorList> list = reader_.ReadDrcBinResult(TempDir(), c.pattern);
    ASSERT_TRUE(list) << c.pattern;
    EXPECT_EQ(Messages(*list), c.messages) << c.pattern;
  }
  std::unique_ptr<CErrorList> list = reader_.ReadDrcBinResult(TempDir(), "*");
  // The ring is written fifth but is the third error kept, hence index 2.
  const ErrorRecord& closed = (*list)[2];
  ASSERT_EQ(list->Shapes(closed).size(), 1u);
  EXPECT_TRUE(list->Shapes(closed)[0].closed);
  EXPECT_EQ(list->Shapes(closed)[0].count, 5u);
  EXPECT_EQ(closed.shown, 1);
  EXPECT_EQ(closed.enabled, 1);
  // The box covers the lists and the label.
  EXPECT_EQ(closed.box.left, 400);
  EXPECT_EQ(closed.box.bottom, 0);
  // The label may reach above the ring, so only a lower bound is fixed for the top.
  EXPECT_GE(closed.box.top, 10);
  EXPECT_EQ(closed.message.magnification, 0.5);
}

TEST_F(Reader, EmptyFilesAndMissingFiles) {
  Put("DRC_bin.1", Bytes([](ver::CVerificationErrorWriter&) {}));
  std::unique_ptr<CErrorList> list = reader_.ReadDrcBinResult(TempDir(), "*");
  ASSERT_TRUE(list);  // tags 64 and 65 only: an empty list, not a failure
  EXPECT_TRUE(list->Empty());

  LogCapture log;
  // No LVS file was put in the folder.
  EXPECT_FALSE(reader_.ReadLvsBinResult(TempDir(), "*"));
  EXPECT_TRUE(log.Contains("Error>  Verification result file not found.\r\n"));
  // An empty folder name is refused before a file is looked for.
  EXPECT_FALSE(reader_.ReadDrcBinResult("", "*"));

  // The file exists but has no opening tag, so the message differs from that of a missing file.
  Put("DRC_bin.1", "");
  log.Clear();
  EXPECT_FALSE(reader_.ReadDrcBinResult(TempDir(), "*"));
  EXPECT_TRUE(log.Contains("Error>  Cannot find beginning of verification result file.\r\n"));

  // Two spellings: which is the latest cannot be told, so neither is read.
  Put("DRC_bin.1", Bytes([](ver::CVerificationErrorWriter&) {}));
  // On a case-sensitive file system this is a second file beside the first, not a replacement.
  Put("drc_bin.1", Bytes([](ver::CVerificationErrorWriter&) {}));
  log.Clear();
  EXPECT_FALSE(reader_.ReadDrcBinResult(TempDir(), "*"));
  EXPECT_TRUE(log.Contains("'DRC_bin.1' and 'drc_bin.1' differ only in case")) << log.Lines().back().text;
}

TEST_F(Reader, DamagedFilesAreRefusedWithTheirOffset) {
  const std::string good = Bytes([](ver::CVerificationErrorWriter& w) { Error(w, 0, "X"); });
  // A message before its lists.
  const std::string text_first = Bytes([](ver::CVerificationErrorWriter& w) {
    w.BeginError();
    w.Text(0, 0, "X");
    w.Edge(0, 0, 1, 1);
    w.EndError();
  });
  std::string long_text = Bytes([](ver::CVerificationErrorWriter& w) { Error(w, 0, "X"); });
  // The text length field of the only message: 2^31 - 1.
  const size_t length_at = 4 + 2 + 4 + 16 + 2 + 8;
  long_text.replace(length_at, 4, std::string("\x7f\xff\xff\xff", 4));
  std::string long_count = good;
  // The explicit length of 4 is needed because the literal starts with a zero byte, which would
  // otherwise end the string at once.
  long_count.replace(6, 4, std::string("\x00\x10\x00\x00", 4));  // 2^20 points
  // The expected offset is where the unreadable item starts, not where the bytes run out: the file
  // cut to 12 bytes is reported at 6, the same place as the oversized point count.
  struct Case {
    const char* what;
    std::string bytes;
    unsigned long long offset;
  } cases[] = {
      {"cut after the last error (no tag 65)", good.substr(0, good.size() - 2), good.size() - 2},
      {"cut inside a list", good.substr(0, 12), 6},
      {"a point count past the end", long_count, 6},
      {"a text length of 2^31 - 1", long_text, 36},
      {"a message before its lists", text_first, 20},
      {"an unknown tag", std::string("\x00\x40\x00\x42\x00\x30", 6), 4},
  };
  for (const Case& c : cases) {
    Put("DRC_bin.1", c.bytes);
    LogCapture log;
    EXPECT_FALSE(reader_.ReadDrcBinResult(TempDir(), "*")) << c.what;
    const std::string line = "Error>  Verification result file is damaged at byte " + std::to_string(c.offset) + ".\r\n";
    EXPECT_TRUE(log.Contains(line)) << c.what << ": " << (log.Lines().empty() ? "" : log.Lines().back().text);
  }
}

TEST_F(Reader, ErcErrorsOfOneMessageMerge) {
  // The first three groups make record 0. "short" ends that run, so the later "open net" starts a
  // record of its own with number 2.
  Put("ERC_bin.1", Bytes([](ver::CVerificationErrorWriter& w) {
        Error(w, 0, "open net");
        Error(w, 100, "open net");
        Error(w, 200, "open net", true);
        w.BeginError();  // no lists: dropped before anything else
        w.Text(0, 0, "open net");
        w.EndError();
        Error(w, 300, "short");
        Error(w, 400, "open net");  // after another message: a new error
        Error(w, 500, "Open net");  // the merge compares with case
      }));
  std::unique_ptr<CErrorList> list = reader_.ReadErcBinResult(TempDir(), "*");
  ASSERT_TRUE(list);
  EXPECT_EQ(Messages(*list), "0:open net,1:short,2:open net,3:Open net");
  const ErrorRecord& first = (*list)[0];
  // One shape from each of the three merged groups.
  ASSERT_EQ(list->Shapes(first).size(), 3u);
  EXPECT_EQ(first.box.left, 0);
  // The ring of the third group starts at 200 and ends at 200 + 10 = 210, so the box has grown
  // with the merged shapes.
  EXPECT_EQ(first.box.right, 210);
  EXPECT_TRUE(list->Shapes(first)[2].closed);
}

TEST_F(Reader, LongLoadsAskAtEachTenfoldCount) {
  Put("DRC_bin.1", Bytes([](ver::CVerificationErrorWriter& w) {
        for (int i = 0; i < 12000; ++i) Error(w, i, "E");
      }));
  // 12000 errors pass 1000 and 10000 but not 100000, so two answers are queued.
  prompts_.AnswerMessageBox(platform::IDYES);
  prompts_.AnswerMessageBox(platform::IDYES);
  std::unique_ptr<CErrorList> list = reader_.ReadDrcBinResult(TempDir(), "*");
  ASSERT_TRUE(list);
  EXPECT_EQ(list->Size(), 12000u);
  ASSERT_EQ(prompts_.Calls().size(), 2u);
  EXPECT_EQ(prompts_.Calls()[0].text, "1000 errors loaded. Do you want to continue?");
  EXPECT_EQ(prompts_.Calls()[1].text, "10000 errors loaded. Do you want to continue?");
  EXPECT_EQ(prompts_.Calls()[0].icon, platform::MessageIcon::kQuestion);
  EXPECT_EQ(prompts_.Calls()[0].buttons, platform::MessageButtons::kYesNo);

  // The thresholds belong to a single load, so the second read asks at 1000 again. The question
  // comes after the thousandth error was added, and No therefore leaves exactly 1000.
  prompts_.AnswerMessageBox(platform::IDNO);
  list = reader_.ReadDrcBinResult(TempDir(), "*");
  ASSERT_TRUE(list);
  EXPECT_EQ(list->Size(), 1000u);
  EXPECT_EQ(prompts_.PendingAnswers(), 0u);

  // Merged ERC records do not raise the count, so they ask no more than once.
  Put("ERC_bin.1", Bytes([](ver::CVerificationErrorWriter& w) {
        // Neighbours differ, so nothing merges and the loop gives 1000 records. The last index,
        // 999, is odd and writes "A", so the fifty that follow all join that record.
        for (int i = 0; i < 1000; ++i) Error(w, i, i % 2 ? "A" : "B");
        for (int i = 0; i < 50; ++i) Error(w, i, "A");
      }));
  const size_t before = prompts_.Calls().size();
  prompts_.AnswerMessageBox(platform::IDYES);
  list = reader_.ReadErcBinResult(TempDir(), "*");
  ASSERT_TRUE(list);
  EXPECT_EQ(list->Size(), 1000u);
  // The count stays at 1000 through the fifty merges, and a repeated question would show up here
  // as one more call.
  EXPECT_EQ(prompts_.Calls().size(), before + 1);
}

TEST(MatchErrorPattern, WildcardsIgnoreCase) {
  EXPECT_EQ(MatchErrorPattern("anything", nullptr), 1);
  EXPECT_EQ(MatchErrorPattern("anything", ""), 1);
  // A null message fails even against "*".
  EXPECT_EQ(MatchErrorPattern(nullptr, "*"), 0);
  // The star has to take the first "a" alone. A matcher that settles on the first two and never
  // goes back would meet the third "a" where it expects "b".
  EXPECT_EQ(MatchErrorPattern("aaab", "*aab"), 1);  // a full match, not a single forward scan
  EXPECT_EQ(MatchErrorPattern("Metal SHORT", "*short*"), 1);
  EXPECT_EQ(MatchErrorPattern("Metal open", "*short*"), 0);
  EXPECT_EQ(MatchErrorPattern("M1", "m?"), 1);
}

// ---- XCalibre ----

class TextReader : public Reader {
 protected:
  // Each call replaces result.txt, while reader_ stays the same for the whole test and keeps the
  // descriptions it has gathered.
  std::unique_ptr<CErrorList> Read(const std::string& text) {
    Put("result.txt", text);
    return reader_.ReadTextErrorFile(TempPath("result.txt"));
  }
  // The points of error i over all its shapes, as "x,y" pairs in database units.
  static std::string Points(const CErrorList& list, size_t i) {
    std::string s;
    for (const ErrorShape& shape : list.Shapes(list[i]))
      for (uint32_t k = 0; k < shape.count; ++k)
        s += (s.empty() ? "" : " ") + std::to_string(list.ShapePoints(shape)[k].x) + "," +
             std::to_string(list.ShapePoints(shape)[k].y);
    return s;
  }
};

TEST_F(TextReader, ReadsRulesResultsAndDescriptions) {
  // The first rule has "\r\n" line ends and the second "\n"; both must read alike. At precision
  // 1000 the coordinates come through unchanged, since x * 1000 / 1000 = x. The third number in "5
  // -5 99" is ignored.
  std::unique_ptr<CErrorList> list = Read(
      "TOP 1000\r\n"
      "M1.W.1\r\n"
      "2 2\r\n"
      "{ @ Metal1 width\r\n"
      "  must be 0.5 }\r\n"
      "p 1 4\r\n"
      "0 0\r\n10 0\r\n10 10\r\n0 10\r\n"
      "e 2 2\r\n"
      "5 -5 99\r\n-5 -5\r\n"
      "V1.S\n"
      "1\n"
      "{ old }\n"
      "{ replaced }\n"
      "p 1 3\n"
      "1 1\n2 1\n2 2\n");
  ASSERT_TRUE(list);
  ASSERT_EQ(list->Size(), 3u);
  EXPECT_EQ(Points(*list, 0), "0,0 10,0 10,10 0,10 0,0");  // "p" closes
  EXPECT_EQ(Points(*list, 1), "5,-5 -5,-5");  // any other letter does not
  EXPECT_EQ(list->MessageText((*list)[1]), "M1.W.1");
  // The message at the lowest vertex, the leftmost of those.
  EXPECT_EQ((*list)[1].message.x, -5);
  EXPECT_EQ((*list)[1].message.y, -5);
  // Numbering runs on across the rules: the only result of V1.S is the third in the file.
  EXPECT_EQ((*list)[2].number, 2);
  std::map<std::string, std::string> descriptions;
  reader_.CopyRuleDescriptions(&descriptions);
  // Blanks next to the braces are trimmed, while the line break and the indentation inside the
  // text stay.
  EXPECT_EQ(descriptions["M1.W.1"], "@ Metal1 width\r\n  must be 0.5");
  // The second block is met while looking for the result's header and replaces the first.
  EXPECT_EQ(descriptions["V1.S"], "replaced");
}

TEST_F(TextReader, PrecisionsAndUnreadableFiles) {
  // Each file holds the point 1000, -1000. Precision 2000 halves it, 1500 gives 666.67 and so 667,
  // and 3 gives 333333.33 and so 333333. The negative values must mirror the positive ones
  // exactly.
  struct Case {
    int precision;
    const char* points;
  } cases[] = {{2000, "500,-500"}, {100, "10000,-10000"}, {1500, "667,-667"}, {3, "333333,-333333"}};
  for (const Case& c : cases) {
    std::unique_ptr<CErrorList> list =
        Read("TOP " + std::to_string(c.precision) + "\nR\n1\n{ }\ne 1 1\n1000 -1000\n");
    ASSERT_TRUE(list) << c.precision;
    EXPECT_EQ(Points(*list, 0), c.points) << c.precision;
  }
  // Each of these has to give null and not a list of what was read up to that point.
  const char* bad[] = {
      "TOP 0\nR\n1\n{ }\ne 1 1\n1 1\n",       // precision 0
      "TOP -5\nR\n1\n{ }\ne 1 1\n1 1\n",      // below 0
      "TOP\n",                                // no precision
      "TOP 1000\nR\nx\n",                     // no count
      "TOP 1000\nR\n1\n{ }\ne 1 0\n",         // no vertex
      "TOP 1000\nR\n1\n{ }\ne 1 2\n1 1\n",    // a vertex missing
      "TOP 1000\nR\n1\n{ never closed\ne 1 1\n1 1\n",  // the description runs to the end
  };
  for (const char* text : bad) EXPECT_FALSE(Read(text)) << text;
  // A header with no rules after it is a complete result without errors.
  std::unique_ptr<CErrorList> empty = Read("TOP 1000\n");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->Empty());
  LogCapture log;
  EXPECT_FALSE(reader_.ReadTextErrorFile(TempPath("missing.txt")));
  // This message has one blank after "Error>", where the binary readers' message has two.
  EXPECT_TRUE(log.Contains("Error> Verification result file not found.\r\n"));
}

TEST_F(TextReader, LongLinesAreReadWhole) {
  // The rule name becomes the error's message, so comparing the message shows that none of the
  // 2000 characters was lost on the way.
  const std::string rule(2000, 'R');
  std::unique_ptr<CErrorList> list = Read("TOP 1000\n" + rule + "\n1\n{ }\ne 1 1\n1 1\n");
  ASSERT_TRUE(list);
  EXPECT_EQ(list->MessageText((*list)[0]), rule);
}

}  // namespace
