// Small CMOS layouts on the 1 um grid for the connectivity and extraction tests and benches, each as a
// GDSII stream and as a project of the suite: an inverter, a two-input NAND gate (nand2), a ring of eleven
// inverters drawn in one cell (ring11) and the same ring built from eleven placements of one inverter cell
// (ring11h, the inverter inv_h with its in, out, vdd and gnd drawn to its bounding box), and with --array
// COLS ROWS an array of
// inverters flat (invarray) and as one array placement (invarray_h). Also the technology (the default
// one with the scmos mask layers, GDSII datatype 1) and the connectivity decks nets.rul and scmos.rul.
// With --labels the flat array's inputs carry their own names and its rails vdd and gnd.
// Usage: scmos_generate OUTDIR [--array COLS ROWS [--labels]]

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "formats/big_endian.h"
#include "formats/cell_file_codec.h"
#include "formats/gdsii_stream.h"
#include "platform/base/atomic_write.h"
#include "platform/base/files.h"
#include "platform/base/install.h"

namespace {

namespace cf = formats::cell_file;
namespace g = formats::gdsii;

constexpr int kUnit = 1000;  // database units per micrometre

struct LayerName {
  const char* name;
  int gds;
};
constexpr LayerName kLayers[] = {{"CWP", 41}, {"CWN", 42}, {"CAA", 43}, {"CSP", 44}, {"CSN", 45}, {"CPG", 46},
                                 {"CCP", 47}, {"CCA", 48}, {"CMF", 49}, {"CVA", 50}, {"CMS", 51}};
enum Layer { CWP, CWN, CAA, CSP, CSN, CPG, CCP, CCA, CMF, CVA, CMS, kLayerCount };

struct Rect {
  int layer, l, b, r, t;  // micrometres
};
struct Text {
  int layer, x, y;
  std::string text;
};
struct Placement {
  std::string cell;
  int x, y;
  int columns = 0, rows = 0, dx = 0, dy = 0;  // an array when columns > 0
};
struct Cell {
  std::string name;
  std::vector<Rect> rects;
  std::vector<Text> texts;
  std::vector<Placement> placements;
};

// The inverter is 16 um wide and 40 um high: gnd rail and p-well below, vdd rail and n-well above, one
// vertical gate, in on metal from the left side through a poly contact, out on metal to the right side,
// so that inverters side by side chain and share their rails and wells.
constexpr int kPitch = 16;
constexpr int kHeight = 40;

void AddInverterDevices(Cell* c, int x, int y) {
  const auto add = [&](int layer, int l, int b, int r, int t) { c->rects.push_back({layer, x + l, y + b, x + r, y + t}); };
  add(CAA, 3, 8, 13, 14);  // n transistor
  add(CSN, 1, 6, 15, 16);
  add(CAA, 3, 26, 13, 32);  // p transistor
  add(CSP, 1, 24, 15, 34);
  add(CAA, 11, 0, 15, 4);  // p-well tap under gnd
  add(CSP, 11, 0, 15, 4);
  add(CCA, 12, 1, 14, 3);
  add(CAA, 11, 36, 15, 40);  // n-well tap under vdd
  add(CSN, 11, 36, 15, 40);
  add(CCA, 12, 37, 14, 39);
  add(CPG, 7, 6, 9, 34);  // the gate, 2 um beyond both diffusions
  add(CPG, 2, 18, 9, 22);
  add(CCP, 3, 19, 5, 21);
  add(CCA, 4, 10, 6, 12);  // n source and drain
  add(CCA, 10, 10, 12, 12);
  add(CCA, 4, 28, 6, 30);  // p source and drain
  add(CCA, 10, 28, 12, 30);
  add(CMF, 3, 0, 7, 13);   // n source to gnd
  add(CMF, 3, 27, 7, 40);  // p source to vdd
  add(CMF, 9, 9, 13, 31);  // out
  add(CMF, 9, 18, 16, 22);
  add(CMF, 0, 18, 6, 22);  // in
}

void AddRailsAndWells(Cell* c, int x, int y, int width) {
  c->rects.push_back({CMF, x, y, x + width, y + 4});
  c->rects.push_back({CMF, x, y + 36, x + width, y + 40});
  c->rects.push_back({CWP, x, y, x + width, y + 19});
  c->rects.push_back({CWN, x, y + 21, x + width, y + 40});
}

Cell Inverter(const std::string& name) {
  Cell c{name, {}, {}, {}};
  AddInverterDevices(&c, 0, 0);
  AddRailsAndWells(&c, 0, 0, kPitch);
  c.texts = {{CMF, 1, 20, "in"}, {CMF, 15, 20, "out"}, {CMF, 2, 38, "vdd"}, {CMF, 2, 2, "gnd"}};
  return c;
}

// The two-input NAND gate, 24 um wide with the inverter's rails and wells: gates a (left) and b (right)
// in series on the n side, whose middle diffusion is the internal node, and side by side on the p side,
// whose middle diffusion is the output and whose outer ones go to vdd.
Cell Nand2() {
  Cell c{"nand2", {}, {}, {}};
  const auto add = [&](int layer, int l, int b, int r, int t) { c.rects.push_back({layer, l, b, r, t}); };
  add(CAA, 3, 8, 21, 14);  // n transistors
  add(CSN, 1, 6, 23, 16);
  add(CAA, 3, 26, 21, 32);  // p transistors
  add(CSP, 1, 24, 23, 34);
  add(CAA, 19, 0, 23, 4);  // p-well tap under gnd
  add(CSP, 19, 0, 23, 4);
  add(CCA, 20, 1, 22, 3);
  add(CAA, 19, 36, 23, 40);  // n-well tap under vdd
  add(CSN, 19, 36, 23, 40);
  add(CCA, 20, 37, 22, 39);
  add(CPG, 7, 6, 9, 34);  // gate a with its contact on the left
  add(CPG, 2, 18, 9, 22);
  add(CCP, 3, 19, 5, 21);
  add(CMF, 0, 18, 6, 22);
  add(CPG, 15, 6, 17, 34);  // gate b with its contact on the right
  add(CPG, 15, 18, 22, 22);
  add(CCP, 19, 19, 21, 21);
  add(CMF, 18, 18, 24, 22);
  add(CCA, 4, 10, 6, 12);  // n: source to gnd, drain to out
  add(CCA, 18, 10, 20, 12);
  add(CCA, 4, 28, 6, 30);  // p: both outer diffusions to vdd, the middle one to out
  add(CCA, 11, 28, 13, 30);
  add(CCA, 18, 28, 20, 30);
  add(CMF, 3, 0, 7, 13);
  add(CMF, 3, 27, 7, 40);
  add(CMF, 17, 27, 21, 40);
  add(CMF, 10, 9, 21, 13);  // out
  add(CMF, 10, 9, 14, 31);
  AddRailsAndWells(&c, 0, 0, 24);
  c.texts = {{CMF, 1, 20, "a"}, {CMF, 23, 20, "b"}, {CMF, 20, 11, "out"}, {CMF, 2, 38, "vdd"}, {CMF, 2, 2, "gnd"}};
  return c;
}

// The ring's own wiring around eleven inverters at x = 16 k: a pad on every joint with the stage's label
// (S1 to S10), the way back from the last output to the first input on metal 2 (S11), and pads on the
// rails with vdd and gnd.
void AddRingWiring(Cell* c) {
  for (int k = 1; k <= 10; ++k) {
    c->rects.push_back({CMF, kPitch * k - 2, 18, kPitch * k + 2, 22});
    c->texts.push_back({CMF, kPitch * k, 20, "S" + std::to_string(k)});
  }
  const int right = 11 * kPitch;
  c->rects.insert(c->rects.end(), {{CMF, right - 4, 18, right + 4, 22}, {CVA, right, 19, right + 2, 21},
                                   {CMS, right - 1, 18, right + 3, 48}, {CMF, -4, 18, 2, 22}, {CVA, -3, 19, -1, 21},
                                   {CMS, -4, 18, 0, 48}, {CMS, -4, 44, right + 3, 48}, {CMF, -4, 36, 2, 40},
                                   {CMF, -4, 0, 2, 4}});
  c->texts.push_back({CMF, right - 2, 20, "S11"});
  c->texts.push_back({CMF, -2, 38, "vdd"});
  c->texts.push_back({CMF, -2, 2, "gnd"});
}

Cell FlatRing() {
  Cell c{"ring11", {}, {}, {}};
  for (int k = 0; k < 11; ++k) AddInverterDevices(&c, kPitch * k, 0);
  AddRailsAndWells(&c, 0, 0, 11 * kPitch);
  AddRingWiring(&c);
  return c;
}

Cell PlacedRing() {
  Cell c{"ring11h", {}, {}, {}};
  for (int k = 0; k < 11; ++k) c.placements.push_back({"inv_h", kPitch * k, 0});
  AddRingWiring(&c);
  return c;
}

// Rows 48 um apart, so that one row's vdd rail keeps off the next row's gnd rail.
constexpr int kRowPitch = 48;

// With `labels` every inverter's input is labelled with its own name, "in_<column>_<row>" (the inverters
// of a row chain, so the label also names the output before it), and every row's rails vdd and gnd.
Cell FlatArray(int columns, int rows, bool labels) {
  Cell c{"invarray", {}, {}, {}};
  for (int j = 0; j < rows; ++j) {
    for (int i = 0; i < columns; ++i) {
      AddInverterDevices(&c, kPitch * i, kRowPitch * j);
      if (labels) c.texts.push_back({CMF, kPitch * i + 1, kRowPitch * j + 20, "in_" + std::to_string(i) + "_" + std::to_string(j)});
    }
    AddRailsAndWells(&c, 0, kRowPitch * j, kPitch * columns);
    if (labels) {
      c.texts.push_back({CMF, 2, kRowPitch * j + 38, "vdd"});
      c.texts.push_back({CMF, 2, kRowPitch * j + 2, "gnd"});
    }
  }
  return c;
}

Cell PlacedArray(int columns, int rows) {
  Cell c{"invarray_h", {}, {}, {}};
  c.placements.push_back({"inv_h", 0, 0, columns, rows, kPitch, kRowPitch});
  return c;
}

cf::Element Boundary(const Rect& r) {
  cf::Element e;
  e.kind = cf::ElementKind::kBoundary;
  const int l = r.l * kUnit, b = r.b * kUnit, rr = r.r * kUnit, t = r.t * kUnit;
  e.box = {l, b, rr, t};
  e.points = {{l, b}, {rr, b}, {rr, t}, {l, t}, {l, b}};
  e.has_datatype = true;
  e.datatype = 1;
  return e;
}

bool Fail(const std::string& what) {
  std::fprintf(stderr, "scmos_generate: %s\n", what.c_str());
  return false;
}

bool Commit(platform::CAtomicFile* file) { return file->Commit() || Fail(file->Error()); }

// The cells, children after their parents, as one stream with the first cell as its top.
bool WriteGds(const std::string& path, const std::vector<Cell>& cells) {
  platform::CAtomicFile file;
  if (!file.Open(path)) return Fail(file.Error());
  bool ok = true;
  {
    formats::CAtomicFileSink sink(&file);
    g::CGdsWriter w(&sink);
    w.Int16(g::kHeader, 600);
    const g::DateSet d{2026, 1, 1, 0, 0, 0};
    w.Dates(g::kBgnLib, d, d);
    w.String(g::kLibName, cells.front().name);
    const double units[2] = {0.001, 1e-9};
    w.Real8(g::kUnits, units, 2);
    for (auto it = cells.rbegin(); it != cells.rend(); ++it) {
      w.Dates(g::kBgnStr, d, d);
      w.String(g::kStrName, it->name);
      for (const Rect& r : it->rects) {
        const int32_t xy[10] = {r.l * kUnit, r.b * kUnit, r.r * kUnit, r.b * kUnit, r.r * kUnit,
                                r.t * kUnit, r.l * kUnit, r.t * kUnit, r.l * kUnit, r.b * kUnit};
        w.NoData(g::kBoundary);
        w.Int16(g::kLayer, int16_t(kLayers[r.layer].gds));
        w.Int16(g::kDatatype, 1);
        w.Points(xy, 5);
        w.NoData(g::kEndEl);
      }
      for (const Text& t : it->texts) {
        const int32_t xy[2] = {t.x * kUnit, t.y * kUnit};
        w.NoData(g::kText);
        w.Int16(g::kLayer, int16_t(kLayers[t.layer].gds));
        w.Int16(g::kTextType, 1);
        w.Points(xy, 1);
        w.String(g::kString, t.text);
        w.NoData(g::kEndEl);
      }
      for (const Placement& p : it->placements) {
        w.NoData(p.columns ? g::kAref : g::kSref);
        w.String(g::kSname, p.cell);
        if (p.columns) {
          const int16_t cr[2] = {int16_t(p.columns), int16_t(p.rows)};
          w.Int16(g::kColRow, cr, 2);
          const int32_t xy[6] = {p.x * kUnit, p.y * kUnit, (p.x + p.columns * p.dx) * kUnit, p.y * kUnit,
                                 p.x * kUnit, (p.y + p.rows * p.dy) * kUnit};
          w.Points(xy, 3);
        } else {
          const int32_t xy[2] = {p.x * kUnit, p.y * kUnit};
          w.Points(xy, 1);
        }
        w.NoData(g::kEndEl);
      }
      w.NoData(g::kEndStr);
    }
    w.NoData(g::kEndLib);
    w.PadToBlock();
    ok = w.Flush();
    if (!ok) Fail(path + ": " + w.Error());
  }
  return ok && Commit(&file);
}

bool WriteCellFile(const std::string& path, const Cell& c) {
  platform::CAtomicFile file;
  if (!file.Open(path)) return Fail(file.Error());
  formats::CAtomicFileSink sink(&file);
  bool ok = true;
  {
    cf::CCellFileWriter w(&sink, cf::WriteOptions{});
    ok = w.Begin(cf::Box{}, {});
    int32_t id = 0;
    cf::Element e;
    if (ok && !c.placements.empty()) {
      w.BeginSection(cf::kTagInstanceSection);
      for (const Placement& p : c.placements) {
        e.Clear();
        e.kind = p.columns ? cf::ElementKind::kArray : cf::ElementKind::kInstance;
        e.id = ++id;
        e.cell_name = p.cell;
        e.transform.x = p.x * kUnit;
        e.transform.y = p.y * kUnit;
        if (p.columns) {
          e.columns = p.columns;
          e.rows = p.rows;
          e.column_spacing = p.dx * kUnit;
          e.row_spacing = p.dy * kUnit;
        }
        ok = ok && w.WriteElement(e);
      }
      w.EndSection(cf::Box{});
    }
    w.BeginSection(cf::kTagLayerSection);
    for (int layer = 0; layer < kLayerCount && ok; ++layer) {
      bool named = false;
      const auto name = [&] {
        if (!named) w.Layer(kLayers[layer].name);
        named = true;
      };
      for (const Rect& r : c.rects) {
        if (r.layer != layer) continue;
        name();
        e = Boundary(r);
        e.id = ++id;
        ok = ok && w.WriteElement(e);
      }
      for (const Text& t : c.texts) {
        if (t.layer != layer) continue;
        name();
        e.Clear();
        e.kind = cf::ElementKind::kLabel;
        e.id = ++id;
        e.origin = {t.x * kUnit, t.y * kUnit};
        e.texts = {t.text};
        ok = ok && w.WriteElement(e);
      }
    }
    w.EndSection(cf::Box{});
    ok = ok && w.End();
    if (!ok) Fail(path + ": " + w.Error());
  }
  return ok && Commit(&file);
}

bool WriteText(const std::string& path, const std::string& text) {
  std::string error;
  return platform::WriteWholeFile(path, text, &error) || Fail(error);
}

// The default technology with the mask layers added to every per-layer section: their own names, GDSII
// numbers and datatype 1, and the first default layer's values elsewhere. The extraction rule is scmos.rul.
bool TechnologyText(const std::string& default_tec, std::string* out) {
  std::string text, error;
  if (!platform::ReadWholeFile(default_tec, &text, &error)) return Fail(error);
  std::istringstream in(text);
  std::string line, section, first_value;
  bool per_layer = false;
  const auto flush = [&] {
    if (!per_layer) return;
    for (const LayerName& l : kLayers) {
      std::string value = first_value;
      if (section == "gds_num") value = std::to_string(l.gds);
      else if (section == "datatype") value = "1";
      else if (section == "cif_name" || section == "dxf_name") value = l.name;
      *out += std::string(l.name) + (section == "definition" ? "" : "\t\t" + value) + "\n";
    }
    per_layer = false;
  };
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("%\t", 0) == 0) {
      section = line.substr(2);
      per_layer = section != "stipple_file" && section != "sys_color" && section != "rule";
      first_value.clear();
    } else if (line.rfind("#", 0) == 0) {
      if (per_layer && !first_value.empty()) flush();
    } else if (per_layer && first_value.empty()) {
      const size_t tab = line.find('\t');
      first_value = tab == std::string::npos ? std::string("x") : line.substr(line.find_first_not_of('\t', tab));
    }
    if (section == "rule" && line.rfind("EXTRACTION_RULE", 0) == 0) line = "EXTRACTION_RULE\t\tscmos.rul";
    *out += line + "\n";
  }
  flush();
  return true;
}

constexpr char kNetsDeck[] = R"(*DESCRIPTION
CHECK-MODE = FLAT
*INPUT-LAYER
CONNECT-LAYER = CWP CWN NSD PSD CPG CMF CMS
TEXT-LAYER = CMF CPG CMS
ATTACH CMF TO CMF
ATTACH CPG TO CPG
ATTACH CMS TO CMS
*OPERATION
AND CAA CSN NDIFF
AND CAA CSP PDIFF
NOT NDIFF CPG NSD
NOT PDIFF CPG PSD
AND NSD CWN NTAP
AND PSD CWP PTAP
CONNECT CMS CMF BY CVA
CONNECT CMF CPG BY CCP
CONNECT CMF NSD BY CCA
CONNECT CMF PSD BY CCA
CONNECT CWN NSD BY NTAP
CONNECT CWP PSD BY PTAP
)";

std::string ScmosDeck() {
  std::string deck = kNetsDeck;
  deck.insert(deck.find("*INPUT-LAYER"), "MODEL = MOS[N], NFET MOS[P], PFET\n");
  return deck + "AND NDIFF CPG NGATE\nAND PDIFF CPG PGATE\nELEMENT MOS[N] NGATE CPG NSD CWP\n"
                "ELEMENT MOS[P] PGATE CPG PSD CWN\n*END\n";
}

// NAME.gds and NAME/NAME.prj with the technology beside the project.
bool WriteDesign(const std::string& out, const std::vector<Cell>& cells, const std::string& tec,
                 const std::string& stipples) {
  const std::string name = cells.front().name;
  const std::string folder = out + "/" + name;
  if (!platform::CreateFolders(folder)) return Fail("cannot create " + folder);
  std::string project = "[CHIP]\nTECH_FILE\tscmos.tec\n[COMMON]\n";
  for (const Cell& c : cells) {
    project += "CELL\t" + c.name + "\t" + c.name + "._00\n";
    if (!platform::CreateFolders(folder + "/" + c.name + "._00") ||
        !WriteCellFile(folder + "/" + c.name + "._00/layout.1", c))
      return false;
  }
  // The technology's extraction rule is found beside the project.
  return WriteGds(out + "/" + name + ".gds", cells) && WriteText(folder + "/scmos.tec", tec) &&
         WriteText(folder + "/stipple.lst", stipples) && WriteText(folder + "/scmos.rul", ScmosDeck()) &&
         WriteText(folder + "/" + name + ".prj", project);
}

}  // namespace

int main(int argc, char** argv) {
  const bool labels = argc == 6 && std::string(argv[5]) == "--labels";
  if (labels) --argc;
  if (argc != 2 && !(argc == 5 && std::string(argv[2]) == "--array")) {
    std::fprintf(stderr, "usage: scmos_generate OUTDIR [--array COLS ROWS [--labels]]\n");
    return 2;
  }
  const std::string out = argv[1];
  const int columns = argc == 5 ? std::atoi(argv[3]) : 0, rows = argc == 5 ? std::atoi(argv[4]) : 0;
  if (argc == 5 && (columns < 1 || rows < 1 || columns > 32767 || rows > 32767)) {
    std::fprintf(stderr, "scmos_generate: COLS and ROWS are 1 to 32767\n");
    return 2;
  }
  const std::string home = platform::GetHomeFromProgram();
  std::string tec, stipples, error;
  if (!platform::CreateFolders(out) || !TechnologyText(platform::GetDataFilePath(home, "default.tec"), &tec) ||
      !platform::ReadWholeFile(platform::GetDataFilePath(home, "stipple.lst"), &stipples, &error))
    return Fail(error.empty() ? "cannot prepare " + out : error), 1;
  bool ok = WriteText(out + "/scmos.tec", tec) && WriteText(out + "/stipple.lst", stipples) &&
            WriteText(out + "/nets.rul", std::string(kNetsDeck) + "*END\n") && WriteText(out + "/scmos.rul", ScmosDeck());
  if (columns > 0) {
    ok = ok && WriteDesign(out, {FlatArray(columns, rows, labels)}, tec, stipples) &&
         WriteDesign(out, {PlacedArray(columns, rows), Inverter("inv_h")}, tec, stipples);
  } else {
    ok = ok && WriteDesign(out, {Inverter("inv")}, tec, stipples) && WriteDesign(out, {Nand2()}, tec, stipples) &&
         WriteDesign(out, {FlatRing()}, tec, stipples) &&
         WriteDesign(out, {PlacedRing(), Inverter("inv_h")}, tec, stipples);
  }
  return ok ? 0 : 1;
}
