// tool_bench: the mouse tools' work per event in the real main window offscreen, on the shared big
// project (1,000,000 boxes and 100,000 polygons on 4 layers) in a 1600 x 1000 view, one thread:
//   (a) the point snap at 10,000 random points (SSnapDistance 10 pixels, DC) in Vertex and Intersection
//       modes, at fit and in a window showing about 1,000 objects, with the segment pairs compared;
//   (b) mouse moves of the coordinate tool with the full cross-hair (erase, draw, read-out);
//   (c) the steps of a 100-step pan drag with the pan tool (shift, strips painted);
//   (d) a box zoom with its repaint;
//   (e) rectangle-tool moves with the band, the cross-hair and gravity, in both modes, zoomed and at fit;
//   (f) the select tool at fit: clicks on objects (press and release to the command's return with its
//       repaint), windows over about 10,000 objects and over the whole cell; KLayout's select_from at the
//       same points and windows in a 1600 x 1000 LayoutView (kl_select.py), timed in its own run;
//   (g) select-tool move drags of 10,000 and of 200 selected objects (press to the first feedback, each
//       move, release to Move's return with its repaint), and on a polygon of 10,000 vertices a vertex
//       drag with rulers and add-vertex preview moves;
//   (h) window stretch and cut and move over windows affecting about 10,000 and about 200 objects
//       (press to the first preview, each displacement move, release to the line's return with its
//       repaint), size drags of 10,000 and 200 selected objects (each move) and an orthogonal-stretch
//       pick among 10,000 selected objects;
//   (i) the dialog and placement tools: paste feedback moves of 10,000 boxes and of 200 objects and the
//       placement of 10,000 with its repaint; instance preview moves of the big cell and of a cell of 200
//       objects; an 80-character label of types 2 and 1 (letters built once, then moves); fillet preview
//       moves over corners of 1,000 held polygons of 100 vertices and an "All Preview" repaint;
//       ParseCoordinates of 100,000 points; an area capture of a 1000 x 1000 pixel band at fit.
// Each prints the median and 99th-percentile microseconds per call or move, in processor time of the
// one thread (the shared machine's load stretches wall time). "view" times the view's handler alone;
// "event" the Qt mouse event sent to the window and the paint that shows its pixels.
// Usage: tool_bench [--repeat N] [--cases LETTERS]   (N runs of every case, the minimum median and p99
// printed; --cases runs only the lettered parts, e.g. "ae", to profile one of them)

#include <QApplication>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bench/offscreen_bench.h"
#include "bench/bench_project.h"
#include "bench/klayout_peer.h"
#include "editor/database/boundary.h"
#include "editor/database/cell.h"
#include "editor/document/cell_doc.h"
#include "editor/frame/app/main_frame.h"
#include "editor/frame/settings/editor_settings.h"
#include "editor/frame/view/cell_view.h"
#include "editor/tools/area_capture_tool.h"
#include "editor/tools/fillet_tool.h"
#include "editor/tools/instance_tool.h"
#include "editor/tools/label_tool.h"
#include "editor/tools/paste_tool.h"
#include "editor/tools/size_tool.h"
#include "editor/tools/vertex_text.h"
#include "editor/tools/testing/tool_harness.h"
#include "platform/base/atomic_write.h"
#include "platform/base/files.h"
#include "platform/base/profile.h"

namespace {

// The calling thread's processor time.
struct Clock {
  using time_point = double;
  static double now() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) * 1e-3;
  }
};

double Micros(double since) { return Clock::now() - since; }

struct Figures {
  double median = 1e300, p99 = 1e300;
};

Figures Summary(std::vector<double> us) {
  std::sort(us.begin(), us.end());
  if (us.empty()) return {};
  return {us[us.size() / 2], us[std::min(us.size() - 1, size_t(double(us.size()) * 0.99))]};
}

void Print(const char* what, const Figures& f, const char* extra = "") {
  std::printf("%-58s median %9.1f us  p99 %9.1f us%s\n", what, f.median, f.p99, extra);
}

int g_repeat = 1;
std::string g_cases = "abcdefghi";
bool Runs(char part) { return g_cases.find(part) != std::string::npos; }

// Runs `one` (which returns its per-call microseconds) g_repeat times and keeps the smallest figures.
template <class F>
Figures Best(F&& one) {
  Figures best;
  for (int r = 0; r < g_repeat; ++r) {
    const Figures f = Summary(one());
    best.median = std::min(best.median, f.median);
    best.p99 = std::min(best.p99, f.p99);
  }
  return best;
}

class Bench {
 public:
  explicit Bench(CToolHarness& h) : h_(h), view_(h.View()), settings_(h.Frame().EditorSettings()) {}

  // The whole cell, or a window of about 1,000 objects about the cell's middle.
  void Show(bool fit) {
    if (fit) {
      h_.Run("ZoomFit", {}, false);
    } else {
      // 1.1e6 objects on (2e7)^2 units: 1,000 of them on about 7.6e5 x 4.8e5 units.
      h_.Run("Zoom", {"9619,9762", "10381,10238"}, false);
    }
    h_.Paint();
  }

  void Gravity(const char* mode) { h_.Run("Gravity", {mode}, false); }

  std::vector<Point> RandomPoints(int n, uint32_t seed) {
    std::mt19937 rng(seed);
    const Rect& a = view_.ViewArea();
    std::uniform_int_distribution<int32_t> x(a.left, a.right), y(a.bottom, a.top);
    std::vector<Point> pts;
    for (int i = 0; i < n; ++i) pts.push_back(view_.ScreenToWorldSnapped({x(rng), y(rng)}));
    return pts;
  }

  std::vector<double> Snaps(const std::vector<Point>& pts, int64_t* pairs, int64_t* most, int* hits) {
    std::vector<double> us;
    us.reserve(pts.size());
    *pairs = *most = 0;
    *hits = 0;
    for (const Point& p : pts) {
      int32_t dx = 0, dy = 0;
      const auto t = Clock::now();
      *hits += view_.GravitySnap(nullptr, p.x, p.y, &dx, &dy, 1);
      us.push_back(Micros(t));
      *pairs += view_.LastSnapPairCount();
      *most = std::max(*most, view_.LastSnapPairCount());
    }
    return us;
  }

  // Mouse moves along a path of pixels; `event` sends Qt events (with the paint), else the view's handler.
  std::vector<double> Moves(const std::vector<platform::PixPoint>& path, bool event) {
    std::vector<double> us;
    us.reserve(path.size());
    for (const platform::PixPoint& p : path) {
      const auto t = Clock::now();
      if (event)
        h_.Move(p.x, p.y);
      else
        view_.OnMouseMove(0, p.x, p.y);
      us.push_back(Micros(t));
    }
    return us;
  }

  std::vector<platform::PixPoint> Wander(int n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> x(20, 1580), y(20, 980);
    std::vector<platform::PixPoint> path;
    for (int i = 0; i < n; ++i) path.push_back({x(rng), y(rng)});
    return path;
  }

  CToolHarness& h_;
  CCellView& view_;
  CEditorSettings& settings_;
};

// KLayout's select_from on the same shapes in a LayoutView of 1600 x 1000 at the same fit: the click points
// and the two windows, timed in its own run (kl_select.py). Its figures are wall time of the selection
// alone (nothing is drawn); ours above include the repaint.
void SelectPeer(const CCell& cell, const std::string& folder, const std::vector<Point>& clicks, const Rect& fit,
                const Rect& window, const Rect& whole) {
  if (!platform::FileExists(klayout_peer::kKlayout)) {
    std::printf("(f) klayout not installed: no peer figures\n");
    return;
  }
  const std::string boxes = folder + "/boxes.txt", gds = folder + "/boxes.gds", points = folder + "/clicks.txt";
  const std::string log = folder + "/klayout.log";
  std::string text;
  for (const Point& p : clicks) text += std::to_string(p.x) + " " + std::to_string(p.y) + "\n";
  std::string said;
  if (!platform::AtomicWriteFile(points, text) || !klayout_peer::WriteBoxFile(cell, boxes) ||
      !klayout_peer::RunKlayout(KL_MAKE_GDS_SCRIPT, {"boxes=" + boxes, "gds=" + gds}, log)) {
    platform::ReadWholeFile(log, &said);
    std::printf("(f) klayout: the stream was not made:\n%s\n", said.c_str());
    return;
  }
  const auto box = [](const char* name, const Rect& r) {
    char b[112];
    std::snprintf(b, sizeof b, "%s=%d,%d,%d,%d", name, r.left, r.bottom, r.right, r.top);
    return std::string(b);
  };
  const bool ran = klayout_peer::RunKlayout(
      KL_SELECT_SCRIPT, {"gds=" + gds, "points=" + points, box("fit", fit), box("window", window), box("whole", whole)}, log);
  platform::ReadWholeFile(log, &said);
  int found = 0;
  const struct {
    const char* key;
    const char* what;
  } rows[] = {{"click ", "(f) klayout select_from at a click point"},
              {"window ", "(f) klayout select_from over the ~10,000-object window"},
              {"whole ", "(f) klayout select_from over the whole cell"}};
  for (const auto& r : rows) {
    size_t at = said.rfind(std::string("\n") + r.key);
    at = said.compare(0, std::strlen(r.key), r.key) == 0 ? 0 : at == std::string::npos ? at : at + 1;
    double median = 0, p99 = 0;
    long selected = 0;
    if (at == std::string::npos ||
        std::sscanf(said.c_str() + at + std::strlen(r.key), "%lf %lf %ld", &median, &p99, &selected) != 3)
      continue;
    char extra[64];
    std::snprintf(extra, sizeof extra, "  (%ld selected, wall time)", selected);
    Print(r.what, {median * 1e6, p99 * 1e6}, extra);
    ++found;
  }
  if (!ran || found != 3) std::printf("(f) klayout said:\n%s\n", said.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--repeat") == 0)
      g_repeat = std::max(1, std::atoi(argv[i + 1]));
    else if (std::strcmp(argv[i], "--cases") == 0)
      g_cases = argv[i + 1];
  const std::string root = StartOffscreenBench("tool_bench");
  if (root.empty()) return 1;

  BenchProject project;
  if (!WriteBenchProject(std::string(root) + "/bench", &project)) {
    std::fprintf(stderr, "tool_bench: the bench project cannot be written\n");
    return 1;
  }
  int status = 0;
  {
    const auto t_open = Clock::now();
    CToolHarness h(project.project, project.cell_name, 1600, 1000);
    if (!h.IsOpen()) {
      std::fprintf(stderr, "tool_bench: the bench cell cannot be opened\n");
      return 1;
    }
    std::printf("project opened and painted in the window: %.2f s processor time\n", Micros(t_open) * 1e-6);
    Bench b(h);
    b.settings_.SetSnapEnable(1);
    b.settings_.SetSnapDistance(10);
    b.settings_.GravityCoordMode = 1;

    // (a) the point snap.
    for (bool fit : {true, false}) {
      if (!Runs('a')) break;
      b.Show(fit);
      const std::vector<Point> pts = b.RandomPoints(10000, fit ? 1 : 2);
      for (const char* mode : {"Vertex", "Intersection"}) {
        b.Gravity(mode);
        int64_t pairs = 0, most = 0;
        int hits = 0;
        const Figures f = Best([&] { return b.Snaps(pts, &pairs, &most, &hits); });
        char what[96], extra[96] = "";
        std::snprintf(what, sizeof what, "(a) GravitySnap %s, %s", mode, fit ? "at fit" : "~1,000 objects shown");
        if (std::strcmp(mode, "Intersection") == 0)
          std::snprintf(extra, sizeof extra, "  pairs %.0f mean, %lld most", double(pairs) / double(pts.size()),
                        static_cast<long long>(most));
        Print(what, f, extra);
        std::printf("%-58s %d of %zu points snapped\n", "", hits, pts.size());
      }
    }

    // (b) the coordinate tool's moves with the full cross-hair.
    b.Show(false);
    b.settings_.SetCursor(3);
    h.Run("Coordinate", {}, false);
    h.Paint();
    const std::vector<platform::PixPoint> wander = b.Wander(2000, 3);
    if (Runs('b')) {
      Print("(b) cross-hair move, style 3 (view)", Best([&] { return b.Moves(wander, false); }));
      Print("(b) cross-hair move, style 3 (event)", Best([&] { return b.Moves(wander, true); }));
    }

    // (c) a 100-step pan drag.
    b.settings_.SetCursor(0);
    h.Run("Pan", {}, false);
    h.Paint();
    if (Runs('c')) Print("(c) pan drag step, 100 steps of 8 x 5 pixels (event)", Best([&] {
            std::vector<double> us;
            h.Press(400, 300);
            for (int i = 1; i <= 100; ++i) {
              const auto t = Clock::now();
              h.Move(400 + 8 * i, 300 + 5 * (i % 20));
              us.push_back(Micros(t));
            }
            h.Release(1200, 300);
            h.Run("ViewPrevious", {}, false);
            h.Paint();
            return us;
          }));

    // (d) a box zoom and its repaint.
    h.Run("Zoom", {}, false);
    if (Runs('d')) Print("(d) box zoom with its repaint (event)", Best([&] {
            std::vector<double> us;
            for (int i = 0; i < 10; ++i) {
              h.Press(500, 300);
              h.Move(700, 450);
              const auto t = Clock::now();
              h.Release(900 + i, 600);
              h.Paint();
              us.push_back(Micros(t));
              h.Run("ViewPrevious", {}, false);
              h.Paint();
            }
            return us;
          }));
    h.Run("Cancel", {}, false);

    // (e) rectangle-tool moves with gravity (the band, the cross-hair, the snap and its marker).
    b.settings_.SetCursor(1);
    h.Run("layer", {kBenchLayers[0]}, false);
    for (bool fit : {false, true}) {
      if (!Runs('e')) break;
      b.Show(fit);
      for (const char* mode : {"Vertex", "Intersection"}) {
        b.Gravity(mode);
        h.Run("Rectangle", {}, false);
        h.Paint();
        h.Press(800, 500);
        const std::vector<platform::PixPoint> path = b.Wander(1000, 4);
        char what[96];
        std::snprintf(what, sizeof what, "(e) rectangle move, %s, %s (view)", mode, fit ? "at fit" : "~1,000 objects");
        Print(what, Best([&] { return b.Moves(path, false); }));
        std::snprintf(what, sizeof what, "(e) rectangle move, %s, %s (event)", mode, fit ? "at fit" : "~1,000 objects");
        Print(what, Best([&] { return b.Moves(path, true); }));
        h.Press(800, 500, 0, true);
        h.Release(800, 500, 0, true);
        h.Run("Cancel", {}, false);
      }
    }
    h.Run("Cancel", {}, false);
    h.Paint();
    CCell* cell = h.View().Document()->GetEditCell();
    // Whether the line the tool runs has its handler yet: else only the tool's share is timed.
    const auto built = [&](const char* word) {
      h.ClearRecords();
      h.Run(word, {"0,0"}, false);
      for (const std::string& e : h.Echoes())
        if (e.find("is not available") != std::string::npos) return false;
      return true;
    };

    // (f) selection by the select tool at fit.
    if (Runs('f')) {
      b.Show(true);
      const bool select_built = built("Select");
      std::mt19937 rng(5);
      std::vector<platform::PixPoint> on_objects;
      std::vector<Point> centres;
      for (int i = 0; i < 1000 && cell->GetObjectSlots() > 0; ++i) {
        const CObj* o = cell->GetObjectAt(int(rng() % uint32_t(cell->GetObjectSlots())));
        if (!o) continue;
        const Rect& r = o->GetBox();
        centres.push_back({int32_t((int64_t(r.left) + r.right) / 2), int32_t((int64_t(r.bottom) + r.top) / 2)});
        on_objects.push_back(h.View().EditToClient(centres.back()));
      }
      Print("(f) select click on an object, with its repaint (event)", Best([&] {
              std::vector<double> us;
              for (const platform::PixPoint& p : on_objects) {
                const auto t = Clock::now();
                h.Press(p.x, p.y);
                h.Release(p.x, p.y);
                us.push_back(Micros(t));
              }
              return us;
            }), select_built ? "" : "  (the tool's share: Select not built)");
      // The command alone at the same points, as KLayout's select_from below is timed: the pick and the
      // selection change, the repaint left to the next paint.
      CCellDoc* doc = h.View().Document();
      Print("(f) Select at an object's centre, the command alone (view)", Best([&] {
              std::vector<double> us;
              for (const Point& p : centres) {
                const auto t = Clock::now();
                doc->Select(p, 0);
                us.push_back(Micros(t));
              }
              h.Paint();
              return us;
            }));
      // About 10,000 of 1.1e6 objects: a window of 1/110 of the area.
      const auto band = [&](int x0, int y0, int x1, int y1) {
        std::vector<double> us;
        for (int i = 0; i < 5; ++i) {
          h.Press(x0, y0);
          h.Move((x0 + x1) / 2, (y0 + y1) / 2);
          h.Move(x1, y1);
          const auto t = Clock::now();
          h.Release(x1, y1);
          us.push_back(Micros(t));
        }
        return us;
      };
      Print("(f) select window over ~10,000 objects, with its repaint", Best([&] { return band(700, 450, 853, 545); }),
            select_built ? "" : "  (the tool's share: Select not built)");
      Print("(f) select window over the whole cell, with its repaint", Best([&] { return band(2, 2, 1597, 997); }),
            select_built ? "" : "  (the tool's share: Select not built)");
      const auto world_box = [&](int x0, int y0, int x1, int y1) {
        const Point a = h.View().ScreenToWorld(x0, y0), c = h.View().ScreenToWorld(x1, y1);
        return NormalizedRect({a.x, a.y, c.x, c.y});
      };
      SelectPeer(*cell, root, centres, h.View().VisibleWorldRect(), world_box(700, 450, 853, 545), world_box(2, 2, 1597, 997));
    }

    // (g) drags.
    if (Runs('g')) {
      b.Show(true);
      b.settings_.SetSnapEnable(0);
      const bool move_built = built("Move");
      for (int count : {10000, 200}) {
        h.DeselectAll();
        std::vector<int> ids;
        for (int i = 0; i < cell->GetObjectSlots() && int(ids.size()) < count; i += cell->GetObjectSlots() / count)
          if (cell->GetObjectAt(i)) ids.push_back(i);
        h.Select(ids);
        std::vector<double> press, moves, release;
        for (int r = 0; r < 5; ++r) {
          h.Move(800, 500);
          h.Tick(4);  // rests where a selected object lies under another: moving is armed
          auto t = Clock::now();
          h.Press(800, 500);
          press.push_back(Micros(t));
          for (int i = 1; i <= 100; ++i) {
            t = Clock::now();
            h.Move(800 + i * 3, 500 + (i % 7));
            moves.push_back(Micros(t));
          }
          t = Clock::now();
          h.Release(1100, 500);
          release.push_back(Micros(t));
          h.Run("Undo", {}, false);
          h.Paint();
        }
        char what[96];
        const char* note = move_built ? "" : "  (the tool's share: Move not built)";
        std::snprintf(what, sizeof what, "(g) move drag of %d objects: press to first feedback", count);
        Print(what, Summary(press));
        std::snprintf(what, sizeof what, "(g) move drag of %d objects: move", count);
        Print(what, Summary(moves));
        std::snprintf(what, sizeof what, "(g) move drag of %d objects: release to Move's repaint", count);
        Print(what, Summary(release), note);
      }
      // A polygon of 10,000 vertices in the middle of the window.
      std::vector<Point> ring;
      const Point c = h.View().ScreenToEdit(800, 500);
      const double radius = 200 * h.View().UnitsPerPixel();
      for (int i = 0; i < 9999; ++i) {
        const double a = 2 * 3.14159265358979 * i / 9999;
        ring.push_back({int32_t(c.x + radius * std::cos(a)), int32_t(c.y + radius * std::sin(a))});
      }
      ring.push_back(ring.front());
      auto* polygon = new CBoundary();
      polygon->SetKind(kKindBoundary);
      polygon->SetLayer(1);
      polygon->SetVertices(ring.data(), int(ring.size()));
      cell->AddObject(polygon, 1);
      h.DeselectAll();
      h.Select({polygon->GetId()});
      b.settings_.SetMovingVertexEdgeRuler(1);
      const platform::PixPoint v = h.View().EditToClient(ring[0]);
      h.Move(v.x, v.y);
      h.Tick(0);
      h.Press(v.x, v.y);
      std::vector<double> drag;
      for (int i = 1; i <= 200; ++i) {
        const auto t = Clock::now();
        h.Move(v.x + i % 40, v.y + i % 13);
        drag.push_back(Micros(t));
      }
      h.Run("Cancel", {}, false);
      h.Release(v.x, v.y);
      Print("(g) vertex drag with rulers, 10,000-vertex polygon: move", Summary(drag));
      h.InstallTool(14);
      const platform::PixPoint e = h.View().EditToClient(
          {int32_t((int64_t(ring[2500].x) + ring[2501].x) / 2), int32_t((int64_t(ring[2500].y) + ring[2501].y) / 2)});
      h.Move(e.x, e.y);
      h.Press(e.x, e.y);
      h.Release(e.x, e.y);
      std::vector<double> preview;
      for (int i = 1; i <= 200; ++i) {
        const auto t = Clock::now();
        h.Move(e.x + 20 + i % 40, e.y + i % 13);
        preview.push_back(Micros(t));
      }
      h.Run("Cancel", {}, false);
      Print("(g) add-vertex preview move, 10,000-vertex polygon", Summary(preview));
    }
    // (h) the stretch, cut, size and orthogonal-stretch tools at fit.
    if (Runs('h')) {
      b.Show(true);
      b.settings_.SetSnapEnable(0);
      const auto select_band = [&](int x0, int y0, int x1, int y1) {
        h.InstallTool(10);
        h.DeselectAll();
        h.Press(x0, y0);
        h.Move((x0 + x1) / 2, (y0 + y1) / 2);
        h.Move(x1, y1);
        h.Release(x1, y1);
        return std::as_const(*cell).Selection().GetSize();
      };
      const struct {
        int x0, y0, x1, y1;
      } areas[] = {{700, 450, 853, 545}, {770, 490, 792, 503}};
      for (int mode : {26, 42}) {
        const char* word = mode == 26 ? "WindowStretch" : "CutAndMove";
        const char* name = mode == 26 ? "window stretch" : "cut and move";
        const bool line_built = built(word);
        for (const auto& a : areas) {
          const int selected = select_band(a.x0, a.y0, a.x1, a.y1);
          std::vector<double> press, moves, release;
          const int cx = (a.x0 + a.x1) / 2, cy = (a.y0 + a.y1) / 2;
          for (int r = 0; r < 3; ++r) {
            h.InstallTool(mode);
            h.Press(a.x0 - 1, a.y0 - 1);
            h.Move(cx, cy);
            h.Move(a.x1 + 1, a.y1 + 1);
            h.Release(a.x1 + 1, a.y1 + 1);
            auto t = Clock::now();
            h.Press(cx, cy);
            h.Move(cx + 2, cy);
            press.push_back(Micros(t));
            for (int i = 1; i <= 100; ++i) {
              t = Clock::now();
              h.Move(cx + 2 + i * 2, cy + (i % 7));
              moves.push_back(Micros(t));
            }
            t = Clock::now();
            h.Release(cx + 202, cy + 2);
            release.push_back(Micros(t));
            if (line_built) h.Run("Undo", {}, false);
            h.Paint();
          }
          char what[96];
          const char* note = line_built ? "" : "  (the tool's share: the line not built)";
          std::snprintf(what, sizeof what, "(h) %s, %d selected: press to first preview", name, selected);
          Print(what, Summary(press));
          std::snprintf(what, sizeof what, "(h) %s, %d selected: move", name, selected);
          Print(what, Summary(moves));
          std::snprintf(what, sizeof what, "(h) %s, %d selected: release, line, repaint", name, selected);
          Print(what, Summary(release), note);
        }
      }
      for (const auto& a : areas) {
        const int selected = select_band(a.x0, a.y0, a.x1, a.y1);
        if (!h.InstallTool(44)) continue;
        auto* size = dynamic_cast<CSizeTool*>(h.View().Tool());
        if (!size) continue;
        const Rect box = size->SizeBox();
        const platform::PixPoint l = h.View().EditToClient({box.left, int32_t((int64_t(box.bottom) + box.top) / 2)});
        const platform::PixPoint rb = h.View().EditToClient({box.right, box.bottom});
        h.Move(l.x, l.y);
        h.Press(l.x, l.y);
        h.Release(l.x, l.y);
        std::vector<double> moves;
        for (int r = 0; r < 3; ++r) {
          h.Move(rb.x, rb.y);
          h.Press(rb.x, rb.y);
          for (int i = 1; i <= 100; ++i) {
            const auto t = Clock::now();
            h.Move(rb.x + i, rb.y + (i % 9));
            moves.push_back(Micros(t));
          }
          // Back to the press: no line, the objects drawn again.
          h.Move(rb.x, rb.y);
          h.Release(rb.x, rb.y);
        }
        char what[96];
        std::snprintf(what, sizeof what, "(h) size drag of %d selected (%s): move", selected,
                      size->LivePreview() ? "scaled preview" : "box");
        Print(what, Summary(moves));
        h.Run("Cancel", {}, false);
      }
      {
        const int selected = select_band(areas[0].x0, areas[0].y0, areas[0].x1, areas[0].y1);
        std::vector<platform::PixPoint> edges;
        for (const CObj* o : std::as_const(*cell).Selection()) {
          if (!o || edges.size() >= 20) continue;
          const Rect& r = o->GetBox();
          edges.push_back(h.View().EditToClient({int32_t((int64_t(r.left) + r.right) / 2), r.top}));
        }
        std::vector<double> picks;
        for (int r = 0; r < 3; ++r) {
          h.InstallTool(41);
          for (const platform::PixPoint& e : edges) {
            const auto t = Clock::now();
            h.Press(e.x, e.y);
            h.Release(e.x, e.y);
            picks.push_back(Micros(t));
          }
        }
        char what[96];
        std::snprintf(what, sizeof what, "(h) orthogonal stretch pick among %d selected", selected);
        Print(what, Summary(picks));
        h.Run("Cancel", {}, false);
      }
    }
    // (i) the dialog and placement tools at fit.
    if (Runs('i')) {
      b.Show(true);
      b.settings_.SetSnapEnable(0);
      const auto path = [](int n, int x0, int y0) {
        std::vector<platform::PixPoint> p;
        for (int i = 1; i <= n; ++i) p.push_back({x0 + i * 3, y0 + (i % 7)});
        return p;
      };
      const auto every = [&](int count) {
        std::vector<CObj*> objects;
        const int step = std::max(1, cell->GetObjectSlots() / count);
        for (int i = 0; i < cell->GetObjectSlots() && int(objects.size()) < count; i += step)
          if (const CObj* o = cell->GetObjectAt(i)) objects.push_back(o->Clone());
        return objects;
      };
      // Paste: the floating objects follow the pointer; 10,000 as their box, 200 drawn.
      for (int count : {10000, 200}) {
        std::vector<double> moves, place;
        for (int r = 0; r < 3; ++r) {
          h.Move(400, 300);
          h.InstallTool(kModePaste);
          auto* paste = dynamic_cast<CPasteTool*>(h.View().Tool());
          if (!paste || !paste->Setup(0, every(count))) break;
          h.Paint();
          for (const platform::PixPoint& p : path(100, 400, 300)) {
            const auto t = Clock::now();
            h.Move(p.x, p.y);
            moves.push_back(Micros(t));
          }
          if (count == 10000) {
            const auto t = Clock::now();
            h.Press(700, 300);
            h.Release(700, 300);
            h.Paint();
            place.push_back(Micros(t));
            h.Run("Undo", {}, false);
          } else {
            h.Run("Cancel", {}, false);
          }
          h.Paint();
        }
        char what[96];
        std::snprintf(what, sizeof what, "(i) paste of %d objects (%s): move", count, count > 200 ? "box" : "drawn");
        Print(what, Summary(moves));
        if (!place.empty()) Print("(i) paste of 10000 objects: placement with its repaint", Summary(place));
      }
      // Instance: the big cell (its box and name above 200 objects in view) and a cell of 200 objects.
      {
        h.DeselectAll();
        std::vector<int> ids;
        const int step = cell->GetObjectSlots() / 200;
        for (int i = 0; i < cell->GetObjectSlots() && int(ids.size()) < 200; i += step)
          if (cell->GetObjectAt(i)) ids.push_back(i);
        h.Select(ids);
        h.Run("SaveSelectAsCell", {"small200"}, false);
        h.Run("Undo", {}, false);
        h.DeselectAll();
        h.Paint();
        for (const char* placed : {"big", "small200"}) {
          LastInstanceValues() = CInstanceValues{};
          LastInstanceValues().cell = placed;
          std::vector<double> moves;
          for (int r = 0; r < 3; ++r) {
            h.InstallTool(8);
            for (const platform::PixPoint& p : path(100, 300, 300)) {
              const auto t = Clock::now();
              h.Move(p.x, p.y);
              moves.push_back(Micros(t));
            }
            h.Run("Cancel", {}, false);
            h.Paint();
          }
          char what[96];
          std::snprintf(what, sizeof what, "(i) instance preview of %s: move", placed);
          Print(what, Summary(moves));
        }
        LastInstanceValues() = CInstanceValues{};
      }
      // Label: 80 letters as polygons (type 2) and as paths (type 1).
      for (int type : {2, 1}) {
        std::vector<double> build, moves;
        for (int r = 0; r < 3; ++r) {
          h.InstallTool(7);
          auto* label = dynamic_cast<CLabelTool*>(h.View().Tool());
          if (!label) break;
          CLabelValues v;
          v.text = std::string("The quick brown fox jumps over the lazy dog 0123456789 ABCDEFGHIJKLMNOPQRSTUVWX");
          v.type = type;
          v.layer = kBenchLayers[0];
          v.scale = 20000;
          v.weight = 200;
          auto t = Clock::now();
          label->SetParameters(v);
          build.push_back(Micros(t));
          for (const platform::PixPoint& p : path(100, 300, 300)) {
            t = Clock::now();
            h.Move(p.x, p.y);
            moves.push_back(Micros(t));
          }
          h.Run("Cancel", {}, false);
          h.Paint();
        }
        char what[96];
        std::snprintf(what, sizeof what, "(i) label of 80 letters, type %d: letters built", type);
        Print(what, Summary(build));
        std::snprintf(what, sizeof what, "(i) label of 80 letters, type %d: move", type);
        Print(what, Summary(moves));
      }
      // Fillet: 1,000 held polygons of 100 vertices in the middle of the window.
      {
        h.DeselectAll();
        const double upp = h.View().UnitsPerPixel();
        std::vector<int> ids;
        std::vector<platform::PixPoint> corners;
        for (int k = 0; k < 1000; ++k) {
          const Point c = h.View().ScreenToEdit(300 + (k % 40) * 25, 200 + (k / 40) * 25);
          std::vector<Point> ring;
          const double radius = 10 * upp;
          for (int i = 0; i < 99; ++i) {
            const double a = 2 * 3.14159265358979 * i / 99;
            ring.push_back({int32_t(c.x + radius * std::cos(a)), int32_t(c.y + radius * std::sin(a))});
          }
          ring.push_back(ring.front());
          auto* polygon = new CBoundary();
          polygon->SetKind(kKindBoundary);
          polygon->SetLayer(1);
          polygon->SetVertices(ring.data(), int(ring.size()));
          polygon->RecalcBox();
          cell->AddObject(polygon, 1);
          ids.push_back(polygon->GetId());
          if (k % 10 == 0) corners.push_back(h.View().EditToClient(ring[0]));
        }
        h.Select(ids);
        h.Paint();
        h.InstallTool(kModeFillet);
        auto* fillet = dynamic_cast<CFilletTool*>(h.View().Tool());
        std::vector<double> moves, view_moves, all;
        if (fillet) {
          // A quarter of an edge (10 pixels of radius, 99 edges) as the radius: every corner rounds.
          const double edge_um = 2 * 3.14159265358979 * 10 * upp / 99 * 0.001;
          fillet->SetParameters({edge_um / 4, 0, 20});
          h.Paint();
          for (int r = 0; r < 3; ++r)
            for (const platform::PixPoint& p : corners) {
              auto t = Clock::now();
              h.Move(p.x, p.y);
              moves.push_back(Micros(t));
              t = Clock::now();
              h.View().OnMouseMove(0, p.x + 8, p.y + 8);
              h.View().OnMouseMove(0, p.x, p.y);
              view_moves.push_back(Micros(t) / 2);
            }
          for (int r = 0; r < 3; ++r) {
            fillet->SetParameters({2 * 3.14159265358979 * 10 * upp / 99 * 0.001 / (4 + r), 0, 20});
            const auto t = Clock::now();
            fillet->SetPreviewAll(true);
            all.push_back(Micros(t));
          }
        }
        h.Run("Cancel", {}, false);
        h.Run("Delete", {}, false);
        h.Paint();
        Print("(i) fillet preview over a corner, 1000 polygons: move (event)", Summary(moves));
        Print("(i) fillet preview over a corner, 1000 polygons: move (view)", Summary(view_moves));
        Print("(i) fillet All Preview repaint, 1000 polygons", Summary(all));
      }
      // ParseCoordinates of 100,000 points.
      {
        std::vector<Point> pts;
        for (int i = 0; i < 100000; ++i) pts.push_back({i * 7 - 350000, (i * 13) % 99991 - 50000});
        const std::string text = FormatVertexText(pts);
        std::vector<double> us;
        for (int r = 0; r < 5; ++r) {
          std::vector<Point> read;
          const auto t = Clock::now();
          ParseCoordinates(text, &read);
          us.push_back(Micros(t));
        }
        Print("(i) ParseCoordinates of 100,000 points", Summary(us));
      }
      // Area capture: a 1000 x 1000 pixel band at fit, through the capture the view installs.
      {
        const bool capture_built = static_cast<bool>(CurrentCaptureFunction());
        std::vector<double> us;
        for (int r = 0; r < 3; ++r) {
          h.InstallTool(kModeAreaCapture);
          if (auto* capture = dynamic_cast<CAreaCaptureTool*>(h.View().Tool()))
            capture->SetOptions(CCaptureOptions{0, 0, 0, 0, 0, 1, std::string(root) + "/band.bmp"});
          h.Press(300, 0);
          h.Move(800, 500);
          const auto t = Clock::now();
          h.Release(1300, 1000);
          h.Paint();
          us.push_back(Micros(t));
        }
        Print("(i) area capture of a 1000 x 1000 pixel band at fit", Summary(us),
              capture_built ? "" : "  (the tool's share: the capture not built)");
      }
    }
    if (b.view_.RetiredToolCount() != 0) status = 1;
  }
  std::filesystem::remove_all(root);
  return status;
}
