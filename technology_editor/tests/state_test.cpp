#include "platform/base/scripted_prompts.h"
#include "editor/technology/tech_editor_state.h"
#include "technology_editor/tests/marlox_test_fixture.h"

namespace {

class State : public MarloxTest {
 protected:
  CTechEditorState NewState() { return CTechEditorState(TecOptions::TechnologyEditor(TempDir()), std::string()); }
  platform::ScriptedPrompts prompts_;
};

TEST_F(State, LoadReplacesOnlyOnSuccess) {
  CTechEditorState state = NewState();
  // A priority line for a layer not defined before adds it; reading is still no change.
  std::string good = WriteTempFile("good.tec", "%definition\nb\na\n%priority\na 5\nb 9\nc 5\n");
  ASSERT_TRUE(state.LoadTechnology(good));
  EXPECT_EQ(state.CurrentPath(), good);
  EXPECT_FALSE(state.IsModified());
  // Highest first; equal priorities keep file order.
  EXPECT_EQ(state.PriorityOrder(), (std::vector<std::string>{"b", "a", "c"}));
  CTechFile* held = state.Tech();

  // A colour map that cannot be read fails the read: the held technology stays, whole.
  prompts_.AnswerMessageBox(platform::IDOK);
  std::string broken = WriteTempFile("broken.tec", "%colormap_file\nnone.lcm\n%definition\nx\n");
  EXPECT_FALSE(state.LoadTechnology(broken));
  EXPECT_EQ(prompts_.Calls().back().text, "ERROR>  Failed to create colormap");
  EXPECT_EQ(state.Tech(), held);
  EXPECT_EQ(state.CurrentPath(), good);
  EXPECT_EQ(state.Tech()->GetLayerCount(), 3);
  EXPECT_FALSE(state.LoadTechnology(TempPath("missing.tec")));
  EXPECT_EQ(state.Tech(), held);

  // A stipple list chosen for a missing one is a change to save.
  std::string list = WriteTempFile("chosen.lst", "d\t0080\n");
  prompts_.AnswerMessageBox(platform::IDYES);
  prompts_.AnswerFile(list);
  ASSERT_TRUE(state.LoadTechnology(WriteTempFile("lost.tec", "%stipple_file\nlost.lst\n")));
  EXPECT_TRUE(state.IsModified());
  EXPECT_EQ(state.Tech()->GetStippleFile(), list);
  EXPECT_EQ(state.Tech()->GetStippleCount(), 3);
}

TEST_F(State, OldFormTakesItsSystemColoursFromTheMapSlots) {
  std::string map;
  for (int i = 0; i < 64; ++i) map += std::to_string(i) + "\t" + std::to_string(i) + "\t" + std::to_string(100 + i) + "\t7\n";
  WriteTempFile("c.lcm", map);
  CTechEditorState state = NewState();
  ASSERT_TRUE(state.LoadTechnology(WriteTempFile("o.tec", "%colormap_file\nc.lcm\n%color\nm 40\n")));
  const int expected[kSysColorCount] = {0, 31, 31, 30, 31, 63, 32, 29, 32, 32, 32};
  for (int i = 0; i < kSysColorCount; ++i)
    EXPECT_EQ(state.Tech()->GetSysColor(i), Rgb(static_cast<uint8_t>(expected[i]), static_cast<uint8_t>(100 + expected[i]), 7))
        << kSysColorKeywords[i];
  EXPECT_EQ(state.Tech()->Layer(0)->style.fill_color, Rgb(40, 140, 7));
}

TEST_F(State, WritersKeepPathAndFlags) {
  CopyShipped("stipple.lst", "t/stipple.lst");
  std::string in = CopyShipped("default.tec", "t/default.tec");
  CTechEditorState state = NewState();
  ASSERT_TRUE(state.LoadTechnology(in));
  ASSERT_EQ(state.InsertLayer("Fresh"), 1);
  EXPECT_TRUE(state.IsModified());
  EXPECT_EQ(state.PriorityOrder().back(), "fresh");

  // Save As elsewhere: the relative list path no longer names the list from there, so it is written in
  // full; the current path follows.
  std::string elsewhere = TempPath("other/copy.tec");
  WriteTempFile("other/keep", "");
  ASSERT_EQ(state.WriteTechFileAs(elsewhere), 1);
  EXPECT_EQ(state.CurrentPath(), elsewhere);
  EXPECT_FALSE(state.IsModified());
  std::string text = ReadFileBytes(elsewhere);
  EXPECT_NE(text.find("\r\n" + TempPath("t/stipple.lst") + "\r\n"), std::string::npos);
  EXPECT_NE(text.find("fresh\t\t1\r\n"), std::string::npos);  // the bottom of the order
  EXPECT_NE(text.find("text\t\t8\r\n"), std::string::npos);

  // A failed save keeps the modified flag and the path; Save As and the old form word the box with a blank.
  ASSERT_EQ(state.RenameLayer("fresh", "Newer"), 1);
  EXPECT_EQ(state.PriorityOrder().back(), "newer");
  prompts_.AnswerMessageBox(platform::IDOK);
  EXPECT_EQ(state.WriteTechFileAs(TempPath("no/such/folder/x.tec")), 0);
  EXPECT_EQ(prompts_.Calls().back().text,
            "This technology file is used by other program or read-only. So can't save. Please check other program "
            "and file properties.");
  EXPECT_TRUE(state.IsModified());
  EXPECT_EQ(state.CurrentPath(), elsewhere);
  prompts_.AnswerMessageBox(platform::IDOK);
  EXPECT_EQ(state.WriteTechFile(TempPath("no/such/folder/x.tec")), 0);
  EXPECT_EQ(prompts_.Calls().back().text,
            "This technology file is used by other program or read-only.\nSo can't save. Please check other program "
            "and file properties.");
}

TEST_F(State, ConfirmedSystemColoursGoToTheirMapSlots) {
  std::string map;
  for (int i = 0; i < 64; ++i) map += std::to_string(i) + " " + std::to_string(i) + " 0 0\n";
  std::string lcm = WriteTempFile("c.lcm", map);
  std::string tec = WriteTempFile("o.tec", "%colormap_file\nc.lcm\n%color\nm 40\n");
  auto slot_line = [&](int slot) {
    std::string written = ReadFileBytes(lcm);
    size_t at = written.find("\r\n" + std::to_string(slot) + "\t");
    return written.substr(at + 2, written.find("\r\n", at + 2) - at - 2);
  };
  for (bool confirm : {false, true}) {
    CTechEditorState state = NewState();
    ASSERT_TRUE(state.LoadTechnology(tec));
    ASSERT_EQ(state.SetSysColor("error", RGBValue{1, 2, 3}), 1);
    ASSERT_EQ(state.SetSysColor("grid", RGBValue{4, 5, 6}), 1);
    if (confirm) state.ConfirmSystemColors();
    ASSERT_EQ(state.WriteOldTechFile(tec), 1);
    EXPECT_EQ(slot_line(29), confirm ? "29\t1\t2\t3" : "29\t29\t0\t0") << confirm;
    EXPECT_EQ(slot_line(63), confirm ? "63\t4\t5\t6" : "63\t63\t0\t0") << confirm;
    EXPECT_EQ(slot_line(62), "62\t62\t0\t0");  // a slot no colour takes keeps the map's colour
  }
}

}  // namespace
