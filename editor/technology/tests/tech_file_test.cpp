/*
 * Exercises the technology's layer table through its public calls: names and lookup, GDS numbers,
 * setters, moves, drawing data, copying, colours and closing. Each test starts from an empty
 * technology made by the fixture's NewTech(), so nothing carries over between tests. The fixture
 * fails a test on an unexpected prompt, so an answer has to be queued before the call that asks.
 * Failure codes differ by call: inserting, deleting, moving and copying attributes report -1,
 * while setters and renaming report 0.
 */
#include <functional>

#include "editor/technology/tests/tech_test_fixture.h"

namespace {

using Layers = TechTest;

TEST_F(Layers, NamesAreStoredLowerAndFoundWithoutCase) {
  auto tech = NewTech();
  ASSERT_EQ(tech->InsertLayerDef("METAL1"), 0);
  const LayerDef* l = tech->Layer(0);
  EXPECT_EQ(l->name, "metal1");
  EXPECT_EQ(l->cif_name, "metal1");
  EXPECT_EQ(l->dxf_name, "metal1");
  EXPECT_EQ(tech->SearchLayer("Metal1"), 0);
  EXPECT_EQ(tech->InsertLayerDef("metal1"), -1);
  EXPECT_TRUE(tech->Diagnostics().Contains("Layer 'metal1' already defined"));
  EXPECT_EQ(tech->GetLayerCount(), 1);

  // The 70 characters are cut rather than refused: the name keeps 64, and the CIF name keeps 20 of
  // them.
  ASSERT_EQ(tech->InsertLayerDef(std::string(70, 'A')), 1);
  EXPECT_EQ(tech->Layer(1)->name, std::string(64, 'a'));
  EXPECT_EQ(tech->Layer(1)->cif_name, std::string(20, 'a'));
  EXPECT_EQ(tech->SearchLayer(std::string(70, 'a')), 1);  // a longer key means its first 64
  EXPECT_EQ(tech->SearchLayer(""), -1);

  // A NUL byte (a journal line, a command's argument) would cut the name in every file that holds it:
  // refused where a name enters the technology, added or renamed.
  const std::string with_nul("via\0x", 5);
  // The explicit length of 5 keeps the NUL and the x after it. Built from the literal alone, the
  // string would end at "via" and be a valid name.
  EXPECT_EQ(tech->InsertLayerDef(with_nul), -1);
  EXPECT_TRUE(tech->Diagnostics().Contains("Invalid layer name 'via'"));
  EXPECT_EQ(tech->RenameLayer("metal1", with_nul), 0);
  EXPECT_EQ(tech->GetLayerCount(), 2);
  EXPECT_EQ(tech->SearchLayer("via"), -1);
}

// A new layer gets the highest number in use plus one, so 3 and 7 give 8. Once 255 is taken there
// is no next number and the smallest free one is used: 0, 1 and 255 give 2. Layers numbered -1 do
// not count, so two of them still give 0.
TEST_F(Layers, GdsNumbersOfNewLayers) {
  struct Case {
    std::vector<int> existing;
    int expected;
  } cases[] = {{{}, 0}, {{-1, -1}, 0}, {{3, 7}, 8}, {{0, 255, 1}, 2}};
  for (const Case& c : cases) {
    auto tech = NewTech();
    for (size_t i = 0; i < c.existing.size(); ++i) {
      std::string name = "l" + std::to_string(i);
      tech->InsertLayerDef(name);
      // Replaces the number the insert has just chosen, so that the table holds exactly the
      // numbers of the case.
      tech->SetLayerGds(name, c.existing[i]);
    }
    int index = tech->InsertLayerDef("new");
    EXPECT_EQ(tech->Layer(index)->gds_number, c.expected) << "after " << c.existing.size() << " layers";
  }
  auto full = NewTech();
  for (int i = 0; i < 255; ++i) full->InsertLayerDef("l" + std::to_string(i));  // numbers 0..254
  // Moving l0 from 0 to 255 leaves 0 as the only free number while one place in the table is still
  // open.
  full->SetLayerGds("l0", 255);
  EXPECT_EQ(full->Layer(full->InsertLayerDef("x"))->gds_number, 0);  // 255 used: smallest free
  EXPECT_EQ(full->InsertLayerDef("y"), -1);                           // the table is full
  EXPECT_EQ(full->GetLayerCount(), 256);
}

TEST_F(Layers, UndefinedIndexAndDelete) {
  auto tech = NewTech();
  for (int i = 0; i < 6; ++i) {
    tech->InsertLayerDef("l" + std::to_string(i));
    // Priority is set equal to the index, so a gap left by the deletion below would show up in
    // both lists.
    tech->SetLayerPriority("l" + std::to_string(i), i);
  }
  LayerDef* out = nullptr;
  EXPECT_FALSE(tech->GetLayerDefPtr(&out, 6));
  EXPECT_FALSE(tech->GetLayerDefPtr(&out, -1));
  EXPECT_TRUE(tech->Diagnostics().Contains("Undefined layer index '6'"));
  EXPECT_TRUE(tech->Diagnostics().Contains("Undefined layer index '-1'"));

  // Removing the layer with priority 3 lowers those above it by one: 4 becomes 3 and 5 becomes 4.
  // Positions are renumbered too, and l4 moves to index 3.
  EXPECT_EQ(tech->DeleteLayerDef("L3"), 1);
  ASSERT_EQ(tech->GetLayerCount(), 5);
  std::vector<int> priorities, positions;
  for (int i = 0; i < 5; ++i) {
    priorities.push_back(tech->Layer(i)->priority);
    positions.push_back(tech->Layer(i)->position);
  }
  EXPECT_EQ(priorities, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(positions, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(tech->Layer(3)->name, "l4");
  EXPECT_EQ(tech->DeleteLayerDef("nope"), -1);
  EXPECT_TRUE(tech->Diagnostics().Contains("Layer 'nope' Non Exist"));
}

// Every case calls one setter for a layer that does not exist yet. An accepted value may create
// the layer; a refused one must leave a message, no layer and an unmodified technology, so values
// have to be checked before the layer is added.
TEST_F(Layers, SetterChecks) {
  struct Case {
    const char* what;
    std::function<int(CTechFile&)> call;
    const char* diagnostic;  // nullptr: accepted
    // Separate from the diagnostic because a call can be accepted and still add nothing: setting
    // only the path width of an unknown layer gives no message, returns 0 and creates no layer.
    bool adds_layer;
  } cases[] = {
      {"red 256", [](CTechFile& t) { return t.SetLayerColor("m", RGBValue{256, 0, 0}); }, "Invalid RGB value", false},
      {"sel line red 256", [](CTechFile& t) { return t.SetLayerLineColorSel("m", RGBValue{256, 0, 0}); },
       "Invalid RGB color", false},
      {"datatype 256", [](CTechFile& t) { return t.SetLayerDatatype("m", 256); }, "Invalid datatype 256 for layer m",
       false},
      {"datatype 255", [](CTechFile& t) { return t.SetLayerDatatype("m", 255); }, nullptr, true},
      {"path type 3", [](CTechFile& t) { return t.SetLayerPath("m", 100, 3, 0, 0); }, "Invalid path type", false},
      {"width only", [](CTechFile& t) { return t.SetLayerPathWidth("m", 100); }, nullptr, false},
      {"text size -1", [](CTechFile& t) { return t.SetLayerTextSize("m", -1); }, "Invalid text size -1", false},
      {"sel line style 6", [](CTechFile& t) { return t.SetLayerLineStyleSel("m", 6); }, "Invalid line style", false},
      {"no name", [](CTechFile& t) { return t.SetLayerGds("", 1); }, "Missing layer name", false},
      {"cif missing", [](CTechFile& t) { return t.SetLayerCif("m", nullptr); }, "Missing cif name", false},
      {"gds", [](CTechFile& t) { return t.SetLayerGds("m", 77); }, nullptr, true},
  };
  for (const Case& c : cases) {
    auto tech = NewTech();
    int result = c.call(*tech);
    EXPECT_EQ(result, c.diagnostic ? 0 : (c.adds_layer ? 1 : 0)) << c.what;
    if (c.diagnostic) {
      EXPECT_TRUE(tech->Diagnostics().Contains(c.diagnostic)) << c.what;
    }
    EXPECT_EQ(tech->GetLayerCount(), c.adds_layer ? 1 : 0) << c.what;
    EXPECT_EQ(tech->IsModified(), c.adds_layer) << c.what;
  }
  auto tech = NewTech();
  tech->SetLayerDatatype("m", 255);
  EXPECT_EQ(tech->Layer(0)->datatype, 255);
  EXPECT_EQ(tech->SetLayerPath("p", 250, 4, 125, 75), 1);  // adds the layer without marking
  EXPECT_EQ(tech->Layer(1)->path_ext2, 75);
}

// Renaming keeps the case it is given, unlike inserting, and leaves the CIF name alone. The clash
// check ignores case, so "B" collides with "b".
TEST_F(Layers, RenameRefusesATakenNameAndMovesStayInside) {
  auto tech = NewTech();
  tech->InsertLayerDef("a");
  tech->InsertLayerDef("b");
  EXPECT_EQ(tech->RenameLayer("a", "B"), 0);  // two layers would share a name
  EXPECT_EQ(tech->RenameLayer("a", "Poly"), 1);
  EXPECT_EQ(tech->Layer(0)->name, "Poly");
  EXPECT_EQ(tech->Layer(0)->cif_name, "a");
  EXPECT_EQ(tech->RenameLayer("zzz", "c"), 0);

  // With two layers, b is at index 1: one step down would be index 2 and two steps up index -1,
  // both outside the table. One step up reaches index 0 and is accepted.
  EXPECT_EQ(tech->MoveLayerDef("b", 1), -1);
  EXPECT_EQ(tech->MoveLayerDef("b", -2), -1);
  EXPECT_EQ(tech->MoveLayerDef("b", -1), 1);
  EXPECT_EQ(tech->Layer(0)->name, "b");
  EXPECT_EQ(tech->Layer(0)->position, 0);
  tech->SetLayerPriority("b", 5);
  // The order is already b, Poly, and the checks below show that it stays so. What changes is that
  // Poly takes over b's priority of 5.
  EXPECT_EQ(tech->MoveLayerDef("poly", "b"), 1);
  EXPECT_EQ(tech->Layer(1)->priority, 5);
  EXPECT_EQ(tech->MoveLayerDef("poly", "none"), -1);

  // Lookups follow every change of the table, a rename through the record included.
  LayerDef* record = nullptr;
  ASSERT_TRUE(tech->GetLayerDefPtr(&record, 1));
  // Written straight into the record, with no setter involved. An index of names refreshed only by
  // the table's own calls would still find "poly" here.
  record->name = "renamed";
  EXPECT_EQ(tech->SearchLayer("Renamed"), 1);
  EXPECT_EQ(tech->SearchLayer("poly"), -1);
  EXPECT_EQ(tech->DeleteLayerDef("b"), 1);
  EXPECT_EQ(tech->SearchLayer("renamed"), 0);
}

TEST_F(Layers, CopyLayerAttributesRaisesOthers) {
  auto tech = NewTech();
  tech->InsertLayerDef("src");
  tech->SetLayerPath("src", 300, 1, 0, 0);
  tech->SetLayerColor("src", RGBValue{1, 2, 3});
  tech->InsertLayerDef("new");
  // The target comes first, the source second. Besides path and colours, the checks cover
  // priority: the target ends at 0 and the source at 1.
  EXPECT_EQ(tech->CopyLayerAttributes("new", "src"), 1);
  EXPECT_EQ(tech->Layer(1)->path_width, 300);
  EXPECT_EQ(tech->Layer(1)->style.fill_color, Rgb(1, 2, 3));
  EXPECT_EQ(tech->Layer(1)->priority, 0);
  EXPECT_EQ(tech->Layer(0)->priority, 1);
  EXPECT_EQ(tech->CopyLayerAttributes("", "src"), -1);
}

TEST_F(Layers, DrawInfoChoosesTheBrushByName) {
  auto tech = NewTech();
  uint16_t rows[16];
  for (uint16_t& r : rows) r = 0x5555;
  // The built-in patterns hold slots 0 and 1, so 2 is the next free slot. The lookup distinguishes
  // case, which is why "Solid" counts as new.
  ASSERT_EQ(tech->FindStippleSlot("Solid"), 2);  // not the built-in "solid"
  // A pattern named Solid with some other bitmap still draws solid.
  prompts_.AnswerMessageBox(platform::IDYES);
  // Uses up the queued Yes: the unknown pattern is created in slot 2, which the next line fills
  // with a bitmap that is not solid.
  tech->SetLayerFillStyle("m", "Solid");
  tech->SetStipplePattern(2, rows);
  tech->SetLayerColor("m", RGBValue{9, 8, 7});
  LayDrawInfo info;
  ASSERT_TRUE(tech->GetLayDrawInfo(&info, 0));
  EXPECT_EQ(info.fill_brush.style, platform::BrushStyle::kSolid);
  EXPECT_EQ(info.fill_brush.color, Rgb(9, 8, 7));
  EXPECT_EQ(info.fill_pen.color, Rgb(9, 8, 7));
  // SetLayerColor changes the fill brush and fill pen only; the line pen keeps the colour of a new
  // layer.
  EXPECT_EQ(info.line_pen.color, Rgb(0, 0, 255));
  EXPECT_TRUE(info.line_pen.geometric);

  // SOLID is not "solid": pattern names are exact, so it offers a new pattern; No resets to empty.
  prompts_.AnswerMessageBox(platform::IDNO);
  tech->SetLayerFillStyle("m", "SOLID");
  ASSERT_EQ(prompts_.Calls().size(), 2u);
  EXPECT_EQ(prompts_.Calls()[1].text,
            "Stipple 'SOLID' for layer 'm' not found.\nCreate a new stipple 'SOLID'?");
  EXPECT_EQ(tech->Layer(0)->style.fill_style, 0);
  EXPECT_TRUE(log_.Contains(">>  Resetting stipple for layer 'm' to 'empty'.\r\n"));
  ASSERT_TRUE(tech->GetLayDrawInfo(&info, 0));
  // Fill style 0 is the empty pattern, which is drawn with a null brush.
  EXPECT_EQ(info.fill_brush.style, platform::BrushStyle::kNull);
}

// The pattern exists only in the source's memory, so a copy that reread a list file would lose it.
// Slot numbers must survive as well, because the layer refers to its pattern by slot 2.
TEST_F(Layers, CopyFromKeepsPatternsInMemory) {
  auto source = NewTech();
  prompts_.AnswerMessageBox(platform::IDYES);
  source->SetLayerFillStyle("m", "dots");  // unsaved pattern: no list file at all
  uint16_t rows[16] = {0x1234};
  source->SetStipplePattern(2, rows);
  source->SetLayerColor("m", RGBValue{4, 5, 6});
  auto copy = NewTech();
  copy->CopyFrom(*source);
  ASSERT_EQ(copy->GetStippleCount(), 3);
  EXPECT_EQ(copy->Stipple(2)->name, "dots");
  EXPECT_EQ(copy->Stipple(2)->bitmap.rows[0], 0x1234);
  EXPECT_EQ(copy->Layer(0)->style.fill_style, 2);
  EXPECT_EQ(copy->Layer(0)->style.fill_color, Rgb(4, 5, 6));
  // The single call is the source's own question about creating "dots".
  EXPECT_EQ(prompts_.Calls().size(), 1u);  // the copy asked nothing
}

TEST_F(Layers, SysColorsAndColorBackup) {
  auto tech = NewTech();
  EXPECT_EQ(tech->GetSysColor(3), Rgb(0, 128, 0));
  EXPECT_EQ(tech->SetSysColor("GRID", RGBValue{1, 2, 3}), 1);
  EXPECT_EQ(tech->GetSysColor(5), Rgb(1, 2, 3));
  EXPECT_EQ(tech->SetSysColor("nothing", RGBValue{1, 2, 3}), 0);

  tech->InsertLayerDef("m");
  tech->SaveLayerColors();
  EXPECT_EQ(tech->SetLayerColorByName("M", 10, 20, 30), 1);
  // Neither InsertLayerDef nor colouring by name marks the technology as modified, unlike a setter
  // that adds a layer.
  EXPECT_FALSE(tech->IsModified());
  EXPECT_EQ(tech->Layer(0)->style.fill_color, Rgb(10, 20, 30));
  tech->RestoreLayerColors();
  EXPECT_EQ(tech->Layer(0)->style.fill_color, Rgb(255, 255, 255));
  // An unknown layer brings up a message box here, so an answer must be waiting or the fixture
  // fails the test.
  prompts_.AnswerMessageBox(platform::IDOK);
  EXPECT_EQ(tech->SetLayerLineColorByName("x", 1, 1, 1), 0);
  EXPECT_EQ(prompts_.Calls().back().text, "x is not exist.");
}

TEST_F(Layers, ClosingAsksOnceAndTheDestructorNever) {
  std::string path = TempPath("t.tec");
  {
    auto tech = NewTech();
    // A setter is used because InsertLayerDef alone would leave the technology unmodified, and
    // closing would then have no change to ask about.
    tech->SetLayerGds("m", 1);  // adds the layer: modified
    ASSERT_TRUE(tech->IsModified());
    prompts_.AnswerMessageBox(platform::IDNO);
    // Answering No still lets the close go ahead, hence 1.
    EXPECT_EQ(tech->CloseWithPrompt(), 1);
  }  // the destructor asks nothing (an unexpected prompt would fail the test)
  EXPECT_EQ(prompts_.Calls().size(), 1u);
  EXPECT_EQ(prompts_.Calls()[0].text, "Current technology has been modified.\nDo you want to save before exiting?");
  EXPECT_FALSE(platform::testing::TempDirTest::ReadFileBytes(path).size());
}

}  // namespace
