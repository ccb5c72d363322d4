// The instance and hierarchy dialogs over large projects and cells, offscreen: the Instance dialog's
// cell tree and the Cells picker over 10,000 and 100,000 cells (the edited cell and its ancestors left
// out by one upward walk), the navigator's pick at the reference point of a fitted view over 100,000
// instances, and the display level dialog's map over 100,000 instances of 10,000 placed names.
// Prints "case=... n=... ms=..." with the median of 5 runs.
// Usage: instance_dialog_bench [folder]   (default: a new folder in the system's temporary folder)

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/database/cell.h"
#include "editor/database/instance.h"
#include "editor/database/project.h"
#include "editor/database/transform.h"
#include "editor/dialogs/instance/instance_dlg.h"
#include "editor/dialogs/instance/level_dlgs.h"
#include "editor/dialogs/instance/navigator_dlg.h"
#include "editor/dialogs/instance/replace_instance_dlg.h"
#include "editor/document/doc_services.h"
#include "platform/base/scripted_prompts.h"
#include "platform/ui/app_start.h"
#include "platform/ui/dialog.h"

namespace {

double MedianMs(const std::function<void()>& run) {
  std::vector<double> ms;
  for (int i = 0; i < 5; ++i) {
    const auto start = std::chrono::steady_clock::now();
    run();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(ms.begin(), ms.end());
  return ms[2];
}

void Print(const char* name, long n, double ms) { std::printf("case=%s n=%ld ms=%.3f\n", name, n, ms); }

void OpenAndClose(platform::ui::CDialog& dialog) {
  platform::ui::CDialog::ScopedModalHook hook([](platform::ui::CDialog& d) { d.EndDialog(platform::IDCANCEL); });
  dialog.DoModal();
}

// A project of `n` cells; cell i places cell i + 1 for the first ten, so the edited cell "cell10" has
// ten ancestors.
std::unique_ptr<CProject> MakeProject(const std::string& folder, int n) {
  auto project = std::make_unique<CProject>();
  project->SetFilePath(folder + "/p" + std::to_string(n) + ".prj");
  std::vector<CCell*> cells;
  for (int i = 0; i < n; ++i) {
    auto* cell = new CCell();
    cell->SetName("cell" + std::to_string((i * 7919) % n));
    cell->SetProject(project.get());
    cell->SetFolder(cell->GetName() + "._00");
    project->AddCell(cell);
    cells.push_back(cell);
  }
  for (int i = 0; i < 10 && i + 1 < n; ++i) {
    cells[size_t(i)]->Children().Add(cells[size_t(i) + 1]);
    cells[size_t(i) + 1]->Parents().Add(cells[size_t(i)]);
  }
  return project;
}

// The view of a cell fitted into 800 x 500 pixels.
class CFitView : public CDocView {
 public:
  explicit CFitView(const Rect& world) : area_(world) {
    ppu_ = std::min(800.0 / (int64_t(world.right) - world.left), 500.0 / (int64_t(world.top) - world.bottom));
    scroll_x_ = RoundToInt(world.left * ppu_);
    scroll_y_ = RoundToInt(world.top * ppu_);
  }
  Rect VisibleWorldRect() const override { return area_; }
  int32_t ClientWidth() const override { return 800; }
  int32_t ClientHeight() const override { return 500; }
  double PixelsPerUnit() const override { return ppu_; }
  int64_t ScrollX() const override { return scroll_x_; }
  int64_t ScrollY() const override { return scroll_y_; }
  void InvalidatePixels(int32_t, int32_t, int32_t, int32_t) override {}
  void Redraw() override {}
  void SetNeedsRedraw(bool) override {}
  void ZoomToArea(const Rect&) override {}
  int32_t SnapX(int32_t x) const override { return x; }
  int32_t SnapY(int32_t y) const override { return y; }

 private:
  Rect area_;
  double ppu_ = 1;
  int64_t scroll_x_ = 0, scroll_y_ = 0;
};

// `count` instances of `names` placed cells on a square grid of 10 um, each 8 um wide.
void PlaceInstances(CCell* cell, int count, int names) {
  const int side = 1 + int(std::sqrt(double(count)));
  for (int i = 0; i < count; ++i) {
    auto* instance = new CInstance();
    instance->SetKind(kKindInstance);
    instance->SetCellName("leaf" + std::to_string(i % names));
    const int32_t x = (i % side) * 10000, y = (i / side) * 10000;
    instance->SetTransform(new CTransform());
    instance->SetBox({x, y, x + 8000, y + 8000});
    instance->SetViewLevel(i % 3);
    cell->AddObject(instance, 1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  const std::string folder = argc > 1 ? argv[1] : (fs::temp_directory_path() / "instance_dialog_bench").string();
  fs::create_directories(folder);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  platform::ui::TestApplication();
  platform::ScriptedPrompts prompts;

  for (int n : {10000, 100000}) {
    std::unique_ptr<CProject> project = MakeProject(folder, n);
    CInstanceDlg instance;
    instance.SetProject(project.get());
    instance.SetCurrentCellName("cell" + std::to_string((10 * 7919) % n));
    Print("instance_tree", n, MedianMs([&] { OpenAndClose(instance); }));
    CCellsDlg cells;
    cells.SetProject(project.get());
    Print("cells_picker", n, MedianMs([&] { OpenAndClose(cells); }));
    CReplaceInstanceDlg replace;
    replace.SetProject(project.get());
    Print("replace_instance_list", n, MedianMs([&] { OpenAndClose(replace); }));
  }

  {
    constexpr int kInstances = 100000;
    CCell cell;
    cell.SetName("array");
    PlaceInstances(&cell, kInstances, 10000);
    cell.RecomputeBox();
    const CFitView view(cell.GetBox());
    // A point on the middle instance, as the right button sets it.
    const Point at{cell.GetBox().left + (cell.GetBox().right - cell.GetBox().left) / 2 + 100,
                   cell.GetBox().bottom + (cell.GetBox().top - cell.GetBox().bottom) / 2 + 100};
    size_t rows = 0;
    Print("navigator_pick", kInstances, MedianMs([&] {
            rows = NavigatorRows(InstancesInWindow(cell, NavigatorPickWindow(view, at))).size();
          }));
    std::printf("# the pick at fit found %zu instances\n", rows);

    CInstanceLevelDlg levels;
    levels.SetCell(&cell);
    Print("instance_level_map", 10000, MedianMs([&] { OpenAndClose(levels); }));
  }
  return 0;
}
