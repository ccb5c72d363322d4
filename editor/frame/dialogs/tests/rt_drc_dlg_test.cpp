#include <gtest/gtest.h>


#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QTreeWidget>
#include <filesystem>

#include "editor/frame/dialogs/rt_drc_dlg.h"
#include "editor/frame/dialogs/rt_drc_runner.h"
#include "platform/base/atomic_write.h"
#include "platform/base/install.h"
#include "platform/base/profile.h"
#include "platform/base/scripted_prompts.h"
#include "platform/base/testing/test_fixture.h"
#include "platform/ui/app_start.h"
#include "platform/ui/controls.h"
#include "platform/ui/testing/dialog_layout_check.h"
#include "editor/commands/shortcut_manager.h"
#include "editor/frame/dialogs/convert_dlg.h"
#include "editor/frame/dialogs/frame_dialogs.h"
#include "editor/frame/dialogs/keyboard_dlg.h"

namespace {

using platform::IDCANCEL;
using platform::IDOK;

platform::CProfile Profile() {
  return platform::CProfile(platform::ProfileRoot::kCurrentUser, platform::kEditorProfileKey);
}

// Compiles a file that holds "GOOD" (after upper-casing by the editor, any case).
struct FakeCompiler : CRtDrcCompiler {
  int* compiles;
  std::vector<std::string>* symbols;
  FakeCompiler(int* c, std::vector<std::string>* s) : compiles(c), symbols(s) {}
  void ResetSymbols(const std::vector<std::string>& names) override { *symbols = names; }
  void ResetLineNumber() override {}
  int Compile(const std::string& path, const std::function<void(const std::string&)>& message) override {
    ++*compiles;
    const std::string bytes = platform::testing::TempDirTest::ReadFileBytes(path);
    if (bytes.find("GOOD") == std::string::npos) {
      message("(1) ERROR> UNKNOWN KEY WORD");
      return 0;
    }
    message("FINISH>  Parse file \"" + path + "\"");
    return 1;
  }
};

struct FakeHost : CRtDrcHost {
  std::unique_ptr<QWidget> window;
  std::unique_ptr<CRtDrcRunner> runner;
  CDrcRuleEditorDlg* editor = nullptr;
  CRtDrcDlg* dialog = nullptr;
  RtDrcOptions options;
  bool active_doc = true;
  int error_count = -1;
  int shown_dialogs = 0, posted_loads = 0, cleared = 0, redraws = 0;
  std::vector<std::string> view_words;

  QWidget* HostWindow() override { return window.get(); }
  CRtDrcRunner* RtDrcRunner() override { return runner.get(); }
  void DeleteRtDrcRunner() override { runner.reset(); }
  CDrcRuleEditorDlg* RuleEditor() override { return editor; }
  CRtDrcDlg* RtDrcDialog() override { return dialog; }
  void RuleEditorClosed() override { editor = nullptr; }
  void RtDrcDialogClosed() override { dialog = nullptr; }
  void ShowRtDrcDialog() override {
    ++shown_dialogs;
    if (!dialog) {
      dialog = new CRtDrcDlg(this);
      dialog->Create(window.get());
    }
  }
  void PostRuleFileLoad() override { ++posted_loads; }
  std::vector<std::string> TechLayerNames() override { return {"METAL1", "POLY"}; }
  RtDrcOptions& RtDrcSettings() override { return options; }
  bool HasActiveCellDoc() override { return active_doc; }
  int ActiveRtDrcErrorCount() override { return error_count; }
  void ClearRtDrcErrors() override { ++cleared; }
  void ShowRtDrcErrors(bool) override {}
  bool SelectRtDrcError(int, bool) override { return false; }
  void RelabelRtDrcErrors(double) override {}
  void RefillRtDrcTree(CRtDrcDlg& d) override { d.Tree()->clear(); }
  void RedrawActiveView() override { ++redraws; }
  void RunViewCommand(const std::string& word) override { view_words.push_back(word); }
};

class RtDrcDialogs : public platform::testing::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    platform::ui::TestApplication();
    host_.window = std::make_unique<QWidget>();
    prompts_.SetFailureCallback([](const std::string& what) { ADD_FAILURE() << "unexpected prompt " << what; });
    previous_ = SetRtDrcCompilerFactory([this] { return std::make_unique<FakeCompiler>(&compiles_, &symbols_); });
    host_.runner = std::make_unique<CRtDrcRunner>();
  }
  void TearDown() override {
    delete host_.editor;
    delete host_.dialog;
    SetRtDrcCompilerFactory(std::move(previous_));
    TempDirTest::TearDown();
  }
  CDrcRuleEditorDlg& OpenEditor() {
    host_.editor = new CDrcRuleEditorDlg(&host_);
    EXPECT_TRUE(host_.editor->Create(host_.window.get()));
    return *host_.editor;
  }
  static std::string Rules(CDrcRuleEditorDlg& d) { return d.ItemText(CDrcRuleEditorDlg::kRules); }
  static std::string Result(CDrcRuleEditorDlg& d) { return d.ItemText(CDrcRuleEditorDlg::kResult); }
  // As the user types into the rule box.
  static void TypeRules(CDrcRuleEditorDlg& d, const std::string& text) {
    d.ItemAs<QPlainTextEdit>(CDrcRuleEditorDlg::kRules)->setPlainText(QString::fromStdString(text));
  }

  platform::ScriptedPrompts prompts_;
  platform::testing::LogCapture log_;
  FakeHost host_;
  int compiles_ = 0;
  std::vector<std::string> symbols_;
  RtDrcCompilerFactory previous_;
};

TEST_F(RtDrcDialogs, OpeningReportsAnEmptyOrVanishedRecentFileAndLoadsAnExistingOneUpperCased) {
  {
    CDrcRuleEditorDlg& d = OpenEditor();
    EXPECT_TRUE(log_.Contains("ERROR>  Rule path is empty.")) << "no recent rule";
    EXPECT_TRUE(d.RulesReadOnly());
    d.PressButton(CDrcRuleEditorDlg::kClose);
  }
  EXPECT_EQ(host_.runner, nullptr) << "no Real Time DRC dialog: the runner goes with the editor";
  host_.runner = std::make_unique<CRtDrcRunner>();
  Profile().WriteString("RDrcError", "RecentlyUsedRule", TempPath("gone.rul"));
  {
    CDrcRuleEditorDlg& d = OpenEditor();
    EXPECT_TRUE(log_.Contains("ERROR>  Rule File " + TempPath("gone.rul") + " does not exist.\n"));
    EXPECT_EQ(Rules(d), "");
    delete host_.editor;
    host_.editor = nullptr;
  }
  const std::string path = WriteTempFile("a.rul", "*operation\r\nwidth m1 lt 0.5 \"w;x\"\r\n");
  Profile().WriteString("RDrcError", "RecentlyUsedRule", path);
  CDrcRuleEditorDlg& d = OpenEditor();
  EXPECT_EQ(d.ItemText(CDrcRuleEditorDlg::kPath), path);
  EXPECT_EQ(Rules(d), "*OPERATION\nWIDTH M1 LT 0.5 \"W;X\"\n");
  EXPECT_FALSE(d.RulesChanged());
  EXPECT_FALSE(d.PathChanged());
  // Edit toggles the box and its label.
  d.PressButton(CDrcRuleEditorDlg::kEdit);
  EXPECT_FALSE(d.RulesReadOnly());
  EXPECT_EQ(d.ItemText(CDrcRuleEditorDlg::kEdit), "&ReadOnly");
  d.PressButton(CDrcRuleEditorDlg::kEdit);
  EXPECT_TRUE(d.RulesReadOnly());
  EXPECT_EQ(d.ItemText(CDrcRuleEditorDlg::kEdit), "&Edit");
}

TEST_F(RtDrcDialogs, CompileTwiceWithoutChangesCompilesOnceAndAnEditIsSavedFirst) {
  const std::string path = WriteTempFile("good.rul", "GOOD\n");
  Profile().WriteString("RDrcError", "RecentlyUsedRule", path);
  CDrcRuleEditorDlg& d = OpenEditor();
  d.PressButton(CDrcRuleEditorDlg::kCompile);
  EXPECT_EQ(compiles_, 1);
  EXPECT_EQ(symbols_, (std::vector<std::string>{"METAL1", "POLY"}));
  EXPECT_EQ(host_.runner->Compiled(), 1);
  EXPECT_NE(Result(d).find("FINISH>"), std::string::npos);
  d.PressButton(CDrcRuleEditorDlg::kCompile);
  EXPECT_EQ(compiles_, 1) << "the installed program is kept";
  EXPECT_EQ(Result(d), "");
  // An edit: the save-and-compile question, the file written, compiled again; the failure keeps it 0.
  TypeRules(d, "bad\n");
  prompts_.AnswerMessageBox(IDOK);
  d.PressButton(CDrcRuleEditorDlg::kCompile);
  EXPECT_EQ(prompts_.Calls().back().text, "Save and compile the Rule file(" + path + ") ?");
  EXPECT_EQ(ReadFileBytes(path), "bad\n");
  EXPECT_EQ(compiles_, 2);
  EXPECT_EQ(host_.runner->Compiled(), 0);
  EXPECT_NE(Result(d).find("UNKNOWN KEY WORD"), std::string::npos);
  // Cancel at the question compiles nothing.
  TypeRules(d, "good again\n");
  prompts_.AnswerMessageBox(IDCANCEL);
  EXPECT_EQ(d.SaveAndCompile(), 0);
  EXPECT_EQ(compiles_, 2);
  EXPECT_EQ(Profile().GetString("RDrcError", "RecentlyUsedRule"), path);
}

TEST_F(RtDrcDialogs, SaveCases) {
  const std::string path = WriteTempFile("r.rul", "one\n");
  Profile().WriteString("RDrcError", "RecentlyUsedRule", path);
  CDrcRuleEditorDlg& d = OpenEditor();
  // Nothing changed: the box, nothing written.
  prompts_.AnswerMessageBox(IDOK);
  d.PressButton(CDrcRuleEditorDlg::kSave);
  EXPECT_EQ(prompts_.Calls().back().text, "Rule editor is not modified.\nRule file is not saved.");
  // Cancel at the question drops the edit.
  TypeRules(d, "TWO\n");
  prompts_.AnswerMessageBox(IDCANCEL);
  d.PressButton(CDrcRuleEditorDlg::kSave);
  EXPECT_EQ(Rules(d), "ONE\n");
  EXPECT_EQ(ReadFileBytes(path), "one\n");
  EXPECT_FALSE(d.RulesChanged());
  // OK writes it (the file is shown upper-cased as the editor reads it).
  TypeRules(d, "three\n");
  prompts_.AnswerMessageBox(IDOK);
  d.PressButton(CDrcRuleEditorDlg::kSave);
  EXPECT_EQ(ReadFileBytes(path), "three\n");
  EXPECT_EQ(Rules(d), "THREE\n");
  // A file that cannot be written: the box, the file and the edit's state unchanged.
  platform::SetWriteFaultHook([](uint64_t, size_t) -> size_t { return 0; });
  TypeRules(d, "four\n");
  prompts_.AnswerMessageBox(IDOK);
  EXPECT_EQ(d.WriteRuleFile(path), 0);
  platform::SetWriteFaultHook({});
  EXPECT_EQ(prompts_.Calls().back().icon, platform::MessageIcon::kStop);
  EXPECT_EQ(prompts_.Calls().back().text.rfind("This RTDRC file is used by other program or read-only.", 0), 0u);
  EXPECT_EQ(ReadFileBytes(path), "three\n");
  EXPECT_TRUE(d.RulesChanged());
  // A new path: asked to make a new file; a folder is neither written nor loaded.
  const std::string fresh = TempPath("new.rul");
  d.SetItemText(CDrcRuleEditorDlg::kPath, fresh);
  prompts_.AnswerMessageBox(IDOK);
  prompts_.AnswerMessageBox(IDOK);
  d.PressButton(CDrcRuleEditorDlg::kSave);
  EXPECT_TRUE(std::filesystem::exists(fresh));
  std::filesystem::create_directory(TempPath("dir"));
  d.SetItemText(CDrcRuleEditorDlg::kPath, TempPath("dir"));
  prompts_.AnswerMessageBox(IDOK);
  d.PressButton(CDrcRuleEditorDlg::kSave);
  EXPECT_TRUE(log_.Contains("ERROR>  Path is directory."));
  EXPECT_TRUE(std::filesystem::is_directory(TempPath("dir")));
}

TEST_F(RtDrcDialogs, StartHandsOverToTheRealTimeDialogAndCloseToEditorAsksForTheEditorAgain) {
  const std::string path = WriteTempFile("good.rul", "GOOD\n");
  Profile().WriteString("RDrcError", "RecentlyUsedRule", path);
  Profile().WriteInt("Error", "ErrorFontSize", 250);
  host_.runner = std::make_unique<CRtDrcRunner>();
  EXPECT_DOUBLE_EQ(host_.runner->LabelSize(), 0.25);
  CDrcRuleEditorDlg& d = OpenEditor();
  d.move(100, 120);
  d.PressButton(CDrcRuleEditorDlg::kStart);
  ASSERT_NE(host_.dialog, nullptr);
  EXPECT_EQ(host_.editor, nullptr) << "the editor closed";
  ASSERT_NE(host_.runner, nullptr) << "kept for the open check";
  EXPECT_EQ(host_.runner->Compiler(), nullptr);
  EXPECT_EQ(Profile().GetInt("RDrcError", "XPos", -1), d.pos().x());
  CRtDrcDlg& rt = *host_.dialog;
  EXPECT_EQ(rt.ItemText(CRtDrcDlg::kErrors), "0");
  EXPECT_EQ(rt.ItemText(CRtDrcDlg::kState), "Stop");
  // Run without an active cell window: the box, nothing starts; then run and stop.
  host_.active_doc = false;
  prompts_.AnswerMessageBox(IDOK);
  rt.PressButton(CRtDrcDlg::kRun);
  EXPECT_EQ(prompts_.Calls().back().text, "No active window exist.");
  EXPECT_EQ(host_.runner->State(), CRtDrcRunner::kStopped);
  host_.active_doc = true;
  rt.PressButton(CRtDrcDlg::kRun);
  EXPECT_EQ(host_.runner->State(), CRtDrcRunner::kRunning);
  EXPECT_TRUE(host_.runner->HasWorker());
  EXPECT_EQ(rt.ItemText(CRtDrcDlg::kRun), "&Stop");
  EXPECT_EQ(rt.ItemText(CRtDrcDlg::kState), "Ready");
  rt.PressButton(CRtDrcDlg::kRun);
  EXPECT_FALSE(host_.runner->HasWorker());
  EXPECT_EQ(rt.ItemText(CRtDrcDlg::kRun), "&Run");
  EXPECT_EQ(rt.ItemText(CRtDrcDlg::kState), "Stop");
  EXPECT_EQ(host_.cleared, 1);
  // The label size: an active error list lets the up arrow double it; closing stores it.
  host_.error_count = 0;
  rt.ItemAs<platform::ui::CScrollBarControl>(CRtDrcDlg::kFontSize)->triggerAction(QAbstractSlider::SliderSingleStepSub);
  EXPECT_DOUBLE_EQ(host_.runner->LabelSize(), 0.5);
  rt.PressButton(CRtDrcDlg::kRun);  // running while it closes: the runner's stop ends the worker
  rt.PressButton(CRtDrcDlg::kCloseToEditor);
  EXPECT_EQ(host_.dialog, nullptr);
  EXPECT_EQ(host_.runner, nullptr);
  EXPECT_EQ(host_.posted_loads, 1);
  EXPECT_EQ(Profile().GetInt("Error", "ErrorFontSize", 0), 500);
}

TEST_F(RtDrcDialogs, ErrorItemsAreNumberedAcrossRootsAndTheLabelSizeSteps) {
  host_.ShowRtDrcDialog();
  CRtDrcDlg& rt = *host_.dialog;
  rt.AddTreeItem("error item before any root", 1, 7);  // no root yet: at the top level
  rt.AddTreeItem("A", 0);
  rt.AddTreeItem("a0", 1);
  rt.AddTreeItem("a1", 1);
  rt.AddTreeItem("B", 0);
  rt.AddTreeItem("b0", 1);
  rt.AddTreeItem("b1", 1);
  rt.AddTreeItem("b2", 1);
  rt.AddTreeItem("level 2", 2);
  QTreeWidget* tree = rt.Tree();
  ASSERT_EQ(tree->topLevelItemCount(), 3);
  EXPECT_EQ(rt.ErrorNumberOf(tree->topLevelItem(0)), 7);  // the index it was added with
  EXPECT_EQ(tree->topLevelItem(2)->childCount(), 3);
  EXPECT_EQ(rt.ErrorNumberOf(tree->topLevelItem(2)->child(2)), 4);
  EXPECT_EQ(rt.ErrorNumberOf(tree->topLevelItem(2)), -1);
  rt.SetErrorCount(600);
  EXPECT_EQ(rt.ItemText(CRtDrcDlg::kErrors), "600");
  rt.ClearAllErrors();
  EXPECT_EQ(tree->topLevelItemCount(), 0);
  EXPECT_EQ(rt.ItemText(CRtDrcDlg::kErrors), "0");
  const struct {
    double size;
    int step;
    double after;
  } steps[] = {{0.5, -1, 1.0}, {1e6, -1, 2e6}, {0.5, 1, 0.25}, {0.04, 1, 0.02}, {0.03, 1, 0.03}, {0.02, 1, 0.02}};
  for (const auto& s : steps) EXPECT_DOUBLE_EQ(CRtDrcRunner::SteppedLabelSize(s.size, s.step), s.after) << s.size;
}

TEST_F(RtDrcDialogs, OptionApplyStoresLimitsWarnsOfHiddenErrorsAndAppliesTheDetail) {
  host_.ShowRtDrcDialog();
  CRtDrcDlg& rt = *host_.dialog;
  rt.PressButton(CRtDrcDlg::kOption);
  CRtDrcOptionDlg* option = rt.OptionDialog();
  ASSERT_NE(option, nullptr);
  EXPECT_EQ(option->ItemText(CRtDrcOptionDlg::kMaxErrors), "500");
  auto* number = option->ItemAs<QLineEdit>(CRtDrcOptionDlg::kMaxErrors);
  EXPECT_FALSE(number->isReadOnly());
  option->PressButton(CRtDrcOptionDlg::kSetMaxErrors);  // cleared
  EXPECT_TRUE(number->isReadOnly());
  option->PressButton(CRtDrcOptionDlg::kSetMaxErrors);
  // The up-down: the lower arrow takes 10 off.
  option->OnNumberStep(1);
  EXPECT_EQ(option->ItemText(CRtDrcOptionDlg::kMaxErrors), "490");
  option->OnNumberStep(-1);
  // Without an active window: the settings hold, the profile is not written.
  host_.active_doc = false;
  option->PressButton(CRtDrcOptionDlg::kShowMessages);  // cleared
  prompts_.AnswerMessageBox(IDOK);
  EXPECT_EQ(option->Apply(), 0);
  EXPECT_EQ(host_.options.show_messages, 0);
  EXPECT_FALSE(Profile().HasValue("RDrcError", "ShowRDRCMsg"));
  // Out of range: refused before anything changes.
  host_.active_doc = true;
  option->SetItemText(CRtDrcOptionDlg::kMaxErrors, "4");
  prompts_.AnswerMessageBox(IDOK);
  EXPECT_EQ(option->Apply(), 0);
  EXPECT_EQ(host_.options.max_errors, 500);
  // 600 errors over a maximum of 500: the warning, the detail command, the four values.
  option->SetItemText(CRtDrcOptionDlg::kMaxErrors, "500");
  option->PressButton(CRtDrcOptionDlg::kMoreDetail);
  host_.error_count = 600;
  prompts_.AnswerMessageBox(IDOK);
  option->PressButton(CRtDrcOptionDlg::kOk);
  EXPECT_EQ(prompts_.Calls().back().text,
            "Be cautions! Some of these errors could not be shown.\nMax errors : 500 ; Current errors : 600.");
  EXPECT_EQ(host_.view_words, (std::vector<std::string>{"MoreDetail"}));
  EXPECT_EQ(Profile().GetInt("RDrcError", "ShowRDRCMsg", -1), 0);
  EXPECT_EQ(Profile().GetInt("RDrcError", "NumberOfMaxErrors", -1), 500);
  EXPECT_EQ(Profile().GetInt("RDrcError", "InstanceType", -1), 2);
  EXPECT_EQ(rt.OptionDialog(), nullptr) << "OK closes it";
  // Reopened: "No change" again.
  rt.PressButton(CRtDrcDlg::kOption);
  ASSERT_NE(rt.OptionDialog(), nullptr);
  EXPECT_TRUE(rt.OptionDialog()->ItemAs<QAbstractButton>(CRtDrcOptionDlg::kNoChange)->isChecked());
}

TEST_F(RtDrcDialogs, EnterInAChangedPathLoadsItAndEscClosesNothing) {
  const std::string path = WriteTempFile("k.rul", "keys\n");
  CDrcRuleEditorDlg& d = OpenEditor();
  host_.runner->SetCompiled(1);
  d.SetItemText(CDrcRuleEditorDlg::kPath, path);
  QWidget* box = d.Item(CDrcRuleEditorDlg::kPath);
  box->setFocus();
  d.activateWindow();
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(box, &enter);
  if (d.focusWidget() == box) {
    EXPECT_EQ(Rules(d), "KEYS\n");
    EXPECT_EQ(host_.runner->Compiled(), 0);
  }
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(&d, &esc);
  EXPECT_EQ(host_.editor, &d);
  EXPECT_TRUE(d.isVisible());
}

class RtDrcRunnerTest : public platform::testing::TempDirTest {};

TEST_F(RtDrcRunnerTest, StandInCompilerRefusesWithTheReason) {
  platform::testing::LogCapture log;
  CRtDrcRunner runner;
  ASSERT_NE(runner.Compiler(), nullptr);
  std::vector<std::string> lines;
  EXPECT_EQ(runner.Compiler()->Compile("/nonexistent/x.rul", [&](const std::string& l) { lines.push_back(l); }), 0);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "ERROR>  Can not open the rule file \"/nonexistent/x.rul\"");
}

}  // namespace

namespace {

// Every window of the frame's own, shown as a person first meets it.
TEST_F(RtDrcDialogs, EveryFrameDialogLaysOutSoundly) {
  using platform::ui::testing::ExpectSoundLayout;
  ExpectSoundLayout(&OpenEditor(), "the rule editor");
  host_.editor->hide();
  host_.ShowRtDrcDialog();
  ExpectSoundLayout(host_.dialog, "the real-time check");
  host_.dialog->PressButton(CRtDrcDlg::kOption);
  ExpectSoundLayout(host_.dialog->OptionDialog(), "the real-time check's options");
  host_.dialog->OptionDialog()->hide();
  host_.dialog->hide();
  CSwapWaitDlg wait;
  ASSERT_TRUE(wait.CreateCentered(host_.window.get()));
  ExpectSoundLayout(&wait, "the swap wait");
  wait.hide();
  CConvertDlg convert;
  ASSERT_TRUE(convert.Create(host_.window.get()));
  ExpectSoundLayout(&convert, "the cell conversion");
  convert.hide();
  CShortcutManager keys;
  keys.LoadBuiltInKeys();
  QMdiArea area;
  CZoomScaleDlg zoom;
  CWindowListDlg windows(&area);
  CCustomizeKeyboardDlg keyboard(&keys, {});
  CKeyMacroDlg macros(&keys);
  platform::ui::testing::ExpectSoundModalLayouts({&zoom, &windows, &keyboard, &macros});
}

}  // namespace
