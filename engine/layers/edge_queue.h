#pragma once
// The disk-backed sorted edge queue every layer operation reads and writes. Records are appended into a
// buffer that grows geometrically up to the capacity rule (a tenth of the run's free memory) and within
// the run-wide ceiling that all live queue buffers share (the run's free memory); a full buffer, or one
// that cannot grow within the ceiling, is sorted and spilled as a run file into the run's spill folder; ending the writing merges the
// runs into one sorted file (ties to the lower run, so the order equals a stable sort of the whole
// input). Spilled buffers that follow each other in order (each starting at or after the last record
// before it) are appended to the first run, which then is the merged file. A queue reads back the same
// records in the same order, and writes the same bytes, whatever its capacity: spill points never show
// in a result.
//
// Orders are strict weak orders: geometric modes compare x1, y1, the slope by exact cross sign, then the
// direction (mode 0 direction 1 first, mode 4 direction 2 first); modes 1 to 3 compare polygon, aux or
// tag. Records equal in every key keep their insertion order.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/layers/edge_record.h"

namespace platform {
class CMappedFile;
}

namespace engine {

enum EdgeSortMode : uint8_t {
  kSortGeometric = 0,
  kSortByPolygon = 1,
  kSortByAux = 2,
  kSortByTag = 3,
  kSortGeometricDir2First = 4,
};

// A direction of 1 or 2 and finite ends: what reading a file accepts of a record.
bool EdgeRecordIsSound(const EdgeRecord& r);
// Strict "a goes before b" of each mode.
bool EdgeRecordLess(int mode, const EdgeRecord& a, const EdgeRecord& b);
// Sign of slope(a) - slope(b), exact; a record with x1 = x2 counts as the steepest.
int CompareEdgeSlopes(const EdgeRecord& a, const EdgeRecord& b);

class CEdgeBufDiskQ {
 public:
  explicit CEdgeBufDiskQ(uint32_t queue_number);
  virtual ~CEdgeBufDiskQ();
  CEdgeBufDiskQ(const CEdgeBufDiskQ&) = delete;
  CEdgeBufDiskQ& operator=(const CEdgeBufDiskQ&) = delete;

  // Configuration, before the first append.
  void SetSortMode(int mode) { sort_mode_ = static_cast<uint8_t>(mode); }
  void SetSortOnSpill(bool on) { sort_on_spill_ = on; }
  void SetTrackIdRange(bool on) { track_id_range_ = on; }
  // Every record handed out from now on gets `tag` = value.
  void SetLoadTag(int32_t value) {
    id_override_ = value;
    id_override_on_ = true;
  }
  // Every record handed out from now on has direction 1 and 2 swapped.
  void SetReverseOnLoad() { reverse_on_load_ = true; }
  void SetQueueNumber(uint32_t q) { queue_number_ = q; }

  // Appends; true also when the edge is skipped, false after a logged failure.
  bool AddRecord(const EdgeRecord& record);
  bool AddEdge(double x1, double y1, double x2, double y2, int32_t tag, int32_t polygon);
  bool AddEdgeRaw(double x1, double y1, double x2, double y2, int32_t tag, int32_t polygon, int dir);
  bool AddEdgeAnyDirection(double x1, double y1, double x2, double y2, int32_t tag, int32_t polygon);
  bool AddEdgeKeyed(double x1, double y1, double x2, double y2, int32_t tag, int32_t polygon, int dir);
  bool AddEdgeTyped(double x1, double y1, double x2, double y2, int type, int32_t aux);
  bool AddRecordFrom(const EdgeRecord& record, int32_t tag, int32_t polygon);
  // The n - 1 edges of a closed int point list; orientation 2 = counter-clockwise keeps the order, any
  // other value turns every edge around.
  bool AddPointListEdges(int32_t n, const int32_t* x, const int32_t* y, int orientation, int32_t tag,
                         int32_t polygon);

  // Ends writing: sorts (and merges runs); number 1 writes seq = index in sorted order on every path.
  bool EndWrite(int number);
  // Ends writing in insertion order; to_disk 1 also writes a queue that stayed in memory to its file.
  bool ConcatenateRuns(int to_disk);

  // Reading, after the end of writing or OpenFile. Reading before the end of writing is refused.
  // A record of the chunk at hand that needs no change on delivery is handed out here; the rest (the
  // next chunk, a refused read, a record changed as it is delivered) out of line.
  bool ReadNext(EdgeRecord* out) {
    if (!HandsOutInPlace()) return ReadNextOutOfLine(out);
    *out = buffer_[next_++];
    return true;
  }
  // The next record (valid until Advance) or null at the end; batches are contiguous.
  const EdgeRecord* Peek() { return HandsOutInPlace() ? &buffer_[next_] : PeekOutOfLine(); }
  void Advance() {
    if (state_ != State::kWrite && next_ < size_) ++next_;
  }
  double PeekFirstX();
  bool Rewind(int skip_count);

  // Positioned reads for an index over the queue: ReadNextWithPosition is ReadNext that also gives the
  // record's file position (4 + 56 x its index; a queue held in memory answers the same numbers), and
  // ReadAtPosition reads the record at such a position again without moving the reading. The file is
  // served from a read-only mapping (pread where it cannot be mapped). A position outside the records,
  // a failed read or an unsound record answers false with the read message and the failure mark.
  bool ReadNextWithPosition(EdgeRecord* out, int64_t* position) {
    if (!HandsOutInPlace()) return ReadNextWithPositionOutOfLine(out, position);
    *position = 4 + HandedOutIndex() * int64_t(sizeof(EdgeRecord));
    *out = buffer_[next_++];
    return true;
  }
  bool ReadAtPosition(int64_t position, EdgeRecord* out);

  // Stores the queue as a named file (a spilled queue's merged file is renamed there).
  bool WriteTo(const std::string& path);
  // EndWrite(0) and WriteTo(path) in one: a queue still held in memory is written in its sorted order
  // straight from the sort, without its buffer being put in order first. The queue then reads the file.
  bool EndWriteTo(const std::string& path);
  // Makes a named file the source. A missing file, a size other than 4 + 56 x count, and later a record
  // with a direction other than 1 or 2 or a non-finite coordinate are refused with the read message and
  // the run's failure mark.
  bool OpenFile(const std::string& path);
  void Reset();
  // Reset for a queue written and read many times over (one small sweep after another): a queue that
  // stayed in memory keeps its buffer and capacity, so a new round costs only its own records.
  void Recycle();

  // For a reader that goes through a whole file queue by itself: the records as they lie in the file,
  // Total() of them from the address answered, record i at 56 x i bytes (ReadAtPosition's position
  // 4 + 56 x i), served by the same read-only mapping as ReadAtPosition. They lie 4 bytes into the file,
  // so a record is copied out (memcpy), not referred to, and tested with EdgeRecordIsSound as the
  // queue's own reading would. Null for a queue being written or held in memory, one that changes its
  // records on delivery (a load tag, reversed directions) or a file that cannot be mapped whole; the
  // reading position does not move.
  const unsigned char* MappedRecords();

  // While writing with every record still in the buffer (nothing spilled, no load tag or id range
  // that would have to be undone): whether the buffer holds the records from the first append on,
  // and moving the `length` records from each of the ascending `starts` (indices in append order)
  // into `to`, appended there in that order, the others keeping theirs. False after a logged failure
  // of `to`; nothing is moved unless HoldsEveryRecord().
  bool HoldsEveryRecord() const;
  bool MoveHeldRecords(const std::vector<int32_t>& starts, int32_t length, CEdgeBufDiskQ* to);
  // The other way round: every record outside those ranges moves into `to`, in append order, and the
  // listed ones stay, in theirs. Nothing moves unless HoldsEveryRecord(); on a failure of `to` the
  // buffer is as it was.
  bool MoveOtherHeldRecords(const std::vector<int32_t>& starts, int32_t length, CEdgeBufDiskQ* to);

  int32_t Total() const { return total_; }
  int32_t IdMin() const { return id_min_; }
  int32_t IdMax() const { return id_max_; }
  int32_t Runs() const { return runs_; }
  bool InMemory() const { return state_ == State::kReadMemory; }
  bool Failed() const { return failed_; }

 private:
  enum class State { kWrite, kReadMemory, kReadFile };

  bool Append(const EdgeRecord& record, bool sorted_spill_message);
  // Grows the buffer within the capacity rule and the run's ceiling; *full when it cannot grow and
  // should spill instead.
  bool GrowBuffer(bool* full);
  // Sets the buffer's room (records), keeping its contents; accounted in the run's queue bytes.
  bool ResizeStorage(size_t records);
  void FreeStorage();
  bool SpillBuffer(bool sort);
  // Whether the sorted buffer may be appended to the first run (see SpillBuffer), and the appending.
  bool ChainContinues() const;
  bool AppendToChain();
  // Writes the first run's count and closes it, when it is still open for appending.
  bool CloseChain();
  bool MergeRunsInto(const std::string& path, bool number);
  bool ConcatenateInto(const std::string& path);
  bool EnsureSpillFolder();
  std::string RunPath(int32_t run) const;
  std::string MergedPath() const;
  // Sorts the buffer in place, or with `out` writes its records in sorted order there and leaves the
  // buffer as it is; false after a logged failure.
  bool SortBuffer(std::FILE* out = nullptr);
  bool BufferInOrder() const;
  void TrackId(int32_t polygon);
  bool LoadChunk();
  bool HandsOutInPlace() const {
    return next_ < size_ && state_ != State::kWrite && !reverse_on_load_ && !id_override_on_;
  }
  const EdgeRecord* PeekOutOfLine();
  bool ReadNextOutOfLine(EdgeRecord* out);
  bool ReadNextWithPositionOutOfLine(EdgeRecord* out, int64_t* position);
  // The index of the record at hand among those handed out since the rewind (those on disk behind the
  // chunk are not counted).
  int64_t HandedOutIndex() const {
    return state_ == State::kReadMemory ? static_cast<int64_t>(next_)
                                        : int64_t(total_) - remaining_ - static_cast<int64_t>(size_ - next_);
  }
  void Deliver(EdgeRecord* record) const;
  void Fail(const char* message, const std::string& path);
  void DropFiles();

  uint32_t queue_number_;
  uint64_t unique_;  // keeps the spill files of live queues apart whatever their numbers
  uint8_t sort_mode_ = kSortGeometric;
  bool sort_on_spill_ = true;
  bool track_id_range_ = false;
  bool id_override_on_ = false;
  bool reverse_on_load_ = false;
  bool opened_from_named_ = false;
  bool failed_ = false;
  int32_t id_override_ = 0;
  int32_t total_ = 0;
  int32_t id_min_ = 0;
  int32_t id_max_ = 0;
  int32_t runs_ = 0;
  int32_t capacity_ = 0;  // the capacity rule, fixed at the first append
  State state_ = State::kWrite;

  // Writing: the buffered records; reading: the current chunk. A plain block, grown by realloc; large
  // blocks grow into a released block kept for reuse or by remapping, and are kept for the next queue
  // when freed. Its asked size is counted in the run's queue bytes.
  EdgeRecord* buffer_ = nullptr;
  size_t size_ = 0;
  size_t room_ = 0;
  size_t next_ = 0;                 // read index into buffer_
  int32_t remaining_ = 0;           // records on disk behind the chunk
  std::string file_path_;           // merged or named file being read
  std::FILE* file_ = nullptr;
  bool file_is_own_ = false;        // the merged file belongs to the queue and goes with it
  EdgeRecord current_{};
  std::unique_ptr<platform::CMappedFile> map_;  // ReadAtPosition's view of file_path_

  // Spills that follow each other in order go into one first run, kept open while they do.
  std::FILE* chain_ = nullptr;
  EdgeRecord chain_last_{};
  int32_t chain_count_ = 0;
  bool chain_numbered_ = false;  // the first run's records were written numbered (they came with seq 0)
  bool map_tried_ = false;
};

}  // namespace engine
