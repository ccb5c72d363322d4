// The cell of cell_bench (1,000,000 boxes and 100,000 polygons on 4 layers) written to "layout.1" and
// read back by the editor's database and by the converter's model, in the same run: the converter's
// figures and their ratio to the editor's.
// Usage: converter_cell_bench [folder]   (default: a new folder under /tmp)

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "converter/core/cell_files.h"
#include "editor/database/boundary.h"
#include "editor/database/box.h"
#include "editor/database/cell.h"
#include "editor/database/cell_file.h"
#include "editor/database/project.h"
#include "platform/base/files.h"
#include "platform/base/paths.h"

namespace {

// Builds the same pseudo-random shapes twice, once as editor objects and once as converter
// elements, and times writing each set to disk and loading it into a second, empty cell. Shapes()
// is the one source of geometry; each half passes it callbacks that turn coordinates into its own
// kind of object. The editor half has to run first, because its times are the divisors of the
// printed ratio and its object count is what the converter's count is checked against.
double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Calls box(x1, y1, x2, y2, layer) and polygon(points, layer) with the cell's shapes, the same each run.
template <typename Box, typename Polygon>
void Shapes(Box box, Polygon polygon) {
  std::mt19937 rng(12345);
  // The largest coordinate is 20,000,000 + 5,000, far inside int32_t, so x + w and y + h cannot
  // overflow.
  const int32_t kSpan = 20000000;
  std::uniform_int_distribution<int32_t> pos(0, kSpan), size(100, 5000);
  for (int i = 0; i < 1000000; ++i) {
    // Separate declarators are evaluated left to right, so x is drawn before y. Drawing inside the
    // call's argument list would leave that order to the compiler.
    const int32_t x = pos(rng), y = pos(rng);
    const int32_t w = size(rng), h = size(rng);
    box(x, y, x + w, y + h, i % 4);
  }
  for (int i = 0; i < 100000; ++i) {
    const int32_t x = pos(rng), y = pos(rng), s = size(rng);
    // With x = y = 0 and s = 100 this is (0,0), (100,0), (100,50), (50,100), (0,50), (0,0): five
    // corners and the first one repeated, which is why both callbacks pass a count of 6.
    const Point pts[] = {{x, y}, {x + s, y}, {x + s, y + s / 2}, {x + s / 2, y + s}, {x, y + s / 2}, {x, y}};
    polygon(pts, i % 4);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string folder;
  if (argc > 1) {
    folder = argv[1];
  } else {
    // A writable array, because mkdtemp() replaces the X's in place with the name it created.
    char pattern[] = "/tmp/converter_cell_bench-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    folder = pattern;
  }
  const char* names[] = {"metal1", "metal2", "poly", "diff"};

  // The editor.
  double editor_write = 0, editor_read = 0;
  int objects = 0;
  {
    CLayerNameList layers({names[0], names[1], names[2], names[3]});
    CProject project;
    project.SetFilePath(platform::JoinPath(folder, "editor.prj"));
    project.SetLibraryNumber(0);
    project.SetLayerNames(&layers);
    SetCurrentProject(&project);
    auto* cell = new CCell();
    cell->SetName("big");
    cell->SetProject(&project);
    project.AddCell(cell);
    cell->SetFolder(cell->MakeFolderName());
    // The folder is named and created before the clock starts, so the editor's write time covers
    // Save() alone.
    platform::CreateFolders(cell->GetFolderPath());
    cell->SetFlags(kCellLoaded);
    Shapes(
        [&](int32_t x1, int32_t y1, int32_t x2, int32_t y2, int layer) {
          auto* b = new CBox(Rect{x1, y1, x2, y2});
          b->SetLayer(uint8_t(layer));
          cell->AddObject(b, 1);
        },
        [&](const Point* pts, int layer) {
          auto* p = new CBoundary();
          p->SetKind(kKindBoundary);
          p->SetLayer(uint8_t(layer));
          p->SetVertices(pts, 6);
          cell->AddObject(p, 1);
        });
    auto t0 = std::chrono::steady_clock::now();
    const int saved = cell->Save();
    editor_write = Seconds(t0);
    platform::FileInfo info;
    platform::GetFileInfo(cell->GetFilePath(), &info);
    // A second cell under another name but with the same folder, so Load() reads what Save() just
    // wrote. The file size comes from disk, so it has to be fetched after the save.
    auto* fresh = new CCell();
    fresh->SetName("copy");
    fresh->SetProject(&project);
    fresh->SetFolder(cell->GetFolder());
    fresh->SetFileSize(info.size);
    project.AddCell(fresh);
    t0 = std::chrono::steady_clock::now();
    const int loaded = fresh->Load();
    editor_read = Seconds(t0);
    objects = fresh->CountObjects();
    std::printf("editor     write %7.3f s  read %7.3f s  (%d objects, %.1f MB, results %d %d)\n", editor_write,
                editor_read, objects, info.size / 1e6, saved, loaded);
    // Done while `project` is still alive: it is a local of this block and ends at the closing
    // brace.
    SetCurrentProject(nullptr);
  }

  // The converter.
  using namespace converter;
  CRecordingRunContext run;
  run.Values().work_folder = folder;
  CLayerTable table;
  for (int i = 0; i < 4; ++i) table.SetLayerEntry(names[i], "", i + 1, "", true);
  CCellDatabase db;
  db.SetProject(CCellDatabase::NewLibraryRecord(platform::JoinPath(folder, "converter.prj"), 0));
  CellRecord* cell = db.AppendCell(db.Project(), CCellDatabase::NewCellRecord("big", "big._00", 0));
  platform::CreateFolders(platform::JoinPath(folder, "big._00"));
  // Starts inside out, so the first shape replaces all four sides: for a left edge of 10,
  // min(INT32_MAX, 10) gives 10, and for a right edge of 30, max(INT32_MIN, 30) gives 30.
  Rect box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  const auto grow = [&](const Rect& b) {
    box = Rect{std::min(box.left, b.left), std::min(box.bottom, b.bottom), std::max(box.right, b.right),
               std::max(box.top, b.top)};
  };
  Shapes(
      [&](int32_t x1, int32_t y1, int32_t x2, int32_t y2, int layer) {
        const CPoint p[5] = {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}, {x1, y1}};
        BoundaryElement* e = db.MakeBoundary(p, 5);
        grow(e->box);
        db.AddBoundary(cell, e, layer);
      },
      [&](const Point* pts, int layer) {
        BoundaryElement* e = db.MakeBoundary(pts, 6);
        grow(e->box);
        db.AddBoundary(cell, e, layer);
      });
  // The extent gathered by grow() and the element flag are stored by hand, before the timed write
  // is handed the record.
  cell->box = cell->element_box = box;
  cell->has_elements = 1;
  auto t0 = std::chrono::steady_clock::now();
  bool fatal = false;
  const bool written = WriteLayoutCell(run, table, *db.Project(), *cell, &fatal);
  const double write = Seconds(t0);
  // A separate database with the same project path and cell folder, so the elements counted below
  // come from the file and not from `db`.
  CCellDatabase back;
  back.SetProject(CCellDatabase::NewLibraryRecord(platform::JoinPath(folder, "converter.prj"), 0));
  CellRecord* fresh = back.AppendCell(back.Project(), CCellDatabase::NewCellRecord("big", "big._00", 0));
  t0 = std::chrono::steady_clock::now();
  bool missing = false;
  const bool read = ReadCellFile(run, back, table, back.Project(), fresh, &missing);
  const double read_time = Seconds(t0);
  // Counting boundaries is enough here, since the boxes were also added as five-point boundaries.
  // The walk stays outside the timed read.
  size_t count = 0;
  for (const LayerLists& l : fresh->layers)
    for (const BoundaryElement* b = l.boundaries; b; b = b->next) ++count;
  platform::FileInfo info;
  platform::GetFileInfo(platform::JoinPath(folder, "big._00/layout.1"), &info);
  std::printf("converter  write %7.3f s  read %7.3f s  (%zu elements, %.1f MB, results %d %d)\n", write, read_time,
              count, info.size / 1e6, int(written), int(read));
  // Above 1 means the converter is slower: 0.6 s against the editor's 0.5 s prints 1.20. The
  // target is only printed and does not affect the exit code.
  std::printf("ratio      write %7.2f    read %7.2f    (target at most 1.5)\n", write / editor_write,
              read_time / editor_read);
  platform::RemoveFolderTree(folder, platform::JoinPath(folder, "big._00"));
  // Success needs both converter steps to report true and the element count to equal the editor's.
  return written && read && int(count) == objects ? 0 : 1;
}
