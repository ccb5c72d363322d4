// xsection_bench: the cross-section's hot paths on a cell whose horizontal cut crosses about 10^4 objects
// (4,000 top-level boxes on three layers and a 2,000 x 3 array of a two-box cell):
//   gather       the outlines under the line, through the array
//   openings     the openings of every masked step of a 20-step definition
//   simulate     the 20 steps (every operation, 8 openings x 1,000 per masked step)
//   visible      the visible regions of every page, in turn (a page reuses what the pages before it
//                found for the steps it hides behind the same material)
//   visible_last the visible regions of the last page alone (the viewer's first page)
//   openings_N   an etch through N openings (10^3 and 10^4): the time should grow linearly
//   view_open    the viewer opening at the last page (the mapping of a cell window that shows the whole
//                cut in 1600 pixels; the window 1600 x 600, offscreen, not shown: each paint is grabbed)
//   view_paint   its first paint at the last page (regions = the last page's loops)
//   view_flip_at_once  Previous at once after that paint, and the paint of that page
//   view_flip    Previous again half a second later, and its paint
//   view_repaint the same page painted again (a pan or an expose)
//   view_zoomed  a paint zoomed in until the stack fills the window's height
// Output: "case=NAME seconds=S regions=R", each the best of three runs. With --digest it also prints a
// hash of every step's profile and regions and of every page's visible loops ("digest page N H"), so a
// change to the simulation can be checked to leave its results as they were. With --region-digest it
// prints instead a hash of every step's profile, its regions and every page's visible loops, these as
// outlines without straight vertices, each from its lowest vertex ("regions step N H", "regions page
// N H"), with each step's region count and area ("area step N A count C"), and a hash of every page's
// picture, whole and zoomed in ("picture page N H"): the same material, drawn the same, however the
// boolean engine placed vertices along straight sides. "--region-digest SEED" draws the top boxes'
// places, widths and layers and the etches' depths and angles from SEED: the same check over other
// layouts and walls. "--split-check [SEED]" gives every implant's operands, as its step got them, to
// the single subtraction and to the one split over columns, and where their regions differ tells by the
// exact windings of the operands which is right ("split-check step ..."), then its verdict.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <array>
#include <filesystem>
#include <string>
#include <thread>

#include "editor/database/box.h"
#include "editor/database/cell.h"
#include "editor/database/cell_file.h"
#include "editor/database/instance.h"
#include "editor/database/project.h"
#include "editor/database/transform.h"
#include "editor/verification/xsection/cut_line.h"
#include "editor/verification/xsection/process_simulation.h"
#include "editor/verification/xsection/tests/exact_regions.h"
#ifdef XSECTION_BENCH_VIEWER
#include "bench/offscreen_bench.h"
#include "editor/frame/drawing/layer_services.h"
#include "editor/verification/xsection_view_dlg.h"
#include "platform/ui/app_start.h"
#endif

namespace {

double Seconds(const std::function<void()>& f) {
  double best = 1e9;
  for (int i = 0; i < 3; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  return best;
}

CCell* NewCell(CProject& project, const char* name) {
  auto* c = new CCell();
  c->SetName(name);
  c->SetProject(&project);
  c->SetFlags(kCellLoaded);
  project.AddCell(c);
  return c;
}

void AddBox(CCell* c, int layer, const Rect& r) {
  auto* b = new CBox(r);
  b->SetLayer(uint8_t(layer));
  c->AddObject(b, 1);
}

void AddStep(ProcessStepList& steps, const char* layer, int op, const char* mask, float depth, float angle = 90) {
  auto s = std::make_unique<ProcessStep>();
  s->number = int32_t(steps.size()) + 1;
  s->layer = layer;
  s->operation = op;
  s->mask = mask;
  s->depth = depth;
  s->angle = angle;
  steps.push_back(std::move(s));
}

// FNV-1a over 64-bit values.
struct Digest {
  uint64_t h = 1469598103934665603ull;
  void Mix(int64_t v) { h = (h ^ uint64_t(v)) * 1099511628211ull; }
};

// A closed loop without repeated or straight vertices (a vertex on a straight run between its
// neighbours), starting at its lowest-leftmost vertex.
std::vector<Point> Canonical(std::vector<Point> l) {
  if (l.size() >= 2 && l.front() == l.back()) l.pop_back();
  bool changed = true;
  while (changed && l.size() >= 3) {
    changed = false;
    std::vector<Point> out;
    const size_t n = l.size();
    for (size_t i = 0; i < n; ++i) {
      const Point& a = out.empty() ? l[(i + n - 1) % n] : out.back();
      const Point& b = l[i];
      const Point& c = l[(i + 1) % n];
      const int64_t cross = (int64_t(b.x) - a.x) * (int64_t(c.y) - a.y) - (int64_t(b.y) - a.y) * (int64_t(c.x) - a.x);
      const int64_t dot = (int64_t(b.x) - a.x) * (int64_t(c.x) - b.x) + (int64_t(b.y) - a.y) * (int64_t(c.y) - b.y);
      if (b == a || (cross == 0 && dot > 0)) {
        changed = true;
        continue;
      }
      out.push_back(b);
    }
    l = std::move(out);
  }
  if (l.empty()) return l;
  const auto low = std::min_element(l.begin(), l.end(), [](const Point& a, const Point& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
  std::rotate(l.begin(), low, l.end());
  l.push_back(l.front());
  return l;
}

void MixLoop(Digest& d, const std::vector<Point>& loop) {
  const std::vector<Point> l = Canonical(loop);
  d.Mix(int64_t(l.size()));
  for (const Point& q : l) d.Mix(q.x), d.Mix(q.y);
}

std::vector<Point> LoopOf(const BuiltObject& r) {
  if (r.kind != kOutlineRectangle) return r.points;
  const Rect& b = r.box;
  return {{b.left, b.bottom}, {b.right, b.bottom}, {b.right, b.top}, {b.left, b.top}, {b.left, b.bottom}};
}

#ifdef XSECTION_BENCH_VIEWER
// The technology's four layers, filled solid in colours of their own.
class BenchLayers : public CLayerServices {
 public:
  BenchLayers() {
    const char* names[] = {"poly", "metal1", "diff", "contact"};
    const platform::Color colours[] = {0xff0000, 0x0000ff, 0x00c000, 0xffff00};
    for (int i = 0; i < 4; ++i) {
      LayDrawInfo& r = records[size_t(i)];
      r.name = names[i];
      r.fill_color = colours[i];
      r.line_pen = platform::Pen{platform::PenStyle::kSolid, 1, colours[i], true};
      r.line_pen_sel = r.fill_pen = r.line_pen;
      r.fill_brush = platform::Brush{platform::BrushStyle::kSolid, colours[i], {}};
      r.layer_index = i;
    }
    table.fill(-1);
    for (int i = 0; i < 4; ++i) table[size_t(i)] = i;
  }
  bool HasTechnology() const override { return true; }
  const LayDrawInfo* GetLayerDisplay(int i) const override { return i >= 0 && i < 4 ? &records[size_t(i)] : nullptr; }
  const int* GetLayerPriorityTable() const override { return table.data(); }
  platform::Color GetSystemColor(int kind) const override { return kind == kSysGrid ? 0x808080 : 0; }
  const platform::Pen* GetSystemPen(int) const override { return &pen; }

 private:
  std::array<LayDrawInfo, 4> records;
  std::array<int, 256> table{};
  platform::Pen pen{platform::PenStyle::kSolid, 1, 0x808080, false};
};

// The viewer over the simulated steps, as a cell window showing the whole cut in 1600 pixels opens it:
// the opening at the last page, its first paint, Previous at once and again half a second later (the
// pages next to the shown one are looked for while it is shown), a repaint, and a paint zoomed in
// until the stack fills the window's height. Each is the best of three fresh viewers.
void BenchViewer(ProcessStepList& steps, const SectionPlane& plane, const LayerLookup& tech, bool pictures) {
  const std::string root = StartOffscreenBench("xsection_bench");
  platform::ui::TestApplication();
  BenchLayers layers;
  if (pictures) {
    for (const auto& s : steps) s->visible_memo = {};
    CCrossSectionViewDlg viewer(steps, kCutHorizontal, plane.T, nullptr, &layers, tech, nullptr);
    viewer.Create();
    viewer.resize(1600, 600);
    for (int page = 1; page <= viewer.Pages(); ++page) {
      viewer.GoTo(page, 1);
      Digest d;
      for (int zoomed = 0; zoomed < 2; ++zoomed) {
        if (zoomed)
          viewer.Section().Init(kCutHorizontal, plane.T, plane.T / 500.0, Rect{(plane.s0 + plane.s1) / 2, -2000, plane.s1, 2000});
        else
          viewer.Section().Init(kCutHorizontal, plane.T, double(plane.s1 - plane.s0) / 1600, Rect{plane.s0, -2000, plane.s1, 2000});
        viewer.Section().SetCentre(800, 300);
        const QImage image = viewer.Picture(false, false);
        d.Mix(image.width());
        d.Mix(image.height());
        for (int y = 0; y < image.height(); ++y) {
          const auto* row = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
          for (int x = 0; x < image.width(); ++x) d.Mix(row[x]);
        }
      }
      std::printf("picture page %d %016llx\n", page, (unsigned long long)d.h);
    }
    if (!root.empty()) std::filesystem::remove_all(root);
    return;
  }
  const char* names[] = {"view_open", "view_paint", "view_flip_at_once", "view_flip", "view_repaint", "view_zoomed"};
  double best[6] = {1e9, 1e9, 1e9, 1e9, 1e9, 1e9};
  size_t drawn = 0;
  for (int run = 0; run < 3; ++run) {
    for (const auto& s : steps) s->visible_memo = {};
    std::vector<std::chrono::steady_clock::time_point> t{std::chrono::steady_clock::now()};
    const auto mark = [&] { t.push_back(std::chrono::steady_clock::now()); };
    CCrossSectionViewDlg viewer(steps, kCutHorizontal, plane.T, nullptr, &layers, tech, nullptr);
    viewer.Create();
    viewer.resize(1600, 600);
    viewer.Section().Init(kCutHorizontal, plane.T, double(plane.s1 - plane.s0) / 1600, Rect{plane.s0, -2000, plane.s1, 2000});
    viewer.Section().SetCentre(800, 300);
    mark();
    viewer.grab();  // the widget's own paint, into a picture of the window's size
    mark();
    viewer.PressButton(CCrossSectionViewDlg::kPrevious);
    viewer.grab();
    mark();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    t.push_back(std::chrono::steady_clock::now());
    viewer.PressButton(CCrossSectionViewDlg::kPrevious);
    viewer.grab();
    mark();
    viewer.grab();
    mark();
    viewer.Section().Init(kCutHorizontal, plane.T, plane.T / 500.0, Rect{(plane.s0 + plane.s1) / 2, -2000, plane.s1, 2000});
    viewer.Section().SetCentre(800, 300);
    t.push_back(std::chrono::steady_clock::now());
    viewer.grab();
    mark();
    const auto sec = [](auto a, auto b) { return std::chrono::duration<double>(b - a).count(); };
    const size_t spans[6][2] = {{0, 1}, {1, 2}, {2, 3}, {4, 5}, {5, 6}, {7, 8}};
    for (int k = 0; k < 6; ++k) best[k] = std::min(best[k], sec(t[spans[k][0]], t[spans[k][1]]));
    viewer.GoTo(viewer.Pages(), 1);
    drawn = 0;
    for (const auto& loops : viewer.PageLoops()) drawn += loops.size();
  }
  for (int k = 0; k < 6; ++k) std::printf("case=%s seconds=%.4f regions=%zu\n", names[k], best[k], drawn);
  if (!root.empty()) std::filesystem::remove_all(root);
}
#endif

size_t RegionCount(const ProcessStepList& steps) {
  size_t n = 0;
  for (const auto& s : steps) n += s->regions.size();
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  const bool digest = argc > 1 && std::strcmp(argv[1], "--digest") == 0;
  const bool region_digest = argc > 1 && std::strcmp(argv[1], "--region-digest") == 0;
  const bool split_check = argc > 1 && std::strcmp(argv[1], "--split-check") == 0;
  const unsigned seed = (region_digest || split_check) && argc > 2 ? unsigned(std::strtoul(argv[2], nullptr, 10)) : 0;
  std::mt19937 rng(seed);
  const auto draw = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  CLayerNameList names({"poly", "metal1", "diff", "contact"});
  CProject project;
  project.SetLibraryNumber(0);
  project.SetLayerNames(&names);
  SetCurrentProject(&project);
  CCell* leaf = NewCell(project, "leaf");
  AddBox(leaf, 3, {100, -200, 300, 200});
  AddBox(leaf, 1, {0, -300, 400, 300});
  CCell* top = NewCell(project, "top");
  for (int i = 0; i < 4000; ++i) {
    if (!seed) { AddBox(top, i % 3, {i * 1000, -500, i * 1000 + 600, 500}); continue; }
    const int x = i * 1000 + draw(-300, 300);
    AddBox(top, draw(0, 2), {x, -500, x + draw(100, 900), 500});
  }
  auto* array = new CInstance();
  array->SetKind(kKindInstance);
  array->SetCellName("leaf");
  array->SetTransform(new CTransform());
  array->SetColumns(2000);
  array->SetRows(3);
  array->SetColumnSpacing(2000);
  array->SetRowSpacing(5000);
  array->RecalcBox();
  top->AddObject(array, 1);

  const CutLine line{kCutHorizontal, 0};
  const char* layer_names[] = {"poly", "metal1", "diff", "contact"};
  CutLayers layers;
  layers.name = [&](int i) { return i >= 0 && i < 4 ? std::string(layer_names[i]) : std::string(); };
  std::vector<CutShape> shapes;
  const double gather = Seconds([&] { shapes = GatherCutShapes(*top, line, layers); });
  std::printf("case=gather seconds=%.4f regions=%zu\n", gather, shapes.size());

  const LayerLookup tech = [](std::string_view n) { return n == "poly" || n == "metal1" || n == "diff" || n == "contact"; };
  ProcessStepList steps;
  AddStep(steps, "substrate", kProcessDeposit, "/", 2);
  const char* masks[] = {"diff", "Notpoly", "contact", "Notmetal1", "poly|Notdiff"};
  for (int k = 0; steps.size() < 20; ++k) {
    AddStep(steps, "oxidation", kProcessDeposit, "/", 0.1f);
    const float angles[] = {90, 60, 45, 75, 80, 30};
    AddStep(steps, "poly", kProcessEtch, masks[k % 5], seed ? 0.05f * float(draw(1, 6)) : 0.15f, seed ? angles[draw(0, 5)] : (k % 2 ? 60 : 90));
    if (steps.size() < 20) AddStep(steps, "diff", kProcessImplant, masks[(k + 1) % 5], 0.2f);
    if (steps.size() < 20 && k == 2) AddStep(steps, "oxidation", kProcessRelease, "/", 0);
  }
  float total = 0;
  for (const auto& s : steps)
    if (s->operation == kProcessDeposit) total += s->depth;
  const int32_t s0 = -1000, s1 = 4'001'000;
  const SectionPlane plane = MakeSectionPlane(steps, total, line, s0, s1);
  size_t openings = 0;
  const double open = Seconds([&] {
    openings = 0;
    for (const auto& s : steps)
      if (s->operation != kProcessDeposit) openings += MaskOpenings(s->mask, shapes, line, s0 * 0.001, s1 * 0.001, tech).size() / 2;
  });
  std::printf("case=openings seconds=%.4f regions=%zu\n", open, openings);
  const double sim = Seconds([&] { Simulate(steps, plane, line, shapes, tech); });
  std::printf("case=simulate seconds=%.4f regions=%zu\n", sim, RegionCount(steps));
  size_t loops = 0;
  // Each run starts from nothing: a page reuses only what the pages before it in the same run found.
  const auto forget = [&] {
    for (const auto& s : steps) s->visible_memo = {};
  };
  const double visible = Seconds([&] {
    forget();
    loops = 0;
    for (size_t page = 1; page <= steps.size(); ++page) {
      ComputeVisibleRegions(steps, page, nullptr);
      for (const auto& s : steps) loops += s->visible_loops.size();
    }
  });
  std::printf("case=visible seconds=%.4f regions=%zu\n", visible, loops);
  const double last = Seconds([&] {
    forget();
    ComputeVisibleRegions(steps, steps.size(), nullptr);
  });
  loops = 0;
  for (const auto& s : steps) loops += s->visible_loops.size();
  std::printf("case=visible_last seconds=%.4f regions=%zu\n", last, loops);
  if (digest) {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&](int64_t v) { h = (h ^ uint64_t(v)) * 1099511628211ull; };
    auto pts = [&](const std::vector<Point>& l) { mix(int64_t(l.size())); for (const Point& q : l) mix(q.x), mix(q.y); };
    for (const auto& s : steps) {
      pts(s->profile);
      mix(int64_t(s->regions.size()));
      for (const auto& r : s->regions) { mix(r.kind); mix(r.box.left); mix(r.box.bottom); mix(r.box.right); mix(r.box.top); pts(r.points); }
    }
    for (size_t page = 1; page <= steps.size(); ++page) {
      ComputeVisibleRegions(steps, page, nullptr);
      for (const auto& s : steps) { mix(int64_t(s->visible_loops.size())); for (const auto& l : s->visible_loops) pts(l); }
      std::printf("digest page %zu %016llx\n", page, (unsigned long long)h);
    }
  }

  if (split_check) {
    // Each implant's operands as its step got them: the single call and the split against the exact
    // windings, where they differ.
    bool split_wrong = false, whole_wrong = false;
    for (size_t k = 1; k < steps.size(); ++k) {
      std::vector<BuiltObject> taken;
      std::vector<BoolOutline> blocking;
      if (!ImplantOperands(steps, k, tech, taken, blocking)) continue;
      const exact_regions::Verdict v =
          exact_regions::Judge(taken, blocking, MergedLessByColumns(taken, blocking, 1), MergedLessByColumns(taken, blocking, 16));
      std::printf("split-check step %zu taken %zu blocking %zu differing %zu whole-right %.1Lf (widest %.2Lf) split-right %.1Lf "
                  "(widest %.2Lf) both-wrong %.1Lf (widest %.2Lf)\n",
                  k, taken.size(), blocking.size(), v.differing, v.first_right, v.widest_first_right, v.second_right,
                  v.widest_second_right, v.both_wrong, v.widest_both_wrong);
      split_wrong = split_wrong || v.widest_first_right >= 1;
      whole_wrong = whole_wrong || v.widest_second_right >= 1;
    }
    std::printf("split-check %s\n", split_wrong ? "the split is wrong where the single call is right"
                                      : whole_wrong ? "the split is right where the single call is wrong"
                                                    : "the same regions");
  }

  if (region_digest) {
    for (size_t k = 0; k < steps.size(); ++k) {
      Digest d;
      d.Mix(int64_t(steps[k]->profile.size()));
      for (const Point& q : steps[k]->profile) d.Mix(q.x), d.Mix(q.y);
      d.Mix(int64_t(steps[k]->regions.size()));
      for (const auto& r : steps[k]->regions) MixLoop(d, LoopOf(r));
      std::printf("regions step %zu %016llx\n", k, (unsigned long long)d.h);
      __int128 area = 0;
      for (const auto& r : steps[k]->regions) {
        const auto l = LoopOf(r);
        __int128 a2 = 0;
        for (size_t i = 0; i + 1 < l.size(); ++i) a2 += __int128(l[i].x) * l[i + 1].y - __int128(l[i + 1].x) * l[i].y;
        area += a2 < 0 ? -a2 : a2;
      }
      std::printf("area step %zu %.1f count %zu\n", k, double(area) / 2, steps[k]->regions.size());
    }
    for (size_t page = 1; page <= steps.size(); ++page) {
      ComputeVisibleRegions(steps, page, nullptr);
      Digest d;
      for (const auto& s : steps) {
        d.Mix(int64_t(s->visible_loops.size()));
        for (const auto& l : s->visible_loops) MixLoop(d, l);
      }
      std::printf("regions page %zu %016llx\n", page, (unsigned long long)d.h);
    }
  }

#ifdef XSECTION_BENCH_VIEWER
  BenchViewer(steps, plane, tech, region_digest);
#endif

  for (int n : {1000, 10000}) {
    ProcessStepList etch;
    AddStep(etch, "substrate", kProcessDeposit, "/", 2);
    AddStep(etch, "poly", kProcessEtch, "poly", 0.5f, 70);
    std::vector<CutShape> strips;
    for (int i = 0; i < n; ++i)
      strips.push_back({"poly", {{i * 400, -10}, {i * 400 + 200, -10}, {i * 400 + 200, 10}, {i * 400, 10}, {i * 400, -10}}});
    const SectionPlane p = MakeSectionPlane(etch, 2, line, -100, n * 400 + 100);
    const double t = Seconds([&] { Simulate(etch, p, line, strips, tech); });
    std::printf("case=openings_%d seconds=%.4f regions=%zu\n", n, t, etch[1]->regions.size());
  }
  SetCurrentProject(nullptr);
  return 0;
}
