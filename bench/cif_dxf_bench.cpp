// CIF and DXF reading and writing on 10^6 random boxes (a 10 mm field, sides 0.1 to 5 um) plus a small cell
// placed 1000 times, the CIF as B commands and the DXF as closed POLYLINEs; file generation is not timed.
// Two scaling rows: linking 10^6 collinear LINEs, and a CIF of 50,000 DS and 500,000 calls. Usage:
// cif_dxf_bench [boxes] [folder]
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "converter/cif/cif_reader.h"
#include "converter/cif/cif_writer.h"
#include "converter/dxf/dxf_link.h"
#include "converter/dxf/dxf_reader.h"
#include "converter/dxf/dxf_writer.h"
#include "platform/base/files.h"
#include "platform/base/paths.h"

using namespace converter;

namespace {

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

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

void Row(const char* what, double seconds, double budget = 0) {
  if (budget > 0) std::printf("%-44s %8.2f s   budget %.1f s %s\n", what, seconds, budget, seconds <= budget ? "ok" : "OVER");
  else std::printf("%-44s %8.2f s\n", what, seconds);
}

}  // namespace

int main(int argc, char** argv) {
  const long boxes = argc > 1 ? std::atol(argv[1]) : 1000000;
  const std::string folder = argc > 2 ? argv[2] : "/tmp";
  std::mt19937_64 random(1);
  const long long field = 1000000, lo = 10, hi = 500;  // CIF units of 10 nm
  std::uniform_int_distribution<long long> side(lo, hi);
  std::string cif = "DS 1 1 1;\n9 SMALL;\nL CMF;\nB 100 100 50 50;\nB 40 300 200 150;\nDF;\nDS 2 1 1;\n9 TOP;\nL CMF;\n";
  std::string dxf = "  0\nSECTION\n  2\nBLOCKS\n  0\nBLOCK\n  2\nSMALL\n  0\nENDBLK\n  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n";
  char line[400];
  for (long i = 0; i < boxes; ++i) {
    const long long w = side(random), h = side(random);
    const long long x = std::uniform_int_distribution<long long>(0, field - w)(random);
    const long long y = std::uniform_int_distribution<long long>(0, field - h)(random);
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
    std::snprintf(line, sizeof line, "C 1 T %d %d;\n", (i % 40) * 25000, (i / 40) * 40000);
    cif += line;
    std::snprintf(line, sizeof line, "  0\nINSERT\n  2\nSMALL\n 10\n%d\n 20\n%d\n", (i % 40) * 250, (i / 40) * 400);
    dxf += line;
  }
  cif += "DF;\nE\n";
  dxf += "  0\nENDSEC\n  0\nEOF\n";
  const std::string cif_in = platform::JoinPath(folder, "bench_in.cif"), cif_out = platform::JoinPath(folder, "bench_out.cif");
  const std::string dxf_in = platform::JoinPath(folder, "bench_in.dxf"), dxf_out = platform::JoinPath(folder, "bench_out.dxf");
  platform::WriteWholeFile(cif_in, cif);
  platform::WriteWholeFile(dxf_in, dxf);
  std::printf("%ld boxes: CIF %.1f MB, DXF %.1f MB\n", boxes, cif.size() / 1e6, dxf.size() / 1e6);
  cif.clear(), cif.shrink_to_fit(), dxf.clear(), dxf.shrink_to_fit();

  {
    Run r(folder);
    double t = Now();
    if (!ReadCifFile(r.run, r.db, r.table, cif_in)) return std::puts("CIF read failed"), 1;
    Row("CIF read (calls resolved)", Now() - t);
    t = Now();
    if (!WriteCifFile(r.run, r.db, r.table, cif_out)) return std::puts("CIF write failed"), 1;
    Row("CIF write", Now() - t);
    t = Now();
    r.run.Values().dxf_top_cell = "TOP";
    if (!WriteDxfFile(r.run, r.db, r.table, dxf_out)) return std::puts("DXF write failed"), 1;
    Row("DXF write", Now() - t);
  }
  {
    Run r(folder);
    const double t = Now();
    if (!ReadDxfFile(r.run, r.db, r.table, dxf_in)) return std::puts("DXF read failed"), 1;
    Row("DXF read", Now() - t);
  }
  {
    std::vector<DxfLinkElement> pool(1000000);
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
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  std::printf("peak RSS %.0f MB\n", u.ru_maxrss / 1024.0);
  std::printf("KLayout column: not measured by this program\n");
  for (const std::string& f : {cif_in, cif_out, dxf_in, dxf_out}) platform::RemoveFile(f);
  return 0;
}
