// The extractor on generated inverter arrays (scmos_generate --array --labels: every input and rail
// labelled) of about 10^4, 10^5 and 10^6 shapes:
// brenmopro -ok windowless on the flat array, without and with the net and device shape files, and HIER
// on the array placed as one array of the inverter cell (inv_h as HCELL); Magic in the same run on the
// array's GDSII, once extracting it to SPICE and once only reading it.
// One line per case: case=... shapes=... transistors=... seconds=... peak_rss_kb=... (transistors: the
// M cards of EXTRACT.1), then magic_seconds=... magic_read_seconds=... magic_peak_rss_kb=... when
// /usr/bin/magic is installed.
// Usage: extract_bench [COLSxROWS ...] [--folder DIR]   (default 24x20 80x60 250x200; a temporary folder)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr char kMagic[] = "/usr/bin/magic";
constexpr int kShapesPerInverter = 21;  // the generator's inverter: its rectangles without rails and wells

struct Timing {
  double seconds = 0;
  long peak_kb = 0;
  int status = -1;
};

// Runs the program in `folder` with its output to `log`; its wall time, its own peak and its status.
Timing Run(const std::string& program, const std::vector<std::string>& args, const std::filesystem::path& folder,
           const std::filesystem::path& log) {
  Timing t;
  const auto start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    std::filesystem::current_path(folder);
    if (!std::freopen(log.c_str(), "w", stdout) || !std::freopen(log.c_str(), "a", stderr)) _exit(127);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // Without a display, so that the extractor runs windowless.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  rusage u{};
  if (pid > 0 && wait4(pid, &status, 0, &u) == pid) {
    t.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    t.peak_kb = u.ru_maxrss;
  }
  t.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return t;
}

int Cards(const std::filesystem::path& netlist, char letter) {
  std::ifstream in(netlist);
  int n = 0;
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] == letter) ++n;
  return n;
}

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool WriteText(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path);
  out << text;
  return bool(out);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::pair<int, int>> cases;
  std::filesystem::path folder;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    int c = 0, r = 0;
    if (a == "--folder" && i + 1 < argc) folder = argv[++i];
    else if (std::sscanf(a.c_str(), "%dx%d", &c, &r) == 2 && c > 0 && r > 0) cases.push_back({c, r});
  }
  if (cases.empty()) cases = {{24, 20}, {80, 60}, {250, 200}};
  const bool own = folder.empty();
  if (own) folder = std::filesystem::temp_directory_path() / ("extract_bench_" + std::to_string(::getpid()));
  const bool magic = std::filesystem::exists(kMagic);
  for (auto [columns, rows] : cases) {
    const std::filesystem::path dir = folder / (std::to_string(columns) + "x" + std::to_string(rows));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    if (Run(SCMOS_GENERATE_PATH, {dir.string(), "--array", std::to_string(columns), std::to_string(rows), "--labels"}, dir,
            dir / "generate.log")
            .status != 0) {
      std::fprintf(stderr, "extract_bench: cannot generate %dx%d\n", columns, rows);
      return 1;
    }
    const long shapes = long(columns) * rows * kShapesPerInverter + 4L * rows;
    const std::filesystem::path flat = dir / "invarray", hier = dir / "invarray_h";
    std::string deck = ReadText(hier / "scmos.rul");
    const size_t at = deck.find("CHECK-MODE = FLAT");
    if (at != std::string::npos) deck.replace(at, 17, "CHECK-MODE = HIER\nHCELL = inv_h");
    WriteText(hier / "hier.rul", deck);
    struct Ours {
      const char* name;
      std::filesystem::path project;
      std::string cell;
      std::vector<std::string> more;
    } runs[] = {{"flat", flat, "invarray", {}},
                {"flat_shapes", flat, "invarray", {"-shape"}},
                {"hier", hier, "invarray_h", {"-r", (hier / "hier.rul").string()}}};
    for (const Ours& o : runs) {
      std::vector<std::string> args = {"-ok", "-p", (o.project / (o.cell + ".prj")).string(), "-s", o.cell};
      args.insert(args.end(), o.more.begin(), o.more.end());
      const Timing t = Run(BRENMOPRO_PATH, args, o.project, o.project / "run.log");
      const std::filesystem::path netlist = o.project / (o.cell + "._00") / "EXTRACT.1";
      // HIER: the subcircuit's cards once per call.
      const int m = Cards(netlist, 'M'), x = Cards(netlist, 'X');
      const int transistors = x > 0 ? m * x : m;
      std::printf("case=%s shapes=%ld transistors=%d seconds=%.2f peak_rss_kb=%ld status=%d\n", o.name, shapes,
                  transistors, t.seconds, t.peak_kb, t.status);
      std::fflush(stdout);
    }
    if (magic) {
      const std::filesystem::path m = dir / "magic";
      std::filesystem::create_directories(m);
      std::filesystem::copy_file(dir / "invarray.gds", m / "invarray.gds");
      WriteText(m / "extract.tcl",
                "gds read invarray.gds\nload invarray\nextract all\next2spice hierarchy off\next2spice\n"
                "quit -noprompt\n");
      WriteText(m / "read.tcl", "gds read invarray.gds\nquit -noprompt\n");
      const Timing e = Run(kMagic, {"-dnull", "-noconsole", "-T", "scmos", "extract.tcl"}, m, m / "extract.log");
      const Timing r = Run(kMagic, {"-dnull", "-noconsole", "-T", "scmos", "read.tcl"}, m, m / "read.log");
      int magic_transistors = 0;
      {
        std::ifstream in(m / "invarray.spice");
        for (std::string line; std::getline(in, line);)
          if (!line.empty() && (line[0] == 'M' || line[0] == 'm')) ++magic_transistors;
      }
      std::printf("case=magic shapes=%ld transistors=%d magic_seconds=%.2f magic_read_seconds=%.2f "
                  "magic_peak_rss_kb=%ld status=%d\n",
                  shapes, magic_transistors, e.seconds, r.seconds, e.peak_kb, e.status);
      std::fflush(stdout);
    }
  }
  if (own) std::filesystem::remove_all(folder);
  return 0;
}
