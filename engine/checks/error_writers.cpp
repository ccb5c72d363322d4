/*
 * Routes the checks' errors to one current writer: the installed one, otherwise a stateless
 * default that forwards to the engine's error file and report functions. An empty message becomes
 * null here, which is how a check learns that it has nothing to report. Polygons can also be
 * copied straight from queue to queue with no writer involved.
 */
#include "engine/checks/error_writers.h"

#include "engine/layers/check_errors.h"
#include "engine/layers/edge_queue.h"
#include "engine/layers/verification_report.h"

namespace engine {
namespace {

// The run's own writers: the verification error file and the report (each does nothing while its file
// is not open), with the per-placement replay of a checked sub-cell.
class CRunCheckErrorWriter : public CCheckErrorWriter {
 public:
  int32_t WriteCheckEdgeError(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const char* message) override {
    return engine::WriteCheckEdgeError(x1, y1, x2, y2, message);
  }
  int32_t WriteCheckEdgePairError(const int32_t e[8], const char* message) override {
    return engine::WriteCheckEdgePairError(e[0], e[1], e[2], e[3], e[4], e[5], e[6], e[7], message);
  }
  int32_t WriteCheckQuadError(const int32_t ends[16], int candidate_pieces, int reference_pieces,
                              const char* message) override {
    // Piece k takes four values starting at ends[4 * k], so k = 2, the first reference piece, is
    // ends[8] to ends[11]. All four pieces are unpacked whatever the two counts say.
    int32_t xs1[4], ys1[4], xs2[4], ys2[4];
    for (int k = 0; k < 4; ++k) {
      xs1[k] = ends[4 * k];
      ys1[k] = ends[4 * k + 1];
      xs2[k] = ends[4 * k + 2];
      ys2[k] = ends[4 * k + 3];
    }
    return engine::WriteCheckQuadError(uint8_t(candidate_pieces), uint8_t(reference_pieces), xs1, ys1, xs2, ys2,
                                       message);
  }
  int32_t WritePolygonErrorFromQueue(int32_t n, CEdgeBufDiskQ* from, CEdgeBufDiskQ* to, const char* message,
                                     int32_t non_vertical_only) override {
    return engine::WritePolygonErrorFromQueue(n, from, to, message, non_vertical_only != 0);
  }
  void WriteReportRuleHeader(const char* rule, const char* options, const char* layer1, const char* layer2,
                             int32_t code, double limit1, double limit2, const char* message) override {
    engine::WriteReportRuleHeader(rule, options, layer1, layer2, code, limit1, limit2, message);
  }
  void WriteReportRuleTotals() override { engine::WriteReportRuleTotals(); }
};

CRunCheckErrorWriter g_run_writer;
CCheckErrorWriter* g_writer = nullptr;

}  // namespace

CCheckErrorWriter* CurrentCheckErrorWriter() { return g_writer ? g_writer : &g_run_writer; }
// Passing null brings the run's own writer back. The pointer is borrowed and shared by the whole
// process, not kept per run or per thread.
void InstallCheckErrorWriter(CCheckErrorWriter* writer) { g_writer = writer; }

const char* ReportedMessage(const char* message) {
  return message && *message ? message : nullptr;
}

bool CopyPolygonFromQueue(int32_t n, CEdgeBufDiskQ* from, CEdgeBufDiskQ* to) {
  EdgeRecord r;
  for (int32_t i = 0; i < n; ++i) {
    // Records appended before a failure stay in `to`; an n of zero or less copies nothing and
    // succeeds.
    if (!from->ReadNext(&r) || !to->AddRecord(r)) return false;
  }
  return true;
}

}  // namespace engine
