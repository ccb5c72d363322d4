/*
 * Moves edge lists between queues and the layer files of the work folder, and turns polygons into
 * edge queues. A layer file starts with a 32-bit record count, so an empty layer is a lone zero.
 * The write paths log an error and mark the run failed when they cannot open their file.
 * CEdgeFileWriter builds a layer record by record in a temporary file, which becomes the layer
 * only through Close. The polygon conversion shares the run's shape flags with the
 * self-intersection test, so a shape already flagged is not tested again.
 */
#include "engine/layers/edge_files.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include "engine/layers/run_context.h"
#include "engine/layers/run_messages.h"
#include "engine/layers/work_dirs.h"
#include "engine/layers/work_files.h"
#include "geometry/exact_math.h"
#include "platform/base/files.h"

namespace engine {
namespace {

bool WriteEmptyFile(const std::string& path) {
  std::FILE* out = path.empty() ? nullptr : std::fopen(path.c_str(), "wb");
  const int32_t zero = 0;
  bool ok = out && std::fwrite(&zero, 4, 1, out) == 1;
  // Buffered data may reach the disk only at the close, so a failing close counts as a failed
  // write.
  if (out && std::fclose(out) != 0) ok = false;
  if (!ok) {
    LogRunMessage("ERROR> CANNOT OPEN '%s' DISK TO WRITE DATA...", path.c_str());
    MarkRunFailed();
  }
  return ok;
}

bool WriteTo(const std::string& path, CEdgeBufDiskQ* queue) {
  if (!queue) return WriteEmptyFile(path);
  if (path.empty()) {
    LogRunMessage("ERROR> CANNOT OPEN '%s' FILE TO WRITE DATA...", path.c_str());
    MarkRunFailed();
    return false;
  }
  return queue->WriteTo(path);
}

// Unlike WriteTo, this needs a queue; null does not stand for an empty layer here.
bool EndWriteTo(const std::string& path, CEdgeBufDiskQ* queue) {
  if (path.empty()) {
    LogRunMessage("ERROR> CANNOT OPEN '%s' FILE TO WRITE DATA...", path.c_str());
    MarkRunFailed();
    return false;
  }
  return queue->EndWriteTo(path);
}

int32_t ReadFrom(const std::string& path, CEdgeBufDiskQ* queue) {
  if (!queue || !queue->OpenFile(path)) return 0;
  return queue->Total();
}

// Coordinates are widened to 64 bits so that the difference of two 32-bit values cannot overflow.
struct Segment {
  int64_t ax, ay, bx, by;
  int32_t index;
};

int Orient(const Segment& s, int64_t px, int64_t py) {
  return SignOfCross(double(s.bx - s.ax), double(s.by - s.ay), double(px - s.ax), double(py - s.ay));
}

// Compares with the segment's bounding box only, so the answer holds only for a point already
// known to be collinear with it.
bool OnSegment(const Segment& s, int64_t px, int64_t py) {
  return std::min(s.ax, s.bx) <= px && px <= std::max(s.ax, s.bx) && std::min(s.ay, s.by) <= py &&
         py <= std::max(s.ay, s.by);
}

// Closed segment test: a crossing, a touch or a collinear overlap.
bool SegmentsMeet(const Segment& p, const Segment& q) {
  const int o1 = Orient(p, q.ax, q.ay), o2 = Orient(p, q.bx, q.by);
  const int o3 = Orient(q, p.ax, p.ay), o4 = Orient(q, p.bx, p.by);
  // Opposite signs on both segments mean a proper crossing. A zero means an end point on the
  // other's line, and then the box test decides whether it touches.
  if (o1 * o2 < 0 && o3 * o4 < 0) return true;
  return (o1 == 0 && OnSegment(p, q.ax, q.ay)) || (o2 == 0 && OnSegment(p, q.bx, q.by)) ||
         (o3 == 0 && OnSegment(q, p.ax, p.ay)) || (o4 == 0 && OnSegment(q, p.bx, p.by));
}

// Consecutive edges share a point; they meet elsewhere only when the second turns straight back.
bool DoublesBack(const Segment& p, const Segment& q) {
  const int64_t dx1 = p.bx - p.ax, dy1 = p.by - p.ay, dx2 = q.bx - q.ax, dy2 = q.by - q.ay;
  // A zero cross product means parallel, a negative dot product means reversed: (0,0) to (10,0) to
  // (4,0) gives -60 and doubles back, while going on to (15,0) gives 50 and does not.
  return SignOfCross(double(dx1), double(dy1), double(dx2), double(dy2)) == 0 && dx1 * dx2 + dy1 * dy2 < 0;
}

}  // namespace

CEdgeFileWriter::CEdgeFileWriter(const char* layer) : path_(WorkDatFilePath(layer)) {
  // The serial keeps the temporary names of several writers for the same layer apart, also across
  // threads.
  static std::atomic<int> serial{0};
  temp_ = path_ + ".part" + std::to_string(++serial);
  file_ = path_.empty() ? nullptr : std::fopen(temp_.c_str(), "wb");
  // Reserves the place of the count, which Close fills in once it is known.
  const int32_t zero = 0;
  failed_ = !file_ || std::fwrite(&zero, 4, 1, file_) != 1;
  buffer_.reserve(4096);
}

// Close clears file_, so only a writer that was never closed gets here with a file, and its
// temporary is dropped without touching the layer.
CEdgeFileWriter::~CEdgeFileWriter() {
  if (!file_) return;
  std::fclose(file_);
  platform::RemoveFile(temp_, nullptr);
}

bool CEdgeFileWriter::Flush() {
  if (!failed_ && !buffer_.empty())
    failed_ = std::fwrite(buffer_.data(), sizeof(EdgeRecord), buffer_.size(), file_) != buffer_.size();
  buffer_.clear();
  return !failed_;
}

// Records are written out when the buffer is full, so a disk error may surface only at a later Add
// or in Close. After a failure every further Add answers false.
bool CEdgeFileWriter::Add(const EdgeRecord& record) {
  if (failed_) return false;
  buffer_.push_back(record);
  ++count_;
  return buffer_.size() < buffer_.capacity() || Flush();
}

// Without this call no layer appears. If the file never opened, failed_ is set and Flush answers
// false, which keeps fseek away from a null file. The rename comes last, so the layer's name never
// stands for a half-written file.
bool CEdgeFileWriter::Close() {
  bool ok = Flush() && std::fseek(file_, 0, SEEK_SET) == 0 && std::fwrite(&count_, 4, 1, file_) == 1;
  if (file_ && std::fclose(file_) != 0) ok = false;
  file_ = nullptr;
  std::string error;
  const bool renamed = ok && platform::ReplaceFile(temp_, path_, &error);
  if (renamed) return true;
  platform::RemoveFile(temp_, nullptr);
  LogRunMessage(ok ? "ERROR> CANNOT MAKE '%s' FILE TO WRITE DATA..." : "ERROR> CANNOT OPEN '%s' FILE TO WRITE DATA...",
                path_.c_str());
  MarkRunFailed();
  return false;
}

bool WriteEdgeFile(const char* layer, CEdgeBufDiskQ* queue) { return WriteTo(WorkDatFilePath(layer), queue); }
bool WriteEdgeFileDbe(const char* layer, CEdgeBufDiskQ* queue) { return WriteTo(WorkDbeFilePath(layer), queue); }
bool EndWriteEdgeFile(const char* layer, CEdgeBufDiskQ* queue) { return EndWriteTo(WorkDatFilePath(layer), queue); }
int32_t ReadEdgeFile(const char* layer, CEdgeBufDiskQ* queue) { return ReadFrom(WorkDatFilePath(layer), queue); }
int32_t ReadEdgeFileDbe(const char* layer, CEdgeBufDiskQ* queue) { return ReadFrom(WorkDbeFilePath(layer), queue); }

// Reads the queue to its end and answers the number of entries, one for each value between the
// lowest and highest tag, used or not. Tags 7, 3 and 5 give 5 entries, with tag t at index t - 3.
// The answer is 0 for an empty queue and when memory runs out.
int64_t BuildIdRangeTable(IdRangeEntry** table, int64_t* capacity, ScratchSlot slot, CEdgeBufDiskQ* queue) {
  if (!table || !capacity || !queue) return 0;
  EdgeRecord r;
  bool any = false;
  int32_t lo = 0, hi = 0;
  while (queue->ReadNext(&r)) {
    if (!any) {
      lo = hi = r.tag;
      any = true;
    } else if (r.tag < lo) {
      lo = r.tag;
    } else if (r.tag > hi) {
      hi = r.tag;
    }
  }
  if (!any) return 0;
  CRunContext& run = CurrentRun();
  // Set before the table is allocated, and left unchanged when the queue is empty.
  run.id_range_min = lo;
  run.id_range_max = hi;
  // Computed in 64 bits because the full range of 32-bit tags exceeds an int32_t.
  const int64_t entries = int64_t(hi) - int64_t(lo) + 1;
  // The table must fit the run's memory share like every other buffer.
  const int64_t budget = int64_t(FreeMemoryRecordCapacity(sizeof(IdRangeEntry), 1));
  void* buffer = *table;
  int64_t bytes = *capacity * int64_t(sizeof(IdRangeEntry));
  if (entries > budget || !GrowScratchArray(&buffer, &bytes, entries, sizeof(IdRangeEntry), slot)) {
    if (entries > budget) ReportOutOfMemory();
    return 0;
  }
  *table = static_cast<IdRangeEntry*>(buffer);
  *capacity = bytes / int64_t(sizeof(IdRangeEntry));
  for (int64_t i = 0; i < entries; ++i) {
    (*table)[i].tag = static_cast<int32_t>(lo + i);
    (*table)[i].values[0] = (*table)[i].values[1] = 0;
  }
  return entries;
}

int32_t IdRangeMin() { return CurrentRun().id_range_min; }
int32_t IdRangeMax() { return CurrentRun().id_range_max; }

bool CopyNonVerticalEdges(CEdgeBufDiskQ* from, CEdgeBufDiskQ* to) {
  if (!from || !to) return false;
  EdgeRecord r;
  while (from->ReadNext(&r))
    if (r.x1 != r.x2 && !to->AddRecord(r)) return false;
  // ReadNext also ends the loop on a read error, so the end of the data has to be told from a
  // failure.
  return !from->Failed();
}

// Takes a closed list whose last point repeats the first, so n points make n - 1 edges.
// Neighbouring edges are tested for doubling back; the other pairs are tested in a sweep over x
// that compares only edges whose x ranges meet.
bool PointListIntersectsItself(int32_t n, const int32_t* x, const int32_t* y) {
  const int32_t edges = n - 1;
  if (edges < 2 || !x || !y) return false;
  std::vector<Segment> segs(static_cast<size_t>(edges));
  for (int32_t i = 0; i < edges; ++i) segs[size_t(i)] = {x[i], y[i], x[i + 1], y[i + 1], i};
  for (int32_t i = 0; i < edges; ++i) {
    const int32_t j = (i + 1) % edges;
    // With just two edges both rounds would look at the same pair, so only the first is tested.
    if (j != i && (edges > 2 || i == 0) && DoublesBack(segs[size_t(i)], segs[size_t(j)])) return true;
  }
  std::vector<Segment> by_x = segs;
  std::sort(by_x.begin(), by_x.end(), [](const Segment& a, const Segment& b) {
    return std::min(a.ax, a.bx) < std::min(b.ax, b.bx) || (std::min(a.ax, a.bx) == std::min(b.ax, b.bx) && a.index < b.index);
  });
  std::vector<const Segment*> active;
  for (const Segment& s : by_x) {
    const int64_t lo = std::min(s.ax, s.bx);
    // Drops edges that end left of the current one. The comparison is strict, so edges that merely
    // touch at one x are still compared.
    active.erase(std::remove_if(active.begin(), active.end(),
                                [lo](const Segment* a) { return std::max(a->ax, a->bx) < lo; }),
                 active.end());
    for (const Segment* a : active) {
      const int32_t d = std::abs(a->index - s.index);
      // The first and last edge are neighbours too: in a square, edges 0 and 3 differ by 3, which
      // is edges - 1.
      if (d <= 1 || d == edges - 1) continue;  // consecutive edges share their point
      if (SegmentsMeet(*a, s)) return true;
    }
    active.push_back(&s);
  }
  return false;
}

void SetShapeFlag(int32_t index, uint8_t bits) {
  if (index < 0) return;
  std::vector<uint8_t>& flags = CurrentRun().shape_flags;
  // The list grows on demand, and ShapeFlag reads an index beyond its end as 0.
  if (size_t(index) >= flags.size()) flags.resize(size_t(index) + 1, 0);
  flags[size_t(index)] |= bits;
}

uint8_t ShapeFlag(int32_t index) {
  const std::vector<uint8_t>& flags = CurrentRun().shape_flags;
  return index >= 0 && size_t(index) < flags.size() ? flags[size_t(index)] : 0;
}

// Puts each edge into the queues where it is not vertical: horizontal edges into `queue` only,
// vertical ones into `rotated` only, slanted ones into both. The result reports whether the edges
// were stored; a self-intersection only sets flag bit 2.
bool PolygonToEdgeQueues(CEdgeBufDiskQ* queue, CEdgeBufDiskQ* rotated, bool check_self_intersection,
                         int32_t polygon_index, int32_t n, const int32_t* x, const int32_t* y, int orientation,
                         int32_t tag, int32_t polygon) {
  if (!queue || !rotated || !x || !y) return n <= 1;
  for (int32_t i = 0; i + 1 < n; ++i) {
    int32_t ax = x[i], ay = y[i], bx = x[i + 1], by = y[i + 1];
    // Any orientation but 2 reverses each edge, while the order of the edges stays.
    if (orientation != 2) std::swap(ax, bx), std::swap(ay, by);
    if (ay == by) {
      if (!queue->AddEdge(ax, ay, bx, by, tag, polygon)) return false;
      continue;
    }
    if (ax != bx && !queue->AddEdge(ax, ay, bx, by, tag, polygon)) return false;
    // A quarter turn takes (x, y) to (-y, x), so the vertical edge (5,0) to (5,10) becomes the
    // horizontal (0,5) to (-10,5). Negating as double avoids overflow at the lowest 32-bit value.
    if (!rotated->AddEdge(-double(ay), ax, -double(by), bx, tag, polygon)) return false;
  }
  if (check_self_intersection && !(ShapeFlag(polygon_index) & 2) && PointListIntersectsItself(n, x, y))
    SetShapeFlag(polygon_index, 2);
  return true;
}

}  // namespace engine
