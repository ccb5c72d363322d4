// The checker's DATA IN and expansion on generated layouts: OpenRunInputs + ReadCellLayouts +
// ExpandCells in FLAT and in CELL mode without HCELLs (the HCELL choice timed apart), each case in a child
// process for its peak memory, with the files it opened counted. Layouts, written as projects by the cell
// file codec and as GDSII streams:
//   flat  one cell of N random boxes (geom_boxes seed 1) over 4 layers;
//   hier  N/1000 leaf cells of 1,000 boxes laid out in 10 middle cells, flattening to N boxes;
//   deep  three nested levels of k x k arrays of a one-box leaf (k^6 near N).
// KLayout in the same run, when installed: `klayout -b -r bench/klayout_expand.py` reads each stream,
// flattens it and merges every layer (Region.merged, min_coherence false), timed together. Each layer's
// polygons and area are compared with the checker's edge files.
// Each side runs --runs times (3 unless told), in rounds of FLAT, CELL and KLayout so that both meet the
// same moments of the machine; each prints the least seconds and the least processor seconds of its runs
// (one run of either may meet a cold processor, a page cache being written back or a busy core). Every
// run writes a fresh work folder; the layers of each run must equal the first run's, whose folders stay.
// Usage: expand_bench [--sizes N,N...] [--cases flat,hier,deep] [--runs R] [folder]   (default
// 10^4,10^5,10^6; a temporary folder, removed)
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench/file_sink.h"
#include "engine/layers/cell_expansion.h"
#include "engine/layers/cell_reader.h"
#include "engine/layers/hcell_choice.h"
#include "engine/layers/layer_measure.h"
#include "engine/layers/layer_table.h"
#include "engine/layers/record_pools.h"
#include "engine/layers/run_context.h"
#include "engine/layers/run_inputs.h"
#include "engine/layers/work_files.h"
#include "formats/cell_file_codec.h"
#include "formats/gdsii_stream.h"
#include "platform/base/files.h"
#include "platform/base/paths.h"

// ---- Counting the files the engine opens: the bench's own definitions come before the C library's. ----

namespace {
std::atomic<long> g_opens{0};
template <typename F>
F Next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}
}  // namespace

extern "C" {
int open(const char* path, int flags, ...) {
  static auto real = Next<int (*)(const char*, int, ...)>("open");
  va_list ap;
  va_start(ap, flags);
  const mode_t mode = (flags & O_CREAT) ? mode_t(va_arg(ap, int)) : 0;
  va_end(ap);
  ++g_opens;
  return real(path, flags, mode);
}
int open64(const char* path, int flags, ...) {
  static auto real = Next<int (*)(const char*, int, ...)>("open64");
  va_list ap;
  va_start(ap, flags);
  const mode_t mode = (flags & O_CREAT) ? mode_t(va_arg(ap, int)) : 0;
  va_end(ap);
  ++g_opens;
  return real(path, flags, mode);
}
FILE* fopen(const char* path, const char* mode) {
  static auto real = Next<FILE* (*)(const char*, const char*)>("fopen");
  ++g_opens;
  return real(path, mode);
}
FILE* fopen64(const char* path, const char* mode) {
  static auto real = Next<FILE* (*)(const char*, const char*)>("fopen64");
  ++g_opens;
  return real(path, mode);
}
}

namespace {

namespace cf = formats::cell_file;
namespace g = formats::gdsii;
using Clock = std::chrono::steady_clock;
constexpr int kLayers = 4;

// A file the cell writer can patch its section boxes into.
class CPatchFileSink : public formats::CByteSink {
 public:
  explicit CPatchFileSink(const std::string& path) : f_(std::fopen(path.c_str(), "w+b")) {
    if (f_) std::setvbuf(f_, nullptr, _IOFBF, 1 << 20);
  }
  ~CPatchFileSink() override {
    if (f_) std::fclose(f_);
  }
  bool Write(const void* data, size_t size) override {
    if (!f_ || std::fwrite(data, 1, size, f_) != size) return false;
    position_ += size;
    return true;
  }
  bool Patch(uint64_t at, const void* data, size_t size) override {
    return f_ && std::fseek(f_, long(at), SEEK_SET) == 0 && std::fwrite(data, 1, size, f_) == size &&
           std::fseek(f_, 0, SEEK_END) == 0;
  }
  uint64_t Position() const override { return position_; }

 private:
  std::FILE* f_;
  uint64_t position_ = 0;
};

struct BoxRec {
  int32_t l, b, r, t;
  int layer;
};
struct Placement {
  std::string cell;
  int32_t x = 0, y = 0, columns = 0, rows = 0, dx = 0, dy = 0;  // columns 0: an instance
};
struct Cell {
  std::string name;
  std::vector<BoxRec> boxes;
  std::vector<Placement> placements;
};

// geom_boxes' sequence: sides of 100 to 5000 in a field, layers in turn.
std::vector<BoxRec> RandomBoxes(long long count, unsigned seed, long long field) {
  std::mt19937_64 random(seed);
  std::uniform_int_distribution<long long> side(100, 5000);
  std::vector<BoxRec> boxes;
  boxes.reserve(size_t(count));
  for (long long i = 0; i < count; ++i) {
    long long w = side(random), h = side(random);
    long long x = std::uniform_int_distribution<long long>(0, field - w)(random);
    long long y = std::uniform_int_distribution<long long>(0, field - h)(random);
    boxes.push_back({int32_t(x), int32_t(y), int32_t(x + w), int32_t(y + h), int(i % kLayers)});
  }
  return boxes;
}

std::vector<Cell> MakeLayout(const std::string& kind, long long n, long long* flattened) {
  std::vector<Cell> cells;
  if (kind == "flat") {
    cells.push_back({"TOP", RandomBoxes(n, 1, 10000000), {}});
    *flattened = n;
  } else if (kind == "hier") {
    const long long leaves = std::max(1LL, n / 1000);
    const long long middles = std::min(10LL, leaves);
    Cell top{"TOP", {}, {}};
    std::vector<Cell> mids(static_cast<size_t>(middles));
    for (long long m = 0; m < middles; ++m) {
      mids[size_t(m)].name = "MID" + std::to_string(m);
      top.placements.push_back({mids[size_t(m)].name, 0, int32_t(m * 3000000)});
    }
    for (long long i = 0; i < leaves; ++i) {
      Cell leaf{"LEAF" + std::to_string(i), RandomBoxes(1000, unsigned(i + 1), 200000), {}};
      Cell& mid = mids[size_t(i % middles)];
      const long long slot = i / middles;
      mid.placements.push_back({leaf.name, int32_t((slot % 10) * 250000), int32_t((slot / 10) * 250000)});
      cells.push_back(std::move(leaf));
    }
    for (Cell& m : mids) cells.push_back(std::move(m));
    cells.insert(cells.begin(), std::move(top));
    *flattened = leaves * 1000;
  } else {
    const int k = std::max(2, int(std::lround(std::pow(double(n), 1.0 / 6))));
    cells.push_back({"TOP", {}, {{"L3", 0, 0}}});
    cells.push_back({"L3", {}, {{"L2", 0, 0, k, k, 3000 * k * k, 3000 * k * k}}});
    cells.push_back({"L2", {}, {{"L1", 0, 0, k, k, 3000 * k, 3000 * k}}});
    cells.push_back({"L1", {}, {{"LEAF", 0, 0, k, k, 3000, 3000}}});
    cells.push_back({"LEAF", {{0, 0, 2000, 1000, 0}}, {}});
    *flattened = (long long)k * k * k * k * k * k;
  }
  return cells;
}

bool WriteProject(const std::string& folder, const std::vector<Cell>& cells) {
  std::string prj = "[CHIP]\nTECH_FILE\tbench.tec\n[COMMON]\n", tec = "%\tdefinition\n", gds = "%\tgds_num\n";
  for (int l = 0; l < kLayers; ++l) {
    tec += "L" + std::to_string(l + 1) + "\n";
    gds += "L" + std::to_string(l + 1) + "\t" + std::to_string(l + 1) + "\n";
  }
  if (!platform::WriteWholeFile(folder + "/bench.tec", tec + gds)) return false;
  for (const Cell& c : cells) {
    prj += "CELL\t" + c.name + "\t" + c.name + "._00\n";
    const std::string dir = folder + "/" + c.name + "._00";
    platform::CreateFolders(dir);
    CPatchFileSink sink(dir + "/layout.1");
    cf::CCellFileWriter w(&sink, cf::WriteOptions{});
    if (!w.Begin(cf::Box{}, {})) return false;
    cf::Element e;
    if (!c.placements.empty()) {
      w.BeginSection(cf::kTagInstanceSection);
      for (const Placement& p : c.placements) {
        e.Clear();
        e.kind = p.columns ? cf::ElementKind::kArray : cf::ElementKind::kInstance;
        e.cell_name = p.cell;
        e.transform.x = p.x;
        e.transform.y = p.y;
        if (p.columns) {
          e.columns = p.columns;
          e.rows = p.rows;
          e.column_spacing = p.dx;
          e.row_spacing = p.dy;
        }
        if (!w.WriteElement(e)) return false;
      }
      w.EndSection(cf::Box{});
    }
    w.BeginSection(cf::kTagLayerSection);
    for (int l = 0; l < kLayers; ++l) {
      bool named = false;
      for (const BoxRec& b : c.boxes) {
        if (b.layer != l) continue;
        if (!named) w.Layer("L" + std::to_string(l + 1));
        named = true;
        e.Clear();
        e.kind = cf::ElementKind::kBoundary;
        e.box = {b.l, b.b, b.r, b.t};
        e.points = {{b.l, b.b}, {b.r, b.b}, {b.r, b.t}, {b.l, b.t}, {b.l, b.b}};
        if (!w.WriteElement(e)) return false;
      }
    }
    w.EndSection(cf::Box{});
    if (!w.End()) return false;
  }
  return platform::WriteWholeFile(folder + "/bench.prj", prj);
}

bool WriteGds(const std::string& path, const std::vector<Cell>& cells) {
  CFileSink sink(path);
  g::CGdsWriter w(&sink);
  w.Int16(g::kHeader, 600);
  const g::DateSet d{2026, 1, 1, 0, 0, 0};
  w.Dates(g::kBgnLib, d, d);
  w.String(g::kLibName, "EXPAND");
  const double units[2] = {0.001, 1e-9};
  w.Real8(g::kUnits, units, 2);
  for (auto it = cells.rbegin(); it != cells.rend(); ++it) {  // children first
    w.Dates(g::kBgnStr, d, d);
    w.String(g::kStrName, it->name);
    for (const BoxRec& b : it->boxes) {
      const int32_t xy[10] = {b.l, b.b, b.r, b.b, b.r, b.t, b.l, b.t, b.l, b.b};
      w.NoData(g::kBoundary);
      w.Int16(g::kLayer, int16_t(b.layer + 1));
      w.Int16(g::kDatatype, 0);
      w.Points(xy, 5);
      w.NoData(g::kEndEl);
    }
    for (const Placement& p : it->placements) {
      w.NoData(p.columns ? g::kAref : g::kSref);
      w.String(g::kSname, p.cell);
      if (p.columns) {
        const int16_t cr[2] = {int16_t(p.columns), int16_t(p.rows)};
        w.Int16(g::kColRow, cr, 2);
        const int32_t xy[6] = {p.x, p.y, p.x + p.columns * p.dx, p.y, p.x, p.y + p.rows * p.dy};
        w.Points(xy, 3);
      } else {
        const int32_t xy[2] = {p.x, p.y};
        w.Points(xy, 1);
      }
      w.NoData(g::kEndEl);
    }
    w.NoData(g::kEndStr);
  }
  w.NoData(g::kEndLib);
  w.PadToBlock();
  return w.Flush();
}

struct Result {
  double seconds = 0, hcell_seconds = -1;
  long opens = 0;
  std::vector<std::pair<long long, std::string>> layers;  // polygons, area per layer
  bool ok = false;
};

// The process's processor time (user and system): on a busy machine wall time also counts the waits
// for a core and for the disk.
double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// In a child: one engine run; the result line goes into `out`.
void RunEngine(const std::string& folder, int mode, const std::string& work, const std::string& out) {
  engine::CRunSetup setup;
  engine::CRunContext run(setup);
  engine::CRunScope scope(run);
  std::string line = "ok=0";
  if (engine::InitRunPools()) {
    run.settings.check_mode = mode;
    platform::CreateFolders(work);
    const long opens_before = g_opens.load();
    const Clock::time_point t0 = Clock::now();
    const double cpu0 = CpuSeconds();
    double hcell_seconds = -1;
    bool ok = engine::OpenRunInputs((folder + "/bench.prj").c_str(), "TOP", nullptr, nullptr, nullptr);
    run.verify_dir = run.work_dir = work;
    ok = ok && engine::ReadCellLayouts();
    if (ok && mode != 0) {
      const Clock::time_point h = Clock::now();
      ok = engine::ChooseHcells();
      hcell_seconds = std::chrono::duration<double>(Clock::now() - h).count();
    }
    ok = ok && engine::ExpandCells();
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    const double cpu = CpuSeconds() - cpu0;
    const long opens = g_opens.load() - opens_before;
    std::ostringstream s;
    s << "ok=" << (ok ? 1 : 0) << " seconds=" << seconds << " cpu=" << cpu << " hcell=" << hcell_seconds << " opens=" << opens;
    for (int l = 0; l < kLayers && ok; ++l) {
      engine::LayerMeasure m;
      ok = engine::MeasureLayerEdgeFile(work + "/L" + std::to_string(l + 1) + ".DAT", &m);
      s << " L" << (l + 1) << "=" << m.polygons << ":" << engine::LayerAreaText(m);
    }
    line = s.str();
  }
  platform::WriteWholeFile(out, line + "\n");
}

std::string Field(const std::string& text, const std::string& key) {
  const size_t at = text.find(key + "=");
  if (at == std::string::npos) return "";
  const size_t begin = at + key.size() + 1;
  return text.substr(begin, text.find_first_of(" \n", begin) - begin);
}

long WaitChild(pid_t pid) {
  int status = 0;
  struct rusage usage {};
  wait4(pid, &status, 0, &usage);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? usage.ru_maxrss : -1;
}

std::string Totals(const std::string& line, long long* polygons) {
  long double area = 0;
  *polygons = 0;
  for (int l = 1; l <= kLayers; ++l) {
    const std::string v = Field(line, "L" + std::to_string(l));
    const size_t colon = v.find(':');
    if (colon == std::string::npos) continue;
    *polygons += std::atoll(v.substr(0, colon).c_str());
    area += std::strtold(v.substr(colon + 1).c_str(), nullptr);
  }
  char text[64];
  std::snprintf(text, sizeof text, "%.0Lf", area);
  return text;
}

// The per-layer fields of a result line: what every run of a case must give alike.
std::string Layers(const std::string& line) {
  const size_t at = line.find(" L1=");
  return at == std::string::npos ? std::string() : line.substr(at);
}

// The least times of a side's runs (each kept as the run printed it) and its largest peak memory.
struct Best {
  double seconds = -1, cpu = -1, hcell = -1, wall = -1;
  std::string seconds_text, cpu_text, hcell_text;
  long peak = 0;
  void Note(const std::string& line, long run_peak, double run_wall = -1) {
    Least(Field(line, "seconds"), &seconds, &seconds_text);
    Least(Field(line, "cpu"), &cpu, &cpu_text);
    Least(Field(line, "hcell"), &hcell, &hcell_text);
    if (run_wall >= 0 && (wall < 0 || run_wall < wall)) wall = run_wall;
    peak = std::max(peak, run_peak);
  }

 private:
  static void Least(const std::string& text, double* value, std::string* kept) {
    if (text.empty()) return;
    const double v = std::atof(text.c_str());
    if (kept->empty() || v < *value) *value = v, *kept = text;
  }
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<long long> sizes = {10000, 100000, 1000000};
  std::vector<std::string> kinds = {"flat", "hier", "deep"};
  std::string folder;
  int runs = 3;
  auto split = [](const std::string& text) {
    std::vector<std::string> out;
    std::stringstream s(text);
    for (std::string item; std::getline(s, item, ',');) out.push_back(item);
    return out;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--sizes" && i + 1 < argc) {
      sizes.clear();
      for (const std::string& s : split(argv[++i])) sizes.push_back(std::atoll(s.c_str()));
    } else if (arg == "--cases" && i + 1 < argc) {
      kinds = split(argv[++i]);
    } else if (arg == "--runs" && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (folder.empty() && arg[0] != '-') {
      folder = std::filesystem::absolute(arg).string();
    } else {
      std::fprintf(stderr, "usage: expand_bench [--sizes N,N...] [--cases flat,hier,deep] [--runs R] [folder]\n");
      return 2;
    }
  }
  const bool own = folder.empty();
  if (own) {
    std::string pattern = (std::filesystem::temp_directory_path() / "expand_bench.XXXXXX").string();
    if (!mkdtemp(pattern.data())) return 1;
    folder = pattern;
  }
  const bool have_klayout = std::system("command -v klayout > /dev/null 2>&1") == 0;
  int status = 0;
  for (long long n : sizes) {
    for (const std::string& kind : kinds) {
      const std::string dir = folder + "/" + kind + std::to_string(n);
      platform::CreateFolders(dir);
      long long flattened = 0;
      {
        const std::vector<Cell> cells = MakeLayout(kind, n, &flattened);
        if (!WriteProject(dir, cells) || !WriteGds(dir + "/layout.gds", cells)) {
          std::fprintf(stderr, "expand_bench: cannot write %s\n", dir.c_str());
          return 1;
        }
      }
      // Round by round; the first round's files stay, a later round's are removed once compared.
      Best engine[2];
      Best klayout;
      std::string engine_lines[2], kl_first;
      bool kl_same = true;
      for (int round = 0; round < runs; ++round) {
        const std::string suffix = round ? "." + std::to_string(round + 1) : "";
        for (int mode : {0, 1}) {
          std::fflush(stdout);
          const std::string out = dir + "/result" + std::to_string(mode) + suffix + ".txt";
          const std::string work = dir + "/work" + std::to_string(mode) + suffix;
          const pid_t pid = fork();
          if (pid == 0) {
            RunEngine(dir, mode, work, out);
            _exit(0);
          }
          const long peak = WaitChild(pid);
          std::string line;
          platform::ReadWholeFile(out, &line);
          if (Field(line, "ok") != "1") status = 1;
          engine[mode].Note(line, peak);
          if (round == 0) {
            engine_lines[mode] = line;
          } else {
            if (Layers(line) != Layers(engine_lines[mode])) {
              std::printf("case=%s n=%lld mode=%s run=%d layers=differ\n", kind.c_str(), n, mode ? "cell" : "flat",
                          round + 1);
              status = 1;
            }
            std::filesystem::remove_all(work);
            std::filesystem::remove(out);
          }
        }
        if (!have_klayout) continue;
        const std::string kl_out = dir + "/klayout" + suffix + ".txt";
        const std::string command = "QT_QPA_PLATFORM=offscreen klayout -b -r " KLAYOUT_EXPAND_SCRIPT " -rd inp=" + dir +
                                    "/layout.gds > " + kl_out + " 2>&1";
        const Clock::time_point t0 = Clock::now();
        const int kl = std::system(command.c_str());
        const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
        std::string text;
        platform::ReadWholeFile(kl_out, &text);
        bool same = kl == 0;
        for (int l = 1; l <= kLayers; ++l) {
          const std::string key = "L" + std::to_string(l);
          const std::string theirs = Field(text, key);  // KLayout lists only the layers the stream holds
          same = same && (theirs.empty() ? "0:0" : theirs) == Field(engine_lines[0], key);
        }
        kl_same = kl_same && same;
        klayout.Note(text, std::atol(Field(text, "peak_rss_kb").c_str()), wall);
        if (round == 0) kl_first = text;
        else std::filesystem::remove(kl_out);
      }
      for (int mode : {0, 1}) {
        const std::string& line = engine_lines[mode];
        long long polygons = 0;
        const std::string area = Totals(line, &polygons);
        std::printf("case=%s n=%lld flattened=%lld mode=%s seconds=%s cpu=%s polygons=%lld area=%s files_opened=%s "
                    "peak_rss_kb=%ld%s%s\n",
                    kind.c_str(), n, flattened, mode ? "cell" : "flat", engine[mode].seconds_text.c_str(),
                    engine[mode].cpu_text.c_str(), polygons, area.c_str(), Field(line, "opens").c_str(), engine[mode].peak,
                    mode ? " hcell_seconds=" : "", mode ? engine[mode].hcell_text.c_str() : "");
      }
      if (Layers(engine_lines[0]) != Layers(engine_lines[1]))
        std::printf("case=%s n=%lld flat_and_cell_layers=differ\n", kind.c_str(), n);
      if (!have_klayout) continue;
      long long polygons = 0;
      const std::string area = Totals(kl_first, &polygons);
      std::printf("case=%s n=%lld flattened=%lld mode=klayout seconds=%s cpu=%s polygons=%lld area=%s wall_seconds=%.3f "
                  "peak_rss_kb=%ld same_layers=%s\n",
                  kind.c_str(), n, flattened, klayout.seconds_text.c_str(), klayout.cpu_text.c_str(), polygons,
                  area.c_str(), klayout.wall, klayout.peak, kl_same ? "yes" : "no");
    }
  }
  if (own) std::filesystem::remove_all(folder);
  return status;
}
