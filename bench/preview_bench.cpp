// preview_bench: the parameter dialogs' live previews in the real main window offscreen at 1600 x 1000,
// on a generated cell of 10^4 rectangles, 10^4 eight-vertex polygons and 10^4 two-point paths (and the
// fixtures of the repeat cases). Per case the dialog is opened by its command word, Preview is pressed,
// one field is changed 30 times, each change timed until the window image is repainted, and Cancel:
//   preview=rotate kind=rect objects=10000 first_ms=... change_median_ms=... change_p99_ms=... cancel_ms=...
// The AutoWiring windows: 10^4 wires one-side (same and different inclination) and around a corner, one
// port field changed 30 times after the first Preview, each change timed with its Preview:
//   preview=autowiring_hv wires=10000 first_ms=... change_median_ms=... change_p99_ms=...
// the Attribute dialog opened on 10^4 selected objects of three kinds and over a project of 10^5 cells,
// and the Edit Vertices window on a polygon of 10^4 vertices with one in-place edit:
//   dialog=attribute objects=10000 open_ms=...
//   dialog=attribute_cells cells=100000 open_ms=...
//   dialog=edit_vertices vertices=10003 open_ms=... edit_ms=...
// Wall milliseconds of the one thread (the shared machine's load stretches them).
// Usage: preview_bench [--cases NAME,NAME...]   (names as printed after "preview=" or "dialog=")

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/offscreen_bench.h"
#include "editor/database/boundary.h"
#include "editor/database/box.h"
#include "editor/database/cell.h"
#include "editor/database/path.h"
#include "editor/database/project.h"
#include "editor/dialogs/attribute/attribute_dlg.h"
#include "editor/dialogs/autowiring/autowiring_dlg.h"
#include "editor/dialogs/edit_vertices_dlg.h"
#include "editor/dialogs/parameter/corner_dlgs.h"
#include "editor/dialogs/parameter/path_width_dlg.h"
#include "editor/dialogs/parameter/repeat_dlg.h"
#include "editor/dialogs/parameter/set_repeat_dlg.h"
#include "editor/dialogs/parameter/size_dlg.h"
#include "editor/dialogs/parameter/turn_dlgs.h"
#include "editor/dialogs/parameter/vertex_dlgs.h"
#include "editor/dialogs/preview/preview_tool.h"
#include "editor/database/cell_file.h"
#include "editor/frame/app/cell_view_widget.h"
#include "editor/frame/view/cell_view.h"
#include "editor/technology/tech_file.h"
#include "editor/tools/testing/tool_harness.h"
#include "platform/base/files.h"
#include "platform/base/paths.h"
#include "platform/base/log.h"
#include "platform/base/profile.h"
#include "platform/ui/dialog.h"

namespace {

using platform::ui::CDialog;
using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point since) { return std::chrono::duration<double, std::milli>(Clock::now() - since).count(); }

constexpr int kCount = 10000;

// The ids of the opened cell's objects by part (the cell reads its objects back in its own order).
struct Fixture {
  std::vector<int> rects, polygons, paths, sources;
  int target = -1, guide = -1;
};

Fixture Classify(const CCell& cell) {
  Fixture f;
  for (int id = 0; id < cell.GetObjectSlots(); ++id) {
    const CObj* o = cell.GetObjectAt(id);
    if (!o) continue;
    const bool below = o->GetBox().bottom < -100000;
    switch (o->GetKind()) {
      case kKindBox:
        if (o->GetLayer() == 1)
          f.target = id;
        else
          (below ? f.sources : f.rects).push_back(id);
        break;
      case kKindBoundary: f.polygons.push_back(id); break;
      case kKindPath:
        if (below)
          f.guide = id;
        else
          f.paths.push_back(id);
        break;
      default: break;
    }
  }
  return f;
}

bool WriteProject(const std::string& folder, std::string* project_path) {
  if (!platform::CreateFolders(folder)) return false;
  platform::ScopedLogReceiver quiet([](int level, std::string_view text) {
    if (level == platform::kLogError) std::fprintf(stderr, "%.*s", int(text.size()), text.data());
  });
  const char* names[3] = {"metal1", "metal2", "poly"};
  CTechFile tech("");
  for (const char* name : names) tech.InsertLayerDef(name);
  if (!tech.WriteTech(platform::JoinPath(folder, "bench.tec"))) return false;
  CLayerNameList layers({names[0], names[1], names[2]});
  CProject project;
  project.SetFilePath(platform::JoinPath(folder, "bench.prj"));
  project.SetLibraryNumber(0);
  project.SetTechFilePath("bench.tec");
  project.SetLayerNames(&layers);
  CProject* previous = CurrentProject();
  SetCurrentProject(&project);
  auto* cell = new CCell();
  cell->SetName("preview");
  cell->SetProject(&project);
  project.AddCell(cell);
  cell->SetFolder(cell->MakeFolderName());
  bool ok = platform::CreateFolders(cell->GetFolderPath());
  cell->SetFlags(kCellLoaded);
  // 100 x 100 of each kind, 2 um apart, side by side.
  for (int i = 0; i < kCount; ++i) {
    const int32_t x = (i % 100) * 2000, y = (i / 100) * 2000;
    auto* b = new CBox(Rect{x, y, x + 1000, y + 1000});
    b->SetLayer(0);
    cell->AddObject(b, 1);
  }
  for (int i = 0; i < kCount; ++i) {
    const int32_t x = 250000 + (i % 100) * 2000, y = (i / 100) * 2000;
    const Point pts[] = {{x + 300, y},  {x + 700, y},         {x + 1000, y + 300}, {x + 1000, y + 700}, {x + 700, y + 1000},
                         {x + 300, y + 1000}, {x, y + 700}, {x, y + 300},        {x + 300, y}};
    auto* p = new CBoundary();
    p->SetKind(kKindBoundary);
    p->SetLayer(1);
    p->SetVertices(pts, 9);
    cell->AddObject(p, 1);
  }
  for (int i = 0; i < kCount; ++i) {
    const int32_t x = 500000 + (i % 100) * 2000, y = (i / 100) * 2000;
    auto* p = new CPath();
    p->SetKind(kKindPath);
    p->SetLayer(2);
    p->SetWidth(200);
    p->SetCentre({{x, y}, {x + 1000, y + 1000}});
    p->Rebuild();
    cell->AddObject(p, 1);
  }
  // Set Repeat's 100 sources (a 10 x 10 block of 10 um) and its target of 100 x 100 um: 10^4 copies.
  for (int i = 0; i < 100; ++i) {
    const int32_t x = (i % 10) * 1000, y = -300000 + (i / 10) * 1000;
    auto* b = new CBox(Rect{x, y, x + 500, y + 500});
    b->SetLayer(0);
    cell->AddObject(b, 1);
  }
  auto* target = new CBox(Rect{20000, -300000, 120000, -200000});
  target->SetLayer(1);
  cell->AddObject(target, 1);
  // The guide of the along case: 10,000 um long.
  auto* guide = new CPath();
  guide->SetKind(kKindPath);
  guide->SetLayer(2);
  guide->SetWidth(200);
  guide->SetCentre({{0, -400000}, {10000000, -400000}});
  guide->Rebuild();
  cell->AddObject(guide, 1);
  ok = ok && cell->Save() == kSaveOk && project.SaveProjectFile();
  if (ok) *project_path = project.GetFullPath();
  SetCurrentProject(previous);
  project.FreeCells();
  return ok;
}

void Type(CDialog& d, int id, const std::string& text) {
  if (auto* e = d.ItemAs<QLineEdit>(id)) {
    e->setText(QString::fromStdString(text));
    emit e->textEdited(e->text());
  }
}

struct Case {
  std::string name, kind;
  std::vector<int> select;
  const char* word;
  int preview;                              // the Preview button
  std::function<CDialog&(CDialog&)> page;   // where the fields are (the dialog itself but for Repeat)
  std::function<void(CDialog&)> set_up;     // before the first Preview
  std::function<void(CDialog&, int)> change;  // the i-th change of a field
};

class Bench {
 public:
  explicit Bench(CToolHarness& h) : h_(h) {}

  // Repainted window pixels after the events: the image is read, not copied.
  void Shown() {
    h_.Paint();
    if (const QImage* image = h_.Widget().WindowImageImage()) sink_ += image->pixel(image->width() / 2, image->height() / 2);
  }

  void Run(const Case& c) {
    h_.DeselectAll();
    h_.Select(c.select);
    Shown();
    double first = 0, cancel = 0;
    size_t first_copies = 0, last_copies = 0;
    std::vector<double> changes;
    {
      CDialog::ScopedModalHook hook([&](CDialog& d) {
        QApplication::processEvents();
        CDialog& page = c.page ? c.page(d) : d;
        if (c.set_up) c.set_up(page);
        auto t = Clock::now();
        d.PressButton(c.preview);
        Shown();
        first = Ms(t);
        first_copies = Previewed();
        for (int i = 0; i < 30; ++i) {
          t = Clock::now();
          c.change(page, i);
          Shown();
          changes.push_back(Ms(t));
        }
        last_copies = Previewed();
        t = Clock::now();
        d.PressButton(platform::IDCANCEL);
        Shown();
        cancel = Ms(t);
      });
      h_.ClearRecords();
      h_.Run(c.word, {}, false);
    }
    if (getenv("PREVIEW_BENCH_ECHO"))
      for (const std::string& line : h_.Echoes()) std::fprintf(stderr, "  %s\n", line.c_str());
    Shown();
    std::sort(changes.begin(), changes.end());
    const double median = changes.empty() ? 0 : changes[changes.size() / 2];
    const double p99 = changes.empty() ? 0 : changes[std::min(changes.size() - 1, size_t(double(changes.size()) * 0.99))];
    std::printf("preview=%s kind=%s objects=%zu first_ms=%.1f change_median_ms=%.1f change_p99_ms=%.1f cancel_ms=%.1f"
                " previewed=%zu,%zu\n",
                c.name.c_str(), c.kind.c_str(), c.select.size(), first, median, p99, cancel, first_copies, last_copies);
    std::fflush(stdout);
  }

  unsigned sink_ = 0;

  // The objects the current preview tool draws (0 without one).
  size_t Previewed() const {
    const auto* tool = dynamic_cast<const CPreviewTool*>(h_.View().Tool());
    return tool ? tool->PreviewObjects().size() : 0;
  }

 private:
  CToolHarness& h_;
};

std::vector<Case> Cases(const Fixture& f) {
  std::vector<Case> cases;
  const struct {
    const char* kind;
    const std::vector<int>& ids;
  } kinds[] = {{"rect", f.rects}, {"polygon", f.polygons}, {"path", f.paths}};
  const auto alternate = [](int id, const char* a, const char* b) {
    return [id, a, b](CDialog& d, int i) { Type(d, id, i % 2 ? a : b); };
  };
  for (const auto& k : kinds) {
    const std::vector<int>& ids = k.ids;
    cases.push_back({"rotate", k.kind, ids, "Rotate", CRotateDlg::kPreview, nullptr,
                     [](CDialog& d) { Type(d, CRotateDlg::kAngle, "30"); }, alternate(CRotateDlg::kAngle, "31", "30")});
    cases.push_back({"reflect_x", k.kind, ids, "Reflect", CReflectDlg::kPreview, nullptr,
                     [](CDialog& d) { d.PressButton(CReflectDlg::kX); },
                     [](CDialog& d, int i) { d.PressButton(i % 2 ? CReflectDlg::kY : CReflectDlg::kX); }});
    cases.push_back({"reflect_z", k.kind, ids, "Reflect", CReflectDlg::kPreview, nullptr,
                     [](CDialog& d) { d.PressButton(CReflectDlg::kZ); },
                     [](CDialog& d, int i) { d.PressButton(i % 2 ? CReflectDlg::kX : CReflectDlg::kZ); }});
    cases.push_back({"remove_vertices", k.kind, ids, "RemoveUnnecessaryVertices", CRemoveVerticesDlg::kPreview, nullptr,
                     [](CDialog& d) {
                       if (auto* b = d.ItemAs<QAbstractButton>(CRemoveVerticesDlg::kEdge); b && !b->isChecked()) b->click();
                       Type(d, CRemoveVerticesDlg::kLength, "0.1");
                     },
                     alternate(CRemoveVerticesDlg::kLength, "0.2", "0.1")});
    if (std::string(k.kind) == "path") continue;
    for (const char* unit : {"um", "%", "area"}) {
      const std::string u = unit;
      const std::string first = u == "um" ? "0.1" : u == "%" ? "110" : "2";
      const std::string second = u == "um" ? "0.2" : u == "%" ? "120" : "3";
      cases.push_back({std::string("size_") + (u == "%" ? "percent" : u), k.kind, ids, "Size", CSizeDlg::kPreview, nullptr,
                       [u, first](CDialog& d) {
                         if (auto* box = d.ItemAs<QComboBox>(CSizeDlg::kUnit)) box->setCurrentText(QString::fromStdString(u));
                         Type(d, CSizeDlg::kX, first);
                       },
                       [first, second](CDialog& d, int i) { Type(d, CSizeDlg::kX, i % 2 ? second : first); }});
    }
    // The octagons have no right angles: their corners of any angle.
    const bool any_angle = std::string(k.kind) == "polygon";
    cases.push_back({"corner", k.kind, ids, "Corner", CCornerDlg::kPreview, nullptr,
                     [any_angle](CDialog& d) {
                       if (any_angle) d.ItemAs<QComboBox>(CCornerDlg::kAngle)->setCurrentIndex(2);
                       Type(d, CCornerDlg::kSize, "0.1");
                     },
                     alternate(CCornerDlg::kSize, "0.2", "0.1")});
    cases.push_back({"octbias", k.kind, ids, "Octbias", COctbiasDlg::kPreview, nullptr,
                     [](CDialog& d) { Type(d, COctbiasDlg::kRadius, "0.1"); },
                     alternate(COctbiasDlg::kRadius, "0.2", "0.1")});
  }
  std::vector<int> set_repeat = f.sources;
  set_repeat.push_back(f.target);
  cases.push_back({"set_repeat", "rect", set_repeat, "SetObjectRepeat", CSetRepeatDlg::kPreview, nullptr,
                   [](CDialog&) {}, alternate(CSetRepeatDlg::kDensity, "99", "100")});
  const auto page = [](int index) {
    return [index](CDialog& d) -> CDialog& {
      auto& r = static_cast<CRepeatDlg&>(d);
      r.ShowTab(index);
      return *r.Page(index);
    };
  };
  cases.push_back({"repeat_array", "rect", {f.rects[0]}, "Repeat", CRepeatDlg::kPreview, page(0),
                   [](CDialog& p) {
                     Type(p, CRepeatDlg::kColumns, "100");
                     Type(p, CRepeatDlg::kRows, "100");
                   },
                   alternate(CRepeatDlg::kColumns, "99", "100")});
  cases.push_back({"repeat_circular", "rect", {f.rects[0]}, "Repeat", CRepeatDlg::kPreview, page(1),
                   [](CDialog& p) {
                     Type(p, CRepeatDlg::kRadius, "5000");
                     Type(p, CRepeatDlg::kStart, "0");
                     Type(p, CRepeatDlg::kEnd, "360");
                     p.PressButton(CRepeatDlg::kCircularTotalMode);
                     Type(p, CRepeatDlg::kTotal, "10000");
                   },
                   alternate(CRepeatDlg::kTotal, "9999", "10000")});
  cases.push_back({"repeat_along", "rect", {f.rects[0], f.guide}, "Repeat", CRepeatDlg::kPreview, page(2),
                   [](CDialog& p) {
                     p.PressButton(CRepeatDlg::kCircularTotalMode);
                     Type(p, CRepeatDlg::kTotal, "10000");
                   },
                   alternate(CRepeatDlg::kTotal, "9999", "10000")});
  cases.push_back({"path_width", "path", f.paths, "FlattenPathWidth", CPathWidthDlg::kPreview, nullptr,
                   [](CDialog& d) {
                     Type(d, CPathWidthDlg::kStart, "0.2");
                     Type(d, CPathWidthDlg::kEnd, "0.4");
                   },
                   alternate(CPathWidthDlg::kEnd, "0.5", "0.4")});
  return cases;
}

struct WiringCase {
  const char* name;
  const char* word;
  bool hv;
  int inclination;
};

// One window's previews of 10^4 wires: the first, then 30 changes of the first port's width.
void RunAutoWiring(CToolHarness& h, Bench& b, const WiringCase& c) {
  h.DeselectAll();
  h.Run("AutoWiring", {c.word}, false);
  QApplication::processEvents();
  CAutoWiringBaseDlg* d = CAutoWiringBaseDlg::Find(h.View().Document(), c.hv);
  if (!d) {
    std::printf("preview=%s wires=%d error=no_window\n", c.name, kCount);
    return;
  }
  const auto set = [&](int id, const char* text) { Type(*d, id, text); };
  set(CAutoWiringBaseDlg::kWires, "10000");
  d->ItemAs<QComboBox>(CAutoWiringBaseDlg::kInclination)->setCurrentIndex(c.inclination);
  // Ports of 10^4 tracks of 1 um width and 1 um space: upper (or horizontal) and lower (or vertical).
  if (c.hv) {
    d->ItemAs<QComboBox>(CAutoWiringHVDlg::kType)->setCurrentIndex(0);
    const std::pair<int, const char*> fields[] = {
        {1601, "-30000"}, {1602, "-60000"}, {1605, "1"}, {1606, "1"}, {1607, "1"}, {1608, "0"},
        {1609, "0"}, {1610, "-60000"}, {1613, "1"}, {1614, "1"}, {1615, "1"},
        {1012, "0"}, {1016, "-90000"}, {1017, "1"}, {1018, "1"}, {1019, "1"}, {1025, "0"}};
    for (const auto& [id, text] : fields) set(id, text);
  } else {
    const std::pair<int, const char*> fields[] = {
        {1000, "0"}, {1001, "-30000"}, {1002, "1"}, {1004, "1"}, {1003, "1"}, {1014, "0"},
        {1005, "100"}, {1006, "-60000"}, {1007, "1"}, {1009, "1"}, {1008, "1"}, {1015, "0"}};
    for (const auto& [id, text] : fields) set(id, text);
  }
  const int width = c.hv ? 1605 : 1002;
  auto t = Clock::now();
  const int built = d->OnPreview();
  b.Shown();
  const double first = Ms(t);
  std::vector<double> changes;
  for (int i = 0; i < 30; ++i) {
    t = Clock::now();
    set(width, i % 2 ? "1" : "0.9");
    d->OnPreview();
    b.Shown();
    changes.push_back(Ms(t));
  }
  const size_t shown = b.Previewed();
  d->OnClose();
  QApplication::processEvents();
  std::sort(changes.begin(), changes.end());
  std::printf("preview=%s wires=%d first_ms=%.1f change_median_ms=%.1f change_p99_ms=%.1f built=%d previewed=%zu\n",
              c.name, kCount, first, changes[changes.size() / 2], changes.back(), built, shown);
  std::fflush(stdout);
}

// The Attribute dialog on 10^4 selected objects of three kinds: command to the dialog shown.
void RunAttribute(CToolHarness& h, const Fixture& f) {
  std::vector<int> ids;
  for (int i = 0; i < kCount; ++i) ids.push_back(i % 3 == 0 ? f.rects[size_t(i)] : i % 3 == 1 ? f.polygons[size_t(i)] : f.paths[size_t(i)]);
  h.DeselectAll();
  h.Select(ids);
  double open = 0;
  const auto t = Clock::now();
  {
    CDialog::ScopedModalHook hook([&](CDialog& d) {
      open = Ms(t);
      d.PressButton(platform::IDCANCEL);
    });
    h.Run("Attribute", {}, false);
  }
  std::printf("dialog=attribute objects=%d open_ms=%.1f\n", kCount, open);
  std::fflush(stdout);
}

// The Edit Vertices window on one polygon of 10^4 vertices: the word to the filled window, then one
// in-place edit of a row (its "EditVertex" line of 10^4 points through the interpreter) to the refilled
// list; the polygon leaves with an Undo.
void RunEditVertices(CToolHarness& h) {
  CCell* cell = h.View().GetEditCell();
  std::vector<Point> ring;
  // A comb: 5,000 teeth of 1 um along the x axis below the fixture.
  for (int i = 0; i < kCount / 2; ++i) {
    const int32_t x = i * 2000, y = -600000;
    ring.push_back({x, y + ((i % 2) ? 1000 : 0)});
    ring.push_back({x + 2000, y + ((i % 2) ? 1000 : 0)});
  }
  ring.push_back({kCount / 2 * 2000, -610000});
  ring.push_back({0, -610000});
  ring.push_back(ring.front());
  auto* polygon = new CBoundary();
  polygon->SetKind(kKindBoundary);
  polygon->SetLayer(0);
  polygon->SetVertices(ring.data(), int(ring.size()));
  polygon->RecalcBox();
  if (!cell->AddObject(polygon, 1)) return;
  const int id = polygon->GetId();
  h.DeselectAll();
  h.Select({id});
  auto t = Clock::now();
  h.Run("EditVertex", {}, false);
  QApplication::processEvents();
  CEditVerticesDlg* d = CEditVerticesDlg::Find(&h.View());
  const double open = Ms(t);
  double edit = 0;
  size_t rows = 0;
  if (d) {
    d->SelectRows({5});
    t = Clock::now();
    d->OnCellEdited(5, 2, "-599.5");
    QApplication::processEvents();
    edit = Ms(t);
    rows = d->Vertices().size();
    d->OnClose();
    QApplication::processEvents();
  }
  h.Run("Cancel", {}, false);
  std::printf("dialog=edit_vertices vertices=%zu open_ms=%.1f edit_ms=%.1f rows=%zu%s\n", ring.size(), open, edit, rows,
              d ? "" : " error=no_window");
  std::fflush(stdout);
  if (cell->GetObjectAt(id)) {
    h.DeselectAll();
    h.Select({id});
    h.Run("Delete", {}, false);
  }
}

// The Attribute dialog's cell list over a project of 10^5 cells (the edit cell and its ancestors left
// out by one upward walk): the word on one rectangle to the dialog shown. The cells are the project's in
// memory only; they come last, so that the other cases see the fixture's project.
void RunAttributeCells(CToolHarness& h, const Fixture& f) {
  CProject* project = CurrentProject();
  if (!project) return;
  for (int i = 0; i < 10 * kCount; ++i) {
    auto* c = new CCell();
    c->SetName("c" + std::to_string(i));
    c->SetProject(project);
    project->AddCell(c);
  }
  h.DeselectAll();
  h.Select({f.rects[0]});
  double open = 0;
  int listed = 0;
  const auto t = Clock::now();
  {
    CDialog::ScopedModalHook hook([&](CDialog& d) {
      open = Ms(t);
      if (auto* combo = d.ItemAs<QComboBox>(CAttributeDlg::kCell)) listed = combo->count();
      d.PressButton(platform::IDCANCEL);
    });
    h.Run("Attribute", {}, false);
  }
  std::printf("dialog=attribute_cells cells=%d open_ms=%.1f listed=%d\n", 10 * kCount, open, listed);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  std::string only;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--cases") == 0) only = "," + std::string(argv[i + 1]) + ",";
  const std::string root = StartOffscreenBench("preview_bench");
  if (root.empty()) return 1;
  std::string project;
  if (!WriteProject(std::string(root) + "/bench", &project)) {
    std::fprintf(stderr, "preview_bench: the bench project cannot be written\n");
    return 1;
  }
  unsigned sink = 0;
  {
    CToolHarness h(project, "preview", 1600, 1000);
    if (!h.IsOpen()) {
      std::fprintf(stderr, "preview_bench: the bench cell cannot be opened\n");
      return 1;
    }
    const Fixture fixture = Classify(*h.View().GetEditCell());
    if (fixture.rects.size() != kCount || fixture.polygons.size() != kCount || fixture.paths.size() != kCount ||
        fixture.sources.size() != 100 || fixture.target < 0 || fixture.guide < 0) {
      std::fprintf(stderr, "preview_bench: the bench cell reads back otherwise than written (%zu %zu %zu %zu %d %d)\n",
                   fixture.rects.size(), fixture.polygons.size(), fixture.paths.size(), fixture.sources.size(),
                   fixture.target, fixture.guide);
      return 1;
    }
    // The questions some runs ask (the undo memory question of large runs) are answered No.
    Bench b(h);
    for (const Case& c : Cases(fixture)) {
      if (!only.empty() && only.find("," + c.name + ",") == std::string::npos) continue;
      b.Run(c);
    }
    for (const WiringCase& c : {WiringCase{"autowiring_same", "v", false, 0}, WiringCase{"autowiring_different", "v", false, 1},
                                WiringCase{"autowiring_hv", "hv", true, 0}}) {
      if (!only.empty() && only.find("," + std::string(c.name) + ",") == std::string::npos) continue;
      RunAutoWiring(h, b, c);
    }
    if (only.empty() || only.find(",attribute,") != std::string::npos) RunAttribute(h, fixture);
    if (only.empty() || only.find(",edit_vertices,") != std::string::npos) RunEditVertices(h);
    if (only.empty() || only.find(",attribute_cells,") != std::string::npos) RunAttributeCells(h, fixture);
    sink = b.sink_;
  }
  std::filesystem::remove_all(root);
  return sink == 1 ? 2 : 0;
}
