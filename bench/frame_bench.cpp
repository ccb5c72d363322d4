// The editor's window without a display: start-up to the main window shown, bare and with the demo's top
// cell painted; a million view-area steps with history push and back; 100 shifts of a 1600 x 1000 back
// buffer; 100,000 sink lines into the shown Command pane.
// Usage: frame_bench [demo.prj]   (the build's demo project by default)

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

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

}  // namespace

int main(int argc, char** argv) {
  const std::string project = argc > 1 ? argv[1] : std::string(SUITE_BUILD_DIR) + "/demo/demo.prj";
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  char pattern[] = "/tmp/frame_bench_XXXXXX";
  const char* profile = mkdtemp(pattern);
  if (!profile) return 1;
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
      view->PanBy(i % 2 ? -40 : 40, 0);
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
  platform::RemoveFolderTree("/tmp", profile);
  return 0;
}
