// netlist_dump: what a connectivity deck makes of a cell, and the connectivity work files as text.
//   netlist_dump nets PROJECT CELL DECK [--mode flat|cell|hier|comp] [--hcell NAME]... [--keep DIR]
//   netlist_dump devices PROJECT CELL DECK [--mode flat|cell|hier|comp] [--hcell NAME]...
//   netlist_dump con FILE | txt FILE | pin FILE | network FILE KIND | prm FILE | trp FILE
// `nets` runs the engine with the deck (its CHECK-MODE and HCELL list replaced by the options; the
// result files are not written) and prints, for the top cell, `layer=NAME nodes=K` per connect layer,
// `nets=N` (with the nodes of its instance pins in a hierarchical run), `label=NAME node=N second=M` per
// "9PAD" record and the SAMELAB and MULTILAB counts. `devices`
// runs as `nets` does and prints, per element of the deck, `element=MOS[N] network=NAME devices=N` and a
// line per device of its network file (nodes as numbers, -1 none, -2 no substrate file; W, L and
// perimeters in um, areas in um^2, "%g"). `network` (KIND MOS, LDD, CAP, RES, DIO, BJT or ELEMENT), `prm`
// and `trp` decode one work file. Status 0, 1 for deck errors, 2 for a failed run or a damaged file.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/layers/edge_files.h"
#include "engine/layers/run_context.h"
#include "engine/layers/text_files.h"
#include "engine/layers/work_files.h"
#include "engine/netlist/device_networks.h"
#include "engine/netlist/device_parameters.h"
#include "engine/netlist/erc_output.h"
#include "engine/netlist/instance_pins.h"
#include "engine/netlist/label_nodes.h"
#include "engine/netlist/touch_nets.h"
#include "engine/rules/run_entry.h"
#include "engine/rules/run_flow.h"
#include "engine/rules/run_operations.h"
#include "engine/rules/step_list.h"
#include "platform/base/text.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: netlist_dump nets PROJECT CELL DECK [--mode flat|cell|hier|comp] [--hcell NAME]... "
               "[--keep DIR]\n       netlist_dump devices PROJECT CELL DECK [--mode flat|cell|hier|comp] [--hcell NAME]...\n"
               "       netlist_dump con FILE | txt FILE | pin FILE | network FILE KIND | prm FILE | trp FILE\n");
  return 2;
}

int Damaged(const std::string& path, const std::string& error) {
  std::fprintf(stderr, "netlist_dump: %s: %s\n", path.c_str(), error.c_str());
  return 2;
}

int DumpCon(const std::string& path) {
  std::vector<engine::NodeRecord> pairs;
  std::string error;
  if (!engine::DecodeNetFile(path, &pairs, &error)) return Damaged(path, error);
  for (const engine::NodeRecord& r : pairs) std::printf("first=%d second=%d\n", r.first, r.second);
  return 0;
}

int DumpTxt(const std::string& path) {
  const bool etx = platform::ToUpperAscii(std::filesystem::path(path).extension().string()) == ".ETX";
  std::vector<engine::TextRecord> labels;
  std::string error;
  if (!engine::DecodeTextFile(path, false, !etx, &labels, &error)) return Damaged(path, error);
  for (const engine::TextRecord& t : labels)
    std::printf("x=%d y=%d node=%d second=%d mark=%d name=%s\n", t.x, t.y, t.node, t.second_node, t.mark, t.name);
  return 0;
}

int DumpPin(const std::string& path) {
  std::vector<engine::InstancePinEntry> entries;
  std::string error;
  if (!engine::DecodeInstancePinFile(path, &entries, &error)) return Damaged(path, error);
  for (size_t k = 0; k < entries.size(); ++k) {
    std::printf("entry=%zu offset=%u pins=%zu\n", k + 1, entries[k].offset, entries[k].pins.size());
    for (const engine::InstancePinRecord& r : entries[k].pins)
      std::printf("  parent=%d child=%d name=%s\n", r.parent_node, r.child_node, r.name);
  }
  return 0;
}

std::string Num(double v) {
  char b[64];
  std::snprintf(b, sizeof b, "%g", v);
  return b;
}


template <class R, class F>
int PrintNetwork(std::ostream& out, const std::string& path, const std::string& label, F line, int* count) {
  std::vector<R> records;
  std::string error;
  if (!engine::DecodeNetworkFile(path, &records, &error)) {
    out << "netlist_dump: " << path << ": " << error << "\n";
    return 2;
  }
  *count = int(records.size());
  for (const R& r : records) out << "device=" << label << " " << line(r) << "\n";
  return 0;
}

// The records of `path` as network records of kind (1 MOS, 2 LDD, 4 CAP, 8 RES, 16 DIO, 32 BJT, 128 a
// box element); devices=N first when `header` is given.
int PrintNetworkFile(std::ostream& out, const std::string& path, int kind, const std::string& label, int* count) {
  using namespace engine;
  switch (kind) {
    case 1:
      return PrintNetwork<MosRecord>(out, path, label, [](const MosRecord& r) {
        return "id=" + std::to_string(r.id) + " sd1=" + std::to_string(r.sd1) + " g=" + std::to_string(r.gate) +
               " sd2=" + std::to_string(r.sd2) + " sub=" + std::to_string(r.substrate) + " w=" + Num(r.w) +
               " l=" + Num(r.l) + " as=" + Num(r.as) + " ad=" + Num(r.ad) + " ps=" + Num(r.ps) + " pd=" + Num(r.pd);
      }, count);
    case 2:
      return PrintNetwork<LddRecord>(out, path, label, [](const LddRecord& r) {
        return "id=" + std::to_string(r.id) + " g=" + std::to_string(r.gate) + " s=" + std::to_string(r.source) +
               " d=" + std::to_string(r.drain) + " sub=" + std::to_string(r.substrate) + " w=" + Num(r.w) +
               " l=" + Num(r.l);
      }, count);
    case 4:
      return PrintNetwork<CapacitorRecord>(out, path, label, [](const CapacitorRecord& r) {
        return "id=" + std::to_string(r.id) + " t1=" + std::to_string(r.node1) + " t2=" + std::to_string(r.node2) +
               " sub=" + std::to_string(r.substrate) + " area=" + Num(r.area) + " c=" + Num(r.capacitance);
      }, count);
    case 8:
      return PrintNetwork<ResistorRecord>(out, path, label, [](const ResistorRecord& r) {
        return "id=" + std::to_string(r.id) + " t1=" + std::to_string(r.node1) + " t2=" + std::to_string(r.node2) +
               " sub=" + std::to_string(r.substrate) + " w=" + Num(r.w) + " l=" + Num(r.l) + " area=" + Num(r.area) +
               " r=" + Num(r.resistance);
      }, count);
    case 16:
      return PrintNetwork<DiodeRecord>(out, path, label, [](const DiodeRecord& r) {
        return "id=" + std::to_string(r.id) + " a=" + std::to_string(r.anode) + " k=" + std::to_string(r.cathode) +
               " sub=" + std::to_string(r.substrate) + " area=" + Num(r.area) + " pj=" + Num(r.perimeter);
      }, count);
    case 32:
      return PrintNetwork<BjtRecord>(out, path, label, [](const BjtRecord& r) {
        return "id=" + std::to_string(r.id) + " c=" + std::to_string(r.collector) + " b=" + std::to_string(r.base) +
               " e=" + std::to_string(r.emitter) + " sub=" + std::to_string(r.substrate) + " area=" + Num(r.area) +
               " share=" + Num(r.emitter_share);
      }, count);
    case 128:
      return PrintNetwork<ElementRecord>(out, path, label, [](const ElementRecord& r) {
        std::string s = "id=" + std::to_string(r.id) + " terminals=" + std::to_string(r.count) + " nodes=";
        for (int k = 0; k < r.count && k < kMaxElementTerminals; ++k) s += (k ? "," : "") + std::to_string(r.nodes[k]);
        return s + " area=" + Num(r.area) + " perimeter=" + Num(r.perimeter);
      }, count);
    default:
      out << "netlist_dump: unknown device kind\n";
      return 2;
  }
}

int KindOfWord(const std::string& word) {
  const std::string w = platform::ToUpperAscii(word);
  if (w == "MOS") return 1;
  if (w == "LDD") return 2;
  if (w == "CAP") return 4;
  if (w == "RES") return 8;
  if (w == "DIO" || w == "DIODE") return 16;
  if (w == "BJT") return 32;
  if (w == "ELEMENT") return 128;
  return 0;
}

int DumpNetwork(const std::string& path, const std::string& word) {
  const int kind = KindOfWord(word);
  if (!kind) return Usage();
  std::ostringstream out;
  int count = 0;
  const int status = PrintNetworkFile(out, path, kind, platform::ToUpperAscii(word), &count);
  std::fputs(out.str().c_str(), status ? stderr : stdout);
  return status;
}

int DumpPrm(const std::string& path) {
  std::vector<engine::ParameterRecord> records;
  std::string error;
  if (!engine::DecodeParameterFile(path, &records, &error)) return Damaged(path, error);
  for (const engine::ParameterRecord& r : records)
    std::printf("id=%d node=%d value=%s\n", r.id, r.node, Num(r.value).c_str());
  return 0;
}

int DumpTrp(const std::string& path) {
  std::vector<engine::TrapezoidRecord> records;
  std::string error;
  if (!engine::DecodeTrapezoidFile(path, &records, &error)) return Damaged(path, error);
  for (const engine::TrapezoidRecord& t : records)
    std::printf("number=%d lower=(%s,%s;%s,%s) upper=(%s,%s;%s,%s)\n", t.number, Num(t.lower_x1).c_str(),
                Num(t.lower_y1).c_str(), Num(t.lower_x2).c_str(), Num(t.lower_y2).c_str(), Num(t.upper_x1).c_str(),
                Num(t.upper_y1).c_str(), Num(t.upper_x2).c_str(), Num(t.upper_y2).c_str());
  return 0;
}

// The deck's elements with their network files, from the top cell's work folder.
void CollectDevices(std::ostream& out) {
  for (const engine::DeviceDefinition& e : engine::CurrentRun().devices.definitions) {
    if (e.kind == 64) continue;  // PAD has no network
    std::string label = engine::DeviceWord(e.kind, e.name);
    if (e.kind != engine::kBoxElementKind && e.subtype1 > 0) {
      label += "[";
      label += char(e.subtype1);
      if (e.subtype2 > 0) label += char(e.subtype2);
      label += "]";
    }
    const std::string path = engine::WorkNetworkFilePath(e.device_id.c_str());
    std::ostringstream lines;
    int count = 0;
    if (std::filesystem::exists(path)) PrintNetworkFile(lines, path, e.kind, label, &count);
    out << "element=" << label << " network=" << e.device_id << " devices=" << count << "\n" << lines.str();
  }
}

// The deck with its CHECK-MODE and HCELL statements replaced, written beside the original's name in the
// temporary folder.
bool RewriteDeck(const std::string& deck, const std::string& mode, const std::vector<std::string>& hcells,
                 std::string* out) {
  std::ifstream in(deck);
  if (!in) return false;
  std::ostringstream text;
  std::string line;
  bool in_description = false, inserted = false;
  while (std::getline(in, line)) {
    const std::string upper = platform::ToUpperAscii(line);
    const size_t first = upper.find_first_not_of(" \t");
    const std::string word = first == std::string::npos ? "" : upper.substr(first, upper.find_first_of(" \t=", first) - first);
    if (!word.empty() && word[0] == '*') in_description = word == "*DESCRIPTION";
    if (in_description && (word == "CHECK-MODE" || (word == "HCELL" && (!mode.empty() || !hcells.empty())))) {
      if (word == "CHECK-MODE" && mode.empty()) text << line << "\n";
      continue;
    }
    text << line << "\n";
    if (word == "*DESCRIPTION" && !inserted) {
      inserted = true;
      if (!mode.empty()) text << "CHECK-MODE = " << mode << "\n";
      for (const std::string& h : hcells) text << "HCELL = " << h << "\n";
    }
  }
  const std::filesystem::path target =
      std::filesystem::temp_directory_path() / ("netlist_dump_" + std::to_string(::getpid()) + ".rul");
  std::ofstream o(target);
  o << text.str();
  *out = target.string();
  return bool(o);
}

// The result files of the run are answered as written: this driver reads the work files only.
class CNetsOperations : public engine::CEngineOperations {
 public:
  bool StartVerificationErrorFile(const char*) override { return true; }
  bool ListProblemGeometry() override { return true; }
  bool OpenVerificationReport(const char*) override { return true; }
  bool WriteResultGdsii() override { return true; }
  bool CloseVerificationErrorFile(const char*) override { return true; }
  bool CloseVerificationReport(const char*) override { return true; }
};

// The top cell's nets, read from the run's work folder before the run removes it.
void CollectNets(std::string* report, const std::string& keep, bool devices) {
  engine::CRunContext& run = engine::CurrentRun();
  std::string saved;
  engine::ResetToVerifyDir(&saved);
  std::ostringstream out;
  std::set<int> all;
  for (const engine::ConnectLayerEntry* e = run.settings.connect_layers; e; e = e->next) {
    engine::CEdgeBufDiskQ q(1);
    std::set<int> nodes;
    if (engine::ReadEdgeFile(e->layer, &q) > 0) {
      engine::EdgeRecord r;
      while (q.ReadNext(&r))
        if (r.tag > 0) nodes.insert(r.tag);
    }
    q.Reset();
    all.insert(nodes.begin(), nodes.end());
    out << "layer=" << e->layer << " nodes=" << nodes.size() << "\n";
  }
  // In a hierarchical run the top cell also has the nets that only its children's pins carry.
  std::vector<engine::InstancePinEntry> entries;
  std::string error;
  const std::string pins = engine::WorkPinFilePath("9PIN");
  if (std::filesystem::exists(pins) && engine::DecodeInstancePinFile(pins, &entries, &error))
    for (const engine::InstancePinEntry& entry : entries)
      for (const engine::InstancePinRecord& pin : entry.pins)
        if (pin.parent_node > 0) all.insert(pin.parent_node);
  out << "nets=" << all.size() << "\n";
  std::vector<engine::TextRecord> pads;
  engine::ReadTextFile("9PAD", &pads);
  for (const engine::TextRecord& t : pads)
    out << "label=" << t.name << " node=" << t.node << " second=" << t.second_node << "\n";
  const engine::LabelReportCounts counts = engine::LastLabelReportCounts();
  out << "samelab=" << counts.samelab << " multilab=" << counts.multilab << "\n";
  if (devices) {
    out.str("");
    CollectDevices(out);
  }
  *report = out.str();
  if (!keep.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(keep, ec);
    std::filesystem::copy(engine::CurrentWorkDir(), keep,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing,
                          ec);
  }
  engine::RestoreWorkDir(saved);
}

int Nets(int argc, char** argv, bool devices) {
  if (argc < 5) return Usage();
  const std::string project = argv[2], cell = argv[3];
  std::string deck = argv[4], mode, keep;
  std::vector<std::string> hcells;
  for (int i = 5; i < argc; ++i) {
    const std::string a = argv[i];
    if (i + 1 >= argc) return Usage();
    if (a == "--mode") mode = platform::ToUpperAscii(argv[++i]);
    else if (a == "--hcell") hcells.emplace_back(argv[++i]);
    else if (a == "--keep") keep = std::filesystem::absolute(argv[++i]).string();
    else return Usage();
  }
  if (!mode.empty() && mode != "FLAT" && mode != "CELL" && mode != "HIER" && mode != "COMP") return Usage();
  std::string rewritten;
  if (!mode.empty() || !hcells.empty()) {
    if (!RewriteDeck(deck, mode, hcells, &rewritten)) return Damaged(deck, "cannot be read");
    deck = rewritten;
  }
  std::string report;
  engine::CRunSetup setup;
  setup.echo = [](std::string_view text) { std::fwrite(text.data(), 1, text.size(), stderr); };
  setup.run_flow = [&report, &keep, devices] {
    engine::InstallRunOperations(std::make_shared<CNetsOperations>());
    const bool ok = engine::RunFlow();
    CollectNets(&report, keep, devices);
    return ok;
  };
  const int status = engine::RunVerification(setup, std::filesystem::absolute(project).string(), cell,
                                             std::filesystem::absolute(deck).string(), 0);
  if (!rewritten.empty()) std::filesystem::remove(rewritten);
  std::fputs(report.c_str(), stdout);
  return status == engine::kRunCompleted ? 0 : status == engine::kRunDeckErrors ? 1 : 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const std::string command = argv[1];
  if (command == "nets") return Nets(argc, argv, false);
  if (command == "devices") return Nets(argc, argv, true);
  if (command == "network" && argc == 4) return DumpNetwork(argv[2], argv[3]);
  if (argc != 3) return Usage();
  if (command == "prm") return DumpPrm(argv[2]);
  if (command == "trp") return DumpTrp(argv[2]);
  if (command == "con") return DumpCon(argv[2]);
  if (command == "txt") return DumpTxt(argv[2]);
  if (command == "pin") return DumpPin(argv[2]);
  return Usage();
}
