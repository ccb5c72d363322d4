// edgetool: layer edge files from the command line, in a work folder where layer names are file stems.
//   edgetool [-w DIR] [--budget RECORDS] boxes FILE LAYER    "left bottom right top" lines
//   edgetool [-w DIR] [--budget RECORDS] points FILE LAYER   one closed "x,y x,y ..." list a line
//   edgetool [-w DIR] [options] merge IN OUT                  one-layer merge
//   edgetool [-w DIR] [options] and|or|not|xor A B OUT        layer booleans
//   edgetool [-w DIR] [options] area IN OUT CODE LOWER [UPPER] area selection (codes 3 to 9)
//   edgetool [-w DIR] dump PATH                              the count, then one line a record
//   edgetool [-w DIR] stats PATH                             records, area, polygons of a one-layer merge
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

#include "engine/layers/edge_files.h"
#include "engine/layers/edge_queue.h"
#include "engine/layers/edge_rings.h"
#include "engine/layers/layer_booleans.h"
#include "engine/layers/run_context.h"
#include "engine/layers/work_files.h"
#include "geometry/exact_math.h"
#include "platform/base/files.h"
#include "platform/base/paths.h"

namespace {

constexpr int kFailed = 2;

void Usage() {
  std::cerr << "usage: edgetool [-w DIR] [--budget RECORDS] [--full-walk] boxes FILE LAYER | points FILE LAYER |\n"
               "  merge IN OUT | and|or|not|xor A B OUT | area IN OUT CODE LOWER [UPPER] | dump PATH | stats PATH\n";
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

// Counts the rings of a one-layer merge.
int64_t* g_rings = nullptr;

void CountRing(engine::EdgeRingRecord* piece) {
  engine::EdgeRingRecord* root = engine::FindEdgeRingRoot(piece);
  if (++root->finished != root->members) return;
  ++*g_rings;
  engine::FreeEdgeRing(root);
}

std::string Int128Text(__int128 v) {
  if (v == 0) return "0";
  const bool negative = v < 0;
  unsigned __int128 u = negative ? static_cast<unsigned __int128>(-(v + 1)) + 1 : static_cast<unsigned __int128>(v);
  std::string digits;
  while (u) {
    digits.insert(digits.begin(), char('0' + int(u % 10)));
    u /= 10;
  }
  return negative ? "-" + digits : digits;
}

// The area is summed over the file's records (twice the area exactly while every coordinate is an
// integer), the polygons counted as rings of a one-layer merge.
int PrintStats(const std::string& path) {
  engine::CEdgeBufDiskQ queue(1);
  if (!queue.OpenFile(path)) return kFailed;
  __int128 twice_area = 0;
  long double rough = 0;
  bool exact = true;
  engine::EdgeRecord r;
  while (queue.ReadNext(&r)) {
    const long double e = (static_cast<long double>(r.y1) + r.y2) * (static_cast<long double>(r.x2) - r.x1);
    rough += r.dir == 1 ? -e : e;
    if (exact && IsExactInteger(r.x1) && IsExactInteger(r.y1) && IsExactInteger(r.x2) && IsExactInteger(r.y2)) {
      const __int128 t = static_cast<__int128>(static_cast<int64_t>(r.y1) + static_cast<int64_t>(r.y2)) *
                         (static_cast<int64_t>(r.x2) - static_cast<int64_t>(r.x1));
      twice_area += r.dir == 1 ? -t : t;
    } else {
      exact = false;
    }
  }
  const int32_t records = queue.Total();
  queue.Reset();
  if (!queue.OpenFile(path)) return kFailed;
  int64_t polygons = 0;
  g_rings = &polygons;
  engine::ResetSweepContext();
  engine::SweepContext& c = engine::CurrentSweep();
  c.queueA = &queue;
  c.kind = 1;
  const bool ok = engine::SweepScanLines(engine::MergeOneLayerEdge, engine::IgnoreSpan, engine::IgnoreSpan, CountRing);
  g_rings = nullptr;
  if (!ok || engine::CurrentRun().failed) return kFailed;
  std::string area;
  if (exact) {
    area = Int128Text(twice_area / 2) + (twice_area % 2 ? ".5" : "");
  } else {
    area = Number(static_cast<double>(rough / 2));
  }
  std::printf("records=%d area=%s polygons=%lld\n", records, area.c_str(), static_cast<long long>(polygons));
  return 0;
}

bool ParseDouble(const std::string& text, double* out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, *out);
  return ec == std::errc() && ptr == end;
}

int Status(bool ok) { return ok && !engine::CurrentRun().failed ? 0 : kFailed; }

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
  setup.echo = [](std::string_view text) { std::cerr << text; };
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
