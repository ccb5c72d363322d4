// Device extraction of generated inverter arrays: a project of one cell holding N inverters in rows (every
// input labelled with its own name on the gate, every row's rails VDD and GND), run through
// `netlist_dump devices` with a MOS deck, then again with SHORT PATH (MULTILAB), OPEN PATH (SAMELAB),
// LCONNECT and PATHCHK LEVEL 3 with outputs for the ERC's share; KLayout's LayoutToNetlist with the MOS4
// extractor on the same geometry in the same run (bench/kl_devices.py) when klayout is installed.
// The extractor brenmopro runs the device deck windowless on the same project, writing its netlist, without
// and with the net and device shape files (case=brenmo, case=brenmo_shapes: the cards it wrote).
// One line per case and side: case=... transistors=... seconds=... erc_seconds=... peak_rss_kb=... (ours
// also with cpu_seconds and erc_cpu_seconds, the same as processor time)
// Usage: device_bench [transistors ...] [--folder DIR]   (default 2000 20000 100000; a temporary folder)
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/netlist/tests/mos_layout.h"
#include "formats/cell_file_codec.h"
#include "platform/base/files.h"
#include "platform/base/process.h"

namespace {

namespace cf = formats::cell_file;
using Clock = std::chrono::steady_clock;
using engine::testing::CellBox;
using engine::testing::CellText;

constexpr int kPitchX = 8000, kPitchY = 30000;
constexpr int kColumns = 200;  // inverters a row

const char kErcChecks[] = R"(MULTILAB OUTPUT SH 31
SAMELAB OUTPUT SA 32
LCONNECT M1 CONN VDD OUTPUT LC 33
PATHCHK LEVEL 3 OUTPUT PC 34
)";

bool WriteCase(const std::filesystem::path& dir, int inverters, int columns) {
  std::filesystem::create_directories(dir / "INV._00");
  const std::vector<std::string> layers = {"NDIFF", "PDIFF", "POLY", "CONT", "M1", "TXT"};
  std::string tec = "%\tdefinition\n";
  for (const std::string& l : layers) tec += l + "\n";
  tec += "%\tgds_num\n";
  for (size_t i = 0; i < layers.size(); ++i) tec += layers[i] + "\t" + std::to_string(i + 1) + "\n";
  // Both decks read the labels (the inputs' names on poly, the rails' on metal), so that the ERC run
  // differs from the device run by its checks alone.
  std::string head = engine::testing::kMosDeckHead;
  head.insert(head.find("*OPERATION"), "TEXT-LAYER = POLY M1\nATTACH POLY TO POLY\nATTACH M1 TO M1\n");
  std::string error;
  if (!platform::WriteWholeFile((dir / "top.tec").string(), tec, &error) ||
      !platform::WriteWholeFile((dir / "top.prj").string(), "[CHIP]\nTECH_FILE\ttop.tec\n[COMMON]\nCELL\tINV\tINV._00\n",
                                &error) ||
      !platform::WriteWholeFile((dir / "devices.rul").string(), head + "*END\n", &error) ||
      !platform::WriteWholeFile((dir / "erc.rul").string(), head + kErcChecks + "*END\n", &error))
    return false;
  std::vector<cf::Element> ndiff, pdiff, poly, cont, m1;
  const int rows = (inverters + columns - 1) / columns;
  for (int k = 0; k < inverters; ++k) {
    const int dx = (k % columns) * kPitchX, dy = (k / columns) * kPitchY;
    auto at = [&](int l, int b, int r, int t) { return CellBox(l + dx, b + dy, r + dx, t + dy); };
    ndiff.push_back(at(0, 0, 6000, 4000));
    pdiff.push_back(at(0, 10000, 6000, 16000));
    poly.push_back(at(2000, -1000, 4000, 17000));
    for (auto [l, b] : {std::pair(500, 1500), {4500, 1500}, {500, 12500}, {4500, 12500}})
      cont.push_back(at(l, b, l + 1000, b + 1000));
    m1.push_back(at(0, -4000, 2000, 3000));
    m1.push_back(at(0, 12000, 2000, 20000));
    m1.push_back(at(4000, 1000, 6000, 14000));
    poly.push_back(CellText(3000 + dx, -500 + dy, "IN" + std::to_string(k)));
  }
  for (int r = 0; r < rows; ++r) {
    m1.push_back(CellBox(0, -4000 + r * kPitchY, columns * kPitchX, -2000 + r * kPitchY));
    m1.push_back(CellBox(0, 18000 + r * kPitchY, columns * kPitchX, 20000 + r * kPitchY));
    m1.push_back(CellText(100, 19000 + r * kPitchY, "VDD"));
    m1.push_back(CellText(100, -3000 + r * kPitchY, "GND"));
  }
  cf::CellFileModel model;
  model.header.version = 5000;
  model.header.has_units = true;
  model.layers = {{"NDIFF", ndiff}, {"PDIFF", pdiff}, {"POLY", poly}, {"CONT", cont}, {"M1", m1}};
  std::string bytes;
  if (!cf::WriteCellFileModel(model, cf::WriteOptions{5000, true}, &bytes, &error)) return false;
  return platform::WriteWholeFile((dir / "INV._00" / "layout.1").string(), bytes, &error);
}

// Runs the command; its seconds, and its standard output in *out.
double Timed(const std::string& program, const std::vector<std::string>& args, const std::filesystem::path& out_file,
             std::string* out, int* status) {
  platform::StartOptions options;
  options.output_file = out_file.string();
  const auto start = Clock::now();
  *status = platform::RunProcess(program, args, options);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::ifstream in(out_file);
  std::stringstream text;
  text << in.rdbuf();
  *out = text.str();
  return seconds;
}

int CountDevices(const std::string& out) {
  int n = 0;
  for (size_t p = out.find("\ndevice="); p != std::string::npos; p = out.find("\ndevice=", p + 1)) ++n;
  if (out.rfind("device=", 0) == 0) ++n;
  return n;
}

// The processor time of every child waited for so far (user and system).
double ChildCpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_CHILDREN, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + 1e-6 * double(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

long ChildPeakKb() {
  rusage u{};
  getrusage(RUSAGE_CHILDREN, &u);
  return u.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> cases;
  std::filesystem::path folder;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--folder" && i + 1 < argc) folder = argv[++i];
    else cases.push_back(std::atoi(a.c_str()));
  }
  if (cases.empty()) cases = {2000, 20000, 100000};
  const bool own = folder.empty();
  if (own) folder = std::filesystem::temp_directory_path() / ("device_bench_" + std::to_string(::getpid()));
  // Ours first, cases in increasing size, so the children's peak is the case's own.
  std::sort(cases.begin(), cases.end());
  for (int transistors : cases) {
    const int inverters = transistors / 2;
    const std::filesystem::path dir = folder / ("case" + std::to_string(transistors));
    if (!WriteCase(dir, inverters, kColumns)) {
      std::fprintf(stderr, "device_bench: cannot write %s\n", dir.string().c_str());
      return 2;
    }
    std::string out;
    int status = 0, erc_status = 0;
    const std::string prj = (dir / "top.prj").string();
    // The ERC's share as wall time and, steadier on a loaded machine, as processor time: each run twice,
    // alternating, the faster of the two counted.
    double seconds = 1e30, erc_total = 1e30, cpu = 1e30, erc_cpu = 1e30;
    int found = 0;
    for (int round = 0; round < 2; ++round) {
      const double c0 = ChildCpuSeconds();
      seconds = std::min(seconds, Timed(NETLIST_DUMP_PATH, {"devices", prj, "INV", (dir / "devices.rul").string()},
                                        dir / "devices.out", &out, &status));
      const double c1 = ChildCpuSeconds();
      found = CountDevices(out);
      erc_total = std::min(erc_total, Timed(NETLIST_DUMP_PATH, {"devices", prj, "INV", (dir / "erc.rul").string()},
                                            dir / "erc.out", &out, &erc_status));
      const double c2 = ChildCpuSeconds();
      cpu = std::min(cpu, c1 - c0);
      erc_cpu = std::min(erc_cpu, c2 - c1);
    }
    std::printf("case=ours transistors=%d seconds=%.2f erc_seconds=%.2f cpu_seconds=%.2f erc_cpu_seconds=%.2f "
                "peak_rss_kb=%ld status=%d/%d\n",
                found, seconds, erc_total - seconds, cpu, erc_cpu - cpu, ChildPeakKb(), status, erc_status);
    std::fflush(stdout);
    for (const bool shapes : {false, true}) {
      std::vector<std::string> args = {"-ok", "-p", prj, "-s", "INV", "-r", (dir / "devices.rul").string()};
      if (shapes) args.push_back("-shape");
      const double netlist_seconds = Timed(BRENMOPRO_PATH, args, dir / "brenmo.out", &out, &status);
      std::ifstream netlist(dir / "INV._00" / "EXTRACT.1");
      std::string line;
      int cards = 0;
      while (std::getline(netlist, line)) cards += !line.empty() && line[0] == 'M';
      std::printf("case=%s transistors=%d seconds=%.2f peak_rss_kb=%ld status=%d\n",
                  shapes ? "brenmo_shapes" : "brenmo", cards, netlist_seconds, ChildPeakKb(), status);
      std::fflush(stdout);
    }
  }
  if (std::filesystem::exists("/usr/bin/klayout")) {
    for (int transistors : cases) {
      std::string out;
      int status = 0;
      Timed("/usr/bin/klayout",
            {"-b", "-r", KL_DEVICES_SCRIPT, "-rd", "inverters=" + std::to_string(transistors / 2), "-rd",
             "columns=" + std::to_string(kColumns)},
            folder / "klayout.out", &out, &status);
      std::fputs(out.c_str(), stdout);
      std::fflush(stdout);
    }
  }
  if (own) std::filesystem::remove_all(folder);
  return 0;
}
