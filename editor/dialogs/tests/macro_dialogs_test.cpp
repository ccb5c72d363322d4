// The macro windows in the real frame: Make Macro and Make VBS asked by their bare words (the file by
// Browse, the sort order, Cancel), and the Run Macro window over a run: centred on the main window, deaf
// to Enter and Esc, its bar following the bytes read, gone when the run ends. The fixture works on a
// copy of SUITE_BUILD_DIR's demo project.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <cstdlib>
#include <string>
#include <vector>

#include "editor/commands/macros.h"
#include "editor/dialogs/macro_dlgs.h"
#include "editor/dialogs/tests/dialog_fixture.h"
#include "editor/frame/app/main_frame.h"
#include "platform/base/files.h"
#include "platform/base/testing/test_fixture.h"
#include "platform/ui/testing/dialog_layout_check.h"

namespace {

using platform::ui::CDialog;

class MacroDialogsTest : public DialogFixture {
 protected:
  // Runs the bare word with `user` acting on its dialog; the command's result.
  int RunBare(const std::string& word, const User& user) {
    int result = -1;
    Open([&](CCommandDialogs&) {
      result = H().Run(word, {}, false);
      return kDialogOk;
    }, user);
    return result;
  }
};

TEST_F(MacroDialogsTest, MakeMacroTakesTheBrowsedFileAndTheSortAndRunsTheTypedLine) {
  const int a = Add("Rectangle", {"metal2", "0,0", "1,1"});
  const int b = Add("Rectangle", {"metal1", "2,0", "3,1"});
  SelectOnly({a, b});
  const std::string path = TempPath("chosen.mcr");
  H().Prompts().AnswerFile(path);
  std::string caption, first;
  H().ClearRecords();
  const int result = RunBare("MakeMacro", [&](CDialog& d) {
    caption = d.windowTitle().toStdString();
    platform::ui::testing::ExpectSoundLayout(&d, caption);
    d.PressButton(CMakeMacroDlg::kBrowse);
    EXPECT_EQ(d.ItemText(CMakeMacroDlg::kFile), path);
    d.ItemAs<QRadioButton>(CMakeMacroDlg::kLayerType)->click();
    d.PressButton(platform::IDOK);
  });
  EXPECT_EQ(caption, "Make Macro");
  EXPECT_EQ(result, 1);
  ASSERT_FALSE(H().Prompts().Calls().empty());
  const platform::PromptCall& browse = H().Prompts().Calls().back();
  EXPECT_TRUE(browse.file.save);
  EXPECT_TRUE(browse.file.overwrite_prompt);
  EXPECT_EQ(browse.file.default_extension, "mcr");
  EXPECT_EQ(browse.file.filter, "Macro Files (*.mcr)|*.mcr|");
  bool echoed = false;
  for (const std::string& line : H().Echoes()) echoed |= line.find("Command>  MakeMacro " + path + " 1") != std::string::npos;
  EXPECT_TRUE(echoed);
  // Layer order: metal1's rectangle first although it was selected second.
  std::string text;
  ASSERT_TRUE(platform::ReadWholeFile(path, &text));
  EXPECT_LT(text.find("Rectangle metal1"), text.find("Rectangle metal2")) << text;
}

TEST_F(MacroDialogsTest, MakeVbsAsksItsOwnFileKindAndCancelWritesNothing) {
  SelectOnly({Add("Rectangle", {"metal1", "0,0", "1,1"})});
  std::string caption;
  H().Prompts().AnswerFile(std::nullopt);
  const int cancelled = RunBare("MakeVBS", [&](CDialog& d) {
    caption = d.windowTitle().toStdString();
    d.ItemAs<QLineEdit>(CMakeMacroDlg::kFile)->setText(QString::fromStdString(TempPath("typed.vbs")));
    d.PressButton(CMakeMacroDlg::kBrowse);  // cancelled: the typed file stays
    EXPECT_EQ(d.ItemText(CMakeMacroDlg::kFile), TempPath("typed.vbs"));
    d.PressButton(platform::IDCANCEL);
  });
  EXPECT_EQ(caption, "Make VBS");
  EXPECT_EQ(H().Prompts().Calls().back().file.default_extension, "vbs");
  EXPECT_EQ(H().Prompts().Calls().back().file.filter, "VBS Files (*.vbs)|*.vbs|");
  EXPECT_EQ(cancelled, 0);
  EXPECT_FALSE(platform::FileExists(TempPath("typed.vbs")));
  const int written = RunBare("MakeVBS", [&](CDialog& d) {
    d.ItemAs<QLineEdit>(CMakeMacroDlg::kFile)->setText(QString::fromStdString(TempPath("typed.vbs")));
    d.PressButton(platform::IDOK);
  });
  EXPECT_EQ(written, 1);
  EXPECT_TRUE(platform::FileExists(TempPath("typed.vbs")));
}

TEST_F(MacroDialogsTest, TheRunMacroWindowIsCentredDeafToTheKeyboardAndFollowsTheBytes) {
  QWidget* frame = &H().Frame();
  {
    CRunMacroProgress progress(frame);
    CRunMacroDlg& d = progress.Dialog();
    ASSERT_TRUE(d.isVisible());
    EXPECT_EQ(d.windowTitle().toStdString(), "Run Macro");
    platform::ui::testing::ExpectSoundLayout(&d, "Run Macro");
    const QRect f = frame->frameGeometry(), w = d.frameGeometry();
    EXPECT_LE(std::abs(w.center().x() - f.center().x()), 1);
    EXPECT_LE(std::abs(w.center().y() - f.center().y()), 1);
    for (int key : {int(Qt::Key_Return), int(Qt::Key_Enter), int(Qt::Key_Escape)}) {
      QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
      QApplication::sendEvent(&d, &press);
      EXPECT_TRUE(d.isVisible()) << key;
    }
    auto* bar = d.ItemAs<QProgressBar>(CRunMacroDlg::kProgress);
    ASSERT_NE(bar, nullptr);
    // A file beyond the bar's int range counts in scaled steps.
    const int64_t big = int64_t(1) << 40;
    progress.SetRange(big);
    progress.SetPosition(0);
    EXPECT_EQ(bar->value(), 0);
    progress.SetPosition(big / 4);  // within 50 ms of the last: not shown yet
    EXPECT_EQ(bar->value(), 0);
    progress.SetPosition(big);  // the end always shows
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_GT(bar->maximum(), 0);
  }
  EXPECT_EQ(OpenWindow<CRunMacroDlg>(), nullptr);
}

// A run in the window has its window and leaves none behind; one Undo takes the macro back.
TEST_F(MacroDialogsTest, AMacroRunInTheWindowLeavesNoProgressWindow) {
  const std::string path = TempPath("two.mcr");
  ASSERT_TRUE(platform::WriteWholeFile(path, "Rectangle metal1 0,0 1,1\n; a comment\nRectangle metal1 2,0 3,1\n"));
  // The frame gives every run its window.
  EXPECT_NE(dynamic_cast<CRunMacroProgress*>(MakeMacroProgress().get()), nullptr);
  const int before = Cell()->CountObjects();
  EXPECT_EQ(H().Run("Macro", {path}, false), 1);
  EXPECT_EQ(Cell()->CountObjects(), before + 2);
  EXPECT_EQ(OpenWindow<CRunMacroDlg>(), nullptr);
  EXPECT_EQ(H().Run("Undo", {}, false), 1);
  EXPECT_EQ(Cell()->CountObjects(), before);
}

}  // namespace
