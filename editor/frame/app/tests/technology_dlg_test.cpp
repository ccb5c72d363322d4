// The built-in Technology Editor in the real main window, offscreen, on a copy of the demo project:
// STechnology opens it on the Layer pane's technology, a save reaches the project, Delete and Rename go
// through the main window's own answers.

#include <gtest/gtest.h>

#include <QApplication>
#include <filesystem>
#include <functional>
#include <map>

#include "editor/database/cell.h"
#include "editor/database/cell_side_readers.h"
#include "editor/database/obj.h"
#include "editor/database/project.h"
#include "editor/frame/app/kelvor_app.h"
#include "editor/frame/app/main_frame.h"
#include "editor/frame/app/tests/demo_frame_fixture.h"
#include "editor/frame/app/technology_command.h"
#include "editor/frame/panes/layer_pane.h"
#include "editor/technology/tech_file.h"
#include "editor/technology/ui/tech_layer_dialogs.h"
#include "platform/base/files.h"
#include "platform/base/scripted_prompts.h"
#include "platform/base/testing/test_fixture.h"
#include "platform/ui/app_start.h"

namespace {

namespace rec = formats::records;
using platform::ui::CDialog;

class TechnologyDlgTest : public CDemoFrameTest {
 protected:
  TechnologyDlgTest() : CDemoFrameTest(SUITE_BUILD_DIR) {}
  CMainFrame& Start(const std::string& project) { return CDemoFrameTest::Start(project, true); }
  // Runs STechnology with `script` on the window; the window's own dialogs go to `nested` (wait
  // dialogs run their polls at once).
  void RunEditor(CMainFrame& f, const std::function<void(CTechnologyDlg&)>& script,
                 const std::function<void(CDialog&)>& nested = {}) {
    bool opened = false;
    CDialog::ScopedModalHook hook([&](CDialog& d) {
      if (auto* t = dynamic_cast<CTechnologyDlg*>(&d)) {
        opened = true;
        script(*t);
        return;
      }
      if (auto* wait = dynamic_cast<CReplyWaitDlg*>(&d)) {
        while (wait->Poll()) {
        }
        return;
      }
      if (nested) nested(d);
    });
    EXPECT_EQ(f.RunWord("STechnology"), 1);
    EXPECT_TRUE(opened);
  }
  static int RowOf(CTechEditorDlg& dlg, const std::string& name) {
    for (int row = 0; row < dlg.RowCount(); ++row)
      if (dlg.RowName(row) == name) return row;
    return -1;
  }
  static std::map<int, std::string> LayersOf(CMainFrame& f, CCell* cell) {
    std::map<int, std::string> out;
    for (CObj* o : cell->Objects())
      if (o && o->GetKind() != kKindInstance) out[o->GetId()] = f.LayerPane().LayerName(o->GetLayer());
    return out;
  }
  std::string LastMessage() const { return prompts_->Calls().empty() ? "" : prompts_->Calls().back().text; }

};

TEST_F(TechnologyDlgTest, OpensOnACopyOfThePanesTechnologyWithTheCurrentLayerSelected) {
  CMainFrame& f = Start(project_);
  ASSERT_TRUE(f.LayerPane().SetCurrentLayer("metal1"));
  // A change the pane holds in memory only: the window starts from it, modified.
  CTechFile* pane_tech = f.LayerPane().Tech();
  pane_tech->SetLayerCif("metal1", "CMX");
  pane_tech->SetModified(true);
  prompts_->AnswerMessageBox(platform::IDNO);  // not written first
  RunEditor(f, [&](CTechnologyDlg& dlg) {
    EXPECT_EQ(prompts_->Calls().at(0).text, "Current technology file has been modified.\nDo you want to update before editing?");
    EXPECT_EQ(dlg.windowTitle().toStdString(), "Technology Editor");
    EXPECT_NE(dlg.State().Tech(), pane_tech);
    EXPECT_EQ(dlg.RowCount(), f.LayerPane().GetLayerCount());
    EXPECT_EQ(dlg.ItemText(kTecPathEdit), pane_tech->GetTechFile());
    EXPECT_EQ(dlg.Selection().SelectedRows(), std::vector<int>{RowOf(dlg, "metal1")});
    EXPECT_EQ(dlg.State().Tech()->Layer(RowOf(dlg, "metal1"))->cif_name, "CMX");
    EXPECT_TRUE(dlg.State().IsModified());
    // Close without saving leaves the pane's technology and its file as they were.
    prompts_->AnswerMessageBox(platform::IDNO);
    dlg.OnClose();
    EXPECT_EQ(LastMessage(), "Current technology has been modified.\nDo you want to save before exiting?");
  });
  EXPECT_EQ(f.LayerPane().Tech(), pane_tech);
  CTechFile on_disk;
  ASSERT_TRUE(on_disk.ReadTech(TempPath("demo/demo.tec").c_str()));
  EXPECT_NE(on_disk.Layer(on_disk.SearchLayer("metal1"))->cif_name, "CMX");
}

// A technology changed in memory is offered for saving before either editor opens on it: Yes writes it
// to its file and goes on, Cancel (and No for the stipple editor) opens nothing.
TEST_F(TechnologyDlgTest, AModifiedTechnologyIsOfferedForSavingBeforeAnEditorOpens) {
  const struct {
    const char* word;
    int answer;
    int result;
    bool opens;
    bool written;
  } rows[] = {
      {"STechnology", platform::IDYES, 1, true, true},
      {"STechnology", platform::IDCANCEL, 0, false, false},
      {"SStipple", platform::IDNO, 0, false, false},
      {"SStipple", platform::IDYES, 1, true, true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::string(r.word) + " " + std::to_string(r.answer));
    std::filesystem::copy_file(std::string(SUITE_BUILD_DIR) + "/demo/demo.tec", TempPath("demo/demo.tec"),
                               std::filesystem::copy_options::overwrite_existing);
    CMainFrame& f = Start(project_);
    CTechFile* tech = f.LayerPane().Tech();
    ASSERT_NE(tech, nullptr);
    tech->SetLayerCif("metal1", "CMX");
    tech->SetModified(true);
    prompts_->AnswerMessageBox(r.answer);
    bool opened = false;
    CDialog::ScopedModalHook hook([&](CDialog&) { opened = true; });
    EXPECT_EQ(f.RunWord(r.word), r.result);
    EXPECT_EQ(opened, r.opens);
    ASSERT_FALSE(prompts_->Calls().empty());
    EXPECT_EQ(prompts_->Calls().front().caption, "Technology editor");
    EXPECT_EQ(tech->IsModified(), !r.written);
    CTechFile on_disk;
    ASSERT_TRUE(on_disk.ReadTech(TempPath("demo/demo.tec").c_str()));
    EXPECT_EQ(on_disk.Layer(on_disk.SearchLayer("metal1"))->cif_name == "CMX", r.written);
    tech->SetModified(false);  // the next row starts a window of its own
    app_.reset();
  }
}

TEST_F(TechnologyDlgTest, ASavedColourAndOrderReachTheProjectWhoseFileKeepsItsPath) {
  CMainFrame& f = Start(project_);
  ASSERT_EQ(f.RunWord("OpenCell", {"top"}), 1);
  CCell* top = f.GetProject()->FindCell("top", kFindPlain);
  ASSERT_NE(top, nullptr);
  const std::map<int, std::string> before = LayersOf(f, top);
  const int poly_before = f.LayerPane().SearchLayer("poly");
  ASSERT_GT(poly_before, 0);
  const platform::Color colour = platform::Rgb(10, 20, 30);
  prompts_->AnswerColor(colour);
  RunEditor(
      f,
      [&](CTechnologyDlg& dlg) {
        dlg.ClickRow(RowOf(dlg, "poly"), false, false);
        dlg.OnEditLayers();
        dlg.OnMoveUp();
        ASSERT_TRUE(dlg.State().IsModified());
        dlg.OnSave();
        EXPECT_FALSE(dlg.State().IsModified());
        dlg.OnClose();
      },
      [](CDialog& d) {
        auto& normal = dynamic_cast<CNormalLayerDlg&>(d);
        normal.OnColorPanel(1040);  // the fill's Color Panel
        d.PressButton(platform::IDOK);
      });
  CLayerPane& pane = f.LayerPane();
  const int poly = pane.SearchLayer("poly");
  EXPECT_EQ(poly, poly_before - 1);
  EXPECT_EQ(pane.Tech()->Layer(poly)->style.fill_color, colour);
  ASSERT_NE(pane.GetLayerDisplay(poly), nullptr);
  EXPECT_EQ(pane.GetLayerDisplay(poly)->fill_color, colour);
  EXPECT_FALSE(pane.Tech()->IsModified());
  // The objects keep their layers by name; the project file still names its technology beside it.
  EXPECT_EQ(LayersOf(f, top), before);
  EXPECT_EQ(f.GetProject()->GetTechFilePath(), "demo.tec");
  const std::string prj = ReadFileBytes(project_);
  EXPECT_NE(prj.find("demo.tec"), std::string::npos);
  // No "updated" line from the window's writer.
  for (const auto& [level, text] : f.LastMessages()) EXPECT_EQ(text.find("updated"), std::string::npos) << text;
}

TEST_F(TechnologyDlgTest, DeleteOfALayerTheTopCellUsesIsRefusedByTheFramesAnswer) {
  CMainFrame& f = Start(project_);
  ASSERT_EQ(f.RunWord("OpenCell", {"top"}), 1);
  ASSERT_GE(f.LayerPane().GetOrCreateLayer("spare"), 0);
  prompts_->AnswerMessageBox(platform::IDNO);  // the added layer stays in memory only
  RunEditor(f, [&](CTechnologyDlg& dlg) {
    const int rows = dlg.RowCount();
    dlg.ClickRow(RowOf(dlg, "metal2"), false, false);
    prompts_->AnswerMessageBox(platform::IDOK);
    dlg.OnDeleteLayers();
    EXPECT_EQ(LastMessage(), "Selected layers are used in KelvorPro Opened Cell");
    EXPECT_EQ(dlg.RowCount(), rows);
    // A layer no cell uses goes.
    dlg.ClickRow(RowOf(dlg, "spare"), false, false);
    dlg.OnDeleteLayers();
    EXPECT_EQ(dlg.RowCount(), rows - 1);
    EXPECT_EQ(RowOf(dlg, "spare"), -1);
    prompts_->AnswerMessageBox(platform::IDNO);
    dlg.OnClose();
  });
}

TEST_F(TechnologyDlgTest, DeleteAsksAboutLoadedCellsAndRenewsThem) {
  CMainFrame& f = Start(project_);
  CProject* project = f.GetProject();
  CCell* via = project->FindCell("via", kFindPlain);
  CCell* row = project->FindCell("row", kFindPlain);
  ASSERT_TRUE(via && row);
  ASSERT_TRUE(via->Load());
  ASSERT_TRUE(row->Load());
  // The main window would find the layers in use; a stand-in says they are not, so the cells' question
  // comes.
  const auto not_in_use = [](const rec::Bytes&, const std::function<void(const rec::Bytes&)>& reply) {
    reply(rec::EncodeReply(0));
    return true;
  };
  RunEditor(f, [&](CTechnologyDlg& dlg) {
    dlg.TechnologyHost().SetRecordSender(not_in_use);
    const int rows = dlg.RowCount();
    dlg.ClickRow(RowOf(dlg, "contact"), false, false);
    dlg.ClickRow(RowOf(dlg, "metal1"), true, false);
    prompts_->AnswerMessageBox(platform::IDCANCEL);
    dlg.OnDeleteLayers();
    // contact is in via; metal1 in via and row: three entries, named last listed first.
    const std::string question = LastMessage();
    EXPECT_EQ(question.rfind("There are the selected layers in the \"", 0), 0u) << question;
    EXPECT_NE(question.find("\" cell.\r\nBefore executing this command, all undo/redo and journaling information in these "
                            "cells will be cleared.\r\nWould you like to execute this command, sincerely?"),
              std::string::npos)
        << question;
    EXPECT_NE(question.find("\"via\""), std::string::npos);
    EXPECT_NE(question.find("\"row\""), std::string::npos);
    EXPECT_EQ(dlg.RowCount(), rows);
    EXPECT_TRUE(via->HasFlags(kCellLoaded));

    // A listed cell with unsaved edits stops it: renewing would drop them.
    row->SetModified(1);
    prompts_->AnswerMessageBox(platform::IDOK);
    dlg.OnDeleteLayers();
    EXPECT_EQ(LastMessage(), "Cell 'row' has unsaved changes; save it before deleting its layers.");
    EXPECT_EQ(dlg.RowCount(), rows);
    row->SetModified(0);

    dlg.ClickRow(RowOf(dlg, "contact"), false, false);
    prompts_->AnswerMessageBox(platform::IDOK);
    dlg.OnDeleteLayers();
    EXPECT_EQ(LastMessage(),
              "There is the selected layer in the \"via\" cell.\r\nBefore executing this command, all undo/redo and "
              "journaling information in the cell will be cleared.\r\nWould you like to execute this command, sincerely?");
    EXPECT_EQ(dlg.RowCount(), rows - 1);
    // Read from its own file when next needed.
    EXPECT_FALSE(via->HasFlags(kCellLoaded));
    EXPECT_FALSE(via->HasFlags(kCellSwapped));
    EXPECT_TRUE(row->HasFlags(kCellLoaded));
    prompts_->AnswerMessageBox(platform::IDNO);
    dlg.OnClose();
  });
}

TEST_F(TechnologyDlgTest, RenameChangesEveryCellFilesLayerSection) {
  CMainFrame& f = Start(project_);
  RunEditor(
      f,
      [&](CTechnologyDlg& dlg) {
        dlg.ClickRow(RowOf(dlg, "poly"), false, false);
        prompts_->AnswerMessageBox(platform::IDOK);  // all opened cells saved, undo cleared
        dlg.OnRenameLayer();
        EXPECT_GE(RowOf(dlg, "poly_x"), 0);
        EXPECT_FALSE(dlg.State().IsModified());
        dlg.OnClose();
      },
      [](CDialog& d) {
        if (!dynamic_cast<CRenameLayerDlg*>(&d)) return;
        d.SetItemText(1058, "Poly_X");
        d.PressButton(platform::IDOK);
      });
  EXPECT_GE(f.LayerPane().SearchLayer("poly_x"), 0);
  EXPECT_EQ(f.LayerPane().Tech()->SearchLayer("poly"), -1);
  EXPECT_GT(CellFilesRenamed(f, "poly", "poly_x"), 0);
  CTechFile on_disk;
  ASSERT_TRUE(on_disk.ReadTech(TempPath("demo/demo.tec").c_str()));
  EXPECT_GE(on_disk.SearchLayer("poly_x"), 0);
}

TEST_F(TechnologyDlgTest, WithoutAProjectTheListIsEmptyAndASaveTouchesOnlyTheFile) {
  CMainFrame& f = Start("");
  const std::string file = TempPath("demo/demo.tec");
  RunEditor(f, [&](CTechnologyDlg& dlg) {
    EXPECT_EQ(dlg.RowCount(), 0);
    prompts_->AnswerMessageBox(platform::IDOK);
    dlg.OnDeleteLayers();
    EXPECT_EQ(LastMessage(), "Technology file is not loaded.");
    prompts_->AnswerFile(file);
    dlg.OnBrowse();
    ASSERT_GT(dlg.RowCount(), 2);
    const int rows = dlg.RowCount();
    // Nobody to ask: the layer goes at once.
    dlg.ClickRow(RowOf(dlg, "metal2"), false, false);
    dlg.OnDeleteLayers();
    EXPECT_EQ(dlg.RowCount(), rows - 1);
    dlg.OnSave();
    EXPECT_FALSE(dlg.State().IsModified());
    dlg.OnClose();
  });
  EXPECT_EQ(f.GetProject(), nullptr);
  CTechFile on_disk;
  ASSERT_TRUE(on_disk.ReadTech(file.c_str()));
  EXPECT_EQ(on_disk.SearchLayer("metal2"), -1);
}

}  // namespace
