/*
 * Drives the technology editor's window in the test's own process, with the test playing the
 * parent program. Open writes a five-layer technology, installs the record sender and program
 * starter, then creates the window on that file. Records the window sends collect in sent_, and a
 * queued answer_ goes back in through OnCopyData before the sender returns. The last test replaces
 * this shortcut with two record endpoints and a serving thread. The parent window handle is shared
 * by the whole process, so it is put back to 0 after use.
 */
#include "technology_editor/marlox_dlg.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "editor/technology/ui/tech_layer_dialogs.h"
#include "platform/base/install.h"
#include "platform/ipc/record_endpoint.h"
#include "platform/base/testing/strict_prompts.h"
#include "platform/ui/app_start.h"
#include "technology_editor/marlox_startup.h"
#include "technology_editor/tests/marlox_test_fixture.h"

namespace {

namespace records = formats::records;
using platform::ui::CDialog;

TEST(MarloxTitle, PathAndLayerFromTheStartupTitle) {
  const struct {
    const char* title;
    bool opens;
    const char* path;
    const char* layer;
  } cases[] = {
      {"/p/x.tec poly", true, "/p/x.tec", "poly"},
      {"/p/X.TEC", true, "/p/X.TEC", ""},
      {"/p/x.Tec metal 1", true, "/p/x.Tec", "metal 1"},
      {"/p/mytec", true, "/p/mytec", ""},
      {"/p/stipple.lst", false, "/p/stipple.lst", ""},
      {"/p/a.tecx", true, "/p/a.tec", ""},
  };
  for (const auto& c : cases) {
    std::string path, layer;
    EXPECT_EQ(ParseStartupTitle(c.title, &path, &layer), c.opens) << c.title;
    EXPECT_EQ(path, c.path) << c.title;
    EXPECT_EQ(layer, c.layer) << c.title;
  }
  CMarloxCommandLineInfo info;
  info.ParseCommandLine({"-parent", "12", "-title", "/p/x.tec poly", "plain"});
  EXPECT_EQ(info.parent_handle, 12u);
  EXPECT_TRUE(info.has_title);
  EXPECT_EQ(info.title, "/p/x.tec poly");
  // Parsing "-parent" also stores 12 as the process-wide handle, which would otherwise carry over
  // into later tests.
  SetParentWindowHandle(0);
}

// The layout editor's side of the link, in the test's own process: it keeps each record and answers
// the questions with the value queued.
class MarloxDlgTest : public MarloxTest {
 protected:
  void SetUp() override {
    MarloxTest::SetUp();
    platform::ui::TestApplication();
    SetParentWindowHandle(4242);
  }
  // The window goes first, while the temporary folder and the members its callbacks use still
  // exist.
  void TearDown() override {
    dlg_.reset();
    SetParentWindowHandle(0);
    MarloxTest::TearDown();
  }
  // The rows count from 0 in file order: active, poly, metal1, the 20-character name, via. The
  // suffix is joined straight to the path, so a layer needs its leading blank, as in " metal1".
  CMarloxDlg& Open(const std::string& title_suffix = "") {
    path_ = WriteTempFile("t.tec", "%definition\nactive\npoly\nmetal1\nabcdefghijklmnopqrst\nvia\n");
    dlg_ = std::make_unique<CMarloxDlg>(TempDir());
    CMarloxHost& host = dlg_->MarloxHost();
    host.SetHandle(99);
    // Keeps the record even when it then reports failure, so a test can inspect what was sent to a
    // parent that does not answer. With no answer_ set, the record counts as handled but no reply
    // comes.
    host.SetRecordSender([this](uint32_t to, uint32_t from, const records::Bytes& r) {
      EXPECT_EQ(to, 4242u);
      EXPECT_EQ(from, 99u);
      sent_.push_back(r);
      if (!answering_) return false;
      // Passing `to` as the sender makes the reply appear to come from the parent window.
      if (answer_) dlg_->OnCopyData(to, records::EncodeReply(*answer_));
      return true;
    });
    // Notes the program and its arguments and reports success, so no process is started.
    host.SetProgramStarter([this](const std::string& program, const std::vector<std::string>& args) {
      started_.push_back(program);
      started_args_ = args;
      return true;
    });
    dlg_->SetStartupTitle(path_ + title_suffix);
    EXPECT_TRUE(dlg_->Create());
    return *dlg_;
  }
  // Lists the codes in sending order; comparing the whole list also catches an extra record.
  std::vector<int32_t> Codes() const {
    std::vector<int32_t> codes;
    for (const auto& r : sent_) codes.push_back(*records::RecordCode(r));
    return codes;
  }
  // Stands in for the modal loop: a reply wait is polled until it has finished, and other dialogs
  // are left alone.
  static void RunWait(CDialog& d) {
    if (auto* wait = dynamic_cast<CReplyWaitDlg*>(&d))
      while (wait->Poll()) {
      }
  }

  platform::testing::StrictPrompts prompts_;
  std::unique_ptr<CMarloxDlg> dlg_;
  std::string path_;
  std::vector<records::Bytes> sent_;
  bool answering_ = true;
  std::optional<int> answer_;
  std::vector<std::string> started_;
  std::vector<std::string> started_args_;
};

// Row 2 is metal1 counted from 0, and the path field shows the title without its layer part.
TEST_F(MarloxDlgTest, TheTitleOpensTheFileAndSelectsItsLayer) {
  CMarloxDlg& dlg = Open(" metal1");
  EXPECT_EQ(dlg.RowCount(), 5);
  EXPECT_EQ(dlg.Selection().SelectedRows(), std::vector<int>{2});
  EXPECT_EQ(dlg.Selection().Current(), 2);
  EXPECT_EQ(dlg.ItemText(kTecPathEdit), path_);
}

TEST_F(MarloxDlgTest, SaveTellsTheParent) {
  CMarloxDlg& dlg = Open();
  dlg.ApplyLayerProperty(1, "CAA");
  dlg.OnSave();
  ASSERT_EQ(Codes(), std::vector<int32_t>{records::kTechnologySaved});
  EXPECT_EQ(records::DecodePathRecord(sent_[0])->path, path_);
  EXPECT_FALSE(dlg.State().IsModified());
}

// Names start at byte 8 in steps of 20, each followed by a newline: poly at 8, metal1 at 28, the
// long name at 48. Its 20 characters and newline take 21 bytes, so it ends at 69, one past its
// step.
TEST_F(MarloxDlgTest, DeleteAsksWithTheNamesInRowOrder) {
  CMarloxDlg& dlg = Open();
  dlg.ClickRow(1, false, false);
  dlg.ClickRow(3, false, true);  // poly, metal1 and the 20-character name
  CDialog::ScopedModalHook hook(&RunWait);
  // An answer of 1 means the layers are in use: the box appears and all five rows stay.
  answer_ = 1;
  prompts_.AnswerMessageBox(platform::IDOK);
  dlg.OnDeleteLayers();
  EXPECT_EQ(prompts_.Calls().back().text, "Selected layers are used in KelvorPro Opened or Loaded Cell");
  ASSERT_EQ(sent_.size(), 1u);
  const records::Bytes& r = sent_[0];
  EXPECT_EQ(*records::RecordCode(r), records::kLayersInUse);
  EXPECT_EQ(std::string(r.begin() + 8, r.begin() + 13), "poly\n");
  EXPECT_EQ(std::string(r.begin() + 28, r.begin() + 35), "metal1\n");
  EXPECT_EQ(std::string(r.begin() + 48, r.begin() + 69), "abcdefghijklmnopqrst\n");
  EXPECT_EQ(dlg.RowCount(), 5);
  // The refusal left the three rows selected, so an answer of 0 deletes them and 5 - 3 = 2 rows
  // remain.
  answer_ = 0;
  dlg.OnDeleteLayers();
  EXPECT_EQ(dlg.RowCount(), 2);
  // A handle nobody answers: refused, and a save still goes on.
  answering_ = false;
  // Row 1 is now via, since the three rows before it are gone.
  dlg.ClickRow(1, false, false);
  prompts_.AnswerMessageBox(platform::IDOK);
  dlg.OnDeleteLayers();
  EXPECT_EQ(dlg.RowCount(), 2);
  dlg.OnSave();
  EXPECT_FALSE(dlg.State().IsModified());
}

TEST_F(MarloxDlgTest, RenameSendsTheLowerCaseNameAndSavesWithoutNotice) {
  CMarloxDlg& dlg = Open();
  dlg.ClickRow(4, false, false);
  answer_ = 1;
  prompts_.AnswerMessageBox(platform::IDOK);
  // The hook sees both the rename dialog and the reply wait; RunWait does nothing for the former.
  CDialog::ScopedModalHook hook([](CDialog& d) {
    if (dynamic_cast<CRenameLayerDlg*>(&d)) {
      d.SetItemText(1058, "Contact");
      d.PressButton(platform::IDOK);
    }
    RunWait(d);
  });
  dlg.OnRenameLayer();
  ASSERT_EQ(Codes(), std::vector<int32_t>{records::kLayerRename});
  auto rename = records::DecodeLayerRename(sent_[0]);
  EXPECT_EQ(rename->old_name, "via");
  EXPECT_EQ(rename->new_name, "contact");
  EXPECT_EQ(rename->sender, 99u);
  EXPECT_EQ(dlg.RowName(4), "contact");
  // The rename itself wrote the file: the flag is clear and the new name is on disk, yet no saved
  // record was sent.
  EXPECT_FALSE(dlg.State().IsModified());
  EXPECT_NE(ReadFileBytes(path_).find("contact"), std::string::npos);
}

TEST_F(MarloxDlgTest, StippleNoticeSavesTellsAndReloads) {
  CMarloxDlg& dlg = Open();
  const std::string list = WriteTempFile("s.lst", "dots\t0080\n");
  // The notice comes from handle 7, not the parent's 4242, and is still taken. The technology is
  // saved with the new list before the reload, and the parent hears of it once.
  EXPECT_TRUE(dlg.OnCopyData(7, *records::EncodePathRecord(records::kStippleSaved, list)));
  ASSERT_EQ(Codes(), std::vector<int32_t>{records::kTechnologySaved});
  EXPECT_EQ(dlg.State().Tech()->GetStippleFile(), list);
  EXPECT_EQ(dlg.State().Tech()->GetStippleCount(), 3);
  EXPECT_EQ(dlg.RowCount(), 5);
}

TEST_F(MarloxDlgTest, StartsTheStippleEditorFromTheInstall) {
  CMarloxDlg& dlg = Open();
  prompts_.AnswerMessageBox(platform::IDOK);
  dlg.OnStartStippleEditor();
  EXPECT_EQ(prompts_.Calls().back().text, "Cannot Find Plendra.exe File");
  EXPECT_TRUE(started_.empty());
  // The temporary folder is also the install, so an empty file under its bin is enough for the
  // program to be found.
  const std::string program = WriteTempFile("bin/plendra", "");
  dlg.OnStartStippleEditor();
  ASSERT_EQ(started_, std::vector<std::string>{program});
  EXPECT_EQ(started_args_, (std::vector<std::string>{"-parent", "99", "-title", dlg.State().Tech()->GetStippleFile()}));
}

// The same link over the record endpoints: a parent window served on a thread of its own answers the
// in-use question on the request's connection, and the answer reaches the window before the send returns.
TEST_F(MarloxDlgTest, DeleteOverTheRecordEndpoints) {
  namespace ipc = platform::ipc;
  // Both ends live in this process, so the second number is what keeps their handles apart.
  const uint32_t parent = ipc::MakeWindowHandle(int(::getpid()), 11), own = ipc::MakeWindowHandle(int(::getpid()), 12);
  ipc::CRecordEndpoint parent_end, own_end;
  std::vector<std::vector<std::string>> asked;
  // Runs on the serving thread. It answers 1 for poly and 0 for other names, and returns false for
  // a record that is not an in-use question.
  ASSERT_TRUE(parent_end.Open(parent, [&](uint32_t, const ipc::Bytes& record, const ipc::Reply& reply) {
    auto query = records::DecodeLayersInUse(record);
    if (!query) return false;
    asked.push_back(query->names);
    return reply(records::EncodeReply(query->names[0] == "poly" ? 1 : 0));
  }));
  std::atomic<bool> stop{false};
  // The main thread blocks inside SendRecord, so the parent needs its own thread to answer. The 20
  // ms poll limit lets the loop notice stop even when no record arrives.
  std::thread serving([&] {
    while (!stop) {
      pollfd p{parent_end.Fd(), POLLIN, 0};
      if (::poll(&p, 1, 20) > 0) parent_end.Serve();
    }
  });
  SetParentWindowHandle(parent);
  CMarloxDlg& dlg = Open();
  // The handler refers to dlg, so this end opens after the window exists. The handle and sender
  // set next replace the ones from Open before a record is sent.
  ASSERT_TRUE(own_end.Open(own, [&](uint32_t sender, const ipc::Bytes& record, const ipc::Reply&) {
    return dlg.OnCopyData(sender, record);
  }));
  dlg.MarloxHost().SetHandle(own);
  dlg.MarloxHost().SetRecordSender([&](uint32_t to, uint32_t from, const records::Bytes& record) {
    return ipc::SendRecord(to, from, record, 2000, &own_end) == ipc::SendResult::kHandled;
  });
  CDialog::ScopedModalHook hook(&RunWait);
  dlg.ClickRow(1, false, false);
  prompts_.AnswerMessageBox(platform::IDOK);
  dlg.OnDeleteLayers();
  EXPECT_EQ(prompts_.Calls().back().text, "Selected layers are used in KelvorPro Opened or Loaded Cell");
  EXPECT_EQ(dlg.RowCount(), 5);
  dlg.ClickRow(4, false, false);
  dlg.OnDeleteLayers();
  EXPECT_EQ(dlg.RowCount(), 4);
  stop = true;
  // The serving thread fills asked without a lock, so it must have ended before the list is read.
  serving.join();
  EXPECT_EQ(asked, (std::vector<std::vector<std::string>>{{"poly"}, {"via"}}));
}

}  // namespace
