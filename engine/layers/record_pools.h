#pragma once
// The engine's memory layer: block pools for the layout records, free lists refilled ten records at a
// time for compiled steps and parse records, plain allocations with the one out-of-memory report, five
// shared growable scratch buffers, and the release functions used between the phases of a run. The
// state belongs to the current run (run_context.h); ending the run frees all of it.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/layers/layout_records.h"
#include "platform/base/large_memory.h"

namespace engine {

struct RuleOperation;    // a parsed statement of the rule deck (rule_records.h)
struct RuleCheckRecord;  // one check of a check group (rule_records.h)
struct EdgeRingRecord;  // an edge of a polygon ring of the sweep

// A block pool of fixed-size plain records. Records given back are threaded through their own `next`
// link and handed out first; the others come from the newest block in order. Invariant while the pool
// exists: a free record is always there; the last one is handed out only after a fresh block is made.
template <class T>
class CBlockPool {
 public:
  CBlockPool(const char* kind, int records_per_block, int max_blocks)
      : kind_(kind), per_block_(records_per_block), max_blocks_(max_blocks) {}
  ~CBlockPool() { Release(); }
  CBlockPool(const CBlockPool&) = delete;
  CBlockPool& operator=(const CBlockPool&) = delete;

  // The directory and the first block; false (after the out-of-memory report) when they cannot be had.
  bool Create();
  // A record, not cleared; null when the directory is full (logged once, the run marked failed) or
  // memory is short.
  T* Take();
  // Back on the free list (nothing for null).
  void Give(T* record);
  // Frees every block and the directory; later takes answer null. Calling it again frees nothing.
  void Release();
  int BlockCount() const { return count_; }
  bool Exists() const { return directory_ != nullptr; }

 private:
  T* NewBlock();

  const char* kind_;
  int per_block_;
  int max_blocks_;
  std::unique_ptr<T*[]> directory_;
  int count_ = 0;
  T* free_ = nullptr;                          // records given back
  T* fresh_ = nullptr, *fresh_end_ = nullptr;  // the newest block's records never handed out
  bool full_reported_ = false;
};

// A free list refilled when empty with one allocation, of ten records first and of twice as many each
// later time up to a 2 MiB block. Its blocks live until the run ends.
template <class T>
class CRefillList {
 public:
  CRefillList() = default;
  CRefillList(const CRefillList&) = delete;
  CRefillList& operator=(const CRefillList&) = delete;
  bool Refill();
  T* Take(bool zeroed);
  void Give(T* record);

 private:
  T* head_ = nullptr;
  platform::CPoolBlocks blocks_{10};
};

// One operand cell of a rule record or a step payload. A name cell points at the run's interned copy of
// the name (at most 255 characters, see InternOperandText), which keeps a record of 30 cells small;
// null reads as the empty name.
struct RuleOperand {
  int32_t kind;  // 0 empty, 1 text, 2 integer, 4 real
  int32_t integer;
  double real;
  const char* text;
};

// The parameters of one compiled step: cell 0 holds the subtype, cells 1 to 30 the operands (a SELECT BY
// with its most labels fills them all).
inline constexpr int kStepPayloadCells = 31;
struct StepPayload {
  RuleOperand cells[kStepPayloadCells];
  const char* message;  // the run's interned copy of the rule's text (InternOperandText); null when none
  StepPayload* next;  // the next payload of the same step; the free-list link while free
};

struct RuleStep {
  int32_t type;
  StepPayload* payload;
  RuleStep* next;
};

struct ConnectLayerEntry {
  int16_t id;
  int16_t value;
  char layer[256];
  ConnectLayerEntry* next;
};

struct ErcNode {
  int16_t device_type;
  int16_t subtype1;
  int16_t subtype2;
  char element[4];
  int32_t kind;
  RuleOperation* operation;
  ErcNode* next;
};

struct WideWorkRecord {
  int16_t values[3];
  char element[4];
  char name1[256];
  char name2[256];
  WideWorkRecord* next;
};

struct WorkRecord {
  int16_t values[3];
  char element[4];
  char name[256];
  WorkRecord* next;
};

struct ListNode8 {
  int32_t value;
  ListNode8* next;
};

// A name-list entry (the DELCEL patterns).
struct NameEntry {
  char name[256];
  NameEntry* next;
};

// An output target of the rule deck.
struct OutputNameEntry {
  char name[256];
  int16_t layer_number;
  int16_t datatype;
  OutputNameEntry* next;
};

// A device model named by MODEL, for the rule listing.
struct ModelRecord {
  int16_t device_type;
  int16_t subtype1;
  int16_t subtype2;
  char element[4];  // at most three characters
  char model[256];
  ModelRecord* next;
};

// An entry of the text-layer and attach lists.
struct TextLayerEntry {
  int16_t layer;     // layer-table index
  int16_t reserved;  // always -1 once filled
  char attach[256];  // the attach layer; empty when none
  TextLayerEntry* next;
};

// HCELL and NOT-HCELL lists and similar name pairs.
struct NameNode {
  char* first;   // owned copy, null for an empty text
  char* second;  // owned copy, null for an empty text
  int32_t first_value;
  int32_t second_value;
  NameNode* next;
};

// A contact layer with its master layer and the layers it connects (layer-table indices), each with the
// kind of its connection (3 CONNECT, 4 SCONNECT). The entries grow as CONNECT statements add them.
struct ContactLayerRecord {
  int16_t contact;
  int16_t master;
  int32_t count;
  int16_t* connects;  // `count` entries
  int32_t* kinds;     // `count` entries, or null when the record was made with a fixed count
  int32_t capacity;   // entries the two arrays hold
  ContactLayerRecord* next;
};

enum ScratchSlot : int { kScratch0 = 0, kScratch1, kScratch2, kScratch3, kScratch4, kScratchSlotCount };

// The granule of every scratch capacity.
inline constexpr int64_t kScratchStep = 512000;
// Layout records come in blocks of 1000, at most 10000 blocks a pool.
inline constexpr int kRecordsPerBlock = 1000;
inline constexpr int kMaxPoolBlocks = 10000;

struct ScratchBuffer {
  void* buffer = nullptr;
  int64_t capacity = 0;  // bytes, a multiple of kScratchStep
};

// The pools of one run.
struct CRecordPools {
  CRecordPools();
  ~CRecordPools();
  CBlockPool<ShapeRecord> shapes;
  CBlockPool<CellRecord> cells;
  CBlockPool<PlacementRecord> placements;
  CRefillList<RuleStep> rule_steps;
  CRefillList<StepPayload> payloads;
  CRefillList<ConnectLayerEntry> connect_entries;
  CRefillList<ErcNode> erc_nodes;
  CRefillList<WideWorkRecord> wide_work_records;
  CRefillList<WorkRecord> work_records;
  CRefillList<ListNode8> list_nodes;
  CRefillList<RuleOperation> rule_operations;
  CRefillList<RuleCheckRecord> check_records;
  std::unordered_set<std::string> operand_texts;  // nodes keep their texts in place
  ScratchBuffer scratch[kScratchSlotCount];
};

// Resets the run settings the pools own, creates the three block pools, fills the seven free lists and
// forgets the scratch buffers. False at the first failure (the out-of-memory line is logged).
bool InitRunPools();
bool CreateShapePool();
bool CreateCellPool();
bool CreatePlacementPool();
ShapeRecord* AllocShapeRecord();
CellRecord* AllocCellRecord();
PlacementRecord* AllocPlacementRecord();
void ReleaseShapePool();
void ReleasePlacementPool();
void FreePlacementRecord(PlacementRecord* record);
// Frees the variable parts by kind, clears the references and returns the shape to its free list.
void FreeShapeData(ShapeRecord* shape);
// FreeShapeData on every shape of the cell, then the cell back to its free list.
void FreeCellRecord(CellRecord* cell);
void FreeCellList(CellRecord** head);

RuleStep* AllocRuleStep();          // zeroed
StepPayload* AllocStepPayload();    // zeroed
ConnectLayerEntry* AllocConnectLayerEntry();
ErcNode* AllocErcNode();
// The compiled rule records; they live until the run ends. Null after the out-of-memory report.
RuleOperation* NewRuleOperation();      // zeroed
RuleCheckRecord* NewRuleCheckRecord();  // not cleared
// The run's one copy of `text` (null and "" give ""), valid until the run ends.
const char* InternOperandText(std::string_view text);
WideWorkRecord* AllocWideWorkRecord();
WorkRecord* AllocWorkRecord();
ListNode8* AllocListNode8();
void FreeListNode8(ListNode8* node);
// Every chain hanging on the `count` bucket heads goes back to the free list; the buckets are emptied.
void FreeListNode8Buckets(ListNode8* buckets, int count);

// Plain heap blocks. `report` logs the out-of-memory line on failure.
void* AllocMemory(size_t size, bool zeroed, bool report);
void FreeMemory(void* block);
void FreeMemory2(void* block);
void FreeBlock(void* block);
bool ReallocOrAlloc(void** block, size_t size);

NameEntry* NewNameEntry();              // zeroed; null only
ModelRecord* NewModelRecord();          // not cleared; null after the out-of-memory report
TextLayerEntry* NewTextLayerEntry();    // zeroed; null only
OutputNameEntry* NewOutputNameEntry();  // zeroed; null only
ListNode8* NewZeroedNode8();            // null only
ContactLayerRecord* NewContactLayerRecord(int16_t connect_count);  // null only
// Copies both texts (an empty text is kept as null); null after the out-of-memory report.
NameNode* NewNameNode(const char* first, const char* second, int32_t first_value, int32_t second_value);
void FreeNameNodeList(NameNode** head);

// Scratch buffers. Capacities are out in whole elements of `size` bytes.
// Grows the slot to the next multiple of 512000 strictly above n * size when that reaches the capacity.
// A failed reallocation frees the old block and leaves the slot empty.
bool GrowScratchArray(void** buffer, int64_t* capacity, int64_t n, int64_t size, ScratchSlot slot);
// One step of 512000 bytes more.
bool GrowScratchArrayStep(void** buffer, int64_t* capacity, int64_t size, ScratchSlot slot);
// Exactly (n * size / 512000 + 1) * 512000 bytes, growing or shrinking.
bool ResizeScratchArray(void** buffer, int64_t* capacity, int64_t n, int64_t size, ScratchSlot slot);
// Frees slots 0 to 3; slot 4 keeps its buffer for the rest of the run.
void FreeScratchArrays();
void ResetScratchArrays();
bool GrowPendingEdgeHeap();
void FreeCoordinateArrays();
// The text-sequence table becomes the layer names of the connect-layer sequence, in list order.
void BuildTextSequenceTable();
void FreeNameEntryList();
void FreeParseLists();

// Logs "ERROR> NOT ENOUGH MEMORY..." and marks the run failed.
void ReportOutOfMemory();

}  // namespace engine
