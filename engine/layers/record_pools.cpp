/*
 * Supplies the memory of a run: records from block pools and refilled free lists, plain heap
 * blocks, and scratch buffers that grow in fixed steps. The pools, lists and scratch slots hang on
 * the current run's context, which the free functions look up at each call. InitRunPools has to
 * succeed before layout records are taken, since a block pool without a directory hands out
 * nothing. Shapes own heap arrays, texts and placement records, so their contents are released
 * shape by shape before the blocks go. Shortages are mostly reported through ReportOutOfMemory,
 * which also marks the run failed; some helpers only return null or false and leave the report to
 * the caller.
 */
#include "engine/layers/record_pools.h"

#include <algorithm>
#include <cstring>

#include "engine/layers/engine_helpers.h"
#include "engine/layers/rule_records.h"
#include "engine/layers/run_context.h"
#include "engine/layers/run_messages.h"
#include "engine/layers/sweep_records.h"

namespace engine {

template <class T>
T* CBlockPool<T>::NewBlock() {
  // Not threaded here: records are handed out from the block in order, so a pool that is created for
  // every run or sweep and uses a few records touches a few pages, not the whole block.
  auto* block = static_cast<T*>(std::malloc(sizeof(T) * size_t(per_block_)));
  if (!block) ReportOutOfMemory();
  return block;
}

// Starts by releasing what the pool held, so records taken before a second Create are no longer
// valid. When the first block cannot be had the directory is dropped again, and Exists stays
// false.
template <class T>
bool CBlockPool<T>::Create() {
  Release();
  directory_.reset(new (std::nothrow) T*[size_t(max_blocks_)]);
  if (!directory_) {
    ReportOutOfMemory();
    return false;
  }
  T* block = NewBlock();
  if (!block) {
    directory_.reset();
    return false;
  }
  directory_[0] = block;
  count_ = 1;
  free_ = nullptr;
  fresh_ = block;
  fresh_end_ = block + per_block_;
  full_reported_ = false;
  return true;
}

// Given-back records are used first, then the newest block in order. With 1000 records a block,
// takes 1 to 999 just advance fresh_; take 1000 first obtains the second block, then returns the
// last record of the first.
template <class T>
T* CBlockPool<T>::Take() {
  if (free_) {
    T* record = free_;
    free_ = record->next;
    return record;
  }
  if (fresh_ == fresh_end_) return nullptr;  // no pool
  if (fresh_ + 1 == fresh_end_) {
    // The last free record: the next block comes first.
    if (count_ >= max_blocks_) {
      if (!full_reported_) {
        // A full directory would otherwise surface later as an unexplained read failure.
        LogRunMessage("ERROR> TOO MANY %s RECORDS. AT MOST %lld ARE ALLOWED.", kind_,
                      static_cast<long long>(max_blocks_) * per_block_);
        full_reported_ = true;
      }
      MarkRunFailed();
      return nullptr;
    }
    T* block = NewBlock();
    // fresh_ has not moved yet, so the held-back record stays available and a later take can try
    // for a block again.
    if (!block) return nullptr;
    directory_[count_++] = block;
    T* record = fresh_;
    fresh_ = block;
    fresh_end_ = block + per_block_;
    return record;
  }
  return fresh_++;
}

// The record's own `next` becomes the free-list link, so a caller walking a chain must read `next`
// before giving the record back. Once the pool is released the call returns without touching the
// record, whose memory is already gone.
template <class T>
void CBlockPool<T>::Give(T* record) {
  if (!record || !directory_) return;
  record->next = free_;
  free_ = record;
}

// Frees the blocks only: heap data that records point to must be freed beforehand, as
// ReleaseShapePool does for shapes.
template <class T>
void CBlockPool<T>::Release() {
  if (!directory_) return;
  for (int i = 0; i < count_; ++i) std::free(directory_[i]);
  directory_.reset();
  count_ = 0;
  free_ = nullptr;
  fresh_ = fresh_end_ = nullptr;
}

// The member definitions are in this source file, so other sources can link only against the
// record types instantiated here.
template class CBlockPool<ShapeRecord>;
template class CBlockPool<CellRecord>;
template class CBlockPool<PlacementRecord>;
template class CBlockPool<EdgeRingRecord>;
template class CBlockPool<PolygonNode>;

// Threads the new block in address order and hooks its end to the old head, so calling it on a
// list that still has records loses none. It makes no report on failure; the callers do that.
template <class T>
bool CRefillList<T>::Refill() {
  size_t n = 0;
  auto* block = static_cast<T*>(blocks_.Add(sizeof(T), &n));
  if (!block) return false;
  for (size_t i = 0; i + 1 < n; ++i) block[i].next = &block[i + 1];
  block[n - 1].next = head_;
  head_ = block;
  return true;
}

// Unless `zeroed` is set, only `next` is cleared, and the other fields may still hold what an
// earlier user left in them.
template <class T>
T* CRefillList<T>::Take(bool zeroed) {
  if (!head_ && !Refill()) {
    ReportOutOfMemory();
    return nullptr;
  }
  T* record = head_;
  head_ = record->next;
  if (zeroed) std::memset(static_cast<void*>(record), 0, sizeof(T));
  else record->next = nullptr;
  return record;
}

template <class T>
void CRefillList<T>::Give(T* record) {
  if (!record) return;
  record->next = head_;
  head_ = record;
}

CRecordPools::CRecordPools()
    : shapes("SHAPE", kRecordsPerBlock, kMaxPoolBlocks),
      cells("CELL", kRecordsPerBlock, kMaxPoolBlocks),
      placements("PLACEMENT", kRecordsPerBlock, kMaxPoolBlocks) {}

// The scratch slots hold raw heap pointers and need freeing by hand; the pools release themselves
// as members.
CRecordPools::~CRecordPools() {
  for (ScratchBuffer& slot : scratch) std::free(slot.buffer);
}

namespace {

CRecordPools& Pools() { return CurrentRun().pools; }

// Frees a singly linked list of plain heap records and empties its head.
template <class T>
void FreeHeapList(T*& head) {
  for (T* e = head; e;) {
    T* next = e->next;
    std::free(e);
    e = next;
  }
  head = nullptr;
}

// FreeShapeData on every shape of a chain.
void FreeShapeChain(ShapeRecord* head) {
  for (ShapeRecord* s = head; s;) {
    ShapeRecord* next = s->next;
    FreeShapeData(s);
    s = next;
  }
}

}  // namespace

// Puts the settings back to their defaults before any pool is made. The pending-edge heap only has
// its count zeroed and keeps its block for reuse. The lists of rule operations and check records
// are not filled here; their first take does it.
bool InitRunPools() {
  CRunContext& run = CurrentRun();
  // The rule compiler's state starts afresh with every run.
  run.rule_state.reset();
  run.deck = DeckState{};
  RunSettings& s = run.settings;
  s.substrate_layer.clear();
  s.lumpcap = false;
  s.shapefile = false;
  s.lambda = 1.0;
  s.connect_layer_id_counter = 0;
  s.text_sequence.clear();
  s.output_names = nullptr;
  s.layer_edge_classification = false;
  run.pending_edges.count = 0;
  if (!CreateShapePool() || !CreateCellPool() || !CreatePlacementPool()) return false;
  CRecordPools& p = run.pools;
  // Refill is silent, so the shortage is reported here, whereas the three Create calls above
  // report their own.
  if (!p.rule_steps.Refill() || !p.payloads.Refill() || !p.connect_entries.Refill() || !p.erc_nodes.Refill() ||
      !p.wide_work_records.Refill() || !p.work_records.Refill() || !p.list_nodes.Refill()) {
    ReportOutOfMemory();
    return false;
  }
  ResetScratchArrays();
  return true;
}

bool CreateShapePool() { return Pools().shapes.Create(); }
bool CreateCellPool() { return Pools().cells.Create(); }
bool CreatePlacementPool() { return Pools().placements.Create(); }
ShapeRecord* AllocShapeRecord() { return Pools().shapes.Take(); }
CellRecord* AllocCellRecord() { return Pools().cells.Take(); }
PlacementRecord* AllocPlacementRecord() { return Pools().placements.Take(); }

// Needs the libraries and their cells still intact, because it reaches the shapes through them.
// The cell records themselves stay in their pool, with empty shape and placement lists.
void ReleaseShapePool() {
  CRunContext& run = CurrentRun();
  if (!run.pools.shapes.Exists()) return;
  // The shapes' arrays and texts are heap blocks of their own: free them with the shapes' lists.
  for (LibraryRecord* lib = run.libraries; lib; lib = lib->next) {
    for (CellRecord* cell = lib->cells; cell; cell = cell->next) {
      for (int i = 0; i < cell->layer_list_count; ++i) FreeShapeChain(cell->layer_lists[i].head);
      ClearCellShapeLists(cell);
      FreeShapeChain(cell->placements);
      cell->placements = nullptr;
    }
  }
  run.pools.shapes.Release();
}

void ReleasePlacementPool() { Pools().placements.Release(); }

void FreePlacementRecord(PlacementRecord* record) { Pools().placements.Give(record); }

// Relies on `kind` and the matching pointers being set, since records from AllocShapeRecord are
// not cleared. Placed shapes return their placement record to its pool and free the child name.
// Afterwards the shape is on the free list and its `next` no longer leads along the old chain.
void FreeShapeData(ShapeRecord* shape) {
  if (!shape) return;
  switch (shape->kind) {
    case kShapePolygon:
      std::free(shape->polygon.x);
      std::free(shape->polygon.y);
      shape->polygon.x = shape->polygon.y = nullptr;
      break;
    case kShapePath:
      std::free(shape->path.x);
      std::free(shape->path.y);
      std::free(shape->path.outline_x);
      std::free(shape->path.outline_y);
      shape->path.x = shape->path.y = shape->path.outline_x = shape->path.outline_y = nullptr;
      break;
    case kShapeText:
      std::free(shape->text.content);
      shape->text.content = nullptr;
      break;
    case kShapeInstance:
    case kShapeArray:
      FreePlacementRecord(shape->placed.placement);
      std::free(shape->placed.child_name);
      shape->placed.placement = nullptr;
      shape->placed.child_name = nullptr;
      break;
    default:
      break;
  }
  Pools().shapes.Give(shape);
}

void FreeCellRecord(CellRecord* cell) {
  if (!cell) return;
  for (int i = 0; i < cell->layer_list_count; ++i) FreeShapeChain(cell->layer_lists[i].head);
  // The list heads now lead to shapes on the free list, so they must be cleared before the cell
  // can be reused.
  ClearCellShapeLists(cell);
  FreeShapeChain(cell->placements);
  cell->placements = nullptr;
  Pools().cells.Give(cell);
}

void FreeCellList(CellRecord** head) {
  if (!head) return;
  for (CellRecord* c = *head; c;) {
    CellRecord* next = c->next;
    FreeCellRecord(c);
    c = next;
  }
  *head = nullptr;
}

RuleStep* AllocRuleStep() { return Pools().rule_steps.Take(true); }
StepPayload* AllocStepPayload() { return Pools().payloads.Take(true); }
ConnectLayerEntry* AllocConnectLayerEntry() { return Pools().connect_entries.Take(false); }
ErcNode* AllocErcNode() { return Pools().erc_nodes.Take(false); }
RuleOperation* NewRuleOperation() { return Pools().rule_operations.Take(true); }
RuleCheckRecord* NewRuleCheckRecord() { return Pools().check_records.Take(false); }
WideWorkRecord* AllocWideWorkRecord() { return Pools().wide_work_records.Take(false); }
WorkRecord* AllocWorkRecord() { return Pools().work_records.Take(false); }
ListNode8* AllocListNode8() { return Pools().list_nodes.Take(false); }

// Only for nodes from AllocListNode8, whose memory belongs to the list's blocks.
void FreeListNode8(ListNode8* node) {
  if (!node) return;
  node->value = 0;
  Pools().list_nodes.Give(node);
}

void FreeListNode8Buckets(ListNode8* buckets, int count) {
  if (!buckets) return;
  for (int i = 0; i < count; ++i) {
    // The bucket heads are elements of the caller's array, so the walk starts at their `next` and
    // the heads themselves are not given back.
    for (ListNode8* n = buckets[i].next; n;) {
      ListNode8* next = n->next;
      FreeListNode8(n);
      n = next;
    }
    buckets[i].next = nullptr;
  }
}

void* AllocMemory(size_t size, bool zeroed, bool report) {
  void* block = zeroed ? std::calloc(1, size) : std::malloc(size);
  if (!block && report) ReportOutOfMemory();
  return block;
}

void FreeMemory(void* block) { std::free(block); }
void FreeMemory2(void* block) { std::free(block); }
void FreeBlock(void* block) { std::free(block); }

// A null *block makes this a fresh allocation. On failure *block is unchanged and still owned by
// the caller, unlike in SetSlotCapacity.
bool ReallocOrAlloc(void** block, size_t size) {
  void* grown = std::realloc(*block, size);
  if (!grown) return false;
  *block = grown;
  return true;
}

NameEntry* NewNameEntry() { return static_cast<NameEntry*>(AllocMemory(sizeof(NameEntry), true, false)); }

ModelRecord* NewModelRecord() { return static_cast<ModelRecord*>(AllocMemory(sizeof(ModelRecord), false, true)); }

TextLayerEntry* NewTextLayerEntry() {
  return static_cast<TextLayerEntry*>(AllocMemory(sizeof(TextLayerEntry), true, false));
}

OutputNameEntry* NewOutputNameEntry() {
  return static_cast<OutputNameEntry*>(AllocMemory(sizeof(OutputNameEntry), true, false));
}

ListNode8* NewZeroedNode8() { return static_cast<ListNode8*>(AllocMemory(sizeof(ListNode8), true, false)); }

ContactLayerRecord* NewContactLayerRecord(int16_t connect_count) {
  auto* r = static_cast<ContactLayerRecord*>(AllocMemory(sizeof(ContactLayerRecord), true, false));
  // A count of zero or less gives a record without arrays, with count and capacity left at 0 by
  // the zeroed allocation.
  if (!r || connect_count <= 0) return r;
  r->connects = static_cast<int16_t*>(AllocMemory(sizeof(int16_t) * size_t(connect_count), true, false));
  // Giving up the half-made record means the caller gets either a complete one or null.
  if (!r->connects) {
    std::free(r);
    return nullptr;
  }
  r->count = connect_count;
  r->capacity = connect_count;
  return r;
}

namespace {

// Null stands for an empty text as well as for a failed allocation, so a caller that must tell
// them apart has to look at the source text again.
char* CopyOrNull(const char* text) {
  if (!text || !*text) return nullptr;
  const size_t n = std::strlen(text) + 1;
  auto* copy = static_cast<char*>(std::malloc(n));
  if (copy) std::memcpy(copy, text, n);
  return copy;
}

}  // namespace

NameNode* NewNameNode(const char* first, const char* second, int32_t first_value, int32_t second_value) {
  auto* node = static_cast<NameNode*>(std::calloc(1, sizeof(NameNode)));
  if (!node) {
    ReportOutOfMemory();
    return nullptr;
  }
  node->first = CopyOrNull(first);
  node->second = CopyOrNull(second);
  // A null copy counts as a failure only where the source text was not empty. Either copy may
  // exist by now, so both are freed; free accepts null.
  if ((first && *first && !node->first) || (second && *second && !node->second)) {
    std::free(node->first);
    std::free(node->second);
    std::free(node);
    ReportOutOfMemory();
    return nullptr;
  }
  node->first_value = first_value;
  node->second_value = second_value;
  return node;
}

void FreeNameNodeList(NameNode** head) {
  if (!head) return;
  for (NameNode* n = *head; n;) {
    NameNode* next = n->next;
    std::free(n->first);
    std::free(n->second);
    std::free(n);
    n = next;
  }
  *head = nullptr;
}

namespace {

// Sets the slot to `bytes`; a failed reallocation frees the old block so nothing is left behind.
bool SetSlotCapacity(ScratchBuffer& slot, int64_t bytes) {
  void* grown = std::realloc(slot.buffer, size_t(bytes));
  if (!grown) {
    std::free(slot.buffer);
    slot.buffer = nullptr;
    slot.capacity = 0;
    ReportOutOfMemory();
    return false;
  }
  slot.buffer = grown;
  slot.capacity = bytes;
  return true;
}

// Turns bytes into whole elements, rounding down: 512000 bytes at 24 bytes each give 21333. On
// failure the caller sees null and 0, even if the slot still has a buffer.
bool HandOut(const ScratchBuffer& slot, void** buffer, int64_t* capacity, int64_t size, bool ok) {
  *buffer = ok ? slot.buffer : nullptr;
  *capacity = ok && size > 0 ? slot.capacity / size : 0;
  return ok;
}

// The next multiple of the step strictly above `bytes`; the product is taken in 64 bits, and a request
// that does not fit fails as a memory shortage would.
bool StepAbove(int64_t n, int64_t size, int64_t* bytes) {
  if (n < 0 || size <= 0 || n > (INT64_MAX - kScratchStep) / size) return false;
  *bytes = (n * size / kScratchStep + 1) * kScratchStep;
  return true;
}

}  // namespace

// With n or size not positive it hands out the slot as it stands. Otherwise the slot grows as soon
// as the bytes reach its capacity: with 512000 bytes held, 63999 elements of 8 bytes fit, but
// 64000 raise it to 1024000. A request too large for 64 bits fails without touching the old
// buffer.
bool GrowScratchArray(void** buffer, int64_t* capacity, int64_t n, int64_t size, ScratchSlot slot) {
  ScratchBuffer& s = Pools().scratch[slot];
  bool ok = true;
  int64_t bytes = 0;
  if (n > 0 && size > 0) {
    if (!StepAbove(n, size, &bytes)) {
      ReportOutOfMemory();
      ok = false;
    } else if (n * size >= s.capacity) {
      ok = SetSlotCapacity(s, bytes);
    }
  }
  return HandOut(s, buffer, capacity, size, ok);
}

bool GrowScratchArrayStep(void** buffer, int64_t* capacity, int64_t size, ScratchSlot slot) {
  ScratchBuffer& s = Pools().scratch[slot];
  // The resize is an argument and so finishes before HandOut runs; as the slot is passed by
  // reference, HandOut reads the new buffer and capacity.
  return HandOut(s, buffer, capacity, size, SetSlotCapacity(s, s.capacity + kScratchStep));
}

// Reallocates even when the slot is already large enough, so contents beyond a smaller new size
// are lost.
bool ResizeScratchArray(void** buffer, int64_t* capacity, int64_t n, int64_t size, ScratchSlot slot) {
  ScratchBuffer& s = Pools().scratch[slot];
  int64_t bytes = 0;
  const bool ok = StepAbove(n, size, &bytes) ? SetSlotCapacity(s, bytes) : (ReportOutOfMemory(), false);
  return HandOut(s, buffer, capacity, size, ok);
}

void FreeScratchArrays() {
  for (int i = kScratch0; i <= kScratch3; ++i) {
    ScratchBuffer& s = Pools().scratch[i];
    std::free(s.buffer);
    s.buffer = nullptr;
    s.capacity = 0;
  }
}

void ResetScratchArrays() {
  // Within one run context nothing can be left from an earlier run, so forgetting means freeing.
  for (ScratchBuffer& s : Pools().scratch) {
    std::free(s.buffer);
    s.buffer = nullptr;
    s.capacity = 0;
  }
}

// The wanted entry count must already be in heap.capacity; this only fits the block to it.
// Existing entries are kept by realloc, and on failure the old block stays in place.
bool GrowPendingEdgeHeap() {
  PendingEdgeHeap& heap = CurrentRun().pending_edges;
  void* block = heap.entries;
  if (heap.capacity < 0 || !ReallocOrAlloc(&block, sizeof(EdgeRingRecord*) * size_t(heap.capacity))) return false;
  heap.entries = static_cast<EdgeRingRecord**>(block);
  return true;
}

// The two arrays share one capacity, so they are dropped together and the capacity returns to 0.
void FreeCoordinateArrays() {
  CRunContext& run = CurrentRun();
  std::free(run.coordinates_x);
  std::free(run.coordinates_y);
  run.coordinates_x = run.coordinates_y = nullptr;
  run.coordinates_capacity = 0;
}

void BuildTextSequenceTable() {
  RunSettings& s = CurrentRun().settings;
  s.text_sequence.clear();
  for (const ConnectLayerEntry* e = s.connect_layers; e; e = e->next) s.text_sequence.emplace_back(e->layer);
}

void FreeNameEntryList() {
  FreeHeapList(CurrentRun().settings.delcel_patterns);
}

// The contact layers need a loop of their own because each record owns two arrays; `kinds` may be
// null, which free accepts.
void FreeParseLists() {
  RunSettings& s = CurrentRun().settings;
  FreeHeapList(s.output_names);
  s.text_sequence.clear();
  for (ContactLayerRecord* r = s.contact_layers; r;) {
    ContactLayerRecord* next = r->next;
    std::free(r->connects);
    std::free(r->kinds);
    std::free(r);
    r = next;
  }
  s.contact_layers = nullptr;
}

// Equal texts give the same pointer, because the set finds the existing node instead of adding
// one. The text belongs to the run, so callers must not free it.
const char* InternOperandText(std::string_view text) {
  if (text.empty()) return "";
  return Pools().operand_texts.emplace(text).first->c_str();
}

void ReportOutOfMemory() {
  LogRunMessage("ERROR> NOT ENOUGH MEMORY...");
  MarkRunFailed();
}

}  // namespace engine
