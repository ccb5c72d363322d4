// Records of the other programs over the frame's real endpoint, the end of an import's converter, and
// dropped files. The frame serves its endpoint on the user-interface loop, so each record is sent from a
// thread of its own while the loop runs.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QDropEvent>
#include <QMimeData>
#include <QTextDocument>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "editor/database/box.h"
#include "editor/database/cell.h"
#include "editor/database/cell_side_readers.h"
#include "editor/database/obj.h"
#include "editor/database/project.h"
#include "editor/frame/app/cell_frame.h"
#include "editor/frame/app/kelvor_app.h"
#include "editor/frame/app/main_frame.h"
#include "editor/frame/app/tests/demo_frame_fixture.h"
#include "editor/frame/panes/layer_pane.h"
#include "editor/frame/view/cell_view.h"
#include "editor/technology/tech_file.h"
#include "formats/program_records.h"
#include "platform/base/files.h"
#include "platform/base/scripted_prompts.h"
#include "platform/base/testing/test_fixture.h"
#include "platform/ui/app_start.h"
#include "platform/ui/command_output.h"
#include "platform/ui/command_pane.h"

namespace {

namespace rec = formats::records;
namespace ipc = platform::ipc;

// What one send brought back. `result` keeps kTimedOut until the sender thread stores SendRecord's
// own result, and `reply` stays empty until the sender's endpoint receives an answer, so "no
// answer came" can be told from an answer of 0.
struct Sent {
  ipc::SendResult result = ipc::SendResult::kTimedOut;
  std::optional<int32_t> reply;
};

// Adds a second program to the demo frame inside one process: Send plays the other program,
// PaneText reads what the frame reported, and LayersOf records layers by name so that a test can
// compare them across a renumbering.
class FrameLinksTest : public CDemoFrameTest {
 protected:
  FrameLinksTest() : CDemoFrameTest(SUITE_BUILD_DIR) {}
  // This name hides the base fixture's Start, so the tests of this class and of ImportEndTest pass
  // true as its second argument without having to say so.
  CMainFrame& Start(const std::string& project) { return CDemoFrameTest::Start(project, true); }
  // Sends the record to the frame as another program would, running the loop meanwhile.
  Sent Send(CMainFrame& f, const rec::Bytes& record) {
    Sent sent;
    // The answer does not come back through SendRecord's return value. It is delivered as a record
    // to this endpoint, whose callback decodes it into `sent.reply`; that is why SendRecord gets
    // both the handle and the endpoint.
    ipc::CRecordEndpoint own;
    EXPECT_TRUE(own.Open(ipc::MakeWindowHandle(int(::getpid()), 9), [&](uint32_t, const ipc::Bytes& b, const ipc::Reply&) {
      sent.reply = rec::DecodeReply(b);
      return true;
    }));
    // Written by the sender thread and polled by the loop on this one, hence atomic. It is set
    // after `sent.result`, so the result is complete once the loop sees true.
    std::atomic<bool> done{false};
    std::thread sender([&] {
      sent.result = ipc::SendRecord(f.WindowHandle(), own.Handle(), record, 10000, &own);
      done = true;
    });
    while (!done) QApplication::processEvents(QEventLoop::AllEvents, 10);
    // The thread works on references to `sent`, `own`, `record` and `done`, so it must have ended
    // before this call returns and they go away.
    sender.join();
    return sent;
  }
  std::string PaneText(CMainFrame& f) {
    // Flushed first, so that lines reported just before are in the text. The text covers the whole
    // run; a test that wants only what a later step added remembers the size beforehand and cuts
    // with substr.
    f.FlushMessages();
    return f.CommandPane()->Output()->toPlainText().toStdString();
  }
  // Layer name of every object of the cell, by object id.
  static std::map<int, std::string> LayersOf(CMainFrame& f, CCell* cell) {
    // Null entries and instances are left out. Names are stored instead of indexes: two of these
    // maps are equal after a renumbering only if each object moved to the new index of its old
    // layer.
    std::map<int, std::string> out;
    for (CObj* o : cell->Objects())
      if (o && o->GetKind() != kKindInstance) out[o->GetId()] = f.LayerPane().LayerName(o->GetLayer());
    return out;
  }
};

// Compares objects and visibility by layer name before and after a reordered technology is
// announced, then announces a file that does not exist and expects nothing to change.
TEST_F(FrameLinksTest, TechnologySavedRenumbersObjectsAndKeepsFlagsByName) {
  CMainFrame& f = Start(project_);
  ASSERT_EQ(f.RunWord("OpenCell", {"top"}), 1);
  CCell* top = f.GetProject()->FindCell("top", kFindPlain);
  ASSERT_NE(top, nullptr);
  const std::map<int, std::string> before = LayersOf(f, top);
  ASSERT_FALSE(before.empty());
  // One layer is hidden before the reload. If the flags stayed with the index, the hidden one
  // afterwards would be whichever layer moved into metal2's old place.
  f.LayerPane().SetLayerVisible(f.LayerPane().SearchLayer("metal2"), false);
  // The saved technology lists metal1 last: every index moves.
  const std::string saved = TempPath("demo/moved.tec");
  {
    CTechFile moved;
    ASSERT_TRUE(moved.ReadTech(TempPath("demo/demo.tec").c_str()));
    // Each call moves metal1 by one place and returns 1 while it could. The demo's order metal1,
    // metal2, poly, diff, contact ends as metal2, poly, diff, contact, metal1, so metal2 goes from
    // index 1 to 0.
    while (moved.MoveLayerDef("metal1", 1) == 1) {
    }
    ASSERT_EQ(moved.WriteTech(saved), 1);
  }
  const Sent sent = Send(f, *rec::EncodePathRecord(rec::kTechnologySaved, saved));
  EXPECT_EQ(sent.result, ipc::SendResult::kHandled);
  // A path record is only taken or refused; no reply record follows, unlike the layer records
  // below.
  EXPECT_FALSE(sent.reply);
  EXPECT_EQ(f.LayerPane().Tech()->GetTechFile(), saved);
  // The project names it beside itself.
  EXPECT_EQ(f.GetProject()->GetTechFilePath(), "moved.tec");
  // metal1 was at index 0 before. Without this check the comparison of names below would also pass
  // if the old order were still loaded.
  EXPECT_NE(f.LayerPane().SearchLayer("metal1"), 0);
  EXPECT_EQ(LayersOf(f, top), before);
  EXPECT_FALSE(f.LayerPane().IsLayerVisible(f.LayerPane().SearchLayer("metal2")));
  EXPECT_TRUE(f.LayerPane().IsLayerVisible(f.LayerPane().SearchLayer("metal1")));
  // A file that cannot be read leaves everything as it was.
  const Sent bad = Send(f, *rec::EncodePathRecord(rec::kTechnologySaved, TempPath("demo/none.tec")));
  // kHandled says that the record was taken, not that the file was read. The failure shows in the
  // pane's text and in the unchanged technology path.
  EXPECT_EQ(bad.result, ipc::SendResult::kHandled);
  EXPECT_EQ(f.GetProject()->GetTechFilePath(), "moved.tec");
  EXPECT_NE(PaneText(f).find("cannot be read; the loaded technology stays"), std::string::npos);
}

// Checks both sides of the change: the technology in memory must name the new list, and so must
// the file on disk, which is read back into a separate CTechFile.
TEST_F(FrameLinksTest, StippleSavedUnderAnotherNameRewritesTheTechnologyInItsForm) {
  CMainFrame& f = Start(project_);
  const std::string list = TempPath("demo/other.lst");
  std::filesystem::copy(TempPath("demo/stipple.lst"), list);
  // Taken before the record is sent, because the technology file is rewritten by it and the
  // rewritten file must still be in this form.
  const bool old_form = f.LayerPane().Tech()->IsOldForm();
  const Sent sent = Send(f, *rec::EncodePathRecord(rec::kStippleSaved, list));
  EXPECT_EQ(sent.result, ipc::SendResult::kHandled);
  EXPECT_EQ(f.LayerPane().Tech()->GetStippleFile(), list);
  CTechFile written;
  ASSERT_TRUE(written.ReadTech(TempPath("demo/demo.tec").c_str()));
  EXPECT_EQ(written.GetStippleFile(), list);
  EXPECT_EQ(written.IsOldForm(), old_form);
}

TEST_F(FrameLinksTest, InUseLooksIntoCellsThatAreNotLoaded) {
  CMainFrame& f = Start(project_);
  // No cell is open: every answer comes from the cell files.
  for (CCell* c : f.GetProject()->Cells()) {
    // The project's cell list can hold null entries, so each walk over it skips them.
    if (!c) continue;
    ASSERT_FALSE(c->HasFlags(kCellLoaded)) << c->GetName();
  }
  // Makes a layer that the frame knows but no cell uses. It must get the same answer, 0, as a name
  // that is not known at all.
  ASSERT_GE(f.LayerPane().GetOrCreateLayer("spare"), 0);
  // One answer covers the whole list: {"spare", "contact"} gives 1 because contact is used, while
  // {"spare"} alone gives 0.
  const auto ask = [&](std::vector<std::string> names) {
    return Send(f, *rec::EncodeLayersInUse({std::move(names), "demo.tec", 5}));
  };
  const Sent used = ask({"spare", "contact"});
  EXPECT_EQ(used.result, ipc::SendResult::kHandled);
  EXPECT_EQ(used.reply, 1);
  EXPECT_EQ(ask({"spare"}).reply, 0);
  EXPECT_EQ(ask({"nosuchlayer"}).reply, 0);
  // Looking into the cell files must leave no trace: a cell loaded just to answer would show its
  // flag here.
  for (CCell* c : f.GetProject()->Cells()) {
    if (!c) continue;
    EXPECT_FALSE(c->HasFlags(kCellLoaded)) << c->GetName();
  }
}

// The record carries POLY_X while the checks look for poly_x: the new name is lowered on its way
// in. The old name must be gone from the technology (-1), and at least one cell file must have
// been renamed.
TEST_F(FrameLinksTest, RenameTakesTheLowerCaseNameIntoTheTechnologyAndEveryCellFile) {
  CMainFrame& f = Start(project_);
  const Sent sent = Send(f, *rec::EncodeLayerRename({"poly", "POLY_X", 5}));
  EXPECT_EQ(sent.result, ipc::SendResult::kHandled);
  EXPECT_EQ(sent.reply, 1);
  EXPECT_GE(f.LayerPane().SearchLayer("poly_x"), 0);
  EXPECT_EQ(f.LayerPane().Tech()->SearchLayer("poly"), -1);
  EXPECT_GT(CellFilesRenamed(f, "poly", "poly_x"), 0);
  // A layer the technology does not have: reply 0.
  EXPECT_EQ(Send(f, *rec::EncodeLayerRename({"nosuch", "x", 5})).reply, 0);
}

// Tells three outcomes apart: refused (no project, a wrong size, damaged content), taken without
// effect (a code that is not known), and, at the end, a technology path that none of them changed.
TEST_F(FrameLinksTest, WithoutAProjectOrOfAnotherSizeNothingIsDone) {
  CMainFrame& f = Start("");
  ASSERT_EQ(f.GetProject(), nullptr);
  const Sent none = Send(f, *rec::EncodeLayersInUse({{"poly"}, "t", 5}));
  EXPECT_EQ(none.result, ipc::SendResult::kRefused);
  EXPECT_FALSE(none.reply);
  // No reply at all, whereas with a project open an unknown layer is answered with 0.
  EXPECT_FALSE(Send(f, *rec::EncodeLayerRename({"poly", "p", 5})).reply);
  // Ends the first application before the second Start; `f` is not used past this line.
  app_.reset();
  CMainFrame& g = Start(project_);
  const Sent other = Send(g, rec::Bytes(100, 0));
  EXPECT_EQ(other.result, ipc::SendResult::kRefused);
  EXPECT_FALSE(other.reply);
  // A 1028-byte record of another code is taken and does nothing; a damaged one is refused.
  rec::Bytes odd = *rec::EncodePathRecord(rec::kTechnologySaved, "x");
  // Changes the code at the front of the record and leaves its size valid, so only the unknown
  // code can decide the outcome.
  odd[0] = 7;
  EXPECT_EQ(Send(g, odd).result, ipc::SendResult::kHandled);
  rec::Bytes unterminated = *rec::EncodePathRecord(rec::kTechnologySaved, "x");
  // Keeps the four bytes of the code and fills the other 1024 of the 1028 with letters, so the
  // path has no terminating zero.
  std::fill(unterminated.begin() + 4, unterminated.end(), uint8_t('a'));
  EXPECT_EQ(Send(g, unterminated).result, ipc::SendResult::kRefused);
  EXPECT_EQ(g.GetProject()->GetTechFilePath(), "demo.tec");
}

// Sends while a modal dialog is up, runs the loop for 300 ms, and expects the sender to be still
// waiting; once the dialog is hidden the same record is answered.
TEST_F(FrameLinksTest, ARecordWaitsUntilTheModalDialogCloses) {
  CMainFrame& f = Start(project_);
  QDialog modal(&f);
  modal.setModal(true);
  modal.show();
  ASSERT_NE(QApplication::activeModalWidget(), nullptr);
  // The steps of Send are written out here because the dialog has to be hidden between the sending
  // and the wait for the answer.
  ipc::CRecordEndpoint own;
  std::optional<int32_t> reply;
  ASSERT_TRUE(own.Open(ipc::MakeWindowHandle(int(::getpid()), 9), [&](uint32_t, const ipc::Bytes& b, const ipc::Reply&) {
    reply = rec::DecodeReply(b);
    return true;
  }));
  std::atomic<bool> done{false};
  std::thread sender([&] {
    ipc::SendRecord(f.WindowHandle(), own.Handle(), *rec::EncodeLayersInUse({{"contact"}, "t", 5}), 10000, &own);
    done = true;
  });
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  while (std::chrono::steady_clock::now() < until) QApplication::processEvents(QEventLoop::AllEvents, 10);
  // This must stay an EXPECT: an ASSERT would leave the test with the thread still joinable, and
  // destroying such a std::thread ends the whole program.
  EXPECT_FALSE(done);
  modal.hide();
  while (!done) QApplication::processEvents(QEventLoop::AllEvents, 10);
  sender.join();
  EXPECT_EQ(reply, 1);
}

// Puts a small shell script in the converter's place and runs the frame's loop until the frame has
// dealt with the script's end.
class ImportEndTest : public FrameLinksTest {
 protected:
  // A converter stand-in that exits with `status`, leaving "<its path>.done" just before.
  std::string Converter(int status) {
    // The status is part of the name, so the failing and the succeeding script are separate files
    // within one test.
    const std::string path = TempPath("tolvanepro_" + std::to_string(status));
    // The stream is a temporary, so the script is written out and closed at the end of this
    // statement, before it is made executable and run. In the script, $0 is its own path, which
    // puts the ".done" file beside it.
    std::ofstream(path) << "#!/bin/sh\ntouch \"$0.done\"\nexit " << status << "\n";
    ::chmod(path.c_str(), 0755);
    return path;
  }
  // Gives up after 20 seconds. The ASSERT leaves only this helper when it fails; the calling test
  // goes on with its next line.
  void WaitForConverters(CMainFrame& f) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (f.PendingConverters() > 0 && std::chrono::steady_clock::now() < until)
      QApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(f.PendingConverters(), 0);
  }
};

TEST_F(ImportEndTest, OnlyAConverterThatSucceededReopensTheProject) {
  CMainFrame& f = Start(project_);
  // A file beside the project that a failed import must leave alone; it is looked for again after
  // the converter has ended with status 1.
  std::ofstream(TempPath("demo/demo.mlh")) << "cache";
  f.SetConverterProgram(Converter(1));
  ASSERT_TRUE(f.StartConverter({"-g", "in.gds"}, project_));
  WaitForConverters(f);
  const std::string failed = PaneText(f);
  EXPECT_NE(failed.find("ERROR>  TolvanePro ended with status 1; the project is not reopened."), std::string::npos);
  EXPECT_TRUE(platform::FileExists(TempPath("demo/demo.mlh")));
  ASSERT_NE(f.GetProject(), nullptr);

  // Opens a cell window before the second run, so that the reopening can be seen: the window has
  // to be gone afterwards.
  ASSERT_EQ(f.RunWord("OpenCell", {"top"}), 1);
  f.SetConverterProgram(Converter(0));
  // Start has already put an OpenProject line for this project into the pane. Only text after this
  // mark can come from the reopening.
  const size_t mark = PaneText(f).size();
  ASSERT_TRUE(f.StartConverter({"-g", "in.gds"}, project_));
  WaitForConverters(f);
  const std::string done = PaneText(f).substr(mark);
  EXPECT_NE(done.find("Command>  OpenProject " + project_), std::string::npos) << done;
  ASSERT_NE(f.GetProject(), nullptr);
  EXPECT_EQ(f.GetProject()->GetFullPath(), project_);
  EXPECT_TRUE(f.CellFrames().empty());
}

// The converter's end comes due while the open window draws a cell slow enough that the drawing looks
// at the pending events on its way: the project is closed and reopened after the drawing, never inside
// it (where it freed the window being drawn).
TEST_F(ImportEndTest, AnImportEndingDuringADrawingWaitsForItsEnd) {
  CMainFrame& f = Start(project_);
  ASSERT_EQ(f.RunWord("OpenCell", {"top"}), 1);
  ASSERT_EQ(f.CellFrames().size(), 1u);
  CCellFrame* w = f.CellFrames().front();
  CCell* top = w->Document()->GetTopCell();
  CCellView* view = w->View();
  // The canvas's own paint, as the window system asks for it.
  const auto draw = [&] { view->Paint({0, 0, view->ClientWidthPx(), view->ClientHeightPx()}); };
  const Rect box = top->GetBox();
  // Boxes over the cell's extent until one drawing takes several of the drawing's looks at the input.
  std::mt19937 random(5);
  double drawing_ms = 0;
  // Batches double from 20000 and earlier boxes stay in the cell, so the second drawing has 60000
  // added boxes. The loop ends once a drawing takes 100 ms, or after the eighth batch, with
  // 5100000 in all.
  for (int batch = 20000; drawing_ms < 100 && batch <= 2560000; batch *= 2) {
    for (int i = 0; i < batch; ++i) {
      // The max keeps the divisor at 1 or more when the cell's box has no width; the next line
      // does the same for the height.
      const int32_t x = box.left + int32_t(random() % uint32_t(std::max(1, box.right - box.left)));
      const int32_t y = box.bottom + int32_t(random() % uint32_t(std::max(1, box.top - box.bottom)));
      auto* b = new CBox(Rect{x, y, x + 20, y + 20});
      b->SetLayer(uint8_t(random() % 4));
      b->SetId(-1);
      ASSERT_TRUE(top->AddObject(b, 0));
    }
    view->Redraw(true);
    const auto start = std::chrono::steady_clock::now();
    draw();
    drawing_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }
  // A shorter drawing might end without looking at the pending events, and the checks below would
  // then pass without having tried anything.
  ASSERT_GE(drawing_ms, 100) << "the drawing never took long enough";

  const std::string converter = Converter(0);
  f.SetConverterProgram(converter);
  const size_t mark = PaneText(f).size();
  ASSERT_TRUE(f.StartConverter({"-g", "in.gds"}, project_));
  // The waiter sees the end within 200 ms of it and queues its report; no event is handled meanwhile.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Sleeps instead of running the loop: handling events here would let the frame reopen the
  // project before the drawing starts.
  while (!platform::FileExists(converter + ".done") && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(platform::FileExists(converter + ".done"));
  // The script makes its file just before it exits, so this waits for the exit and the 200 ms of
  // the waiter, with room to spare.
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  view->Redraw(true);
  draw();
  // The drawing ended with the window and the project as they were.
  ASSERT_EQ(f.CellFrames().size(), 1u);
  // The converter has ended, but its report is still queued: a count of 0 here would mean that it
  // was handled inside the drawing.
  EXPECT_EQ(f.PendingConverters(), 1);
  EXPECT_EQ(PaneText(f).substr(mark).find("OpenProject"), std::string::npos);
  WaitForConverters(f);
  const std::string done = PaneText(f).substr(mark);
  EXPECT_NE(done.find("Command>  OpenProject " + project_), std::string::npos) << done;
  ASSERT_NE(f.GetProject(), nullptr);
  EXPECT_TRUE(f.CellFrames().empty());
}

TEST_F(ImportEndTest, TheFirstOfThreeDroppedFilesOpens) {
  CMainFrame& f = Start("");
  const std::string other = TempPath("other.prj");
  // An empty file is enough: the path exists, and the project must never be opened.
  std::ofstream(other) << "";
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(project_)), QUrl::fromLocalFile(QString::fromStdString(other)),
                QUrl::fromLocalFile(QString::fromStdString(TempPath("demo")))});
  // The two events are sent straight to the frame, so the test checks for itself that the drag is
  // accepted, as Qt requires before it delivers a drop.
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&f, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&f, &drop);
  EXPECT_NE(PaneText(f).find("Command>  OpenProject " + project_), std::string::npos);
  ASSERT_NE(f.GetProject(), nullptr);
  EXPECT_EQ(f.GetProject()->GetFullPath(), project_);
  EXPECT_EQ(PaneText(f).find("OpenProject " + other), std::string::npos);
  // A folder is refused.
  f.OnDropFiles({TempPath("demo")});
  EXPECT_NE(PaneText(f).find("is a folder, not a project file"), std::string::npos);
  EXPECT_EQ(f.GetProject()->GetFullPath(), project_);
}

}  // namespace
