// Net tracing and the reads of extraction results.
//
//   net_trace_bench [FOLDER [reads]]
//
// Trace: a comb of metal1 boxes (spine segments sharing edges, a tooth on each) with a contact and a poly
// finger on every tenth tooth, of 10^4, 10^5 and 10^6 metal1 boxes, flat and as a 100 x 100 array of a
// small comb cell, traced from one corner. Reads: "netshape.1" of 10^6 nets and "devshape.1" of 10^6
// devices written with the codec, read by the Navigator's Find, by ReadNets and ReadDevices and by the
// Netlist Viewer's load (with an "EXTRACT.1" of 10^6 cards). The peer, KLayout's NetTracer on the same
// combs built in its own memory (bench/kl_trace.py), traces each case after ours when /usr/bin/klayout
// exists.

#include <time.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "bench/klayout_peer.h"
#include "editor/database/box.h"
#include "editor/database/cell.h"
#include "editor/database/cell_file.h"
#include "editor/database/instance.h"
#include "editor/database/project.h"
#include "editor/verification/nets/navigator_model.h"
#include "editor/verification/nets/net_tracer.h"
#include "editor/verification/nets/netlist_model.h"
#include "editor/verification/nets/shape_file_reader.h"
#include "formats/shape_files.h"
#include "platform/base/files.h"
#include "platform/base/paths.h"

namespace {

namespace sf = formats::shape_files;
enum Layer : int { kMetal1, kPoly, kContact };

// Processor seconds of this process (user and system), steadier than wall time on a loaded machine.
double CpuNow() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void AddBox(CCell* cell, int layer, Rect r) {
  auto* b = new CBox(r);
  b->SetLayer(uint8_t(layer));
  b->SetId(-1);
  cell->AddObject(b, 1);
}

// `teeth` spine segments of 100 x 20 side by side with a 20 x 180 tooth on each, at (x0, y0); every
// tenth tooth carries a contact and a poly finger above it.
void Comb(CCell* cell, int32_t x0, int32_t y0, int64_t teeth) {
  for (int64_t i = 0; i < teeth; ++i) {
    const int32_t x = int32_t(x0 + i * 100);
    AddBox(cell, kMetal1, {x, y0, x + 100, y0 + 20});
    AddBox(cell, kMetal1, {x + 40, y0 + 20, x + 60, y0 + 200});
    if (i % 10 == 0) {
      AddBox(cell, kContact, {x + 42, y0 + 150, x + 58, y0 + 170});
      AddBox(cell, kPoly, {x + 45, y0 + 140, x + 55, y0 + 195});
    }
  }
}

CCell* NewCell(CProject* project, const std::string& name) {
  auto* c = new CCell();
  c->SetName(name);
  c->SetProject(project);
  c->SetFlags(kCellLoaded);
  project->AddCell(c);
  return c;
}

void Trace(const char* name, CCell* cell, int64_t metal_boxes, const CLayerNameList& layers) {
  NetTracer tracer(&layers);
  tracer.AddRule("metal1", "poly", "contact");
  const CObj* start = nullptr;
  for (CObj* o : cell->Objects())
    if (o && o->GetKind() == kKindBox && o->GetLayer() == kMetal1 && o->GetBox().left == 0 && o->GetBox().bottom == 0)
      start = o;
  if (!start) {
    // The array's corner element: the trace starts from a box of the top cell over it.
    AddBox(cell, kMetal1, {0, 0, 10, 10});
    start = cell->Objects()[cell->Objects().GetSize() - 1];
  }
  const auto t0 = std::chrono::steady_clock::now();
  tracer.Start(cell, start);
  const double s = Seconds(t0);
  std::printf("case=%s metal1=%lld shapes=%zu elements=%llu seconds=%.3f\n", name, (long long)metal_boxes,
              tracer.ShapeCount(), (unsigned long long)tracer.ElementsVisited(), s);
  std::fflush(stdout);
}

// KLayout's trace of the same case; its line as it prints it.
void PeerTrace(int64_t metal_boxes, const char* form, const std::string& folder) {
  if (!platform::FileExists(klayout_peer::kKlayout)) return;
  platform::CreateFolders(folder);
  const std::string log = platform::JoinPath(folder, "kl_trace.log");
  if (!klayout_peer::RunKlayout(KL_TRACE_SCRIPT, {"metal1=" + std::to_string(metal_boxes), std::string("form=") + form},
                                log)) {
    std::printf("peer=klayout failed: see %s\n", log.c_str());
    return;
  }
  std::string text;
  platform::ReadWholeFile(log, &text);
  for (size_t at = 0; (at = text.find("case=", at)) != std::string::npos;) {
    const size_t end = text.find('\n', at);
    std::printf("%s\n", text.substr(at, end - at).c_str());
    at = end;
  }
  std::fflush(stdout);
}

void TraceCases(const std::string& folder) {
  CLayerNameList layers({"metal1", "poly", "contact"});
  for (int64_t n : {10000, 100000, 1000000}) {
    CProject project;
    CProject* previous = SetCurrentProject(&project);
    const int64_t teeth = n / 2;
    // Flat: rows of 100 teeth-wide combs stacked so that each row's teeth touch the next row's spine.
    CCell* flat = NewCell(&project, "flat");
    const int64_t per_row = std::max<int64_t>(1, teeth / 100);
    for (int64_t row = 0; row < 100; ++row) Comb(flat, 0, int32_t(row * 200), per_row);
    Trace(("flat" + std::to_string(n)).c_str(), flat, n, layers);
    PeerTrace(n, "flat", folder);
    // The same as a 100 x 100 array of one comb cell.
    CCell* leaf = NewCell(&project, "leaf");
    const int64_t leaf_teeth = std::max<int64_t>(1, teeth / 10000);
    Comb(leaf, 0, 0, leaf_teeth);
    CCell* top = NewCell(&project, "top");
    auto* array = new CInstance();
    array->SetKind(kKindInstance);
    array->SetId(-1);
    array->SetCellName("leaf");
    auto* t = new CTransform();
    t->Set(0, 1, 1, 0, 0);
    array->SetTransform(t);
    array->SetColumns(100);
    array->SetRows(100);
    array->SetColumnSpacing(int32_t(leaf_teeth * 100));
    array->SetRowSpacing(200);
    array->RecalcBox();
    top->AddObject(array, 1);
    Trace(("array" + std::to_string(n)).c_str(), top, n, layers);
    PeerTrace(n, "array", folder);
    SetCurrentProject(previous);
  }
}

class CAll : public CNameTest {
 public:
  bool MatchText(const std::string&, const std::string&) const override { return true; }
};

void ReadCases(const std::string& folder) {
  constexpr int kCount = 1000000;
  platform::CreateFolders(folder);
  platform::WriteWholeFile(platform::JoinPath(folder, "layout.1"), "cell");
  std::string nets, devices, netlist;
  sf::PutFileHeader(&nets);
  sf::PutFileHeader(&devices);
  for (int i = 0; i < kCount; ++i) {
    sf::NetShapeRecord n;
    n.number = std::to_string(i + 1);
    n.name = "N" + std::to_string(i);
    n.node = i;
    const int32_t x = (i % 1000) * 100, y = (i / 1000) * 100;
    n.shapes = {{{x, y}, {x + 50, y}, {x + 50, y + 50}, {x, y + 50}, {x, y}}};
    sf::PutNetRecord(&nets, n);
    sf::DeviceShapeRecord d;
    d.number = n.number;
    d.name = "M" + std::to_string(i);
    d.model = "NMOS";
    d.terminals = {i, (i + 1) % kCount, i, (i + 2) % kCount};
    d.parameters = {{"AS", "1P"}, {"PS", "4U"}, {"AD", "1P"}, {"PD", "4U"}};
    d.shapes = n.shapes;
    sf::PutDeviceRecord(&devices, d);
    netlist += d.name + " N" + std::to_string(i) + " N" + std::to_string((i + 1) % kCount) + " NMOS W=1U L=0.5U\n";
  }
  sf::PutFileEnd(&nets);
  sf::PutFileEnd(&devices);
  platform::WriteWholeFile(platform::JoinPath(folder, "netshape.1"), nets);
  platform::WriteWholeFile(platform::JoinPath(folder, "devshape.1"), devices);
  platform::WriteWholeFile(platform::JoinPath(folder, "EXTRACT.1"), netlist);
  const double net_mb = nets.size() / 1e6, device_mb = devices.size() / 1e6;
  ShapeFileReader reader;
  auto t0 = std::chrono::steady_clock::now();
  double c0 = CpuNow();
  CNavigatorModel navigator;
  navigator.Find(folder, "*", NavigatorOptions{}, &reader);
  double s = Seconds(t0);
  std::printf("read=navigator_find nets=%zu mb=%.1f seconds=%.3f mb_per_s=%.0f cpu=%.3f\n", navigator.Rows().size(),
              net_mb, s, net_mb / s, CpuNow() - c0);
  t0 = std::chrono::steady_clock::now();
  c0 = CpuNow();
  auto read_nets = reader.ReadNets(folder);
  s = Seconds(t0);
  std::printf("read=nets nets=%zu mb=%.1f seconds=%.3f mb_per_s=%.0f cpu=%.3f\n", read_nets ? read_nets->size() : 0,
              net_mb, s, net_mb / s, CpuNow() - c0);
  t0 = std::chrono::steady_clock::now();
  c0 = CpuNow();
  auto read_devices = reader.ReadDevices(folder);
  s = Seconds(t0);
  std::printf("read=devices devices=%zu mb=%.1f seconds=%.3f mb_per_s=%.0f cpu=%.3f\n",
              read_devices ? read_devices->size() : 0, device_mb, s, device_mb / s, CpuNow() - c0);
  t0 = std::chrono::steady_clock::now();
  c0 = CpuNow();
  CNetlistModel viewer;
  const bool loaded = viewer.Load(folder, &reader);
  s = Seconds(t0);
  std::printf("read=viewer_load devices=%zu loaded=%d seconds=%.3f cpu=%.3f\n", loaded ? viewer.Devices()->size() : 0,
              int(loaded), s, CpuNow() - c0);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : "net_trace_bench_files";
  // "reads" after the folder runs the reads alone.
  if (!(argc > 2 && std::string(argv[2]) == "reads")) TraceCases(folder);
  ReadCases(folder);
  if (!platform::FileExists(klayout_peer::kKlayout))
    std::printf("peer=klayout skipped: %s not found\n", klayout_peer::kKlayout);
  return 0;
}
