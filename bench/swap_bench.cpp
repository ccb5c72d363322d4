// One cell of 1,000,000 boxes on 8 layers (1% with a property, 10% selected, 1% in groups of ten).
// Saves and reads "layout.1" as the reference, swaps the cell out (time, image bytes, bytes per box,
// resident memory before and after), swaps it in (time, equality with the store before), and swaps it
// out again unchanged (the image is reused, nothing written). Then opens a project of 2,000 small cells
// from its hierarchy cache and times the old-release probe that every open runs.
// Usage: swap_bench [folder]   (default: a new folder in the system's temporary folder)

#include <unistd.h>

#include <time.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "editor/database/box.h"
#include "editor/database/cell.h"
#include "editor/database/cell_file.h"
#include "editor/database/object_pool.h"
#include "editor/database/old_cells.h"
#include "editor/database/project.h"
#include "editor/database/swap_file.h"
#include "platform/base/atomic_write.h"
#include "platform/base/files.h"
#include "platform/base/memory_status.h"
#include "platform/base/paths.h"

namespace {

constexpr int kBoxes = 1000000;

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Processor time of this process (user and system), which a busy machine disturbs less than the clock.
double ProcessorSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Resident memory of this process, in bytes.
uint64_t Resident() {
  std::ifstream statm("/proc/self/statm");
  uint64_t size = 0, resident = 0;
  statm >> size >> resident;
  return resident * uint64_t(sysconf(_SC_PAGESIZE));
}

// A digest of what a swap must keep: ids, kinds, layers, boxes, groups, properties, selection order.
uint64_t Digest(const CCell& c) {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&](int64_t v) { h = (h ^ uint64_t(v)) * 1099511628211ull; };
  for (const CObj* o : c.Objects()) {
    if (!o) {
      mix(-1);
      continue;
    }
    mix(o->GetId());
    mix(o->GetKind());
    mix(o->GetLayer());
    mix(o->GetGroup());
    const Rect& b = o->GetBox();
    mix(b.left);
    mix(b.bottom);
    mix(b.right);
    mix(b.top);
    for (const PropertyNode* p = o->GetProperties(); p; p = p->next) mix(int64_t(p->value ? p->value->size() : 0));
  }
  for (const CObj* o : c.Selection()) mix(o->GetId());
  mix(c.GetNextObjectId());
  return h;
}

}  // namespace

int main(int argc, char** argv) {
  std::string folder;
  if (argc > 1) {
    folder = argv[1];
  } else {
    std::string pattern = (std::filesystem::temp_directory_path() / "swap_bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return 1;
    folder = pattern;
  }
  CLayerNameList layers({"l0", "l1", "l2", "l3", "l4", "l5", "l6", "l7"});
  CProject project;
  project.SetFilePath(platform::JoinPath(folder, "bench.prj"));
  project.SetLibraryNumber(0);
  project.SetLayerNames(&layers);
  SetCurrentProject(&project);

  const uint64_t resident_empty = Resident();
  auto* cell = new CCell();
  cell->SetName("big");
  cell->SetProject(&project);
  project.AddCell(cell);
  cell->SetFolder("big._00");
  platform::CreateFolders(cell->GetFolderPath());
  cell->SetFlags(kCellLoaded);
  std::mt19937 random(11);
  auto t = std::chrono::steady_clock::now();
  for (int i = 0; i < kBoxes; ++i) {
    const int32_t x = int32_t(random() % 20000000), y = int32_t(random() % 20000000);
    auto* box = new CBox(Rect{x, y, x + 200 + int32_t(random() % 800), y + 200 + int32_t(random() % 800)});
    box->SetLayer(uint8_t(i % 8));
    if (i % 100 == 0) {
      auto* p = new PropertyNode();
      p->name = "net";
      p->value = "n" + std::to_string(i);
      box->SetProperties(p);
    }
    if (i % 10 == 3) box->SetSelected(1);
    if (i % 100 == 7) box->SetGroup(1 + i / 1000);
    cell->AddObject(box, 1);
    if (i % 100 == 7) cell->GroupTable().AddToGroup(box->GetId(), 1 + i / 1000);
  }
  const uint64_t resident_loaded = Resident();
  std::printf("built %d boxes in %.2f s; the cell's objects take %.1f MB resident\n", kBoxes, Seconds(t),
              (resident_loaded - resident_empty) / 1e6);

  t = std::chrono::steady_clock::now();
  if (cell->Save() != kSaveOk) return 1;
  const double save = Seconds(t);
  platform::FileInfo info;
  platform::GetFileInfo(cell->GetFilePath(), &info);
  double read_layout = 0;
  {
    CCell reference;
    reference.SetName("big");
    reference.SetProject(&project);
    reference.SetFolder("big._00");
    t = std::chrono::steady_clock::now();
    if (!reference.LoadPlain()) return 1;
    read_layout = Seconds(t);
  }
  object_pool::ReleaseFreePages();
  platform::ReleaseFreeMemory();
  std::printf("layout.1: %lld bytes, saved in %.3f s, read in %.3f s\n", (long long)info.size, save, read_layout);

  const uint64_t digest = Digest(*cell);
  const uint64_t before = Resident();
  t = std::chrono::steady_clock::now();
  double cpu = ProcessorSeconds();
  if (!cell->SwapOut()) return 1;
  const double swap_out = Seconds(t), swap_out_cpu = ProcessorSeconds() - cpu;
  const uint64_t after = Resident();
  const uint64_t image = cell->GetSwapFile()->LastImageSize();
  const double freed = double(before - after) / double(resident_loaded - resident_empty);
  std::printf("swap-out: %.3f s (processor %.3f s), image %llu bytes (%.1f bytes per box), resident %.1f MB -> %.1f MB (%.0f%% of the "
              "objects' memory freed)\n",
              swap_out, swap_out_cpu, (unsigned long long)image, double(image) / kBoxes, before / 1e6, after / 1e6, 100 * freed);
  t = std::chrono::steady_clock::now();
  cpu = ProcessorSeconds();
  if (!cell->Load()) return 1;
  const double swap_in = Seconds(t), swap_in_cpu = ProcessorSeconds() - cpu;
  const bool equal = Digest(*cell) == digest;
  std::printf("swap-in: %.3f s (processor %.3f s; layout.1 read: %.3f s), store %s\n", swap_in, swap_in_cpu, read_layout,
              equal ? "equal" : "DIFFERENT");
  t = std::chrono::steady_clock::now();
  cpu = ProcessorSeconds();
  if (!cell->SwapOut()) return 1;
  std::printf("swap-out again unchanged: %.4f s (processor %.4f s), %llu bytes written\n", Seconds(t),
              ProcessorSeconds() - cpu,
              (unsigned long long)cell->GetSwapFile()->LastBytesWritten());
  std::printf("targets: swap-out %s, swap-in %s, no slower than layout.1 %s, bytes per box %s, memory freed %s\n",
              swap_out < 0.4 ? "met" : "MISSED", swap_in < 0.4 ? "met" : "MISSED",
              swap_in <= read_layout ? "met" : "MISSED", double(image) / kBoxes <= 45 ? "met" : "MISSED",
              freed >= 0.7 ? "met" : "MISSED");
  SetCurrentProject(nullptr);

  // The old-release probe over 2,000 cells opened from their cache.
  const std::string many = platform::JoinPath(folder, "many");
  std::string prj = "[CHIP]\n[COMMON]\n";
  for (int i = 0; i < 2000; ++i) {
    const std::string name = "c" + std::to_string(i);
    platform::CreateFolders(platform::JoinPath(many, name + "._00"));
    CProject owner;
    owner.SetFilePath(platform::JoinPath(many, "x.prj"));
    owner.SetLayerNames(&layers);
    CCell c;
    c.SetName(name);
    c.SetProject(&owner);
    c.SetFolder(name + "._00");
    c.SetFlags(kCellLoaded);
    c.AddObject(new CBox(Rect{0, 0, 10, 10}), 1);
    if (c.WriteNew() != 1) return 1;
    prj += "CELL\t" + name + "\t" + name + "._00\n";
  }
  platform::AtomicWriteFile(platform::JoinPath(many, "many.prj"), prj);
  auto open = [&](double* seconds) {
    auto p = std::make_unique<CProject>();
    p->SetFilePath(platform::JoinPath(many, "many.prj"));
    p->SetLibraryNumber(0);
    p->SetLayerNames(&layers);
    SetCurrentProject(p.get());
    const auto t0 = std::chrono::steady_clock::now();
    p->Open();
    *seconds = Seconds(t0);
    return p;
  };
  double first, cached;
  auto p = open(&first);
  p->WriteHierarchyCache();
  p.reset();
  p = open(&cached);
  // The probe as the open runs it (over the releases the cache recorded), then the same test reading
  // every cell file afresh, as a project without its cache would.
  t = std::chrono::steady_clock::now();
  if (!ConvertOldCells(p->Cells())) return 1;
  const double probe = Seconds(t);
  t = std::chrono::steady_clock::now();
  int old = 0;
  for (CCell* c : p->Cells()) old += IsOldLayoutData(c->GetFilePath());
  const double cold = Seconds(t);
  std::printf("2,000-cell project: open from %s %.1f ms, its old-release probe %.2f ms (target: 25 ms at most); "
              "the probe reading every cell file %.1f ms (%d old cells)\n",
              p->HierarchyFromCache() ? "the cache" : "a RESCAN", cached * 1000, probe * 1000, cold * 1000, old);
  SetCurrentProject(nullptr);
  return 0;
}
