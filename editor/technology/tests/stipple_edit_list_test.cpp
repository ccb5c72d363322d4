// The stipple editor's list and grid, without a window.
#include "editor/technology/stipple_edit_list.h"

#include "editor/technology/stipple_grid.h"
#include "editor/technology/tests/tech_test_fixture.h"

namespace {

class StippleEditList : public TechTest {
 protected:
  // With `plugins` the test plug-ins are loaded during construction and the old one raises its
  // version box, so the caller queues an answer first.
  std::unique_ptr<CStippleList> NewList(bool plugins = false) {
    return std::make_unique<CStippleList>(plugins ? std::string(TECH_TEST_HATCH_DIR) : std::string());
  }
  // Answers the next `n` message boxes with OK.
  void Boxes(int n) {
    for (int i = 0; i < n; ++i) prompts_.AnswerMessageBox(platform::IDOK);
  }
  // Returns the boxes since the start of the test, not since the last look, so an expected list
  // has to include earlier ones.
  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> texts;
    for (const platform::PromptCall& c : prompts_.Calls()) texts.push_back(c.text);
    return texts;
  }
};

// Leaves out the line end so a test can mix "\n" and "\r\n". A `rows` below 16 gives a damaged
// line: 15 means the first row and fourteen more.
std::string Line(const std::string& name, const std::string& first_row = "ffff0000", const std::string& hatch = "Hollow",
                 int rows = 16) {
  std::string line = name + "\t" + first_row + "\t";
  for (int i = 1; i < rows; ++i) line += "ffff0000\t";
  return line + hatch;
}

TEST_F(StippleEditList, KeepsTheLinesItDoesNotShow) {
  // "solid" and "empty" lines, a short line and a damaged one stay in the file, after the shown stipples.
  const std::string text = Line("solid", "ffff0008") + "\n" + Line("a", "ffff0001") + "\r\n" +
                           Line("short", "1", "Hollow", 15) + "\n\n" + Line("empty") + "\n" + Line("b", "ffff0002") + "\n";
  auto list = NewList();
  ASSERT_TRUE(list->Read(WriteTempFile("s.lst", text).c_str(), ""));
  // Two built-ins and the stipples "a" and "b"; the other lines take no slot.
  ASSERT_EQ(list->Count(), 4);
  EXPECT_EQ(list->Stipple(2)->name, "a");
  EXPECT_EQ(list->Stipple(3)->name, "b");
  EXPECT_EQ(list->Stipple(1)->name, "solid");
  EXPECT_EQ(list->Stipple(1)->FileRow(0), 0xffff);  // the built-in stays all ink
  // The three are "solid", "short" and "empty". The blank line is dropped and not counted.
  EXPECT_EQ(list->ReadWarnings(), std::vector<std::string>{"3 lines of the stipple file are kept as they are."});
  // Each line is written with CR LF whatever ended it in the file, and the kept lines stay in file
  // order among themselves.
  EXPECT_EQ(list->BuildText(), Line("a", "ffff0001") + "\r\n" + Line("b", "ffff0002") + "\r\n" + Line("solid", "ffff0008") +
                                   "\r\n" + Line("short", "1", "Hollow", 15) + "\r\n" + Line("empty") + "\r\n");
}

TEST_F(StippleEditList, AFullListKeepsTheRestAndSaysSo) {
  std::string text;
  // Two of the 256 slots are built in, so p0 to p253 fill the table and p254 and p255 find no
  // room.
  for (int i = 0; i < 256; ++i) text += Line("p" + std::to_string(i)) + "\n";
  text += Line("p3", "ffff0003") + "\n";  // a second line of a name shares its slot: the later wins
  auto list = NewList();
  ASSERT_TRUE(list->Read(WriteTempFile("s.lst", text).c_str(), ""));
  EXPECT_EQ(list->Count(), 256);
  // p3 sits in slot 3 + 2 = 5. The later line still replaces its rows although the table is full
  // by then, as it needs no new slot.
  EXPECT_EQ(list->Stipple(5)->FileRow(0), 0x0003);
  EXPECT_EQ(list->ReadWarnings(),
            (std::vector<std::string>{"Too many stipple patterns. Ignoring stipple 'p254'.",
                                      "Too many stipple patterns. Ignoring stipple 'p255'.",
                                      "2 lines of the stipple file are kept as they are."}));
  EXPECT_EQ(list->Add("more"), -1);
  const std::string out = list->BuildText();
  // A stipple that found no room is still written back, so saving does not lose it.
  EXPECT_NE(out.find(Line("p255") + "\r\n"), std::string::npos);
}

TEST_F(StippleEditList, ReadFailuresAndTheDefaultList) {
  auto list = NewList();
  // Each failure raises boxes, so the answers are queued just before the read: one for a null name
  // and one for an empty name.
  Boxes(1);
  EXPECT_FALSE(list->Read(nullptr, ""));
  Boxes(1);
  EXPECT_FALSE(list->Read("", ""));
  // Two boxes report the file that did not open and the turn to the default list, and two more
  // report that the default failed as well.
  Boxes(4);
  EXPECT_FALSE(list->Read("/no/such.lst", TempPath("none.lst")));
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"ERROR>  Missing stpple file name", "Invalid stpple file name",
                                                   ">  Failed to open pattern file", ">  Read default pattern file",
                                                   "Failed to open default pattern file",
                                                   ">  Check you Orvek home directory"}));
  const std::string fallback = WriteTempFile("data/vantrix/stipple.lst", Line("dflt") + "\n");
  // Two answers are enough now, because the default list opens.
  Boxes(2);
  ASSERT_TRUE(list->Read("/no/such.lst", fallback));
  // The list reports the file it really read, not the one it was asked for.
  EXPECT_EQ(list->FileRead(), fallback);
  EXPECT_EQ(list->Stipple(2)->name, "dflt");
}

TEST_F(StippleEditList, HatchPartsGoBackAsTheyCame) {
  // A binding without identifier is written "Hollow"; a missing plug-in's text is kept; a loaded one
  // freezes its own state.
  const std::string text = Line("h") + "\n" + Line("k", "ffff0000", "Foo [ Foo 1 2 ]") + "\n" +
                           Line("t", "ffff0000", "Testhatch [ Testhatch 5 2 ]") + "\n" + Line("n", "ffff0000", "") + "\n";
  prompts_.AnswerMessageBox(platform::IDOK);  // the test folder's plug-in of an old interface
  auto list = NewList(true);
  ASSERT_TRUE(list->Read(WriteTempFile("s.lst", text).c_str(), ""));
  EXPECT_TRUE(list->Stipple(4)->hatch->Draws());
  // The fourth line came with an empty hatch part. Its binding has no identifier, so it is written
  // as "Hollow" below.
  EXPECT_EQ(list->Stipple(5)->hatch->GetIdentifier(), "");
  EXPECT_EQ(list->BuildText(), Line("h") + "\r\n" + Line("k", "ffff0000", "Foo [ Foo 1 2 ]") + "\r\n" +
                                   Line("t", "ffff0000", "Testhatch [ Testhatch 5 2 ]") + "\r\n" + Line("n") + "\r\n");
  // Slot 3 is "k", which held the text of a missing plug-in. Rebinding drops that text, and the
  // line is then written as "Hollow".
  ASSERT_TRUE(list->Rebind(3, list->Hatches().PlainModule()));
  EXPECT_NE(list->BuildText().find(Line("k") + "\r\n"), std::string::npos);
}

TEST_F(StippleEditList, EditsOfTheSlots) {
  auto list = NewList();
  EXPECT_EQ(list->Count(), 2);
  EXPECT_EQ(list->FindSlot("solid"), 1);
  // An unknown name gives the slot a new stipple would take, which equals the count: 2 here and 4
  // after the edits below.
  EXPECT_EQ(list->FindSlot("x"), 2);
  EXPECT_EQ(list->Add("a"), 2);
  EXPECT_EQ(list->Add("b"), 3);
  EXPECT_EQ(list->Add("c"), 4);
  EXPECT_EQ(list->Stipple(3)->FileRow(0), 0);  // a new stipple has no ink
  // Slot 1 is built in and cannot be removed; slot 5 lies just past the last one in use.
  EXPECT_FALSE(list->Remove(1));
  EXPECT_FALSE(list->Remove(5));
  // Removing "b" closes the gap: "c" moves from slot 4 to 3, so a slot number kept across a
  // removal may name another stipple.
  ASSERT_TRUE(list->Remove(3));
  EXPECT_EQ(list->Count(), 4);
  EXPECT_EQ(list->Stipple(3)->name, "c");
  EXPECT_EQ(list->Stipple(4), nullptr);
  EXPECT_EQ(list->FindSlot("new"), 4);
  // The rows passed in use a clear bit for ink, while FileRow uses a set bit, so 0x7fff comes back
  // as 0x8000.
  uint16_t rows[16];
  for (int r = 0; r < 16; ++r) rows[r] = 0xffff;
  rows[0] = 0x7fff;  // column 0 of the top row inked
  EXPECT_FALSE(list->SetBitmapRows(0, rows));
  ASSERT_TRUE(list->SetBitmapRows(2, rows));
  EXPECT_EQ(list->Stipple(2)->FileRow(0), 0x8000);
  while (list->Count() < 256) ASSERT_GE(list->Add("p" + std::to_string(list->Count())), 0);
  // 256 slots less the two built-ins.
  EXPECT_EQ(list->UserCount(), 254);
  EXPECT_EQ(list->Add("more"), -1);
}

TEST_F(StippleEditList, NameRules) {
  auto list = NewList();
  list->Add("taken");
  list->Add("mine");
  struct Case {
    std::string name;
    CStippleList::NameCheck check;
  } cases[] = {{"", CStippleList::kNameEmpty},        {"empty", CStippleList::kNameExists},
               {"solid", CStippleList::kNameExists},  {"taken", CStippleList::kNameExists},
               {"Taken", CStippleList::kNameOk},      {std::string(20, 'n'), CStippleList::kNameOk},
               {std::string(21, 'n'), CStippleList::kNameTooLong}, {"a b", CStippleList::kNameIllegal},
               {"a,b", CStippleList::kNameIllegal},   {"A-z_0+9", CStippleList::kNameOk},
               {"mine", CStippleList::kNameOk}};
  // The check is made on behalf of slot 3, which is "mine", so that stipple may keep its own name
  // while "taken" in slot 2 is refused.
  for (const Case& c : cases) EXPECT_EQ(list->CheckName(c.name, 3), c.check) << c.name;
  EXPECT_EQ(CStippleList::NameMessage(CStippleList::kNameTooLong, "x"), "Maximum characters of stipple name are 20.");
  EXPECT_EQ(CStippleList::NameMessage(CStippleList::kNameExists, "x"), "Input stipple name already exists.");
  // Searching backwards from position 0 matches only at the start, so just the beginning of the
  // message is fixed here.
  EXPECT_EQ(CStippleList::NameMessage(CStippleList::kNameIllegal, "a b").rfind("'a b' is illegal layer name.\n\n", 0), 0u);
}

TEST_F(StippleEditList, WritesAtomicallyOrSaysWhy) {
  auto list = NewList();
  list->Add("a");
  const std::string path = TempPath("out.lst");
  std::string error;
  ASSERT_TRUE(list->Write(path, &error));
  EXPECT_EQ(ReadFileBytes(path), Line("a") + "\r\n");
  // The folder does not exist, so the file cannot be created, and the caller must get a reason
  // with the refusal.
  EXPECT_FALSE(list->Write(TempPath("no/such/folder/out.lst"), &error));
  EXPECT_FALSE(error.empty());
}

TEST(StippleGrid, PressesLandOnCellsNotOnTheMargin) {
  // A cell is 12 pixels wide and high, and a hit is row * 16 + column: (0, 12) is row 1, cell 16.
  // Pixel 191 is the last inside, as 16 * 12 is 192. A negative position needs its own test, since
  // -1 / 12 is 0 in C++ and would land on the first cell.
  struct Case {
    int x, y, hit;
  } cases[] = {{0, 0, 0},     {11, 11, 0},    {12, 0, 1},    {191, 191, 255}, {191, 0, 15},
               {192, 0, -1},  {193, 10, -1},  {10, 192, -1}, {-1, 5, -1},    {0, 12, 16}};
  for (const Case& c : cases) EXPECT_EQ(StippleGridHit(c.x, c.y), c.hit) << c.x << "," << c.y;
  platform::Pattern16 bitmap;
  // Set bits mean no ink, so the grid starts blank and a toggle clears a bit.
  for (uint16_t& row : bitmap.rows) row = 0xffff;
  ASSERT_TRUE(ToggleStippleGridCell(&bitmap, StippleGridHit(0, 0)));
  ASSERT_TRUE(ToggleStippleGridCell(&bitmap, StippleGridHit(191, 191)));
  // A press outside gives -1, which may be passed straight on: the toggle refuses it.
  EXPECT_FALSE(ToggleStippleGridCell(&bitmap, -1));
  EXPECT_EQ(bitmap.rows[0], 0x7fff);  // column 0 is bit 15
  // Cell 255 is row 15, column 15, which is bit 0.
  EXPECT_EQ(bitmap.rows[15], 0xfffe);
  EXPECT_TRUE(StippleGridInk(bitmap, 0, 0));
  EXPECT_TRUE(bitmap.IsInk(8, 0));  // on the brush, column c is pixel (c + 8) mod 16
  // The row comes first, then the column. Row 15 begins at y 15 * 12 = 180, and the box lies
  // within that cell, its right and bottom edges exclusive.
  EXPECT_EQ(StippleGridCellBox(15, 0), (platform::PixRect{2, 183, 11, 192}));
}

}  // namespace
