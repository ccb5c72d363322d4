// CIF and DXF reading and writing on 10^6 random boxes (a 10 mm field, sides 0.1 to 5 um) plus a small cell
// placed 1000 times, the CIF as B commands and the DXF as closed POLYLINEs; file generation is not timed.
// Two scaling rows: linking 10^6 collinear LINEs, and a CIF of 50,000 DS and 500,000 calls. When klayout is
// installed, its own batch script times it on the same files, and a table puts both columns side by side.
// Usage:
// cif_dxf_bench [boxes] [folder] [keep]  (keep: the files stay, with the DXF read written as CIF)
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "converter/cif/cif_reader.h"
#include "converter/cif/cif_writer.h"
#include "converter/dxf/dxf_link.h"
#include "converter/dxf/dxf_reader.h"
#include "converter/dxf/dxf_writer.h"
#include "platform/base/files.h"
#include "platform/base/paths.h"
#include "platform/base/process.h"

using namespace converter;

namespace {

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The state of one conversion: settings, cell database and layer table. Each block in main makes
// its own, so a reader starts with an empty database and no cells from an earlier block. The layer
// entry ties "metal1" to the names the generated files use, "CMF" in CIF and "M1" in DXF.
struct Run {
  CRecordingRunContext run;
  CCellDatabase db;
  CLayerTable table;
  explicit Run(const std::string& folder) {
    run.Values().work_folder = folder;
    run.Values().circle_segments = 100;
    run.Values().dxf_unit_nm = 1000;
    run.Values().dxf_arc_resolution = 3;
    run.Values().dxf_scale = 1.0;
    run.Values().dxf_top_cell = "TOP";
    db.SetProject(CCellDatabase::NewLibraryRecord(platform::JoinPath(folder, "bench.prj"), 0));
    table.SetLayerEntry("metal1", "CMF", 1, "M1", true);
  }
};

// Returns the seconds so that the caller can print and store them in one step. A budget of 0
// prints no verdict, and "OVER" is only text: it does not change the exit status.
double Row(const char* what, double seconds, double budget = 0) {
  if (budget > 0) std::printf("%-44s %8.2f s   budget %.1f s %s\n", what, seconds, budget, seconds <= budget ? "ok" : "OVER");
  else std::printf("%-44s %8.2f s\n", what, seconds);
  return seconds;
}

double PeakRssMb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  // Linux gives ru_maxrss in kilobytes. It is the high-water mark of the whole process so far, so
  // the building of the input text counts too.
  return u.ru_maxrss / 1024.0;
}

constexpr char kKlayout[] = "/usr/bin/klayout";

// KLayout's batch script times its own read and write of the same files, so its start-up is left out:
// it reads the CIF, writes it as CIF and as DXF, and reads the generated DXF.
constexpr char kKlayoutScript[] = R"(import time
import pya
def lap(what, t):
    print("%s %.6f" % (what, time.monotonic() - t), flush=True)
t = time.monotonic(); ly = pya.Layout(); ly.read(cif_in); lap("cif_read", t)
o = pya.SaveLayoutOptions(); o.format = "CIF"
t = time.monotonic(); ly.write(cif_out, o); lap("cif_write", t)
o = pya.SaveLayoutOptions(); o.format = "DXF"
t = time.monotonic(); ly.write(dxf_out, o); lap("dxf_write", t)
ly = None
t = time.monotonic(); ly = pya.Layout(); ly.read(dxf_in); lap("dxf_read", t)
)";

// KLayout's four times in the order CIF read, CIF write, DXF write, DXF read; empty when the run failed.
std::vector<double> KlayoutTimes(const std::string& folder, const std::string& cif_in, const std::string& dxf_in) {
  const std::string script = platform::JoinPath(folder, "bench_klayout.py");
  const std::string log = platform::JoinPath(folder, "bench_klayout.log");
  const std::string cif_out = platform::JoinPath(folder, "bench_klayout.cif");
  const std::string dxf_out = platform::JoinPath(folder, "bench_klayout.dxf");
  std::vector<double> times;
  if (!platform::WriteWholeFile(script, kKlayoutScript)) return times;
  // Lets Qt start without a display.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  platform::StartOptions options;
  options.output_file = log;
  int pid = 0;
  if (platform::StartProcess(kKlayout,
                             {"-b", "-r", script, "-rd", "cif_in=" + cif_in, "-rd", "cif_out=" + cif_out, "-rd",
                              "dxf_out=" + dxf_out, "-rd", "dxf_in=" + dxf_in},
                             options, &pid)) {
    int status = 0;
    // After a timeout the child is killed and waited for once more, so the log is not read while
    // the child could still write to it.
    if (platform::WaitProcess(pid, 1800 * 1000, &status) == platform::WaitResult::kTimeout) {
      platform::KillProcess(pid);
      platform::WaitProcess(pid, -1, &status);
    }
    std::string text;
    if (platform::ReadWholeFile(log, &text)) {
      // The keys are in the order of the returned times. A missing key ends the search, so a later
      // time cannot slip into its place, and the short list tells the caller that the run failed.
      // Each key ends in a space, so atof starts right at the number.
      for (const char* key : {"cif_read ", "cif_write ", "dxf_write ", "dxf_read "}) {
        const size_t at = text.find(key);
        if (at == std::string::npos) break;
        times.push_back(std::atof(text.c_str() + at + std::strlen(key)));
      }
    }
    if (times.size() != 4) std::printf("klayout said:\n%s\n", text.c_str());
  }
  // Runs after a failure or a timeout as well, so the script, log and outputs do not pile up in
  // the folder.
  for (const std::string& f : {script, log, cif_out, dxf_out}) platform::RemoveFile(f);
  return times;
}

}  // namespace

int main(int argc, char** argv) {
  const long boxes = argc > 1 ? std::atol(argv[1]) : 1000000;
  const std::string folder = argc > 2 ? argv[2] : "/tmp";
  std::mt19937_64 random(1);
  // The field is 1,000,000 * 10 nm = 10 mm, and the sides run from 10 * 10 nm = 0.1 um to 500 * 10
  // nm = 5 um.
  const long long field = 1000000, lo = 10, hi = 500;  // CIF units of 10 nm
  std::uniform_int_distribution<long long> side(lo, hi);
  // Symbol 2, "TOP", is left open here. The loops below append its boxes and calls, and "DF;"
  // closes it after them; the ENTITIES section of the DXF text is closed in the same place.
  std::string cif = "DS 1 1 1;\n9 SMALL;\nL CMF;\nB 100 100 50 50;\nB 40 300 200 150;\nDF;\nDS 2 1 1;\n9 TOP;\nL CMF;\n";
  std::string dxf = "  0\nSECTION\n  2\nHEADER\n  0\nENDSEC\n  0\nSECTION\n  2\nBLOCKS\n  0\nBLOCK\n  2\nSMALL\n  0\nENDBLK\n  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n";
  char line[400];
  for (long i = 0; i < boxes; ++i) {
    const long long w = side(random), h = side(random);
    // The upper bound depends on the box's own width, so that its right edge stays within the
    // field. That is why a new distribution is made for each box.
    const long long x = std::uniform_int_distribution<long long>(0, field - w)(random);
    const long long y = std::uniform_int_distribution<long long>(0, field - h)(random);
    // A CIF box is given by width, height and centre: x = 10 with w = 100 gives a centre of 60.
    // The DXF below takes the corners instead, in units of 1 um, hence the factor 0.01.
    std::snprintf(line, sizeof line, "B %lld %lld %lld %lld;\n", w, h, x + w / 2, y + h / 2);
    cif += line;
    const double X = x * 0.01, Y = y * 0.01, W = w * 0.01, H = h * 0.01;
    std::snprintf(line, sizeof line,
                  "  0\nPOLYLINE\n  8\nM1\n 66\n1\n 70\n1\n  0\nVERTEX\n  8\nM1\n 10\n%f\n 20\n%f\n  0\nVERTEX\n  8\nM1\n"
                  " 10\n%f\n 20\n%f\n  0\nVERTEX\n  8\nM1\n 10\n%f\n 20\n%f\n  0\nVERTEX\n  8\nM1\n 10\n%f\n 20\n%f\n"
                  "  0\nSEQEND\n",
                  X, Y, X + W, Y, X + W, Y + H, X, Y + H);
    dxf += line;
  }
  for (int i = 0; i < 1000; ++i) {
    // Forty placements to a row. For i = 45 the column is 5 and the row 1: the CIF call goes to
    // 125000, 40000 and the DXF insert to 1250, 400, the same point in the two units.
    std::snprintf(line, sizeof line, "C 1 T %d %d;\n", (i % 40) * 25000, (i / 40) * 40000);
    cif += line;
    std::snprintf(line, sizeof line, "  0\nINSERT\n  2\nSMALL\n 10\n%d\n 20\n%d\n", (i % 40) * 250, (i / 40) * 400);
    dxf += line;
  }
  cif += "DF;\nE\n";
  dxf += "  0\nENDSEC\n  0\nEOF\n";
  const std::string cif_in = platform::JoinPath(folder, "bench_in.cif"), cif_out = platform::JoinPath(folder, "bench_out.cif");
  const std::string dxf_in = platform::JoinPath(folder, "bench_in.dxf"), dxf_out = platform::JoinPath(folder, "bench_out.dxf");
  const std::string dxf_back = platform::JoinPath(folder, "bench_dxf_read.cif");
  const bool keep = argc > 3 && std::string(argv[3]) == "keep";
  platform::WriteWholeFile(cif_in, cif);
  platform::WriteWholeFile(dxf_in, dxf);
  std::printf("%ld boxes: CIF %.1f MB, DXF %.1f MB\n", boxes, cif.size() / 1e6, dxf.size() / 1e6);
  // clear() alone keeps the capacity; shrink_to_fit asks for the memory back, so the large texts
  // need not sit beside the databases while the conversions run.
  cif.clear(), cif.shrink_to_fit(), dxf.clear(), dxf.shrink_to_fit();

  // Filled in the order CIF read, CIF write, DXF write, DXF read. KlayoutTimes and the table's row
  // names use the same order, so all three must change together.
  double ours[4] = {};
  {
    // One Run serves three timings: both writers work on the database that the CIF read filled, so
    // the order read, then write, matters.
    Run r(folder);
    double t = Now();
    if (!ReadCifFile(r.run, r.db, r.table, cif_in)) return std::puts("CIF read failed"), 1;
    ours[0] = Row("CIF read (calls resolved)", Now() - t);
    t = Now();
    if (!WriteCifFile(r.run, r.db, r.table, cif_out)) return std::puts("CIF write failed"), 1;
    ours[1] = Row("CIF write", Now() - t);
    t = Now();
    r.run.Values().dxf_top_cell = "TOP";
    if (!WriteDxfFile(r.run, r.db, r.table, dxf_out)) return std::puts("DXF write failed"), 1;
    ours[2] = Row("DXF write", Now() - t);
  }
  {
    Run r(folder);
    const double t = Now();
    if (!ReadDxfFile(r.run, r.db, r.table, dxf_in)) return std::puts("DXF read failed"), 1;
    ours[3] = Row("DXF read", Now() - t);
    // Kept runs also keep what the DXF read gave, as CIF, to compare readers across changes.
    if (keep && !WriteCifFile(r.run, r.db, r.table, dxf_back)) return std::puts("CIF write of the DXF read failed"), 1;
  }
  {
    std::vector<DxfLinkElement> pool(1000000);
    // Each line starts where the one before it ends: element 2 runs from 2000 to 3000. This makes
    // one unbroken chain of a million pieces.
    for (size_t i = 0; i < pool.size(); ++i) pool[i].sx = double(i) * 1000, pool[i].ex = double(i + 1) * 1000;
    const double t = Now();
    const DxfLinkResult linked = LinkDxfElements(pool, 0.01, 3);
    Row("link 10^6 collinear LINEs", Now() - t, 2.0);
    if (linked.paths.size() != pool.size()) std::puts("unexpected linking result");
  }
  {
    std::string many;
    for (int c = 1; c <= 50000; ++c) {
      std::snprintf(line, sizeof line, "DS %d 1 1;\n9 C%d;\nL CMF;\nB 10 10 %d 0;\n", c, c, c);
      many += line;
      // Cell c calls only cells with smaller numbers, so each target is already defined and no
      // cycle can arise. For c = 5 and k = 0 the target is 1 + 35 % 4 = 4. Cell 1 has no smaller
      // one, and c - 1 would be a zero divisor, so it makes no calls; that leaves 49,999 * 10 =
      // 499,990 calls.
      for (int k = 0; k < 10 && c > 1; ++k) {
        std::snprintf(line, sizeof line, "C %d T %d 0;\n", 1 + (c * 7 + k) % (c - 1), k * 20);
        many += line;
      }
      many += "DF;\n";
    }
    many += "E\n";
    Run r(folder);
    const double t = Now();
    if (!ReadCifText(r.run, r.db, r.table, many, "many.cif")) return std::puts("CIF of many cells failed"), 1;
    Row("CIF of 50,000 DS and ~500,000 calls", Now() - t, 2.0);
  }
  const double ours_rss = PeakRssMb();
  std::printf("peak RSS %.0f MB\n", ours_rss);
  // A missing or failed KLayout only leaves out the comparison; the benchmark still ends with
  // status 0.
  if (platform::FileExists(kKlayout)) {
    const std::vector<double> k = KlayoutTimes(folder, cif_in, dxf_in);
    if (k.size() == 4) {
      std::printf("\n%-44s %8s %10s %8s\n", "", "ours", "KLayout", "ratio");
      const char* what[] = {"CIF read", "CIF write", "DXF write", "DXF read"};
      for (int i = 0; i < 4; ++i)
        std::printf("%-44s %8.2f %10.2f %8.2f\n", what[i], ours[i], k[i], k[i] > 0 ? ours[i] / k[i] : 0.0);
    } else {
      std::printf("KLayout column: the klayout run failed\n");
    }
  } else {
    std::printf("KLayout column: klayout is not installed\n");
  }

  // `dxf_back` is not in the list because it is written only in a kept run.
  if (!keep)
    for (const std::string& f : {cif_in, cif_out, dxf_in, dxf_out}) platform::RemoveFile(f);
  return 0;
}
