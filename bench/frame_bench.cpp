// The editor's window without a display: start-up to the main window shown, bare and with the demo's top
// cell painted; a million view-area steps with history push and back; 100 shifts of a 1600 x 1000 back
// buffer; 100,000 sink lines into the shown Command pane; "OpenProject" and "OpenCell" of the shared
// million-box project against the database's own open and load of that cell.
// Usage: frame_bench [demo.prj]   (the build's demo project by default)

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/bench_project.h"
#include "editor/database/cell.h"
#include "editor/database/cell_file.h"
#include "editor/database/project.h"
#include "editor/frame/app/cell_frame.h"
#include "editor/frame/app/kelvor_app.h"
#include "editor/frame/app/main_frame.h"
#include "editor/frame/view/view_geometry.h"
#include "platform/base/files.h"
#include "platform/base/log.h"
#include "platform/base/profile.h"
#include "platform/ui/app_start.h"

namespace {

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// The database alone: the project file read and the big cell loaded into its trees.
double OwnLoad(const BenchProject& bench) {
  CLayerNameList layers({kBenchLayers[0], kBenchLayers[1], kBenchLayers[2], kBenchLayers[3]});
  CProject project;
  project.SetFilePath(bench.project);
  project.SetLibraryNumber(0);
  project.SetLayerNames(&layers);
  SetCurrentProject(&project);
  const auto t = Clock::now();
  CCell* cell = project.Open() ? project.FindCell(bench.cell_name, kFindPlain) : nullptr;
  const bool loaded = cell && cell->Load() == 1;
  const double seconds = Seconds(t);
  SetCurrentProject(nullptr);
  project.FreeCells();
  return loaded ? seconds : -1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string project = argc > 1 ? argv[1] : std::string(SUITE_BUILD_DIR) + "/demo/demo.prj";
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  std::string pattern = (std::filesystem::temp_directory_path() / "frame_bench_XXXXXX").string();
  const char* profile = mkdtemp(pattern.data());
  if (!profile) return 1;
  const std::string temp_root = std::filesystem::path(profile).parent_path().string();
  setenv(platform::kProfileDirEnv, profile, 1);
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  int qt_argc = 1;
  auto app = platform::ui::StartApplication(qt_argc, argv, kApplicationName);

  {
    const auto t = Clock::now();
    CKelvorApp kelvor;
    kelvor.Start({});
    QApplication::processEvents();
    std::printf("start to main window shown, bare:          %8.3f s\n", Seconds(t));
  }
  {
    const auto t = Clock::now();
    CKelvorApp kelvor;
    CMainFrame* frame = kelvor.Start({});
    if (!frame->RunWord("OpenProject", {project}) || !frame->RunWord("OpenCell", {"top"})) {
      std::fprintf(stderr, "frame_bench: the demo project '%s' cannot be opened\n", project.c_str());
      return 1;
    }
    CCellView* view = frame->ActiveCellView();
    view->OnSize(0, 1600, 1000);
    view->Paint({0, 0, 1600, 1000});
    QApplication::processEvents();
    std::printf("start to the demo's top cell painted:      %8.3f s\n", Seconds(t));

    // View-area steps: SetViewArea's fit with a history push, and a step back, a million times.
    const Rect area = view->ViewArea();
    ViewHistory history;
    auto t2 = Clock::now();
    constexpr int kSteps = 1'000'000;
    int64_t sum = 0;
    for (int i = 0; i < kSteps; ++i) {
      Rect r{area.left + (i & 1023), area.bottom, area.right + (i & 1023), area.top};
      history.Push(view->SetViewArea(r));
      if (i & 1) sum += history.Back(view->ViewArea())->left;
    }
    std::printf("SetViewArea + history push/back:           %8.3f us per step (%lld)\n", Seconds(t2) / kSteps * 1e6,
                static_cast<long long>(sum & 1));

    // Shifts of the 1600 x 1000 back buffer, each after the exposed strip was painted.
    view->Redraw(false);
    view->Paint({0, 0, 1600, 1000});
    double shift_total = 0;
    for (int i = 0; i < 100; ++i) {
      const auto ts = Clock::now();
      view->PanBy(i % 2 ? -40 : 40, i % 2 ? -25 : 25);  // diagonal: both strips exposed
      shift_total += Seconds(ts);
      view->Paint({0, 0, 1600, 1000});
    }
    std::printf("back-buffer shift (1600 x 1000):           %8.3f ms per shift\n", shift_total / 100 * 1e3);

    // Sink lines into the shown Command pane.
    t2 = Clock::now();
    for (int i = 0; i < 100'000; ++i) platform::LogMessage(platform::kLogNormal, ">  line %d of the bench\r\n", i);
    QApplication::processEvents();
    std::printf("100,000 sink lines into the Command pane:  %8.3f s\n", Seconds(t2));
    frame->close();
  }
  {
    // The shared big project opened through the window against the database's own open and load.
    BenchProject bench;
    const std::string folder = std::string(profile) + "/big";
    if (!WriteBenchProject(folder, &bench)) {
      std::fprintf(stderr, "frame_bench: cannot write the big project\n");
      return 1;
    }
    // Three rounds, each way in turn; the machine's noise is larger than the difference, so the best
    // of each counts.
    CKelvorApp kelvor;
    CMainFrame* frame = kelvor.Start({});
    double own = 1e9, through_frame = 1e9, paint = 0;
    for (int round = 0; round < 3; ++round) {
      const double o = OwnLoad(bench);
      if (o < 0) {
        std::fprintf(stderr, "frame_bench: the big cell cannot be loaded\n");
        return 1;
      }
      own = std::min(own, o);
      const auto t = Clock::now();
      if (!frame->RunWord("OpenProject", {bench.project}) || !frame->RunWord("OpenCell", {bench.cell_name})) {
        std::fprintf(stderr, "frame_bench: the big project cannot be opened in the window\n");
        return 1;
      }
      through_frame = std::min(through_frame, Seconds(t));
      if (round == 0) {
        CCellView* view = frame->ActiveCellView();
        view->OnSize(0, 1600, 1000);
        const auto tp = Clock::now();
        view->Paint({0, 0, 1600, 1000});
        paint = Seconds(tp);
      }
      frame->RunWord("CloseProject");
    }
    frame->close();
    std::printf("OpenProject + OpenCell, 1e6 boxes + 1e5 polygons (%.0f MB): %8.3f s; own open and load %8.3f s; "
                "added %+.3f s\n",
                bench.cell_bytes / 1e6, through_frame, own, through_frame - own);
    std::printf("first paint of that cell, 1600 x 1000:     %8.3f s\n", paint);
  }
  platform::RemoveFolderTree(temp_root, profile);
  return 0;
}
