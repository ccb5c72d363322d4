// The built-in Stipple Editor window: opening, the grid, the edits, the name rules, the template and its
// settings, saving with its notice, Browse and Close with their questions.
#include "editor/technology/ui/stipple_dlg.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "editor/technology/hatch_setup.h"
#include "editor/technology/stipple_grid.h"
#include "editor/technology/ui/tech_editor_dlg.h"
#include "editor/technology/ui/tech_stipple_link.h"
#include "platform/base/install.h"
#include "platform/base/profile.h"
#include "platform/base/testing/strict_prompts.h"
#include "platform/base/testing/test_fixture.h"
#include "platform/ui/app_start.h"
#include "platform/ui/raster_painter.h"
#include "platform/ui/testing/dialog_layout_check.h"

namespace {

namespace records = formats::records;
using platform::ui::CDialog;

std::string Line(const std::string& name, const std::string& first_row = "ffff0000", const std::string& hatch = "Hollow") {
  std::string line = name + "\t" + first_row;
  for (int i = 1; i < 16; ++i) line += "\tffff0000";
  return line + "\t" + hatch + "\n";
}

// The built-in form with the suite's plug-ins and the notices recorded.
class TestStippleHost : public CBuiltInStippleHost {
 public:
  explicit TestStippleHost(std::string path)
      : CBuiltInStippleHost(std::move(path), [this](const records::Bytes& r) {
          notices.push_back(records::DecodePathRecord(r)->path);
          return deliver;
        }) {}
  std::string HatchFolder() const override { return SUITE_HATCH_DIR; }
  std::vector<std::string> notices;
  bool deliver = true;
};

class StippleDlgTest : public platform::testing::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    platform::ui::TestApplication();
    platform::SetHomeOverride(TempDir());
  }
  void TearDown() override {
    dlg_.reset();
    host_.reset();
    SetHatchSliderRunner({});
    platform::SetHomeOverride("");
    TempDirTest::TearDown();
  }
  CStippleDlg& Open(const std::string& path) {
    host_ = std::make_unique<TestStippleHost>(path);
    dlg_ = std::make_unique<CStippleDlg>(*host_);
    EXPECT_TRUE(dlg_->Create());
    return *dlg_;
  }
  std::string List(int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += Line("s" + std::to_string(i));
    return WriteTempFile("s.lst", text);
  }
  // The next message box: its text is checked by Boxes(), `answer` answers it.
  void ExpectBox(const std::string& text, int answer = platform::IDOK) {
    expected_.push_back(text);
    prompts_.AnswerMessageBox(answer);
  }
  std::vector<std::string> Boxes() const {
    std::vector<std::string> shown;
    for (const platform::PromptCall& c : prompts_.Calls())
      if (c.kind == platform::PromptKind::kMessageBox) shown.push_back(c.text);
    return shown;
  }
  // Runs `command` with each dialog it opens handed to `script`.
  static void With(const std::function<void()>& command, std::function<void(CDialog&)> script) {
    CDialog::ScopedModalHook hook(std::move(script));
    command();
  }
  static std::function<void(CDialog&)> Name(const std::string& name) {
    return [name](CDialog& d) {
      d.SetItemText(kStpNameEdit, name);
      d.PressButton(platform::IDOK);
      if (d.Result() != platform::IDOK) d.EndDialog(platform::IDCANCEL);
    };
  }
  std::string RowName(int row) const { return dlg_->List()->Stipple(int(dlg_->ListBox()->ItemData(row)))->name; }

  platform::testing::StrictPrompts prompts_;
  std::vector<std::string> expected_;
  std::unique_ptr<TestStippleHost> host_;
  std::unique_ptr<CStippleDlg> dlg_;
};

TEST_F(StippleDlgTest, TheStartPathOpensOnlyAList) {
  const std::string plain = WriteTempFile("a.lst", Line("a") + Line("b"));
  const std::string no_dot = WriteTempFile("patternslst", Line("a"));
  const std::string other = WriteTempFile("a.txt", Line("a"));
  struct Case {
    std::string path;
    int rows;
  } cases[] = {{plain, 2}, {no_dot, 1}, {other, 0}, {"", 0}, {TempPath("gone.LST"), 0}};
  ExpectBox("Stipple File " + TempPath("gone.LST") + " does not exist.\n");
  for (const Case& c : cases) {
    CStippleDlg& dlg = Open(c.path);
    EXPECT_EQ(dlg.RowCount(), c.rows) << c.path;
    if (c.rows) {
      EXPECT_EQ(dlg.CurrentSlot(), 2);
      EXPECT_EQ(dlg.ItemText(1000), c.path);
      EXPECT_EQ(dlg.ItemText(kStpName), "a");
    }
  }
  // A list whose lines all lack rows opens empty, saying its lines are kept; loaded over a list, it
  // leaves nothing of that one shown, and the grid takes no presses.
  ExpectBox("1 lines of the stipple file are kept as they are.");
  EXPECT_EQ(Open(WriteTempFile("short.lst", "short 0 0 0\n")).RowCount(), 0);
  CStippleDlg& dlg = Open(plain);
  ExpectBox("1 lines of the stipple file are kept as they are.");
  dlg.OpenFile(TempPath("short.lst"));
  EXPECT_EQ(dlg.RowCount(), 0);
  EXPECT_EQ(dlg.ItemText(kStpName), "");
  dlg.PressGrid(5, 5);
  EXPECT_FALSE(dlg.IsModified());
  EXPECT_EQ(Boxes(), expected_);
}

TEST_F(StippleDlgTest, GridPressesToggleOneCellAndEditTheStipple) {
  CStippleDlg& dlg = Open(List(2));
  dlg.PressGrid(193, 5);  // the outer margin
  dlg.PressGrid(5, 192);
  EXPECT_FALSE(dlg.IsModified());
  dlg.PressGrid(5, 5);
  dlg.PressGrid(191, 191);
  EXPECT_TRUE(dlg.IsModified());
  EXPECT_EQ(dlg.List()->Stipple(2)->FileRow(0), 0x8000);
  EXPECT_EQ(dlg.List()->Stipple(2)->FileRow(15), 0x0001);
  // The grid shows the cell inked.
  const QImage shown = dlg.Grid()->grab().toImage();
  const platform::PixRect inked = StippleGridCellBox(0, 0), clear = StippleGridCellBox(0, 1);
  EXPECT_EQ(shown.pixel(inked.left + 4, inked.top + 4) & 0xFFFFFF, 0u);
  EXPECT_EQ(shown.pixel(clear.left + 4, clear.top + 4) & 0xFFFFFF, 0xFFFFFFu);
  // A moving mouse does nothing; another row shows its own bitmap.
  dlg.SelectRow(1);
  EXPECT_EQ(dlg.CurrentSlot(), 3);
  EXPECT_EQ(dlg.ItemText(kStpName), "s1");
}

TEST_F(StippleDlgTest, InsertAndDeleteWithTheirLimits) {
  // Insert without a file starts an untitled list; its Save asks for a name, and after the save the list
  // is read again with the first stipple selected.
  CStippleDlg& dlg = Open("");
  With([&] { dlg.OnInsert(); }, Name("first"));
  EXPECT_TRUE(dlg.IsUntitled());
  EXPECT_TRUE(dlg.IsModified());
  With([&] { dlg.OnInsert(); }, Name("second"));
  EXPECT_EQ(dlg.SelectedRow(), 1);
  const std::string saved = TempPath("new.lst");
  prompts_.AnswerFile(saved);
  EXPECT_TRUE(dlg.OnSave());
  EXPECT_EQ(prompts_.Calls().back().kind, platform::PromptKind::kChooseFile);
  std::string written = ReadFileBytes(saved);
  for (size_t at; (at = written.find('\r')) != std::string::npos;) written.erase(at, 1);
  EXPECT_EQ(written, Line("first") + Line("second"));
  EXPECT_FALSE(dlg.IsUntitled());
  EXPECT_EQ(host_->notices, std::vector<std::string>{saved});
  EXPECT_EQ(dlg.SelectedRow(), 0);

  // Delete: refused below two user stipples; the last row's delete selects the previous row.
  With([&] { dlg.OnInsert(); }, Name("third"));
  dlg.SelectRow(2);
  dlg.OnDelete();
  EXPECT_EQ(dlg.RowCount(), 2);
  EXPECT_EQ(dlg.SelectedRow(), 1);
  EXPECT_EQ(dlg.ItemText(kStpName), "second");
  dlg.OnDelete();
  ExpectBox("At least more than one stipple need.");
  dlg.OnDelete();
  EXPECT_EQ(dlg.RowCount(), 1);

  // Insert at 253 user stipples adds the 254th; at 254 it is refused.
  CStippleDlg& full = Open(List(253));
  With([&] { full.OnInsert(); }, Name("last"));
  EXPECT_EQ(full.RowCount(), 254);
  ExpectBox("Maximum number of stipple are 256s.");
  full.OnInsert();
  EXPECT_EQ(Boxes(), expected_);
}

TEST_F(StippleDlgTest, NamesFollowTheNameRulesOnEveryPath) {
  CStippleDlg& dlg = Open(List(3));
  const std::string illegal = "'a b' is illegal layer name.\n\nLegal stipple name characters are:   \n  - A through Z\n"
                              "  - a through z\n  - 0 through 9\n  - Underscore (_)\n  - plus, minus sign (+,-)";
  struct Case {
    std::string name;
    std::string box;  // "" accepted
  } cases[] = {{"empty", "Stipple name empty allready exists."}, {"solid", "Stipple name solid allready exists."},
               {"s2", "Stipple name s2 allready exists."},       {std::string(21, 'x'), "Maximum characters of stipple name are 20."},
               {"a b", illegal},                                   {"", ""},
               {"fresh", ""}};
  for (const Case& c : cases) {
    if (!c.box.empty()) ExpectBox(c.box);
    dlg.SetItemText(kStpName, c.name);
    dlg.OnKillFocusName();
    const bool taken = c.box.empty() && !c.name.empty();
    EXPECT_EQ(RowName(0), taken ? c.name : "s0") << c.name;
    EXPECT_EQ(dlg.ItemText(kStpName), taken ? c.name : "s0") << c.name;
    EXPECT_EQ(dlg.IsModified(), taken) << c.name;
  }
  // The Stipple Name dialog: an empty name keeps it open, the others are refused with their boxes.
  for (const std::string& name : {std::string(21, 'x'), std::string("a b"), std::string("solid")}) {
    expected_.push_back(name == "solid" ? "Input stipple name already exists." : CStippleList::NameMessage(
                                                                                      name.size() > 20 ? CStippleList::kNameTooLong : CStippleList::kNameIllegal, name));
    prompts_.AnswerMessageBox(platform::IDOK);
    With([&] { dlg.OnInsert(); }, Name(name));
  }
  With([&] { dlg.OnInsert(); }, Name(""));
  EXPECT_EQ(dlg.RowCount(), 3);
  EXPECT_EQ(Boxes(), expected_);
}

TEST_F(StippleDlgTest, TemplateAndSetup) {
  const std::string path =
      WriteTempFile("s.lst", Line("a", "ffff0000", "Crosses [ Crosses 10 0 11 11 0 3 0 ]") + Line("b") +
                                 Line("z", "ffff0000", "Zigzags [ Zigzags 45 11 22 11 ]"));
  CStippleDlg& dlg = Open(path);
  int setups = 0, answer = HATCH_SETUP_CANCEL;
  SetHatchSliderRunner([&](const std::string&, const std::vector<HatchSliderSpec>& sliders, const auto&) {
    ++setups;
    if (answer == HATCH_SETUP_OK) *sliders[0].value = 12;
    return answer;
  });
  // The start row from the binding; "Polygons" cannot be chosen; OK on the same row changes nothing.
  int start = -1;
  bool polygons = true;
  With([&] { dlg.OnSelect(); }, [&](CDialog& d) {
    auto& t = dynamic_cast<CSelectHatchTemplateDlg&>(d);
    start = t.ListBox()->currentRow();
    polygons = t.ListBox()->item(3)->flags() & Qt::ItemIsEnabled;
    platform::ui::testing::ExpectSoundLayout(&d, "Select Hatch Template");
    d.PressButton(platform::IDOK);
  });
  EXPECT_EQ(start, 2);
  EXPECT_FALSE(polygons);
  EXPECT_FALSE(dlg.IsModified());
  dlg.SelectRow(2);
  With([&] { dlg.OnSelect(); }, [&](CDialog& d) {
    start = dynamic_cast<CSelectHatchTemplateDlg&>(d).ListBox()->currentRow();
    d.EndDialog(platform::IDCANCEL);
  });
  EXPECT_EQ(start, 5);
  // Setup: Cancel leaves the binding, OK takes the values.
  dlg.SelectRow(0);
  EXPECT_EQ(dlg.List()->Stipple(2)->hatch->Freeze(), "[ Crosses 10 0 11 11 0 3 0 ]");
  dlg.OnSetup();
  EXPECT_FALSE(dlg.IsModified());
  answer = HATCH_SETUP_OK;
  dlg.OnSetup();
  EXPECT_TRUE(dlg.IsModified());
  EXPECT_EQ(dlg.List()->Stipple(2)->hatch->Freeze(), "[ Crosses 12 0 11 11 0 3 0 ]");
  // Another template: a fresh binding and its setup at once; row 0 is no hatch.
  dlg.SelectRow(1);
  With([&] { dlg.OnSelect(); }, [&](CDialog& d) {
    dynamic_cast<CSelectHatchTemplateDlg&>(d).ListBox()->setCurrentRow(4);
    d.PressButton(platform::IDOK);
  });
  EXPECT_EQ(dlg.List()->Stipple(3)->hatch->GetIdentifier(), "Stripes");
  EXPECT_EQ(setups, 3);
  With([&] { dlg.OnSelect(); }, [&](CDialog& d) {
    dynamic_cast<CSelectHatchTemplateDlg&>(d).ListBox()->setCurrentRow(0);
    d.PressButton(platform::IDOK);
  });
  EXPECT_EQ(dlg.List()->Stipple(3)->hatch->GetIdentifier(), "");
  EXPECT_NE(dlg.List()->BuildText().find(Line("b").substr(0, Line("b").size() - 1)), std::string::npos);
}

TEST_F(StippleDlgTest, TemplatePicturesAreDrawnByTheirPlugins) {
  CHatchManager hatches(SUITE_HATCH_DIR);
  // Ink inside the picture square (its frame left out) of each row.
  auto ink = [&](int row) {
    platform::ui::CRasterPainter dc(200, 48);
    CSelectHatchTemplateDlg::DrawRow(dc, {0, 0, 200, 48}, hatches, row, false);
    int dark = 0;
    for (int y = 4; y < 44; ++y)
      for (int x = 4; x < 44; ++x) dark += (dc.GetPixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
    return dark;
  };
  EXPECT_EQ(ink(0), 0);  // no hatch
  EXPECT_EQ(ink(3), 0);  // "Polygons": no plug-in
  for (int row : {1, 2, 4, 5}) EXPECT_GT(ink(row), 20) << CSelectHatchTemplateDlg::RowText(row);
  EXPECT_FALSE(CSelectHatchTemplateDlg::RowAvailable(hatches, 3));
  EXPECT_STREQ(CSelectHatchTemplateDlg::RowText(0), "Holow - Defalut");
  // The list's spelling of the zigzags and the plug-in's both start on their row.
  EXPECT_EQ(CSelectHatchTemplateDlg::PositionOf("ZigZags"), 5);
  EXPECT_EQ(CSelectHatchTemplateDlg::PositionOf("Zigzags"), 5);
  EXPECT_EQ(CSelectHatchTemplateDlg::PositionOf("crosses"), 0);
}

TEST_F(StippleDlgTest, SavesThatFailOrCannotBeReported) {
  const std::string path = List(2);
  CStippleDlg& dlg = Open(path);
  dlg.PressGrid(5, 5);
  // Nothing written: the box, still modified, no notice.
  dlg.SetItemText(1000, TempPath("no/such/folder/s.lst"));
  ExpectBox("Cannot write the stipple file '" + TempPath("no/such/folder/s.lst") + "'.");
  EXPECT_FALSE(dlg.OnSave());
  EXPECT_TRUE(dlg.IsModified());
  EXPECT_TRUE(host_->notices.empty());
  // A notice nobody takes: the save stands.
  dlg.SetItemText(1000, path);
  host_->deliver = false;
  ExpectBox("The stipple file was saved, but the notice of it was lost.");
  EXPECT_TRUE(dlg.OnSave());
  EXPECT_FALSE(dlg.IsModified());
  EXPECT_NE(ReadFileBytes(path).find("s0\tffff8000\t"), std::string::npos);
  // A path too long for the notice: saved, nothing sent, and said so.
  std::string folder = TempDir();
  while (folder.size() < 1030) {
    folder += "/" + std::string(200, 'd');
    std::filesystem::create_directories(folder);
  }
  const std::string deep = folder + "/s.lst";
  host_->notices.clear();
  dlg.SetItemText(1000, deep);
  dlg.PressGrid(5, 5);
  ExpectBox("The stipple file was saved, but its path is too long to report.");
  EXPECT_TRUE(dlg.OnSave());
  EXPECT_TRUE(host_->notices.empty());
  EXPECT_EQ(Boxes(), expected_);
}

TEST_F(StippleDlgTest, CloseAndBrowseAskBeforeWorkIsLost) {
  const std::string path = List(2);
  struct Case {
    int answer;
    bool save_fails;
    bool closed;
  } cases[] = {{platform::IDYES, false, true}, {platform::IDYES, true, false}, {platform::IDNO, false, true},
               {platform::IDCANCEL, false, false}};
  for (const Case& c : cases) {
    CStippleDlg& dlg = Open(path);
    dlg.PressGrid(5, 5);
    if (c.save_fails) dlg.SetItemText(1000, TempPath("gone/s.lst"));
    ExpectBox("Save changes to s.lst", c.answer);
    if (c.save_fails) ExpectBox("Cannot write the stipple file '" + TempPath("gone/s.lst") + "'.");
    dlg.OnClose();
    EXPECT_EQ(dlg.Result() == platform::IDCANCEL, c.closed) << c.answer << c.save_fails;
  }
  // Browse asks as Close does, then keeps the choice in the profile.
  CStippleDlg& dlg = Open(path);
  dlg.PressGrid(5, 5);
  ExpectBox("Save changes to s.lst", platform::IDCANCEL);
  dlg.OnBrowse();
  EXPECT_TRUE(dlg.IsModified());
  const std::string other = WriteTempFile("o.lst", Line("o1") + Line("o2") + Line("o3"));
  ExpectBox("Save changes to s.lst", platform::IDNO);
  prompts_.AnswerFile(other);
  dlg.OnBrowse();
  EXPECT_EQ(dlg.RowCount(), 3);
  EXPECT_FALSE(dlg.IsModified());
  EXPECT_EQ(platform::CProfile(platform::ProfileRoot::kCurrentUser, platform::kEditorProfileKey)
                .GetString("TechLoad", "RecentlyUsedStipple"),
            other);
  EXPECT_EQ(Boxes(), expected_);
}

TEST_F(StippleDlgTest, TheWindowAndItsDialogsLayOutSoundly) {
  CStippleDlg& dlg = Open(List(3));
  EXPECT_EQ(dlg.windowTitle().toStdString(), "Stipple Editor");
  for (int id : {1000, 1217, 1340, 1039, 1003, 1004, 1006, 1007, 1008, 1009, 1011, 1015, 2})
    EXPECT_NE(dlg.Item(id), nullptr) << id;
  platform::ui::testing::ExpectSoundLayout(&dlg, "Stipple Editor");
  EXPECT_EQ(dlg.Grid()->size(), QSize(kStippleGridSize, kStippleGridSize));
  With([&] { dlg.OnInsert(); }, [](CDialog& d) {
    platform::ui::testing::ExpectSoundLayout(&d, "Stipple Name");
    d.EndDialog(platform::IDCANCEL);
  });
}

// The built-in Technology Editor's "&Plendra": the list saved under a new name goes into the technology,
// which is written and read again once the stipple editor has closed.
class LinkHost : public CTechEditorHost {
 public:
  explicit LinkHost(std::string home) : home_(std::move(home)) {}
  std::string Caption() const override { return "Technology Editor"; }
  TecOptions Options() const override { return TecOptions::TechnologyEditor(home_); }
  bool Linked() const override { return false; }
  bool SendToLayoutEditor(const records::Bytes&) override { return false; }
  void Saved(CTechEditorDlg&, const std::string& path, bool) override { saves.push_back(path); }
  void StartStippleEditor(CTechEditorDlg& dlg) override { RunBuiltInStippleEditor(dlg); }
  std::string SeedProfileKey() const override { return platform::kEditorProfileKey; }
  std::string InUseText() const override { return "in use"; }
  std::vector<std::string> saves;

 private:
  std::string home_;
};

TEST_F(StippleDlgTest, TheTechnologyEditorTakesTheSavedListAndReadsItAgain) {
  const std::string list = WriteTempFile("old.lst", Line("a") + Line("b"));
  const std::string tec = WriteTempFile("t.tec", "%definition\nm1\n%stipple_file\n" + list + "\n%fill_style\nm1 a\n");
  LinkHost host(TempDir());
  CTechEditorDlg tech(host);
  tech.SetStartFile(tec, "");
  ASSERT_TRUE(tech.Create());
  ASSERT_EQ(tech.RowCount(), 1);
  const std::string renamed = TempPath("new.lst");
  std::string opened;
  With([&] { tech.OnStartStippleEditor(); }, [&](CDialog& d) {
    auto& stipples = dynamic_cast<CStippleDlg&>(d);
    opened = stipples.Path();
    stipples.PressGrid(5, 5);
    prompts_.AnswerFile(renamed);
    EXPECT_TRUE(stipples.OnSaveAs());
    // The technology waits for the editor to close.
    EXPECT_EQ(tech.State().Tech()->GetStippleFile(), list);
    d.PressButton(platform::IDCANCEL);
  });
  EXPECT_EQ(opened, list);
  EXPECT_EQ(tech.State().Tech()->GetStippleFile(), renamed);
  EXPECT_NE(ReadFileBytes(tec).find(renamed), std::string::npos);
  EXPECT_EQ(tech.State().Tech()->Stipple(2)->FileRow(0), 0x8000);
  EXPECT_EQ(host.saves, std::vector<std::string>{tec});
  // A modified copy is refused before the editor opens.
  tech.State().SetModified(true);
  ExpectBox("Current technology file has been modified.\r\nSave it before editing the stipple file.");
  bool shown = false;
  With([&] { tech.OnStartStippleEditor(); }, [&](CDialog& d) {
    shown = true;
    d.EndDialog(platform::IDCANCEL);
  });
  EXPECT_FALSE(shown);
  tech.State().SetModified(false);
  EXPECT_EQ(Boxes(), expected_);
}

}  // namespace
