// Creates N rectangles (default 10 million) in one item array the way a cell load does (grow step reset
// to 10, so the array's own growth is what is measured), then prints the time and the bytes per object,
// allocator overhead included, and the time to visit and to delete them.
//   box_bench [count]

#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "editor/database/box.h"
#include "editor/database/item_array.h"

namespace {

size_t HeapInUse() {
  struct mallinfo2 mi = mallinfo2();
  return mi.uordblks + mi.hblkhd;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
  long n = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 10000000;
  if (n <= 0) n = 10000000;
  size_t heap0 = HeapInUse();
  auto t0 = std::chrono::steady_clock::now();
  auto* objects = new CItemArray<CObj*>();
  for (long i = 0; i < n; ++i) {
    int32_t x = static_cast<int32_t>((i % 10000) * 200), y = static_cast<int32_t>((i / 10000) * 200);
    CBox* box = new CBox(Rect{x, y, x + 100, y + 50});
    box->SetLayer(static_cast<uint8_t>(i & 63));
    box->SetId(static_cast<int32_t>(i));
    if (!objects->Add(box)) {
      std::fprintf(stderr, "out of memory after %ld objects\n", i);
      return 1;
    }
  }
  double create = Seconds(t0);
  size_t heap1 = HeapInUse();

  auto t1 = std::chrono::steady_clock::now();
  int64_t area = 0;
  for (CObj* o : *objects) {
    const Rect& r = o->GetBox();
    area += int64_t(r.right - r.left) * (r.top - r.bottom);
  }
  double visit = Seconds(t1);

  auto t2 = std::chrono::steady_clock::now();
  objects->Clear(true);
  delete objects;
  double destroy = Seconds(t2);

  std::printf("objects          %ld\n", n);
  std::printf("sizeof(CBox)     %zu bytes\n", sizeof(CBox));
  std::printf("create + Add     %.3f s (%.1f ns per object)\n", create, create * 1e9 / n);
  std::printf("heap per object  %.1f bytes (object, allocator overhead and array slot)\n",
              double(heap1 - heap0) / n);
  std::printf("visit all boxes  %.3f s (checksum %lld)\n", visit, static_cast<long long>(area % 1000003));
  std::printf("delete all       %.3f s\n", destroy);
  return 0;
}
