// Import, Export and Batch GDSII Import: the extension rules, the converter's argument vector as the
// frame hands it over (its starter records it and starts nothing), and the batch import's refusals.
// The fixture works on a copy of SUITE_BUILD_DIR's demo project.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/database/project.h"
#include "editor/dialogs/project/convert_dlgs.h"
#include "editor/dialogs/project/tests/project_fixture.h"
#include "editor/frame/app/main_frame.h"
#include "platform/base/files.h"

namespace {

using platform::ui::CDialog;
using Args = std::vector<std::string>;

// Plays the user in the converter dialogs and checks which argument vector reaches the frame's
// converter starter. Each dialog test passes a lambda to RunWith, which runs while the dialog is
// open, types into its items and presses its buttons. The starter installed in SetUp appends each
// vector to starts_, so a test compares that list after the dialog has closed. Answers to message
// boxes are queued before the run, because the boxes come up while the lambda is still pressing
// buttons.
class ConvertDialogsTest : public ProjectDialogFixture {
 protected:
  void SetUp() override {
    ProjectDialogFixture::SetUp();
    // Returning true tells the frame that the start succeeded, so the command goes on to complete
    // as it would with a real converter.
    H().Frame().SetConverterStarter([this](const Args& args, const std::string&) {
      starts_.push_back(args);
      return true;
    });
  }
  void TearDown() override {
    // The starter captures this, so it is taken out of the frame before the fixture object goes
    // away.
    H().Frame().SetConverterStarter({});
    ProjectDialogFixture::TearDown();
  }
  // Hides the base class's RunWith and passes it an empty argument list, so every dialog here
  // opens without command arguments.
  int RunWith(const std::string& word, const User& user) { return ProjectDialogFixture::RunWith(word, {}, user); }
  std::vector<Args> starts_;
};

TEST_F(ConvertDialogsTest, ExportKeepsTheExtensionInLineWithTheFormat) {
  // Trailing blanks are cut before the extension is swapped: format 1 turns "chip.GDS  " into
  // "chip.cif". Format 0 stands for .gds.
  EXPECT_EQ(CExportDlg::BrowsedPath("/o/chip.GDS  ", 1), "/o/chip.cif");
  EXPECT_EQ(CExportDlg::BrowsedPath("/o/chip", 0), "/o/chip.gds");
  EXPECT_EQ(CExportDlg::PathForFormat("/o/chip", 0), "/o/chip.gds");
  EXPECT_EQ(CExportDlg::PathForFormat("/o/chip.dxf", 0), "/o/chip.gds");
  // The extension is compared without regard to case, so a matching ".GDS" keeps its spelling.
  EXPECT_EQ(CExportDlg::PathForFormat("/o/chip.GDS", 0), "/o/chip.GDS");
  // An empty path stays empty instead of becoming a bare extension.
  EXPECT_EQ(CExportDlg::PathForFormat("", 2), "");
  EXPECT_EQ(CExportDlg::PathAtOk("/o/chip \t", 0), "/o/chip.gds");
  EXPECT_EQ(CExportDlg::PathAtOk("/o/chip.cif", 0), "/o/chip.cif");  // another format's extension stays
  // The folder and everything from the first dot on are dropped, so "chip.v2.gds" gives "chip.prj"
  // and not "chip.v2.prj".
  EXPECT_EQ(CImportDlg::ProposedProject("/in/chip.v2.gds"), "chip.prj");
  EXPECT_EQ(CImportDlg::ProposedProject(""), "");

  bool run_enabled = true, run_checked = false;
  ASSERT_EQ(RunWith("Export", [&](CDialog& d) {
              d.PressButton(platform::IDOK);  // no file
              Type(d, CExportDlg::kOutput, TempPath("out"));
              // DXF greys out the run-now box but leaves its check mark, so choosing CIF
              // afterwards still starts the converter.
              d.PressButton(CExportDlg::kDxf);
              run_enabled = d.Item(CExportDlg::kRunNow)->isEnabled();
              run_checked = d.ItemAs<QAbstractButton>(CExportDlg::kRunNow)->isChecked();
              d.PressButton(CExportDlg::kCif);
              d.PressButton(platform::IDOK);
            }), 1);
  EXPECT_FALSE(run_enabled);
  EXPECT_TRUE(run_checked);
  ASSERT_EQ(starts_.size(), 1u);
  const Args& a = starts_[0];
  // The output was typed as "out"; the format chosen last, CIF, supplies the ".cif" seen here.
  EXPECT_EQ(Args(a.begin(), a.begin() + 6), (Args{"-autorun", "-case", "-m", "m2c", "-c", TempPath("out.cif")}));
  EXPECT_EQ(a[7], H().Frame().GetProject()->GetFullPath());
  EXPECT_TRUE(Echoed("Command>  Export " + TempPath("out.cif") + " CIF"));
}

TEST_F(ConvertDialogsTest, ImportHandsOverTheDialogsFlagsAndTheFileAsOneArgument) {
  // The blank and the quotes in the name would show up any splitting or quoting on the way to the
  // converter.
  const std::string input = WriteTempFile("in/my chip \"v2\".gds", "x");
  bool tech_enabled = true;
  H().Prompts().AnswerMessageBox(platform::IDOK);  // "Technology file must be specified."
  ASSERT_EQ(RunWith("Import", [&](CDialog& d) {
              Type(d, CImportDlg::kInput, input);
              Type(d, CImportDlg::kProject, TempPath("made/chip.prj"));
              d.PressButton(platform::IDOK);
              // Without this tick the OK above is refused for want of a technology file; with it
              // the same input passes and "-notech" is handed over.
              Tick(d, CImportDlg::kNoTech, true);
              tech_enabled = d.Item(CImportDlg::kTech)->isEnabled();
              d.PressButton(platform::IDOK);
            }), 1);
  EXPECT_FALSE(tech_enabled);
  ASSERT_EQ(starts_.size(), 1u);
  EXPECT_EQ(starts_[0], (Args{"-autorun", "-notech", "-m", "g2m", "-g", input, "-p", TempPath("made/chip.prj")}));
  // The completed line names the files (the record's values, not emptied ones).
  EXPECT_TRUE(Echoed("Command>  Import \"" + TempPath("in/my")));
  // The object lives on: its values show at the next opening.
  std::string shown;
  RunWith("Import", [&](CDialog& d) {
    shown = d.ItemText(CImportDlg::kInput);
    d.PressButton(platform::IDCANCEL);
  });
  EXPECT_EQ(shown, input);
}

TEST_F(ConvertDialogsTest, BatchImportStartsOneConverterPerFileAndRefusesSubfolders) {
  // Only pads.gds can be started: core.GDS needs a folder "core" where a plain file already
  // stands, and notes.txt is no GDS file.
  WriteTempFile("gds/pads.gds", "x");
  WriteTempFile("gds/core.GDS", "x");
  WriteTempFile("gds/core", "a file where the folder should be");
  WriteTempFile("gds/notes.txt", "x");
  ASSERT_EQ(RunWith("BatchGDSIIImport", [&](CDialog& d) {
              Type(d, CBatchGdsiiImportDlg::kFolder, TempPath("gds"));
              Tick(d, CBatchGdsiiImportDlg::kNoTech, true);
              d.PressButton(platform::IDOK);
            }), 1);
  ASSERT_EQ(starts_.size(), 1u);
  // Each project goes into a new folder named after its file, so gds/pads.gds becomes
  // gds/pads/pads.prj.
  EXPECT_EQ(starts_[0], (Args{"-ok", "-notech", "-m", "g2m", "-g", TempPath("gds/pads.gds"), "-p",
                              TempPath("gds/pads/pads.prj")}));
  EXPECT_TRUE(platform::FolderExists(TempPath("gds/pads")));
  // Now the folder holds a subfolder: the stop box, nothing started.
  const size_t mark = H().Prompts().Calls().size();
  H().Prompts().AnswerMessageBox(platform::IDOK);
  // Nothing is typed this time: the dialog still holds the folder from the first run, and the
  // "pads" folder made by that run is what triggers the refusal.
  RunWith("BatchGDSIIImport", [&](CDialog& d) { d.PressButton(platform::IDOK); });
  EXPECT_EQ(starts_.size(), 1u);
  const auto boxes = BoxesSince(mark);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "You must put the GDS files only on " + TempPath("gds") + "\nFolders are not permitted.");
  EXPECT_EQ(boxes[0].icon, platform::MessageIcon::kStop);
}

TEST_F(ConvertDialogsTest, NoFormerFailFormSaysFail) {
  for (const char* word : {"NewProject", "BackupProject", "BindLibrary", "BatchBindLibrary", "UnbindLibrary",
                           "MergeLibrary", "MergeLibraryWithSelectedCells", "MakeHierarchyFile", "Import", "Export",
                           "BatchGDSIIImport", "NewCell", "SaveCellAs", "RenameCell", "DeleteCell",
                           "SaveSelectAsCell"}) {
    // Clearing the records for each word keeps one command's echoes from being blamed on the next.
    H().ClearRecords();
    RunWith(word, [&](CDialog& d) { d.PressButton(platform::IDCANCEL); });
    for (const std::string& e : H().Echoes()) EXPECT_EQ(e.find("Fail"), std::string::npos) << word << ": " << e;
  }
}

}  // namespace
