// The project and cell dialogs over large projects, offscreen: Delete Cell's list of 100,000 cells, a
// check-box list of 1,000 and of 100,000 rows, a library technology of 256 layers read into the layer
// list, the cell-name check of a new name and of an exactly spelled placeholder against 100,000 cells,
// the hierarchy text of 100,000 flat cells and of a 2,000-cell project on 40 levels (each cell placing 2
// to 4 lower ones, so the paths multiply: written to depths 6 to 9, the lines growing about one and a half times a
// level at these depths, which is why no depth near 40 can be written), the Unbind Library list of 100 bound libraries
// of 1,000 cells each, and opening Import and Export.
// Prints "case=... n=... ms=..." with the median of 5 runs.
// Usage: project_dialog_bench [folder]   (default: a new folder in the system's temporary folder)

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench/median_timing.h"
#include "editor/database/cell.h"
#include "editor/database/project.h"
#include "editor/dialogs/project/cell_name_dlgs.h"
#include "editor/dialogs/project/convert_dlgs.h"
#include "editor/dialogs/project/library_dlgs.h"
#include "editor/document/cell_name.h"
#include "editor/frame/panes/project_tree.h"
#include "editor/technology/tech_file.h"
#include "platform/base/atomic_write.h"
#include "platform/base/scripted_prompts.h"
#include "platform/ui/app_start.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"

namespace {

// Opens the dialog modally and closes it as soon as it is built and filled.
void OpenAndClose(platform::ui::CDialog& dialog) {
  platform::ui::CDialog::ScopedModalHook hook([](platform::ui::CDialog& d) { d.EndDialog(platform::IDCANCEL); });
  dialog.DoModal();
}

CCell* AddCell(CProject* project, const std::string& name) {
  auto* cell = new CCell();
  cell->SetName(name);
  cell->SetProject(project);
  cell->SetFolder(name + "._00");
  project->AddCell(cell);
  return cell;
}

void Link(CCell* parent, CCell* child) {
  parent->Children().Add(child);
  child->Parents().Add(parent);
}

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  const std::string folder = argc > 1 ? argv[1] : (fs::temp_directory_path() / "project_dialog_bench").string();
  fs::create_directories(folder);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  platform::ui::TestApplication();
  platform::ScriptedPrompts prompts;  // a refused name answers its box without a window

  constexpr int kCells = 100000;
  CProject flat;
  flat.SetFilePath(folder + "/flat.prj");
  std::vector<CCell*> tops;
  for (int i = 0; i < kCells; ++i) tops.push_back(AddCell(&flat, "cell" + std::to_string(i)));
  for (CCell* c : tops) flat.AddTopCell(c);
  CCell* placeholder = flat.AddPlaceholderCell("Missing");
  Link(tops[0], placeholder);

  {
    CDeleteCellDlg dialog;
    dialog.SetProject(&flat);
    Print("delete_cell_list", kCells, MedianMs([&] { OpenAndClose(dialog); }));
  }
  for (int rows : {1000, kCells}) {
    std::vector<std::vector<std::string>> names;
    for (int i = 0; i < rows; ++i) names.push_back({"cell" + std::to_string(i)});
    platform::ui::CReportList list(nullptr, {{"", 300}});
    Print(rows == 1000 ? "merge_cell_list" : "check_list_fill", rows, MedianMs([&] {
            platform::ui::RedrawSuspender hold(&list);
            list.clear();
            list.AddCheckRows(names, false);
          }));
  }
  {
    CTechFile tech(std::string{});
    for (int i = 0; i < 256; ++i) tech.InsertLayerDef("layer" + std::to_string(i));
    const std::string path = folder + "/layers.tec";
    tech.WriteTech(path);
    platform::ui::CReportList list(nullptr, {{"", 300}});
    Print("layer_list", 256, MedianMs([&] {
            CTechFile read(std::string{});
            read.ReadTech(path.c_str());
            std::vector<std::vector<std::string>> names;
            for (int i = 0; i < read.GetLayerCount(); ++i)
              if (const LayerDef* layer = read.Layer(i)) names.push_back({layer->name});
            platform::ui::RedrawSuspender hold(&list);
            list.clear();
            list.AddCheckRows(names, true);
          }));
  }
  Print("check_cell_name_new", kCells,
        MedianMs([&] { CheckCellName("fresh_name", kCellNameDialog, &flat, tops[1]); }));
  Print("check_cell_name_placeholder", kCells,
        MedianMs([&] { CheckCellName("Missing", kCellNameDialog, &flat, tops[1]); }));
  {
    size_t lines = 0;
    const double ms = MedianMs([&] {
      const std::string text = WriteHierarchyText("flat", tops, true, -1, 4, "", "");
      lines = size_t(std::count(text.begin(), text.end(), '\n'));
    });
    Print("hierarchy_flat", long(lines), ms);
  }
  {
    CProject deep;
    deep.SetFilePath(folder + "/deep.prj");
    std::mt19937 random(7);
    std::vector<std::vector<CCell*>> levels(40);
    for (int level = 0; level < 40; ++level)
      for (int i = 0; i < 50; ++i) {
        CCell* c = AddCell(&deep, "c" + std::to_string(level) + "_" + std::to_string(i));
        levels[size_t(level)].push_back(c);
        if (level == 0) continue;
        const int placed = 2 + int(random() % 3);
        for (int k = 0; k < placed; ++k) {
          const int lower = int(random() % unsigned(level));
          CCell* child = levels[size_t(lower)][random() % 50];
          if (c->Children().Find(child) < 0) Link(c, child);
        }
      }
    std::vector<CCell*> roots;
    for (CCell* c : deep.Cells())
      if (c->Parents().GetSize() == 0) roots.push_back(c);
    for (int depth = 6; depth <= 9; ++depth) {
      size_t lines = 0;
      const double ms = MedianMs([&] {
        const std::string text = WriteHierarchyText("deep", roots, true, depth, 4, "", "");
        lines = size_t(std::count(text.begin(), text.end(), '\n'));
      });
      Print(("hierarchy_40_levels_depth_" + std::to_string(depth)).c_str(), long(lines), ms);
    }
    for (CCell* c : deep.Cells()) {
      c->Children().RemoveAll();
      c->Parents().RemoveAll();
    }
  }
  {
    // 100 library projects of 1,000 cells each, bound to a small project.
    CProject bound;
    bound.SetFilePath(folder + "/bound.prj");
    bound.SetLibraryNumber(0);
    bound.SetTechFilePath("lib.tec");  // the libraries' own: no technology question
    AddCell(&bound, "top");
    double bind_ms = 0;
    for (int n = 1; n <= 100; ++n) {
      std::string text = "[CHIP]\nTECH_FILE\tlib.tec\n[COMMON]\n";
      for (int i = 0; i < 1000; ++i) {
        const std::string name = "l" + std::to_string(n) + "_" + std::to_string(i);
        text += "CELL\t" + name + "\t" + name + "._00\n";
      }
      const std::string path = folder + "/lib" + std::to_string(n) + ".prj";
      platform::AtomicWriteFile(path, text);
      const auto t0 = std::chrono::steady_clock::now();
      bound.BindLibrary(n, path);
      bind_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    }
    Print("bind_library_each", bound.Libraries().GetSize(), bind_ms / 100);
    CUnbindLibraryDlg unbind;
    unbind.SetProject(&bound, 0);
    Print("unbind_list", bound.Libraries().GetSize(), MedianMs([&] { OpenAndClose(unbind); }));
  }
  {
    CImportDlg import;
    CExportDlg exporting;
    Print("open_import", 1, MedianMs([&] { OpenAndClose(import); }));
    Print("open_export", 1, MedianMs([&] { OpenAndClose(exporting); }));
  }
  tops[0]->Children().RemoveAll();
  placeholder->Parents().RemoveAll();
  return 0;
}
