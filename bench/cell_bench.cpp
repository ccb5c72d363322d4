// Writes a cell of 1,000,000 boxes and 100,000 polygons to "layout.1", reads it back into a fresh cell
// with its quad-trees, and queries 10,000 random windows; then picks 10,000 times into a 1000 x 1000 array
// instance (descending into its elements) and draws a view of it 100 times. Prints each time and the
// file size.
// Usage: cell_bench [folder]   (default: a new folder under /tmp)

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "bench/big_cell.h"
#include "editor/database/boundary.h"
#include "editor/database/box.h"
#include "editor/database/cell.h"
#include "editor/database/cell_file.h"
#include "editor/database/db_cell_view.h"
#include "editor/database/instance.h"
#include "editor/database/project.h"
#include "platform/base/files.h"
#include "platform/base/paths.h"
#include "platform/base/recording_painter.h"
#include "geometry/clip_rect.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Shows and selects everything except the kKindFlagSE kind, whose visibility follows
// `elements_shown`. ArrayBench leaves that off for the picks and turns it on before drawing.
struct AllOn : CDbSettings {
  bool elements_shown = false;
  bool IsDatatypeVisible(int) const override { return true; }
  bool IsDatatypeSelectable(int) const override { return true; }
  bool IsKindVisible(int f) const override { return f != kKindFlagSE || elements_shown; }
  bool IsKindSelectable(int) const override { return true; }
  bool IncludeAll() const override { return false; }
  bool HideSlim() const override { return false; }
  int SlimSize() const override { return 2; }
  bool DisableRemoveRedundantPointsCheck() const override { return false; }
};

// A fixed view of 1000 x 1000 pixels. At 0.01 pixels per unit it covers 100,000 units a side,
// which at ArrayBench's pitch of 2000 makes the 50 x 50 elements named in its output.
struct View : CDbCellView {
  const CDbSettings* settings = nullptr;
  double ppu = 0.01;
  // Mutable because ClipContext() is const yet hands out a reference that can be changed.
  mutable CClipContext clip;
  const CDbSettings* Settings() const override { return settings; }
  double PixelsPerUnit() const override { return ppu; }
  int64_t ScrollX() const override { return 0; }
  int64_t ScrollY() const override { return 1000; }
  Rect DeviceClipRect() const override { return {0, 0, 1000, 1000}; }
  CClipContext& ClipContext() const override { return clip; }
  double DisplayAngle() const override { return 0; }
  int DisplayLevel() const override { return 1; }
  int32_t AreaWidth() const override { return 1000; }
  int32_t AreaHeight() const override { return 1000; }
};

struct Frame : CDbFrame {
  const CDbView* view = nullptr;
  const CDbSettings* settings = nullptr;
  const CDbView* ActiveView() const override { return view; }
  const CDbSettings* Settings() const override { return settings; }
  bool MeasureStrokeText(std::string_view, double*, double*) const override { return false; }
};

// Picks into and draws a large array: the element range comes from the area, so neither grows with
// the million elements.
void ArrayBench(CProject* project, std::mt19937* rng) {
  auto* via = new CCell();
  via->SetName("via");
  via->SetProject(project);
  project->AddCell(via);
  via->AddObject(new CBox(Rect{0, 0, 1000, 1000}), 1);
  CInstance array;
  array.SetKind(kKindInstance);
  array.SetCellName("via");
  array.SetTransform(new CTransform());
  array.SetColumns(1000);
  array.SetRows(1000);
  array.SetColumnSpacing(2000);
  array.SetRowSpacing(2000);
  array.RecalcBox();
  AllOn settings;
  View view;
  view.settings = &settings;
  Frame frame;
  frame.view = &view;
  frame.settings = &settings;
  CDbFrame* previous = SetDbFrame(&frame);

  // The upper bound is 2,000,000. The array's last element ends at 999 * 2000 + 1000 = 1,999,000,
  // so nearly all points fall inside it, though some land in the gaps between the 1000-unit boxes.
  std::uniform_int_distribution<int32_t> pos(0, 2000000000 / 1000);
  int hits = 0;
  auto t0 = std::chrono::steady_clock::now();
  for (int q = 0; q < 10000; ++q) {
    const int32_t x = pos(*rng), y = pos(*rng);
    // Reset for each pick, so no result of the previous one is carried into the next.
    int mode = 0, distance = 0;
    hits += array.PickTest(&view, {x - 50, y - 50, x + 50, y + 50}, &settings, &mode, &distance, 1);
  }
  std::printf("pick    %8.3f s  (10000 areas into 1000 x 1000 elements, %d hits)\n", Seconds(t0), hits);

  settings.elements_shown = true;
  platform::RecordingPainter dc;
  CTransform identity;
  size_t lines = 0;
  t0 = std::chrono::steady_clock::now();
  for (int d = 0; d < 100; ++d) {
    // Without the clear the recorder would keep the lines of earlier views, and the sum would
    // count them again.
    dc.Clear();
    array.Draw(&dc, &view, 0, 0, 1, &identity);
    lines += dc.Lines().size();
  }
  std::printf("draw    %8.3f s  (100 views of 50 x 50 elements, %zu calls)\n", Seconds(t0), lines);
  // `frame` and `view` are locals, so the global frame pointer must be put back before they go.
  SetDbFrame(previous);
}

}  // namespace

int main(int argc, char** argv) {
  std::string folder;
  bool made_folder = false;
  if (argc > 1) {
    folder = argv[1];
  } else {
    // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/cell_bench-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    folder = pattern;
    made_folder = true;
  }
  // Declared before the project, which is given its address, so that it is destroyed after it.
  CLayerNameList layers({"metal1", "metal2", "poly", "diff"});
  CProject project;
  project.SetFilePath(platform::JoinPath(folder, "bench.prj"));
  project.SetLibraryNumber(0);
  project.SetLayerNames(&layers);
  SetCurrentProject(&project);

  auto* cell = new CCell();
  cell->SetName("big");
  cell->SetProject(&project);
  project.AddCell(cell);
  cell->SetFolder(cell->MakeFolderName());
  platform::CreateFolders(cell->GetFolderPath());
  cell->SetFlags(kCellLoaded);

  std::mt19937 rng(12345);
  std::uniform_int_distribution<int32_t> pos(0, kBigCellSpan);
  auto t0 = std::chrono::steady_clock::now();
  FillBigCell(cell, &rng);
  std::printf("build   %8.3f s  (%d objects)\n", Seconds(t0), cell->CountObjects());

  t0 = std::chrono::steady_clock::now();
  int saved = cell->Save();
  std::printf("write   %8.3f s  (result %d)\n", Seconds(t0), saved);
  platform::FileInfo info;
  platform::GetFileInfo(cell->GetFilePath(), &info);
  std::printf("file    %8.1f MB (%lld bytes)\n", info.size / 1e6, (long long)info.size);

  // A second cell that points at the first one's folder, so Load reads the file just written into
  // an empty object. It also gets the file's size before loading.
  auto* fresh = new CCell();
  fresh->SetName("copy");
  fresh->SetProject(&project);
  fresh->SetFolder(cell->GetFolder());
  fresh->SetFileSize(info.size);
  project.AddCell(fresh);
  t0 = std::chrono::steady_clock::now();
  int loaded = fresh->Load();
  std::printf("read    %8.3f s  (result %d, %d objects)\n", Seconds(t0), loaded, fresh->CountObjects());

  std::uniform_int_distribution<int32_t> wsize(1000, 200000);
  CObjArray hits;
  long long total = 0;
  t0 = std::chrono::steady_clock::now();
  for (int q = 0; q < 10000; ++q) {
    int32_t x = pos(rng), y = pos(rng), w = wsize(rng);
    const Rect window{x, y, x + w, y + w};
    // FillBigCell spreads its objects over layers 0 to 3, so these four trees hold them all. The
    // hits are cleared per layer because GetSize() is added to the total each time.
    for (int layer = 0; layer < 4; ++layer) {
      hits.Clear();
      fresh->GetLayerTree(layer)->Query(window, &hits, 0xFF);
      total += hits.GetSize();
    }
  }
  std::printf("query   %8.3f s  (10000 windows, %lld hits)\n", Seconds(t0), total);
  // Carries on with the same generator, so a change to the number of draws above also changes the
  // points picked here.
  ArrayBench(&project, &rng);
  // Both cells use this folder, so one removal covers them. A folder named on the command line
  // stays itself; only the temporary one is removed below.
  platform::RemoveFolderTree(folder, cell->GetFolderPath());
  SetCurrentProject(nullptr);
  if (made_folder) platform::RemoveFolderTree("/tmp", folder);
  // The exit status is 0 only when the save gave kSaveOk and the load gave 1; the hit counts do
  // not affect it.
  return saved == kSaveOk && loaded == 1 ? 0 : 1;
}
