// The technology editor's window in this process linked to a real layout editor: build/bin/kelvorpro
// started offscreen on a copy of the demo project, its window handle made from the child's process id.

#include <gtest/gtest.h>
#include <signal.h>

#include <QApplication>
#include <chrono>
#include <filesystem>
#include <thread>

#include "editor/technology/tech_file.h"
#include "editor/technology/ui/tech_layer_dialogs.h"
#include "platform/base/files.h"
#include "platform/base/process.h"
#include "platform/base/testing/strict_prompts.h"
#include "platform/ipc/record_endpoint.h"
#include "platform/ui/app_start.h"
#include "technology_editor/marlox_dlg.h"
#include "technology_editor/marlox_startup.h"
#include "technology_editor/tests/marlox_test_fixture.h"

namespace {

namespace ipc = platform::ipc;
namespace records = formats::records;
using platform::ui::CDialog;

// Starts the layout editor as a child on a copied demo project, then links this process's window
// to it through record endpoints. Each test gets its own copy, so changes to the project stay in
// the temporary folder.
class TwoProgramsTest : public MarloxTest {
 protected:
  void SetUp() override {
    MarloxTest::SetUp();
    platform::ui::TestApplication();
    std::filesystem::copy(std::string(SUITE_BUILD_DIR) + "/demo", TempPath("demo"),
                          std::filesystem::copy_options::recursive);
    platform::StartOptions options;
    options.output_file = TempPath("kelvorpro.log");
    ASSERT_TRUE(platform::StartProcess(std::string(SUITE_BUILD_DIR) + "/bin/kelvorpro", {TempPath("demo/demo.prj")},
                                       options, &pid_));
    // Needs the process id that StartProcess has just filled in.
    editor_ = ipc::MakeWindowHandle(pid_, 0);
    // The editor's window takes records once its project is open.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The probe is 100 zero bytes. Any result but kNoReceiver ends the wait, since even a refused
    // record shows that the window is listening.
    while (ipc::SendRecord(editor_, 0, ipc::Bytes(100, 0), 500) == ipc::SendResult::kNoReceiver &&
           std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // The loop also ends when its 60 seconds run out, so one more probe tells the two endings
    // apart.
    ASSERT_NE(ipc::SendRecord(editor_, 0, ipc::Bytes(100, 0), 500), ipc::SendResult::kNoReceiver);
  }
  void TearDown() override {
    dlg_.reset();
    SetParentWindowHandle(0);
    // pid_ stays 0 if the start failed, and kill with 0 would signal the test's own process group.
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      int status = 0;
      // Waits for the child to end before the folder with its project and log is removed.
      platform::WaitProcess(pid_, 10000, &status);
    }
    MarloxTest::TearDown();
  }
  // The endpoint's handler uses dlg_, so the window object is made first. The handle and sender
  // are in place before Create, which opens the demo technology.
  CMarloxDlg& Open() {
    SetParentWindowHandle(editor_);
    dlg_ = std::make_unique<CMarloxDlg>(TempDir());
    const uint32_t own = ipc::MakeWindowHandle(int(::getpid()), 12);
    EXPECT_TRUE(own_end_.Open(own, [this](uint32_t sender, const ipc::Bytes& record, const ipc::Reply&) {
      return dlg_->OnCopyData(sender, record);
    }));
    dlg_->MarloxHost().SetHandle(own);
    dlg_->MarloxHost().SetRecordSender([this](uint32_t to, uint32_t from, const records::Bytes& record) {
      // Just kHandled counts as success; a refusal, a missing receiver or a timeout is reported to
      // the window as false. Passing own_end_ lets the editor's reply reach OnCopyData during the
      // send.
      return ipc::SendRecord(to, from, record, 5000, &own_end_) == ipc::SendResult::kHandled;
    });
    dlg_->SetStartupTitle(TempPath("demo/demo.tec"));
    EXPECT_TRUE(dlg_->Create());
    return *dlg_;
  }
  // Polls a reply wait to its end in place of a modal loop; other dialogs are untouched.
  static void RunWait(CDialog& d) {
    if (auto* wait = dynamic_cast<CReplyWaitDlg*>(&d))
      while (wait->Poll()) {
      }
  }

  platform::testing::StrictPrompts prompts_;
  int pid_ = 0;
  uint32_t editor_ = 0;
  ipc::CRecordEndpoint own_end_;
  std::unique_ptr<CMarloxDlg> dlg_;
};

// The first half follows a notice from this window into the editor's project file; the second
// sends a question and needs the editor's answer back.
TEST_F(TwoProgramsTest, SaveAsRenamesTheProjectsTechnologyAndAUsedLayerIsNotDeleted) {
  CMarloxDlg& dlg = Open();
  ASSERT_EQ(dlg.RowCount(), 5);
  // A technology in the old form brings up one more question on Save As, so its answer is queued
  // for that form alone.
  if (dlg.State().Tech()->IsOldForm()) prompts_.AnswerMessageBox(platform::IDYES);
  prompts_.AnswerFile(TempPath("demo/renamed.tec"));
  ASSERT_EQ(dlg.OnSaveAs(), 1);
  // The editor handled the record before the send returned: its project file names the new file.
  EXPECT_NE(ReadFileBytes(TempPath("demo/demo.prj")).find("renamed.tec"), std::string::npos)
      << ReadFileBytes(TempPath("demo/demo.prj"));

  // "contact" is used by the demo's cells, none of which the editor has loaded.
  CDialog::ScopedModalHook hook(&RunWait);
  // Row 4 is the last of the five layers, counted from 0.
  dlg.ClickRow(4, false, false);
  prompts_.AnswerMessageBox(platform::IDOK);
  dlg.OnDeleteLayers();
  // Stops here if no box was shown, because back() on an empty list is undefined.
  ASSERT_FALSE(prompts_.Calls().empty());
  EXPECT_EQ(prompts_.Calls().back().text, "Selected layers are used in KelvorPro Opened or Loaded Cell");
  EXPECT_EQ(dlg.RowCount(), 5);
}

}  // namespace
