// Hatched fills of many small shapes: each fill saves the drawing table's state, clips to the shape,
// draws its hatch lines and restores, as a plug-in does for every shape it fills. With thousands of
// small shapes per view the clip setup, not the lines, decides the paint time.
#include <benchmark/benchmark.h>

#include <vector>

#include "hatches/common/hatch_draw.h"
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

}  // namespace

BENCHMARK(BM_HatchFills)->ArgsProduct({{8, 32}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
