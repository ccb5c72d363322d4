/*
 * Checks how a technology reads a stipple list, what it writes back, and what happens when the
 * list is missing or the table is full. Each test puts a list into its temporary folder, reads it
 * into a fresh technology, and judges the result by the slots, the log, the recorded prompts or
 * the bytes written. Slots 0 and 1 are built in, so the first new name of a list lands in slot 2.
 */
#include "editor/technology/tests/tech_test_fixture.h"

namespace {

using StippleList = TechTest;

// A list line: name, sixteen row words, hatch part.
std::string Line(const std::string& name, const std::string& first_row, const std::string& hatch = "Hollow") {
  std::string line = name + "\t" + first_row + "\t";
  for (int i = 1; i < 16; ++i) line += "ffff0000\t";
  return line + hatch + "\r\n";
}

TEST_F(StippleList, RowWordsInkThePixelsOfTheirPicture) {
  struct Case {
    const char* word;
    std::vector<int> inked;  // pixels of the top row
  } cases[] = {{"ffff0080", {0}}, {"ffff8000", {8}}, {"ffff0001", {7}}, {"0100", {15}},
               {"ffff0000", {}},  {"ffffffff", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}}};
  for (const Case& c : cases) {
    std::string path = WriteTempFile("s.lst", Line("p", c.word));
    auto tech = NewTech();
    ASSERT_EQ(tech->ReadPatternFile(path.c_str()), 1) << c.word;
    ASSERT_EQ(tech->GetStippleCount(), 3);
    platform::Brush brush = tech->Stipple(2)->MakeBrush();
    ASSERT_EQ(brush.style, platform::BrushStyle::kPattern);
    std::vector<int> inked;
    for (int x = 0; x < 16; ++x)
      if (brush.pattern.IsInk(x, 0)) inked.push_back(x);
    EXPECT_EQ(inked, c.inked) << c.word;
    // The second row is ffff0000 in each case, so ink here would mean the rows were mixed up.
    for (int x = 0; x < 16; ++x) EXPECT_FALSE(brush.pattern.IsInk(x, 1)) << c.word;
  }
}

TEST_F(StippleList, RoundTripsByteForByte) {
  std::string path = CopyFixture("stipple.lst");
  auto tech = NewTech();
  ASSERT_EQ(tech->ReadPatternFile(path.c_str()), 1);
  EXPECT_EQ(tech->GetStippleCount(), 5);
  // "Foo" has no plug-in: its text is kept and written back unchanged.
  EXPECT_EQ(tech->Stipple(4)->hatch->GetIdentifier(), "Foo");
  // The built-in stipples are not in this file and must not be added by the write, or the bytes
  // would differ.
  ASSERT_EQ(tech->WritePatternFile(TempPath("out.lst")), 1);
  EXPECT_EQ(ReadFileBytes(TempPath("out.lst")), ReadFileBytes(path));
}

TEST_F(StippleList, LinesThatDoNotFit) {
  std::string fourteen;
  for (int i = 0; i < 14; ++i) fourteen += "0 ";
  std::string text = Line("twice", "ffff0001") + Line("other", "ffff0002") + Line("twice", "ffff0004") +
                     "short\t0 " + fourteen + "\r\n" +                          // fifteen words
                     Line("bad", "ffff00zz") +                                  // not hexadecimal
                     Line(std::string(25, 'n'), "1") + Line(std::string(25, 'n'), "2") +
                     Line("solid", "ffff0008") + Line("keeper", "0", "Foo [ Foo ]") +
                     Line("word", "0", "crosses [ Crosses 1 2 ]") + std::string(100000, 'z') + "\r\n";
  auto tech = NewTech();
  ASSERT_EQ(tech->ReadPatternFile(WriteTempFile("s.lst", text).c_str()), 1);
  EXPECT_EQ(tech->GetStippleCount(), 7);  // twice, other, nnn..., keeper, word; solid replaced slot 1
  EXPECT_EQ(tech->Stipple(2)->name, "twice");
  EXPECT_EQ(tech->Stipple(2)->FileRow(0), 0x0004);  // the second line wins
  EXPECT_EQ(tech->Stipple(4)->name, std::string(20, 'n'));
  // Both names of 25 letters are cut to 20 and become the same name, so they share slot 4 and the
  // row of the second line remains.
  EXPECT_EQ(tech->Stipple(4)->FileRow(0), 0x0002);
  EXPECT_EQ(tech->Stipple(1)->FileRow(0), 0x0008);
  // A name that is not found gives the count, here 7, which is the slot a new stipple would take.
  EXPECT_EQ(tech->FindStippleSlot("short"), 7);  // skipped: not in the table
  EXPECT_EQ(tech->FindStippleSlot("bad"), 7);

  ASSERT_EQ(tech->WritePatternFile(TempPath("out.lst")), 1);
  std::string out = ReadFileBytes(TempPath("out.lst"));
  EXPECT_EQ(out.rfind("solid\tffff0008\t", 0), 0u);  // the listed "solid" goes back to the list
  EXPECT_NE(out.find("\tFoo [ Foo  ]\r\n"), std::string::npos);  // an empty parameter text: two blanks
  EXPECT_NE(out.find("\tcrosses [ Crosses 1 2 ]\r\n"), std::string::npos);
}

TEST_F(StippleList, AFullTableDropsTheRest) {
  std::string text;
  for (int i = 0; i < 256; ++i) text += Line("p" + std::to_string(i), "0");
  auto tech = NewTech();
  ASSERT_EQ(tech->ReadPatternFile(WriteTempFile("s.lst", text).c_str()), 1);
  EXPECT_EQ(tech->GetStippleCount(), 256);
  // p253 takes the last slot, 253 + 2 = 255. The read still succeeds; the two names left over are
  // only logged.
  EXPECT_EQ(tech->Stipple(255)->name, "p253");
  EXPECT_TRUE(log_.Contains("Too many stipple patterns. Ignoring stipple 'p254'."));
  EXPECT_TRUE(log_.Contains("Too many stipple patterns. Ignoring stipple 'p255'."));
  // A layer naming yet another pattern finds no room and falls back to "empty".
  tech->SetLayerFillStyle("m", "more");
  EXPECT_EQ(tech->Layer(0)->style.fill_style, 0);
  EXPECT_TRUE(log_.Contains("There is no room for more stipples."));
}

TEST_F(StippleList, MissingListPromptsThenTakesTheDefault) {
  // The order matters: the default list written for the second case stays in the temporary folder
  // for the rest of the test.
  struct Case {
    bool default_exists;
    int expected;
  } cases[] = {{false, 0}, {true, 1}};
  for (const Case& c : cases) {
    if (c.default_exists) WriteTempFile("data/vantrix/stipple.lst", Line("dflt", "0"));
    // Cancel declines to browse, so only the default list can still make the read succeed.
    prompts_.AnswerMessageBox(platform::IDCANCEL);
    auto tech = NewTech();
    EXPECT_EQ(tech->ReadPatternFile("missing.lst"), c.expected);
    EXPECT_EQ(prompts_.Calls().back().caption, "Stipple not found");
    // Falling back to the default list marks the technology as modified, while a read that finds
    // no list at all does not.
    EXPECT_EQ(tech->IsModified(), c.default_exists);
  }
  EXPECT_TRUE(log_.Contains(">> Check your Orvek home directory '" + TempDir() + "/data/vantrix'\r\n"));
  // The dialog's choice wins over the default.
  std::string chosen = WriteTempFile("elsewhere/mine.lst", Line("mine", "0"));
  // The box has to be accepted before the file dialog opens, so both answers are queued.
  prompts_.AnswerMessageBox(platform::IDOK);
  prompts_.AnswerFile(chosen);
  auto tech = NewTech();
  EXPECT_EQ(tech->ReadPatternFile("/no/such/list.lst"), 1);
  EXPECT_EQ(prompts_.Calls().back().file.title, "Choose Stipple File");
  EXPECT_EQ(tech->GetStippleFile(), chosen);
  EXPECT_EQ(tech->Stipple(2)->name, "mine");
}

TEST_F(StippleList, NewPatternOnRequestRewritesTheList) {
  std::string path = WriteTempFile("s.lst", Line("a", "1"));
  auto tech = NewTech();
  ASSERT_EQ(tech->ReadPatternFile(path.c_str()), 1);
  tech->InsertLayerDef("m");
  // Neither reading the list nor inserting a layer counts as a change here, so the flag checked
  // further down comes from the new fill style.
  EXPECT_FALSE(tech->IsModified());
  // Yes agrees to create the unknown pattern. It takes slot 3, after "a" in slot 2.
  prompts_.AnswerMessageBox(platform::IDYES);
  EXPECT_EQ(tech->SetLayerFillStyle("m", "fresh"), 1);
  EXPECT_EQ(tech->Layer(0)->style.fill_style, 3);
  EXPECT_TRUE(tech->IsModified());
  // The list file is rewritten at once, without a call to WritePatternFile. The short word "1"
  // comes back in full as ffff0001, and the new pattern has no ink.
  EXPECT_EQ(ReadFileBytes(path), Line("a", "ffff0001") + Line("fresh", "ffff0000"));
}

}  // namespace
