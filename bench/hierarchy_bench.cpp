// A project of 2,000 cells on 40 levels, each cell placing 2 to 4 lower cells as instances or arrays (so
// sub-cells are shared along very many paths) and holding 1,000 boxes on 4 layers, written through the
// cell-file codec. Times the open without cache (and the bytes its scans read against the files' total),
// the close that writes the cache, the open from the cache, the levels over the top cells, and the
// ancestors and box refresh above a bottom cell whose box grew.
// Usage: hierarchy_bench [folder]   (default: a new folder in the system's temporary folder)

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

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
  for (int layer = 0; layer < 4; ++layer) {
    cf::CellFileModel::LayerGroup g{"layer" + std::to_string(layer), {}};
    for (int i = 0; i < kBoxes / 4; ++i, ++id) {
      cf::Element e;
      e.kind = cf::ElementKind::kBoundary;
      e.id = id;
      const int32_t x = int32_t(random() % 50000), y = int32_t(random() % 50000);
      e.box = {x, y, x + 500, y + 300};
      e.points = {{x, y}, {x, y + 300}, {x + 500, y + 300}, {x + 500, y}, {x, y}};
      g.elements.push_back(e);
    }
    m.layers.push_back(std::move(g));
  }
  m.header.box = {0, 0, 50500, 50300};
  return m;
}

std::unique_ptr<CProject> Open(const std::string& prj, CLayerNames* layers, double* seconds) {
  SetCurrentProject(nullptr);
  auto p = std::make_unique<CProject>();
  p->SetFilePath(prj);
  p->SetLibraryNumber(0);
  p->SetLayerNames(layers);
  SetCurrentProject(p.get());
  const auto t = std::chrono::steady_clock::now();
  if (!p->Open()) std::fprintf(stderr, "hierarchy_bench: the project did not open\n");
  *seconds = Seconds(t);
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  std::string folder;
  if (argc > 1) {
    folder = argv[1];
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
  double open_scan, open_cache;
  auto p = Open(prj_path, &layers, &open_scan);
  std::printf("open without cache: %.3f s, scans read %llu of %llu bytes (%.2f%%), %d top cells\n", open_scan,
              (unsigned long long)p->ScannedBytes(), (unsigned long long)total, 100.0 * p->ScannedBytes() / total,
              p->TopCells().GetSize());
  auto t = std::chrono::steady_clock::now();
  p->WriteHierarchyCache();
  platform::FileInfo info;
  platform::GetFileInfo(CHierarchyCache::PathOf(*p), &info);
  std::printf("close (cache written): %.3f s, cache %lld bytes\n", Seconds(t), (long long)info.size);
  p = Open(prj_path, &layers, &open_cache);
  std::printf("open from the cache: %.3f s (%s), %.1f times faster\n", open_cache,
              p->HierarchyFromCache() ? "read from the cache" : "CACHE NOT USED", open_scan / open_cache);

  t = std::chrono::steady_clock::now();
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
  if (argc <= 1) platform::RemoveFolderTree(platform::PathFolder(folder), folder);
  return 0;
}
