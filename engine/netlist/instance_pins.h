#pragma once
// The instance pin file "9PIN" of a hierarchical cell: which parent node each pin of each placed child
// belongs to. Little-endian 32-bit integers: the entry count n, n entry offsets, then per entry the pin
// count m and m 76-byte records (reserved word, parent node (0: none yet), the pin's node inside the child,
// 64-byte zero-terminated name). Entry k (from 1) is the k-th instance of the cell's instance table, arrays
// element by element.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine {

struct CellRecord;
struct InstanceRecord;

struct InstancePinRecord {
  int32_t reserved;
  int32_t parent_node;
  int32_t child_node;
  char name[64];
};
static_assert(sizeof(InstancePinRecord) == 76, "instance pin records are 76 bytes");

struct InstancePinEntry {
  uint32_t offset = 0;
  std::vector<InstancePinRecord> pins;
};

// Decodes a pin file; false with `error` naming the byte offset of the first fault (an entry count, an
// offset or a pin count past the file).
bool DecodeInstancePinFile(const std::string& path, std::vector<InstancePinEntry>* entries, std::string* error);
// Encodes entries in order, each offset recomputed. False when the file would pass 2^31 - 1 bytes.
bool EncodeInstancePinFile(std::vector<InstancePinEntry>* entries, std::string* bytes);

// A child's side of the pins. LoadTextRecords reads the labels ("9PAD") with their marks cleared and
// indexes them by node; GenerateCellPinEdges keeps the part of `layer` inside the frame ring as
// `pin_shapes` (node-numbered, records numbered in order) and marks the first label of every node met
// there; WriteUsedTextRecords writes the marked labels ("6PIN").
bool LoadTextRecords(const char* labels);
bool GenerateCellPinEdges(const char* frame_ring, const char* layer, const char* pin_shapes);
bool WriteUsedTextRecords(const char* pins);
// The index of the first loaded label of the node, -1 when none or outside the loaded range.
int32_t LookupNodeMap(int32_t node);

// The open instance pin file of the cell (one at a time), held in memory and written back when closed.
// LoadInstancePins opens it (no file: no entries); CloseInstancePinFile writes it, "ERROR> THE '%s'
// INSTANCE PIN FILE IS TOO LARGE ..." when it would pass 2^31 - 1 bytes. Both false with the run marked
// failed on a damaged or unwritable file.
bool LoadInstancePins(const char* pins);
bool CloseInstancePinFile();
// The record of instance k's (from 1) pin whose node in the child is child_node; null when the file is
// not open or there is none.
InstancePinRecord* FindInstancePin(int32_t instance, int32_t child_node);
// The parent's side. GenerateInstancePins writes the pin file `pins` of the cell from its instance table
// `instances` and each placed child's pin labels `child_pins` (read in the child's folder): one entry per
// instance (arrays element by element), one record per child pin with no parent node yet; then opens it.
// A child whose pin labels are missing, and a file that would pass 2^31 - 1 bytes, fail the step (the
// run marked failed); a table without records gives a file without entries.
bool GenerateInstancePins(const char* instances, const char* child_pins, const char* pins);
// Composite-to-HCELL: the child pin shapes `child_shapes` of every instance, brought into the cell with
// node -(child node) and the instance number, are swept against the cell's own layer; every pin that a
// region of the layer touches (shares area or a stretch of boundary with) takes that region's node in
// its record, and two nodes met by one pin are joined. Writes the pin shapes as `out`: a touched pin
// with its record's node (the layer's node when it has no record), the others with their negative node.
bool ConnectLayerPinsCompositeToCells(const char* instances, const char* pins, const char* layer,
                                      const char* child_shapes, const char* out);
// ">> UPDATE INSTANCE PINS FROM COMPOSITE-TO-HCELL CONNECTION": closes the pin file.
bool UpdateInstancePinsFromComposite();
// HCELL-to-HCELL: the pin shapes of different instances that overlap or abut are one net. Edges of
// `pin_shapes` with a child node (negative) take their record's parent node (a fresh node when it has
// none) and are swept with each other.
bool ConnectLayerPinsBetweenCells(const char* layer, const char* pin_shapes);
// Closes the pin file and gives every pin still without a parent node a fresh node of its own.
bool UpdateInstancePins(const char* pins);

// The cell's instance table `instances` record by record, child by child in file order: `visit` gets the
// child (null for an id without a cell) and the record, and stops the walk by answering false. No table
// is an empty walk. False when `visit` stopped it, the table is damaged (a record count short of its
// entry's, logged, the run marked failed) or the run is marked failed. The pin file's entries follow
// this order, so every reader of both walks the table through here.
bool ForEachTableRecord(const char* instances,
                        const std::function<bool(const CellRecord* child, const InstanceRecord& record)>& visit);

// NODAL's pin-record conversion: every parent node of the work file `pins` becomes its compact node. No
// file (a flat run) changes nothing. A damaged file or a node outside the relation table fails the step
// with the run marked failed.
bool ConvertPinNodes(const char* pins);

}  // namespace engine
