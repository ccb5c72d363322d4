// The verification front end in the real main frame offscreen, on a copy of the demo project: runs
// started from the cell window against stand-in checkers (scripts that leave a fixture result and exit
// with a chosen status), the load that follows, the dialog's rows and the markers in the view.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QImage>
#include <chrono>
#include <filesystem>
#include <thread>
#include <utility>

#include "editor/database/cell.h"
#include "editor/document/cell_doc.h"
#include "editor/document/verification_errors.h"
#include "editor/frame/app/main_frame.h"
#include "editor/frame/dialogs/rt_drc_runner.h"
#include "editor/frame/drawing/layer_services.h"
#include "editor/frame/drawing/print_geometry.h"
#include "editor/frame/drawing/print_options.h"
#include "editor/frame/view/cell_view.h"
#include "editor/frame/view/view_output.h"
#include "editor/tools/testing/tool_harness.h"
#include "editor/technology/tech_file.h"
#include "editor/verification/verification_errors_dlg.h"
#include "editor/verification/verifier_runs.h"
#include "formats/verification_error_file.h"
#include "platform/base/files.h"
#include "editor/database/label.h"
#include "editor/frame/drawing/layout_painter.h"
#include "platform/ui/raster_painter.h"
#include "platform/base/testing/test_fixture.h"
#include "platform/ui/raster_painter.h"
#include "platform/ui/striped_list.h"
#include "platform/base/install.h"
#include "platform/base/profile.h"
#include "platform/base/scripted_prompts.h"
#include "editor/verification/results/error_filter.h"
#include "platform/ui/testing/dialog_layout_check.h"
#include <QApplication>
#include <set>
#include <QKeyEvent>

namespace {

namespace ver = formats::verification;

// `count` errors (three at most), each a ring with its message.
std::string Fixture(int count = 3) {
  formats::CMemorySink sink;
  {
    formats::CBigEndianOutput out(&sink);
    ver::CVerificationErrorWriter w(&out);
    w.BeginFile();
    const char* messages[] = {"M1 width", "M1 space", "Poly width"};
    for (int i = 0; i < count; ++i) {
      w.BeginError();
      const int32_t x = 10000 + i * 20000;
      const int32_t ring[10] = {x, 10000, x + 8000, 10000, x + 8000, 18000, x, 18000, x, 10000};
      w.PointList(ring, 5, true);
      w.Text(x, 10000, messages[i]);
      w.EndError();
    }
    w.EndFile();
  }
  return sink.Bytes();
}

class VerificationFrame : public platform::testing::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    std::filesystem::copy(std::string(SUITE_BUILD_DIR) + "/demo", TempPath("demo"),
                          std::filesystem::copy_options::recursive);
    platform::WriteWholeFile(TempPath("fixture.bin"), Fixture());
    platform::CreateFolders(TempPath("bin"));
    SetVerifierProgramFolder(TempPath("bin"));
    h_ = std::make_unique<CToolHarness>(TempPath("demo/demo.prj"), "top", 800, 500);
    ASSERT_TRUE(h_->IsOpen());
  }
  void TearDown() override {
    h_.reset();
    SetVerifierProgramFolder("");
    TempDirTest::TearDown();
  }
  // A stand-in checker: records its arguments, leaves the fixture as `result` in the cell's folder and
  // exits with `status`.
  void StandIn(const std::string& program, const std::string& result, int status) {
    const std::string path = TempPath("bin/" + program);
    platform::WriteWholeFile(path, "#!/bin/sh\necho \"$@\" > '" + TempPath(program + ".args") + "'\ncp '" +
                                       TempPath("fixture.bin") + "' '" + CellFolder() + "/" + result + "'\nexit " +
                                       std::to_string(status) + "\n");
    chmod(path.c_str(), 0755);
  }
  std::string CellFolder() const { return h_->View().TopCell()->GetFolderPath(); }
  std::string Args(const std::string& program) const {
    std::string s;
    platform::ReadWholeFile(TempPath(program + ".args"), &s);
    return s;
  }
  bool Echoed(const std::string& line) const {
    for (const std::string& e : h_->Echoes())
      if (e.find(line) != std::string::npos) return true;
    return false;
  }
  // Lets the waiters report: events are processed until `line` is echoed.
  bool WaitFor(const std::string& line, int seconds = 20) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
      h_->Paint();
      if (Echoed(line)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  void SavePicture(const std::string& name) {
    h_->BackBuffer().save(QString::fromStdString(std::string(SUITE_BUILD_DIR) + "/Testing/verification_" + name + ".png"));
  }
  CCellDoc& Doc() const { return *h_->View().Document(); }
  // Pixels of the error colour along the marker of error `i` of the fixture.
  int MarkerPixels(int i) {
    h_->Paint();
    const QImage image = h_->BackBuffer();
    const platform::Color error = h_->Frame().LayerPane().GetSystemColor(kSysError);
    const QRgb want = qRgb(platform::RedOf(error), platform::GreenOf(error), platform::BlueOf(error));
    const platform::PixPoint a = h_->View().Drawer().ToPixel({10000 + i * 20000, 14000});
    int n = 0;
    for (int y = a.y - 4; y <= a.y + 4; ++y)
      for (int x = a.x - 2; x <= a.x + 2; ++x) n += image.valid(x, y) && (image.pixel(x, y) & 0xffffff) == (want & 0xffffff);
    return n;
  }
  std::unique_ptr<CToolHarness> h_;
};

TEST_F(VerificationFrame, ACompletedRunLoadsItsErrorsIntoTheWindowThatStartedIt) {
  StandIn("pradexpro", "DRC_bin.1", 0);
  h_->Run("ZoomFit");
  // The layout may hold the error colour: the markers add to what is there.
  const int before[2] = {MarkerPixels(0), MarkerPixels(1)};
  ASSERT_EQ(h_->Run("Drc"), 1);
  ASSERT_TRUE(WaitFor("Command>  LoadResDRC top"));
  EXPECT_EQ(Args("pradexpro"), "-autorun -p " + TempPath("demo/demo.prj") + " -s top -ok\n");
  ASSERT_NE(Doc().GetErrorList(), nullptr);
  EXPECT_EQ(Doc().GetErrorList()->Size(), 3u);
  EXPECT_EQ(Doc().GetLoadedErrorKind(), 1);
  CVerificationErrorsDlg* dialog = CVerificationErrorsDlg::ForDocument(&Doc());
  ASSERT_TRUE(dialog->isVisible());
  platform::ui::testing::ExpectSoundLayout(dialog, "Verification Errors");
  ASSERT_EQ(dialog->List()->RowCount(), 4);
  EXPECT_EQ(dialog->List()->Text(0, 1), "!!! There is no error type was filtered !!!");
  EXPECT_EQ(dialog->List()->Text(2, 1), "M1 space");
  EXPECT_GT(MarkerPixels(0), before[0] + 4);
  EXPECT_GT(MarkerPixels(1), before[1] + 4);
  SavePicture("drc");

  // Stepping shows only the error it lands on, centred.
  h_->Run("NextError");
  h_->Run("NextError");
  const Rect area = h_->ViewArea();
  EXPECT_EQ((int64_t(area.left) + area.right) / 2, 30000);
  EXPECT_EQ((*Doc().GetErrorList())[0].shown, 0);
  EXPECT_EQ((*Doc().GetErrorList())[1].shown, 1);

  // A failed run says so and keeps what was loaded.
  StandIn("pradexpro", "DRC_bin.1", 2);
  dialog->CloseDialog();
  ASSERT_EQ(h_->Run("Drc"), 1);
  ASSERT_TRUE(WaitFor("ERROR>  DRC ended with status 2; its results are not loaded."));
  EXPECT_EQ(Doc().GetErrorList()->Size(), 3u);
  EXPECT_FALSE(dialog->isVisible());
}

TEST_F(VerificationFrame, RefusalsMissingProgramsAndTheOtherRuns) {
  // No program in the folder.
  h_->ClearRecords();
  EXPECT_EQ(h_->Run("Drc"), 0);
  EXPECT_TRUE(Echoed("ERROR>  DRC failed."));
  // The extractor's two forms and the comparator pass their switches; the ERC file merges and loads.
  StandIn("brenmopro", "ERC_bin.1", 0);
  StandIn("quillonpro", "lvs_bin.1", 0);
  ASSERT_EQ(h_->Run("ext"), 1);
  ASSERT_TRUE(WaitFor("Command>  LoadResERC top"));
  EXPECT_EQ(Args("brenmopro"), "-autorun -p " + TempPath("demo/demo.prj") + " -s top -ok\n");
  EXPECT_EQ(Doc().GetLoadedErrorKind(), 2);
  CVerificationErrorsDlg::ForDocument(&Doc())->CloseDialog();
  // Each wait must see its own run's load line, not the one before it.
  h_->ClearRecords();
  ASSERT_EQ(h_->Run("exts"), 1);
  ASSERT_TRUE(WaitFor("Command>  LoadResERC top"));
  EXPECT_EQ(Args("brenmopro"), "-autorun -shape -p " + TempPath("demo/demo.prj") + " -s top -ok\n");
  CVerificationErrorsDlg::ForDocument(&Doc())->CloseDialog();
  h_->ClearRecords();
  ASSERT_EQ(h_->Run("Lvs"), 1);
  ASSERT_TRUE(WaitFor("Command>  LoadResLVS top"));
  EXPECT_EQ(Args("quillonpro"), "-lvs -p " + TempPath("demo/demo.prj") + " -s top -ok\n");
  EXPECT_EQ(Doc().GetLoadedErrorKind(), 3);

  // A modified cell must be saved first, and the run items say so.
  h_->Run("Rectangle", {"metal1", "0,0", "1,1"});
  ASSERT_TRUE(Doc().IsModified());
  h_->ClearRecords();
  EXPECT_EQ(h_->Run("Drc"), 0);
  EXPECT_TRUE(Echoed("ERROR>  You must save cell to run DRC."));
  for (int id : {32938, 32939, 32940, 32941}) EXPECT_FALSE(h_->Frame().Commands().IsEnabled(id)) << id;
  EXPECT_TRUE(h_->Frame().Commands().IsEnabled(32942));
  EXPECT_TRUE(h_->Frame().Commands().IsEnabled(32943));
}

TEST_F(VerificationFrame, AWindowClosedBeforeTheEndLoadsNothing) {
  // The stand-in waits until it is told to finish.
  const std::string path = TempPath("bin/pradexpro");
  platform::WriteWholeFile(path, "#!/bin/sh\nwhile [ ! -f '" + TempPath("go") + "' ]; do sleep 0.05; done\ncp '" +
                                     TempPath("fixture.bin") + "' '" + CellFolder() + "/DRC_bin.1'\nexit 0\n");
  chmod(path.c_str(), 0755);
  ASSERT_EQ(h_->Run("Drc"), 1);
  h_->Run("CloseCell");
  platform::WriteWholeFile(TempPath("go"), "");
  EXPECT_FALSE(WaitFor("Command>  LoadResDRC", 2));
}

TEST_F(VerificationFrame, TwoCellsLoadIntoTheirOwnWindows) {
  // Each run waits for its own go file and leaves an error file of its own size in its cell's folder:
  // "top" three errors, "row" two. The later run ends first, and the earlier ends while "row" is active.
  ASSERT_EQ(h_->Run("OpenCell", {"row"}), 1);
  CCellView* row_view = h_->Frame().ActiveCellView();
  ASSERT_NE(row_view, &h_->View());
  CCellDoc* row_doc = row_view->Document();
  const std::string row_folder = row_doc->GetTopCell()->GetFolderPath();
  platform::WriteWholeFile(TempPath("fixture_top.bin"), Fixture(3));
  platform::WriteWholeFile(TempPath("fixture_row.bin"), Fixture(2));
  const std::string path = TempPath("bin/pradexpro");
  platform::WriteWholeFile(path, "#!/bin/sh\ncase \"$5\" in top) dst='" + CellFolder() + "';; row) dst='" + row_folder +
                                     "';; *) exit 4;; esac\nwhile [ ! -f '" + TempPath("go_") +
                                     "'\"$5\" ]; do sleep 0.05; done\ncp '" + TempPath("fixture_") +
                                     "'\"$5\".bin \"$dst/DRC_bin.1\"\nexit 0\n");
  chmod(path.c_str(), 0755);
  // Opening an open cell brings its window forward.
  ASSERT_EQ(h_->Run("OpenCell", {"top"}), 1);
  ASSERT_EQ(h_->Frame().ActiveCellView(), &h_->View());
  ASSERT_EQ(h_->Run("Drc"), 1);
  ASSERT_EQ(h_->Run("OpenCell", {"row"}), 1);
  ASSERT_EQ(h_->Frame().ActiveCellView(), row_view);
  ASSERT_EQ(h_->Run("Drc"), 1);
  h_->ClearRecords();
  platform::WriteWholeFile(TempPath("go_row"), "");
  ASSERT_TRUE(WaitFor("Command>  LoadResDRC row"));
  ASSERT_NE(row_doc->GetErrorList(), nullptr);
  EXPECT_EQ(row_doc->GetErrorList()->Size(), 2u);
  EXPECT_EQ(Doc().GetErrorList(), nullptr);
  platform::WriteWholeFile(TempPath("go_top"), "");
  ASSERT_TRUE(WaitFor("Command>  LoadResDRC top"));
  ASSERT_NE(Doc().GetErrorList(), nullptr);
  EXPECT_EQ(Doc().GetErrorList()->Size(), 3u);
  EXPECT_EQ(row_doc->GetErrorList()->Size(), 2u);
  EXPECT_EQ(h_->Frame().ActiveCellView(), row_view);
}

TEST_F(VerificationFrame, LoadsByCellNameAndTheFilterFileGoesWithTheProject) {
  // "errdrc row" loads into row's window while top's is active; a cell without a window is refused.
  ASSERT_EQ(h_->Run("OpenCell", {"row"}), 1);
  CCellDoc* row_doc = h_->Frame().ActiveCellView()->Document();
  platform::WriteWholeFile(row_doc->GetTopCell()->GetFolderPath() + "/DRC_bin.1", Fixture(2));
  ASSERT_EQ(h_->Run("OpenCell", {"top"}), 1);
  ASSERT_EQ(h_->Frame().ActiveCellView(), &h_->View());
  ASSERT_EQ(h_->Run("errdrc", {"row"}), 1);
  ASSERT_NE(row_doc->GetErrorList(), nullptr);
  EXPECT_EQ(row_doc->GetErrorList()->Size(), 2u);
  EXPECT_EQ(Doc().GetErrorList(), nullptr);
  h_->ClearRecords();
  EXPECT_EQ(h_->Run("LoadResDRC", {"via"}), 0);
  EXPECT_TRUE(Echoed("ERROR>  'via' is not opened, "));

  // Opening the project again forgets the filtered message types (the windows close with it).
  const std::string filter = ErrorFilterFilePath(h_->Frame().GetProject());
  WriteFilterFile(filter, 0, {{"M1 width", true}});
  ASSERT_TRUE(platform::FileExists(filter));
  ASSERT_EQ(h_->Run("CloseProject"), 1);
  EXPECT_TRUE(platform::FileExists(filter));
  ASSERT_EQ(h_->Run("OpenProject", {TempPath("demo/demo.prj")}), 1);
  EXPECT_FALSE(platform::FileExists(filter));
}

// ---- the overlay ----

// Errors of a given pixel size (no message, so the box is the marker's), placed along the view's middle.
std::unique_ptr<CErrorList> SizedErrors(const CCellView& view, const std::vector<std::pair<double, double>>& sizes) {
  auto list = std::make_unique<CErrorList>();
  const double upp = view.UnitsPerPixel();
  const Rect area = view.ViewArea();
  const int32_t y = int32_t((int64_t(area.bottom) + area.top) / 2);
  for (size_t i = 0; i < sizes.size(); ++i) {
    const int32_t x = int32_t(area.left + (i + 1) * (int64_t(area.right) - area.left) / (sizes.size() + 1));
    const int32_t w = int32_t(sizes[i].first * upp), h = int32_t(sizes[i].second * upp);
    const int32_t xy[4] = {x, y, x + w, y + h};
    list->Append(int32_t(i));
    list->AddShape(xy, 2, false);
  }
  return list;
}

class Overlay : public VerificationFrame {
 protected:
  // Error-coloured pixels within 3 pixels of error i's first point, beyond those of the same picture
  // with no error shown (the layout may hold the colour too).
  int Around(const CErrorList& list, size_t i) {
    const int with = Count(list, i);
    std::vector<int32_t> shown;
    for (ErrorRecord& r : Doc().GetErrorList()->Records()) shown.push_back(std::exchange(r.shown, 0));
    const int without = Count(list, i);
    for (size_t k = 0; k < shown.size(); ++k) Doc().GetErrorList()->Records()[k].shown = shown[k];
    return with - without;
  }
  int Count(const CErrorList& list, size_t i) {
    h_->View().Redraw(false);
    h_->Paint();
    const QImage image = h_->BackBuffer();
    const platform::Color error = h_->Frame().LayerPane().GetSystemColor(kSysError);
    const uint32_t want = qRgb(platform::RedOf(error), platform::GreenOf(error), platform::BlueOf(error)) & 0xffffff;
    const platform::PixPoint p = h_->View().Drawer().ToPixel(list.ShapePoints(list.Shapes(list[i])[0])[0]);
    int n = 0;
    for (int y = p.y - 3; y <= p.y + 3; ++y)
      for (int x = p.x - 3; x <= p.x + 3; ++x) n += image.valid(x, y) && (image.pixel(x, y) & 0xffffff) == want;
    return n;
  }
};

TEST_F(Overlay, SmallErrorsSlimSettingsAndDisabledErrors) {
  h_->Run("ZoomFit");
  Doc().SetErrorList(SizedErrors(h_->View(), {{1.6, 1.6}, {3.4, 0.6}, {8, 8}, {30, 2}}));
  const CErrorList& list = *Doc().GetErrorList();
  EXPECT_EQ(Around(list, 0), 0);  // 2 x 2 pixels: not drawn
  EXPECT_GT(Around(list, 1), 0);  // 3 x 1: drawn
  EXPECT_GT(Around(list, 2), 0);
  h_->Frame().EditorSettings().HideSlim = 1;
  h_->Frame().EditorSettings().SlimSize = 10;
  EXPECT_EQ(Around(list, 1), 0);
  EXPECT_EQ(Around(list, 2), 0);  // up to 10 pixels both ways
  EXPECT_GT(Around(list, 3), 0);
  h_->Frame().EditorSettings().HideSlim = 0;
  Doc().GetErrorList()->Records()[2].enabled = 0;
  Doc().ShowAllErrors();
  EXPECT_EQ(Around(list, 2), 0);  // disabled: never drawn, even after ShowAllError
  Doc().HideErrors();
  EXPECT_EQ(Around(list, 3), 0);
  SavePicture("overlay");
}

TEST_F(Overlay, APrintedPageDrawsTheErrorsAtThePagesScale) {
  h_->Run("ZoomFit");
  Doc().SetErrorList(SizedErrors(h_->View(), {{30, 2}}));
  const CErrorList& list = *Doc().GetErrorList();
  const Rect tile = h_->View().ViewArea();
  // The page shows the window's area across 1000 pixels, its errors where the page maps them.
  const PrintPageMetrics page{1000, 1000, 100, 100, 256};
  PrintOptions options;
  options.frame = 0;
  const double ppu = 1000.0 / (double(tile.right) - tile.left);
  const Point at = list.ShapePoints(list.Shapes(list[0])[0])[0];
  const int px = int((double(at.x) - tile.left) * ppu), py = int((double(tile.top) - at.y) * ppu);
  const platform::Color error = h_->Frame().LayerPane().GetSystemColor(kSysError);
  const auto around = [&] {
    platform::ui::CRasterPainter band(1000, 1000, 0xffffff, platform::DeviceKind::kPrinter, 100);
    DrawPrintedBand(h_->View(), band, page, tile, options, 0, 0);
    band.End();
    int n = 0;
    for (int y = py - 3; y <= py + 3; ++y)
      for (int x = px - 3; x <= px + 3; ++x) n += band.GetPixel(x, y) == error;
    return n;
  };
  EXPECT_GT(around(), 0);
  Doc().HideErrors();
  EXPECT_EQ(around(), 0);
  Doc().ShowAllErrors();
  // A white error colour prints black.
  CTechFile* tech = h_->Frame().LayerPane().GetTechnology();
  ASSERT_NE(tech, nullptr);
  tech->SetSysColorEntry(kSysError, platform::Rgb(255, 255, 255));
  h_->Frame().LayerPane().ApplySystemColors();
  ASSERT_EQ(h_->Frame().LayerPane().GetSystemColor(kSysError), platform::Rgb(255, 255, 255));
  const auto black = [&] {
    platform::ui::CRasterPainter band(1000, 1000, 0xffffff, platform::DeviceKind::kPrinter, 100);
    DrawPrintedBand(h_->View(), band, page, tile, options, 0, 0);
    band.End();
    int n = 0;
    for (int y = py - 3; y <= py + 3; ++y)
      for (int x = px - 3; x <= px + 3; ++x) n += band.GetPixel(x, y) == 0;
    return n;
  };
  const int shown = black();
  Doc().HideErrors();
  EXPECT_GT(shown, black());
  tech->SetSysColorEntry(kSysError, error);
  h_->Frame().LayerPane().ApplySystemColors();
}

TEST_F(Overlay, MessagesOffKeepTheMarkers) {
  platform::WriteWholeFile(CellFolder() + "/DRC_bin.1", Fixture());
  h_->Run("ZoomFit");
  ASSERT_EQ(h_->Run("LoadResDRC"), 1);
  ASSERT_TRUE(Doc().GetErrorList());
  const CErrorList& list = *Doc().GetErrorList();
  ASSERT_EQ(list.Size(), 3u);
  const int with_labels = Around(list, 0);
  h_->Frame().Commands().Execute(1171);
  EXPECT_EQ(Doc().GetShowErrorMessages(), 0);
  EXPECT_FALSE(h_->Frame().Commands().IsChecked(1171));
  const int without = Around(list, 0);
  EXPECT_GT(without, 0);
  EXPECT_GE(with_labels, without);
}

// Labels of one text and size are drawn from the pixels of the first one, moved to each origin: the
// label pixels lie within a pixel of each label stroked on its own, and the other way round, wherever
// in a pixel its origin falls.
TEST_F(Overlay, SharedMessagesDrawAsTheirOwnStrokes) {
  h_->Run("ZoomFit");
  const CCellView& view = h_->View();
  const double upp = view.UnitsPerPixel();
  const Rect area = view.ViewArea();
  // Origins a fraction of a pixel apart, one label a row, in the empty upper left of the view.
  const int32_t x0 = int32_t(area.left + 20 * upp), y0 = int32_t(area.top - 70 * upp);
  const double magnification = 12 * upp / 1000;  // letters about 12 pixels high
  std::vector<Point> origins;
  for (int i = 0; i < 6; ++i) origins.push_back({int32_t(x0 + i * 0.37 * upp), int32_t(y0 - i * 16.29 * upp)});
  const auto errors = [&](const std::vector<size_t>& which) {
    auto list = std::make_unique<CErrorList>();
    for (size_t i : which) {
      const int32_t marker[4] = {origins[i].x, origins[i].y - int32_t(8 * upp), origins[i].x + int32_t(6 * upp),
                                 origins[i].y - int32_t(8 * upp)};
      list->Append(int32_t(i));
      list->AddShape(marker, 2, false);
      list->SetMessage(origins[i].x, origins[i].y, "M1 width < 0.5", magnification);
    }
    return list;
  };
  const platform::Color error = h_->Frame().LayerPane().GetSystemColor(kSysError);
  const QRgb want = qRgb(platform::RedOf(error), platform::GreenOf(error), platform::BlueOf(error)) & 0xffffff;
  const auto picture = [&](std::unique_ptr<CErrorList> list) {
    Doc().SetErrorList(std::move(list));
    h_->View().Redraw(false);
    h_->Paint();
    std::set<std::pair<int, int>> pixels;
    const QImage image = h_->BackBuffer();
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if ((image.pixel(x, y) & 0xffffff) == want) pixels.insert({x, y});
    return pixels;
  };
  const std::set<std::pair<int, int>> together = picture(errors({0, 1, 2, 3, 4, 5}));
  std::set<std::pair<int, int>> alone, first_alone;
  for (size_t i = 0; i < origins.size(); ++i) {
    std::set<std::pair<int, int>> one = picture(errors({i}));
    if (i == 0) first_alone = one;
    alone.merge(one);
  }
  const std::set<std::pair<int, int>> layout = picture(nullptr);
  // The first label is the one the pixels come from: drawn exactly as on its own (its row only, less
  // the grid's dots, which the view draws over the errors).
  std::set<std::pair<int, int>> drawn;
  {
    const QImage image = h_->BackBuffer();
    const QRgb paper = image.pixel(0, image.height() - 1) & 0xffffff;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if ((image.pixel(x, y) & 0xffffff) != paper) drawn.insert({x, y});
  }
  const int row = h_->View().Drawer().PixelY(origins[0].y);
  const auto first_row = [&](const std::set<std::pair<int, int>>& in) {
    std::set<std::pair<int, int>> out;
    for (const auto& p : in)
      if (p.second >= row - 13 && p.second <= row + 3 && !drawn.count(p)) out.insert(p);
    return out;
  };
  // The first label stroked straight onto a picture of its own, through the same drawer.
  std::set<std::pair<int, int>> stroked;
  {
    QImage image(h_->BackBuffer().size(), QImage::Format_RGB32);
    platform::ui::CRasterPainter raster(image);
    CScreenPainter painter(&raster, {0, 0, image.width(), image.height()}, h_->View().LayerServices());
    raster.SetPen(platform::Pen{platform::PenStyle::kSolid, 1, error, false});
    CText label;
    label.SetText("M1 width < 0.5");
    label.SetOrigin(origins[0]);
    CTransform placement;
    placement.Set(0, magnification, 1, origins[0].x, origins[0].y);
    label.SetPlacement(&placement);
    h_->View().Drawer().DrawOverlayLabel(painter, label);
    raster.End();
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if ((image.pixel(x, y) & 0xffffff) == want) stroked.insert({x, y});
  }
  EXPECT_EQ(first_row(together), first_row(stroked));
  EXPECT_EQ(first_row(first_alone), first_row(stroked));
  ASSERT_GT(together.size(), layout.size() + 6 * 40);  // six labels of some forty pixels at least
  const auto near = [](const std::set<std::pair<int, int>>& in, std::pair<int, int> p) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (in.count({p.first + dx, p.second + dy})) return true;
    return false;
  };
  size_t far = 0;
  for (const auto& p : together) far += !layout.count(p) && !near(alone, p);
  for (const auto& p : alone) far += !layout.count(p) && !near(together, p);
  // A stroke that rounds to no length at one origin may show a pixel at another: a few such pixels.
  EXPECT_LE(far, (together.size() - layout.size()) / 100);
  // Both ways drew about as much: a lost or doubled label would show in the counts.
  const double a = double(together.size() - layout.size()), b = double(alone.size() - layout.size());
  EXPECT_NEAR(a / b, 1.0, 0.1);
  SavePicture("shared_labels");
}

// ---- the dialog ----

TEST_F(VerificationFrame, TheDialogsStatusFontSizeFoldAndKeys) {
  ASSERT_EQ(h_->Run("LoadResDRC"), 1);  // no file yet: the dialog opens empty
  platform::WriteWholeFile(CellFolder() + "/DRC_bin.1", Fixture());
  CVerificationErrorsDlg* dialog = CVerificationErrorsDlg::ForDocument(&Doc());
  dialog->LoadResults();
  ASSERT_EQ(dialog->List()->RowCount(), 4);
  // Two filtered types, then one.
  const std::string filter = ErrorFilterFilePath(h_->Frame().GetProject());
  WriteFilterFile(filter, 0, {{"M1 width", true}, {"M1 space", true}, {"Poly width", false}});
  dialog->LoadResults();
  EXPECT_EQ(dialog->List()->Text(0, 1), "!!! There are 2 error types were filtered !!!");
  EXPECT_EQ(dialog->List()->RowCount(), 2);
  WriteFilterFile(filter, 0, {{"M1 width", true}});
  dialog->LoadResults();
  EXPECT_EQ(dialog->List()->Text(0, 1), "!!! There is 1 error type was filtered !!!");

  // The status row opens the filter for DRC (OK keeps the file), not for LVS.
  int opened = 0;
  {
    platform::ui::CDialog::ScopedModalHook hook([&](platform::ui::CDialog& d) {
      ++opened;
      d.EndDialog(platform::IDCANCEL);
    });
    dialog->PickRow(0, true);
    EXPECT_EQ(opened, 1);
    dialog->SetChoice(2);
    dialog->UpdateData(false);
    dialog->PickRow(0, true);
    EXPECT_EQ(opened, 1);
  }
  dialog->SetChoice(0);
  dialog->UpdateData(false);

  // Enter loads again with the pattern typed.
  dialog->SetItemText(CVerificationErrorsDlg::kIdPattern, "*space*");
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(dialog, &enter);
  EXPECT_EQ(Doc().GetErrorList()->Size(), 1u);
  dialog->SetItemText(CVerificationErrorsDlg::kIdPattern, "*");
  dialog->LoadResults();

  // Three steps down: x 8; halving stops at or below 0.03.
  for (int i = 0; i < 3; ++i) dialog->StepFontSize(-1);
  EXPECT_DOUBLE_EQ((*Doc().GetErrorList())[0].message.magnification, 4.0);
  for (int i = 0; i < 12; ++i) dialog->StepFontSize(1);
  EXPECT_DOUBLE_EQ((*Doc().GetErrorList())[0].message.magnification, 4.0 / 256);
  for (int i = 0; i < 2; ++i) dialog->StepFontSize(-1);
  EXPECT_DOUBLE_EQ((*Doc().GetErrorList())[0].message.magnification, 4.0 / 64);
  dialog->StepFontSize(1);
  dialog->StepFontSize(-1);
  dialog->StepFontSize(-1);
  dialog->StepFontSize(-1);
  EXPECT_DOUBLE_EQ((*Doc().GetErrorList())[0].message.magnification, 0.25);
  // Folded when closed: folded when opened again, and 0.25 stored as 250.
  dialog->PressButton(CVerificationErrorsDlg::kIdFold);
  EXPECT_TRUE(dialog->Folded());
  dialog->CloseDialog();
  const platform::CProfile profile(platform::ProfileRoot::kCurrentUser, platform::kEditorProfileKey);
  EXPECT_EQ(profile.GetInt("Error", "ErrorFontSize", 0), 250);
  EXPECT_EQ(profile.GetInt("ErrorDlgPosition", "FOLDED", 0), 1);
  ASSERT_EQ(h_->Run("LoadResult"), 1);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_TRUE(dialog->Folded());
  // Esc closes.
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(dialog, &esc);
  EXPECT_FALSE(dialog->isVisible());
}

// The installed front end gives each new real-time runner the rule language's compiler.
TEST_F(VerificationFrame, RealTimeRunnersCompileRuleFiles) {
  CRtDrcRunner runner;
  ASSERT_NE(runner.Compiler(), nullptr);
  runner.Compiler()->ResetSymbols({"METAL1", "METAL2"});
  runner.Compiler()->ResetLineNumber();
  std::vector<std::string> lines;
  const std::string good = WriteTempFile("g.rul", "*OPERATION\nEXT metal1 LT 0.3 \"S\"\n");
  EXPECT_EQ(runner.Compiler()->Compile(good, [&](const std::string& l) { lines.push_back(l); }), 1);
  EXPECT_EQ(lines, (std::vector<std::string>{"FINISH>  Parse file \"" + good + "\"", ""}));
  lines.clear();
  const std::string bad = WriteTempFile("b.rul", "*OPERATION\nWIDTH METAL3 LT 0.3 \"W\"\n");
  EXPECT_EQ(runner.Compiler()->Compile(bad, [&](const std::string& l) { lines.push_back(l); }), 0);
  EXPECT_EQ(lines, (std::vector<std::string>{"ERROR> 'METAL3' HAS NOT BEEN PREVIOUSLY DEFINED .",
                                             "ERROR>  Failed to parse the rule file \"" + bad + "\"", ""}));
}

TEST_F(VerificationFrame, XCalibreResultsGiveRuleTooltips) {
  platform::WriteWholeFile(TempPath("xcal.txt"), "top 1000\nM1.W\n1\n{ metal1 wider than 0.5 }\np 1 4\n0 0\n9000 0\n9000 9000\n0 9000\n");
  h_->Prompts().AnswerFile(TempPath("xcal.txt"));
  ASSERT_EQ(h_->Run("LoadResXCal"), 1);
  CVerificationErrorsDlg* dialog = CVerificationErrorsDlg::ForDocument(&Doc());
  ASSERT_EQ(dialog->List()->RowCount(), 2);
  EXPECT_EQ(Doc().GetLoadedErrorKind(), 4);
  dialog->PickRow(1, true);
  EXPECT_EQ(dialog->ListToolTip(), "metal1 wider than 0.5");
  // Cancelled: nothing changes.
  h_->Prompts().AnswerFile(std::nullopt);
  ASSERT_EQ(h_->Run("LoadResXCal"), 1);
  EXPECT_EQ(Doc().GetErrorList()->Size(), 1u);
}

}  // namespace
