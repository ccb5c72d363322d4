// The paint pipeline offscreen on one thread, over the cell of bench/big_cell.h (1,000,000 boxes and
// 100,000 polygons on 4 layers: two bitmap stipples, one solid, one hatched by the Crosses plug-in when it
// is built) in a 1600 x 1000 view: the fit; a window of about 1,000 objects; the same with hatches shown;
// a 10-pixel pan strip there; and Esc posted 50 ms into a paint of over 200 ms. Prints each paint's time
// (median of repeats, with the fastest and the processor time), the items handed to the painters, and
// for the stop the time from Esc to the end. Then the fit printed to a PDF at 300 and 600 dots per inch,
// a 4096 x 4096 capture into a BMP file, the Status counts over the cell and View Hierarchy over a
// 2,000-cell project on 40 shared levels.
// When klayout is installed, the same shapes go to it as a stream (kl_make_gds.py) and its drawing of the
// fit and the zoomed window into a 1600 x 1000 image is timed inside its own run (kl_paint.py).
// Usage: paint_bench [folder]   (default: a new folder under /tmp)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>

#include "bench/big_cell.h"
#include "bench/klayout_peer.h"
#include "editor/database/instance.h"
#include "editor/database/project.h"
#include "editor/frame/dialogs/cell_report.h"
#include "editor/frame/dialogs/hierarchy_tree.h"
#include "editor/frame/drawing/cell_drawer.h"
#include "editor/frame/drawing/layout_painter.h"
#include "editor/frame/drawing/print_geometry.h"
#include "editor/frame/drawing/print_painter.h"
#include "editor/frame/settings/editor_settings.h"
#include "editor/technology/stipple.h"
#include "editor/technology/tech_file.h"
#include "geometry/clip_rect.h"
#include "platform/base/abort_flag.h"
#include "platform/base/atomic_write.h"
#include "platform/base/files.h"
#include "platform/base/paths.h"
#include "platform/base/process.h"
#include "platform/base/text.h"
#include "platform/ui/app_start.h"
#include "platform/ui/bmp_writer.h"
#include "platform/ui/print_job.h"
#include "platform/ui/raster_painter.h"

namespace {

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

class Layers : public CLayerServices {
 public:
  bool HasTechnology() const override { return true; }
  const LayDrawInfo* GetLayerDisplay(int i) const override {
    if (i < 0 || i >= int(records.size())) return nullptr;
    records[size_t(i)].hatch_mode = hatch;
    return &records[size_t(i)];
  }
  const int* GetLayerPriorityTable() const override { return table.data(); }
  platform::Color GetSystemColor(int kind) const override { return kind == kSysGrid ? 0x808080 : 0; }
  const platform::Pen* GetSystemPen(int) const override { return &pen; }
  mutable std::vector<LayDrawInfo> records;
  std::array<int, 256> table{};
  platform::Pen pen{platform::PenStyle::kSolid, 1, 0xdcdc00, false};
  int hatch = 0;
};

class Host : public CDrawHost, public CDbCellView {
 public:
  const CDbCellView& MappingView() const override { return *this; }
  const CEditorSettings* EditorSettings() const override { return &settings; }
  const CLayerServices* Layers() const override { return layers; }
  CProject* Project() const override { return project; }
  CCell* TopCell() const override { return top; }
  Rect ViewArea() const override { return area; }
  int32_t ClientWidth() const override { return w; }
  int32_t ClientHeight() const override { return h; }
  int ViewLevel() const override { return level; }
  const CTransform& EditTransform() const override { return edit; }
  Point ReferencePoint() const override { return {int32_t(0x80000000), int32_t(0x80000000)}; }
  platform::PixPoint BrushOrigin() const override { return {0, 0}; }
  const CDbSettings* Settings() const override { return settings.Db(); }
  double PixelsPerUnit() const override { return ppu; }
  int64_t ScrollX() const override { return RoundToInt(double(area.left) * ppu); }
  int64_t ScrollY() const override { return RoundToInt(double(page_top) * ppu) - band_top; }
  Rect DeviceClipRect() const override { return {0, 0, w, h}; }
  int32_t AreaWidth() const override { return w; }
  int32_t AreaHeight() const override { return h; }
  CClipContext& ClipContext() const override { return clip; }
  double DisplayAngle() const override { return 0; }
  int DisplayLevel() const override { return level; }
  // Shows `world` fitted by width into the w x h client.
  void Show(int64_t left, int64_t bottom, int64_t width) {
    ppu = double(w) / double(width);
    const int64_t height = int64_t(h / ppu);
    area = {int32_t(left), int32_t(bottom), int32_t(left + width), int32_t(bottom + height)};
    page_top = area.top;
    band_top = 0;
  }
  // A printed page: `tile` across `width` pixels, rows band_top .. band_top + height of it drawn.
  void ShowBand(const Rect& tile, int32_t width, int32_t top, int32_t height) {
    w = width, h = height;
    ppu = double(width) / double(int64_t(tile.right) - tile.left);
    page_top = tile.top;
    band_top = top;
    area = {tile.left, int32_t(tile.top - (top + height) / ppu), tile.right, int32_t(tile.top - top / ppu)};
  }
  mutable CClipContext clip;
  CEditorSettings settings;
  const CLayerServices* layers = nullptr;
  CProject* project = nullptr;
  CCell* top = nullptr;
  Rect area{};
  double ppu = 1;
  int level = 0;
  CTransform edit;
  int32_t w = 1600, h = 1000;
  int32_t page_top = 0;
  int64_t band_top = 0;
};

long PeakKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// The fit view printed onto one A4 page into a PDF, at 300 and 600 dots per inch: the page's drawing
// (every band) and the whole job with its file.
void PrintLines(CCell* cell, Layers& layers, CProject& project, const Rect& fit_area, const std::string& folder,
                double fit_ms) {
  double job300 = 0;
  for (int dpi : {300, 600}) {
    platform::ui::PrinterSetup setup;
    setup.resolution = dpi;
    const platform::ui::PrintPageSize size = platform::ui::PageSizeOf(setup);
    const PrintPageMetrics page{size.width, size.height, dpi, dpi, 256};
    PrintOptions options;
    options.scale_mode = 0;
    const Rect tile = PrintTiles(options, page, fit_area).at(0);
    Host host;
    host.layers = &layers;
    host.project = &project;
    host.top = cell;
    CCellDrawer drawer(&host);
    const auto band = [&](int, platform::Painter& painter, int top) {
      host.ShowBand(tile, size.width, top, painter.Bounds().Height());
      CPrintPainter printer(&painter, &layers, dpi, false, false);
      drawer.DrawCell(printer, cell, host.area, 0, CTransform(), false, false);
    };
    const int band_height = platform::ui::PrintBandHeight(size.width);
    auto t0 = Clock::now();
    for (int top = 0; top < size.height; top += band_height) {
      platform::ui::CRasterPainter raster(size.width, std::min(band_height, size.height - top), 0xffffff,
                                          platform::DeviceKind::kPrinter, dpi);
      band(0, raster, top);
      raster.End();
    }
    const double draw_ms = Ms(t0, Clock::now());
    const long before = PeakKb();
    const std::string pdf = platform::JoinPath(folder, "print.pdf");
    std::string error;
    t0 = Clock::now();
    const bool ok = platform::ui::RunPrintJob(setup, {std::string(), pdf}, 1, band, &error);
    const double job_ms = Ms(t0, Clock::now());
    if (dpi == 300) job300 = job_ms;
    platform::FileInfo info;
    platform::GetFileInfo(pdf, &info);
    std::printf("print %d     %9.2f ms  (drawing %.2f ms = %.2f x the fit paint; %d x %d px; %.1f MB PDF%s; "
                "peak growth %ld MB%s)\n",
                dpi, job_ms, draw_ms, draw_ms / fit_ms, size.width, size.height, info.size / 1e6,
                ok ? "" : (" NOT WRITTEN: " + error).c_str(), (PeakKb() - before) / 1024,
                dpi == 600 ? platform::StrFormat("; %.2f x the 300 dpi job", job_ms / job300).c_str() : "");
  }
}

// A 4096 x 4096 view at fit captured full screen into a BMP file.
void CaptureLine(CCell* cell, Layers& layers, CProject& project, const std::string& folder, double fit_ms) {
  Host host;
  host.layers = &layers;
  host.project = &project;
  host.top = cell;
  host.w = host.h = 4096;
  host.Show(0, 0, kBigCellSpan);
  CCellDrawer drawer(&host);
  // The picture is made for each capture, as Create Bitmap makes it.
  auto t0 = Clock::now();
  platform::ui::CRasterPainter target(4096, 4096, 0);
  {
    CCapturePainter painter(&target, {0, 0, 4096, 4096}, &layers, false, true, true);
    drawer.DrawCell(painter, cell, host.area, 0, CTransform(), false, false);
  }
  const double draw_ms = Ms(t0, Clock::now());
  // The file straight from the painter's picture, as Create Bitmap writes it.
  t0 = Clock::now();
  const std::string path = platform::JoinPath(folder, "capture.bmp");
  const bool ok = platform::ui::WriteBitmapFile(target, {0, 0, 4096, 4096}, path);
  const double file_ms = Ms(t0, Clock::now());
  platform::FileInfo info;
  platform::GetFileInfo(path, &info);
  std::printf("capture      %9.2f ms  (drawing %.2f ms = %.2f x the fit paint; %.1f MB file %.2f ms%s)\n",
              draw_ms + file_ms, draw_ms, draw_ms / fit_ms, info.size / 1e6, file_ms, ok ? "" : " NOT WRITTEN");
}

// The Status dialog's counts over the whole big cell: one pass over its objects.
void StatusLine(CCell* cell) {
  std::vector<double> times;
  size_t groups = 0;
  for (int i = 0; i < 5; ++i) {
    std::vector<ReportGroup> out;
    const auto t0 = Clock::now();
    BuildCellStatus(*cell, kStatusCell, nullptr, &out);
    times.push_back(Ms(t0, Clock::now()));
    groups = out.size();
  }
  std::sort(times.begin(), times.end());
  std::printf("status       %9.2f ms  (median of 5, min %.2f ms; %d objects, %zu groups)\n", times[2], times[0],
              cell->CountObjects(), groups);
}

// View Hierarchy over hierarchy_bench's shape of project, in memory: 2,000 cells on 40 levels, each
// placing 2 to 4 cells of lower levels, so bottom cells sit under very many paths. The dialog's open
// (the tree and the initial search for a bottom cell) and each Find Next to that cell's next place.
void ViewHierarchyLine(const std::string& folder) {
  CProject project;
  project.SetFilePath(platform::JoinPath(folder, "hierarchy.prj"));
  constexpr int kLevels = 40, kPerLevel = 50;
  std::vector<std::vector<CCell*>> levels(kLevels);
  for (int l = 0; l < kLevels; ++l)
    for (int i = 0; i < kPerLevel; ++i) {
      auto* c = new CCell();
      c->SetName("c" + std::to_string(l) + "_" + std::to_string(i));
      c->SetProject(&project);
      c->SetFlags(kCellLoaded);
      project.AddCell(c);
      levels[size_t(l)].push_back(c);
    }
  std::mt19937 random(1402);
  for (int l = 0; l + 1 < kLevels; ++l)
    for (CCell* parent : levels[size_t(l)]) {
      const int n = 2 + int(random() % 3);
      for (int k = 0; k < n; ++k) {
        const int lower = l + 1 + int(random() % std::min(3, kLevels - 1 - l));
        CCell* child = levels[size_t(lower)][random() % kPerLevel];
        parent->Children().Add(child);
        child->Parents().Add(parent);
      }
    }
  std::vector<CCell*> tops;
  for (const auto& level : levels)
    for (CCell* c : level)
      if (c->Parents().GetSize() == 0) tops.push_back(c);
  project.SetTopCells(tops);
  const std::string wanted = levels[kLevels - 1][7]->GetName();
  std::vector<double> opens, nexts;
  int found = 0;
  for (int round = 0; round < 5; ++round) {
    auto t0 = Clock::now();
    CHierarchyTree tree(&project);
    tree.Children(CHierarchyTree::kRoot);
    int at = tree.FindInSubtree(CHierarchyTree::kRoot, wanted);
    opens.push_back(Ms(t0, Clock::now()));
    for (int k = 0; k < 20 && at != CHierarchyTree::kNone; ++k) {
      t0 = Clock::now();
      at = tree.FindNext(at, wanted);
      nexts.push_back(Ms(t0, Clock::now()));
      found += at != CHierarchyTree::kNone;
    }
  }
  std::sort(opens.begin(), opens.end());
  std::sort(nexts.begin(), nexts.end());
  std::printf("hierarchy    %9.2f ms  (open with the first find, median of 5; Find Next median %.3f ms, max %.3f ms "
              "over %zu; %zu top cells, %d finds)\n",
              opens[2], nexts.empty() ? 0.0 : nexts[nexts.size() / 2], nexts.empty() ? 0.0 : nexts.back(),
              nexts.size(), tops.size(), found);
  project.FreeCells();
}

struct Result {
  double ms;      // median wall time
  int64_t items;
  double min_ms;  // fastest repeat
  double cpu_ms;  // median processor time of this thread (what a loaded machine leaves out)
};

double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

using klayout_peer::kKlayout;
using klayout_peer::RunKlayout;
using klayout_peer::WriteBoxFile;

// KLayout's drawing of the same shapes at the fit and in the zoomed window, and the fit saved as a
// 4096 x 4096 BMP beside the capture line, timed by its own script.
void KlayoutPeer(const CCell& cell, const std::string& folder, const Rect& fit, const Rect& window) {
  if (!platform::FileExists(kKlayout)) {
    std::printf("klayout      not installed: no peer figures\n");
    return;
  }
  const std::string boxes = platform::JoinPath(folder, "boxes.txt"), gds = platform::JoinPath(folder, "boxes.gds");
  const std::string log = platform::JoinPath(folder, "klayout.log");
  std::string text;
  if (!WriteBoxFile(cell, boxes) || !RunKlayout(KL_MAKE_GDS_SCRIPT, {"boxes=" + boxes, "gds=" + gds}, log)) {
    platform::ReadWholeFile(log, &text);
    std::printf("klayout      the stream was not made:\n%s\n", text.c_str());
    return;
  }
  char box[96], fit_box[96];
  std::snprintf(box, sizeof box, "box=%d,%d,%d,%d", window.left, window.bottom, window.right, window.top);
  std::snprintf(fit_box, sizeof fit_box, "fit=%d,%d,%d,%d", fit.left, fit.bottom, fit.right, fit.top);
  const bool ran =
      RunKlayout(KL_PAINT_SCRIPT, {"gds=" + gds, "png=" + platform::JoinPath(folder, "klayout"), fit_box, box}, log);
  text.clear();
  platform::ReadWholeFile(log, &text);
  int found = 0;
  for (const char* key : {"fit ", "zoomed ", "capture "}) {
    // The key at the start of a line.
    size_t at = text.compare(0, std::strlen(key), key) == 0 ? 0 : text.find(std::string("\n") + key);
    if (at == std::string::npos) continue;
    if (at > 0 || text[0] == '\n') ++at;
    double lo = 0, median = 0;
    if (std::sscanf(text.c_str() + at + std::strlen(key), "%lf %lf", &lo, &median) != 2) continue;
    const bool capture = key[0] == 'c';
    std::printf("klayout %-6s%8.2f ms  (median %.2f ms; save_image at %s, one drawing thread)\n", key,
                lo * 1000, median * 1000, capture ? "4096 x 4096 into a BMP file" : "1600 x 1000");
    ++found;
  }
  if (!ran || found != 3) std::printf("klayout      said:\n%s\n", text.c_str());
}

void Print(const char* name, const Result& r) {
  std::printf("%s %9.2f ms  (min %.2f ms, processor %.2f ms; %lld items)\n", name, r.ms, r.min_ms, r.cpu_ms,
              (long long)r.items);
}

Result Median(CCellDrawer& drawer, platform::ui::CRasterPainter& back, const platform::PixRect& rect, int repeats) {
  std::vector<double> times, cpu;
  int64_t items = 0;
  for (int i = 0; i < repeats; ++i) {
    const double c0 = ThreadCpuMs();
    const auto t0 = Clock::now();
    items = drawer.RenderToBackBuffer(&back, rect);
    back.End();
    times.push_back(Ms(t0, Clock::now()));
    cpu.push_back(ThreadCpuMs() - c0);
  }
  std::sort(times.begin(), times.end());
  std::sort(cpu.begin(), cpu.end());
  return {times[times.size() / 2], items, times[0], cpu[cpu.size() / 2]};
}

}  // namespace

int main(int argc, char** argv) {
  std::string folder = argc > 1 ? argv[1] : std::string();
  if (folder.empty()) {
    char pattern[] = "/tmp/paint_bench_XXXXXX";
    const char* made = mkdtemp(pattern);
    if (!made) return 1;
    folder = made;
  }
  // Without its folder the bench would run on without its stipples, plug-in and peer column.
  std::string error;
  if (!platform::CreateFolders(folder, &error)) {
    std::fprintf(stderr, "paint_bench: %s\n", error.c_str());
    return 2;
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  platform::ui::TestApplication();

  // The four layers: stipples "slash" and "dots", solid, and a crosshatch bound to the Crosses plug-in.
  const std::string hatches = std::string(SUITE_BUILD_DIR) + "/bin/hatches";
  CTechFile tech(hatches);
  const std::string list = platform::JoinPath(folder, "stipple.lst");
  platform::AtomicWriteFile(list,
                            "slash\tffff8888\tffff1111\tffff2222\tffff4444\tffff8888\tffff1111\tffff2222\tffff4444\t"
                            "ffff8888\tffff1111\tffff2222\tffff4444\tffff8888\tffff1111\tffff2222\tffff4444\tHollow\n"
                            "dots\tffff0000\tffff0000\tffff4444\tffff0000\tffff0000\tffff0000\tffff4444\tffff0000\t"
                            "ffff0000\tffff0000\tffff4444\tffff0000\tffff0000\tffff0000\tffff4444\tffff0000\tHollow\n"
                            "cross\tffff8181\tffff4242\tffff2424\tffff1818\tffff1818\tffff2424\tffff4242\tffff8181\t"
                            "ffff8181\tffff4242\tffff2424\tffff1818\tffff1818\tffff2424\tffff4242\tffff8181\tCrosses\n");
  tech.ReadPatternFile(list.c_str());
  const char* names[4] = {"l0", "l1", "l2", "l3"};
  const char* fills[4] = {"slash", "dots", "solid", "cross"};
  Layers layers;
  layers.table.fill(-1);
  for (int i = 0; i < 4; ++i) {
    tech.InsertLayerDef(names[i]);
    tech.SetLayerFillStyle(names[i], fills[i]);
    tech.SetLayerColor(names[i], RGBValue{60 * i + 40, 255 - 50 * i, 120});
    LayDrawInfo info;
    tech.GetLayDrawInfo(&info, i);
    layers.records.push_back(info);
    layers.table[size_t(i)] = 3 - i;
  }
  const bool plugin = layers.records[3].hatch && layers.records[3].hatch->Draws();

  CProject project;
  project.SetFilePath(platform::JoinPath(folder, "bench.prj"));
  project.SetLibraryNumber(0);
  SetCurrentProject(&project);
  auto* cell = new CCell();
  cell->SetName("big");
  cell->SetProject(&project);
  project.AddCell(cell);
  cell->SetFlags(kCellLoaded);
  std::mt19937 rng(12345);
  auto t0 = Clock::now();
  FillBigCell(cell, &rng);
  std::printf("build        %9.1f ms  (%d objects; hatch plug-in %s)\n", Ms(t0, Clock::now()), cell->CountObjects(),
              plugin ? "loaded" : "missing: its bitmap stands in");

  Host host;
  host.layers = &layers;
  host.project = &project;
  host.top = cell;
  host.settings.GridMinor = 1;
  CCellDrawer drawer(&host);
  platform::ui::CRasterPainter back(1600, 1000, 0);
  const platform::PixRect all{0, 0, 1600, 1000};

  host.Show(0, 0, kBigCellSpan);
  const Rect fit_area = host.area;
  Result r = Median(drawer, back, all, 3);
  Print("fit         ", r);
  const double fit_ms = r.ms;

  // About 1,000 objects: 1.1e6 over 4e14 square units.
  const int64_t w = 762700;
  host.Show(kBigCellSpan / 2, kBigCellSpan / 2, w);
  const Rect zoomed_area = host.area;
  r = Median(drawer, back, all, 9);
  Print("zoomed      ", r);
  layers.hatch = 1;
  r = Median(drawer, back, all, 9);
  Print("hatched     ", r);
  layers.hatch = 0;
  // A 10-pixel pan: the picture shifted, the strip drawn.
  const int64_t step = RoundToInt(10 / host.ppu);
  host.Show(kBigCellSpan / 2 - step, kBigCellSpan / 2, w);
  r = Median(drawer, back, {0, 0, 10, 1000}, 9);
  Print("pan strip   ", r);

  // Esc 50 ms into a long paint: the fit, or the cell expanded as a 3 x 3 array when the fit is quick.
  host.Show(0, 0, kBigCellSpan);
  CCell* paint_cell = cell;
  const bool long_fit = Median(drawer, back, all, 1).ms > 200;
  auto* array_top = new CCell();
  if (!long_fit) {
    array_top->SetName("array");
    array_top->SetProject(&project);
    project.AddCell(array_top);
    array_top->SetFlags(kCellLoaded);
    auto* inst = new CInstance();
    inst->SetKind(kKindInstance);
    inst->SetCellName("big");
    auto* t = new CTransform();
    t->Set(0, 1, 1, 0, 0);
    inst->SetTransform(t);
    inst->SetColumns(3);
    inst->SetRows(3);
    inst->SetColumnSpacing(kBigCellSpan + 10000);
    inst->SetRowSpacing(kBigCellSpan + 10000);
    inst->RecalcBox();
    array_top->AddObject(inst, 1);
    host.top = paint_cell = array_top;
    host.level = 1;
    host.settings.InstanceImageCache = 0;
    host.Show(0, 0, 3 * int64_t(kBigCellSpan) + 20000);
  }
  const Result whole = Median(drawer, back, all, 1);
  Clock::time_point esc;
  {
    platform::CAbortWatch watch;
    std::thread timer([&esc] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      esc = Clock::now();
      platform::RequestAbort();
    });
    const auto start = Clock::now();
    const int64_t items = drawer.RenderToBackBuffer(&back, all, paint_cell);
    const auto end = Clock::now();
    timer.join();
    std::printf("stopped      %9.2f ms of a %.2f ms paint (%s; %lld of %lld items), %.2f ms from Esc to the end\n",
                Ms(start, end), whole.ms, long_fit ? "the fit" : "a 3 x 3 array of the cell", (long long)items,
                (long long)whole.items, Ms(esc, end));
  }
  host.top = cell;
  host.level = 0;
  PrintLines(cell, layers, project, fit_area, folder, fit_ms);
  CaptureLine(cell, layers, project, folder, fit_ms);
  StatusLine(cell);
  ViewHierarchyLine(folder);
  KlayoutPeer(*cell, folder, fit_area, zoomed_area);
  SetCurrentProject(nullptr);
  project.FreeCells();
  if (argc <= 1) platform::RemoveFolderTree("/tmp", folder);
  return 0;
}
