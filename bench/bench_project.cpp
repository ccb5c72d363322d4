/*
 * Builds benchmark projects on disk: a technology file, a project file and a folder with a saved
 * layout per cell. Both forms of WriteBenchProject hand a lambda to WriteProjectWith, which sets
 * up the technology and the project, runs the lambda to make the cells, saves the one it returns
 * and reports paths and size. The project under construction is the current one only while this
 * goes on. The random generators have fixed seeds, so with the same standard library equal shapes
 * give equal objects.
 */
#include "bench/bench_project.h"

#include <cstdio>
#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "bench/big_cell.h"
#include "editor/database/cell.h"
#include "editor/database/cell_file.h"
#include "editor/database/instance.h"
#include "editor/database/label.h"
#include "editor/database/project.h"
#include "editor/technology/tech_file.h"
#include "platform/base/files.h"
#include "platform/base/log.h"
#include "platform/base/paths.h"

namespace {

// The cell joins the project before its folder is made, so after a failed CreateFolders it is
// still in the project's list and FreeCells in WriteProjectWith deals with it. The caller only
// sees the null.
CCell* NewBenchCell(CProject* project, const std::string& name, const std::string& folder_name) {
  auto* cell = new CCell();
  cell->SetName(name);
  cell->SetProject(project);
  project->AddCell(cell);
  cell->SetFolder(folder_name);
  cell->SetFlags(kCellLoaded);
  return platform::CreateFolders(cell->GetFolderPath()) ? cell : nullptr;
}

// The technology, the project with the cells `fill` makes (the big one it returns), written.
bool WriteProjectWith(const std::string& folder, const std::function<CCell*(CProject*)>& fill, BenchProject* out) {
  if (!platform::CreateFolders(folder)) return false;
  // The technology writer's progress line is the editor's, not the bench's.
  platform::ScopedLogReceiver quiet([](int level, std::string_view text) {
    if (level == platform::kLogError) std::fprintf(stderr, "%.*s", int(text.size()), text.data());
  });
  CTechFile tech("");
  for (const char* name : kBenchLayers) tech.InsertLayerDef(name);
  if (!tech.WriteTech(platform::JoinPath(folder, "bench.tec"))) return false;

  // The project gets the address of this list. Declaring the list first makes it outlive the
  // project, since locals are destroyed in reverse order.
  CLayerNameList layers({kBenchLayers[0], kBenchLayers[1], kBenchLayers[2], kBenchLayers[3]});
  CProject project;
  project.SetFilePath(platform::JoinPath(folder, "bench.prj"));
  project.SetLibraryNumber(0);
  project.SetTechFilePath("bench.tec");
  project.SetLayerNames(&layers);
  CProject* previous = CurrentProject();
  SetCurrentProject(&project);
  CCell* cell = fill(&project);
  // Only the returned cell is saved here; other cells must already have their files when `fill`
  // returns. A null from `fill` skips both saves and makes the result false.
  bool ok = cell && cell->Save() == kSaveOk && project.SaveProjectFile();
  if (ok && out) {
    out->project = project.GetFullPath();
    out->cell_name = cell->GetName();
    out->cell_file = cell->GetFilePath();
    platform::FileInfo info;
    // An unreadable size is reported as 0 and does not turn the result into a failure.
    out->cell_bytes = platform::GetFileInfo(out->cell_file, &info) ? int64_t(info.size) : 0;
  }
  // The previous project must be current again before the local one dies, or the global pointer
  // would dangle.
  SetCurrentProject(previous);
  project.FreeCells();
  return ok;
}

}  // namespace

bool WriteBenchProject(const std::string& folder, BenchProject* out) {
  return WriteProjectWith(folder, [](CProject* project) -> CCell* {
    CCell* cell = NewBenchCell(project, "big", "big._00");
    if (!cell) return nullptr;
    std::mt19937 rng(12345);
    FillBigCell(cell, &rng);
    return cell;
  }, out);
}

std::string BenchLabelText(int n) {
  char text[16];
  // For n = 6 and n = 7 the half is 3, giving "L000003" and "l000003". The largest int halves to
  // ten digits, which with the letter and the terminator still fits the 16 characters.
  std::snprintf(text, sizeof text, "%c%06d", n % 2 ? 'l' : 'L', n / 2);
  return text;
}

bool WriteBenchProject(const std::string& folder, const BenchProjectShape& shape, BenchProject* out) {
  return WriteProjectWith(folder, [&shape](CProject* project) -> CCell* {
    // The leaves are alike: the first is saved, the others get a plain copy of its file (a save per
    // cell would flush 100,000 files to the disk).
    std::vector<std::string> leaves;
    std::string leaf_bytes;
    for (int i = 0; i < shape.leaf_cells; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "c%06d", i);
      CCell* leaf = NewBenchCell(project, name, std::string(name) + "._00");
      if (!leaf) return nullptr;
      leaf->AddObject(new CBox(Rect{0, 0, 1000, 1000}), 1);
      if (i == 0) {
        if (leaf->Save() != kSaveOk) return nullptr;
        std::ifstream in(leaf->GetFilePath(), std::ios::binary);
        leaf_bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      } else {
        std::ofstream out(leaf->GetFilePath(), std::ios::binary);
        out.write(leaf_bytes.data(), std::streamsize(leaf_bytes.size()));
        if (!out) return nullptr;
      }
      leaves.push_back(name);
    }
    CCell* cell = NewBenchCell(project, "big", "big._00");
    if (!cell) return nullptr;
    std::mt19937 rng(12345);
    std::uniform_int_distribution<int32_t> pos(0, kBigCellSpan), size(100, 5000);
    // Slots 0 and 1 of a stride must differ. With a stride of 1 the remainder is never 1, so
    // wanted instances would never be placed and the loop below would not end; 0 would divide by
    // zero.
    const int stride = std::max(shape.stride, 2);
    int boxes = 0, polygons = 0, labels = 0, instances = 0;
    for (int64_t at = 0;; ++at) {
      // Three numbers are drawn on each pass, even when the pass uses fewer or adds nothing, so
      // the positions depend on `at` and not on the kinds chosen before.
      const int32_t x = pos(rng), y = pos(rng), s = size(rng);
      if (labels < shape.labels && at % stride == 0) {
        auto* t = new CText();
        t->SetKind(kKindText);
        t->SetLayer(uint8_t(labels % 4));
        t->SetOrigin({x, y});
        CTransform placement;
        placement.Set(0, 1, 1, x, y);
        t->SetPlacement(&placement);
        t->SetText(BenchLabelText(labels++).c_str());
        t->RecalcBox();
        cell->AddObject(t, 1);
      } else if (instances < shape.instances && !leaves.empty() && at % stride == 1) {
        auto* i = new CInstance();
        i->SetKind(kKindInstance);
        i->SetCellName(leaves[size_t(instances++) % leaves.size()]);
        auto* t = new CTransform();
        t->Set(0, 1, 1, x, y);
        i->SetTransform(t);
        i->RecalcBox();
        cell->AddObject(i, 1);
      } else if (boxes < shape.boxes) {
        auto* b = new CBox(Rect{x, y, x + s, y + s / 2});
        b->SetLayer(uint8_t(boxes++ % 4));
        cell->AddObject(b, 1);
      } else if (polygons < shape.polygons) {
        const Point pts[] = {{x, y}, {x + s, y}, {x + s, y + s / 2}, {x + s / 2, y + s}, {x, y + s / 2}, {x, y}};
        auto* p = new CBoundary();
        p->SetKind(kKindBoundary);
        p->SetLayer(uint8_t(polygons++ % 4));
        p->SetVertices(pts, 6);
        cell->AddObject(p, 1);
      } else if (labels >= shape.labels && (instances >= shape.instances || leaves.empty())) {
        // Reached once all four kinds are used up. While labels or instances remain but boxes and
        // polygons are gone, the other passes add nothing until `at` comes round to the right
        // slot.
        break;
      }
    }
    return cell;
  }, out);
}
