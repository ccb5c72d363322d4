// Writes the demo project into the folder given on the command line: a technology, three cells holding
// every object kind the database stores (a pin among them), an instance and an array, and the project
// file. Everything is written through the database itself. Usage: demo_generate <folder>

#include <cstdio>
#include <string>
#include <string_view>

#include "editor/commands/headless/tech_layer_names.h"
#include "editor/database/boundary.h"
#include "editor/database/box.h"
#include "editor/database/cell.h"
#include "editor/database/circle.h"
#include "editor/database/ellipse.h"
#include "editor/database/instance.h"
#include "editor/database/label.h"
#include "editor/database/path.h"
#include "editor/database/pin.h"
#include "editor/database/project.h"
#include "editor/technology/tech_file.h"
#include "editor/verification/xsection/process_definition.h"
#include "platform/base/atomic_write.h"
#include "platform/base/files.h"
#include "platform/base/log.h"
#include "platform/base/paths.h"

namespace {

CCell* NewCell(CProject* project, const std::string& name) {
  auto* cell = new CCell();
  cell->SetName(name);
  cell->SetProject(project);
  project->AddCell(cell);
  cell->SetFolder(cell->MakeFolderName());
  platform::CreateFolders(cell->GetFolderPath());
  cell->SetFlags(kCellLoaded);
  return cell;
}

CObj* Box(int layer, const Rect& r) {
  auto* b = new CBox(r);
  b->SetLayer(uint8_t(layer));
  return b;
}

CObj* Polygon(int layer, std::initializer_list<Point> pts) {
  auto* p = new CBoundary();
  p->SetKind(kKindBoundary);
  p->SetLayer(uint8_t(layer));
  p->SetVertices(pts.begin(), int(pts.size()));
  return p;
}

CObj* Path(int layer, std::vector<Point> centre, int32_t width) {
  auto* p = new CPath();
  p->SetKind(kKindPath);
  p->SetLayer(uint8_t(layer));
  p->SetCentre(std::move(centre));
  p->SetWidth(width);
  p->Rebuild();
  return p;
}

CObj* Label(int layer, const Point& at, const char* text) {
  auto* t = new CText();
  t->SetKind(kKindText);
  t->SetLayer(uint8_t(layer));
  t->SetOrigin(at);
  CTransform placement;
  placement.Set(0, 1, 1, at.x, at.y);
  t->SetPlacement(&placement);
  t->SetText(text);
  t->RecalcBox();
  return t;
}

CObj* Circle(int layer, Point centre, int32_t inner, int32_t outer, double start, double end) {
  auto* c = new CCircle();
  c->SetKind(kKindCircle);
  c->SetLayer(uint8_t(layer));
  // Circle and ellipse parameters are given in micrometres.
  c->BuildFromParameters(centre.x * 0.001, centre.y * 0.001, inner * 0.001, outer * 0.001, start, end, 32);
  return c;
}

CObj* Ellipse(int layer, Point centre, int32_t a, int32_t b, double rotation) {
  auto* e = new CEllipse();
  e->SetKind(kKindEllipse);
  e->SetLayer(uint8_t(layer));
  e->Polygonise(centre.x * 0.001, centre.y * 0.001, a * 0.001, b * 0.001, rotation, 48);
  return e;
}

CObj* Place(const char* cell, int32_t x, int32_t y, double angle, int columns = 1, int rows = 1,
            int32_t dx = 0, int32_t dy = 0) {
  auto* i = new CInstance();
  i->SetKind(kKindInstance);
  i->SetCellName(cell);
  auto* t = new CTransform();
  t->Set(angle, 1, 1, x, y);
  i->SetTransform(t);
  i->SetColumns(columns);
  i->SetRows(rows);
  i->SetColumnSpacing(dx);
  i->SetRowSpacing(dy);
  i->RecalcBox();
  return i;
}

CObj* Pin(int layer, const Rect& r, const char* name, uint8_t direction, uint8_t access) {
  auto* p = new CPin();
  p->SetKind(kKindBoundary);
  p->SetLayer(uint8_t(layer));
  const Point pts[4] = {{r.left, r.bottom}, {r.right, r.bottom}, {r.right, r.top}, {r.left, r.top}};
  p->SetVertices(pts, 4);
  p->SetName(name);
  p->direction = direction;
  p->access = access;
  return p;
}

// The demo's fill patterns: four bitmaps and a crosshatch that the Crosses plug-in draws when hatches are
// shown (its bitmap stands in otherwise).
constexpr char kDemoStipples[] =
    "dots\tffff0000\tffff0000\tffff4444\tffff0000\tffff0000\tffff0000\tffff4444\tffff0000\tffff0000\tffff0000\t"
    "ffff4444\tffff0000\tffff0000\tffff0000\tffff4444\tffff0000\tHollow\n"
    "slash\tffff8888\tffff1111\tffff2222\tffff4444\tffff8888\tffff1111\tffff2222\tffff4444\tffff8888\tffff1111\t"
    "ffff2222\tffff4444\tffff8888\tffff1111\tffff2222\tffff4444\tHollow\n"
    "backslash\tffff8888\tffff4444\tffff2222\tffff1111\tffff8888\tffff4444\tffff2222\tffff1111\tffff8888\t"
    "ffff4444\tffff2222\tffff1111\tffff8888\tffff4444\tffff2222\tffff1111\tHollow\n"
    "crosshatch\tffff8181\tffff4242\tffff2424\tffff1818\tffff1818\tffff2424\tffff4242\tffff8181\tffff8181\t"
    "ffff4242\tffff2424\tffff1818\tffff1818\tffff2424\tffff4242\tffff8181\tCrosses\n";

// Colours, fills and stacking of the demo's layers, the top-most last.
bool StyleDemoLayers(CTechFile& tech, const std::string& folder) {
  if (!platform::AtomicWriteFile(platform::JoinPath(folder, "stipple.lst"), kDemoStipples)) return false;
  if (!tech.ReadPatternFile(platform::JoinPath(folder, "stipple.lst").c_str())) return false;
  tech.SetStippleFile("stipple.lst");
  struct Style {
    const char* layer;
    RGBValue colour;
    const char* fill;
    int priority;
  } styles[] = {{"diff", {0, 200, 0}, "dots", 1},        {"poly", {230, 40, 40}, "slash", 2},
                {"metal1", {60, 120, 255}, "backslash", 3}, {"metal2", {230, 200, 0}, "crosshatch", 4},
                {"contact", {255, 255, 255}, "solid", 5}};
  for (const Style& s : styles) {
    tech.SetLayerColor(s.layer, s.colour);
    tech.SetLayerLineColor(s.layer, s.colour);
    tech.SetLayerFillStyle(s.layer, s.fill);
    tech.SetLayerPriority(s.layer, s.priority);
  }
  // A dark background wants light foreground and text colours, or the Layer pane's names and the
  // highlight frame vanish into it.
  tech.SetSysColor("background", {0, 0, 0});
  tech.SetSysColor("foreground", {255, 255, 255});
  tech.SetSysColor("text", {255, 255, 255});
  tech.SetSysColor("grid", {128, 128, 128});
  tech.SetSysColor("cellbound", {0, 220, 220});
  return true;
}

// A process for the cross-section viewer over the demo's layers: the substrate, a diffusion through
// "diff", oxide, poly patterned by an etch where there is no poly, CVD, contact holes, metal1 and
// metal2 patterned the same way with CVD between them.
bool WriteDemoProcess(const std::string& folder, CTechFile& tech) {
  struct Row {
    const char* layer;
    int32_t op;
    const char* mask;
    float depth, angle;
  } rows[] = {
      {"substrate", kProcessDeposit, "/", 2.0f, 0},  {"diff", kProcessImplant, "diff", 0.3f, 90},
      {"oxidation", kProcessDeposit, "/", 0.1f, 0},  {"poly", kProcessDeposit, "/", 0.2f, 0},
      {"poly", kProcessEtch, "Notpoly", 0.2f, 90},   {"CVD", kProcessDeposit, "/", 0.4f, 0},
      {"CVD", kProcessEtch, "contact", 0.5f, 80},    {"metal1", kProcessDeposit, "/", 0.3f, 0},
      {"metal1", kProcessEtch, "Notmetal1", 0.3f, 90}, {"CVD", kProcessDeposit, "/", 0.3f, 0},
      {"metal2", kProcessDeposit, "/", 0.3f, 0},     {"metal2", kProcessEtch, "Notmetal2", 0.3f, 90},
  };
  CProcessDefinition def;
  for (const Row& r : rows) {
    auto step = std::make_unique<ProcessStep>();
    step->number = int32_t(def.Steps().size()) + 1;
    step->layer = r.layer;
    step->operation = r.op;
    step->mask = r.mask;
    step->depth = r.depth;
    step->angle = r.angle;
    def.Steps().push_back(std::move(step));
  }
  const LayerLookup is_layer = [&tech](std::string_view name) { return tech.SearchLayer(std::string(name)) >= 0; };
  if (def.WriteProcessDefinition(platform::JoinPath(folder, "demo.csp"), is_layer)) return true;
  std::fprintf(stderr, "demo_generate: cannot write demo.csp: %s\n", def.Message().c_str());
  return false;
}

// A small deck in the suite's own rule language for the demo's layers.
bool WriteDemoRules(const std::string& path) {
  static const char kDeck[] =
      "; Design rules of the demo project (dimensions in micrometres).\n"
      "*DESCRIPTION\n"
      "CHECK-MODE = FLAT\n"
      "$ M1MIN = 0.3\n"
      "*END\n"
      "*OPERATION\n"
      "AND METAL1 CONTACT M1CONTACT OUTPUT M1CON 20\n"
      "WIDTH METAL1 LT $M1MIN \"METAL1 NARROWER THAN 0.3\"\n"
      "EXT METAL1 LT $M1MIN \"METAL1 SPACING BELOW 0.3\"\n"
      "WIDTH METAL2 LT 0.4 \"METAL2 NARROWER THAN 0.4\"\n"
      "WIDTH POLY LT 0.2 \"POLY NARROWER THAN 0.2\"\n"
      "ENC CONTACT METAL1 LT 0.1 \"METAL1 ENCLOSURE OF CONTACT BELOW 0.1\"\n"
      "*END\n";
  return platform::WriteWholeFile(path, kDeck);
}

// The demo deck's five checks in the real-time rule language, for the editor's check while drawing.
bool WriteDemoRealTimeRules(const std::string& path) {
  static const char kDeck[] =
      "; Real-time design rules of the demo project (dimensions in micrometres).\n"
      "*OPERATION\n"
      "WIDTH METAL1 LT 0.3 \"METAL1 NARROWER THAN 0.3\"\n"
      "EXT METAL1 LT 0.3 \"METAL1 SPACING BELOW 0.3\"\n"
      "WIDTH METAL2 LT 0.4 \"METAL2 NARROWER THAN 0.4\"\n"
      "WIDTH POLY LT 0.2 \"POLY NARROWER THAN 0.2\"\n"
      "ENC CONTACT METAL1 LT 0.1 \"METAL1 ENCLOSURE OF CONTACT BELOW 0.1\"\n"
      "*END\n";
  return platform::WriteWholeFile(path, kDeck);
}

// The extraction deck of the demo: nets of metal 1, poly and the diffusion through the contacts, and a
// transistor wherever poly crosses the diffusion.
bool WriteDemoExtractionRules(const std::string& path) {
  static const char kDeck[] =
      "; Extraction of the demo project: nets of metal1, poly and diffusion through the contacts.\n"
      "*DESCRIPTION\n"
      "CHECK-MODE = FLAT\n"
      "MODEL = MOS[N], NMOS\n"
      "*INPUT-LAYER\n"
      "CONNECT-LAYER = METAL1 POLY SD\n"
      "TEXT-LAYER = METAL1\n"
      "ATTACH METAL1 TO METAL1\n"
      "*OPERATION\n"
      "AND POLY DIFF GATE\n"
      "NOT DIFF POLY SD\n"
      "AND CONTACT POLY POC\n"
      "AND CONTACT SD SDC\n"
      "CONNECT METAL1 POLY BY POC\n"
      "CONNECT METAL1 SD BY SDC\n"
      "ELEMENT MOS[N] GATE POLY SD\n"
      "*END\n";
  return platform::WriteWholeFile(path, kDeck);
}

bool Save(CCell* cell) {
  int result = cell->Save();
  if (result != kSaveOk) std::fprintf(stderr, "demo_generate: saving cell %s failed (%d)\n", cell->GetName().c_str(), result);
  return result == kSaveOk;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: demo_generate <folder>\n");
    return 2;
  }
  const std::string folder = argv[1];
  if (!platform::CreateFolders(folder)) return 1;
  // The technology's own progress lines ("Read pattern file ...", "Current technology ... updated") are
  // the editor's; a build step reports only what went wrong.
  platform::ScopedLogReceiver quiet([](int level, std::string_view text) {
    if (level == platform::kLogError) std::fprintf(stderr, "%.*s", int(text.size()), text.data());
  });

  CTechFile tech("");
  for (const char* name : {"metal1", "metal2", "poly", "diff", "contact"}) tech.InsertLayerDef(name);
  tech.SetDrcRuleFile("demo.rul");
  if (!StyleDemoLayers(tech, folder)) {
    std::fprintf(stderr, "demo_generate: cannot write the layer styles\n");
    return 1;
  }
  if (!WriteDemoRules(platform::JoinPath(folder, "demo.rul")) ||
      !WriteDemoRealTimeRules(platform::JoinPath(folder, "demo_rt.rul")) ||
      !WriteDemoExtractionRules(platform::JoinPath(folder, "demo_extract.rul")) ||
      // Mark Net's connection rules beside the project file.
      !platform::WriteWholeFile(platform::JoinPath(folder, "demo.con"), "metal1\tpoly\tcontact\n")) {
    std::fprintf(stderr, "demo_generate: cannot write the rule deck\n");
    return 1;
  }
  if (!tech.WriteTech(platform::JoinPath(folder, "demo.tec"))) {
    std::fprintf(stderr, "demo_generate: cannot write the technology\n");
    return 1;
  }
  CTechLayerNames layers(&tech);
  auto* project = new CProject();
  project->SetFilePath(platform::JoinPath(folder, "demo.prj"));
  project->SetLibraryNumber(0);
  project->SetTechFilePath("demo.tec");
  project->SetLayerNames(&layers);
  SetCurrentProject(project);

  // Remove what an earlier run left, so the folder names stay the first free ones.
  for (const char* name : {"via._00", "row._00", "top._00"})
    platform::RemoveFolderTree(folder, platform::JoinPath(folder, name));

  CCell* via = NewCell(project, "via");
  via->AddObject(Box(4, {0, 0, 1000, 1000}), 1);
  via->AddObject(Box(0, {-500, -500, 1500, 1500}), 1);
  via->AddObject(Polygon(1, {{-400, -400}, {1400, -400}, {500, 1600}, {-400, -400}}), 1);
  via->AddObject(Circle(4, {500, 500}, 0, 300, 0, 0), 1);

  CCell* row = NewCell(project, "row");
  row->AddObject(Place("via", 0, 0, 0, 4, 1, 3000, 0), 1);
  row->AddObject(Path(0, {{-1000, 500}, {11000, 500}, {11000, 4000}}, 400), 1);
  row->AddObject(Label(0, {0, -2000}, "row of vias"), 1);
  row->AddObject(Pin(0, {10500, 3500, 11500, 4500}, "out", CPin::kOutput, CPin::kRight | CPin::kTop), 1);

  CCell* top = NewCell(project, "top");
  top->AddObject(Place("row", 0, 0, 0, 1, 3, 0, 8000), 1);
  top->AddObject(Place("via", 20000, 5000, 90), 1);
  top->AddObject(Box(2, {-2000, -3000, 24000, -2500}), 1);
  top->AddObject(Polygon(3, {{-3000, -4000}, {26000, -4000}, {26000, 22000}, {-3000, -4000}}), 1);
  top->AddObject(Path(1, {{-2000, 20000}, {22000, 20000}}, 600), 1);
  top->AddObject(Label(1, {0, 24000}, "demo top\ncell"), 1);
  top->AddObject(Circle(2, {22000, 15000}, 500, 1500, 0, 270), 1);
  top->AddObject(Ellipse(3, {14000, 15000}, 2500, 1000, 30), 1);

  bool ok = Save(via) && Save(row) && Save(top) && project->SaveProjectFile() && WriteDemoProcess(folder, tech);
  SetCurrentProject(nullptr);
  delete project;
  if (ok) std::printf("demo project written to %s\n", platform::JoinPath(folder, "demo.prj").c_str());
  return ok ? 0 : 1;
}
