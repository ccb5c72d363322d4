/*
 * Builds the SOFTCHK results as edge files and hands them to the cell output. SoftchkOutputCell
 * must run before the selections: it empties the collection and loads the pads in NetState() that
 * SoftchkSelect uses as its node table. Each SoftchkSelect call then adds to the collection, which
 * SoftchkWriteOutput writes out last.
 */
#include "engine/netlist/softchk_outputs.h"

#include <string>
#include <vector>

#include "engine/layers/edge_files.h"
#include "engine/layers/record_sorts.h"
#include "engine/layers/run_context.h"
#include "engine/layers/run_messages.h"
#include "engine/layers/select_sweep.h"
#include "engine/layers/text_files.h"
#include "engine/layers/work_dirs.h"
#include "engine/layers/work_files.h"
#include "engine/netlist/nodal_table.h"
#include "platform/base/files.h"

namespace engine {
namespace {

// Reads the whole file into a queue just to count its edges.
int32_t EdgeCount(const char* layer) {
  CEdgeBufDiskQ q(1);
  const int32_t n = ReadEdgeFile(layer, &q);
  q.Reset();
  return n;
}

// A layer without a file is an empty one here.
int32_t ReadLayerIfPresent(const char* layer, CEdgeBufDiskQ* q) {
  return platform::FileExists(WorkDatFilePath(layer)) ? ReadEdgeFile(layer, q) : 0;
}

}  // namespace

bool SoftchkCopyOutput(const char* layer, const char* source, const char* output, bool abort_on_edges, bool* stop) {
  LogRunMessage("%s", "");
  LogRunMessage(">> GENERATE '%s' FROM SOFTCHK '%s' ...", output, layer);
  if (!CopyWorkDatFile(source, output)) return false;
  const int32_t from = EdgeCount(layer), to = EdgeCount(output);
  LogRunMessage("   '%d' TO '%d' EDGES", from, to);
  // A failed copy returns earlier and leaves *stop as the caller set it.
  if (stop) *stop = abort_on_edges && to > 0;
  return !CurrentRun().failed;
}

bool SoftchkOutputCell(const char* collection, const char* labels) {
  LogRunMessage(">> GENERATE SOFTCHK OUTPUT CELL ...");
  std::vector<TextRecord>& pads = NetState().soft_check_pads;
  // Cleared first, so that a call without labels leaves no pads from an earlier one.
  pads.clear();
  if (labels && *labels && !ReadTextFile(labels, &pads)) return false;
  LogRunMessage("   '%d' PADS", int(pads.size()));
  // A queue ended without edges writes the collection as an empty layer.
  CEdgeBufDiskQ empty(1);
  return empty.EndWrite(0) && WriteEdgeFile(collection, &empty);
}

bool SoftchkSelect(const char* source, const char* conductor, const char* collection, int mode) {
  if (mode != 2 && mode != 3) return true;
  CEdgeBufDiskQ q1(1), q2(2), q3(3);
  const int32_t ns = ReadLayerIfPresent(source, &q1);
  const int32_t nc = ReadLayerIfPresent(conductor, &q2);
  if (CurrentRun().failed) return false;
  bool ok = true;
  if (ns > 0 && nc > 0) {
    const std::vector<TextRecord>& pads = NetState().soft_check_pads;
    SetSoftCheckNodeTable(pads.data(), int64_t(pads.size()));
    ok = RunSoftCheckSelectionSweep(&q1, &q2, &q3, mode == 3);
    // The table is set for this sweep alone and taken away again.
    SetSoftCheckNodeTable(nullptr, 0);
  }
  q1.Reset();
  q2.Reset();
  // Written even when nothing was selected, so "6TEMP1" never keeps the previous connection's
  // edges.
  ok = ok && q3.EndWrite(0) && WriteEdgeFile("6TEMP1", &q3);
  q3.Reset();
  // The collection gathers every connection's selection: its edges so far, then this one's.
  CEdgeBufDiskQ gathered(4);
  for (const char* layer : {collection, "6TEMP1"}) {
    CEdgeBufDiskQ in(5);
    if (!ok || ReadLayerIfPresent(layer, &in) <= 0) continue;
    EdgeRecord e;
    while (ok && in.ReadNext(&e)) ok = gathered.AddRecord(e);
    in.Reset();
  }
  // The collection is replaced only after its old edges were read into the queue. The total logged
  // below covers the whole collection: 8 old edges and 4 new ones give 12.
  ok = ok && gathered.EndWrite(0) && WriteEdgeFile(collection, &gathered);
  if (!ok) {
    MarkRunFailed();
    return false;
  }
  LogRunMessage("   '%d' AND '%d' TO '%d' EDGES FROM '%s' AND '%s'", ns, nc, gathered.Total(), source, conductor);
  return !CurrentRun().failed;
}

bool SoftchkWriteOutput(const char* layer, const char* collection, int mode, const char* cell, int32_t number,
                        int32_t datatype,
                        const std::function<bool(const char*, const char*, int32_t, int32_t)>& write) {
  bool ok = write(layer, cell, number, datatype);
  if (mode == 2 || mode == 3) {
    const std::string u = std::string("U") + (cell ? cell : "");
    // The second write runs even when the first failed, as it stands before the "&&". Cell "TOP"
    // gives "UTOP".
    ok = write(collection, u.c_str(), number, datatype) && ok;
  }
  return ok;
}

}  // namespace engine
