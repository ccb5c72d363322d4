#include "engine/checks/error_writers.h"

#include "engine/layers/edge_queue.h"

namespace engine {
namespace {
CCheckErrorWriter* g_writer = nullptr;
}

CCheckErrorWriter* CurrentCheckErrorWriter() { return g_writer; }
void InstallCheckErrorWriter(CCheckErrorWriter* writer) { g_writer = writer; }

const char* ReportedMessage(const char* message, bool* unreported) {
  const bool given = message && *message;
  *unreported = given && !g_writer;
  return given && g_writer ? message : nullptr;
}

bool CopyPolygonFromQueue(int32_t n, CEdgeBufDiskQ* from, CEdgeBufDiskQ* to) {
  EdgeRecord r;
  for (int32_t i = 0; i < n; ++i) {
    if (!from->ReadNext(&r) || !to->AddRecord(r)) return false;
  }
  return true;
}

}  // namespace engine
