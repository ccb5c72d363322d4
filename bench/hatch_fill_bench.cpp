// Hatched fills of many small shapes: each fill saves the drawing table's state, clips to the shape,
// draws its hatch lines and restores, as a plug-in does for every shape it fills. With thousands of
// small shapes per view the clip setup, not the lines, decides the paint time. The synthetic fill is the
// peer of the four real plug-ins, loaded from the build's hatch folder and driven through the host's
// binding as a view drives them; a print-scale fill and the densest state the setup dialog can make
// show the cost of the lines themselves.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "editor/technology/hatch_manager.h"
#include "platform/base/hatch_draw.h"
#include "platform/base/hatch_draw_host.h"
#include "platform/ui/app_start.h"
#include "platform/ui/raster_painter.h"

namespace {

struct Shape {
  int32_t x, y, w, h;
};

std::vector<Shape> MakeShapes(int count, int size) {
  std::vector<Shape> shapes;
  shapes.reserve(static_cast<size_t>(count));
  uint32_t seed = 12345;
  for (int i = 0; i < count; ++i) {
    seed = seed * 1103515245u + 12345u;
    shapes.push_back({static_cast<int32_t>(seed % 1000), static_cast<int32_t>((seed >> 10) % 1000), size, size});
  }
  return shapes;
}

// One plug-in-style fill: diagonal lines every 4 pixels inside the clip box.
void FillShape(HatchDraw* dc, const Shape& s, bool triangle) {
  dc->SaveState(dc);
  if (triangle) {
    const HatchPoint pts[3] = {{s.x, s.y}, {s.x + s.w, s.y}, {s.x, s.y + s.h}};
    dc->ClipPolygon(dc, pts, 3, HATCH_CLIP_INTERSECT);
  } else {
    const HatchPoint pts[4] = {{s.x, s.y}, {s.x + s.w, s.y}, {s.x + s.w, s.y + s.h}, {s.x, s.y + s.h}};
    dc->ClipPolygon(dc, pts, 4, HATCH_CLIP_INTERSECT);
  }
  HatchRect box;
  dc->GetClipBox(dc, &box);
  for (int32_t d = box.left - (box.bottom - box.top); d < box.right; d += 4) {
    dc->MoveTo(dc, d, box.bottom);
    dc->LineTo(dc, d + (box.bottom - box.top), box.top);
  }
  dc->RestoreState(dc, -1);
}

void BM_HatchFills(benchmark::State& state) {
  platform::ui::TestApplication();
  const int size = static_cast<int>(state.range(0));
  const bool triangle = state.range(1) != 0;
  platform::ui::CRasterPainter painter(1024, 1024);
  platform::Pen pen;
  pen.color = 0x0000ff;
  painter.SetPen(pen);
  platform::CHatchDrawHost host(painter);
  const std::vector<Shape> shapes = MakeShapes(10000, size);
  for (auto _ : state) {
    for (const Shape& s : shapes) FillShape(host.Table(), s, triangle);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(shapes.size()));
}

const char* const kPlugins[] = {"Crosses", "Vendrils", "Zigzags", "Stripes"};

// The four plug-ins, loaded once.
CHatchManager& Manager() {
  static CHatchManager manager(SUITE_HATCH_DIR);
  return manager;
}

// A binding on plug-in `index` with `text` melted into it ("" keeps the defaults); null when the
// plug-in is missing.
std::unique_ptr<CHatchBinding> Bind(int index, const std::string& text) {
  const int found = Manager().FindByIdentifier(kPlugins[index]);
  if (found < 0) return nullptr;
  auto binding = std::make_unique<CHatchBinding>();
  binding->Create(Manager().PluginModule(found));
  if (!text.empty() && binding->Melt(text) != 1) return nullptr;
  return binding;
}

// The text of variant 0 (rotation 0), 1 (rotation 45) or 2 (crosses with shear 4).
std::string VariantText(int index, int variant) {
  const std::string rotation = variant == 1 ? "45" : "0";
  switch (index) {
    case 0: return "[ Crosses 10 " + rotation + " 11 11 " + (variant == 2 ? "4" : "0") + " 3 0 ]";
    case 1: return "[ Vendrils 10 " + rotation + " 11 11 0 3 ]";
    case 2: return "[ Zigzags " + rotation + " 11 22 11 ]";
    default: return "[ Stripes " + rotation + " 5 ]";
  }
}

void BM_PluginFills(benchmark::State& state) {
  platform::ui::TestApplication();
  const int index = static_cast<int>(state.range(0));
  const int variant = static_cast<int>(state.range(1));
  const int size = static_cast<int>(state.range(2));
  const bool triangle = state.range(3) != 0;
  std::unique_ptr<CHatchBinding> binding = Bind(index, VariantText(index, variant));
  if (!binding) {
    state.SkipWithError("hatch plug-in not loaded");
    return;
  }
  state.SetLabel(std::string(kPlugins[index]) + (variant == 1 ? " rot45" : variant == 2 ? " shear4" : " rot0"));
  platform::ui::CRasterPainter painter(1024, 1024);
  platform::Pen pen;
  pen.color = 0x0000ff;
  painter.SetPen(pen);
  const std::vector<Shape> shapes = MakeShapes(10000, size);
  for (auto _ : state) {
    for (const Shape& s : shapes) {
      if (triangle) {
        const HatchPoint pts[3] = {{s.x, s.y}, {s.x + s.w, s.y}, {s.x, s.y + s.h}};
        binding->Polygon(painter, pts, 3);
      } else {
        binding->Rectangle(painter, s.x, s.y, s.x + s.w, s.y + s.h);
      }
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(shapes.size()));
}

// Printing: scale 80 (600 pixels per inch) over a whole 4096 x 4096 page, one rectangle per plug-in.
void BM_PrintFill(benchmark::State& state) {
  platform::ui::TestApplication();
  const int index = static_cast<int>(state.range(0));
  std::unique_ptr<CHatchBinding> binding = Bind(index, "");
  if (!binding) {
    state.SkipWithError("hatch plug-in not loaded");
    return;
  }
  state.SetLabel(kPlugins[index]);
  binding->SetScale10(80);
  platform::ui::CRasterPainter painter(4096, 4096);
  for (auto _ : state) {
    binding->Rectangle(painter, 0, 0, 4096, 4096);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

// The densest crosses the setup dialog can set over 1600 x 1000: scale factor 2, row and column
// distance 1, so a mark on every pixel: a dot at the default wing (0), or at the widest wing (6, which
// gives bars of 3 pixels) two bars per pixel.
void BM_DensestFill(benchmark::State& state) {
  platform::ui::TestApplication();
  const bool widest = state.range(0) != 0;
  state.SetLabel(widest ? "wing 6" : "wing 3");
  std::unique_ptr<CHatchBinding> binding = Bind(0, widest ? "[ Crosses 2 0 1 1 0 6 0 ]" : "[ Crosses 2 0 1 1 0 3 0 ]");
  if (!binding) {
    state.SkipWithError("hatch plug-in not loaded");
    return;
  }
  platform::ui::CRasterPainter painter(1600, 1000);
  for (auto _ : state) {
    binding->Rectangle(painter, 0, 0, 1600, 1000);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_HatchFills)->ArgsProduct({{8, 32}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PluginFills)->ArgsProduct({{0, 1, 2, 3}, {0, 1}, {8, 32}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PluginFills)->ArgsProduct({{0}, {2}, {8, 32}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrintFill)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DensestFill)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
