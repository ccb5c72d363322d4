#pragma once
// Layer edge work files (".DAT" for a layer's edges, ".DBE" for its merged outline edges), the tag range
// table, the filter copy and the producer that turns a polygon's points into the edges of a layer queue
// and of its rotated queue.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/layers/edge_queue.h"
#include "engine/layers/record_pools.h"

namespace engine {

struct IdRangeEntry {
  int32_t tag;
  int32_t kept;  // left as the buffer had it
  int32_t values[2];
};

// Stores the queue (writing ended) as the layer's file; no queue writes the empty file.
bool WriteEdgeFile(const char* layer, CEdgeBufDiskQ* queue);
// Ends the queue's writing (sorted, as EndWrite(0)) and stores it as the layer's file.
bool EndWriteEdgeFile(const char* layer, CEdgeBufDiskQ* queue);
bool WriteEdgeFileDbe(const char* layer, CEdgeBufDiskQ* queue);

// A layer's file written record by record, in the order given (which must be the layer order), for a
// result that is merged from sorted streams as it is written: no queue holds it whole. The file is
// written beside the layer's and renamed over it by Close; one never closed is removed.
class CEdgeFileWriter {
 public:
  // A missing or unwritable folder is reported by the first Add or by Close.
  explicit CEdgeFileWriter(const char* layer);
  ~CEdgeFileWriter();
  CEdgeFileWriter(const CEdgeFileWriter&) = delete;
  CEdgeFileWriter& operator=(const CEdgeFileWriter&) = delete;
  bool Add(const EdgeRecord& record);
  // The count, then the rename. False (after the message and the failure mark) when anything failed.
  bool Close();
  int32_t Count() const { return count_; }
  bool Failed() const { return failed_; }

 private:
  bool Flush();
  std::string path_, temp_;
  std::FILE* file_ = nullptr;
  std::vector<EdgeRecord> buffer_;
  int32_t count_ = 0;
  bool failed_ = false;
};
// Opens the layer's file as the queue's source; its record count. A missing or damaged file gives 0 after
// "ERROR> CANNOT READ EDGES FROM DISK..." with the run marked failed.
int32_t ReadEdgeFile(const char* layer, CEdgeBufDiskQ* queue);
int32_t ReadEdgeFileDbe(const char* layer, CEdgeBufDiskQ* queue);

// Entries for every tag from the smallest to the largest the queue holds; 0 for an empty queue or when
// the table does not fit (out-of-memory line). The queue is at its end afterwards.
int64_t BuildIdRangeTable(IdRangeEntry** table, int64_t* capacity, ScratchSlot slot, CEdgeBufDiskQ* queue);
// The range of the last table.
int32_t IdRangeMin();
int32_t IdRangeMax();

// Appends every record of `from` whose x1 differs from its x2 to `to`.
bool CopyNonVerticalEdges(CEdgeBufDiskQ* from, CEdgeBufDiskQ* to);

// Appends the n - 1 edges of a closed point list (last point = first) to the queue, and every
// non-horizontal edge mapped (x, y) -> (-y, x) to the rotated queue. With the check on, a polygon that
// crosses, touches or overlaps itself gets bit 2 in its entry of the run's shape flag table.
bool PolygonToEdgeQueues(CEdgeBufDiskQ* queue, CEdgeBufDiskQ* rotated, bool check_self_intersection,
                         int32_t polygon_index, int32_t n, const int32_t* x, const int32_t* y, int orientation,
                         int32_t tag, int32_t polygon);
// True when the closed point list crosses, touches or overlaps itself anywhere but at consecutive edges'
// shared points. Pairs are tested only where they overlap in x.
bool PointListIntersectsItself(int32_t n, const int32_t* x, const int32_t* y);

// The run's shape flag table.
void SetShapeFlag(int32_t index, uint8_t bits);
uint8_t ShapeFlag(int32_t index);

}  // namespace engine
