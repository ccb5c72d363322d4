// edgetool: layer edge files from the command line, in a work folder where layer names are file stems.
//   edgetool [-w DIR] [--budget RECORDS] boxes FILE LAYER    "left bottom right top" lines
//   edgetool [-w DIR] [--budget RECORDS] points FILE LAYER   one closed "x,y x,y ..." list a line
//   edgetool [-w DIR] [options] merge IN OUT                  one-layer merge
//   edgetool [-w DIR] [options] and|or|not|xor A B OUT        layer booleans
//   edgetool [-w DIR] [options] area IN OUT CODE LOWER [UPPER] area selection (codes 3 to 9)
//   edgetool [-w DIR] [options] size IN OUT AMOUNT          SIZE by user units (negative shrinks)
//   edgetool [-w DIR] [options] octbias IN OUT BIAS         45-degree chamfers
//   edgetool [-w DIR] [options] grow IN OUT RIGHT TOP LEFT BOTTOM   faces moved by signed amounts
//   edgetool [-w DIR] [options] corner IN OUT MODE RELATIONS SIZE   corner markers (mode 1-3, bits 1-15)
//   edgetool [-w DIR] [options] angle IN OUT MODE            ANGLE markers (classes 1 to 7)
//   edgetool [-w DIR] [options] plength IN OUT CODE LOW [HIGH]      polygons by perimeter
//   edgetool [-w DIR] [options] relocate IN OUT DX DY MAG    scaled about the origin and moved
//   edgetool [-w DIR] [options] pins IN OUT WIDTH           the band WIDTH inside the outline
//   edgetool [-w DIR] [options] window LAYER... [--window X1 Y1 X2 Y2]... [--windel X1 Y1 X2 Y2]...
//                              [--cut edge|trapezoid]       each layer restricted in place
//   edgetool [-w DIR] [options] select OPTION IN SECOND OUT [LOW HIGH] [--not] [--node]
//                              options 1-7 relations (SECOND a layer), 8 vertexes, 10 any island, 11 angle
//   edgetool [-w DIR] [options] sconnect UPPER LOWER ERROR TABLE   upper polygons take lower nodes ("" none)
//   The layer operations print the output's stats line after their log lines.
//   edgetool [-w DIR] dump PATH                              the count, then one line a record
//   edgetool [-w DIR] stats PATH                             records, area, polygons of a one-layer merge
//   edgetool [-w DIR] read PROJECT CELL                      the cell listing and counts, then the totals
//   edgetool [-w DIR] expand PROJECT CELL [--mode flat|cell|hier|comp] [--hcell NAME]...
//                                                            each layer's edges, polygons and area
// read and expand only read the project: their work files go into DIR, which is kept.
// Options: --budget RECORDS (queue capacity, forces spills), --full-walk (the sweep's reference mode).
// Status 0, or 2 with the engine's messages on stderr.

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/layers/boundary_walk.h"
#include "engine/layers/cell_expansion.h"
#include "engine/layers/corner_markers.h"
#include "engine/layers/cell_reader.h"
#include "engine/layers/deck_settings.h"
#include "engine/layers/edge_files.h"
#include "engine/layers/edge_queue.h"
#include "engine/layers/edge_rings.h"
#include "engine/layers/hcell_choice.h"
#include "engine/layers/layer_booleans.h"
#include "engine/layers/layer_measure.h"
#include "engine/layers/layer_pins.h"
#include "engine/layers/layer_windows.h"
#include "engine/layers/layer_table.h"
#include "engine/layers/octbias_grow.h"
#include "engine/layers/plength_relocate.h"
#include "engine/layers/record_pools.h"
#include "engine/layers/run_inputs.h"
#include "engine/layers/select_operations.h"
#include "engine/layers/soft_connect.h"
#include "engine/layers/run_context.h"
#include "engine/layers/work_files.h"
#include "geometry/exact_math.h"
#include "platform/base/files.h"
#include "platform/base/paths.h"

namespace {

constexpr int kFailed = 2;

void Usage() {
  std::cerr << "usage: edgetool [-w DIR] [--budget RECORDS] [--full-walk] boxes FILE LAYER | points FILE LAYER |\n"
               "  merge IN OUT | and|or|not|xor A B OUT | area IN OUT CODE LOWER [UPPER] | dump PATH | stats PATH |\n"
               "  size IN OUT AMOUNT | octbias IN OUT BIAS | grow IN OUT RIGHT TOP LEFT BOTTOM |\n"
               "  corner IN OUT MODE RELATIONS SIZE | angle IN OUT MODE | plength IN OUT CODE LOW [HIGH] |\n"
               "  relocate IN OUT DX DY MAG | pins IN OUT WIDTH | select OPTION IN SECOND OUT [LOW HIGH] [--not] [--node] |\n"
               "  sconnect UPPER LOWER ERROR TABLE |\n"
               "  window LAYER... [--window X1 Y1 X2 Y2]... [--windel X1 Y1 X2 Y2]... [--cut edge|trapezoid] |\n"
               "  read PROJECT CELL | expand PROJECT CELL [--mode flat|cell|hier|comp] [--hcell NAME]...\n";
}

std::string Number(double v) {
  char text[64];
  const auto end = std::to_chars(text, text + sizeof text, v).ptr;
  return std::string(text, end);
}

bool ParseInt(const std::string& text, int32_t* out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, *out);
  return ec == std::errc() && ptr == end;
}

// One closed point list a line, "x,y x,y ...", closed when the last point differs from the first.
bool ParsePointLine(const std::string& line, std::vector<int32_t>* xs, std::vector<int32_t>* ys) {
  std::istringstream in(line);
  std::string pair;
  xs->clear();
  ys->clear();
  while (in >> pair) {
    const size_t comma = pair.find(',');
    int32_t x, y;
    if (comma == std::string::npos || !ParseInt(pair.substr(0, comma), &x) || !ParseInt(pair.substr(comma + 1), &y))
      return false;
    xs->push_back(x);
    ys->push_back(y);
  }
  if (xs->empty()) return true;
  if (xs->front() != xs->back() || ys->front() != ys->back()) {
    xs->push_back(xs->front());
    ys->push_back(ys->front());
  }
  return true;
}

int WriteLayer(bool boxes, const std::string& file, const std::string& layer) {
  std::ifstream in(file);
  if (!in) {
    std::cerr << "edgetool: cannot read " << file << "\n";
    return kFailed;
  }
  engine::CEdgeBufDiskQ queue(1);
  std::string line;
  std::vector<int32_t> xs, ys;
  int line_number = 0;
  while (std::getline(in, line)) {
    ++line_number;
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    if (boxes) {
      std::istringstream fields(line);
      std::string f[4], extra;
      int32_t v[4];
      if (!(fields >> f[0] >> f[1] >> f[2] >> f[3]) || (fields >> extra) || !ParseInt(f[0], &v[0]) ||
          !ParseInt(f[1], &v[1]) || !ParseInt(f[2], &v[2]) || !ParseInt(f[3], &v[3])) {
        std::cerr << "edgetool: " << file << ":" << line_number << ": expected \"left bottom right top\"\n";
        return kFailed;
      }
      const int32_t l = std::min(v[0], v[2]), r = std::max(v[0], v[2]);
      const int32_t b = std::min(v[1], v[3]), t = std::max(v[1], v[3]);
      xs = {l, r, r, l, l};
      ys = {b, b, t, t, b};
      if (!queue.AddPointListEdges(5, xs.data(), ys.data(), 2, 0, 0)) return kFailed;
    } else {
      if (!ParsePointLine(line, &xs, &ys)) {
        std::cerr << "edgetool: " << file << ":" << line_number << ": expected \"x,y x,y ...\"\n";
        return kFailed;
      }
      __int128 twice_area = 0;
      for (size_t i = 0; i + 1 < xs.size(); ++i)
        twice_area += static_cast<__int128>(xs[i]) * ys[i + 1] - static_cast<__int128>(ys[i]) * xs[i + 1];
      if (!queue.AddPointListEdges(int32_t(xs.size()), xs.data(), ys.data(), twice_area > 0 ? 2 : 1, 0, 0))
        return kFailed;
    }
  }
  if (!queue.EndWrite(0) || !engine::WriteEdgeFile(layer.c_str(), &queue)) return kFailed;
  return engine::CurrentRun().failed ? kFailed : 0;
}

int Dump(const std::string& path) {
  engine::CEdgeBufDiskQ queue(1);
  if (!queue.OpenFile(path)) return kFailed;
  std::string out = std::to_string(queue.Total()) + "\n";
  engine::EdgeRecord r;
  while (queue.ReadNext(&r)) {
    out += std::to_string(r.dir) + " " + std::to_string(r.flags) + " " + Number(r.x1) + " " + Number(r.y1) + " " +
           Number(r.x2) + " " + Number(r.y2) + " " + std::to_string(r.tag) + " " + std::to_string(r.polygon) + " " +
           std::to_string(r.aux) + " " + std::to_string(r.seq) + "\n";
  }
  if (engine::CurrentRun().failed) return kFailed;
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}

// The area is summed over the file's records (twice the area exactly while every coordinate is an
// integer), the polygons counted as rings of a one-layer merge.
int PrintStats(const std::string& path) {
  engine::LayerMeasure m;
  if (!engine::MeasureLayerEdgeFile(path, &m)) return kFailed;
  std::printf("records=%d area=%s polygons=%lld\n", m.records, engine::LayerAreaText(m).c_str(),
              static_cast<long long>(m.polygons));
  return 0;
}

// Opens the project with the work folder kept where the command line put it.
bool OpenLayout(const std::string& project, const std::string& cell, const std::string& work) {
  engine::CRunContext& run = engine::CurrentRun();
  const int mode = run.settings.check_mode;
  if (!engine::InitRunPools()) return false;
  run.settings.check_mode = mode;
  // The project path is the command line's, relative to the current folder (not to DIR).
  std::error_code error;
  const std::string path = std::filesystem::absolute(project, error).string();
  if (!engine::OpenRunInputs(path.c_str(), cell.c_str(), nullptr, nullptr, nullptr)) return false;
  run.verify_dir = work;
  run.work_dir = work;
  return true;
}

int ReadLayout(const std::string& project, const std::string& cell, const std::string& work) {
  engine::CRunContext& run = engine::CurrentRun();
  run.settings.check_mode = 1;  // the per-cell files, as every mode but FLAT writes them
  if (!OpenLayout(project, cell, work) || !engine::ReadCellLayouts()) return kFailed;
  std::printf("cells=%lld shapes=%lld placements=%lld\n", static_cast<long long>(run.read_cells),
              static_cast<long long>(run.read_shapes), static_cast<long long>(run.read_placements));
  return run.failed ? kFailed : 0;
}

// One line per technology layer of the cell's folder.
bool PrintLayers(const std::string& folder, const char* cell) {
  for (int i = 0; i < engine::LayerCount(); ++i) {
    const engine::LayerTableEntry* e = engine::LayerEntry(i);
    if (!e || !(e->flags & engine::kLayerFromTechnology)) continue;
    engine::LayerMeasure m;
    const std::string path = platform::JoinPath(folder, engine::MangleWorkFileName(e->name) + ".DAT");
    if (!engine::MeasureLayerEdgeFile(path, &m)) return false;
    std::printf("%s%s%slayer=%s gds=%d edges=%d polygons=%lld area=%s\n", cell ? "cell=" : "", cell ? cell : "",
                cell ? " " : "", e->name.c_str(), e->gds_number, m.records, static_cast<long long>(m.polygons),
                engine::LayerAreaText(m).c_str());
  }
  return true;
}

int ExpandLayout(const std::vector<std::string>& args, size_t at, const std::string& work) {
  engine::CRunContext& run = engine::CurrentRun();
  const std::string project = args[at], cell = args[at + 1];
  int mode = 0;
  std::vector<std::string> hcells;
  for (size_t i = at + 2; i < args.size(); i += 2) {
    if (i + 1 >= args.size()) return Usage(), kFailed;
    const std::string& value = args[i + 1];
    if (args[i] == "--mode") {
      const char* modes[] = {"flat", "cell", "hier", "comp"};
      mode = -1;
      for (int m = 0; m < 4; ++m)
        if (value == modes[m]) mode = m;
      if (mode < 0) return Usage(), kFailed;
    } else if (args[i] == "--hcell") {
      hcells.push_back(value);
    } else {
      return Usage(), kFailed;
    }
  }
  run.settings.check_mode = mode;
  if (!OpenLayout(project, cell, work)) return kFailed;
  engine::ParsedRuleLists& lists = engine::CurrentParsedLists();  // after the pools' reset
  for (const std::string& h : hcells) {
    lists.Hcells.push_back({h, h, 0});
    lists.HcellKeys.insert(engine::FoldName(h));
  }
  if (!engine::ReadCellLayouts()) return kFailed;
  if (mode != 0 && !engine::ChooseHcells()) return kFailed;
  if (!engine::ExpandCells()) return kFailed;
  if (!PrintLayers(work, nullptr)) return kFailed;
  if (mode != 0)
    for (engine::LibraryRecord* lib = engine::OpenLibraries(); lib; lib = lib->next)
      for (engine::CellRecord* c = lib->cells; c; c = c->next)
        if (c->hcell && !PrintLayers(platform::JoinPath(work, engine::MangleWorkFileName(c->name) + "._00"), c->name))
          return kFailed;
  return run.failed ? kFailed : 0;
}

bool ParseDouble(const std::string& text, double* out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, *out);
  return ec == std::errc() && ptr == end;
}

int Status(bool ok) { return ok && !engine::CurrentRun().failed ? 0 : kFailed; }

// A layer operation's status, with the output layer's stats line when it succeeded.
int StatusWithStats(bool ok, const char* output) {
  if (!ok || engine::CurrentRun().failed) return kFailed;
  return PrintStats(engine::WorkDatFilePath(output));
}

// Operands from `first` on as numbers; false when any is not one.
bool ParseNumbers(const std::vector<std::string>& args, size_t first, size_t count, double* out) {
  for (size_t k = 0; k < count; ++k)
    if (first + k >= args.size() || !ParseDouble(args[first + k], &out[k])) return false;
  return true;
}

// The layer operations with numeric operands; -1 when `command` is none of them.
int RunLayerOperation(const std::string& command, const std::vector<std::string>& args, size_t i, size_t operands) {
  if (operands < 2) return -1;
  const char* in = args[i + 1].c_str();
  const char* out = args[i + 2].c_str();
  double v[4] = {0, 0, 0, 0};
  auto numbers = [&](size_t count) { return operands == 2 + count && ParseNumbers(args, i + 3, count, v); };
  if (command == "size" && numbers(1)) return StatusWithStats(engine::SizeLayer(in, out, v[0]), out);
  if (command == "octbias" && numbers(1)) return StatusWithStats(engine::OctbiasLayer(in, out, v[0]), out);
  if (command == "grow" && numbers(4))
    return StatusWithStats(engine::GrowShrinkLayer(in, out, v[0], v[1], v[2], v[3]), out);
  if (command == "corner" && numbers(3))
    return StatusWithStats(engine::CornerLayer(int32_t(v[0]), int32_t(v[1]), in, out, v[2]), out);
  if (command == "angle" && numbers(1)) return StatusWithStats(engine::CheckAngle(in, out, int32_t(v[0]), nullptr), out);
  if (command == "plength" && (numbers(2) || numbers(3)))
    return StatusWithStats(engine::PlengthLayer(in, out, int32_t(v[0]), v[1], v[2], nullptr), out);
  if (command == "relocate" && numbers(3)) return StatusWithStats(engine::RelocateLayer(in, out, v[0], v[1], v[2]), out);
  if (command == "pins" && numbers(1)) return StatusWithStats(engine::GenerateLayerPinsOfWidth(in, out, v[0]), out);
  return -1;
}

// select OPTION IN SECOND OUT [LOW HIGH] [--not] [--node]
int RunSelect(const std::vector<std::string>& args, size_t i) {
  engine::SelectOperands o;
  std::vector<std::string> plain;
  for (size_t k = i + 1; k < args.size(); ++k) {
    if (args[k] == "--not") {
      o.complemented = true;
    } else if (args[k] == "--node") {
      o.node_mode = true;
    } else {
      plain.push_back(args[k]);
    }
  }
  double v[3] = {0, 0, 0};
  if ((plain.size() != 4 && plain.size() != 6) || !ParseDouble(plain[0], &v[0]) ||
      (plain.size() == 6 && (!ParseDouble(plain[4], &v[1]) || !ParseDouble(plain[5], &v[2])))) {
    Usage();
    return kFailed;
  }
  o.option = int32_t(v[0]);
  o.source = plain[1];
  o.second = plain[2];
  o.output = plain[3];
  o.low = int32_t(v[1]);
  o.high = int32_t(v[2]);
  return StatusWithStats(engine::SelectByOperands(o), o.output.c_str());
}

// window LAYER... with its rectangle and cut options; the layers are restricted in place.
int RunWindows(const std::vector<std::string>& args, size_t i) {
  std::vector<std::string> layers;
  engine::ParsedRuleLists& lists = engine::CurrentParsedLists();
  engine::CurrentRuleSettings().WindowCut = 2;
  for (size_t k = i + 1; k < args.size(); ++k) {
    if (args[k] == "--window" || args[k] == "--windel") {
      double v[4];
      if (!ParseNumbers(args, k + 1, 4, v) || v[0] >= v[2] || v[1] >= v[3]) {
        std::cerr << "edgetool: " << args[k] << " wants X1 Y1 X2 Y2 with X1 < X2 and Y1 < Y2\n";
        return kFailed;
      }
      auto& table = args[k] == "--window" ? lists.Windows : lists.Windels;
      if (table.size() >= size_t(engine::kMaxWindowRectangles)) {
        std::cerr << "edgetool: at most " << engine::kMaxWindowRectangles << " rectangles each\n";
        return kFailed;
      }
      table.push_back(engine::WindowArea{v[0], v[1], v[2], v[3]});
      k += 4;
    } else if (args[k] == "--cut" && k + 1 < args.size() && (args[k + 1] == "edge" || args[k + 1] == "trapezoid")) {
      engine::CurrentRuleSettings().WindowCut = args[k + 1] == "edge" ? 2 : 1;
      ++k;
    } else if (args[k].rfind("--", 0) == 0) {
      Usage();
      return kFailed;
    } else {
      layers.push_back(args[k]);
    }
  }
  if (layers.empty()) {
    Usage();
    return kFailed;
  }
  if (!engine::BuildWindowEdgeFiles()) return kFailed;
  for (const std::string& layer : layers) {
    if (!engine::WindowLayer(layer.c_str())) return kFailed;
    if (PrintStats(engine::WorkDatFilePath(layer.c_str())) != 0) return kFailed;
  }
  return Status(true);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string work = ".";
  long long budget = 0;
  bool full_walk = false;
  size_t i = 0;
  while (i < args.size() && args[i].rfind("-", 0) == 0) {
    if (args[i] == "-w" && i + 1 < args.size()) {
      work = args[i + 1];
      i += 2;
    } else if (args[i] == "--full-walk") {
      full_walk = true;
      ++i;
    } else if (args[i] == "--budget" && i + 1 < args.size()) {
      budget = std::atoll(args[i + 1].c_str());
      if (budget <= 0) {
        Usage();
        return kFailed;
      }
      i += 2;
    } else {
      Usage();
      return kFailed;
    }
  }
  if (i >= args.size()) {
    Usage();
    return kFailed;
  }
  engine::CRunSetup setup;
  // read prints the log's listing itself; the other commands keep the engine's messages on stderr.
  if (args[i] == "read") setup.echo = [](std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); };
  else setup.echo = [](std::string_view text) { std::cerr << text; };
  if (budget > 0) {
    // The queue capacity is a tenth of the free memory: report just enough of it.
    setup.memory_source = [budget](platform::MemoryStatus* status) {
      status->total_bytes = static_cast<uint64_t>(budget) * 56 * 10;
      status->available_bytes = status->total_bytes;
      status->load_percent = 0;
      return true;
    };
  }
  engine::CRunContext run(setup);
  engine::CRunScope scope(run);
  std::error_code error;
  const std::string folder = std::filesystem::absolute(work, error).lexically_normal().string();
  if (error || !platform::CreateFolders(folder)) {
    std::cerr << "edgetool: cannot make " << work << "\n";
    return kFailed;
  }
  engine::SetReportDir(folder);
  run.verify_dir = folder;
  run.work_dir = folder;
  const std::string& command = args[i];
  const size_t operands = args.size() - i - 1;
  if (command == "read" && operands == 2) return ReadLayout(args[i + 1], args[i + 2], folder);
  if (command == "expand" && operands >= 2) return ExpandLayout(args, i + 1, folder);
  if ((command == "boxes" || command == "points") && operands == 2)
    return WriteLayer(command == "boxes", args[i + 1], args[i + 2]);
  if (command == "dump" && operands == 1) return Dump(args[i + 1]);
  engine::SetSweepFullWalk(full_walk);
  if (command == "stats" && operands == 1) return PrintStats(args[i + 1]);
  const char* a = operands > 0 ? args[i + 1].c_str() : "";
  const char* b = operands > 1 ? args[i + 2].c_str() : "";
  const char* c = operands > 2 ? args[i + 3].c_str() : "";
  if (command == "merge" && operands == 2) return Status(engine::MergeLayer(a, b));
  if (operands == 3) {
    if (command == "and") return Status(engine::GenerateAndLayer(a, b, c));
    if (command == "or") return Status(engine::GenerateOrLayer(a, b, c));
    if (command == "not") return Status(engine::GenerateNotLayer(a, b, c));
    if (command == "xor") return Status(engine::GenerateXorLayer(a, b, c));
  }
  if (const int status = RunLayerOperation(command, args, i, operands); status >= 0) return status;
  if (command == "window") return RunWindows(args, i);
  if (command == "select") return RunSelect(args, i);
  if (command == "sconnect" && operands == 4) return StatusWithStats(engine::SoftConnectLayers(a, b, c, args[i + 4].c_str()), a);
  if (command == "area" && (operands == 4 || operands == 5)) {
    int32_t code = 0;
    double lower = 0, upper = 0;
    if (!ParseInt(args[i + 3], &code) || !ParseDouble(args[i + 4], &lower) ||
        (operands == 5 && !ParseDouble(args[i + 5], &upper))) {
      Usage();
      return kFailed;
    }
    return Status(engine::SelectLayerByArea(a, b, code, lower, upper, nullptr));
  }
  Usage();
  return kFailed;
}
