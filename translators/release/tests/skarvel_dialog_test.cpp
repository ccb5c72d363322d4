// The release translator's dialog driven offscreen by control id.
#include <gtest/gtest.h>

#include <QComboBox>

#include "platform/base/scripted_prompts.h"
#include "platform/base/testing/test_fixture.h"
#include "platform/ui/app_start.h"
#include "platform/ui/testing/dialog_layout_check.h"
#include "platform/ui/controls.h"
#include "translators/release/release_project.h"
#include "translators/release/skarvel_dialog.h"
#include "translators/release/tests/cell_builder.h"

namespace translators::release {
namespace {

using platform::ui::CDialog;

// Starts the application before a test body runs, because Qt widgets can't be built without one;
// the base class is set up first, as in any derived fixture.
class SkarvelDialogTest : public platform::testing::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    platform::ui::TestApplication();
  }
};

// Runs one whole translation through the dialog. The hook works the controls while DoModal is
// running and copies status and position into locals, so they can be checked after the dialog has
// closed.
TEST_F(SkarvelDialogTest, TranslateAListTo3000InPlace) {
  WriteTempFile("p/a.prj", "[CHIP]\nTECH_FILE a.tec\n[COMMON]\nCELL inv inv._00\n");
  WriteTempFile("p/a.tec", "% definition\nmetal1\npoly\n");
  WriteTempFile("p/inv._00/layout.1", testing::CellBytes(testing::EveryKind(5000)));
  const std::string list = WriteTempFile("list.txt", "p/a.prj\n");
  platform::ScriptedPrompts prompts;
  // The answer is queued ahead of time, so pressing Browse in the hook gets the list file without
  // anyone at the screen.
  prompts.AnswerFile(list);
  std::string status;
  int position = -1;
  CDialog::ScopedModalHook hook([&](CDialog& d) {
    auto& dlg = static_cast<CSkarvelDlg&>(d);
    EXPECT_EQ(dlg.ItemText(kIdcStatus), "Ready");
    EXPECT_FALSE(dlg.Item(kIdcTranslate)->isEnabled());
    EXPECT_EQ(dlg.ItemAs<QComboBox>(kIdcVersion)->count(), 3);
    EXPECT_EQ(dlg.ItemAs<QComboBox>(kIdcVersion)->currentText().toStdString(), "Kelvor Pro 2009/2011/2013/2015/2017");
    dlg.PressButton(kIdcBrowse);
    EXPECT_TRUE(dlg.Item(kIdcTranslate)->isEnabled());
    dlg.ItemAs<QComboBox>(kIdcVersion)->setCurrentIndex(2);
    dlg.ItemAs<platform::ui::CCheckBox>(kIdcOverwrite)->SetState(1);
    dlg.PressButton(kIdcTranslate);
    status = dlg.ItemText(kIdcStatus);
    position = dlg.ProgressPosition();
    EXPECT_TRUE(dlg.Item(kIdcClose)->isEnabled());
    dlg.PressButton(kIdcClose);
  });
  CSkarvelDlg dlg;
  EXPECT_EQ(dlg.DoModal(), kIdcClose);
  EXPECT_EQ(status, "Completed");
  EXPECT_EQ(position, 1000000);
  const std::string cell = ReadFileBytes(TempPath("p/inv._00/layout.1"));
  // Bytes 6 to 9 hold the number big-endian: 0x0b * 256 + 0xb8 = 2816 + 184 = 3000. The explicit
  // length 4 is needed because the literal starts with zero bytes and would otherwise give an
  // empty string.
  EXPECT_EQ(cell.substr(6, 4), std::string("\0\0\x0b\xb8", 4));
  // The overwritten cell must survive byte for byte under the .old name.
  EXPECT_EQ(ReadFileBytes(TempPath("p/inv._00/layout.old")), testing::CellBytes(testing::EveryKind(5000)));
  EXPECT_TRUE(prompts.Errors().empty());
}

TEST_F(SkarvelDialogTest, MissingListLeavesTheControls) {
  platform::ScriptedPrompts prompts;
  prompts.AnswerMessageBox(platform::IDOK);
  CDialog::ScopedModalHook hook([&](CDialog& d) {
    // The path is put straight into the field, so this test reaches the translate step without
    // Browse.
    d.SetItemText(kIdcListFile, TempPath("none.txt"));
    d.PressButton(kIdcTranslate);
    EXPECT_EQ(d.ItemText(kIdcStatus), "Ready");
    EXPECT_TRUE(d.Item(kIdcTranslate)->isEnabled());
    static_cast<CSkarvelDlg&>(d).ShowAbout();
    d.EndDialog(platform::IDCANCEL);
  });
  // Queued before DoModal runs the hook, so two answers are ready: one for the missing-list
  // message and one for the about box.
  prompts.AnswerMessageBox(platform::IDOK);
  CSkarvelDlg dlg;
  dlg.DoModal();
  // An ASSERT, since the next lines index both calls and mustn't run with fewer.
  ASSERT_EQ(prompts.Calls().size(), 2u);
  EXPECT_EQ(prompts.Calls()[0].text, "This file doesn't exist. Cannot open the project list file.");
  EXPECT_EQ(prompts.Calls()[1].caption, "About Skarvel 2017");
}

}  // namespace
}  // namespace translators::release

namespace translators::release {
namespace {

TEST(DialogLayout, TheSkarvelDialogLaysOutSoundly) {
  platform::ui::TestApplication();
  CSkarvelDlg dlg;
  platform::ui::testing::ExpectSoundModalLayouts({&dlg});
}

}  // namespace
}  // namespace translators::release
