// The cell window's command table in the real frame, offscreen: the state of every bound command with
// 100,000 objects selected (the one-pass count, then the rules over the kept snapshot), a right-button
// release to its context menu built, the view levels on a hierarchy of 2,000 cells on 40 levels, and
// edit in place into and out of the shared big cell. Each case prints "case=NAME n=N ms=..." (median of
// five runs).
// Usage: frame_command_bench [folder]   (default: a new folder in the system's temporary folder)

#include <QApplication>
#include <QMenu>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "bench/bench_project.h"
#include "bench/big_cell.h"
#include "bench/timed_cases.h"
#include "editor/database/box.h"
#include "editor/database/cell.h"
#include "editor/database/instance.h"
#include "editor/database/project.h"
#include "editor/document/cell_doc.h"
#include "editor/frame/app/kelvor_app.h"
#include "editor/frame/app/main_frame.h"
#include "editor/frame/app/view_menus.h"
#include "editor/frame/view/cell_view.h"
#include "editor/frame/view/view_commands.h"
#include "editor/frame/view/view_frame.h"
#include "platform/base/files.h"
#include "platform/base/log.h"
#include "platform/base/paths.h"
#include "platform/base/profile.h"
#include "platform/ui/app_start.h"

namespace {

// Levels run from 0 to 39 and the cells on each from 0 to 49, which gives 40 x 50 = 2,000 cells,
// "c0_0" to "c39_49".
constexpr int kLevels = 40;
constexpr int kPerLevel = 50;

std::string Name(int level, int i) { return "c" + std::to_string(level) + "_" + std::to_string(i); }

// Refers to the placed cell by name alone, so the caller needs no pointer to it. The box is
// recalculated last, once the name and the transform are both set.
CInstance* Place(const std::string& cell, int32_t x, int32_t y) {
  auto* i = new CInstance();
  i->SetKind(kKindInstance);
  i->SetCellName(cell);
  auto* t = new CTransform();
  t->Set(0, 1, 1, x, y);
  i->SetTransform(t);
  i->RecalcBox();
  return i;
}

// Registers an empty cell with the project and creates its folder on disk, so that a later Save
// has somewhere to write. The loaded flag is set because the contents are built in memory and
// there is no file to read first.
CCell* NewCell(CProject& project, const std::string& name) {
  auto* cell = new CCell();
  cell->SetName(name);
  cell->SetProject(&project);
  project.AddCell(cell);
  cell->SetFolder(cell->MakeFolderName());
  platform::CreateFolders(cell->GetFolderPath());
  cell->SetFlags(kCellLoaded);
  return cell;
}

// The bench project with two more cells: "eip" placing the big cell, and the 40-level hierarchy whose
// top is "c39_0" (each cell placing two to four lower cells, the first one level down).
bool WriteProject(const std::string& folder, BenchProject* bench) {
  // The shared bench project goes to disk first and fills in `bench`; the extra cells are then
  // added through a second, local project opened on that same file.
  if (!WriteBenchProject(folder, bench)) return false;
  // The project gets a pointer to this list, so the list is declared first and outlives it.
  CLayerNameList layers({kBenchLayers[0], kBenchLayers[1], kBenchLayers[2], kBenchLayers[3]});
  CProject project;
  project.SetFilePath(bench->project);
  project.SetLibraryNumber(0);
  project.SetLayerNames(&layers);
  SetCurrentProject(&project);
  bool ok = project.Open() != 0;
  CCell* eip = NewCell(project, "eip");
  eip->AddObject(Place("big", 0, 0), 1);
  ok = ok && eip->Save() == kSaveOk;
  // The fixed seed makes repeated runs of one build time the same hierarchy.
  std::mt19937 random(7);
  // Levels are built from the bottom up, so a cell is saved before a higher one places it. The
  // first failed save ends both loops through `ok`.
  for (int level = 0; level < kLevels && ok; ++level)
    for (int i = 0; i < kPerLevel && ok; ++i) {
      CCell* cell = NewCell(project, Name(level, i));
      for (int b = 0; b < 20; ++b) {
        // Boxes are 50 wide at a pitch of 100 and cycle through four layers: b = 5 spans x from
        // 500 to 550 on layer 1.
        auto* box = new CBox(Rect{b * 100, 0, b * 100 + 50, 50});
        box->SetLayer(uint8_t(b % 4));
        cell->AddObject(box, 1);
      }
      if (level > 0) {
        const int placed = 2 + int(random() % 3);
        for (int k = 0; k < placed; ++k) {
          // The first placement forces the depth: a cell on level 5 places one from level 4, and
          // its others come from levels 0 to 4. So "c39_0" sits exactly 39 levels up, which main
          // checks before timing.
          const int below = k == 0 ? level - 1 : int(random() % unsigned(level));
          cell->AddObject(Place(Name(below, int(random() % kPerLevel)), int32_t(random() % 100000), 0), 1);
        }
      }
      ok = cell->Save() == kSaveOk;
    }
  ok = ok && project.SaveProjectFile();
  // The current project is a pointer to the local object here, so it is cleared before that
  // object's cells are freed and it goes out of scope.
  SetCurrentProject(nullptr);
  project.FreeCells();
  return ok;
}

// Shows nothing: the menu is built and closed.
class MenuBuilt : public CViewFrame {
 public:
  explicit MenuBuilt(CMainFrame* frame) : frame_(frame) {}
  // Passes the request on to the main frame's menus, so the timed right click runs the real
  // menu-building code.
  void ShowContextMenu(CCellView* view, int id, int x, int y) override {
    frame_->ViewMenus().ShowContextMenu(view, id, x, y);
  }

 private:
  CMainFrame* frame_;
};

}  // namespace

int main(int argc, char** argv) {
  // Qt picks its platform plugin when the application object is constructed, so this has to be set
  // before StartApplication.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  std::string pattern = (std::filesystem::temp_directory_path() / "frame_command_bench_XXXXXX").string();
  const char* made = mkdtemp(pattern.data());
  if (!made) return 1;
  // mkdtemp fills in the pattern's own buffer and returns a pointer into it; the copy keeps the
  // path independent of that buffer.
  const std::string temp = made;
  const std::string folder = argc > 1 ? argv[1] : temp + "/project";
  setenv(platform::kProfileDirEnv, temp.c_str(), 1);
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  // Qt is told of the program name alone, so the folder argument is not parsed as one of its
  // options.
  int qt_argc = 1;
  auto app = platform::ui::StartApplication(qt_argc, argv, kApplicationName);
  BenchProject bench;
  if (!WriteProject(folder, &bench)) {
    std::fprintf(stderr, "frame_command_bench: the project cannot be written in '%s'\n", folder.c_str());
    return 1;
  }
  // Failures from the edit in place cases onward set this and let the remaining cases run, so the
  // exit code is 1 even though timings were printed.
  int status = 0;
  {
    CKelvorApp kelvor;
    CMainFrame* frame = kelvor.Start({});
    MenuBuilt view_frame(frame);
    CViewFrame* previous = SetViewFrame(&view_frame);
    if (!frame->RunWord("OpenProject", {bench.project}, false) || !frame->RunWord("OpenCell", {"big"}, false)) {
      std::fprintf(stderr, "frame_command_bench: the big cell does not open\n");
      return 1;
    }
    CCellView* view = frame->ActiveCellView();
    view->OnSize(0, 1600, 1000);
    view->Paint({0, 0, 1600, 1000});
    // A window of 0.3 of the span per side covers 0.09 of the area. With 1.1 million evenly spread
    // objects that is about 99,000; the labels print the count really selected.
    const int32_t side = int32_t(kBigCellSpan * 0.3);
    view->Document()->SelectWindow(Rect{0, 0, side, side}, 0, 1);
    const int selected = view->GetEditCell()->Selection().GetSize();
    CViewMenus& menus = frame->ViewMenus();
    bench::Report(("count n=" + std::to_string(selected)).c_str(), [&] {
      return bench::TimeMs([&] {
        // Dropping the kept snapshot makes State count the selection again; without this, later
        // runs would time a lookup.
        menus.InvalidateState();
        menus.State();
      });
    });
    bench::Report(("update n=" + std::to_string(ViewCommandRows().size()) + " selected=" + std::to_string(selected)).c_str(), [&] {
      // Fills the snapshot before the clock starts, so that the time covers the rules and not the
      // count.
      menus.State();
      return bench::TimeMs([&] {
        for (const ViewCommandRow& row : ViewCommandRows()) {
          frame->Commands().IsEnabled(row.id);
          frame->Commands().IsChecked(row.id);
        }
      });
    });
    // The hook is static and outlives this case, so it is cleared again right after the report.
    CViewMenus::SetContextMenuHook([](QMenu&, int, int, int) {});
    bench::Report(("context n=" + std::to_string(selected)).c_str(), [&] {
      return bench::TimeMs([&] {
        view->OnRButtonDown(2, 100, 100);
        view->OnRButtonUp(0, 100, 100);
      });
    });
    CViewMenus::SetContextMenuHook({});
    frame->RunWord("DeselectAll", {}, false);

    // Edit in place into the big cell and back.
    if (!frame->RunWord("OpenCell", {"eip"}, false)) {
      std::fprintf(stderr, "frame_command_bench: the cell 'eip' does not open\n");
      status = 1;
    } else {
      CCellView* eip = frame->ActiveCellView();
      eip->OnSize(0, 1600, 1000);
      eip->Paint({0, 0, 1600, 1000});
      // WriteProject gave "eip" a single object, the instance of the big cell, so index 0 is the
      // one to descend into.
      CObj* instance = eip->GetEditCell()->Objects().GetAt(0);
      // Clears the selection first so that the descent has exactly one instance to act on. Both
      // cases call it outside the timed part.
      const auto select = [&] {
        frame->RunWord("DeselectAll", {}, false);
        frame->RunWord("SelectId", {std::to_string(instance->GetId())}, false);
      };
      // A descent that did not happen would time a warning: each run checks where the view went.
      const auto expect_depth = [&](int depth) {
        if (eip->GetEditInPlaceDepth() == depth) return;
        std::fprintf(stderr, "frame_command_bench: edit in place is at depth %d, not %d\n", eip->GetEditInPlaceDepth(),
                     depth);
        status = 1;
      };
      const auto paint = [&] { eip->Paint({0, 0, 1600, 1000}); };
      const std::string n = " n=" + std::to_string(BenchProjectShape{}.boxes + BenchProjectShape{}.polygons);
      for (const bool with_paint : {false, true}) {
        const std::string suffix = with_paint ? "_paint" : "";
        // Times the descent alone: the selection comes before the clock, and the depth check and
        // the return to the top come after it, leaving the view at depth 0 for the next of the
        // five runs.
        bench::Report(("eip_down" + suffix + n).c_str(), [&] {
          select();
          const double ms = bench::TimeMs([&] {
            frame->RunWord("EditPlaceDown", {}, false);
            if (with_paint) paint();
          });
          expect_depth(1);
          frame->RunWord("EditPlaceTop", {}, false);
          return ms;
        });
        // The reverse case: the descent is untimed setup, checked at depth 1 so that the timed
        // return has a level to leave.
        bench::Report(("eip_top" + suffix + n).c_str(), [&] {
          select();
          frame->RunWord("EditPlaceDown", {}, false);
          expect_depth(1);
          const double ms = bench::TimeMs([&] {
            frame->RunWord("EditPlaceTop", {}, false);
            if (with_paint) paint();
          });
          expect_depth(0);
          return ms;
        });
      }
    }
    // The view levels over the 40-level hierarchy.
    if (!frame->RunWord("OpenCell", {Name(kLevels - 1, 0)}, false)) {
      std::fprintf(stderr, "frame_command_bench: the hierarchy's top does not open\n");
      status = 1;
    } else {
      CCellView* deep = frame->ActiveCellView();
      deep->OnSize(0, 800, 500);
      // The levels are timed over the hierarchy the project keeps: its top must sit 39 levels up.
      const int depth = deep->GetEditCell()->ComputeLevel();
      if (depth != kLevels - 1) {
        std::fprintf(stderr, "frame_command_bench: the hierarchy's top is on level %d, not %d\n", depth, kLevels - 1);
        status = 1;
      }
      const auto expect_level = [&](int level) {
        if (deep->ViewLevel() == level) return;
        std::fprintf(stderr, "frame_command_bench: the view shows level %d, not %d\n", deep->ViewLevel(), level);
        status = 1;
      };
      const auto paint = [&] { deep->Paint({0, 0, 800, 500}); };
      // The window's first paint fits the cell and sets the level it starts with.
      paint();
      const std::string n = " n=" + std::to_string(kLevels * kPerLevel) + " depth=" + std::to_string(depth);
      for (const bool with_paint : {false, true}) {
        const std::string suffix = with_paint ? "_paint" : "";
        bench::Report(("levels_more" + suffix + n).c_str(), [&] {
          // Resets the level outside the clock, so each run times the same single step from 0 to
          // 1.
          deep->SetViewLevel(0);
          const double ms = bench::TimeMs([&] {
            frame->RunWord("MoreDetail", {}, false);
            if (with_paint) paint();
          });
          expect_level(1);
          return ms;
        });
        // Starts from the top level, so AllDetail has the full 39 levels to open; a run that began
        // at full detail would time a command with nothing to change.
        bench::Report(("levels_all" + suffix + n).c_str(), [&] {
          frame->RunWord("TopLevel", {}, false);
          const double ms = bench::TimeMs([&] {
            frame->RunWord("AllDetail", {}, false);
            if (with_paint) paint();
          });
          expect_level(depth);
          return ms;
        });
        bench::Report(("levels_top" + suffix + n).c_str(), [&] {
          frame->RunWord("AllDetail", {}, false);
          const double ms = bench::TimeMs([&] {
            frame->RunWord("TopLevel", {}, false);
            if (with_paint) paint();
          });
          expect_level(0);
          return ms;
        });
      }
    }
    // view_frame is a local of this block, so the earlier frame is put back before it is
    // destroyed, and before the project closes.
    SetViewFrame(previous);
    frame->CloseProject();
    kelvor.Shutdown();
  }
  // Removes the profile and the default project together. A project folder named on the command
  // line is left in place unless it lies inside this one.
  platform::RemoveFolderTree(std::filesystem::path(temp).parent_path().string(), temp);
  return status;
}
