// The stipple editor program's window: its start-up title, its notices over the record endpoints, the
// list kept after a save, its About box.
#include "stipple_editor/crelvane_dlg.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <QImage>
#include <atomic>
#include <set>
#include <sstream>
#include <thread>

#include "platform/base/install.h"
#include "platform/base/process.h"
#include "platform/base/testing/strict_prompts.h"
#include "platform/base/testing/test_fixture.h"
#include "platform/ipc/record_endpoint.h"
#include "platform/ui/app_start.h"
#include "platform/ui/testing/dialog_layout_check.h"

namespace {

namespace records = formats::records;
namespace ipc = platform::ipc;
using platform::ui::CDialog;

// One list line as the window reads it: the name, sixteen row words and a hatch name, all parted
// by tabs. In each row word the low four hex digits hold the cells, so ffff0000 is an empty row.
std::string Line(const std::string& name) {
  std::string line = name;
  for (int i = 0; i < 16; ++i) line += "\tffff0000";
  return line + "\tHollow\n";
}

// Each test starts with no parent, no XDG_RUNTIME_DIR and the temporary folder as home. All three
// belong to the whole process, so TearDown has to put them back or they would reach the next test.
class CrelvaneDlgTest : public platform::testing::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    platform::ui::TestApplication();
    platform::SetHomeOverride(TempDir());
    // The text is copied here because the pointer from getenv may not be used once the variable is
    // unset.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR")) saved_runtime_ = runtime;
    unsetenv("XDG_RUNTIME_DIR");
    SetCrelvaneParentHandle(0);
  }
  void TearDown() override {
    // The window goes first, while the home override and the temporary folder it was opened with
    // still stand.
    dlg_.reset();
    SetCrelvaneParentHandle(0);
    if (!saved_runtime_.empty()) setenv("XDG_RUNTIME_DIR", saved_runtime_.c_str(), 1);
    platform::SetHomeOverride("");
    TempDirTest::TearDown();
  }
  // Follows the program's main: the arguments are parsed first, the title is handed to the host,
  // and only then is the window made. The reference holds until the next Open or TearDown, either
  // of which destroys the window.
  CCrelvaneDlg& Open(const std::vector<std::string>& args) {
    CCrelvaneCommandLineInfo info;
    info.ParseCommandLine(args);
    dlg_ = std::make_unique<CCrelvaneDlg>(TempDir());
    if (info.has_title) dlg_->CrelvaneHost().SetTitle(info.title);
    EXPECT_TRUE(dlg_->Create());
    return *dlg_;
  }

  // The next message box: its text is checked by Verify, OK answers it.
  void ExpectBox(const std::string& text) {
    expected_.push_back(text);
    prompts_.AnswerMessageBox(platform::IDOK);
  }
  // Compares every message box since the test began with every one expected so far, in order. A
  // box too many, one missing or one with another text fails alike, and calling it again later in
  // the test is fine because neither list is cleared.
  void Verify() {
    std::vector<std::string> shown;
    for (const platform::PromptCall& c : prompts_.Calls())
      if (c.kind == platform::PromptKind::kMessageBox) shown.push_back(c.text);
    EXPECT_EQ(shown, expected_);
  }

  // Declared ahead of the window, so it is destroyed after it and can still take a prompt while
  // the window closes.
  platform::testing::StrictPrompts prompts_;
  std::vector<std::string> expected_;
  std::unique_ptr<CCrelvaneDlg> dlg_;
  std::string saved_runtime_;
};

TEST_F(CrelvaneDlgTest, TheStartTitleOpensOnlyWithAParentAndOnlyAList) {
  const std::string list = WriteTempFile("mine.LsT", Line("a") + Line("b"));
  const std::string text = WriteTempFile("mine.txt", Line("a"));
  struct Case {
    std::vector<std::string> args;
    int rows;
    bool box;
  } cases[] = {
      {{"-parent", "1234", "-title", list}, 2, false},
      {{"-title", list}, 0, false},                      // no parent: the title is not read
      {{"-parent", "1234", "-title", text}, 0, false},   // not a list: ignored without a word
      {{"-parent", "1234", "-title", TempPath("gone.lst")}, 0, true},
      {{"-parent", "1234"}, 0, false},
  };
  for (const Case& c : cases) {
    // The handle outlives a window: without this reset the 1234 of the first case would still be
    // in force in the second, which is there to show what happens without a parent.
    SetCrelvaneParentHandle(0);
    // Queued before the window is opened, since the box comes up inside Open.
    if (c.box) ExpectBox("Stipple File " + TempPath("gone.lst") + " does not exist.\n");
    CCrelvaneDlg& dlg = Open(c.args);
    EXPECT_EQ(dlg.RowCount(), c.rows) << c.args.back();
    if (c.rows) {
      EXPECT_EQ(dlg.SelectedRow(), 0);
      // The first row of the list is slot 2, so a row number must not be used as a slot number.
      EXPECT_EQ(dlg.CurrentSlot(), 2);
      EXPECT_EQ(dlg.ItemText(1012), list);
    }
    Verify();
  }
}

TEST_F(CrelvaneDlgTest, ASaveTellsTheParentAndKeepsTheSelection) {
  // Both windows live in this process, so the second number is what keeps their handles apart.
  const uint32_t parent = ipc::MakeWindowHandle(int(::getpid()), 21), own = ipc::MakeWindowHandle(int(::getpid()), 22);
  ipc::CRecordEndpoint parent_end, own_end;
  std::vector<std::pair<uint32_t, records::Bytes>> got;
  // Runs on the serving thread and fills the list without a lock; the test reads the list only
  // after joining that thread.
  ASSERT_TRUE(parent_end.Open(parent, [&](uint32_t from, const ipc::Bytes& record, const ipc::Reply&) {
    got.push_back({from, record});
    return true;
  }));
  ASSERT_TRUE(own_end.Open(own, [](uint32_t, const ipc::Bytes&, const ipc::Reply&) { return false; }));
  std::atomic<bool> stop{false};
  // The notice is sent from inside OnSave on the test's own thread, which cannot serve the
  // parent's end at the same time, so a second thread stands for the parent program.
  std::thread serving([&] {
    while (!stop) {
      pollfd p{parent_end.Fd(), POLLIN, 0};
      // The wait ends after 20 ms even when nothing arrives, so the loop soon sees the stop flag
      // and the join does not hang.
      if (::poll(&p, 1, 20) > 0) parent_end.Serve();
    }
  });
  const std::string list = WriteTempFile("s.lst", Line("a") + Line("b") + Line("c"));
  CCrelvaneDlg& dlg = Open({"-parent", std::to_string(parent), "-title", list});
  // Set before the save because the notice carries this handle as its sender, which is checked
  // below.
  dlg.CrelvaneHost().SetHandle(own);
  dlg.CrelvaneHost().SetRecordSender(EndpointRecordSender(&own_end));
  dlg.SelectRow(2);
  // The press lands in the top left cell, row 0 and column 0. That cell is the highest of the
  // row's sixteen bits, so the first word of "c" goes from ffff0000 to ffff8000.
  dlg.PressGrid(5, 5);
  EXPECT_TRUE(dlg.OnSave());
  stop = true;
  serving.join();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].first, own);
  const auto notice = records::DecodePathRecord(got[0].second);
  ASSERT_TRUE(notice);
  EXPECT_EQ(notice->code, records::kStippleSaved);
  EXPECT_EQ(notice->path, list);
  // No reload: the selection stays where it was.
  EXPECT_EQ(dlg.SelectedRow(), 2);
  EXPECT_FALSE(dlg.IsModified());
  EXPECT_NE(ReadFileBytes(list).find("c\tffff8000\t"), std::string::npos);

  // Nobody answering: the save stands and the lost notice is told.
  parent_end.Close();
  // The same cell again: it is cleared, the word returns to ffff0000, and the list is modified
  // once more so that there is something to save.
  dlg.PressGrid(5, 5);
  ExpectBox("The stipple file was saved, but the notice of it was lost.");
  EXPECT_TRUE(dlg.OnSave());
  EXPECT_FALSE(dlg.IsModified());
  EXPECT_NE(ReadFileBytes(list).find("c\tffff0000\t"), std::string::npos);
  Verify();
}

TEST_F(CrelvaneDlgTest, WithoutAParentNothingIsSent) {
  const std::string list = WriteTempFile("s.lst", Line("a") + Line("b"));
  CCrelvaneDlg& dlg = Open({});
  int sent = 0;
  // Counts the call and reports it delivered, so a notice sent by mistake shows in the count and
  // not as a box about a lost notice.
  dlg.CrelvaneHost().SetRecordSender([&](uint32_t, uint32_t, const records::Bytes&) { return ++sent, true; });
  // Opened directly, because a title is not read without a parent.
  dlg.OpenFile(list);
  dlg.PressGrid(5, 5);
  EXPECT_TRUE(dlg.OnSave());
  EXPECT_EQ(sent, 0);
  Verify();
}

TEST_F(CrelvaneDlgTest, TheProgramsIdsAboutBoxAndLayout) {
  CCrelvaneDlg& dlg = Open({});
  EXPECT_EQ(dlg.windowTitle().toStdString(), "Crelvane");
  for (int id : {1012, 1010, 1005, 3, 1003, 1004, 1006, 1007, 1008, 1009, 1011, 1015, 2})
    EXPECT_NE(dlg.Item(id), nullptr) << id;
  EXPECT_EQ(dlg.Grid()->size(), QSize(194, 194));
  platform::ui::testing::ExpectSoundLayout(&dlg, "Crelvane");
  std::string date;
  // The About box is modal, so ShowAboutBox returns only after the dialog has ended. The hook
  // therefore does the checks from inside, copies the date out while the dialog exists, and ends
  // it.
  CDialog::ScopedModalHook hook([&](CDialog& d) {
    date = d.ItemText(1017);
    platform::ui::testing::ExpectSoundLayout(&d, "About Crelvane");
    d.EndDialog(platform::IDOK);
  });
  dlg.CrelvaneHost().ShowAboutBox(dlg);
  // Only the length is checked, as the test has no date of its own to compare with.
  EXPECT_EQ(date.size(), 8u);
}

// The picture tool as a user runs it on the suite's default list.
TEST_F(CrelvaneDlgTest, TheShotsToolPicturesTheWindowAndSavesTheScriptedEdit) {
  const std::string in = std::string(SUITE_BUILD_DIR) + "/data/vantrix/stipple.lst";
  ASSERT_EQ(platform::RunProcess(std::string(SUITE_BUILD_DIR) + "/bin/plendra_shots", {in, TempDir()}), 0);
  for (const char* name : {"main", "grid", "template", "name", "setup", "about"}) {
    QImage picture(QString::fromStdString(TempPath(std::string(name) + ".png")));
    ASSERT_FALSE(picture.isNull()) << name;
    std::set<QRgb> colours;
    // Looks at every second pixel of every second row and stops at the third colour. A picture
    // that came out blank, or with two colours only, fails.
    for (int y = 0; y < picture.height() && colours.size() < 3; y += 2)
      for (int x = 0; x < picture.width() && colours.size() < 3; x += 2) colours.insert(picture.pixel(x, y));
    EXPECT_GE(colours.size(), 3u) << name;
  }
  // Splits at line feeds and drops a carriage return before them, so the lists are compared by
  // content and not by line ending.
  auto lines = [](const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      out.push_back(line);
    }
    return out;
  };
  std::vector<std::string> before = lines(ReadFileBytes(in)), after = lines(ReadFileBytes(TempPath("edited.lst")));
  ASSERT_EQ(after.size(), before.size() + 1);
  // Column c of a row is the bit 0x8000 shifted right by c. The tool's press on (0, 0) gives 8000
  // in the first row and its press on (15, 15) gives 0001 in the last, with fourteen empty rows
  // between.
  std::string expected = "test_1\tffff8000\t";
  for (int i = 0; i < 14; ++i) expected += "ffff0000\t";
  expected += "ffff0001\tCrosses [ Crosses ";
  // Finding the text at position 0 makes this a test of how the line begins. The settings between
  // the brackets are left unchecked.
  EXPECT_EQ(after.back().rfind(expected, 0), 0u) << after.back();
  EXPECT_EQ(after.back().back(), ']');
  // With the inserted stipple taken off, the rest must equal the input, which also proves that the
  // cells toggled for the picture were toggled back.
  after.pop_back();
  EXPECT_EQ(after, before);
}

}  // namespace
