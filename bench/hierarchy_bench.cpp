// A project of 2,000 cells on 40 levels, each cell placing 2 to 4 lower cells as instances or arrays (so
// sub-cells are shared along very many paths) and holding 1,000 boxes on 4 layers, written through the
// cell-file codec. Times the open without cache (and the bytes its scans read against the files' total),
// the close that writes the cache, the open from the cache, the levels over the top cells, and the
// ancestors and box refresh above a bottom cell whose box grew.
// Usage: hierarchy_bench [--repeat N] [folder]   (default: one round, in a new folder in the system's
// temporary folder). With N rounds of open without cache, close and open from the cache, each is printed
// as the minimum and median wall time and the minimum processor time: on a loaded machine the minimum is
// the figure to compare.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/random_box_layers.h"
#include "editor/database/cell.h"
#include "editor/database/cell_file.h"
#include "editor/database/hierarchy_cache.h"
#include "editor/database/project.h"
#include "formats/cell_file_codec.h"
#include "platform/base/atomic_write.h"
#include "platform/base/files.h"
#include "platform/base/paths.h"

namespace cf = formats::cell_file;

namespace {

constexpr int kLevels = 40;
constexpr int kPerLevel = 50;
constexpr int kBoxes = 1000;

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double ProcessorSeconds() {
  timespec ts;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + ts.tv_nsec * 1e-9;
}

// One step's times over the rounds.
struct Times {
  std::vector<double> wall, cpu;
  void Add(double w, double c) {
    wall.push_back(w);
    cpu.push_back(c);
  }
  double Min() const { return *std::min_element(wall.begin(), wall.end()); }
  double MinCpu() const { return *std::min_element(cpu.begin(), cpu.end()); }
  double Median() const {
    std::vector<double> v = wall;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  }
  std::string Text() const {
    char buf[96];
    if (wall.size() == 1)
      std::snprintf(buf, sizeof buf, "%.3f s", wall[0]);
    else
      std::snprintf(buf, sizeof buf, "min %.4f s, median %.4f s, processor min %.4f s", Min(), Median(), MinCpu());
    return buf;
  }
};

std::string Name(int level, int i) { return "c" + std::to_string(level) + "_" + std::to_string(i); }

cf::CellFileModel MakeCell(int level, std::mt19937& random) {
  cf::CellFileModel m;
  int id = 0;
  if (level > 0) {
    const int placed = 2 + int(random() % 3);
    for (int k = 0; k < placed; ++k) {
      // The first placement is one level down, so the level count is exact; the rest anywhere below.
      const int below = k == 0 ? level - 1 : int(random() % unsigned(level));
      cf::Element e;
      e.kind = random() % 2 ? cf::ElementKind::kArray : cf::ElementKind::kInstance;
      e.id = id++;
      e.cell_name = Name(below, int(random() % kPerLevel));
      e.transform.x = int32_t(random() % 100000);
      e.transform.y = int32_t(random() % 100000);
      if (e.kind == cf::ElementKind::kArray) {
        e.columns = 2 + int(random() % 3);
        e.rows = 1 + int(random() % 3);
        e.column_spacing = 30000;
        e.row_spacing = -20000;
      }
      e.box = {e.transform.x, e.transform.y, e.transform.x + 1000, e.transform.y + 1000};
      m.instances.push_back(e);
    }
  }
  AddRandomBoxLayers(&m, random, kBoxes, &id);
  return m;
}

std::unique_ptr<CProject> Open(const std::string& prj, CLayerNames* layers, Times* times) {
  SetCurrentProject(nullptr);
  auto p = std::make_unique<CProject>();
  p->SetFilePath(prj);
  p->SetLibraryNumber(0);
  p->SetLayerNames(layers);
  SetCurrentProject(p.get());
  const auto t = std::chrono::steady_clock::now();
  const double cpu = ProcessorSeconds();
  if (!p->Open()) std::fprintf(stderr, "hierarchy_bench: the project did not open\n");
  times->Add(Seconds(t), ProcessorSeconds() - cpu);
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  std::string folder;
  int rounds = 1;
  int arg = 1;
  if (arg + 1 < argc && std::strcmp(argv[arg], "--repeat") == 0) {
    rounds = std::max(1, std::atoi(argv[arg + 1]));
    arg += 2;
  }
  const bool own_folder = arg >= argc;
  if (!own_folder) {
    folder = argv[arg];
  } else {
    std::string pattern = (std::filesystem::temp_directory_path() / "hierarchy_bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return 1;
    folder = pattern;
  }
  std::mt19937 random(7);
  uint64_t total = 0;
  std::string prj = "[CHIP]\n[COMMON]\n";
  const auto t_write = std::chrono::steady_clock::now();
  for (int level = 0; level < kLevels; ++level)
    for (int i = 0; i < kPerLevel; ++i) {
      const std::string name = Name(level, i);
      std::string bytes, error;
      if (!cf::WriteCellFileModel(MakeCell(level, random), cf::WriteOptions(), &bytes, &error)) return 1;
      platform::CreateFolders(platform::JoinPath(folder, name + "._00"));
      if (!platform::AtomicWriteFile(platform::JoinPath(folder, name + "._00", "layout.1"), bytes)) return 1;
      total += bytes.size();
      prj += "CELL\t" + name + "\t" + name + "._00\n";
    }
  const std::string prj_path = platform::JoinPath(folder, "bench.prj");
  platform::AtomicWriteFile(prj_path, prj);
  std::printf("wrote %d cells, %.1f MB, in %.2f s\n", kLevels * kPerLevel, total / 1e6, Seconds(t_write));

  CLayerNameList layers({"layer0", "layer1", "layer2", "layer3"});
  Times open_scan, close, open_cache;
  std::unique_ptr<CProject> p;
  int64_t cache_bytes = 0;
  bool from_cache = true;
  uint64_t scanned = 0;
  int tops = 0;
  for (int round = 0; round < rounds; ++round) {
    p = Open(prj_path, &layers, &open_scan);
    scanned = p->ScannedBytes();
    tops = p->TopCells().GetSize();
    const auto t = std::chrono::steady_clock::now();
    const double cpu = ProcessorSeconds();
    p->WriteHierarchyCache();
    close.Add(Seconds(t), ProcessorSeconds() - cpu);
    platform::FileInfo info;
    platform::GetFileInfo(CHierarchyCache::PathOf(*p), &info);
    cache_bytes = info.size;
    p = Open(prj_path, &layers, &open_cache);
    from_cache = from_cache && p->HierarchyFromCache();
  }
  std::printf("open without cache: %s, scans read %llu of %llu bytes (%.2f%%), %d top cells\n",
              open_scan.Text().c_str(), (unsigned long long)scanned, (unsigned long long)total, 100.0 * scanned / total,
              tops);
  std::printf("close (cache written): %s, cache %lld bytes\n", close.Text().c_str(), (long long)cache_bytes);
  std::printf("open from the cache: %s (%s), %.1f times faster%s\n", open_cache.Text().c_str(),
              from_cache ? "read from the cache" : "CACHE NOT USED", open_scan.Min() / open_cache.Min(),
              rounds > 1 ? " (minimum against minimum)" : "");

  auto t = std::chrono::steady_clock::now();
  int highest = 0;
  for (CCell* top : p->TopCells()) highest = std::max(highest, top->ComputeLevel());
  std::printf("ComputeLevel over the %d top cells: %.3f ms, highest level %d\n", p->TopCells().GetSize(),
              Seconds(t) * 1e3, highest);

  CCell* bottom = p->FindCell(Name(0, 0), kFindPlain);
  const Rect b = bottom->GetBox();
  bottom->SetBox({b.left, b.bottom, b.right + 200000, b.top + 200000});
  CItemArray<CCell*> ancestors;
  t = std::chrono::steady_clock::now();
  bottom->CollectAncestors(&ancestors);
  std::printf("CollectAncestors of a bottom cell: %.3f ms, %d ancestors\n", Seconds(t) * 1e3, ancestors.GetSize());
  t = std::chrono::steady_clock::now();
  bottom->RefreshDependents();
  int grown = 0;
  for (CCell* c : ancestors)
    if (c && c->GetBox().right > 50500) ++grown;
  std::printf("RefreshDependents from that cell: %.3f s, %d ancestor boxes grew (each a box scan of its file)\n",
              Seconds(t), grown);
  SetCurrentProject(nullptr);
  p.reset();
  if (own_folder) platform::RemoveFolderTree(platform::PathFolder(folder), folder);
  return 0;
}
