/*
 * Turns the selected nodes into trapezoids and reports them as errors. FilterErcEdgeFile copies
 * the edges of selected nodes into a shared collection queue, GenerateTrapezoidFile sweeps that
 * queue into a layer's trapezoid file and empties it, and MergeTrapezoidFile appends that file to
 * an output which CreateErcOutputFile must have made before. WriteErcErrors finally draws the
 * output's trapezoids as one error group. The trapezoid number in the ERC state runs on across
 * layers until the next output is created. The remaining functions log device terminals whose node
 * is -1.
 */
#include "engine/netlist/erc_output.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "engine/layers/check_errors.h"
#include "engine/layers/deck_settings.h"
#include "engine/layers/edge_files.h"
#include "engine/layers/layer_trapezoids.h"
#include "engine/layers/run_context.h"
#include "engine/layers/placement_history.h"
#include "engine/layers/run_messages.h"
#include "engine/layers/transforms.h"
#include "engine/layers/verification_file.h"
#include "engine/layers/work_files.h"
#include "engine/netlist/counted_records.h"
#include "engine/netlist/erc_checks.h"

namespace engine {
namespace {

// Made on first use, so after a reset the next caller gets an empty queue. Do not keep the
// reference across ResetCollection, which destroys the queue.
CEdgeBufDiskQ& Collection() {
  CErcState& s = ErcState();
  if (!s.collection) s.collection = std::make_unique<CEdgeBufDiskQ>(12);
  return *s.collection;
}

void ResetCollection() {
  CErcState& s = ErcState();
  s.collection.reset();
}

bool CannotOpen(const char* name) {
  LogRunMessage("ERROR> CAN'T OPEN OUTPUT FILE '%s'", name);
  return false;
}

}  // namespace

bool ReadTrapezoidFile(const char* name, std::vector<TrapezoidRecord>* records) {
  return ReadCountedWorkFile(WorkTrpFilePath(name), name, "TRAPEZOID", records);
}

bool WriteTrapezoidFile(const char* name, const std::vector<TrapezoidRecord>& records) {
  return WriteCountedWorkFile(WorkTrpFilePath(name), name, "TRAPEZOID", records.data(), records.size());
}

bool DecodeTrapezoidFile(const std::string& path, std::vector<TrapezoidRecord>* records, std::string* error) {
  return DecodeCountedFile(path, records, error);
}

// Drops edges left over from an earlier output that was filtered but not generated; they would
// otherwise be swept into the next layer.
bool BeginErcOutput() {
  ResetCollection();
  return true;
}

bool CreateErcOutputFile(const char* output) {
  LogRunMessage("   GENERATE THE '%s' ERC OUTPUT", output);
  // Numbering restarts with each output, so the trapezoids merged into it count from 1.
  ErcState().trapezoid_number = 1;
  const std::string path = WorkTrpFilePath(output);
  std::string error;
  // Writes a file with no records. MergeTrapezoidFile opens its target for update, which does not
  // create it, so this step has to come first.
  if (path.empty() || !WriteWorkFileBytes(path, EncodeCountedRecords<TrapezoidRecord>(nullptr, 0), &error))
    return CannotOpen(output);
  return true;
}

// Depends on the ERC flags as the last check left them; without a flag table nothing is selected
// and the collection gains no edges. Several calls before GenerateTrapezoidFile add up in the same
// queue.
bool FilterErcEdgeFile(const char* layer, int32_t layer_number) {
  LogRunMessage("   FILTER THE '%s[%ld]' EDGE FILE", layer, long(layer_number));
  CEdgeBufDiskQ& out = Collection();
  CEdgeBufDiskQ in(13);
  bool ok = true;
  if (ReadEdgeFile(layer, &in) > 0) {
    EdgeRecord e;
    while (ok && in.ReadNext(&e)) {
      // Tested before the tag is overwritten: until then it is the node, afterwards the layer
      // number.
      if (!IsErcNodeSelected(e.tag)) continue;
      e.tag = layer_number;
      // With one tag and polygon 0 on all kept edges, the records no longer tell which node or
      // polygon they came from.
      e.polygon = 0;
      ok = out.AddRecord(e);
    }
  }
  in.Reset();
  return ok && !CurrentRun().failed;
}

// An empty collection still writes a file with 0 records, so the merge that follows finds
// something to read.
bool GenerateTrapezoidFile(const char* layer) {
  LogRunMessage("   GENERATE THE '%s' OUTPUT TRAPEZOID FILE", layer);
  CErcState& s = ErcState();
  const int32_t before = s.trapezoid_number;
  LogRunMessage("   TRAPEZOID RANGE START FROM %ld", long(before));
  std::vector<TrapezoidRecord> out;
  CEdgeBufDiskQ& q = Collection();
  // Writing must be finished before the total is taken and the edges are swept.
  bool ok = q.EndWrite(0);
  if (ok && q.Total() > 0)
    ok = SweepLayerTrapezoidsExact(q, [&](const double c[8]) {
      TrapezoidRecord t{};
      t.lower_x1 = c[0], t.lower_y1 = c[1], t.lower_x2 = c[2], t.lower_y2 = c[3];
      // The sweep gives the corners as a ring, so the upper edge arrives end first; the indexes
      // are crossed to store it start first, like the lower edge.
      t.upper_x1 = c[6], t.upper_y1 = c[7], t.upper_x2 = c[4], t.upper_y2 = c[5];
      // Three trapezoids starting from 1 get 1 to 3 and leave 4 for the next layer.
      t.number = s.trapezoid_number++;
      out.push_back(t);
    });
  // Done whether or not the sweep succeeded, so the next layer never inherits these edges.
  ResetCollection();
  LogRunMessage("   TRAPEZOID RANGE START TO %ld", long(s.trapezoid_number));
  if (!ok) {
    MarkRunFailed();
    return false;
  }
  const std::string path = WorkTrpFilePath(layer);
  std::string error;
  if (path.empty() || !WriteWorkFileBytes(path, EncodeCountedRecords(out.data(), out.size()), &error)) {
    LogRunMessage("CAN'T OPEN OUTPUT FILE '%s' ...", layer);
    return false;
  }
  return true;
}

// Expects the output file to exist already. A failure to read the layer's own file returns before
// the output is touched.
bool MergeTrapezoidFile(const char* layer, const char* output) {
  LogRunMessage("   MERGE THE TRAPEZOID FILE '%s' TO '%s'", layer, output);
  std::vector<TrapezoidRecord> from;
  if (!ReadTrapezoidFile(layer, &from)) return false;
  const std::string path = WorkTrpFilePath(output);
  // The layer's records are appended and the count raised in place: an output over many layers is not
  // read and written again for each of them.
  std::FILE* f = path.empty() ? nullptr : std::fopen(path.c_str(), "r+b");
  if (!f) {
    LogRunMessage("CAN'T OPEN OUTPUT FILE '%s' ...", output);
    MarkRunFailed();
    return false;
  }
  int32_t count = 0;
  // The seek to the end serves three purposes: it gives the size, places the append, and is the
  // repositioning C requires between reading and writing one stream.
  bool sound = std::fread(&count, 4, 1, f) == 1 && std::fseek(f, 0, SEEK_END) == 0;
  const long size = sound ? std::ftell(f) : -1;
  // The size must match the count exactly. Appending after surplus or missing bytes would shift
  // the new records out of step with the header.
  sound = sound && count >= 0 && size == 4 + long(count) * long(sizeof(TrapezoidRecord));
  if (!sound) {
    std::fclose(f);
    // The reader names what is wrong with it.
    std::vector<TrapezoidRecord> to;
    // If the reader accepts the file after all, it has logged nothing, so the general message is
    // given here.
    if (ReadTrapezoidFile(output, &to)) {
      LogRunMessage("CAN'T WRITE DATA TO FILE '%s' ...", output);
      MarkRunFailed();
    }
    return false;
  }
  const int64_t total = int64_t(count) + int64_t(from.size());
  // The count is stored in 32 bits, so a total that does not fit is refused before anything is
  // written.
  bool ok = total <= INT32_MAX;
  if (ok && !from.empty()) ok = std::fwrite(from.data(), sizeof(TrapezoidRecord), from.size(), f) == from.size();
  const int32_t new_count = int32_t(ok ? total : count);
  // The count is raised only after the records are written. If the append fails the old count
  // stays, and a partly written tail then fails the size test of a later merge.
  ok = ok && std::fseek(f, 0, SEEK_SET) == 0 && std::fwrite(&new_count, 4, 1, f) == 1;
  // The close comes first in the expression so that it happens even after a failure; it also
  // flushes, so a late write error is noticed.
  ok = std::fclose(f) == 0 && ok;
  if (!ok) {
    LogRunMessage("CAN'T WRITE DATA TO FILE '%s' ...", output);
    MarkRunFailed();
    return false;
  }
  return true;
}

// Nothing to draw is success and opens no group. The early returns all lie before BeginErrorGroup,
// so a group once begun is also ended.
bool WriteTrapezoidErrors(const std::vector<TrapezoidRecord>& trapezoids, const char* message) {
  if (trapezoids.empty()) return true;
  // A sub-cell checked on its own reports in the top cell's coordinates: its trapezoids once for every
  // placement the error grouping uses, all of them one group with one text.
  std::vector<PlacementRecord> placements;
  std::vector<const double*> matrices;
  if (!ReplayingPlacements()) {
    // A null matrix means the coordinates are used as they are.
    matrices.push_back(nullptr);
  } else {
    bool found = false;
    if (!ReadCellPlacements(CurrentRunCell(), &placements, &found)) {
      MarkRunFailed();
      return false;
    }
    // A cell without placements appears nowhere in the top cell, so there is nothing to report and
    // no failure.
    if (!found || placements.empty()) return true;
    switch (CurrentRuleSettings().CellErrorRep) {
      // Setting 0 reports at the first placement, 1 and 2 at each of them, and other values report
      // nothing. The matrices point into `placements`, which must therefore not change until the
      // drawing is done.
      case 0: matrices.push_back(placements.front().m); break;
      case 1:
      case 2:
        for (const PlacementRecord& p : placements) matrices.push_back(p.m);
        break;
      default: return true;
    }
  }
  // Gathers the smallest x and y over everything drawn, after the transform. Both lists are
  // non-empty here, so the start values are always replaced. The two may come from different
  // corners: (10, 40) and (30, 5) put the text at (10, 5).
  int32_t text_x = INT32_MAX, text_y = INT32_MAX;
  BeginErrorGroup();
  for (const double* m : matrices) {
    for (const TrapezoidRecord& t : trapezoids) {
      // Lower start, lower end, upper start, upper end: the ring runs lower start, lower end, upper end,
      // upper start.
      const double corners[8] = {t.lower_x1, t.lower_y1, t.lower_x2, t.lower_y2,
                                 t.upper_x1, t.upper_y1, t.upper_x2, t.upper_y2};
      int32_t p[8];
      for (int k = 0; k < 8; k += 2) {
        // Rounded to whole units before the placement is applied, so each placement starts from
        // the same integer shape.
        const int32_t x = int32_t(RoundHalfAway(corners[k])), y = int32_t(RoundHalfAway(corners[k + 1]));
        if (m) TransformPoint(x, y, &p[k], &p[k + 1], m);
        else p[k] = x, p[k + 1] = y;
        text_x = std::min(text_x, p[k]);
        text_y = std::min(text_y, p[k + 1]);
      }
      WriteErrorPolygon(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]);
    }
  }
  WriteErrorText(text_x, text_y, message ? message : "");
  EndErrorGroup();
  return true;
}

bool WriteErcErrors(const char* output, const char* message) {
  std::vector<TrapezoidRecord> trapezoids;
  if (!ReadTrapezoidFile(output, &trapezoids)) return false;
  return WriteTrapezoidErrors(trapezoids, message);
}

namespace {

// Logs through "%s" so the message is never read as a format. It only logs: the run is not marked
// failed.
void Unconnected(bool missing, const char* line) {
  if (missing) LogRunMessage("%s", line);
}

}  // namespace

// Both terminals share one message, so a resistor with neither connected still logs a single
// terminal line.
void ReportUnconnectedResistor(const ResistorRecord& r) {
  Unconnected(r.node1 == -1 || r.node2 == -1, "ERROR> RESISTOR TERMINAL CANNOT BE CONNECTED TO ANY NODE");
  Unconnected(r.substrate == -1, "ERROR> RESISTOR SUBSTRATE CANNOT BE CONNECTED TO ANY NODE");
}

void ReportUnconnectedDiode(const DiodeRecord& r) {
  Unconnected(r.anode == -1, "ERROR > DIODE ANODE CANNOT BE CONNECTED TO ANY NODE");
  Unconnected(r.cathode == -1, "ERROR > DIODE CATHODE CANNOT BE CONNECTED TO ANY NODE");
  Unconnected(r.substrate == -1, "ERROR> DIODE SUBSTRATE CANNOT BE CONNECTED TO ANY NODE");
}

// The cathode is reported only when the anode is connected: with both at -1 just the anode line
// appears. The substrate is tested independently.
void ReportUnconnectedCapacitor(const CapacitorRecord& r) {
  Unconnected(r.node1 == -1, "ERROR > CAPACITOR ANODE CANNOT BE CONNECTED TO ANY NODE");
  Unconnected(r.node1 != -1 && r.node2 == -1, "ERROR > CAPACITOR CATHODE CANNOT BE CONNECTED TO ANY NODE");
  Unconnected(r.substrate == -1, "ERROR> CAPCITOR SUBSTRATE CANNOT BE CONNECTED TO ANY NODE");
}

// Source and drain are not told apart: one line covers either or both.
void ReportUnconnectedMos(const MosRecord& r) {
  Unconnected(r.gate == -1, "ERROR> MOS GATE CANNOT BE CONNECTED TO ANY NODE");
  Unconnected(r.sd1 == -1 || r.sd2 == -1, "ERROR> MOS SOURCE/DRAIN CANNOT BE CONNECTED TO ANY NODE");
  Unconnected(r.substrate == -1, "ERROR> MOS SUBSTRATE CANNOT BE CONNECTED TO ANY NODE");
}

void ReportUnconnectedLdd(const LddRecord& r) {
  Unconnected(r.drain == -1, "ERROR> LDD DRAIN CANNOT BE CONNECTED TO ANY NODE");
  Unconnected(r.gate == -1, "ERROR> LDD GATE CANNOT BE CONNECTED TO ANY NODE");
  Unconnected(r.source == -1, "ERROR> LDD SOURCE CANNOT BE CONNECTED TO ANY NODE");
  Unconnected(r.substrate == -1, "ERROR> LDD SUBSTRATE CANNOT BE CONNECTED TO ANY NODE");
}

void ReportUnconnectedBjt(const BjtRecord& r) {
  Unconnected(r.collector == -1, "ERROR> BJT COLLECTOR CANNOT BE CONNECTED TO ANY NODE");
  Unconnected(r.base == -1, "ERROR> BJT BASE CANNOT BE CONNECTED TO ANY NODE");
  Unconnected(r.emitter == -1, "ERROR> BJT EMITTER CANNOT BE CONNECTED TO ANY NODE");
  Unconnected(r.substrate == -1, "ERROR> BJT SUBSTRATE CANNOT BE CONNECTED TO ANY NODE");
}

}  // namespace engine
