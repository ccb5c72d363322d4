// The Cadence translator's dialog driven offscreen by control id: saved paths, the Translate rule and
// the log.
#include <gtest/gtest.h>

#include <QLineEdit>

#include "platform/base/install.h"
#include "platform/base/profile.h"
#include "platform/base/scripted_prompts.h"
#include "platform/base/testing/test_fixture.h"
#include "platform/ui/app_start.h"
#include "platform/ui/testing/dialog_layout_check.h"
#include "translators/technology/dovrin_dialog.h"

namespace translators::technology {
namespace {

using platform::ui::CDialog;

// Drives the translator dialog without a user: each hook-based test installs a modal hook, and
// DoModal then hands the dialog to the hook's lambda, which edits controls by id, presses buttons
// and ends the dialog. SetUp gives each test its own copies of the sample inputs. Hooks and
// scripted answers have to be in place before DoModal, because it returns only once the dialog has
// ended.
class DovrinDialogTest : public platform::testing::TempDirTest {
 protected:
  // The base SetUp runs first because WriteTempFile needs the temporary folder, and Qt needs its
  // application object before a widget is built.
  void SetUp() override {
    TempDirTest::SetUp();
    platform::ui::TestApplication();
    tf_ = WriteTempFile("in/tech.tf", ReadFileBytes(std::string(SUITE_TEST_DATA_DIR) + "/sample_rules.tf"));
    drf_ = WriteTempFile("in/disp.drf", ReadFileBytes(std::string(SUITE_TEST_DATA_DIR) + "/sample.drf"));
  }
  std::string tf_, drf_;
};

TEST_F(DovrinDialogTest, TranslateOnceThenSavedPaths) {
  platform::ScriptedPrompts prompts;
  bool translated = false;
  std::string log;
  {
    // The hook lives in this inner block so that it is gone before the second hook further down is
    // installed for the new dialog.
    CDialog::ScopedModalHook hook([&](CDialog& d) {
      auto& dlg = static_cast<CDovrinDlg&>(d);
      EXPECT_FALSE(dlg.Item(kIdcTranslate)->isEnabled());
      dlg.SetItemText(kIdcCadenceTech, tf_);
      dlg.SetItemText(kIdcDisplayResource, drf_);
      dlg.SetItemText(kIdcVantrixTech, TempPath("out.tec"));
      // Three of the four paths are filled here; Translate turns on only with the fourth.
      EXPECT_FALSE(dlg.Item(kIdcTranslate)->isEnabled());
      dlg.SetItemText(kIdcVantrixStipple, TempPath("out.lst"));
      EXPECT_TRUE(dlg.Item(kIdcTranslate)->isEnabled());
      dlg.PressButton(kIdcTranslate);
      // Copied out because the dialog is destroyed at the end of the block, before these are
      // checked.
      translated = dlg.Translated();
      log = dlg.LogText();
      // After a successful run Translate stays off, whatever is edited.
      EXPECT_FALSE(dlg.Item(kIdcTranslate)->isEnabled());
      dlg.SetItemText(kIdcVantrixTech, TempPath("other.tec"));
      EXPECT_FALSE(dlg.Item(kIdcTranslate)->isEnabled());
      dlg.SetItemText(kIdcVantrixTech, TempPath("out.tec"));
      dlg.ShowAbout();
      dlg.PressButton(kIdcClose);
    });
    // Queued for ShowAbout. The later count of one call also shows that the translation itself
    // raised no prompt.
    prompts.AnswerMessageBox(platform::IDOK);
    CDovrinDlg dlg;
    EXPECT_EQ(dlg.DoModal(), kIdcClose);
  }
  EXPECT_TRUE(translated);
  EXPECT_NE(log.find(">> READING CADENCE DISPLAY RESOURCE FILE '" + drf_ + "' ...\r\n"), std::string::npos);
  EXPECT_NE(log.find("* TECHNOLOGY FILE TRANSLATION HAS SUCCESSED.    *\r\n"), std::string::npos);
  ASSERT_EQ(prompts.Calls().size(), 1u);
  EXPECT_EQ(prompts.Calls()[0].caption, "About Dovrin");
  // The paths typed (not the reading copy's) are saved.
  platform::CProfile profile(platform::ProfileRoot::kCurrentUser, platform::kDovrinProfileKey);
  EXPECT_EQ(profile.GetString("FILES", "CADENCE TECHNOLOGY FILE"), tf_);
  EXPECT_EQ(profile.GetString("FILES", "VANTRIX STIPPLE FILE"), TempPath("out.lst"));
  // A new dialog shows them again.
  CDialog::ScopedModalHook hook([&](CDialog& d) {
    EXPECT_EQ(d.ItemText(kIdcDisplayResource), drf_);
    // The four restored paths are enough to enable Translate; the finished run of the first dialog
    // does not carry over.
    EXPECT_TRUE(d.Item(kIdcTranslate)->isEnabled());
    d.EndDialog(platform::IDCANCEL);
  });
  CDovrinDlg again;
  again.DoModal();
}

TEST_F(DovrinDialogTest, FailedRunAllowsAnotherAndBrowseFillsThePath) {
  platform::ScriptedPrompts prompts;
  WriteTempFile("in/bad.tf", "layerDefinitions( $ )\n");
  prompts.AnswerFile(TempPath("in/bad.tf"));
  CDialog::ScopedModalHook hook([&](CDialog& d) {
    auto& dlg = static_cast<CDovrinDlg&>(d);
    dlg.SetItemText(kIdcDisplayResource, drf_);
    dlg.SetItemText(kIdcVantrixTech, TempPath("out.tec"));
    dlg.SetItemText(kIdcVantrixStipple, TempPath("out.lst"));
    // The technology path is still empty here, so the scripted file answer is what completes the
    // four paths.
    dlg.PressButton(kIdcBrowseCadenceTech);
    EXPECT_EQ(dlg.ItemText(kIdcCadenceTech), TempPath("in/bad.tf"));
    dlg.PressButton(kIdcTranslate);
    EXPECT_FALSE(dlg.Translated());
    EXPECT_NE(dlg.LogText().find("TRANSLATION HAS FAILED."), std::string::npos);
    // A failed run also turns Translate off, but unlike a successful one it lets the next path
    // edit turn it on again.
    EXPECT_FALSE(dlg.Item(kIdcTranslate)->isEnabled());
    dlg.SetItemText(kIdcCadenceTech, tf_);
    EXPECT_TRUE(dlg.Item(kIdcTranslate)->isEnabled());
    d.EndDialog(platform::IDCANCEL);
  });
  CDovrinDlg dlg;
  dlg.DoModal();
  ASSERT_EQ(prompts.Calls().size(), 1u);
  EXPECT_EQ(prompts.Calls()[0].file.title, "Open Cadence Technology");
  EXPECT_EQ(prompts.Calls()[0].file.default_extension, "tf");
  // Cancelled: nothing saved.
  platform::CProfile profile(platform::ProfileRoot::kCurrentUser, platform::kDovrinProfileKey);
  EXPECT_EQ(profile.GetString("FILES", "VANTRIX TECHNOLOGY FILE"), "");
}

TEST_F(DovrinDialogTest, LongLogStartsAgain) {
  CDialog::ScopedModalHook hook([&](CDialog& d) {
    auto& dlg = static_cast<CDovrinDlg&>(d);
    const std::string line(100, 'x');
    // With CR LF ends this is 400 * 102 = 40800 characters, well past the bound below, so the log
    // must have dropped its older text.
    for (int i = 0; i < 400; ++i) dlg.AppendLog(line + "\n");
    EXPECT_LT(dlg.LogText().size(), 29200u);
    dlg.AppendLog("a\nb\n\nc");
    // The empty line is dropped, the bare line feeds become CR LF and the unfinished "c" gets an
    // end too: three lines of three characters make the 9 compared.
    EXPECT_EQ(dlg.LogText().substr(dlg.LogText().size() - 9), "a\r\nb\r\nc\r\n");
    d.EndDialog(platform::IDCANCEL);
  });
  CDovrinDlg dlg;
  dlg.DoModal();
}

}  // namespace
}  // namespace translators::technology

namespace translators::technology {
namespace {

TEST(DialogLayout, TheDovrinDialogLaysOutSoundly) {
  // This test has no fixture, so it has to set up the application itself before the dialog is
  // built.
  platform::ui::TestApplication();
  CDovrinDlg dlg;
  platform::ui::testing::ExpectSoundModalLayouts({&dlg});
}

}  // namespace
}  // namespace translators::technology
