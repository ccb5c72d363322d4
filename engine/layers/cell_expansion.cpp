#include "engine/layers/cell_expansion.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "engine/layers/cell_layer_files.h"
#include "engine/layers/edge_files.h"
#include "engine/layers/edge_queue.h"
#include "engine/layers/edge_rings.h"
#include "engine/layers/grown_polygons.h"
#include "engine/layers/layer_booleans.h"
#include "engine/layers/layer_table.h"
#include "engine/layers/placed_elements.h"
#include "engine/layers/record_pools.h"
#include "engine/layers/run_context.h"
#include "engine/layers/run_messages.h"
#include "engine/layers/transforms.h"
#include "engine/layers/work_dirs.h"
#include "engine/layers/work_files.h"
#include "platform/base/large_memory.h"

namespace engine {
namespace {

static_assert(std::endian::native == std::endian::little, "work files are images of little-endian values");

bool IsLayoutLayer(int index) {
  const LayerTableEntry* e = LayerEntry(index);
  return e && (e->flags & kLayerFromTechnology);
}

bool IsBackAnnotated(int index) {
  const LayerTableEntry* e = LayerEntry(index);
  return e && (e->flags & kLayerFromTechnology) && (e->flags & kLayerBackAnnotated);
}

// A polygon's box, and whether it is a rectangle: a closed list of 5 points whose sides turn by right
// angles between the box's corners.
struct OutlineBox {
  int32_t x1, y1, x2, y2;
  bool rectangle;
};

OutlineBox MeasureOutline(int32_t n, const int32_t* x, const int32_t* y) {
  OutlineBox b{x[0], y[0], x[0], y[0], false};
  for (int32_t i = 1; i < n; ++i) {
    b.x1 = std::min(b.x1, x[i]), b.y1 = std::min(b.y1, y[i]);
    b.x2 = std::max(b.x2, x[i]), b.y2 = std::max(b.y2, y[i]);
  }
  if (n != 5 || x[0] != x[4] || y[0] != y[4] || b.x1 == b.x2 || b.y1 == b.y2) return b;
  for (int i = 0; i < 4; ++i) {
    if ((x[i] != b.x1 && x[i] != b.x2) || (y[i] != b.y1 && y[i] != b.y2)) return b;
    if ((x[i] == x[i + 1]) == (y[i] == y[i + 1])) return b;
  }
  b.rectangle = true;
  return b;
}

// The direction a polygon's list is queued with: 2 when it runs counter-clockwise, else 1. A
// rectangle's area has the sign of its turn at the first corner, which its first two sides tell without
// a product (one of them runs along x, the other along y), as IsPointListCounterClockwise would.
int QueueOrientation(int32_t n, const int32_t* x, const int32_t* y, const OutlineBox& b) {
  if (!b.rectangle) return IsPointListCounterClockwise(n, x, y) ? 2 : 1;
  const bool counter_clockwise = y[0] == y[1] ? (x[1] > x[0]) == (y[2] > y[1]) : (y[1] > y[0]) == (x[2] < x[1]);
  return counter_clockwise ? 2 : 1;
}

// The boxes of the polygons queued into a layer, each with where its edges start in the queue. A
// rectangle whose closed box meets no other polygon's box is its own merged outline: the sweep would
// write its bottom and top edges exactly as they were queued, so they go to the merged layer as they
// are and the sweep is left the rest. Closed boxes: outlines that only touch are still merged.
class CLayerBoxes {
 public:
  // After the polygon's edges [before, after) were queued.
  void Note(const OutlineBox& b, int32_t before, int32_t after) {
    if (after <= before) return;
    boxes_.push_back(GrownBox{double(b.x1), double(b.y1), double(b.x2), double(b.y2)});
    first_.push_back(after - before == 2 && b.rectangle ? before : -1);
  }
  // The first edges of the rectangles apart from every other box, ascending (the boxes are noted in
  // the order their edges were queued). A box the meeting test cannot tell apart cheaply counts as
  // meeting, which only leaves it to the sweep.
  std::vector<int32_t> LoneRectangles() const {
    std::vector<int32_t> lone;
    const std::vector<char> meets = BoxesMeetingOthers(boxes_, nullptr);
    for (size_t i = 0; i < first_.size(); ++i)
      if (first_[i] >= 0 && !meets[i]) lone.push_back(first_[i]);
    return lone;
  }
  void Clear() {
    std::vector<GrownBox>().swap(boxes_);
    std::vector<int32_t>().swap(first_);
  }
  // Room for the boxes of `polygons` polygons, when a walk before has counted them.
  void Reserve(int64_t polygons) {
    boxes_.reserve(size_t(polygons));
    first_.reserve(size_t(polygons));
  }

 private:
  std::vector<GrownBox> boxes_;
  std::vector<int32_t> first_;  // a rectangle's first edge in the queue; -1 for any other outline
};

// The layer queues of one expansion, made when a layer first receives an edge, with the boxes of the
// polygons in each layer queue.
class CLayerQueues {
 public:
  CEdgeBufDiskQ* Layer(int index) { return Get(&layers_, index, 4096); }
  CLayerBoxes* Boxes(int index) {
    if (boxes_.size() <= size_t(index)) boxes_.resize(size_t(index) + 1);
    return &boxes_[size_t(index)];
  }
  CLayerBoxes* FindBoxes(int index) { return size_t(index) < boxes_.size() ? &boxes_[size_t(index)] : nullptr; }
  CEdgeBufDiskQ* BackAnnotation(int index) { return Get(&back_, index, 8192); }
  CEdgeBufDiskQ* FindLayer(int index) const { return Find(layers_, index); }
  CEdgeBufDiskQ* FindBackAnnotation(int index) const { return Find(back_, index); }

 private:
  using Set = std::vector<std::unique_ptr<CEdgeBufDiskQ>>;
  static CEdgeBufDiskQ* Get(Set* set, int index, uint32_t base) {
    if (set->size() <= size_t(index)) set->resize(size_t(index) + 1);
    auto& q = (*set)[size_t(index)];
    if (!q) q = std::make_unique<CEdgeBufDiskQ>(base + uint32_t(index));
    return q.get();
  }
  static CEdgeBufDiskQ* Find(const Set& set, int index) {
    return size_t(index) < set.size() ? set[size_t(index)].get() : nullptr;
  }
  Set layers_, back_;
  std::vector<CLayerBoxes> boxes_;
};

// A polygon of at least 2 points into its layer queue counter-clockwise, its box noted (`boxes` null: not
// noted); `*orientation` the direction it was queued with.
bool QueueLayerPolygon(CEdgeBufDiskQ* raw, CLayerBoxes* boxes, int32_t n, const int32_t* x, const int32_t* y,
                       int* orientation) {
  const OutlineBox shape = MeasureOutline(n, x, y);
  *orientation = QueueOrientation(n, x, y, shape);
  const int32_t before = raw->Total();
  if (!raw->AddPointListEdges(n, x, y, *orientation, 0, 0)) return false;
  if (boxes) boxes->Note(shape, before, raw->Total());
  return true;
}

// The layers are queued one at a time, each merged before the next is walked, so that one layer's
// queue blocks serve the next: the first walk places every polygon (any placement that fails, fails
// there, before a layer is merged) and queues only the first layer; each later walk queues its layer.
struct ExpansionState {
  CLayerQueues queues;
  std::vector<int32_t> x, y;  // a record's points under the placement
  int queue_layer = -1;       // the layer queued by this walk
  bool place_all = true;      // this walk places the other layers' polygons too
  std::vector<int64_t> polygons;  // by layer: the polygons the first walk met
  bool failed = false;
};

bool Fail(ExpansionState* state) {
  state->failed = true;
  MarkRunFailed();
  return false;
}

// The cell's polygons into the layer queues under the placement (null: identity).
bool AddCellPolygonsToQueues(ExpansionState* state, const CellRecord* cell, bool top, const PlacementRecord* placement,
                             bool back_annotate) {
  // Read once per run and replayed per placement.
  const std::vector<CellGeoLayer>* layers = CellGeometry(cell, top);
  if (!layers) return Fail(state);
  const CPointPlacer placer(placement ? placement->m : nullptr);
  for (const CellGeoLayer& layer : *layers) {
    PumpRunDialogMessages();
    const bool queued = layer.index == state->queue_layer;
    if (!queued && !state->place_all) continue;
    CEdgeBufDiskQ* queue = queued ? state->queues.Layer(layer.index) : nullptr;
    CLayerBoxes* boxes = queued ? state->queues.Boxes(layer.index) : nullptr;
    CEdgeBufDiskQ* back =
        queued && back_annotate && IsBackAnnotated(layer.index) ? state->queues.BackAnnotation(layer.index) : nullptr;
    int64_t polygons = 0;
    const int32_t* w = layer.records.words.data();
    for (int32_t r = 0; r < layer.records.count; ++r) {
      const int32_t id = w[1], n = w[2];
      const int32_t* x = w + 3;
      const int32_t* y = x + n;
      w = y + n;
      if (n < 2) continue;
      ++polygons;
      if (!queue && !placement) continue;
      if (placement) {
        if (state->x.size() < size_t(n)) {
          state->x.resize(size_t(n));
          state->y.resize(size_t(n));
        }
        if (!placer.Place(n, x, y, state->x.data(), state->y.data())) return Fail(state);
        x = state->x.data();
        y = state->y.data();
      }
      if (!queue) continue;
      int orientation = 0;
      if (!QueueLayerPolygon(queue, boxes, n, x, y, &orientation)) return Fail(state);
      if (back && !back->AddPointListEdges(n, x, y, orientation, 0, id)) return Fail(state);
    }
    if (state->place_all) {
      if (state->polygons.size() <= size_t(layer.index)) state->polygons.resize(size_t(layer.index) + 1);
      state->polygons[size_t(layer.index)] += polygons;
    }
  }
  return true;
}

bool ExpandCellContents(ExpansionState* state, const CellRecord* cell, const PlacementRecord& placement);

bool ExpandPlacements(ExpansionState* state, const CellRecord* cell, const PlacementRecord& parent) {
  for (const ShapeRecord* s = cell->placements; s; s = s->next) {
    const PlacedBody& p = s->placed;
    const CellRecord* child = p.child;
    if (!child || !p.placement || child->hcell || !child->read) continue;
    bool expanded = true;  // false once the child's own expansion failed (it has said why)
    if (!ForEachPlacedElement(s, parent, [&](const PlacementRecord& element) {
          return expanded = ExpandCellContents(state, child, element);
        }))
      return expanded ? Fail(state) : false;
  }
  return true;
}

bool ExpandCellContents(ExpansionState* state, const CellRecord* cell, const PlacementRecord& placement) {
  return AddCellPolygonsToQueues(state, cell, false, &placement, false) && ExpandPlacements(state, cell, placement);
}

// Sorts the layer's edges, merges them and stores the outline under the layer's name.
// `boxes`: the boxes of the queued polygons, or null.
// The merged layer is the lone rectangles' edges as they were queued, then what the sweep writes of the
// rest. Where the queue holds every edge and most are lone, the lone ones stay where they are and the
// queue becomes the merged layer, only the rest moving out to be swept; else the lone ones move out to
// the merged layer and the queue is swept. Either way the merged layer gets the same records in the same
// order, so the files are byte for byte alike: the choice only spares copying most of the edges into
// fresh memory.
bool MergeIntoLayerFile(CEdgeBufDiskQ* raw, CLayerBoxes* boxes, const char* name, const char* count_format) {
  if (!raw || raw->Total() == 0) {
    if (raw) raw->Reset();
    if (boxes) boxes->Clear();
    if (!WriteEdgeFile(name, nullptr)) return false;
    LogRunMessage(count_format, 0);
    return true;
  }
  CEdgeBufDiskQ merged(3), rest(1);
  CEdgeBufDiskQ* input = raw;     // what the sweep reads
  CEdgeBufDiskQ* output = &merged;  // the merged layer
  if (boxes) {
    bool moved = true;
    if (raw->HoldsEveryRecord()) {
      const std::vector<int32_t> lone = boxes->LoneRectangles();
      if (4 * int64_t(lone.size()) >= int64_t(raw->Total())) {
        moved = raw->MoveOtherHeldRecords(lone, 2, &rest);
        input = &rest;
        output = raw;
      } else {
        moved = raw->MoveHeldRecords(lone, 2, &merged);
      }
    }
    boxes->Clear();
    if (!moved) {
      MarkRunFailed();
      return false;
    }
  }
  if (input->Total() > 0 &&
      (!input->EndWrite(0) || !RunLayerMergeSweep(1, input, nullptr, output, MergeTwoLayerEdge, EmitMergedRing))) {
    MarkRunFailed();
    return false;
  }
  input->Reset();
  if (!EndWriteEdgeFile(name, output)) {
    MarkRunFailed();
    return false;
  }
  LogRunMessage(count_format, output->Total());
  output->Reset();
  return true;
}

bool StoreBackAnnotation(CEdgeBufDiskQ* queue, const char* name) {
  const std::string file = std::string("9BAK") + name;
  if (!queue || queue->Total() == 0) return WriteEdgeFile(file.c_str(), nullptr);
  if (!EndWriteEdgeFile(file.c_str(), queue)) {
    MarkRunFailed();
    return false;
  }
  queue->Reset();
  return true;
}

}  // namespace

bool ExpandCellIntoEdgeFiles(CellRecord* cell, int placed) {
  LogRunMessage(">> EXPAND '%s' CELL AND GENERATE EDGE FILE ...", cell->name);
  ExpansionState state;
  PlacementRecord identity{};
  InitIdentityPlacement(&identity);
  for (int i = 0; i < LayerCount() && state.queue_layer < 0; ++i)
    if (IsLayoutLayer(i)) state.queue_layer = i;
  const int first = state.queue_layer;
  if (!AddCellPolygonsToQueues(&state, cell, placed == 0, nullptr, true) || !ExpandPlacements(&state, cell, identity))
    return false;
  state.place_all = false;
  std::string saved;
  if (placed) EnterTopCellWorkDir(cell->name, &saved);
  else ResetToVerifyDir(&saved);
  bool ok = true;
  for (int i = 0; i < LayerCount() && ok; ++i) {
    PumpRunDialogMessages();
    if (!IsLayoutLayer(i)) continue;
    if (i != first && size_t(i) < state.polygons.size() && state.polygons[size_t(i)] > 0) {
      state.queue_layer = i;
      state.queues.Boxes(i)->Reserve(state.polygons[size_t(i)]);
      if (!AddCellPolygonsToQueues(&state, cell, placed == 0, nullptr, true) || !ExpandPlacements(&state, cell, identity)) {
        ok = false;
        break;
      }
    }
    if (IsBackAnnotated(i)) ok = StoreBackAnnotation(state.queues.FindBackAnnotation(i), LayerName(i));
    if (!ok) break;
    LogRunMessage("   GENERATE EDGE FILE FOR '%s' LAYER", LayerName(i));
    ok = MergeIntoLayerFile(state.queues.FindLayer(i), state.queues.FindBoxes(i), LayerName(i),
                            "      '%d' EDGES GENERATED");
  }
  RestoreWorkDir(saved);
  return ok && WriteSubstrateLayerFile(cell, placed);
}

bool WriteSubstrateLayerFile(const CellRecord* cell, int placed) {
  const std::string& substrate = CurrentRun().settings.substrate_layer;
  if (substrate.empty()) return true;
  std::string saved;
  if (placed) EnterTopCellWorkDir(cell->name, &saved);
  else ResetToVerifyDir(&saved);
  int32_t box[4] = {cell->box[0], cell->box[1], cell->box[2], cell->box[3]};
  if (box[0] > box[2] || box[1] > box[3]) box[0] = box[1] = box[2] = box[3] = 0;  // an empty cell
  EdgeRecord edges[2] = {};
  edges[0].x1 = double(box[0]) - 1000;
  edges[0].y1 = double(box[1]) - 1000;
  edges[0].x2 = double(box[2]) + 1000;
  edges[0].y2 = double(box[1]) - 1000;
  edges[0].dir = 1;
  edges[1].x1 = double(box[0]) - 1000;
  edges[1].y1 = double(box[3]) + 1000;
  edges[1].x2 = double(box[2]) + 1000;
  edges[1].y2 = double(box[3]) + 1000;
  edges[1].dir = 2;
  const int32_t count = 2;
  bool ok = true;
  if (std::FILE* f = OpenWorkDatFile(substrate.c_str(), "wb")) {
    ok = std::fwrite(&count, 4, 1, f) == 1 && std::fwrite(edges, sizeof edges, 1, f) == 1;
    ok = CloseWorkDatFile(f, substrate.c_str(), 1) == 0 && ok;
  }
  RestoreWorkDir(saved);
  if (!ok) {
    LogRunMessage("ERROR> CANNOT WRITE THE '%s' SUBSTRATE FILE ...", substrate.c_str());
    MarkRunFailed();
  }
  return ok;
}

// ---- FLAT ----

namespace {

// A stream buffer of its own for a flat polygon file: glibc's setvbuf without a buffer keeps the 4 KiB
// default whatever size it is given, a system call per 4 KiB.
constexpr size_t kFlatFileBuffer = size_t(64) << 10;
// Each buffer is filled through at once, so its pages are filled when it is mapped.
struct StreamBufferRelease {
  void operator()(char* buffer) const { platform::UnmapFilledBlock(buffer, kFlatFileBuffer); }
};
using StreamBuffer = std::unique_ptr<char, StreamBufferRelease>;
StreamBuffer BufferStream(std::FILE* f) {
  StreamBuffer buffer(static_cast<char*>(platform::MapFilledBlock(kFlatFileBuffer)));
  if (buffer) std::setvbuf(f, buffer.get(), _IOFBF, kFlatFileBuffer);
  return buffer;
}

// The records of one layer's flat polygon file, gathered in memory and handed to the file a large
// piece at a time: a record is a few dozen bytes, and a stream call for each costs more than placing
// its points. A record is placed straight into the gathered words.
class CFlatFileWords {
 public:
  static constexpr size_t kPieceWords = kFlatFileBuffer / sizeof(int32_t);
  explicit CFlatFileWords(std::FILE* file) : file_(file) {
    std::setvbuf(file_, nullptr, _IONBF, 0);
    words_.reserve(kPieceWords + 1024);
  }
  std::FILE* File() const { return file_; }
  // Room for a record of `words` words at the end; the caller fills all of it.
  int32_t* Extend(size_t words) {
    const size_t at = words_.size();
    words_.resize(at + words);
    return words_.data() + at;
  }
  // The last record taken back (its points could not be placed).
  void Shrink(size_t words) { words_.resize(words_.size() - words); }
  // Writes the gathered words once they fill a piece; false when the file refused them.
  bool FlushFull() { return words_.size() < kPieceWords || Flush(); }
  bool Flush() {
    const size_t n = words_.size();
    const bool ok = n == 0 || std::fwrite(words_.data(), sizeof(int32_t), n, file_) == n;
    words_.clear();
    return ok;
  }

 private:
  std::FILE* file_;
  std::vector<int32_t> words_;
};

struct FlatFiles {
  std::vector<std::unique_ptr<CFlatFileWords>> files;  // by layer index; null for layers that are not layout layers
  // Each polygon written also goes into its layer's queues as the file's reader would add it, so the
  // files need not be read back: the same records in the same order.
  // As in the other modes one layer is queued at a time: the walk that writes the files queues the
  // first layer, and each later layer is queued by a walk of its own before it is merged.
  CLayerQueues* queues = nullptr;
  int queue_layer = -1;
  bool write = true;              // this walk writes the files
  std::vector<int64_t> polygons;  // by layer: the polygons written
  std::vector<int32_t> record;    // one record of a walk that writes no file: n, id, n x values, n y values
  bool ok = true;
};

// One record's points placed into `w` (n, id, n x values, n y values; null placement: as they are).
bool PlaceFlatPolygon(int32_t* w, int32_t n, int32_t id, const int32_t* x, const int32_t* y,
                      const CPointPlacer& placer) {
  w[0] = n;
  w[1] = id;
  return placer.Place(n, x, y, w + 2, w + 2 + n);
}

// One record into the layer's file, its points placed; its words are left in *record.
bool WriteTransformedPolygon(CFlatFileWords* file, int32_t n, int32_t id, const int32_t* x, const int32_t* y,
                             const CPointPlacer& placer, const int32_t** record) {
  const size_t words = 2 + 2 * size_t(std::max(n, 0));
  int32_t* w = file->Extend(words);
  if (!PlaceFlatPolygon(w, n, id, x, y, placer)) {
    file->Shrink(words);
    return false;
  }
  *record = w;
  return true;
}

// What ReadFlatPolygonFile adds for one record of the layer's file (`back`: the layer's back-annotation
// queue, null when it has none).
bool QueueFlatPolygon(const int32_t* record, CEdgeBufDiskQ* raw, CLayerBoxes* boxes, CEdgeBufDiskQ* back, int32_t n,
                      int32_t id) {
  if (!raw || n < 2) return true;
  const int32_t* x = record + 2;
  const int32_t* y = x + n;
  int orientation = 0;
  if (!QueueLayerPolygon(raw, boxes, n, x, y, &orientation)) return false;
  return id < 0 || !back || back->AddPointListEdges(n, x, y, orientation, 0, id);
}

// `own`: the cell's records when the caller holds them.
bool WriteFlatPolygons(FlatFiles* flat, const CellRecord* cell, const PlacementRecord* placement, bool top,
                       const std::vector<CellGeoLayer>* own = nullptr) {
  if (!cell->read) return true;
  // The records the cell reader wrote, in the order of the cell's layer lists and of each list.
  const std::vector<CellGeoLayer>* layers = own ? own : CellGeometry(cell, false);
  if (!layers) return false;
  const CPointPlacer placer(placement ? placement->m : nullptr);
  for (const CellGeoLayer& layer : *layers) {
    PumpRunDialogMessages();
    CFlatFileWords* f =
        flat->write && size_t(layer.index) < flat->files.size() ? flat->files[size_t(layer.index)].get() : nullptr;
    const bool queued = layer.index == flat->queue_layer && flat->queues;
    if (!f && !queued) continue;
    CEdgeBufDiskQ* raw = queued ? flat->queues->Layer(layer.index) : nullptr;
    CLayerBoxes* boxes = queued ? flat->queues->Boxes(layer.index) : nullptr;
    CEdgeBufDiskQ* back = raw && top && IsBackAnnotated(layer.index) ? flat->queues->BackAnnotation(layer.index) : nullptr;
    int64_t polygons = 0;
    const int32_t* w = layer.records.words.data();
    for (int32_t r = 0; r < layer.records.count; ++r) {
      const int32_t id = top ? w[1] : -1, n = w[2];
      const int32_t* px = w + 3;
      const int32_t* py = px + n;
      w = py + n;
      if (n >= 2) ++polygons;
      const int32_t* record = nullptr;
      if (f) {
        if (!WriteTransformedPolygon(f, n, id, px, py, placer, &record)) return false;
      } else if (n >= 2) {
        const size_t words = 2 + 2 * size_t(n);
        if (flat->record.size() < words) flat->record.resize(words);
        if (!PlaceFlatPolygon(flat->record.data(), n, id, px, py, placer)) return false;
        record = flat->record.data();
      }
      if (!QueueFlatPolygon(record, raw, boxes, back, n, id)) return false;
      if (f && !f->FlushFull()) return false;
    }
    if (f) {
      if (flat->polygons.size() <= size_t(layer.index)) flat->polygons.resize(size_t(layer.index) + 1);
      flat->polygons[size_t(layer.index)] += polygons;
    }
  }
  for (const ShapeRecord* s = cell->placements; s; s = s->next) {
    const PlacedBody& p = s->placed;
    if (!p.child || !p.placement) continue;
    PlacementRecord parent{};
    if (placement) parent = *placement;
    else InitIdentityPlacement(&parent);
    if (!ForEachPlacedElement(s, parent, [&](const PlacementRecord& element) {
          return WriteFlatPolygons(flat, p.child, &element, false);
        }))
      return false;
  }
  return true;
}

// Reads one layer's flat file into the queues; false when the file was cut short (logged; the caller
// marks the run once the other layers are done, so their merges still run).
bool ReadFlatPolygonFile(const char* name, CEdgeBufDiskQ* raw, CEdgeBufDiskQ* back) {
  std::FILE* f = OpenWorkGeoFile(name, "rb");
  if (!f) return true;  // the layer is skipped
  const StreamBuffer buffer = BufferStream(f);
  std::vector<int32_t> x, y;
  bool ended = false, ok = true;
  for (;;) {
    int32_t head[2];
    if (std::fread(head, 4, 1, f) != 1) break;
    if (head[0] == -1) {
      ended = true;
      break;
    }
    if (head[0] < 0 || std::fread(head + 1, 4, 1, f) != 1) break;
    const int32_t n = head[0], id = head[1];
    x.resize(size_t(n));
    y.resize(size_t(n));
    if (std::fread(x.data(), 4, size_t(n), f) != size_t(n) || std::fread(y.data(), 4, size_t(n), f) != size_t(n)) break;
    if (n < 2) continue;
    const int orientation = IsPointListCounterClockwise(n, x.data(), y.data()) ? 2 : 1;
    ok = raw->AddPointListEdges(n, x.data(), y.data(), orientation, 0, 0) &&
         (!back || id < 0 || back->AddPointListEdges(n, x.data(), y.data(), orientation, 0, id));
    if (!ok) break;
  }
  CloseWorkGeoFile(f, name, 0);
  if (ok && !ended) {
    LogRunMessage("ERROR> THE '%s' POLYGON FILE IS CUT SHORT ...", name);
    ok = false;
  }
  return ok;
}

// Every layout layer's edge file, and its back-annotation where the layer has one, from the queues
// `take(index, name, annotated, store)` hands to `store(raw, boxes, back)` (a null queue: an empty file). A
// layer whose `take` fails is skipped; the run is marked failed once the others are generated.
template <typename Take>
bool GenerateLayerEdgeFiles(Take take) {
  bool ok = true;
  for (int i = 0; i < LayerCount(); ++i) {
    PumpRunDialogMessages();
    if (!IsLayoutLayer(i)) continue;
    const char* name = LayerName(i);
    LogRunMessage(">> GENERATE EDGE FILE FOR '%s' LAYER", name);
    const bool annotated = IsBackAnnotated(i);
    const auto store = [&](CEdgeBufDiskQ* raw, CLayerBoxes* boxes, CEdgeBufDiskQ* back) {
      if (!MergeIntoLayerFile(raw, boxes, name, "   '%d' EDGES GENERATED")) ok = false;
      if (annotated && !StoreBackAnnotation(back, name)) ok = false;
    };
    if (!take(i, name, annotated, store)) ok = false;
  }
  if (!ok) MarkRunFailed();
  return ok;
}

}  // namespace

bool GenerateFlatEdgeFiles() {
  return GenerateLayerEdgeFiles([](int, const char* name, bool annotated, const auto& store) {
    CEdgeBufDiskQ raw(1), back(3);
    if (!ReadFlatPolygonFile(name, &raw, annotated ? &back : nullptr)) {
      raw.Reset();
      return false;
    }
    store(&raw, nullptr, &back);
    return true;
  });
}

bool ExpandCellsFlat() {
  CRunContext& run = CurrentRun();
  // The top cell's per-cell polygon files have the flat files' names and folder: its records are taken
  // before the flat files replace them.
  std::vector<CellGeoLayer> top_layers;
  if (run.top_cell && run.top_cell->read) {
    if (!CellGeometry(run.top_cell, true)) return false;
    top_layers = KeptCellGeometry().Take(run.top_cell);
  }
  std::string saved;
  ResetToVerifyDir(&saved);
  CLayerQueues queues;
  FlatFiles flat;
  flat.queues = &queues;
  flat.files.resize(size_t(LayerCount()));
  for (int i = 0; i < LayerCount() && flat.queue_layer < 0; ++i)
    if (IsLayoutLayer(i)) flat.queue_layer = i;
  const int first = flat.queue_layer;
  for (int i = 0; i < LayerCount() && flat.ok; ++i) {
    if (!IsLayoutLayer(i)) continue;
    std::FILE* f = OpenWorkGeoFile(LayerName(i), "wb");
    if (!f) {
      LogRunMessage("ERROR> CANNOT OPEN THE '%s' POLYGON FILE...", LayerName(i));
      flat.ok = false;
      break;
    }
    flat.files[size_t(i)] = std::make_unique<CFlatFileWords>(f);
  }
  if (flat.ok && run.top_cell) flat.ok = WriteFlatPolygons(&flat, run.top_cell, nullptr, true, &top_layers);
  const int32_t end = -1;
  for (int i = 0; i < LayerCount(); ++i) {
    CFlatFileWords* file = flat.files[size_t(i)].get();
    if (!file) continue;
    std::FILE* f = file->File();
    *file->Extend(1) = end;
    bool written = file->Flush();
    written = CloseWorkGeoFile(f, LayerName(i), 1) == 0 && written;
    if (!written && flat.ok) {
      LogRunMessage("ERROR> CANNOT OPEN THE '%s' POLYGON FILE...", LayerName(i));
      flat.ok = false;
    }
  }
  if (!flat.ok) {
    top_layers.clear();
    ReleaseShapePool();
    MarkRunFailed();
    RestoreWorkDir(saved);
    return false;
  }
  // The queues of the layers after the first, each filled just before its merge. A layer without
  // polygons has no queue: an empty edge file.
  flat.write = false;
  const bool ok = GenerateLayerEdgeFiles([&](int i, const char*, bool, const auto& store) {
    if (i != first && size_t(i) < flat.polygons.size() && flat.polygons[size_t(i)] > 0) {
      flat.queue_layer = i;
      queues.Boxes(i)->Reserve(flat.polygons[size_t(i)]);
      if (!WriteFlatPolygons(&flat, run.top_cell, nullptr, true, &top_layers)) return false;
    }
    store(queues.FindLayer(i), queues.FindBoxes(i), queues.FindBackAnnotation(i));
    return true;
  });
  top_layers.clear();
  ReleaseShapePool();
  RestoreWorkDir(saved);
  return ok && run.top_cell && WriteSubstrateLayerFile(run.top_cell, 0);
}

bool ExpandCells() {
  CRunContext& run = CurrentRun();
  bool ok = true;
  if (run.settings.check_mode == 0) {
    ok = ExpandCellsFlat();
  } else if (run.top_cell) {
    ok = ExpandCellIntoEdgeFiles(run.top_cell, 0);
    if (run.settings.check_mode >= 1 && run.settings.check_mode <= 3)
      for (LibraryRecord* lib = OpenLibraries(); lib && ok; lib = lib->next)
        for (CellRecord* c = lib->cells; c && ok; c = c->next)
          if (c->hcell && c->read) ok = ExpandCellIntoEdgeFiles(c, 1);
  }
  FreeCoordinateArrays();
  ReleaseKeptCellGeometry();
  return ok && !run.failed;
}

}  // namespace engine
