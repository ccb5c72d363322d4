#pragma once
// The output of an ERC step: the regions of the selected nodes as trapezoids, per layer and merged into
// the output's trapezoid file, optionally one verification error with the message; and the lines the
// device builders log for device terminals without a node.
//
// ".TRP": a 32-bit record count, then 72-byte records: the lower edge (the boundary of direction 1) from
// its start to its end, the upper edge likewise (both start at one x and end at one x), as doubles in
// database units, then the trapezoid number and a zero word; little-endian. Numbers run from 1 over all
// layers of one output.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/netlist/device_networks.h"

namespace engine {

struct TrapezoidRecord {
  double lower_x1, lower_y1, lower_x2, lower_y2;
  double upper_x1, upper_y1, upper_x2, upper_y2;
  int32_t number;
  int32_t pad;
};
static_assert(sizeof(TrapezoidRecord) == 72, "trapezoid records are 72 bytes");

// A missing file reads as no trapezoids (true); one whose size disagrees with its count is refused after
// "ERROR> THE '%s' TRAPEZOID FILE IS DAMAGED (...) ..." with the run marked failed.
bool ReadTrapezoidFile(const char* name, std::vector<TrapezoidRecord>* records);
bool WriteTrapezoidFile(const char* name, const std::vector<TrapezoidRecord>& records);
bool DecodeTrapezoidFile(const std::string& path, std::vector<TrapezoidRecord>* records, std::string* error);

// Empties the collection queue.
bool BeginErcOutput();
// "   GENERATE THE '%s' ERC OUTPUT": numbering from 1, the output's file with no trapezoid.
bool CreateErcOutputFile(const char* output);
// "   FILTER THE '%s[%ld]' EDGE FILE": the layer's edges of selected nodes into the collection queue, first
// id the layer number, second id 0.
bool FilterErcEdgeFile(const char* layer, int32_t layer_number);
// "   GENERATE THE '%s' OUTPUT TRAPEZOID FILE": the collected edges as the layer's trapezoid file, numbered
// on from the output's last number; the collection queue is emptied.
bool GenerateTrapezoidFile(const char* layer);
// "   MERGE THE TRAPEZOID FILE '%s' TO '%s'": the layer's trapezoids appended to the output's.
bool MergeTrapezoidFile(const char* layer, const char* output);
// The output's trapezoids as one verification error group with the message at their lowest corner
// (nothing without trapezoids). A sub-cell checked on its own (CELL, HIER) writes them once per placement
// of its history that CELL-ERROR-REP uses (ONCE the first, else all), still as one group with one text.
bool WriteErcErrors(const char* output, const char* message);
// The same error group for a trapezoid set the caller holds (the short-path result), titled `message`.
bool WriteTrapezoidErrors(const std::vector<TrapezoidRecord>& trapezoids, const char* message);

// The unconnected-terminal lines of the device builders (terminal -1; substrate -1, not -2).
void ReportUnconnectedResistor(const ResistorRecord& r);
void ReportUnconnectedDiode(const DiodeRecord& r);
void ReportUnconnectedCapacitor(const CapacitorRecord& r);
void ReportUnconnectedMos(const MosRecord& r);
void ReportUnconnectedLdd(const LddRecord& r);
void ReportUnconnectedBjt(const BjtRecord& r);

}  // namespace engine
