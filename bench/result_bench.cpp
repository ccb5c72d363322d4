// The result files of a check run, with absolute budgets (no peer writes these formats), and RESULT.GDS
// against KLayout writing the same boxes:
//   flat_edges       10^6 edge-pair errors in FLAT, with their report lines (budget 1 s, ~100 bytes an error)
//   hier_all         10^5 errors x 100 placements in HIER under ALL: 10^7 groups (budget 5 s, linear)
//   hier_hier        the same under HIER: 10^5 groups of 100 placements each
//   listing          the problem-geometry listing over 10^6 shapes with every FLAG set (budget 2 s)
//   selfinters       FLAG-SELFINTERS over one polygon of 10^5 vertices (budget 0.5 s)
//   result_gds       RESULT.GDS from an OUTPUT file of 10^6 trapezoids; then KLayout writes the same
//                    boxes (bench/kl_write_gds.py, Layout.write) and reads ours back (at most half its time);
//                    prepare_seconds is the writing with each file's fsync, commit_seconds the renames
// One line per case: case=... seconds=... groups=... bytes=... [budget=...] [klayout_seconds=... ratio=...]
// page_faults=... (since the previous line, the case's set-up included)
// Usage: result_bench [--scale F] [--case NAME] [--no-klayout]   (F multiplies the counts, default 1)
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/box_bench_support.h"
#include "engine/checks/output_cells.h"
#include "engine/checks/problem_geometry.h"
#include "engine/checks/result_gdsii.h"
#include "engine/layers/cell_layer_files.h"
#include "engine/layers/check_errors.h"
#include "engine/layers/deck_settings.h"
#include "engine/layers/layer_table.h"
#include "engine/layers/layout_records.h"
#include "engine/layers/placement_history.h"
#include "engine/layers/record_pools.h"
#include "engine/layers/run_context.h"
#include "engine/layers/transforms.h"
#include "engine/layers/verification_file.h"
#include "engine/layers/verification_report.h"
#include "engine/layers/work_files.h"
#include "formats/verification_error_file.h"
#include "platform/base/files.h"

namespace {

using Clock = std::chrono::steady_clock;

// KLayout is optional: when no file exists at this path, ResultGds still times its own writing and
// leaves the klayout_ fields off the line.
constexpr char kKlayout[] = "/usr/bin/klayout";

// Shared by the cases that need a cell or the scratch folder. main fills the pointers inside the
// run's scope and they are not freed here; FlatEdges takes the top cell from the run instead.
struct Bench {
  std::string folder;
  engine::CellRecord* top = nullptr;
  engine::CellRecord* sub = nullptr;
  engine::LibraryRecord* lib = nullptr;
};

// Gives -1 when the size cannot be read, so a failed case still prints its line, with bytes=-1,
// instead of throwing.
int64_t FileSize(const std::string& path) {
  std::error_code ec;
  const auto n = std::filesystem::file_size(path, ec);
  return ec ? -1 : int64_t(n);
}

// Page faults since the previous case's line: on a virtual machine each costs tens of microseconds, so
// a case that touches fresh memory a small page at a time shows here first.
long FaultsSinceLastLine() {
  // Starts at 0, so the first line printed reports the faults since the process began. Each call
  // moves the mark, so a second call for the same line would report almost nothing.
  static long last = 0;
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  const long since = u.ru_minflt + u.ru_majflt - last;
  last = u.ru_minflt + u.ru_majflt;
  return since;
}

// Going over the budget only adds over_budget=1 to the line; the exit status stays the same.
// `extra` is appended directly after the budget, so it has to begin with its own space.
void Line(const char* name, double seconds, int64_t groups, int64_t bytes, double budget, const std::string& extra = "") {
  std::printf("case=%s seconds=%.3f groups=%lld bytes=%lld budget=%.1f%s%s page_faults=%ld\n", name, seconds,
              static_cast<long long>(groups), static_cast<long long>(bytes), budget,
              seconds <= budget ? "" : " over_budget=1", extra.c_str(), FaultsSinceLastLine());
  // Flushed per case, so finished lines survive in a pipe or file if a later case crashes.
  std::fflush(stdout);
}

// The check mode is held in both the run's settings and the rule settings, and the two are kept
// equal. The cases pass mode 0 for flat and 2 for hierarchical; in the latter, rep 2 is ALL and 1
// is HIER.
void Mode(int mode, int rep, engine::CellRecord* run_cell) {
  engine::CurrentRun().settings.check_mode = mode;
  engine::CurrentRuleSettings().CheckMode = uint8_t(mode);
  engine::CurrentRuleSettings().CellErrorRep = uint8_t(rep);
  engine::CurrentDeck().RunCell = run_cell;
  // Both hierarchical cases use the same cell and write its history anew, so placements kept from
  // an earlier case must not carry over.
  engine::ForgetKeptPlacements();
}

// The counter is zeroed because the cases print it as their own number of groups; without this,
// hier_hier would also count the groups of hier_all.
bool OpenResults() {
  engine::CurrentRun().display_count = 0;
  return engine::StartVerificationErrorFile("DRC") && engine::OpenVerificationReport("DRC");
}

// ResultGds makes these two calls separately, to take a time between them.
bool CloseResults() { return engine::FinishVerificationErrorFile("DRC") && engine::CloseVerificationReport("DRC"); }

std::string ErrorFilePath() { return engine::BuildResultFilePath(formats::verification::kDrcErrorFileName); }

// Lays the placements out ten to a row, 100000 apart, turning each by a further 90 degrees.
// Placement 13, for example, lands at (300000, 100000) with angle 90.
void WriteHistory(const engine::CellRecord* cell, int placements) {
  std::vector<engine::PlacementHistoryRecord> records(static_cast<size_t>(placements));
  for (int i = 0; i < placements; ++i) {
    engine::PlacementRecord p{};
    p.magnification = 1;
    p.mirror = 1;
    p.angle = (i % 4) * 90.0;
    p.offset_x = (i % 10) * 100000;
    p.offset_y = (i / 10) * 100000;
    // The matrix is built from the fields above, so it comes after all of them are set and before
    // the record is copied.
    engine::BuildPlacementMatrix(&p);
    p.next = nullptr;
    engine::PlacementHistoryRecord& r = records[size_t(i)];
    // Clears the padding and the unused tail of `rest` too, so no indeterminate bytes reach the
    // history file.
    std::memset(&r, 0, sizeof r);
    r.x = p.offset_x;
    r.y = p.offset_y;
    // `rest` is filled as raw bytes: 8 bytes for this corner, then the whole placement record. It
    // must therefore have room for 8 + sizeof p bytes.
    const int32_t corner[2] = {p.offset_x + 1000, p.offset_y + 1000};
    std::memcpy(r.rest, corner, 8);
    std::memcpy(r.rest + 8, &p, sizeof p);
  }
  engine::WritePlacementHistory(cell, records);
}

void FlatEdges(int64_t n) {
  Mode(0, 2, engine::CurrentRun().top_cell);
  const Clock::time_point t = Clock::now();
  bool ok = OpenResults();
  engine::WriteReportRuleHeader("SPACE", nullptr, "M1", nullptr, 3, 0.2, 0, "TOO CLOSE");
  for (int64_t i = 0; i < n && ok; ++i) {
    // A row holds 100000 pairs at a pitch of 1000, so error 250000 sits at x = 50000000, y = 2000.
    // Pairs are 500 long and 150 high, so neighbours do not touch, and the largest x, 99999000,
    // fits 32 bits.
    const int32_t x = int32_t(i % 100000) * 1000, y = int32_t(i / 100000) * 1000;
    engine::WriteCheckEdgePairError(x, y, x + 500, y, x, y + 150, x + 500, y + 150, "TOO CLOSE");
  }
  engine::WriteReportRuleTotals();
  // CloseResults stands left of the && so that it runs even after a failed write. The clock stops
  // after it, so the closing work is part of the result.
  ok = CloseResults() && ok;
  const double s = std::chrono::duration<double>(Clock::now() - t).count();
  const int64_t bytes = FileSize(ErrorFilePath());
  char extra[96];
  // With a scale that brings n to 0, the bytes per error print as 0.0 instead of dividing by zero.
  std::snprintf(extra, sizeof extra, " bytes_per_error=%.1f report_bytes=%lld%s", n ? double(bytes) / double(n) : 0.0,
                static_cast<long long>(FileSize(engine::BuildResultFilePath("DRC.1"))), ok ? "" : " failed=1");
  Line("flat_edges", s, engine::CurrentRun().display_count, bytes, 1.0, extra);
}

// Checks the sub cell once and leaves its placements to the result writer: n errors are written,
// whatever `placements` is. The history must exist before the results are opened, and its writing
// is not timed.
void Hier(Bench& b, int rep, int64_t n, int placements) {
  Mode(2, rep, b.sub);
  WriteHistory(b.sub, placements);
  const Clock::time_point t = Clock::now();
  bool ok = OpenResults();
  engine::WriteReportRuleHeader("SPACE", nullptr, "M1", nullptr, 3, 0.2, 0, "TOO CLOSE");
  for (int64_t i = 0; i < n && ok; ++i) {
    // A thousand edges to a row at a pitch of 100: error 2500 starts at (50000, 200).
    const int32_t x = int32_t(i % 1000) * 100, y = int32_t(i / 1000) * 100;
    engine::WriteCheckEdgeError(x, y, x + 50, y, "TOO CLOSE");
  }
  engine::WriteReportRuleTotals();
  ok = CloseResults() && ok;
  const double s = std::chrono::duration<double>(Clock::now() - t).count();
  Line(rep == 2 ? "hier_all" : "hier_hier", s, engine::CurrentRun().display_count, FileSize(ErrorFilePath()), 5.0,
       ok ? "" : " failed=1");
}

// The listing's input: 10^6 shapes in the top cell's polygon file of M1 (boxes, every hundredth a slanted
// triangle off the grid, every thousandth a path).
bool WriteListingShapes(int64_t n) {
  std::FILE* f = engine::OpenWorkGeoFile("M1", "wb");
  if (!f) return false;
  // The record count heads the file and is written before the shapes, so exactly n records must
  // follow, and n has to fit 32 bits.
  const int32_t count = int32_t(n);
  bool ok = std::fwrite(&count, 4, 1, f) == 1;
  for (int64_t i = 0; i < n && ok; ++i) {
    const int32_t x = int32_t(i % 1000) * 2000, y = int32_t(i / 1000) * 2000;
    // The triangle's legs of 1003 and 577 give a slanted side of about 30 degrees, so it is acute
    // and not at 45, and neither leg is a multiple of the grid of 5. One shape can thus count
    // under several flags.
    if (i % 100 == 7) {
      const int32_t xs[4] = {x, x + 1003, x, x}, ys[4] = {y, y, y + 577, y};
      ok = engine::WriteGeoRecord(f, nullptr, engine::kGeoPolygon, 0, 4, xs, ys);
    } else {
      const int32_t xs[5] = {x, x + 1000, x + 1000, x, x}, ys[5] = {y, y, y + 1000, y + 1000, y};
      // An index ending in 003 never ends in 07, so paths and triangles do not collide: 10^6
      // shapes hold 10000 triangles and 1000 paths. The paths are squares on the grid.
      ok = engine::WriteGeoRecord(f, nullptr, i % 1000 == 3 ? engine::kGeoPathOutline : engine::kGeoPolygon, 0, 5, xs,
                                  ys);
    }
  }
  engine::CloseWorkGeoFile(f, "M1", 0);
  return ok;
}

// A comb of `teeth` horizontal teeth on a vertical spine: 4 vertices a tooth, every tooth active at once.
bool WriteCombShape(int32_t teeth) {
  // Two teeth give (0,0), (100000,0), (100000,10), (10,10), (10,20), (100000,20), (100000,30),
  // (10,30), (0,40), (0,0): 4 points a tooth plus 2. The two vectors must grow in step, as one
  // length is passed for both.
  std::vector<int32_t> xs, ys;
  xs.push_back(0), ys.push_back(0);
  for (int32_t t = 0; t < teeth; ++t) {
    const int32_t y = 20 * t;
    xs.insert(xs.end(), {100000, 100000, 10}), ys.insert(ys.end(), {y, y + 10, y + 10});
    xs.push_back(10), ys.push_back(y + 20);
  }
  // Moves the last tooth's end from x = 10 to the outer side of the spine, so the closing edge
  // runs straight down x = 0 instead of slanting.
  xs.back() = 0;
  xs.push_back(0), ys.push_back(0);
  std::FILE* f = engine::OpenWorkGeoFile("M1", "wb");
  if (!f) return false;
  const int32_t one = 1;
  const bool ok = std::fwrite(&one, 4, 1, f) == 1 &&
                  engine::WriteGeoRecord(f, nullptr, engine::kGeoPolygon, 0, int32_t(xs.size()), xs.data(), ys.data());
  engine::CloseWorkGeoFile(f, "M1", 0);
  return ok;
}

// Serves two cases: with `every_flag` all the tests run over many small shapes; without it only
// the self-intersection test is left, over the single comb. `shapes` is just printed, the input
// being already in M1's file.
void Listing(Bench& b, const char* name, bool every_flag, double budget, int64_t shapes) {
  Mode(0, 2, b.top);
  engine::ProblemGeometryFlags& f = engine::CurrentProblemFlags();
  // These settings outlive the case, so every flag is assigned each time, off as well as on;
  // otherwise selfinters would inherit the flags of listing.
  f.FlagAcuteAngle = f.FlagNon45 = f.FlagOffgrid = f.FlagPathOffgrid = every_flag;
  f.OffgridGrid = 5;
  engine::RuleSettings& s = engine::CurrentRuleSettings();
  s.FlagSelfinters = 1;
  s.FlagSelftouch = every_flag;
  s.FlagSelfintersFull = 0;
  const Clock::time_point t = Clock::now();
  // The summary comes first because the listing's text goes there; its size is what the line
  // reports as bytes.
  bool ok = engine::CreateRunSummary() && OpenResults() && engine::ListProblemGeometry();
  ok = CloseResults() && ok;
  const double sec = std::chrono::duration<double>(Clock::now() - t).count();
  const engine::ProblemGeometryCounts& n = engine::LastProblemGeometryCounts();
  char extra[160];
  std::snprintf(extra, sizeof extra, " shapes=%lld acute=%d non45=%d offgrid=%d paths=%d self=%d%s",
                static_cast<long long>(shapes), n.acute, n.non45, n.offgrid_polygons, n.offgrid_paths, n.self,
                ok ? "" : " failed=1");
  Line(name, sec, 0, FileSize(engine::ReportDirFilePath(engine::kRunSummaryName)), budget, extra);
}

// Writes the same boxes twice before the clock starts, to the engine's output layer and to a text
// list for KLayout, so both programs write equal geometry.
void ResultGds(Bench& b, int64_t n, bool klayout) {
  Mode(0, 2, b.top);
  const std::string boxes = b.folder + "/boxes.txt";
  {
    std::FILE* list = std::fopen(boxes.c_str(), "w");
    bool ok = list && engine::OpenOutputCellList() && engine::WriteOutputCellEntry("ERR", 10, 0) &&
              engine::CloseOutputCellList() && engine::OpenOutputLayerFile("ERR", 10);
    // `ok` is false when the list could not be opened, so the fprintf below never gets a null
    // file.
    for (int64_t i = 0; i < n && ok; ++i) {
      const int32_t x = int32_t(i % 1000) * 2000, y = int32_t(i / 1000) * 2000;
      const int32_t q[8] = {x, y, x + 1000, y, x + 1000, y + 1000, x, y + 1000};
      ok = engine::WriteOutputShape(4, q);
      std::fprintf(list, "b 10 %d %d %d %d\n", x, y, x + 1000, y + 1000);
    }
    ok = engine::CloseOutputLayerFile() && ok;
    if (list) std::fclose(list);
    if (!ok) {
      std::printf("case=result_gds failed=1\n");
      return;
    }
  }
  // The files are written and each fsynced as it is finished (RESULT.GDS inside WriteResultGdsii); the
  // commit that follows renames them and syncs their folders.
  const Clock::time_point t = Clock::now();
  // The report is closed only after `written` is taken, so that step falls into commit_seconds
  // while all of this line counts as prepare_seconds.
  bool ok = OpenResults() && engine::WriteResultGdsii() && engine::FinishVerificationErrorFile("DRC");
  const double written = std::chrono::duration<double>(Clock::now() - t).count();
  ok = engine::CloseVerificationReport("DRC") && ok;
  const double s = std::chrono::duration<double>(Clock::now() - t).count();
  const std::string gds = engine::ReportDirFilePath("RESULT.GDS");
  char write_text[64];
  std::snprintf(write_text, sizeof write_text, " prepare_seconds=%.3f commit_seconds=%.3f", written, s - written);
  std::string extra = ok ? write_text : std::string(write_text) + " failed=1";
  if (klayout && platform::FileExists(kKlayout)) {
    const std::string script = KL_WRITE_GDS_SCRIPT;
    // Each -rd pair defines a variable for the script. `ours` names the file just written, so
    // KLayout also shows that it can read it.
    const box_bench::ChildRun k = box_bench::RunChild(
        kKlayout, {"-b", "-r", script, "-rd", "boxes=" + boxes, "-rd", "gds=" + b.folder + "/kl.gds", "-rd", "ours=" + gds},
        b.folder + "/kl.log");
    const std::string write_seconds = box_bench::Value(k.output, "write_seconds");
    // If KLayout printed no time, kw is 0 and the ratios print as 0.00. Otherwise 0.9 s against
    // KLayout's 2.0 s gives ratio=0.45.
    const double kw = write_seconds.empty() ? 0 : std::stod(write_seconds);
    char text[200];
    std::snprintf(text, sizeof text,
                  " klayout_write_seconds=%.3f ratio=%.2f prepare_ratio=%.2f klayout_read_shapes=%s klayout_status=%d", kw,
                  kw > 0 ? s / kw : 0.0, kw > 0 ? written / kw : 0.0, box_bench::Value(k.output, "ours_shapes").c_str(),
                  k.status);
    extra += text;
  }
  // The huge budget keeps over_budget from showing: this case is judged by its ratio to KLayout.
  Line("result_gds", s, n, FileSize(gds), 1e9, extra);
}

}  // namespace

// Builds a small run by hand, one library with a top and a sub cell and the layer M1, then runs
// the wanted cases in turn inside it. They share its settings and folder, so each sets its own
// mode first.
int main(int argc, char** argv) {
  double scale = 1;
  bool klayout = true;
  std::string only;
  for (int i = 1; i < argc; ++i) {
    // An option given last without its value fails this test and ends in the usage message with
    // status 2.
    if (std::strcmp(argv[i], "--scale") == 0 && i + 1 < argc) {
      scale = std::atof(argv[++i]);
    } else if (std::strcmp(argv[i], "--case") == 0 && i + 1 < argc) {
      only = argv[++i];
    } else if (std::strcmp(argv[i], "--no-klayout") == 0) {
      klayout = false;
    } else {
      std::fprintf(stderr, "usage: result_bench [--scale F] [--case NAME] [--no-klayout]\n");
      return 2;
    }
  }
  Bench b;
  b.folder = (std::filesystem::temp_directory_path() / ("result_bench." + std::to_string(getpid()))).string();
  std::filesystem::create_directories(b.folder);
  engine::CRunSetup setup;
  setup.echo = [](std::string_view) {};
  // A fixed time and date keep the clock from changing the text of the reports between runs.
  setup.time_of_day = [] { return std::string("12:00:00"); };
  setup.local_date = [] { return std::string("01/01/26"); };
  {
    engine::CRunContext run(setup);
    // While this scope lives, CurrentRun() in the cases means `run`; it is declared after the
    // context so that it ends first.
    engine::CRunScope scope(run);
    engine::SetReportDir(b.folder);
    run.result_dir = run.verify_dir = run.work_dir = b.folder;
    if (!engine::InitRunPools()) return 1;
    b.top = engine::NewCellRecord("TOP", ".", 1, 0);
    b.sub = engine::NewCellRecord("SUB", ".", 1, 0);
    b.lib = engine::NewLibraryRecord(b.folder.c_str(), 0);
    b.lib->cells = b.top;
    // The chain and the tail pointer must agree: top is first, sub is last.
    b.top->next = b.sub;
    b.lib->last_cell = b.sub;
    b.top->read = 1;
    b.sub->hcell = 1;
    run.libraries = b.lib;
    run.top_cell = b.top;
    run.top_cell_name = "TOP";
    engine::ClearLayerTable();
    engine::AddLayerName("M1");

    // Fractions are cut off: with --scale 0.5 the comb gets 12500 teeth, about 50000 vertices.
    const auto count = [scale](double base) { return int64_t(base * scale); };
    // An empty name selects all cases; an unknown one selects none, and the program still returns
    // 0.
    const auto wanted = [&only](const char* name) { return only.empty() || only == name; };
    if (wanted("flat_edges")) FlatEdges(count(1e6));
    if (wanted("hier_all")) Hier(b, 2, count(1e5), 100);
    if (wanted("hier_hier")) Hier(b, 1, count(1e5), 100);
    if (wanted("listing") && WriteListingShapes(count(1e6))) Listing(b, "listing", true, 2.0, count(1e6));
    // The comb replaces the listing's shapes in the same M1 file, so each input is written
    // directly before the case that reads it.
    if (wanted("selfinters") && WriteCombShape(int32_t(count(25000)))) Listing(b, "selfinters", false, 0.5, 1);
    if (wanted("result_gds")) ResultGds(b, count(1e6), klayout);

    // Undoes the links made above while the run still exists, so its teardown meets a library
    // without cells.
    b.top->next = nullptr;
    b.lib->cells = b.lib->last_cell = nullptr;
  }
  std::filesystem::remove_all(b.folder);
  return 0;
}
