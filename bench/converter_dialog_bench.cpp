// converter_dialog_bench [folder]: the converter's dialog offscreen, in one process.
//   log flood: 10^6 lines of 60 bytes through the dialog's run context (worker, locked buffer, drained
//     into the message page every 100 ms) against the headless context; the longest gap between UI events;
//   abort latency: during an import of 10^6 boxes, from pressing Abort to the question showing;
//   dialog cost: the same import through the dialog and windowless;
//   large lists: reading a project of 10^5 cells and filling the cell list, and the layer dialog with
//     999 layers (each the minimum of five runs).
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <chrono>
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

const std::string kLine(60, 'w');

double HeadlessFlood(const std::string& folder, int lines) {
  converter::CHeadlessRunContext run;
  run.SetEcho(false);
  run.Start(folder);
  const auto t0 = Clock::now();
  for (int i = 0; i < lines; ++i) run.RunLogMessage("%s", kLine.c_str());
  return Seconds(t0, Clock::now());
}

double DialogFlood(const std::string& folder, int lines, double* max_gap_ms) {
  converter::CMessagePage page;
  page.CreateChild(nullptr, {});
  page.show();
  converter::CDialogRunContext run([] { return true; });
  run.Start(folder);
  platform::CWorkerThread worker;
  std::atomic<bool> done{false};
  const auto t0 = Clock::now();
  worker.Start([&](platform::CWorkerThread&) {
    for (int i = 0; i < lines; ++i) run.RunLogMessage("%s", kLine.c_str());
    done = true;
  });
  QTimer drain;
  QObject::connect(&drain, &QTimer::timeout, [&] { page.AppendMessages(run.TakeLines()); });
  drain.start(100);
  auto last = Clock::now();
  *max_gap_ms = 0;
  while (!done) {
    QApplication::processEvents(QEventLoop::AllEvents, 5);
    const auto now = Clock::now();
    *max_gap_ms = std::max(*max_gap_ms, Seconds(last, now) * 1000.0);
    last = now;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  worker.Join();
  page.AppendMessages(run.TakeLines());
  return Seconds(t0, Clock::now());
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

  const int lines = 1000000;
  const double headless = HeadlessFlood(work, lines);
  double gap = 0;
  const double dialog = DialogFlood(work, lines, &gap);
  LargeLists(work);
  std::printf("| log flood, 10^6 lines of 60 bytes | headless %.2f s | dialog %.2f s (%+.0f%%) | longest UI gap %.0f ms |\n",
              headless, dialog, (dialog / headless - 1) * 100, gap);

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
  double windowless = 0;
  {
    converter::CHeadlessRunContext run;
    run.SetEcho(false);
    run.Start(work);
    const auto t0 = Clock::now();
    converter::RunConversion(run, r);
    windowless = Seconds(t0, Clock::now());
  }
  // The same through the dialog (-ok: it runs and closes).
  double through_dialog = 0;
  {
    platform::ui::CDialog::ScopedModalHook hook([&](platform::ui::CDialog& d) {
      auto* t = dynamic_cast<converter::CTolvaneDlg*>(&d);
      if (!t) return;
      while (!t->Ended()) QApplication::processEvents(QEventLoop::AllEvents, 5);
    });
    const auto t0 = Clock::now();
    converter::RunTolvaneDialog({"-m", "g2m", "-g", gds, "-p", platform::JoinPath(work, "d.prj"), "-t", tech, "-ok"}, work);
    through_dialog = Seconds(t0, Clock::now());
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
