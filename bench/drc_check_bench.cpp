// The design rule checks on box files ("left bottom right top" lines in database units, as geom_boxes
// writes them). Both box sets are written as raw layer files and merged (untimed); then each check runs
// from the merged layer files, its step's boundary and relation edges counted as part of it: WIDTH A LT
// 0.3, EXT A LT 0.3, EXT[H] A LT 0.3, EXT A B LT 0.3, ENC A B LT 0.1, INT A B LT 0.3 and LENGTH A LT 0.2,
// each with a message into a counting error writer. Then the whole seven-rule deck from the raw boxes,
// merges included, each layer's boundary edges made once as a compiled DRC step makes them. One line per
// operation: op=... seconds=... cpu_seconds=... errors=... output_records=... peak_rss_kb=...
// (cpu_seconds: the processor time, user and system, for comparisons on a loaded machine)
// Usage: drc_check_bench A.txt B.txt [folder] [--ops name,...] [--errors list] [--full-walk] [--relation-sweep]
// [--boundary-sweep]
// (default: a new temporary folder, removed; --ops runs only the named checks and no deck; --errors writes every
// error, in the order reported, to the list file (one line each, the operation's name before its errors), for
// comparing two builds' errors in their order; --full-walk hands every active edge to
// every stop's callback, the reference the touched-stretch sweeps must agree with; --relation-sweep hands
// every polygon to the relation sweep, also those apart from the other layer, the reference for those;
// --boundary-sweep likewise sends every rectangle through the boundary merge's sweep)
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/checks/error_writers.h"
#include "engine/checks/length_checks.h"
#include "engine/checks/pair_kernels.h"
#include "engine/checks/relation_edges.h"
#include "engine/checks/spacing_checks.h"
#include "engine/layers/edge_files.h"
#include "engine/layers/edge_queue.h"
#include "engine/layers/layer_booleans.h"
#include "engine/layers/run_context.h"
#include "engine/layers/sweep_engine.h"
#include "engine/layers/work_files.h"

namespace {

using Clock = std::chrono::steady_clock;

// Counts the errors; with a list file, also writes each one there as a line of its numbers, in the
// order the checks report them.
class CountingWriter : public engine::CCheckErrorWriter {
 public:
  int32_t WriteCheckEdgeError(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const char*) override {
    if (list) std::fprintf(list, "E %d %d %d %d\n", x1, y1, x2, y2);
    return ++errors, 1;
  }
  int32_t WriteCheckEdgePairError(const int32_t* v, const char*) override {
    if (list) std::fprintf(list, "P %d %d %d %d %d %d %d %d\n", v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
    return ++errors, 1;
  }
  int32_t WriteCheckQuadError(const int32_t* v, int a, int b, const char*) override {
    if (list) {
      std::fprintf(list, "Q %d %d", a, b);
      for (int i = 0; i < 16; ++i) std::fprintf(list, " %d", v[i]);
      std::fputc('\n', list);
    }
    return ++errors, 1;
  }
  int32_t WritePolygonErrorFromQueue(int32_t n, engine::CEdgeBufDiskQ* from, engine::CEdgeBufDiskQ* to, const char*,
                                     int32_t) override {
    if (list) std::fprintf(list, "G %d\n", n);
    ++errors;
    return engine::CopyPolygonFromQueue(n, from, to) ? 1 : 0;
  }
  void WriteReportRuleHeader(const char*, const char*, const char*, const char*, int32_t, double, double,
                             const char*) override {}
  void WriteReportRuleTotals() override {}
  long errors = 0;
  std::FILE* list = nullptr;
};

bool WriteBoxLayer(const std::string& path, const char* layer) {
  std::ifstream in(path);
  if (!in) return false;
  engine::CEdgeBufDiskQ q(1);
  long long l, b, r, t;
  while (in >> l >> b >> r >> t) {
    const int32_t xs[] = {int32_t(l), int32_t(r), int32_t(r), int32_t(l), int32_t(l)};
    const int32_t ys[] = {int32_t(b), int32_t(b), int32_t(t), int32_t(t), int32_t(b)};
    if (!q.AddPointListEdges(5, xs, ys, 2, 0, 0)) return false;
  }
  return q.EndWrite(0) && engine::WriteEdgeFile(layer, &q);
}

int32_t Records(const char* layer, bool boundary) {
  engine::CEdgeBufDiskQ q(3);
  const int32_t n = boundary ? engine::ReadEdgeFileDbe(layer, &q) : engine::ReadEdgeFile(layer, &q);
  q.Reset();
  return n;
}

// Processor time of the process so far (user and system), steadier than the wall time on a loaded machine.
double CpuSeconds() {
  struct rusage u {};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + 1e-6 * double(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

long PeakKb() {
  struct rusage u {};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

engine::DistanceRule Rule(uint32_t flags, const char* a, const char* b, double limit) {
  engine::DistanceRule r;
  r.flags = flags;
  r.options = flags & 0x100 ? "H" : "";
  r.a = a;
  r.b = b;
  r.code = 3;
  r.limit1 = limit;
  r.out1 = "OUT1";
  r.out2 = "OUT2";
  r.message = "RULE";
  return r;
}

struct Step {
  const char* name;
  std::function<bool()> run;
  const char* output;
  bool boundary;
};

// Set while the deck runs: as in a compiled DRC step, a layer's boundary edges are made once for all of
// its rules (the relation edges still once per two-layer rule).
std::set<std::string>* g_prepared = nullptr;

bool Boundary(const char* in, const char* out) {
  if (g_prepared && !g_prepared->insert(out).second) return true;
  return engine::GenerateBoundaryEdges(in, out);
}
// Both layers' boundary edges, made side by side where neither is made yet.
bool Boundaries() {
  const bool a = !g_prepared || g_prepared->insert("AB").second, b = !g_prepared || g_prepared->insert("BB").second;
  if (a && b) return engine::GenerateBoundaryEdgesOfBoth("A", "AB", "B", "BB");
  return (!a || engine::GenerateBoundaryEdges("A", "AB")) && (!b || engine::GenerateBoundaryEdges("B", "BB"));
}
bool Relation() { return Boundaries() && engine::GenerateRelationEdges("AB", "BB", "RA", "RB", 1); }

std::vector<Step> Checks() {
  using engine::DistanceRule;
  return {
      {"width", [] { engine::SetUseLimitedExtensions(true); bool ok = Boundary("A", "AB") && engine::CheckWidth(Rule(0, "AB", nullptr, 0.3)); engine::SetUseLimitedExtensions(false); return ok; }, "OUT1", true},
      {"ext", [] { return Boundary("A", "AB") && engine::CheckExternal(Rule(0, "AB", nullptr, 0.3)); }, "OUT1", true},
      {"ext_h", [] { engine::SetUseLimitedExtensions(true); bool ok = Boundary("A", "AB") && engine::CheckExternal(Rule(0x100, "AB", nullptr, 0.3)); engine::SetUseLimitedExtensions(false); return ok; }, "OUT1", true},
      {"ext_ab", [] { return Relation() && engine::CheckSpacing(Rule(0, "RA", "RB", 0.3)); }, "OUT1", true},
      {"enc", [] { return Relation() && engine::CheckEnclosure(Rule(0, "RA", "RB", 0.1)); }, "OUT1", true},
      {"int", [] { return Relation() && engine::CheckIntersect(Rule(0, "RA", "RB", 0.3)); }, "OUT1", true},
      {"length", [] { return Boundary("A", "AB") && engine::CheckLength("AB", 3, 0.2, 0, "OUT1", "RULE"); }, "OUT1", true},
  };
}

}  // namespace

int main(int argc, char** argv) {
  std::string only;
  bool full_walk = false, relation_sweep = false, boundary_sweep = false;
  for (int i = 1; i < argc;) {
    const std::string flag = argv[i];
    if (flag != "--full-walk" && flag != "--relation-sweep" && flag != "--boundary-sweep") {
      ++i;
      continue;
    }
    (flag == "--full-walk" ? full_walk : flag == "--relation-sweep" ? relation_sweep : boundary_sweep) = true;
    for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
    --argc;
  }
  std::string error_list;
  for (const char* option : {"--ops", "--errors"}) {
    for (int i = 1; i + 1 < argc; ++i) {
      if (std::string(argv[i]) == option) {
        (std::string(option) == "--ops" ? only : error_list) = argv[i + 1];
        for (int j = i; j + 2 < argc; ++j) argv[j] = argv[j + 2];
        argc -= 2;
        break;
      }
    }
  }
  if (!only.empty()) only = "," + only + ",";
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: drc_check_bench A.txt B.txt [folder] [--ops name,...] [--errors list] [--full-walk] "
                 "[--relation-sweep] [--boundary-sweep]\n");
    return 2;
  }
  const bool own = argc < 4;
  const std::string folder =
      own ? (std::filesystem::temp_directory_path() / ("drc_check_bench." + std::to_string(getpid()))).string() : argv[3];
  std::filesystem::create_directories(folder);
  engine::CRunSetup setup;
  std::string log;
  setup.echo = [](std::string_view) {};
  engine::CRunContext run(setup);
  engine::CRunScope scope(run);
  engine::SetReportDir(folder);
  run.verify_dir = run.work_dir = folder;
  CountingWriter writer;
  if (!error_list.empty() && !(writer.list = std::fopen(error_list.c_str(), "w"))) {
    std::fprintf(stderr, "drc_check_bench: cannot write %s\n", error_list.c_str());
    return 2;
  }
  engine::InstallCheckErrorWriter(&writer);
  engine::InitPairList(&engine::PairRecords());
  engine::SetSweepFullWalk(full_walk);
  engine::SetRelationSweepAll(relation_sweep);
  engine::SetBoundarySweepAll(boundary_sweep);
  if (!WriteBoxLayer(argv[1], "A_RAW") || !WriteBoxLayer(argv[2], "B_RAW")) {
    std::fprintf(stderr, "drc_check_bench: cannot read the boxes\n");
    return 2;
  }
  auto timed = [&](const char* name, const std::function<bool()>& f, const char* output, bool boundary) {
    writer.errors = 0;
    if (writer.list) std::fprintf(writer.list, "op=%s\n", name);
    const Clock::time_point t = Clock::now();
    const double cpu = CpuSeconds();
    const bool ok = f();
    const double seconds = std::chrono::duration<double>(Clock::now() - t).count();
    const double cpu_seconds = CpuSeconds() - cpu;
    std::printf("op=%s seconds=%.3f cpu_seconds=%.3f errors=%ld output_records=%d peak_rss_kb=%ld%s\n", name, seconds,
                cpu_seconds, writer.errors, output ? Records(output, boundary) : 0, PeakKb(), ok ? "" : " failed=1");
    std::fflush(stdout);
    return ok;
  };
  bool ok = timed("merge_inputs", [] { return engine::MergeLayer("A_RAW", "A") && engine::MergeLayer("B_RAW", "B"); },
                  "A", false);
  for (const Step& s : Checks()) {
    if (only.empty() || only.find("," + std::string(s.name) + ",") != std::string::npos) {
      ok = timed(s.name, s.run, s.output, s.boundary) && ok;
    }
  }
  if (only.empty()) ok = timed("deck", [] {
         std::set<std::string> prepared;
         g_prepared = &prepared;
         bool good = engine::MergeLayer("A_RAW", "A") && engine::MergeLayer("B_RAW", "B");
         for (const Step& s : Checks()) good = s.run() && good;
         g_prepared = nullptr;
         return good;
       }, nullptr, false) && ok;
  engine::FreePairList(&engine::PairRecords());
  engine::InstallCheckErrorWriter(nullptr);
  if (writer.list && std::fclose(writer.list) != 0) ok = false;
  if (own) std::filesystem::remove_all(folder);
  return ok ? 0 : 1;
}
