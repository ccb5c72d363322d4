// edit_bench [--cases name,...] [folder]: the selection modifiers, stretches, measurements and
// flattening of the cell document on the bench project's technology, one line per case:
//   case=... n=... seconds=... [undo_seconds=... redo_seconds=...] objects=... peak_rss_kb=...
// Cases: "commands" (the selection, overlap, pattern, move, grid, attribute, delete, flatten-path and
// clipboard commands on the big cell with labels and paths added, each undone: op=... lines; KLayout's
// Region counterparts in the same run, `bench/klayout_edit_commands.py`, engine=klayout lines), "modify" (N selected rectangles, MLayer through its command, Undo, Redo; N = 1e5, 1e6),
// "stretch" (EdgeMove of 10,000 edges over a selection of 100,000 vertices), "measure" (MeasureObject
// between two 50,000-vertex outlines), "diamond" (CountInstancesDeep over 30 levels of two placements
// each) and "flatten" (a leaf of 4 rectangles under three levels of 10 x 10 arrays, FlattenAll without
// and with undo recording; KLayout's flatten of the same hierarchy in the same run when /usr/bin/klayout
// is installed: `klayout -b -r bench/klayout_flatten.py`, the line with engine=klayout), "macro" (a
// macro file of N Rectangle lines run as one undo step and one Undo; N = 1e4, 1e5) and "makemacro" (the
// selection of N boxes made layer by layer written in each sort mode; N = 1e5, 1e6).
// With --tenth the big cell holds a tenth of everything (10^5 boxes, 10^4 polygons, labels and paths),
// for the commands' growth: each op's time against the full cell's. With --repeat K each command case
// runs K rounds (prepare, command, Undo) and prints the least time of them. With --ops name,... the
// commands case runs only the named ops (KLayout's side is left out).

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "bench/bench_project.h"
#include "bench/box_bench_support.h"
#include "bench/process_timing.h"
#include "editor/commands/command.h"
#include "editor/commands/command_interpreter.h"
#include "editor/commands/macros.h"
#include "editor/commands/headless/headless_host.h"
#include "editor/database/boundary.h"
#include "editor/database/box.h"
#include "editor/database/cell.h"
#include "editor/database/instance.h"
#include "editor/database/label.h"
#include "editor/database/path.h"
#include "editor/database/project.h"
#include "editor/document/cell_doc.h"
#include "platform/base/files.h"
#include "platform/base/log.h"
#include "platform/base/paths.h"
#include "platform/base/prompts.h"

namespace {

using bench::PeakRssKb;
using bench::Seconds;
using bench::Time;

CBox* NewBox(const Rect& r, int layer = 0) {
  auto* b = new CBox(r);
  b->SetKind(kKindBox);
  b->SetLayer(uint8_t(layer));
  return b;
}

void Empty(CCellDoc* doc, CCell* cell) {
  doc->DeselectAllObjects(0);
  cell->FreeObjects();
  cell->RecomputeBox();
  cell->RenewUndoChain();
}

void SelectAllObjects(CCell* cell) {
  for (CObj* o : cell->Objects())
    if (o) {
      o->SetSelected(1);
      cell->Selection().Add(o);
    }
}

int Run(CHeadlessHost& host, const std::string& line) {
  CCommand command;
  command.ParseLine(line);
  return host.GetInterpreter()->Execute(command);
}

void Modify(CHeadlessHost& host, CCellDoc* doc, CCell* cell, int n) {
  Empty(doc, cell);
  const int side = int(std::ceil(std::sqrt(double(n))));
  for (int i = 0; i < n; ++i) cell->AddObject(NewBox(Rect{(i % side) * 3000, (i / side) * 3000, (i % side) * 3000 + 2000, (i / side) * 3000 + 2000}), 1);
  SelectAllObjects(cell);
  // Each phase must leave every box on the layer it names.
  auto on = [&](int layer) {
    int count = 0;
    for (const CObj* o : cell->Objects()) count += o && o->GetLayer() == layer;
    return count;
  };
  int ok = 0;
  const double run = Time([&] { ok = Run(host, "MLayer metal2"); });
  ok = ok && on(1) == n;
  int undone = 0, redone = 0;
  const double undo = Time([&] { undone = doc->Undo(); });
  undone = undone && on(0) == n;
  const double redo = Time([&] { redone = doc->Redo(); });
  redone = redone && on(1) == n;
  std::printf("case=modify n=%d seconds=%.6f undo_seconds=%.6f redo_seconds=%.6f objects=%d peak_rss_kb=%ld%s\n", n, run,
              undo, redo, cell->CountObjects(), PeakRssKb(), ok && undone && redone ? "" : " FAILED");
  if (!(ok && undone && redone)) std::printf("  (after MLayer %d, Undo %d, Redo %d)\n", ok, undone, redone);
  std::fflush(stdout);
}

void Stretch(CCellDoc* doc, CCell* cell) {
  Empty(doc, cell);
  const int n = 25000;  // 100,000 corners
  for (int i = 0; i < n; ++i) cell->AddObject(NewBox(Rect{(i % 200) * 3000, (i / 200) * 3000, (i % 200) * 3000 + 2000, (i / 200) * 3000 + 2000}), 1);
  SelectAllObjects(cell);
  std::vector<Point> points;
  for (int i = 0; i < 10000; ++i) {
    const int32_t x = (i % 200) * 3000 + 2000, y = (i / 200) * 3000;
    points.push_back({x, y});
    points.push_back({x, y + 2000});
  }
  points.push_back({500, 0});
  int ok = 0;
  const double run = Time([&] { ok = doc->EdgeMove(points.data(), 10000, 1); });
  std::printf("case=stretch n=10000 seconds=%.3f objects=%d peak_rss_kb=%ld%s\n", run, cell->CountObjects(), PeakRssKb(),
              ok ? "" : " FAILED");
  std::fflush(stdout);
}

// A 50,000-vertex outline round (cx, cy).
CBoundary* Round(int32_t cx, int32_t cy, int32_t r) {
  std::vector<Point> pts;
  const int n = 49999;
  for (int i = 0; i < n; ++i) {
    const double a = 2 * M_PI * i / n;
    pts.push_back({int32_t(cx + std::lround(r * std::cos(a))), int32_t(cy + std::lround(r * std::sin(a)))});
  }
  pts.push_back(pts.front());
  auto* b = new CBoundary();
  b->SetKind(kKindBoundary);
  b->SetVertices(pts.data(), int(pts.size()));
  return b;
}

void Measure(CCellDoc* doc, CCell* cell) {
  Empty(doc, cell);
  cell->AddObject(Round(0, 0, 10000000), 1);
  cell->AddObject(Round(25000000, 0, 10000000), 1);
  SelectAllObjects(cell);
  int ok = 0;
  const double run = Time([&] { ok = doc->MeasureObject(); });
  std::printf("case=measure n=100000 seconds=%.3f distance=%s objects=%d peak_rss_kb=%ld%s\n", run,
              doc->measure_objects_result.distance.c_str(), cell->CountObjects(), PeakRssKb(), ok ? "" : " FAILED");
  std::fflush(stdout);
}

CCell* NewCell(CProject* project, const std::string& name) {
  auto* cell = new CCell();
  cell->SetName(name);
  cell->SetProject(project);
  cell->SetFolder(cell->MakeFolderName());
  cell->SetFlags(kCellLoaded);
  project->AddCell(cell);
  return cell;
}

CInstance* Placement(const std::string& name, int32_t x, int32_t y, int columns = 1, int rows = 1, int32_t pitch = 0) {
  auto* i = new CInstance();
  i->SetKind(kKindInstance);
  i->SetCellName(name);
  i->SetColumns(columns);
  i->SetRows(rows);
  i->SetColumnSpacing(pitch);
  i->SetRowSpacing(pitch);
  auto* t = new CTransform();
  t->Set(0, 1, 1, x, y);
  i->SetTransform(t);
  return i;
}

void Diamond(CProject* project) {
  const int levels = 30;
  for (int k = levels; k >= 0; --k) {
    CCell* c = NewCell(project, "diamond" + std::to_string(k));
    if (k == levels) {
      c->AddObject(NewBox(Rect{0, 0, 10, 10}), 1);
    } else {
      for (int j = 0; j < 2; ++j) {
        CInstance* i = Placement("diamond" + std::to_string(k + 1), j * 20, 0);
        i->SetCell(project->FindCell("diamond" + std::to_string(k + 1), kFindPlain));
        i->RecalcBox();
        c->AddObject(i, 1);
      }
    }
    c->RecomputeBox();
  }
  project->RelinkChildren(project->FindCell("diamond0", kFindPlain));
  CObjArray top;
  CInstance* root = Placement("diamond0", 0, 0);
  top.Add(root);
  int64_t n = 0;
  const double run = Time([&] { n = CCellDoc::CountInstancesDeep(top); });
  std::printf("case=diamond levels=%d seconds=%.6f count=%lld peak_rss_kb=%ld\n", levels, run, static_cast<long long>(n),
              PeakRssKb());
  std::fflush(stdout);
  delete root;
}

// The answer of the flatten question: Yes disables recording, No keeps it.
class FixedAnswer : public platform::PromptHandler {
 public:
  int answer = platform::IDYES;
  int MessageBox(const std::string&, const std::string&, platform::MessageIcon, platform::MessageButtons) override {
    return answer;
  }
  std::optional<std::string> ChooseFile(const platform::FileDialogRequest&, int*) override { return std::nullopt; }
  std::optional<std::string> ChooseFolder(const std::string&, const std::string&) override { return std::nullopt; }
  std::optional<uint32_t> ChooseColor(uint32_t) override { return std::nullopt; }
  int AskSaveCell(const std::string&) override { return platform::kSaveCancel; }
  void SetWaitCursor(bool) override {}
};

void Flatten(CHeadlessHost& host, CCellDoc* doc, CCell* cell, bool record) {
  Empty(doc, cell);
  CProject* project = host.GetProject();
  if (!project->FindCell("leaf", kFindPlain)) {
    CCell* leaf = NewCell(project, "leaf");
    for (int i = 0; i < 4; ++i) leaf->AddObject(NewBox(Rect{i * 300, 0, i * 300 + 200, 200}, 1), 1);
    leaf->RecomputeBox();
    const char* names[] = {"leaf", "arr1", "arr2", "arr3"};
    int32_t pitch = 2000;
    for (int k = 1; k <= 3; ++k) {
      CCell* c = NewCell(project, names[k]);
      CInstance* i = Placement(names[k - 1], 0, 0, 10, 10, pitch);
      i->SetCell(project->FindCell(names[k - 1], kFindPlain));
      i->RecalcBox();
      c->AddObject(i, 1);
      c->RecomputeBox();
      project->RelinkChildren(c);
      pitch *= 10;
    }
  }
  CInstance* top = Placement("arr3", 0, 0);
  top->SetCell(project->FindCell("arr3", kFindPlain));
  top->RecalcBox();
  cell->AddObject(top, 1);
  project->RelinkChildren(cell);
  SelectAllObjects(cell);
  FixedAnswer answer;
  answer.answer = record ? platform::IDNO : platform::IDYES;
  platform::PromptHandler* previous = platform::SetPromptHandler(&answer);
  int ok = 0;
  const double run = Time([&] { ok = doc->FlattenAll(); });
  platform::SetPromptHandler(previous);
  std::printf("case=flatten record=%d seconds=%.3f objects=%d peak_rss_kb=%ld%s\n", record ? 1 : 0, run,
              cell->CountObjects(), PeakRssKb(), ok ? "" : " FAILED");
  std::fflush(stdout);
  Empty(doc, cell);
}

// The editing commands through the interpreter on the bench project's big cell (10^6 boxes, 10^5
// polygons) with 10^5 labels and 10^5 two-point paths added, each followed by its Undo:
//   op=... n=... seconds=... undo_seconds=... selected=... peak_rss_kb=...
struct CommandBench {
  CHeadlessHost* host;
  CCellDoc* doc;
  CCell* cell;

  int Run(const std::string& line) {
    CCommand command;
    command.ParseLine(line);
    return host->GetInterpreter()->Execute(command);
  }
  int Selected() const { return std::as_const(*cell).Selection().GetSize(); }

  // Rounds of each case; the least time of them is printed (on a loaded machine the small cases'
  // times swing by more than the growth they are to show).
  int repeat = 1;
  // The ops to run; empty runs every op.
  std::string ops{};
  bool Wanted(const char* op) const { return ops.empty() || ("," + ops + ",").find(std::string(",") + op + ",") != std::string::npos; }

  // Prepares, runs the command and its Undo; `undo` false leaves the command's effect (no Undo).
  void Case(const char* op, const std::function<void()>& prepare, const std::string& line, bool undo = true) {
    if (!Wanted(op)) return;
    double seconds = 0, undo_seconds = 0;
    int ok = 1, selected = 0;
    for (int round = 0; round < repeat; ++round) {
      if (prepare) prepare();
      auto t = std::chrono::steady_clock::now();
      ok = Run(line) && ok;
      const double s = Seconds(t);
      selected = Selected();
      double u = 0;
      if (undo) {
        t = std::chrono::steady_clock::now();
        doc->Undo();
        u = Seconds(t);
      }
      seconds = round == 0 ? s : std::min(seconds, s);
      undo_seconds = round == 0 ? u : std::min(undo_seconds, u);
    }
    std::printf("op=%s n=%d seconds=%.6f undo_seconds=%.6f selected=%d peak_rss_kb=%ld%s\n", op, cell->CountObjects(),
                seconds, undo_seconds, selected, PeakRssKb(), ok ? "" : " FAILED");
    std::fflush(stdout);
  }
};

// `n` labels and `n` two-point paths beside the big cell's shapes, on the first layer.
void AddLabelsAndPaths(CCell* cell, int n) {
  for (int i = 0; i < n; ++i) {
    const int32_t x = (i % 1000) * 4000, y = -200000 - (i / 1000) * 4000;
    auto* label = new CText();
    label->SetKind(kKindText);
    label->SetOrigin(Point{x, y});
    label->SetText("N");
    label->RecalcBox();
    cell->AddObject(label, 1);
    auto* path = new CPath();
    path->SetKind(kKindPath);
    path->SetWidth(200);
    path->SetCentre({Point{x, y - 1500}, Point{x + 3000, y - 1500}});
    path->Rebuild();
    cell->AddObject(path, 1);
  }
}


// The big cell's rectangles, polygons and labels on layer 1 and its paths on layer 2 as one GDSII
// structure, for KLayout's side of the commands case.
bool WriteCellGds(const CCell& cell, const std::string& path) {
  namespace g = formats::gdsii;
  CFileSink sink(path);
  g::CGdsWriter w(&sink);
  w.Int16(g::kHeader, 600);
  const g::DateSet d{2026, 1, 1, 0, 0, 0};
  w.Dates(g::kBgnLib, d, d);
  w.String(g::kLibName, "EDIT");
  const double units[2] = {0.001, 1e-9};
  w.Real8(g::kUnits, units, 2);
  w.Dates(g::kBgnStr, d, d);
  w.String(g::kStrName, "TOP");
  std::vector<int32_t> xy;
  for (const CObj* o : cell.Objects()) {
    if (!o) continue;
    xy.clear();
    const int kind = o->GetKind();
    if (kind == kKindBox) {
      const Rect& r = o->GetBox();
      xy = {r.left, r.bottom, r.right, r.bottom, r.right, r.top, r.left, r.top, r.left, r.bottom};
    } else if (kind == kKindBoundary) {
      const auto& p = static_cast<const CBoundary&>(*o);
      for (int i = 0; i < p.GetVertexCount(); ++i) xy.insert(xy.end(), {p.GetVertices()[i].x, p.GetVertices()[i].y});
    } else if (kind == kKindPath) {
      for (const Point& p : static_cast<const CPath&>(*o).GetCentre()) xy.insert(xy.end(), {p.x, p.y});
      w.NoData(g::kPath);
      w.Int16(g::kLayer, 2);
      w.Int16(g::kDatatype, 0);
      w.Int32(g::kWidth, static_cast<const CPath&>(*o).GetWidth());
      w.Points(xy.data(), xy.size() / 2);
      w.NoData(g::kEndEl);
      continue;
    } else if (kind == kKindText) {
      const Point at = static_cast<const CText&>(*o).GetOrigin();
      w.NoData(g::kText);
      w.Int16(g::kLayer, 1);
      w.Int16(g::kTextType, 0);
      const int32_t p[2] = {at.x, at.y};
      w.Points(p, 1);
      w.String(g::kString, static_cast<const CText&>(*o).GetText());
      w.NoData(g::kEndEl);
      continue;
    } else {
      continue;
    }
    w.NoData(g::kBoundary);
    w.Int16(g::kLayer, 1);
    w.Int16(g::kDatatype, 0);
    w.Points(xy.data(), xy.size() / 2);
    w.NoData(g::kEndEl);
  }
  w.NoData(g::kEndStr);
  w.NoData(g::kEndLib);
  w.PadToBlock();
  return w.Flush();
}

// KLayout's counterparts of the commands on the same shapes, timed inside KLayout (engine=klayout).
void KlayoutCommands(const CCell& cell, const std::string& folder, const Rect& quarter) {
  if (!platform::FileExists("/usr/bin/klayout")) {
    std::printf("op=commands engine=klayout not installed\n");
    return;
  }
  const std::string gds = folder + "/edit.gds";
  if (!WriteCellGds(cell, gds)) return;
  const std::string window = std::to_string(quarter.left) + "," + std::to_string(quarter.bottom) + "," +
                             std::to_string(quarter.right) + "," + std::to_string(quarter.top);
  const box_bench::ChildRun k = box_bench::RunChild(
      "/usr/bin/klayout", {"-b", "-r", KLAYOUT_EDIT_COMMANDS_SCRIPT, "-rd", "inp=" + gds, "-rd", "window=" + window},
      folder + "/klayout_commands.log");
  for (size_t at = k.output.find("op="); at != std::string::npos; at = k.output.find("op=", at + 1))
    std::printf("engine=klayout op=%s seconds=%s count=%s\n", box_bench::Value(k.output, "op", at).c_str(),
                box_bench::Value(k.output, "seconds", at).c_str(), box_bench::Value(k.output, "count", at).c_str());
  if (k.status != 0) std::fprintf(stderr, "klayout failed:\n%s", k.output.c_str());
  std::fflush(stdout);
}

void Commands(CHeadlessHost& host, const std::string& folder, bool tenth, int repeat, const std::string& ops) {
  CommandBench b{&host, host.Document(), host.Document()->GetEditCell()};
  b.repeat = repeat;
  b.ops = ops;
  AddLabelsAndPaths(b.cell, tenth ? 10000 : 100000);
  const Rect box = b.cell->GetBox();
  auto um = [](int64_t v) { return std::to_string(double(v) * 0.001); };
  const std::string quarter = "SelectWindow " + um(box.left) + "," + um(box.bottom) + " " +
                              um((int64_t(box.left) + box.right) / 2) + "," + um((int64_t(box.bottom) + box.top) / 2);
  auto deselect = [&] { b.doc->DeselectAllObjects(0); };
  auto all = [&] { b.Run("SelectAll"); };
  auto labels = [&] { deselect(); b.Run("EnhancedSelect label"); };
  auto paths = [&] { deselect(); b.Run("EnhancedSelect path"); };

  b.Case("SelectAll", deselect, "SelectAll");
  b.Case("DeselectAll", all, "DeselectAll");
  b.Case("ReverseSelect", deselect, "ReverseSelect");
  host.SetValue("SIncludeAll", "1");
  b.Case("SelectWindow_includeall", deselect, quarter);
  host.SetValue("SIncludeAll", "0");
  b.Case("SelectWindow_touching", deselect, quarter);
  b.Case("EnhancedSelect_width1", deselect, "EnhancedSelect rectangle width 1");
  // The model is a box of the commonest size (the command fails when no other object is like it),
  // selected directly: a document without a view selects nothing by id.
  CObj* model = nullptr;
  {
    std::map<std::pair<int64_t, int64_t>, std::pair<int, CObj*>> sizes;
    int best = 0;
    for (CObj* o : b.cell->Objects()) {
      if (!o || o->GetKind() != kKindBox) continue;
      const Rect r = o->GetBox();
      auto& [count, first] = sizes[{int64_t(r.right) - r.left, int64_t(r.top) - r.bottom}];
      if (!first) first = o;
      if (++count > best) best = count, model = first;
    }
  }
  b.Case("SelectSameObject", [&] {
    deselect();
    model->SetSelected(1);
    b.cell->Selection().Add(model);
  }, "SelectSameObject");
  // The boxes of a hundredth of the cell (about 10^4) spread to a pitch of their own.
  const std::string hundredth = "SelectWindow " + um(box.left) + "," + um(box.bottom) + " " +
                                um(box.left + (int64_t(box.right) - box.left) / 10) + "," +
                                um(box.bottom + (int64_t(box.top) - box.bottom) / 10);
  b.Case("PatternChange", [&] { deselect(); b.Run(hundredth); }, "PatternChange V C 10 30");
  b.Case("MoveLabels", labels, "Move 1,1");
  b.Case("MoveToXLabels", labels, "MoveToX 0");
  b.Case("FitOnGrid", all, "FitOnGrid");
  b.Case("AttributesDatatype", all, "at $$ 3 $$ $$ $$ $$ $$ $$ $$ $$ $$ $$ $$ $$ $$ $$ $$ $$ 0");
  b.Case("Delete", all, "Delete");
  b.Case("FlattenPath", paths, "FlattenPath");
  // Copy 100,000 labels and paste them at a point: the paste is undone, the copy changes nothing.
  b.Case("Copy", labels, "CopyClipboard", false);
  b.Case("Paste", nullptr, "PasteClipboard 5000,5000");
  if (ops.empty())
    KlayoutCommands(*b.cell, folder,
                    Rect{box.left, box.bottom, int32_t((int64_t(box.left) + box.right) / 2), int32_t((int64_t(box.bottom) + box.top) / 2)});
  // SelectOverlap looks at every object of the cell (and, as it forces SIncludeAll, takes the objects
  // lying wholly inside another): on a cell of its own of 10^5 boxes, every third holding a small one.
  if (!b.Wanted("SelectOverlap")) return;
  Empty(b.doc, b.cell);
  for (int i = 0; i < 100000; ++i) {
    const int32_t x = (i % 300) * 3000, y = (i / 300) * 3000;
    if (i % 3 == 2)
      b.cell->AddObject(NewBox(Rect{x - 2500, y + 500, x - 1500, y + 1500}), 1);
    else
      b.cell->AddObject(NewBox(Rect{x, y, x + 2000 + (i % 3) * 300, y + 2000}), 1);
  }
  b.Case("SelectOverlap", deselect, "SelectOverlap");
}

// KLayout's flatten of the same hierarchy, timed inside KLayout.
void KlayoutFlatten(const std::string& folder) {
  if (!platform::FileExists("/usr/bin/klayout")) {
    std::printf("case=flatten engine=klayout not installed\n");
    return;
  }
  const box_bench::ChildRun k = box_bench::RunChild("/usr/bin/klayout", {"-b", "-r", KLAYOUT_FLATTEN_SCRIPT}, folder + "/klayout.log");
  const size_t at = k.output.find("case=flatten");
  if (k.status != 0 || at == std::string::npos) {
    std::fprintf(stderr, "klayout failed:\n%s", k.output.c_str());
    return;
  }
  std::printf("%s", k.output.substr(at, k.output.find('\n', at) + 1 - at).c_str());
  std::fflush(stdout);
}

}  // namespace

// A macro of n Rectangle lines run as one undo step, then one Undo; the cell is empty again after it.
void Macro(CCellDoc* doc, CCell* cell, const std::string& folder, int n) {
  Empty(doc, cell);
  std::string text;
  for (int i = 0; i < n; ++i)
    text += "Rectangle metal1 " + std::to_string((i % 1000) * 3) + "," + std::to_string((i / 1000) * 3) + " @2,@2\n";
  const std::string path = platform::JoinPath(folder, "bench.mcr");
  platform::WriteWholeFile(path, text);
  int ok = 0, undone = 0;
  const double run = Time([&] { ok = RunMacro(doc, path); });
  const int made = cell->CountObjects();
  const double undo = Time([&] { undone = doc->Undo(); });
  const bool right = ok && made == n && undone && cell->CountObjects() == 0;
  std::printf("case=macro n=%d seconds=%.3f undo_seconds=%.3f objects=%d peak_rss_kb=%ld%s\n", n, run, undo, made,
              PeakRssKb(), right ? "" : " FAILED");
  std::fflush(stdout);
}

// MakeMacro of n selected boxes in the three sort modes, the selection made layer by layer.
void MakeMacroCase(CCellDoc* doc, CCell* cell, const std::string& folder, int n) {
  Empty(doc, cell);
  for (int i = 0; i < n; ++i)
    cell->AddObject(NewBox(Rect{(i % 1000) * 3000, (i / 1000) * 3000, (i % 1000) * 3000 + 2000, (i / 1000) * 3000 + 2000},
                           i * 4 / n),
                    1);
  SelectAllObjects(cell);
  for (int mode = 0; mode < 3; ++mode) {
    const std::string path = platform::JoinPath(folder, "bench_" + std::to_string(mode) + ".mcr");
    int ok = 0;
    const double run = Time([&] { ok = MakeMacro(doc, path, mode); });
    std::printf("case=makemacro n=%d sort=%d seconds=%.3f bytes=%lld peak_rss_kb=%ld%s\n", n, mode, run,
                static_cast<long long>(std::filesystem::file_size(path)), PeakRssKb(), ok ? "" : " FAILED");
  }
  std::fflush(stdout);
}

int main(int argc, char** argv) {
  std::string folder, ops, cases = "commands,modify,stretch,measure,diamond,flatten,macro,makemacro";
  bool tenth = false;
  int repeat = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--cases" && i + 1 < argc) {
      cases = argv[++i];
    } else if (arg == "--ops" && i + 1 < argc) {
      ops = argv[++i];
    } else if (arg == "--tenth") {
      tenth = true;
    } else if (arg == "--repeat" && i + 1 < argc) {
      repeat = std::max(1, std::atoi(argv[++i]));
    } else if (!arg.empty() && arg[0] != '-' && folder.empty()) {
      folder = arg;
    } else {
      std::fprintf(stderr, "usage: edit_bench [--cases commands,modify,stretch,measure,diamond,flatten,macro,makemacro] [--tenth] [--repeat K] [--ops name,...] [folder]\n");
      return 2;
    }
  }
  const bool own_folder = folder.empty();
  if (own_folder)
    folder = platform::JoinPath(std::filesystem::temp_directory_path().string(), "edit_bench." + std::to_string(::getpid()));
  const auto wanted = [&](const char* name) { return ("," + cases + ",").find(std::string(",") + name + ",") != std::string::npos; };
  BenchProject project;
  BenchProjectShape shape;
  shape.boxes /= 10, shape.polygons /= 10;
  if (!(tenth ? WriteBenchProject(folder, shape, &project) : WriteBenchProject(folder, &project))) {
    std::fprintf(stderr, "edit_bench: cannot write the bench project into '%s'\n", folder.c_str());
    return 1;
  }
  platform::ScopedLogReceiver quiet([](int level, std::string_view text) {
    if (level == platform::kLogError) std::fwrite(text.data(), 1, text.size(), stderr);
  });
  CHeadlessHost host;
  host.SetValue("SDisableJournaling", "1");
  host.SetValue("SUndoHistory", "20");
  if (!host.OpenProject(project.project) || !host.OpenCell(project.cell_name)) return 1;
  // The commands run on the big cell as it was opened; the other cases empty it first.
  if (wanted("commands")) Commands(host, folder, tenth, repeat, ops);
  CCellDoc* doc = host.Document();
  CCell* cell = doc->GetEditCell();
  if (wanted("modify")) {
    Modify(host, doc, cell, 100000);
    Modify(host, doc, cell, 1000000);
  }
  if (wanted("stretch")) Stretch(doc, cell);
  if (wanted("measure")) Measure(doc, cell);
  if (wanted("diamond")) Diamond(host.GetProject());
  if (wanted("flatten")) {
    Flatten(host, doc, cell, false);
    Flatten(host, doc, cell, true);
    KlayoutFlatten(folder);
  }
  if (wanted("macro")) {
    Macro(doc, cell, folder, 10000);
    Macro(doc, cell, folder, 100000);
  }
  if (wanted("makemacro")) {
    MakeMacroCase(doc, cell, folder, 100000);
    MakeMacroCase(doc, cell, folder, 1000000);
  }
  std::error_code ignored;
  if (own_folder) std::filesystem::remove_all(folder, ignored);
  return 0;
}
