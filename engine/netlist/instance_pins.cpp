/*
 * Gives each pin of each placed HCELL a node in the cell that places it. The cell's own pins come
 * from LoadTextRecords, GenerateCellPinEdges and WriteUsedTextRecords, in that order.
 * GenerateInstancePins copies the children's labels into one entry per placed element and leaves
 * them open in memory, where ConnectLayerPinsCompositeToCells ties them to the cell's nets.
 * ConnectLayerPinsBetweenCells then ties pins that meet each other, UpdateInstancePins gives the
 * rest new nodes and ConvertPinNodes renumbers them. The steps share the open pin file and the
 * instance number, an element's position from 1 in the instance table.
 */
#include "engine/netlist/instance_pins.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "engine/layers/edge_files.h"
#include "engine/layers/engine_helpers.h"
#include "engine/layers/instance_tables.h"
#include "engine/layers/layer_booleans.h"
#include "engine/layers/run_context.h"
#include "engine/layers/run_messages.h"
#include "engine/layers/sweep_engine.h"
#include "engine/layers/sweep_records.h"
#include "engine/layers/text_files.h"
#include "engine/layers/work_files.h"
#include "engine/layers/transforms.h"
#include "engine/netlist/counted_records.h"
#include "engine/netlist/nodal_table.h"
#include "engine/netlist/touch_nets.h"
#include "platform/base/files.h"

namespace engine {
namespace {

// The largest signed 32-bit value, so that each offset in a pin file fits its word.
constexpr uint64_t kPinFileLimit = 2147483647;
// A scratch layer that GenerateCellPinEdges and ConnectLayerPinsCompositeToCells both overwrite;
// nothing in it outlasts the call.
constexpr char kPinWorkLayer[] = "6TEMP1";

// Always returns false, so a decoder can report and leave in one statement. The error pointer may
// be null.
bool Fail(std::string* error, uint64_t at, const std::string& what) {
  if (error) *error = "byte " + std::to_string(at) + ": " + what;
  return false;
}

int32_t Word(const std::string& bytes, uint64_t at) {
  int32_t v = 0;
  std::memcpy(&v, bytes.data() + at, 4);
  return v;
}

void PutWord(std::string* bytes, int32_t v) { bytes->append(reinterpret_cast<const char*>(&v), 4); }

}  // namespace

// The file holds the entry count, one offset per entry, and at each offset a pin count followed by
// the pin records. Each number is checked against the file size before it is used. After a failure
// the entries may be partly filled.
bool DecodeInstancePinFile(const std::string& path, std::vector<InstancePinEntry>* entries, std::string* error) {
  entries->clear();
  std::string bytes;
  if (!platform::ReadWholeFile(path, &bytes, error)) return Fail(error, 0, "cannot be read");
  const uint64_t size = bytes.size();
  if (size < 4) return Fail(error, 0, "the entry count is missing");
  const int32_t n = Word(bytes, 0);
  // Widened to 64 bits before multiplying, so a huge count cannot wrap around and pass the check.
  if (n < 0 || 4 + 4 * uint64_t(n) > size) return Fail(error, 0, "the entry count " + std::to_string(n) + " passes the file");
  entries->resize(size_t(n));
  for (int32_t k = 0; k < n; ++k) {
    const uint64_t slot = 4 + 4 * uint64_t(k);
    const uint32_t offset = static_cast<uint32_t>(Word(bytes, slot));
    // An entry may not start inside the offset table: with 2 entries the table ends at byte 12, so
    // 12 is the lowest offset accepted.
    if (offset < 4 + 4 * uint64_t(n) || uint64_t(offset) + 4 > size)
      return Fail(error, slot, "the offset " + std::to_string(offset) + " passes the file");
    const int32_t m = Word(bytes, offset);
    if (m < 0 || uint64_t(offset) + 4 + uint64_t(m) * sizeof(InstancePinRecord) > size)
      return Fail(error, offset, "the pin count " + std::to_string(m) + " passes the file");
    InstancePinEntry& e = (*entries)[size_t(k)];
    e.offset = offset;
    e.pins.resize(size_t(m));
    if (m > 0) std::memcpy(e.pins.data(), bytes.data() + offset + 4, size_t(m) * sizeof(InstancePinRecord));
    for (int32_t i = 0; i < m; ++i) {
      // Later code uses the name as a C string, so it must end within its 64 bytes.
      if (!std::memchr(e.pins[size_t(i)].name, 0, 64))
        return Fail(error, offset + 4 + uint64_t(i) * sizeof(InstancePinRecord) + 12, "a name without its terminating zero");
    }
  }
  return true;
}

// Also stores each entry's offset back into the entries. It measures the whole file first, and
// returns false with the bytes untouched when it passes the limit.
bool EncodeInstancePinFile(std::vector<InstancePinEntry>* entries, std::string* bytes) {
  uint64_t total = 4 + 4 * uint64_t(entries->size());
  for (const InstancePinEntry& e : *entries) total += 4 + uint64_t(e.pins.size()) * sizeof(InstancePinRecord);
  if (total > kPinFileLimit) return false;
  bytes->clear();
  bytes->reserve(size_t(total));
  PutWord(bytes, static_cast<int32_t>(entries->size()));
  // The first entry follows directly after the offset table, and each next one after the count
  // word and records of the one before. An entry without pins still takes 4 bytes for its count.
  uint32_t offset = static_cast<uint32_t>(4 + 4 * entries->size());
  for (InstancePinEntry& e : *entries) {
    e.offset = offset;
    PutWord(bytes, static_cast<int32_t>(offset));
    offset += static_cast<uint32_t>(4 + e.pins.size() * sizeof(InstancePinRecord));
  }
  for (const InstancePinEntry& e : *entries) {
    PutWord(bytes, static_cast<int32_t>(e.pins.size()));
    if (!e.pins.empty()) bytes->append(reinterpret_cast<const char*>(e.pins.data()), e.pins.size() * sizeof(InstancePinRecord));
  }
  return true;
}

// Loads the labels and indexes them by node, for LookupNodeMap. Labels with nodes 7, 5, 7 give a
// smallest node of 5 and the index 1, -1, 0: node 5 is first met at label 1, node 6 nowhere, node
// 7 at label 0.
bool LoadTextRecords(const char* labels) {
  CNetState& s = NetState();
  s.pin_node_first.clear();
  s.pin_node_min = 0;
  if (!ReadTextFile(labels, &s.pin_labels)) return false;
  if (s.pin_labels.empty()) return true;
  int32_t lo = s.pin_labels[0].node, hi = lo;
  for (TextRecord& t : s.pin_labels) {
    // The mark means that a pin shape was found for the label. GenerateCellPinEdges only sets
    // marks, so they have to start from 0 here.
    t.mark = 0;
    lo = std::min(lo, t.node);
    hi = std::max(hi, t.node);
  }
  s.pin_node_min = lo;
  // The subtraction is done in 64 bits because the span between two 32-bit nodes may not fit in
  // 32.
  s.pin_node_first.assign(size_t(int64_t(hi) - lo + 1), -1);
  for (size_t i = 0; i < s.pin_labels.size(); ++i) {
    int32_t& first = s.pin_node_first[size_t(int64_t(s.pin_labels[i].node) - lo)];
    if (first < 0) first = static_cast<int32_t>(i);
  }
  return true;
}

// Returns the position in pin_labels of the node's first label, not a node, or -1 for a node
// without a label.
int32_t LookupNodeMap(int32_t node) {
  const CNetState& s = NetState();
  const int64_t at = int64_t(node) - s.pin_node_min;
  return at >= 0 && at < int64_t(s.pin_node_first.size()) ? s.pin_node_first[size_t(at)] : -1;
}

// Cuts the layer down to its part inside the frame ring and writes that as the cell's pin shapes.
// Edges of nodes without a label are written too; they just mark nothing. Marks add up over calls
// for several layers until LoadTextRecords runs again.
bool GenerateCellPinEdges(const char* frame_ring, const char* layer, const char* pin_shapes) {
  if (!GenerateAndLayer(layer, frame_ring, kPinWorkLayer)) return false;
  CEdgeBufDiskQ in(1), out(3);
  CNetState& s = NetState();
  if (ReadEdgeFile(kPinWorkLayer, &in) > 0) {
    EdgeRecord r;
    while (in.ReadNext(&r)) {
      const int32_t i = LookupNodeMap(r.tag);
      // Only the first label of a node is marked, so a node with several labels gives one pin.
      if (i >= 0) s.pin_labels[size_t(i)].mark = 1;
      if (!out.AddRecord(r)) return false;
    }
  }
  in.Reset();
  if (CurrentRun().failed || !out.EndWrite(1)) return false;
  return WriteEdgeFile(pin_shapes, &out);
}

// Must follow the GenerateCellPinEdges calls for all layers, since it writes just the labels they
// marked, in the order they were loaded.
bool WriteUsedTextRecords(const char* pins) {
  std::vector<TextRecord> used;
  for (const TextRecord& t : NetState().pin_labels)
    if (t.mark) used.push_back(t);
  return WriteTextRecords(pins, used.data(), int64_t(used.size()));
}

namespace {

struct OpenPinFile {
  bool open = false;
  std::string name;
  std::vector<InstancePinEntry> entries;
};

OpenPinFile& PinFile() {
  // Each thread has its own open file, so one loaded on one thread is not seen by another.
  static thread_local OpenPinFile file;
  return file;
}

// A missing file is no failure: the result is true with missing set, and the callers decide what
// that means. Only a damaged file fails the run.
bool ReadPinEntries(const char* pins, std::vector<InstancePinEntry>* entries, bool* missing) {
  const std::string path = WorkPinFilePath(pins);
  *missing = path.empty() || !platform::FileExists(path);
  if (*missing) return true;
  std::string error;
  if (DecodeInstancePinFile(path, entries, &error)) return true;
  LogRunMessage("ERROR> THE '%s' INSTANCE PIN FILE IS DAMAGED (%s) ...", pins, error.c_str());
  MarkRunFailed();
  return false;
}

bool WritePinEntries(const char* pins, std::vector<InstancePinEntry>* entries) {
  std::string bytes, error;
  if (!EncodeInstancePinFile(entries, &bytes)) {
    LogRunMessage("ERROR> THE '%s' INSTANCE PIN FILE IS TOO LARGE ...", pins);
    MarkRunFailed();
    return false;
  }
  const std::string path = WorkPinFilePath(pins);
  if (path.empty() || !WriteWorkFileBytes(path, bytes, &error)) {
    LogRunMessage("ERROR> CANNOT OPEN '%s' INSTANCE PIN FILE ...", pins);
    MarkRunFailed();
    return false;
  }
  return true;
}

// Gives the record `node`, or joins its node with it.
void TiePinRecord(InstancePinRecord* r, int32_t node) {
  // A null record is a net of the child that is no pin of it, and there is nothing to tie.
  if (!r) return;
  // The first node is kept and later ones are only joined to it: a pin tied to 5 and then to 8
  // still holds 5, with 5 and 8 joined in the nodal relation. ConvertPinNodes later replaces the 5
  // by the number found for it there.
  if (r->parent_node <= 0) r->parent_node = node;
  else JoinNodes(r->parent_node, node);
}

// A fresh node, 0 after the out-of-memory line.
int32_t FreshNode() { return NewNode() ? CurrentRun().region_counter : 0; }

void JoinPinEdges(EdgeRingRecord* a, EdgeRingRecord* b) {
  // The polygon field carries the instance number, so shapes of one instance are not tied to each
  // other here; their connection is the child's own matter.
  if (a->polygon == b->polygon) return;
  if (a->tag > 0 && b->tag > 0) {
    JoinNodes(a->tag, b->tag);
  } else if (a->tag > 0 || b->tag > 0) {
    // A tag above 0 is a node of this cell, and one below 0 is the negated node of the child. An
    // edge tagged -12 that meets one tagged 40 is retagged 40, so that what it meets next is
    // joined to 40.
    EdgeRingRecord* with = a->tag > 0 ? a : b;
    EdgeRingRecord* without = with == a ? b : a;
    TiePinRecord(FindInstancePin(without->polygon, -without->tag), with->tag);
    without->tag = with->tag;
  } else {
    // Neither side has a node yet, so both get the same new one. Without memory for it the edges
    // stay as they are.
    const int32_t node = FreshNode();
    if (node == 0) return;
    TiePinRecord(FindInstancePin(a->polygon, -a->tag), node);
    TiePinRecord(FindInstancePin(b->polygon, -b->tag), node);
    a->tag = b->tag = node;
  }
}

// The state of the count along one stop of the sweep: how many shapes cover the current position,
// and the edge that opened the covered run.
struct OverlapWalk {
  uint32_t stop_number = 0;
  bool started = false;
  int16_t count = 0;
  EdgeRingRecord* opening = nullptr;
};

OverlapWalk g_overlap;

// One winding count over the pin shapes of all instances: every edge met inside a covered run is tied to
// the edge that opened it, so shapes that overlap or abut are one net.
void PinOverlapVisitor(PolygonNode* node, double stop) {
  SweepContext& c = CurrentSweep();
  EdgeRingRecord* r = node->record;
  if (!r) return;
  r->freeOnExit = 1;
  OverlapWalk& w = g_overlap;
  // A new stop number means a new scan line, so the count starts again from 0.
  if (!w.started || w.stop_number != c.stopNumber) w = OverlapWalk{c.stopNumber, true, 0, nullptr};
  // An edge that ends at this stop does not change the count, but it is still tied when it ends
  // inside a covered run, so shapes that only touch there are connected.
  if (!r->opened && r->x2 == stop) {
    if (w.count > 0 && w.opening) JoinPinEdges(w.opening, r);
    else w.opening = nullptr;
    return;
  }
  const int16_t before = w.count;
  // For two overlapping shapes A and B the edges may come as A in, B in, A out, B out, with counts
  // 1, 2, 1, 0. A's first edge opens the run, B's first is tied to it, A's second is passed over
  // as the same instance, and B's second closes the run.
  w.count = static_cast<int16_t>(w.count + (r->dir == 1 ? 1 : -1));
  if (before == 0 && w.count == 1) {
    w.opening = r;
  } else if (w.count == 0) {
    if (w.opening) JoinPinEdges(w.opening, r);
    w.opening = nullptr;
  } else if (w.opening) {
    JoinPinEdges(w.opening, r);
  }
}

}  // namespace

// Replaces whatever was open without writing it, so CloseInstancePinFile has to come first if its
// nodes are to be kept. With no file on disk nothing is open, and FindInstancePin then finds
// nothing.
bool LoadInstancePins(const char* pins) {
  LogRunMessage(">> LOAD '%s' INSTANCE PINS", pins);
  OpenPinFile& f = PinFile();
  f = OpenPinFile{};
  bool missing = false;
  if (!ReadPinEntries(pins, &f.entries, &missing)) return false;
  f.open = !missing;
  f.name = pins;
  return true;
}

bool CloseInstancePinFile() {
  OpenPinFile& f = PinFile();
  if (!f.open) return true;
  // Cleared before the write, so a second close does nothing, even after a failed write.
  f.open = false;
  const bool ok = WritePinEntries(f.name.c_str(), &f.entries);
  f.entries.clear();
  return ok;
}

// The instance counts from 1. The pointer leads into the open entries and is valid only until they
// are closed, reloaded or generated anew. If two pins have the same child node, the first is
// returned.
InstancePinRecord* FindInstancePin(int32_t instance, int32_t child_node) {
  OpenPinFile& f = PinFile();
  if (!f.open || instance < 1 || size_t(instance) > f.entries.size()) return nullptr;
  for (InstancePinRecord& r : f.entries[size_t(instance) - 1].pins)
    if (r.child_node == child_node) return &r;
  return nullptr;
}

// The pins were already updated in memory by ConnectLayerPinsCompositeToCells; this writes them
// out and closes the file. Pins cannot be found after it until LoadInstancePins opens the file
// again.
bool UpdateInstancePinsFromComposite() {
  LogRunMessage(">> UPDATE INSTANCE PINS FROM COMPOSITE-TO-HCELLS CONNECTION");
  return CloseInstancePinFile();
}

// Reads the pin shapes as ConnectLayerPinsCompositeToCells wrote them and needs the pin file open.
// The results go into the open pins and the nodal relation, not into the shape file.
bool ConnectLayerPinsBetweenCells(const char* layer, const char* pin_shapes) {
  LogRunMessage(">> CONNECT '%s' LAYER PINS BETWEEN HCELLS AND HCELLS", layer);
  CEdgeBufDiskQ in(1), temp(3);
  if (ReadEdgeFile(pin_shapes, &in) > 0) {
    EdgeRecord r;
    while (in.ReadNext(&r)) {
      if (r.tag < 0) {
        if (InstancePinRecord* pin = FindInstancePin(r.polygon, -r.tag)) {
          // The first edge of an unconnected pin gives it a node and its other edges reuse that,
          // so separate shapes of one pin share a node even where they do not touch.
          if (pin->parent_node <= 0) {
            const int32_t node = FreshNode();
            if (node == 0) return false;
            pin->parent_node = node;
          }
          r.tag = pin->parent_node;
        }
      }
      if (!temp.AddRecord(r)) return false;
    }
  }
  in.Reset();
  if (CurrentRun().failed || !temp.EndWrite(0)) return false;
  if (temp.Total() == 0) return true;
  ResetSweepContext();
  SweepContext& c = CurrentSweep();
  // The sweep reads its edges from this local queue, so it must run before the function returns.
  c.queueA = &temp;
  c.kind = 1;
  g_overlap = OverlapWalk{};
  return SweepScanLines(PinOverlapVisitor, IgnoreSpan, IgnoreSpan, IgnorePiece);
}

bool UpdateInstancePins(const char* pins) {
  LogRunMessage(">> UPDATE INSTANCE PINS FROM HCELL-TO-HCELL CONNECTION");
  // The open pins have to reach the disk first, because the entries are read back from the file
  // below.
  if (!CloseInstancePinFile()) return false;
  std::vector<InstancePinEntry> entries;
  bool missing = false;
  if (!ReadPinEntries(pins, &entries, &missing)) return false;
  if (missing) return true;
  for (InstancePinEntry& e : entries) {
    for (InstancePinRecord& r : e.pins) {
      // What is still 0 was touched by neither the cell's own shapes nor another instance. Such a
      // pin gets a node of its own, shared with no other pin.
      if (r.parent_node != 0) continue;
      const int32_t node = FreshNode();
      if (node == 0) return false;
      r.parent_node = node;
    }
  }
  return WritePinEntries(pins, &entries);
}

// Works on the file, so open pins must have been closed before. It replaces the numbers in place,
// and a second run would look up numbers that are already converted. If one node is unknown the
// file is left as it was.
bool ConvertPinNodes(const char* pins) {
  std::vector<InstancePinEntry> entries;
  bool missing = false;
  if (!ReadPinEntries(pins, &entries, &missing)) return false;
  if (missing) return true;
  for (InstancePinEntry& e : entries) {
    for (InstancePinRecord& r : e.pins) {
      const int32_t v = LookupNode(r.parent_node);
      if (v < 0 && r.parent_node >= 0) {
        LogRunMessage("ERROR> THE NODE %d OF '%s' INSTANCE PIN FILE IS NOT IN THE NODAL RELATION TABLE.", r.parent_node,
                      pins);
        MarkRunFailed();
        return false;
      }
      r.parent_node = v;
      RaiseLargestNode(v);
    }
  }
  return WritePinEntries(pins, &entries);
}

namespace {

// The labels of the child's pins, read in its folder. Missing labels are an error: a child placed in
// its parent has run its steps, which always write them.
bool ReadChildPins(const CellRecord* child, const char* child_pins, std::vector<InstancePinRecord>* out) {
  // Both the existence check and the read must happen while this object selects the child's
  // folder.
  CCellWorkFolder folder(child);
  if (!platform::FileExists(WorkTxtFilePath(child_pins))) {
    LogRunMessage("ERROR> CANNOT READ '%s' PINS OF '%s' HCELL ...", child_pins, child->name);
    MarkRunFailed();
    return false;
  }
  std::vector<TextRecord> labels;
  if (!ReadTextFile(child_pins, &labels)) return false;
  out->clear();
  for (const TextRecord& t : labels) {
    // Zeroed, so the parent node starts at 0, which means not connected yet.
    InstancePinRecord r{};
    r.child_node = t.node;
    std::memcpy(r.name, t.name, sizeof r.name);
    // The copy takes the full field, so the last byte is set to end a name that fills it.
    r.name[sizeof r.name - 1] = 0;
    out->push_back(r);
  }
  return true;
}

}  // namespace

// Visits the records group by group, one group per child id. The child passed on is null when no
// cell has that id, so visitors must check it. A false from visit stops the walk and becomes the
// result.
bool ForEachTableRecord(const char* instances,
                        const std::function<bool(const CellRecord* child, const InstanceRecord& record)>& visit) {
  int32_t n = 0, groups = 0;
  std::unique_ptr<CellInstanceTable> table = OpenCellInstanceTable(instances, &n, &groups);
  // A table that is not there counts as no instances, unless opening it marked the run failed.
  if (!table) return !CurrentRun().failed;
  bool ok = true;
  int32_t index = 0, child_id = 0, count = 0;
  while (ok && SeekCellInstanceEntry(table.get(), groups, &index, &child_id, &count)) {
    const CellRecord* child = FindCellById(child_id);
    int32_t counter = 0;
    InstanceRecord record;
    while (ok && ReadCellInstanceRecord(table.get(), count, &counter, &record)) ok = visit(child, record);
    // Reading stopped before the group's count was reached, so the table is cut short.
    if (ok && counter != count) {
      LogRunMessage("ERROR> CANNOT OPEN CELL INSTANCE DATA FILE ...");
      MarkRunFailed();
      ok = false;
    }
  }
  CloseCellInstanceTable(std::move(table), instances);
  return ok && !CurrentRun().failed;
}

bool GenerateInstancePins(const char* instances, const char* child_pins, const char* pins) {
  LogRunMessage(">> GENERATE '%s' INSTANCE PINS FROM '%s' EACH HCELL PIN", pins, child_pins);
  OpenPinFile& f = PinFile();
  f = OpenPinFile{};
  std::unordered_map<const CellRecord*, std::vector<InstancePinRecord>> child_records;
  std::vector<InstancePinEntry> entries;
  uint64_t bytes = 4;
  const bool ok = ForEachTableRecord(instances, [&](const CellRecord* child, const InstanceRecord& record) {
    // Skipped without taking an instance number. ConnectLayerPinsCompositeToCells skips the same
    // records, which keeps the numbering of both in step.
    if (!child) return true;
    auto found = child_records.find(child);
    if (found == child_records.end()) {
      std::vector<InstancePinRecord> records;
      if (!ReadChildPins(child, child_pins, &records)) return false;
      found = child_records.emplace(child, std::move(records)).first;
    }
    // Sized before anything is stored: a large array of a cell with many pins must fail, not fill memory.
    const uint64_t elements = uint64_t(InstanceElementCount(record));
    // The same sum as in EncodeInstancePinFile: per element 4 bytes of offset, 4 of pin count and
    // the records, after the 4 bytes of the entry count.
    bytes += elements * (8 + uint64_t(found->second.size()) * sizeof(InstancePinRecord));
    if (bytes > kPinFileLimit) {
      LogRunMessage("ERROR> THE '%s' INSTANCE PIN FILE IS TOO LARGE ...", pins);
      MarkRunFailed();
      return false;
    }
    // Each element gets its own copy of the pins, because each is tied to its own nodes in this
    // cell.
    for (uint64_t e = 0; e < elements; ++e) entries.push_back(InstancePinEntry{0, found->second});
    return true;
  });
  if (!ok) return false;
  if (!WritePinEntries(pins, &entries)) return false;
  // Left open, so ConnectLayerPinsCompositeToCells can follow without a LoadInstancePins.
  f.entries = std::move(entries);
  f.name = pins;
  f.open = true;
  return true;
}

namespace {

// A child's pin shapes, read once, and its distinct nodes.
struct ChildShapes {
  std::vector<EdgeRecord> edges;
  std::vector<int32_t> nodes;  // sorted
};

bool ReadChildShapes(const CellRecord* child, const char* child_shapes, ChildShapes* out) {
  CCellWorkFolder folder(child);
  if (!platform::FileExists(WorkDatFilePath(child_shapes))) return true;  // a child without connections there
  CEdgeBufDiskQ q(9);
  if (ReadEdgeFile(child_shapes, &q) > 0) {
    EdgeRecord r;
    while (q.ReadNext(&r)) {
      out->edges.push_back(r);
      out->nodes.push_back(r.tag);
    }
  }
  const bool ok = !q.Failed() && !CurrentRun().failed;
  q.Reset();
  // Sorted and without duplicates, so that a node's position can be found by binary search and
  // serves as part of a pin's index.
  std::sort(out->nodes.begin(), out->nodes.end());
  out->nodes.erase(std::unique(out->nodes.begin(), out->nodes.end()), out->nodes.end());
  return ok;
}

struct PlacedPin {
  int32_t instance;
  int32_t child_node;
  int32_t node = 0;  // the node it ends with, 0 while untouched
};

}  // namespace

// Places the children's pin shapes in this cell, finds which of the cell's own nets on the layer
// touch them, and ties those pins. The shapes are then written with their final tags for
// ConnectLayerPinsBetweenCells. The second parameter is not used.
bool ConnectLayerPinsCompositeToCells(const char* instances, const char*, const char* layer, const char* child_shapes,
                                      const char* out) {
  LogRunMessage(">> CONNECT '%s' LAYER PINS BETWEEN COMPOSITE AND HCELLS", layer);
  // The pin shapes of every instance in the cell, each pin (instance, child node) with an index of its
  // own as its tag for the touch sweep.
  std::unordered_map<const CellRecord*, ChildShapes> shapes;
  std::vector<PlacedPin> placed;
  CEdgeBufDiskQ pin_edges(2);
  int32_t instance = 0;
  const bool read = ForEachTableRecord(instances, [&](const CellRecord* child, const InstanceRecord& record) {
    if (!child) return true;
    auto found = shapes.find(child);
    if (found == shapes.end()) {
      ChildShapes s;
      if (!ReadChildShapes(child, child_shapes, &s)) return false;
      found = shapes.emplace(child, std::move(s)).first;
    }
    const ChildShapes& s = found->second;
    return ForEachInstanceElement(record, [&](const PlacementRecord& p) {
      // Counted per element in table order, as GenerateInstancePins made its entries, so the
      // number finds the right entry in FindInstancePin.
      ++instance;
      const int32_t base = static_cast<int32_t>(placed.size());
      for (int32_t node : s.nodes) placed.push_back({instance, node});
      // A mirroring placement turns the direction of an outline round; swapping the ends of each
      // edge restores it, so the inside stays on the same side.
      const bool reverses = PlacementReversesOrientation(p.m);
      for (const EdgeRecord& e : s.edges) {
        int32_t x1, y1, x2, y2;
        if (!TransformEdgeEnds(e, &x1, &y1, &x2, &y2, p.m)) return false;
        const auto at = std::lower_bound(s.nodes.begin(), s.nodes.end(), e.tag);
        // For a child with nodes 4 and 9, the second element starts at base 2. Its edges of node 9
        // get 2 + 1 + 1 = 4, which is placed[3], the pair of instance 2 and node 9. Indexes start
        // at 1.
        const int32_t index = base + static_cast<int32_t>(at - s.nodes.begin()) + 1;
        if (!(reverses ? pin_edges.AddEdge(x2, y2, x1, y1, index, instance)
                       : pin_edges.AddEdge(x1, y1, x2, y2, index, instance)))
          return false;
      }
      return true;
    });
  });
  if (!read || !pin_edges.EndWrite(0) || !WriteEdgeFile(kPinWorkLayer, &pin_edges)) {
    MarkRunFailed();
    return false;
  }
  if (placed.empty()) return WriteEdgeFile(out, nullptr);
  CEdgeBufDiskQ own(1), pins_in(2);
  std::vector<NodeRecord> pairs;
  const int32_t n = ReadEdgeFile(layer, &own), m = ReadEdgeFile(kPinWorkLayer, &pins_in);
  if (CurrentRun().failed) return false;
  if (n > 0 && m > 0 && !SweepTouchingNodes(&own, &pins_in, &pairs)) {
    MarkRunFailed();
    return false;
  }
  own.Reset();
  pins_in.Reset();
  UniqueNodePairs(&pairs);
  for (const NodeRecord& pair : pairs) {
    // The first of a pair is a node of the cell, the second a pin index from 1.
    if (pair.second < 1 || size_t(pair.second) > placed.size()) continue;
    PlacedPin& pin = placed[size_t(pair.second) - 1];
    if (InstancePinRecord* record = FindInstancePin(pin.instance, pin.child_node)) {
      // A pin touched by several nets joins them all, and it may already hold a node from another
      // layer. The node is therefore read back from the record instead of taken from the pair.
      TiePinRecord(record, pair.first);
      pin.node = record->parent_node;
    } else if (pin.node == 0) {
      pin.node = pair.first;  // a net of the child that is no pin of it joins nothing through it
    }
  }
  // The pin shapes again, each with its final node.
  CEdgeBufDiskQ again(1), written(3);
  // The scratch layer still has the pin indexes as tags, which lead back to the placed pins.
  if (ReadEdgeFile(kPinWorkLayer, &again) > 0) {
    EdgeRecord r;
    while (again.ReadNext(&r)) {
      const PlacedPin& pin = placed[size_t(r.tag) - 1];
      // A pin not touched on this layer gets its negated child node. The edge keeps its instance
      // number, so ConnectLayerPinsBetweenCells can look the pin up from both, and it also finds a
      // node the pin got on another layer.
      r.tag = pin.node > 0 ? pin.node : -pin.child_node;
      if (!written.AddRecord(r)) return false;
    }
  }
  again.Reset();
  if (CurrentRun().failed || !written.EndWrite(0)) return false;
  return WriteEdgeFile(out, &written);
}

}  // namespace engine
