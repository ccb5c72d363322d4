// geometry_commands_bench [--ops name,...] [N ...] (default 100000 1000000): the geometry commands on the
// bench project's technology, each through the interpreter in process and then its Undo, one line per case:
//   op=... n=... seconds=... undo_seconds=... polygons=... area=... peak_rss_kb=...
// The edit cell holds metal1 = `geom_boxes N 1`, metal2 = `geom_boxes N 2` and N random triangles on
// poly; a second cell is the first with 1% of its metal1 boxes moved. Cases: LayerOperation AND, OR,
// XOR, MINUS of the boxes and triangles XOR boxes; CellOperations XOR of the two cells; Subtract-,
// Intersect- and CutoutRectangle of all metal1 with the left half, SubtractPoly with a 45-degree
// diamond; Rotate 90, Rotate 30, Reflect X and CutAndMove of a quarter of metal1; Repeat of one box on a
// sqrt(N) x sqrt(N) grid without undo (the question answered Yes) and of 100 boxes on a
// sqrt(N/100) x sqrt(N/100) grid with it; ConvertToPolygon of N/10 circles. polygons and area are those
// of the layer the case writes (area in square micrometres). When /usr/bin/klayout is installed, the
// same boxes go to a GDSII stream and `klayout -b -r bench/klayout_geometry_commands.py` times each
// Region counterpart in the same run (engine=klayout lines; its transforms time Shapes.transform).
// --ops runs only the named cases (the op= names; "klayout" for the peer's run), the set-up as always.

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_project.h"
#include "bench/geometry_bench_cases.h"
#include "editor/commands/command.h"
#include "editor/commands/command_interpreter.h"
#include "editor/commands/headless/headless_host.h"
#include "editor/database/boundary.h"
#include "editor/database/box.h"
#include "editor/database/cell.h"
#include "editor/database/circle.h"
#include "editor/database/project.h"
#include "editor/document/cell_doc.h"
#include "editor/document/object_area.h"
#include "platform/base/files.h"
#include "platform/base/log.h"
#include "platform/base/paths.h"
#include "platform/base/prompts.h"

namespace {

using namespace geometry_bench;

// The cell "name" of the project with these objects, written and unloaded; false when it cannot be.
bool WriteCell(CProject* project, const std::string& name, const std::function<void(CCell*)>& fill) {
  auto cell = std::make_unique<CCell>();
  cell->SetName(name);
  cell->SetProject(project);
  cell->SetFolder(cell->MakeFolderName());
  cell->SetFlags(kCellLoaded);
  fill(cell.get());
  if (!platform::CreateFolders(cell->GetFolderPath()) || cell->Save() != kSaveOk) return false;
  cell->FreeObjects();
  cell->ClearFlags(kCellLoaded);
  CCell* made = cell.release();
  project->AddCell(made);
  project->InsertCell(made, nullptr);
  return project->SaveProjectFile();
}

// The cases --ops names; empty: all.
std::string wanted_ops;
bool Wanted(const std::string& op) {
  return wanted_ops.empty() || ("," + wanted_ops + ",").find("," + op + ",") != std::string::npos;
}

std::string Um(long long units) { return std::to_string(units / 1000) + "." + std::to_string(units % 1000 / 100); }

void Bench(CHeadlessHost& host, const std::string& folder, long long n) {
  CCellDoc* doc = host.Document();
  CCell* cell = doc->GetEditCell();
  Empty(doc, cell);
  const std::vector<Rect> m1 = GeomBoxes(n, 1), m2 = GeomBoxes(n, 2);
  for (const Rect& r : m1) cell->AddObject(NewBox(r, 0), 1);
  for (const Rect& r : m2) cell->AddObject(NewBox(r, 1), 1);
  std::mt19937_64 random(3);
  for (long long i = 0; i < n; ++i) cell->AddObject(NewTriangle(random, 2), 1);
  const std::string second = "revised" + std::to_string(n);
  if (!WriteCell(host.GetProject(), second, [&](CCell* c) {
        std::mt19937_64 moved(4);
        for (size_t i = 0; i < m1.size(); ++i) {
          Rect r = m1[i];
          if (i % 100 == 0) r = Rect{r.left + 500, r.bottom + 300, r.right + 500, r.top + 300};
          c->AddObject(NewBox(r, 0), 1);
        }
      })) {
    std::fprintf(stderr, "geometry_commands_bench: cannot write the second cell\n");
    return;
  }
  doc->DeselectAllObjects(0);
  for (const char* op : {"AND", "OR", "XOR", "MINUS"})
    if (Wanted(std::string("layer_") + op))
      Case(host, doc, cell, std::string("layer_") + op, n, std::string("LayerOperation metal1 On ") + op + " metal2 On diff",
         3);
  if (Wanted("layer_triangles_XOR"))
    Case(host, doc, cell, "layer_triangles_XOR", n, "LayerOperation poly On XOR metal1 On diff", 3);
  // The edit cell is in memory; the revised one is read from disk.
  if (Wanted("cell_XOR")) {
    const std::string output = "xor" + std::to_string(n);
    int ok = 0;
    const double seconds = Time([&] { ok = Run(host, "CellOperations " + cell->GetName() + " " + second + " " + output + " XOR"); });
    LayerFigures f;
    if (CCell* made = host.GetProject()->FindCell(output, kFindPlain); made && made->Load()) {
      f = Figures(made, 0);
      made->FreeObjects();
    }
    Line("cell_XOR", n, seconds, -1, f, ok != 0);
  }
  const std::string left = "-1,-1 " + Um(kField / 2) + "," + Um(kField + 1000);
  const std::string half = Um(kField / 2), full = Um(kField);
  const std::string diamond = half + ",0 " + full + "," + half + " " + half + "," + full + " 0," + half;
  const struct {
    const char* op;
    std::string line;
  } cuts[] = {{"SubtractRectangle", "SubtractRectangle " + left},
              {"IntersectRectangle", "IntersectRectangle " + left},
              {"CutoutRectangle", "CutoutRectangle " + left},
              {"SubtractPoly", "SubtractPoly " + diamond},
              {"Rotate90", "Rotate 90"},
              {"Rotate30", "Rotate 30"},
              {"ReflectX", "Reflect X"},
              {"CutAndMove", "CutAndMove 0,0 " + half + "," + half + " 0,0 1,1"}};
  for (const auto& c : cuts) {
    if (!Wanted(c.op)) continue;
    SelectLayer(doc, cell, 0);
    Case(host, doc, cell, c.op, n, c.line, 0);
  }
  doc->DeselectAllObjects(0);
  // Repeats and conversions on a cell of their own objects.
  Empty(doc, cell);
  cell->AddObject(NewBox(Rect{0, 0, 1000, 1000}, 0), 1);
  SelectLayer(doc, cell, 0);
  const int side = int(std::lround(std::sqrt(double(n))));
  if (Wanted("Repeat_one_box")) {
    host.Prompts().AnswerMessageBox(platform::IDYES);  // no undo information
    Case(host, doc, cell, "Repeat_one_box", n, "Repeat " + std::to_string(side) + " " + std::to_string(side) + " 2 2", 0,
         false);
  }
  Empty(doc, cell);
  for (int i = 0; i < 100; ++i) cell->AddObject(NewBox(Rect{(i % 10) * 2000, (i / 10) * 2000, (i % 10) * 2000 + 1000, (i / 10) * 2000 + 1000}, 0), 1);
  SelectLayer(doc, cell, 0);
  const int grid = int(std::lround(std::sqrt(double(n) / 100)));
  if (Wanted("Repeat_100_boxes")) {
    host.Prompts().AnswerMessageBox(platform::IDNO);  // record the undo information
    Case(host, doc, cell, "Repeat_100_boxes", n, "Repeat " + std::to_string(grid) + " " + std::to_string(grid) + " 25 25", 0);
  }
  Empty(doc, cell);
  for (long long i = 0; i < n / 10; ++i) {
    auto* c = new CCircle();
    c->SetKind(kKindCircle);
    c->SetLayer(0);
    c->BuildFromParameters(double(i % 1000) * 20, double(i / 1000) * 20, 0, 8, 0, 0, 32);
    cell->AddObject(c, 1);
  }
  SelectLayer(doc, cell, 0);
  if (Wanted("ConvertToPolygon"))
    Case(host, doc, cell, "ConvertToPolygon", n / 10, "ConvertToPolygon", 0);
  Empty(doc, cell);
  (void)folder;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (i > 0 && std::string(argv[i]) == "--ops" && i + 1 < argc) {
      wanted_ops = argv[++i];
      continue;
    }
    args.push_back(argv[i]);
  }
  return RunSizes(int(args.size()), args.data(), "geometry_commands_bench", "", [](CHeadlessHost& host, const std::string& folder, long long n) {
    Bench(host, folder, n);
    if (Wanted("klayout")) Klayout(folder, n, GeomBoxes(n, 1), GeomBoxes(n, 2), KLAYOUT_GEOMETRY_COMMANDS_SCRIPT);
  });
}
