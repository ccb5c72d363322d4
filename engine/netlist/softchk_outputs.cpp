#include "engine/netlist/softchk_outputs.h"

#include <string>
#include <vector>

#include "engine/layers/edge_files.h"
#include "engine/layers/run_context.h"
#include "engine/layers/run_messages.h"
#include "engine/layers/text_files.h"
#include "engine/layers/work_dirs.h"

namespace engine {
namespace {

int32_t EdgeCount(const char* layer) {
  CEdgeBufDiskQ q(1);
  const int32_t n = ReadEdgeFile(layer, &q);
  q.Reset();
  return n;
}

}  // namespace

bool SoftchkCopyOutput(const char* layer, const char* source, const char* output, bool abort_on_edges, bool* stop) {
  LogRunMessage("%s", "");
  LogRunMessage(">> GENERATE '%s' FROM SOFTCHK '%s' ...", output, layer);
  if (!CopyWorkDatFile(source, output)) return false;
  const int32_t from = EdgeCount(layer), to = EdgeCount(output);
  LogRunMessage("   '%d' TO '%d' EDGES", from, to);
  if (stop) *stop = abort_on_edges && to > 0;
  return !CurrentRun().failed;
}

bool SoftchkOutputCell(const char* collection, const char* labels) {
  LogRunMessage(">> GENERATE SOFTCHK OUTPUT CELL ...");
  std::vector<TextRecord> pads;
  if (labels && *labels && !ReadTextFile(labels, &pads)) return false;
  LogRunMessage("   '%d' PADS", int(pads.size()));
  CEdgeBufDiskQ empty(1);
  return empty.EndWrite(0) && WriteEdgeFile(collection, &empty);
}

bool SoftchkSelect(const char*, const char*, const char*, int mode) { return mode == 1; }

bool SoftchkWriteOutput(const char* layer, const char* collection, int mode, const char* cell, int32_t number,
                        int32_t datatype,
                        const std::function<bool(const char*, const char*, int32_t, int32_t)>& write) {
  bool ok = write(layer, cell, number, datatype);
  if (mode == 2 || mode == 3) {
    const std::string u = std::string("U") + (cell ? cell : "");
    ok = write(collection, u.c_str(), number, datatype) && ok;
  }
  return ok;
}

}  // namespace engine
