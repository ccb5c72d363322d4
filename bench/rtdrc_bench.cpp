// rtdrc_bench: the real-time check while drawing, in the editor's main frame offscreen. For cells of 10^4,
// 10^5 and 10^6 random metal1 and metal2 boxes (a copy of the demo project, one new cell each), with the
// rules WIDTH METAL1 LT 0.3, EXT METAL1 LT 0.3, EXT METAL1 METAL2 LT 0.2 and ENC METAL2 METAL1 LT 0.1, the
// view zoomed to a window of about 1,000 objects, it makes 200 edits in turn (a box too close to a
// neighbour, a narrow box, a move across a gap, a delete) and times each from the edit command's return to
// the end of the paint that shows its errors. One line per size:
//   size=... p50_ms=... p95_ms=... shapes_per_job=... closure_per_job=... klayout_s=... pradexpro_s=...
// klayout_s is KLayout's check of the same boxes (bench/kl_rtdrc.py): what a whole re-run per edit
// costs; pradexpro_s is n/a (the batch checker is not run here). A first line gives the time to compile
// the demo's real-time rules.
//
// Usage: rtdrc_bench [folder] [sizes...]   (a fresh temporary folder without one; sizes 10000 100000 1000000)

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "editor/database/box.h"
#include "editor/database/cell.h"
#include "editor/database/project.h"
#include "editor/document/cell_doc.h"
#include "editor/frame/app/cell_frame.h"
#include "editor/frame/app/kelvor_app.h"
#include "editor/frame/app/main_frame.h"
#include "editor/frame/app/rt_drc_jobs.h"
#include "editor/frame/dialogs/rt_drc_runner.h"
#include "editor/frame/view/cell_view.h"
#include "editor/technology/tech_file.h"
#include "editor/tools/frame_tools.h"
#include "editor/tools/tool_factory.h"
#include "platform/base/files.h"
#include "platform/base/process.h"
#include "platform/base/profile.h"
#include "platform/ui/app_start.h"

namespace {

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

const char kRules[] =
    "*OPERATION\n"
    "WIDTH METAL1 LT 0.3 \"W1\"\n"
    "EXT METAL1 LT 0.3 \"S1\"\n"
    "EXT METAL1 METAL2 LT 0.2 \"S12\"\n"
    "ENC METAL2 METAL1 LT 0.1 \"E21\"\n";

bool Settle(CMainFrame* frame) {
  const auto end = Clock::now() + std::chrono::seconds(120);
  while (Clock::now() < end) {
    QApplication::processEvents();
    CRtDrcRunner* runner = frame->RtDrcRunner();
    if (!runner || (!runner->Busy() && runner->ViewsWithAreas().empty())) return true;
  }
  return false;
}

double Quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[size_t(q * double(v.size() - 1))];
}

}  // namespace

int main(int argc, char** argv) {
  std::string folder = argc > 1 ? argv[1] : "";
  std::vector<int> sizes;
  for (int i = 2; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
  if (sizes.empty()) sizes = {10000, 100000, 1000000};
  if (folder.empty()) folder = (std::filesystem::temp_directory_path() / ("rtdrc_bench_" + std::to_string(getpid()))).string();
  std::filesystem::remove_all(folder + "/demo");
  std::filesystem::create_directories(folder);
  std::filesystem::copy(RTDRC_DEMO_DIR, folder + "/demo", std::filesystem::copy_options::recursive);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const std::string profile = folder + "/profile";
  std::filesystem::create_directories(profile);
  setenv(platform::kProfileDirEnv, profile.c_str(), 1);
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  int qt_argc = 1;
  auto app = platform::ui::StartApplication(qt_argc, argv, "rtdrc_bench");
  InstallMouseToolFactory();
  CKelvorApp kelvor;
  CMainFrame* frame = kelvor.Start({});
  auto tools = std::make_unique<CFrameTools>(*frame);
  if (!frame->RunWord("OpenProject", {folder + "/demo/demo.prj"})) return 1;
  std::vector<std::string> layers;
  if (const CTechFile* tech = frame->Tech())
    for (int i = 0; i < tech->GetLayerCount(); ++i)
      if (const LayerDef* l = tech->Layer(i)) layers.push_back(l->name);
  const int m1 = int(std::find(layers.begin(), layers.end(), "metal1") - layers.begin());
  const int m2 = int(std::find(layers.begin(), layers.end(), "metal2") - layers.begin());

  frame->Commands().Execute(kCmdRuleFileLoad);
  CRtDrcRunner* runner = frame->RtDrcRunner();
  if (!runner || !runner->Compiler()) return 1;
  auto compile = [&](const std::string& path) {
    runner->Compiler()->ResetSymbols(layers);
    runner->Compiler()->ResetLineNumber();
    return runner->Compiler()->Compile(path, [](const std::string&) {});
  };
  {
    const auto t = Clock::now();
    const int ok = compile(folder + "/demo/demo_rt.rul");
    std::printf("case=compile_demo_rules ok=%d ms=%.3f\n", ok, Ms(t));
  }
  const std::string rules = folder + "/bench.rul";
  platform::WriteWholeFile(rules, kRules);
  if (!compile(rules)) return 1;

  for (int n : sizes) {
    // The cell: n boxes of 0.2 to 1.5 um over a square where a 100 um window holds about 1,000 of them
    // (a sparse layout: the boxes' connected groups stay small).
    const std::string name = "rt" + std::to_string(n);
    if (!frame->RunWord("NewCell", {name}) || !frame->RunWord("OpenCell", {name})) {
      std::printf("size=%d cannot make the cell\n", n);
      continue;
    }
    CCellView* view = frame->ActiveCellView();
    CCellDoc* doc = view ? view->Document() : nullptr;
    CCell* cell = doc ? doc->GetEditCell() : nullptr;
    if (!cell) return 1;
    view->OnSize(0, 1000, 800);
    const int32_t side = int32_t(100000.0 * std::sqrt(double(n) / 1000.0));
    std::mt19937 rng{uint32_t(n)};
    std::uniform_int_distribution<int32_t> pos(0, side), extent(200, 1500);
    std::string a_boxes, b_boxes;
    for (int i = 0; i < n; ++i) {
      const int32_t x = pos(rng), y = pos(rng);
      const Rect r{x, y, x + extent(rng), y + extent(rng)};
      auto* b = new CBox(r);
      const int layer = i % 2 ? m2 : m1;
      b->SetLayer(uint8_t(layer));
      cell->AddObject(b, 1);
      (layer == m1 ? a_boxes : b_boxes) += std::to_string(r.left) + " " + std::to_string(r.bottom) + " " +
                                           std::to_string(r.right) + " " + std::to_string(r.top) + "\n";
    }
    const Rect window{side / 2 - 50000, side / 2 - 50000, side / 2 + 50000, side / 2 + 50000};
    // Through the zoom a user types: an area set before the window's first paint would be replaced by
    // the fit of the whole cell, and every repaint would then draw all n boxes.
    view->ZoomToArea(window);
    view->Paint({0, 0, 1000, 800});
    const Rect shown = view->ViewArea();
    if (int64_t(shown.right) - shown.left > 2 * (int64_t(window.right) - window.left) || shown.left > window.left ||
        shown.bottom > window.bottom) {
      std::printf("size=%d the view does not show the edit window\n", n);
      return 1;
    }
    runner->SetState(CRtDrcRunner::kRunning);
    if (!runner->Start()) return 1;
    std::vector<double> latencies;
    runner->ResetStats();
    std::uniform_int_distribution<int32_t> inside(window.left + 1000, window.right - 3000);
    for (int e = 0; e < 200; ++e) {
      const int32_t x = inside(rng), y = inside(rng);
      bool done = false;
      switch (e % 4) {
        case 0: {  // a box 0.1 um right of a box of its own
          done = doc->Rectangle(m1, {x, y}, {x + 1000, y + 1000}) && doc->Rectangle(m1, {x + 1100, y}, {x + 2100, y + 1000});
          break;
        }
        case 1: done = doc->Rectangle(m1, {x, y}, {x + 200, y + 1500}); break;
        case 2:
        case 3: {
          const int id = cell->GetObjectSlots() - 1;
          CObj* o = cell->GetObjectAt(id);
          frame->RunWord("UnselectAll");
          done = o && cell->SetObjectSelected(o, 1, nullptr) && (e % 4 == 2 ? doc->Move(500, 0, 1) == 1 : doc->Delete() == 1);
          break;
        }
      }
      if (!done) continue;
      const auto t = Clock::now();
      if (!Settle(frame)) return 1;
      view->Paint({0, 0, 1000, 800});
      latencies.push_back(Ms(t));
    }
    const CRtDrcRunner::JobStats stats = runner->Stats();
    runner->Stop();
    std::string klayout = "n/a";
    if (platform::FileExists("/usr/bin/klayout")) {
      platform::WriteWholeFile(folder + "/a.txt", a_boxes);
      platform::WriteWholeFile(folder + "/b.txt", b_boxes);
      platform::StartOptions options;
      options.output_file = folder + "/kl.out";
      options.environment = {{"QT_QPA_PLATFORM", std::string("offscreen")}};
      platform::RunProcess("/usr/bin/klayout", {"-b", "-r", KL_RTDRC_SCRIPT, "-rd", "a=" + folder + "/a.txt", "-rd",
                                                "b=" + folder + "/b.txt"},
                           options);
      std::string out;
      platform::ReadWholeFile(options.output_file, &out);
      const size_t at = out.find("klayout_s=");
      if (at != std::string::npos) klayout = out.substr(at + 10, out.find(' ', at) - at - 10);
    }
    std::printf("size=%d p50_ms=%.2f p95_ms=%.2f shapes_per_job=%zu closure_per_job=%zu edits=%zu klayout_s=%s "
                "pradexpro_s=n/a\n",
                n, Quantile(latencies, 0.5), Quantile(latencies, 0.95), size_t(stats.shapes / std::max<uint64_t>(stats.jobs, 1)),
                size_t(stats.closure / std::max<uint64_t>(stats.jobs, 1)), latencies.size(),
                klayout.c_str());
    std::fflush(stdout);
  }
  tools.reset();
  kelvor.Shutdown();
  std::filesystem::remove_all(folder + "/demo");
  return 0;
}
