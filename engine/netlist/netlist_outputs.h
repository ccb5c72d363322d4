#pragma once
// The extractor's output files while a run writes them: the SPICE netlist "EXTRACT.1" (spice_writer.h),
// the coordinate file "coord.1" (coordinate_file.h) and, in shape mode, "netshape.1" and "devshape.1"
// (shape_file_output.h). Each is a result file of the run: written through the atomic writer in large
// blocks and committed with the verification error file and the report when the run completes, so a
// failed or aborted run leaves the previous files as they were. The state lives in the current run and
// exists from the opening of the netlist to the end of the run; without it every writer does nothing,
// which keeps the checker's runs (which never open a netlist) unchanged.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/layers/edit_texts.h"
#include "engine/layers/result_text.h"

namespace engine {

// The label file of the netlist steps.
inline constexpr char kPadLabelFile[] = "9PAD";

// The kinds of the card and coordinate counters, in the coordinate file's order.
enum CardKind : int { kCardM = 0, kCardQ, kCardC, kCardR, kCardD, kCardXB, kCardX, kCardKinds };
// "M", "Q", "C", "R", "D", "XB", "X".
const char* CardPrefix(int kind);

struct NetlistOutputs {
  CResultText netlist;
  CResultText coordinates;
  CResultText net_shapes;
  CResultText device_shapes;
  bool shapes = false;         // shape mode: the two shape files are written
  bool subckt_open = false;
  bool in_cell = false;        // between a cell's begin and end
  bool cell_is_top = false;
  std::string cell_name;       // of the cell being written
  // One number per card letter, from 1 in every cell: a device's card, coordinate line and shape record
  // share it.
  int32_t next_number[kCardKinds] = {};
  int32_t coordinate_lines[kCardKinds] = {};  // the lines of each kind in the current block
  std::string coordinate_block;               // the block's lines, written after its counts
  double unit_divisor = 1000;                 // database units per coordinate unit
  int32_t device_sequence = 1;                // counts every device and instance shape record of the run
  // BACK-ANNOTATE's id sets from its prepare payload to its net map (back_annotation.cpp).
  std::shared_ptr<void> annotation;
};

// The run's outputs; null while no netlist is open.
NetlistOutputs* CurrentNetlistOutputs();
NetlistOutputs& CreateNetlistOutputs();
void ReleaseNetlistOutputs();

// The nodes' names of one label file ("9PAD"): a node is named by its first label, a name ending in ":P"
// or ":G" (either case) losing those two characters, and every blank, tab, "=", "(" or ")" written as
// "_" so that no card gains a field; a node without a label by its number.
class CNodeNames {
 public:
  // A missing or unreadable file names every node by its number.
  void Load(const char* labels);
  std::string Name(int32_t node) const;
  const std::vector<TextRecord>& Labels() const { return labels_; }
  // The label name as a card field: the blank-free form, the suffix kept or dropped.
  static std::string FieldText(const char* name, bool drop_power_suffix);

 private:
  std::vector<TextRecord> labels_;
  std::vector<int32_t> first_;  // per node from low_, the first label's index or -1
  int32_t low_ = 0;
};

// The output name of a cell: its schematic name in the deck's HCELL list, else its own name.
std::string CellOutputName(const char* cell_name);

}  // namespace engine
