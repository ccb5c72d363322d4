// converter_dialog_bench [folder]: the converter's dialog offscreen, in one process.
//   log flood: 10^6 lines of 60 bytes through the dialog's run context (worker, locked buffer, drained
//     into the message page every 100 ms) against the headless context, the minimum of five alternating
//     rounds each, wall and processor time, with the log file and without; the longest gap between UI
//     events;
//   abort latency: during an import of 10^6 boxes, from pressing Abort to the question showing;
//   dialog cost: the same import through the dialog and windowless (the minimum of three rounds each);
//   large lists: reading a project of 10^5 cells and filling the cell list, and the layer dialog with
//     999 layers (each the minimum of five runs).
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "converter/app/message_page.h"
#include "converter/app/run_control.h"
#include "converter/app/selection_dialogs.h"
#include "converter/app/tolvane_app.h"
#include "converter/app/tolvane_dlg.h"
#include "converter/run/batch.h"
#include "formats/testing/gdsii_builder.h"
#include "platform/base/abort_flag.h"
#include "platform/base/files.h"
#include "platform/base/paths.h"
#include "platform/base/scripted_prompts.h"
#include "platform/base/threads.h"
#include "platform/ui/app_start.h"

namespace {

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }
// Processor time of the whole process, every thread: what a form costs apart from waiting for the machine.
double ProcessorSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Wall and processor seconds of one timed step.
struct Timing {
  double wall = 1e30, processor = 1e30;
  void Keep(const Timing& t) { wall = std::min(wall, t.wall), processor = std::min(processor, t.processor); }
};

const std::string kLine(60, 'w');

// An empty `folder` makes no log file: what is left is each form's own cost.
Timing HeadlessFlood(const std::string& folder, int lines) {
  converter::CHeadlessRunContext run;
  run.SetEcho(false);
  if (!folder.empty()) run.Start(folder);
  const auto t0 = Clock::now();
  const double p0 = ProcessorSeconds();
  for (int i = 0; i < lines; ++i) run.RunLogMessage("%s", kLine.c_str());
  return {Seconds(t0, Clock::now()), ProcessorSeconds() - p0};
}

// The window drains as the dialog does. Its side runs in a real event loop, as under exec(): it sleeps until the drain timer, the
// probe or the worker's "done" wakes it. The probe fires every 10 ms; the longest interval between two
// of its firings is the longest time the window could not answer (10 ms at best).
Timing DialogFlood(const std::string& folder, int lines, double* max_gap_ms) {
  converter::CMessagePage page;
  page.CreateChild(nullptr, {});
  page.show();
  converter::CDialogRunContext run([] { return true; });
  if (!folder.empty()) run.Start(folder);
  QEventLoop loop;
  platform::CWorkerThread worker;
  const auto t0 = Clock::now();
  const double p0 = ProcessorSeconds();
  worker.Start([&](platform::CWorkerThread&) {
    for (int i = 0; i < lines; ++i) run.RunLogMessage("%s", kLine.c_str());
    QMetaObject::invokeMethod(&loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
  });
  std::string drained;
  QTimer drain;
  QObject::connect(&drain, &QTimer::timeout, [&] {
    if (run.TakeText(&drained)) page.ClearMessageView();
    page.AppendText(drained);
  });
  drain.start(100);
  auto last = Clock::now();
  *max_gap_ms = 0;
  QTimer probe;
  probe.setTimerType(Qt::PreciseTimer);
  QObject::connect(&probe, &QTimer::timeout, [&] {
    const auto now = Clock::now();
    *max_gap_ms = std::max(*max_gap_ms, Seconds(last, now) * 1000.0);
    last = now;
  });
  probe.start(10);
  loop.exec();
  worker.Join();
  if (run.TakeText(&drained)) page.ClearMessageView();
  page.AppendText(drained);
  return {Seconds(t0, Clock::now()), ProcessorSeconds() - p0};
}

// The minimum of `runs` timings of `step`.
template <typename Step>
double MinimumOf(int runs, Step&& step) {
  double best = 1e30;
  for (int i = 0; i < runs; ++i) {
    const auto t0 = Clock::now();
    step();
    best = std::min(best, Seconds(t0, Clock::now()));
  }
  return best;
}

void LargeLists(const std::string& work) {
  const int cells = 100000;
  std::string prj = "[CHIP]\nTECH_FILE t.tec\n[COMMON]\n";
  // Written in reverse byte order, so the list's sorting has work to do.
  for (int i = cells - 1; i >= 0; --i) prj += "CELL\tcell" + std::to_string(i) + "\tcell" + std::to_string(i) + "._00\n";
  const std::string project = platform::JoinPath(work, "big.prj");
  platform::WriteWholeFile(project, prj);
  converter::CCellListDlg cell_list([] {});
  cell_list.Create();
  uint64_t generation = 0;
  size_t listed = 0;
  const double fill = MinimumOf(5, [&] {
    std::vector<std::string> names;
    std::string tech;
    converter::ReadProjectCells(project, &names, &tech);
    cell_list.FillForProject(project, names, ++generation);
    QApplication::processEvents();
    listed = size_t(cell_list.List()->topLevelItemCount());
  });
  std::string tec = "%\tdefinition\n";
  for (int i = 0; i < 999; ++i) tec += "layer" + std::to_string(i) + "\n";
  tec += "%\tgds_num\n";
  for (int i = 0; i < 999; ++i) tec += "layer" + std::to_string(i) + "\t" + std::to_string(i % 256) + "\n";
  const std::string tech = platform::JoinPath(work, "big.tec");
  platform::WriteWholeFile(tech, tec);
  std::vector<converter::TechLayerRow> table;
  converter::CTechLayerListDlg layers(table, [] { return 0; }, [] {});
  layers.Create();
  const double layer_fill = MinimumOf(5, [&] {
    converter::ReadTechnologyLayerTable(tech, &table);
    layers.FillForTechnology(tech);
    QApplication::processEvents();
  });
  std::printf("| large lists | %zu cells read and listed %.3f s | %d layers read and listed %.4f s |\n", listed, fill,
              layers.List()->topLevelItemCount(), layer_fill);
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  const std::string folder = argc > 1 ? argv[1] : "/tmp";
  const std::string work = platform::JoinPath(folder, "converter_dialog_bench");
  platform::CreateFolders(work);
  auto app = platform::ui::StartApplication(argc, argv, "converter_dialog_bench");
  platform::ScriptedPrompts prompts;  // questions answer No, nothing waits for a person
  platform::SetPromptHandler(&prompts);

  // Five rounds, the two forms alternating, so a burst of load on the machine hits both alike: the
  // minimum of each and the longest gap of any round. The log file's writes, one per line in both forms,
  // are most of the time and vary with the machine's load; the rounds without a log file show what the
  // dialog's buffer and drain cost by themselves.
  const int lines = 1000000;
  for (const bool with_log : {true, false}) {
    const std::string log_folder = with_log ? work : "";
    Timing headless, dialog;
    double gap = 0;
    for (int round = 0; round < 5; ++round) {
      headless.Keep(HeadlessFlood(log_folder, lines));
      double round_gap = 0;
      dialog.Keep(DialogFlood(log_folder, lines, &round_gap));
      gap = std::max(gap, round_gap);
    }
    std::printf("| log flood, 10^6 lines of 60 bytes%s | headless %.2f s (processor %.2f s) | dialog %.2f s (%+.0f%%, "
                "processor %.2f s, %+.0f%%) | longest UI gap %.0f ms |\n",
                with_log ? "" : ", no log file", headless.wall, headless.processor, dialog.wall,
                (dialog.wall / headless.wall - 1) * 100, dialog.processor, (dialog.processor / headless.processor - 1) * 100,
                gap);
  }
  LargeLists(work);

  formats::testing::CGdsBuilder b;
  b.Library().BeginStructure("top");
  for (int i = 0; i < 1000000; ++i) b.Box(1 + i % 4, (i % 1000) * 10, (i / 1000) * 10, (i % 1000) * 10 + 5, (i / 1000) * 10 + 5);
  b.EndStructure().EndLibrary();
  const std::string gds = platform::JoinPath(work, "boxes.gds");
  platform::WriteWholeFile(gds, b.Data());
  const std::string tech = platform::JoinPath(work, "t.tec");
  platform::WriteWholeFile(tech, "%\tdefinition\nl1\nl2\nl3\nl4\n%\tgds_num\nl1\t1\nl2\t2\nl3\t3\nl4\t4\n");

  // Windowless import in process.
  converter::ConversionRequest r;
  r.mode = converter::ConversionMode::kGdsToProject;
  r.gds_path = gds;
  r.project_path = platform::JoinPath(work, "w.prj");
  r.tech_path = tech;
  r.settings = converter::LoadConverterSettings();
  // Three rounds, the two forms alternating; the minimum of each. The window waits for events as exec()
  // would, so it takes no processor time from the run.
  double windowless = 1e30, through_dialog = 1e30;
  for (int round = 0; round < 3; ++round) {
    {
      converter::CHeadlessRunContext run;
      run.SetEcho(false);
      run.Start(work);
      const auto t0 = Clock::now();
      converter::RunConversion(run, r);
      windowless = std::min(windowless, Seconds(t0, Clock::now()));
    }
    // The same through the dialog (-ok: it runs and closes).
    platform::ui::CDialog::ScopedModalHook hook([&](platform::ui::CDialog& d) {
      auto* t = dynamic_cast<converter::CTolvaneDlg*>(&d);
      if (!t) return;
      while (!t->Ended()) QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    });
    const auto t0 = Clock::now();
    converter::RunTolvaneDialog({"-m", "g2m", "-g", gds, "-p", platform::JoinPath(work, "d.prj"), "-t", tech, "-ok"}, work);
    through_dialog = std::min(through_dialog, Seconds(t0, Clock::now()));
  }
  std::printf("| import of 10^6 boxes | windowless %.2f s | dialog %.2f s (%+.1f%%) |\n", windowless, through_dialog,
              (through_dialog / windowless - 1) * 100);

  // Abort latency: Abort pressed a little into the run; the time until the question shows.
  double latency_ms = -1;
  {
    Clock::time_point pressed;
    platform::ui::CDialog::ScopedModalHook hook([&](platform::ui::CDialog& d) {
      if (d.windowTitle() == "Tolvane Abort") {
        latency_ms = Seconds(pressed, Clock::now()) * 1000.0;
        d.PressButton(platform::IDOK);
        return;
      }
      auto* t = dynamic_cast<converter::CTolvaneDlg*>(&d);
      if (!t) return;
      while (t->IsIdle() && !t->Ended()) QApplication::processEvents(QEventLoop::AllEvents, 5);
      const auto start = Clock::now();
      while (Seconds(start, Clock::now()) < 0.3) QApplication::processEvents(QEventLoop::AllEvents, 5);
      pressed = Clock::now();
      t->PressButton(converter::kCloseButton);
      while (!t->Ended()) QApplication::processEvents(QEventLoop::AllEvents, 5);
    });
    converter::RunTolvaneDialog({"-m", "g2m", "-g", gds, "-p", platform::JoinPath(work, "a.prj"), "-t", tech, "-autorun"},
                                work);
  }
  std::printf("| abort latency during the import | %.0f ms |\n", latency_ms);
  platform::SetPromptHandler(nullptr);
  std::string error;
  platform::RemoveFolderTree(folder, work, &error);
  return 0;
}
