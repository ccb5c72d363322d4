/*
 * Drives the technology editor's dialog through its own commands and checks what they leave
 * behind: rows, property cells, prompts, records sent to the layout editor and files on disk. The
 * fixture writes a small technology file, opens the dialog on it and hands it a fake host that
 * keeps sent records and saves. Message box and file answers are queued in prompts_ before the
 * command that asks for them, while modal dialogs are driven by a script hooked in for the length
 * of a command. A reply from the layout editor comes back inside the send itself, so wait dialogs
 * are polled in a loop instead of by a timer.
 */
#include "editor/technology/ui/tech_editor_dlg.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <functional>
#include <set>

#include "editor/technology/layer_palette.h"
#include "editor/technology/ui/tech_layer_dialogs.h"
#include "editor/technology/ui/tech_property_rows.h"
#include "platform/base/install.h"
#include "platform/base/profile.h"
#include "platform/base/testing/strict_prompts.h"
#include "platform/base/testing/test_fixture.h"
#include "platform/ui/app_start.h"
#include "platform/ui/testing/dialog_layout_check.h"

namespace {

namespace records = formats::records;
using platform::ui::CDialog;

// Stands for the layout editor: records are kept, and an answer may be given while one is handled.
class TestHost : public CTechEditorHost {
 public:
  explicit TestHost(std::string home) : home_(std::move(home)) {}
  std::string Caption() const override { return "Marlox"; }
  TecOptions Options() const override { return TecOptions::TechnologyEditor(home_); }
  bool Linked() const override { return linked; }
  uint32_t Handle() const override { return 77; }
  bool SendToLayoutEditor(const records::Bytes& record) override {
    sent.push_back(record);
    // The reply reaches the dialog before the send returns, so the first poll of a following wait
    // dialog already finds it. With no answer set, the record is still kept but the wait has to
    // run out.
    if (answer && dlg) dlg->OnCopyData(5, records::EncodeReply(*answer));
    return deliver;
  }
  void Saved(CTechEditorDlg&, const std::string& path, bool renaming) override { saves.push_back({path, renaming}); }
  void StartStippleEditor(CTechEditorDlg&) override {}
  std::string SeedProfileKey() const override { return platform::kTechEditorProfileKey; }
  std::string InUseText() const override { return "in use"; }

  bool linked = false, deliver = true;
  // Empty means the layout editor stays silent. The same number reads differently by question: 1
  // blocks a delete, because the layers are in use, but confirms a rename; 0 does the reverse.
  std::optional<int> answer;
  // Filled in by Open(). A case that builds the dialog itself leaves it null, hence the check
  // before answering.
  CTechEditorDlg* dlg = nullptr;
  std::vector<records::Bytes> sent;
  // Path of each save, and whether it was made on behalf of a rename.
  std::vector<std::pair<std::string, bool>> saves;

 private:
  std::string home_;
};

// The gap between layer0 and layer2 is deliberate input for the insert case, which expects layer1
// next. Priorities fall from 4 to 1 down the list, so file order and priority order start out
// equal. Only metal has a path line: width 2.0, type 4, extensions 0.5 and 0.25.
constexpr char kTech[] =
    "%definition\nlayer0\nlayer2\nmetal\npoly\n"
    "%cif_name\nlayer0 C0\nlayer2 C2\nmetal CMF\npoly CPG\n"
    "%gds_number\nlayer0 1\nlayer2 2\nmetal 3\npoly 4\n"
    "%priority\nlayer0 4\nlayer2 3\nmetal 2\npoly 1\n"
    "%path\nmetal 2.0 4 0.5 0.25\n";

class TechEditorDlgTest : public platform::testing::TempDirTest {
 protected:
  // The base class goes first because TempDir() is used for both the home override and the host.
  // The application object has to exist before a dialog is built.
  void SetUp() override {
    TempDirTest::SetUp();
    platform::ui::TestApplication();
    platform::SetHomeOverride(TempDir());
    host_ = std::make_unique<TestHost>(TempDir());
  }
  // The dialog goes first, while its host, the home override and the temporary files are still
  // there.
  void TearDown() override {
    dlg_.reset();
    platform::SetHomeOverride("");
    TempDirTest::TearDown();
  }
  // The reference returned is good until the next Open() or TearDown(). The start file has to be
  // set before Create(), which loads it. Create() is checked with EXPECT because ASSERT cannot be
  // used in a function that returns a value.
  CTechEditorDlg& Open(const std::string& text = kTech) {
    path_ = WriteTempFile("t.tec", text);
    dlg_ = std::make_unique<CTechEditorDlg>(*host_);
    host_->dlg = dlg_.get();
    dlg_->SetStartFile(path_, "");
    EXPECT_TRUE(dlg_->Create());
    return *dlg_;
  }
  // The name must exist in the open file, since the result of the lookup is dereferenced directly.
  const LayerDef& Layer(const std::string& name) {
    CTechFile* tech = dlg_->State().Tech();
    return *tech->Layer(tech->SearchLayer(name));
  }
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (int row = 0; row < dlg_->RowCount(); ++row) names.push_back(dlg_->RowName(row));
    return names;
  }
  // Runs `command` with every modal dialog it opens handed to `script`.
  void WithDialogs(const std::function<void()>& command, std::function<void(CDialog&)> script) {
    // The hook lasts until this function returns, so dialogs opened one after another by the same
    // command all go to the same script, which has to tell them apart.
    CDialog::ScopedModalHook hook(std::move(script));
    command();
  }
  // Wait dialogs run their polls at once.
  static void RunWait(CDialog& d) {
    // Other dialogs pass through untouched, so this can serve as the script of a command that
    // opens several kinds. The loop ends when Poll() returns false, either on an answer or when
    // the polls are used up.
    if (auto* wait = dynamic_cast<CReplyWaitDlg*>(&d))
      while (wait->Poll()) {
      }
  }

  platform::testing::StrictPrompts prompts_;
  std::unique_ptr<TestHost> host_;
  // Declared after host_ so that it is destroyed before the host it refers to.
  std::unique_ptr<CTechEditorDlg> dlg_;
  std::string path_;
};

// The first row is selected on opening and its values are shown, without the file counting as
// modified. Priority order (1) lists the same names as file order (0) here, and a switch of order
// keeps the current layer current.
TEST_F(TechEditorDlgTest, OpensWithTheFirstLayerShown) {
  CTechEditorDlg& dlg = Open();
  ASSERT_EQ(dlg.RowCount(), 4);
  EXPECT_EQ(dlg.Selection().SelectedRows(), std::vector<int>{0});
  EXPECT_EQ(dlg.PropertyList()->CellText(kPropCifName, 1), "C0");
  EXPECT_EQ(dlg.PropertyList()->CellText(kPropLayerName, 0), "Layer Name");
  EXPECT_FALSE(dlg.State().IsModified());
  dlg.OnOrderChange(1);
  EXPECT_EQ(Names(), (std::vector<std::string>{"layer0", "layer2", "metal", "poly"}));
  dlg.ClickRow(3, false, false);
  dlg.OnOrderChange(0);
  EXPECT_EQ(dlg.RowName(dlg.Selection().Current()), "poly");
}

// The cases run in order on one layer, so each starts from what the last one left: the empty CIF
// name is refused and the cell still shows the CMX of the case before it.
TEST_F(TechEditorDlgTest, PropertyEditsFollowTheRowRules) {
  CTechEditorDlg& dlg = Open();
  dlg.ClickRow(2, false, false);  // metal: path type 4 with extensions
  // Widths are kept to three decimals: 0.0004 rounds to 0.000 and is refused as not positive,
  // while 0.0005 becomes 0.001. Text size shows one decimal; 2.25 is an exact tie in binary and
  // shows as 2.2. A path type is entered as the full list text, of which the cell keeps the
  // number.
  const struct {
    int row;
    const char* text;
    const char* shown;   // the value cell afterwards
    const char* refusal; // "" when accepted
  } cases[] = {
      {kPropCifName, "CMX", "CMX", ""},
      {kPropCifName, "", "CMX", "Null CIF name is not allowed"},
      {kPropGdsNumber, "45", "45", ""},
      {kPropGdsNumber, "4x", "45", "'4x' is not a number."},
      {kPropPathWidth, "0.0004", "2.000", "Path width must positive value"},
      {kPropPathWidth, "0.0005", "0.001", ""},
      {kPropDataType, "256", "0", "Data type must between 0 and 255"},
      {kPropDataType, "255", "255", ""},
      {kPropDataType, "", "255", "Null data type is not allowed"},
      {kPropTextSize, "2.25", "2.2", ""},
      {kPropPathType, "4: Square-end,ext(custom)", "4", ""},
      {kPropPathExt1, "1.5", "1.500", ""},
      {kPropPathType, "1: Round-end", "1", ""},
  };
  for (const auto& c : cases) {
    // Cleared before each case, so the flag checked below tells whether this edit alone changed
    // something; a refused edit must leave it clear.
    dlg.State().SetModified(false);
    if (*c.refusal) prompts_.AnswerMessageBox(platform::IDOK);
    dlg.ApplyLayerProperty(c.row, c.text);
    EXPECT_EQ(dlg.PropertyList()->CellText(c.row, 1), c.shown) << c.row << " " << c.text;
    EXPECT_EQ(dlg.State().IsModified(), !*c.refusal) << c.row << " " << c.text;
    if (*c.refusal) {
      EXPECT_EQ(prompts_.Calls().back().text, c.refusal);
    }
  }
  // "1: Round-end" set type 1 and cleared both extensions.
  EXPECT_EQ(Layer("metal").path_type, 1);
  EXPECT_EQ(Layer("metal").path_ext1, 0);
  EXPECT_EQ(dlg.PropertyList()->CellText(kPropPathExt1, 1), "0.000");
  EXPECT_EQ(Layer("metal").cif_name, "CMX");
  EXPECT_EQ(Layer("metal").gds_number, 45);
  // Extensions open no editor for a layer whose type is not 4, or for several layers.
  EXPECT_EQ(dlg.PropertyList()->EditSubLabel(kPropPathExt1), nullptr);
  dlg.ApplyLayerProperty(kPropPathType, "4: Square-end,ext(custom)");
  EXPECT_NE(dlg.PropertyList()->EditSubLabel(kPropPathExt1), nullptr);
  // Closes the editor opened just above before the selection changes under it.
  dlg.PropertyList()->EndEdits();
  dlg.ClickRow(3, true, false);
  EXPECT_EQ(dlg.PropertyList()->EditSubLabel(kPropPathExt1), nullptr);
  // An edit applies to every selected layer.
  dlg.ApplyLayerProperty(kPropDataType, "7");
  EXPECT_EQ(Layer("metal").datatype, 7);
  EXPECT_EQ(Layer("poly").datatype, 7);
}

// layer0 and layer2 are taken, so the first insert gets layer1 and the second skips layer2 and
// gets layer3. Path width and type come from the current layer, metal.
TEST_F(TechEditorDlgTest, InsertTakesTheLowestFreeNameAndTheCurrentLayersLook) {
  CTechEditorDlg& dlg = Open();
  dlg.ClickRow(2, false, false);  // metal
  dlg.OnInsertLayer();
  EXPECT_EQ(Names().back(), "layer1");
  EXPECT_EQ(dlg.Selection().SelectedRows(), std::vector<int>{4});
  const LayerDef& inserted = Layer("layer1");
  EXPECT_EQ(inserted.path_width, Layer("metal").path_width);
  EXPECT_EQ(inserted.path_type, 4);
  // The new layer goes last in priority as well, with 0, and the others move up to make room: poly
  // goes from 1 to 2.
  EXPECT_EQ(inserted.priority, 0);
  EXPECT_EQ(dlg.State().PriorityOrder().back(), "layer1");
  EXPECT_EQ(Layer("poly").priority, 2);
  EXPECT_TRUE(dlg.State().IsModified());
  dlg.OnInsertLayer();
  EXPECT_EQ(Names().back(), "layer3");
}

// No start file is given, so the generated layers form a new file. The seed is written to the
// profile before the dialog exists, and the dialog shows it counted from one: 255 appears as 256.
TEST_F(TechEditorDlgTest, GenerateFromTheSeedSkipsTheBackgroundAndWraps) {
  platform::CProfile profile(platform::ProfileRoot::kCurrentUser, platform::kTechEditorProfileKey);
  profile.WriteInt("ColorIndex", "Seed", 255);
  dlg_ = std::make_unique<CTechEditorDlg>(*host_);
  ASSERT_TRUE(dlg_->Create());
  WithDialogs([&] { dlg_->OnGenerateLayers(); }, [](CDialog& d) {
    EXPECT_EQ(d.ItemText(1056), "256");
    d.SetItemText(1057, "3");
    d.PressButton(platform::IDOK);
  });
  ASSERT_EQ(Names(), (std::vector<std::string>{"layer0", "layer1", "layer2"}));
  // Entry 255, then 0 (white, the background) is skipped: 1 and 2.
  const platform::Color expected[] = {LayerPalette(255), LayerPalette(1), LayerPalette(2)};
  for (int i = 0; i < 3; ++i) {
    const LayerDef& l = Layer(dlg_->RowName(i));
    EXPECT_EQ(l.style.fill_color, expected[i]) << i;
    EXPECT_EQ(l.style.line_color, expected[i]) << i;
    EXPECT_EQ(l.gds_number, i);
  }
  // The seed moves on to the entry after the last one used: 255, 1 and 2 were taken, so 3 is
  // stored for the next run.
  EXPECT_EQ(profile.GetInt("ColorIndex", "Seed", -1), 3);
  EXPECT_TRUE(dlg_->State().IsNewFile());
  EXPECT_EQ(dlg_->Selection().Current(), 2);

  // More than there is room for: refused in the dialog.
  prompts_.AnswerMessageBox(platform::IDOK);
  WithDialogs([&] { dlg_->OnGenerateLayers(); }, [](CDialog& d) {
    // With 3 layers present, 254 more would make 257.
    d.SetItemText(1057, "254");
    d.PressButton(platform::IDOK);
  });
  EXPECT_EQ(prompts_.Calls().back().text, "New layer count exceeds available layer count");
  EXPECT_EQ(dlg_->RowCount(), 3);
}

// Rows 1 and 2 go and poly, the row after the current one, moves from 3 to 3 - 2 = 1 and becomes
// both current and selected.
TEST_F(TechEditorDlgTest, DeleteKeepsTheRowAfterTheCurrentOne) {
  CTechEditorDlg& dlg = Open();
  dlg.ClickRow(1, false, false);
  dlg.ClickRow(2, false, true);  // rows 1 and 2, row 2 current
  dlg.OnDeleteLayers();
  EXPECT_EQ(Names(), (std::vector<std::string>{"layer0", "poly"}));
  EXPECT_EQ(dlg.Selection().Current(), 1);
  EXPECT_EQ(dlg.Selection().SelectedRows(), std::vector<int>{1});
  // All rows selected: refused.
  dlg.ClickRow(0, false, false);
  dlg.ClickRow(1, true, false);
  prompts_.AnswerMessageBox(platform::IDOK);
  dlg.OnDeleteLayers();
  EXPECT_EQ(prompts_.Calls().back().text, "Minimum Number of Layer is 1.");
  EXPECT_EQ(dlg.RowCount(), 2);
}

TEST_F(TechEditorDlgTest, MovesAndTheirRefusals) {
  CTechEditorDlg& dlg = Open();
  const struct {
    std::function<void()> act;
    const char* refusal;
  } refusals[] = {
      {[&] { dlg.ClickRow(0, false, false); dlg.OnMoveUp(); }, "Allready in Top. No more MoveUp."},
      {[&] { dlg.ClickRow(3, false, false); dlg.OnMoveDown(); }, "Allready in Bottom. No more MoveDown."},
      {[&] { dlg.ClickRow(1, true, false); dlg.OnMoveDown(); }, "Multi-selected layers MoveUp operation are not permitted"},
  };
  // The order of the cases matters: the last one adds row 1 to the row 3 left selected by the case
  // before it, which is what makes it a multiple selection.
  for (const auto& r : refusals) {
    prompts_.AnswerMessageBox(platform::IDOK);
    r.act();
    EXPECT_EQ(prompts_.Calls().back().text, r.refusal);
  }
  dlg.ClickRow(3, false, false);
  dlg.OnMoveUp();
  EXPECT_EQ(Names(), (std::vector<std::string>{"layer0", "layer2", "poly", "metal"}));
  EXPECT_EQ(dlg.Selection().Current(), 2);
  // The move in file order put poly above metal, yet in priority order metal still comes first: a
  // move changes just the order on display. Here, moving layer0 down trades places with layer2,
  // and their priorities follow.
  dlg.OnOrderChange(1);
  dlg.ClickRow(0, false, false);
  dlg.OnMoveDown();
  EXPECT_EQ(Names(), (std::vector<std::string>{"layer2", "layer0", "metal", "poly"}));
  EXPECT_GT(Layer("layer2").priority, Layer("layer0").priority);
}

// With two layers selected, the dialog starts from line style 5 and line colour 0 instead of
// either layer's values. Pressing OK without touching the fill must leave each layer its own, so
// one fill colour is copied beforehand for comparison.
TEST_F(TechEditorDlgTest, NormalLayerDialogAppliesOnlyTouchedValues) {
  CTechEditorDlg& dlg = Open();
  dlg.ClickRow(0, false, false);
  dlg.ClickRow(1, true, false);
  const platform::Color fill0 = Layer("layer0").style.fill_color;
  WithDialogs([&] { dlg.OnEditLayers(); }, [](CDialog& d) {
    auto& normal = dynamic_cast<CNormalLayerDlg&>(d);
    EXPECT_EQ(d.windowTitle().toStdString(), "Normal layer multi selection : layer0, layer2 [2 Selected]");
    EXPECT_EQ(normal.values.line_style, 5);
    EXPECT_EQ(normal.values.line_color, 0u);
    normal.ChooseLineStyle(2);
    d.PressButton(platform::IDOK);
  });
  EXPECT_EQ(Layer("layer0").style.line_style, 2);
  EXPECT_EQ(Layer("layer2").style.line_style, 2);
  EXPECT_EQ(Layer("layer0").style.fill_color, fill0);
  EXPECT_TRUE(dlg.State().IsModified());
}

// With Synchronize on, the line first takes the fill's (1, 2, 3). Link then carries the step of 10
// on red over to green and blue, giving (11, 12, 13), and the fill follows the line. Both colours
// count as changed, the stipple does not.
TEST_F(TechEditorDlgTest, SynchronizeWithLinkMovesBothColours) {
  platform::ui::TestApplication();
  CNormalLayerDlg::Values start;
  start.line_color = platform::Rgb(250, 10, 0);
  start.fill_color = platform::Rgb(1, 2, 3);
  CNormalLayerDlg dlg(nullptr, nullptr, start, 1, "t", 1032);
  CDialog::ScopedModalHook hook([](CDialog& d) {
    auto& n = dynamic_cast<CNormalLayerDlg&>(d);
    d.ItemAs<QAbstractButton>(1048)->setChecked(true);  // line Link
    d.ItemAs<QAbstractButton>(1047)->setChecked(true);  // Synchronize: the line takes the fill colour
    EXPECT_EQ(n.values.line_color, platform::Rgb(1, 2, 3));
    n.OnColorScroll(1022, 10);  // a page on the line's red
    d.EndDialog(platform::IDOK);
  });
  ASSERT_EQ(dlg.DoModal(), platform::IDOK);
  EXPECT_EQ(dlg.values.line_color, platform::Rgb(11, 12, 13));
  EXPECT_EQ(dlg.values.fill_color, platform::Rgb(11, 12, 13));
  EXPECT_TRUE(dlg.line_color_changed);
  EXPECT_TRUE(dlg.fill_color_changed);
  EXPECT_FALSE(dlg.stipple_changed);

  // Linked, a step of 10 moves the three components and clamps each on its own: 250 stops at 255,
  // 0 becomes 10 and 128 becomes 138. Unlinked, only the chosen one moves, and 10 - 255 stops at
  // 0.
  std::array<int, 3> rgb = {250, 0, 128};
  EXPECT_TRUE(StepColorComponents(rgb, 0, 10, true));
  EXPECT_EQ(rgb, (std::array<int, 3>{255, 10, 138}));
  EXPECT_TRUE(StepColorComponents(rgb, 1, -255, false));
  EXPECT_EQ(rgb, (std::array<int, 3>{255, 0, 138}));
}

// Device names are matched whole and without regard to case: com4 and Clock$ are refused, while
// COM10 and CONX are longer than a reserved name and pass. POLY clashes with poly for the same
// reason of case. A space is illegal, a plus sign is not, and an empty name passes this check.
TEST_F(TechEditorDlgTest, RenameNameRules) {
  CTechEditorDlg& dlg = Open();
  const struct {
    const char* name;
    const char* refusal_start;  // "" passes
  } cases[] = {
      {"com4", "'com4' is Windows O/S reserved"}, {"Clock$", "'Clock$' is Windows O/S reserved"},
      {"LPT9", "'LPT9' is Windows O/S reserved"}, {"COM10", ""}, {"CONX", ""}, {"GATE", ""},
      {"metal 1", "'metal 1' is illegal layer name."}, {"metal_1+", ""}, {"POLY", "Layer POLY allready exists."},
      {"", ""},
  };
  for (const auto& c : cases) {
    if (*c.refusal_start) prompts_.AnswerMessageBox(platform::IDOK);
    // Counted first, so that the text compared below is known to come from this case and not from
    // an earlier refusal.
    const size_t before = prompts_.Calls().size();
    EXPECT_EQ(CRenameLayerDlg::CheckNewName(c.name, dlg.State().Tech()), !*c.refusal_start) << c.name;
    if (*c.refusal_start) {
      ASSERT_GT(prompts_.Calls().size(), before);
      EXPECT_EQ(prompts_.Calls().back().text.rfind(c.refusal_start, 0), 0u) << prompts_.Calls().back().text;
    }
  }
  // A rename on its own renames the current row's layer, in lower case.
  dlg.ClickRow(1, false, false);
  WithDialogs([&] { dlg.OnRenameLayer(); }, [](CDialog& d) {
    d.SetItemText(1058, "Gate");
    d.PressButton(platform::IDOK);
  });
  EXPECT_EQ(dlg.RowName(1), "gate");
  // Without a link, the rename is purely local and no record goes out.
  EXPECT_TRUE(host_->sent.empty());
  // Several rows: refused before anything happens.
  dlg.ClickRow(2, true, false);
  prompts_.AnswerMessageBox(platform::IDOK);
  dlg.OnRenameLayer();
  EXPECT_EQ(prompts_.Calls().back().text, "Select one layer to rename.");
}

// An answer that is already there ends the wait after one poll; without one the dialog gives up
// after ten. Both end with IDOK, so a caller must look at the answer itself and not at the
// dialog's result. Esc is the way out that returns IDCANCEL.
TEST_F(TechEditorDlgTest, WaitDialogsWithAndWithoutAnAnswer) {
  platform::ui::TestApplication();
  bool answered = false;
  struct {
    bool answer;
    int polls;
  } cases[] = {{true, 1}, {false, 10}};
  for (const auto& c : cases) {
    answered = c.answer;
    // The lambda reads answered by reference at each poll, so it has to outlive the dialog.
    CReplyWaitDlg wait(nullptr, "Wait Dialog", "text", platform::IDOK, 0, 100, [&] { return answered; });
    CDialog::ScopedModalHook hook([](CDialog& d) {
      d.PressButton(platform::IDOK);  // ignored until it may close
      RunWait(d);
    });
    EXPECT_EQ(wait.DoModal(), platform::IDOK);
    EXPECT_EQ(wait.Polls(), c.polls);
  }
  CReplyWaitDlg wait(nullptr, "Dialog", "text", 3, 1, 1000, [] { return false; });
  CDialog::ScopedModalHook hook([](CDialog& d) {
    dynamic_cast<CReplyWaitDlg&>(d).Poll();
    static_cast<QDialog&>(d).reject();  // Esc
  });
  EXPECT_EQ(wait.DoModal(), platform::IDCANCEL);
}

// A linked delete first asks the layout editor about the selected layers and goes ahead only on a
// 0. Both a 1 and silence keep the rows, each with its own message.
TEST_F(TechEditorDlgTest, LinkedDeleteAsksAndDeletesOnlyOnNotInUse) {
  host_->linked = true;
  CTechEditorDlg& dlg = Open();
  dlg.ClickRow(1, false, false);
  dlg.ClickRow(3, true, false);
  CDialog::ScopedModalHook hook(&RunWait);
  // In use: nothing deleted.
  host_->answer = 1;
  prompts_.AnswerMessageBox(platform::IDOK);
  dlg.OnDeleteLayers();
  EXPECT_EQ(prompts_.Calls().back().text, "in use");
  ASSERT_EQ(host_->sent.size(), 1u);
  auto query = records::DecodeLayersInUse(host_->sent[0]);
  ASSERT_TRUE(query);
  // The query names the selected layers in row order, and carries the file's path and the host's
  // handle so the layout editor knows which file is meant and where to reply.
  EXPECT_EQ(query->names, (std::vector<std::string>{"layer2", "poly"}));
  EXPECT_EQ(query->tech_path, path_);
  EXPECT_EQ(query->sender, 77u);
  EXPECT_EQ(dlg.RowCount(), 4);
  // No answer: nothing deleted either.
  host_->answer.reset();
  prompts_.AnswerMessageBox(platform::IDOK);
  // The 1 received for the previous query must not count here: a stale reply would bring up the
  // "in use" text instead of this one.
  dlg.OnDeleteLayers();
  EXPECT_EQ(prompts_.Calls().back().text,
            "The layout editor did not answer whether the layers are in use; nothing was deleted.");
  EXPECT_EQ(dlg.RowCount(), 4);
  // Not in use: deleted.
  host_->answer = 0;
  dlg.OnDeleteLayers();
  EXPECT_EQ(Names(), (std::vector<std::string>{"layer0", "metal"}));
}

// A linked rename asks the layout editor first and is saved only on a yes; on a no, the old name
// is put back and nothing is saved.
TEST_F(TechEditorDlgTest, LinkedRenameSavesOnlyAfterTheEditorsYes) {
  host_->linked = true;
  CTechEditorDlg& dlg = Open();
  dlg.ClickRow(3, false, false);
  // One command opens two dialogs in turn: the rename dialog is filled in and accepted, then the
  // wait dialog is polled to its end. RunWait ignores the first kind.
  auto rename_to = [&](const char* name) {
    WithDialogs([&] { dlg.OnRenameLayer(); }, [name](CDialog& d) {
      if (dynamic_cast<CRenameLayerDlg*>(&d)) {
        d.SetItemText(1058, name);
        d.PressButton(platform::IDOK);
      }
      RunWait(d);
    });
  };
  host_->answer = 0;
  prompts_.AnswerMessageBox(platform::IDOK);  // the cells will be saved
  prompts_.AnswerMessageBox(platform::IDOK);  // not renamed
  rename_to("Gate");
  EXPECT_EQ(prompts_.Calls().back().text, "The layout editor did not rename the layer; the rename is undone.");
  EXPECT_EQ(dlg.RowName(3), "poly");
  EXPECT_TRUE(host_->saves.empty());
  ASSERT_EQ(host_->sent.size(), 1u);
  auto record = records::DecodeLayerRename(host_->sent[0]);
  ASSERT_TRUE(record);
  // The record already holds the new name in lower case, as the row will show it.
  EXPECT_EQ(record->old_name, "poly");
  EXPECT_EQ(record->new_name, "gate");
  // Modified now (the undo was an edit too): asked to save first; then the yes saves as a rename's save.
  host_->answer = 1;
  prompts_.AnswerMessageBox(platform::IDYES);
  prompts_.AnswerMessageBox(platform::IDOK);
  rename_to("Gate");
  EXPECT_EQ(dlg.RowName(3), "gate");
  // Two saves in this order: the ordinary one agreed to at the question, then the one marked as a
  // rename's, after which the file counts as unmodified.
  ASSERT_EQ(host_->saves.size(), 2u);
  EXPECT_FALSE(host_->saves[0].second);
  EXPECT_TRUE(host_->saves[1].second);
  EXPECT_FALSE(dlg.State().IsModified());
  // A name too long for the record is refused before anything changes.
  prompts_.AnswerMessageBox(platform::IDOK);
  // 27 characters. Only one answer is queued, so the refusal has to come before the notice about
  // saving the cells.
  rename_to("abcdefghijklmnopqrstuvwxyz0");
  EXPECT_EQ(prompts_.Calls().back().text, "Layer name 'abcdefghijklmnopqrstuvwxyz0' is too long for the layout editor's records.");
  EXPECT_EQ(dlg.RowName(3), "gate");
}

// A notice that the stipple list was saved makes the dialog save its own file, now pointing at the
// new list, and load the patterns from it. Doing this under an open modal dialog would change the
// data that dialog works on, so it is put off until the dialog closes.
TEST_F(TechEditorDlgTest, StippleNoticeSavesThenReloadsAndWaitsForOpenDialogs) {
  CTechEditorDlg& dlg = Open();
  const std::string list = WriteTempFile("new.lst", "dots\t0080 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000\n");
  const auto notice = *records::EncodePathRecord(records::kStippleSaved, list);
  // While the rule files dialog is open the notice waits.
  WithDialogs([&] { dlg.OnRuleFilesPath(); }, [&](CDialog& d) {
    // True means the record was accepted, even though the work is still to be done.
    EXPECT_TRUE(dlg.OnCopyData(9, notice));
    EXPECT_TRUE(host_->saves.empty());
    d.EndDialog(platform::IDCANCEL);
  });
  ASSERT_EQ(host_->saves.size(), 1u);
  EXPECT_EQ(host_->saves[0].first, path_);
  EXPECT_EQ(dlg.State().Tech()->GetStippleFile(), list);
  // The count is not the number of lines in the list: one line gives 3 here.
  EXPECT_EQ(dlg.State().Tech()->GetStippleCount(), 3);
  EXPECT_FALSE(dlg.State().IsModified());
  EXPECT_NE(ReadFileBytes(path_).find("new.lst"), std::string::npos);
  // Replies and other sizes.
  EXPECT_TRUE(dlg.OnCopyData(9, records::EncodeReply(1)));
  EXPECT_TRUE(dlg.ReplyReceived());
  EXPECT_EQ(dlg.ReplyValue(), 1);
  // A record of a size that matches no known kind is turned down with false.
  EXPECT_FALSE(dlg.OnCopyData(9, records::Bytes(12, 0)));
}

// A file with a colour map is in the old form, and saving asks which form to write: Cancel writes
// nothing, No keeps the old form with its colour map section.
TEST_F(TechEditorDlgTest, SaveQuestionsOfTheOldFormAndClose) {
  WriteTempFile("colormap.lcm", "");
  std::string map;
  for (int i = 0; i < 64; ++i) map += std::to_string(i) + "\t" + std::to_string(i) + "\t0\t0\n";
  WriteTempFile("colormap.lcm", map);
  CTechEditorDlg& dlg = Open("%colormap_file\ncolormap.lcm\n%definition\nm1\nm2\n%color\nm1 3\nm2 4\n");
  ASSERT_TRUE(dlg.State().Tech()->IsOldForm());
  const std::string before = ReadFileBytes(path_);
  prompts_.AnswerMessageBox(platform::IDCANCEL);
  dlg.OnSave();
  EXPECT_EQ(prompts_.Calls().back().text.rfind("Current technology file is old version. Save new version?", 0), 0u);
  EXPECT_TRUE(host_->saves.empty());
  prompts_.AnswerMessageBox(platform::IDNO);  // the old form
  dlg.OnSave();
  ASSERT_EQ(host_->saves.size(), 1u);
  EXPECT_NE(ReadFileBytes(path_).find("colormap_file"), std::string::npos);

  // Close with unsaved work: Cancel at the old-form question keeps the window (the work would be lost).
  dlg.ApplyLayerProperty(kPropCifName, "Q");
  prompts_.AnswerMessageBox(platform::IDYES);     // save changes?
  prompts_.AnswerMessageBox(platform::IDCANCEL);  // old form question
  dlg.OnClose();
  EXPECT_TRUE(dlg.State().Tech() != nullptr);
  // A No to saving discards the edit, so the question about the form does not come up, and the
  // window lets go of its file.
  prompts_.AnswerMessageBox(platform::IDNO);
  dlg.OnClose();
  EXPECT_EQ(dlg.State().Tech(), nullptr);
}

// The old form has room for 56 colours. The red value i differs for each of the 57 layers, and the
// three colours within a layer are equal, so exactly 57 distinct ones are counted.
TEST_F(TechEditorDlgTest, FiftySevenColoursDoNotFitTheOldForm) {
  std::string map, text = "%colormap_file\ncolormap.lcm\n%definition\n";
  for (int i = 0; i < 64; ++i) map += std::to_string(i) + "\t" + std::to_string(i) + "\t9\t9\n";
  WriteTempFile("colormap.lcm", map);
  for (int i = 0; i < 57; ++i) text += "m" + std::to_string(i) + "\n";
  CTechEditorDlg& dlg = Open(text);
  ASSERT_TRUE(dlg.State().Tech()->IsOldForm());
  for (int i = 0; i < 57; ++i) {
    LayerDef* def = nullptr;
    // The definitions are changed in place through the pointer, without going through the dialog's
    // edit commands.
    ASSERT_TRUE(dlg.State().Tech()->GetLayerDefPtr(&def, i));
    def->style.fill_color = def->style.line_color = def->style.line_color_sel = platform::Rgb(uint8_t(i), 1, 2);
  }
  const std::string tec = ReadFileBytes(path_), lcm = ReadFileBytes(TempPath("colormap.lcm"));
  prompts_.AnswerMessageBox(platform::IDNO);
  prompts_.AnswerMessageBox(platform::IDOK);
  dlg.OnSave();
  EXPECT_EQ(prompts_.Calls().back().text, "You set 57 different Color. You should decrease number of colors under 56");
  // The count has to be checked before either file is written; otherwise the technology file and
  // its colour map could end up out of step.
  EXPECT_EQ(ReadFileBytes(path_), tec);
  EXPECT_EQ(ReadFileBytes(TempPath("colormap.lcm")), lcm);
  EXPECT_TRUE(host_->saves.empty());
}

// The dialog has unsaved work from here on. A missing file is reported before the save question,
// so one answer is enough, and the path shown stays that of the file still open.
TEST_F(TechEditorDlgTest, BrowseAsksBeforeReplacingWorkAndKeepsThePathOfAFailedRead) {
  CTechEditorDlg& dlg = Open();
  dlg.ApplyLayerProperty(kPropCifName, "ZZ");
  prompts_.AnswerFile(TempPath("missing.tec"));
  prompts_.AnswerMessageBox(platform::IDOK);
  dlg.OnBrowse();
  EXPECT_EQ(prompts_.Calls().back().text, "Technology File " + TempPath("missing.tec") + " does not exist.\n");
  EXPECT_EQ(dlg.State().CurrentPath(), path_);
  EXPECT_EQ(dlg.ItemText(kTecPathEdit), path_);
  const std::string other = WriteTempFile("other.tec", "%definition\nx\n");
  prompts_.AnswerFile(other);
  prompts_.AnswerMessageBox(platform::IDCANCEL);  // Save changes to t.tec?
  dlg.OnBrowse();
  EXPECT_EQ(prompts_.Calls().back().text, "Save changes to t.tec");
  EXPECT_EQ(dlg.RowCount(), 4);
  prompts_.AnswerFile(other);
  // No drops the edit, and the other file replaces the rows and the path.
  prompts_.AnswerMessageBox(platform::IDNO);
  dlg.OnBrowse();
  EXPECT_EQ(Names(), std::vector<std::string>{"x"});
  EXPECT_EQ(dlg.ItemText(kTecPathEdit), other);
}

TEST_F(TechEditorDlgTest, RowsPaintWithTheirSamplesAndTheHeaderFollowsTheView) {
  CTechEditorDlg& dlg = Open();
  dlg.resize(900, 640);
  dlg.show();
  // Lets the pending show, resize and paint events run, so the list has its final size before it
  // is grabbed.
  QCoreApplication::processEvents();
  QImage shot = dlg.LayerList()->viewport()->grab().toImage();
  ASSERT_FALSE(shot.isNull());
  std::set<QRgb> colours;
  // Every second pixel in both directions is enough: more than two colours means the rows hold
  // something beyond one text colour on one background.
  for (int y = 0; y < shot.height(); y += 2)
    for (int x = 0; x < shot.width(); x += 2) colours.insert(shot.pixel(x, y));
  EXPECT_GT(colours.size(), 2u);
}

}  // namespace

namespace {

// The technology editor's window and its small dialogs as a person first meets them.
TEST_F(TechEditorDlgTest, TheWindowAndItsDialogsLayOutSoundly) {
  // The small dialogs are built directly, without running them, and handed to the layout check
  // together. Several use the open file's data, so the main window is hidden but kept alive.
  CTechEditorDlg& dlg = Open();
  platform::ui::testing::ExpectSoundLayout(&dlg, "the technology editor");
  dlg.hide();
  CTechFile* tech = dlg.State().Tech();
  std::array<platform::Color, kSysColorCount> colors{};
  CGenerateLayerDlg generate(nullptr, 4);
  CRenameLayerDlg rename(nullptr, tech, "metal");
  CRuleFilesPathDlg rules(nullptr, "a.rul", "b.rul");
  CSystemColorsDlg system(nullptr, colors, 0);
  CTechAboutDlg about(nullptr, "Marlox");
  CNormalLayerDlg normal(nullptr, tech, CNormalLayerDlg::Values{}, 1, "metal", 1032);
  CSelectedLayerDlg selected(nullptr, CSelectedLayerDlg::Values{}, 1, "metal", 1032);
  // The condition stays false, so the dialog is checked in its waiting state.
  CReplyWaitDlg wait(nullptr, "Marlox", "Waiting for the layout editor's answer.", platform::IDOK, 1, 1000,
                     [] { return false; });
  platform::ui::testing::ExpectSoundModalLayouts({&generate, &rename, &rules, &system, &about, &normal, &selected, &wait});
}

}  // namespace
