#pragma once
// Where the checks send their errors and report blocks: by default the run's verification error file and
// text report (engine/layers/check_errors.h, verification_report.h), which write nothing while their files
// are not open. A test or a driver installs its own writer to see the errors as they come.

#include <cstdint>

namespace engine {

class CEdgeBufDiskQ;

class CCheckErrorWriter {
 public:
  virtual ~CCheckErrorWriter() = default;
  // Each answers the number of errors written.
  virtual int32_t WriteCheckEdgeError(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const char* message) = 0;
  // Two edges meeting at a corner: a's ends then b's.
  virtual int32_t WriteCheckEdgePairError(const int32_t ends[8], const char* message) = 0;
  // A measured pair: candidate pieces A and B, reference pieces A and B (x1 y1 x2 y2 each), with the
  // two piece counts.
  virtual int32_t WriteCheckQuadError(const int32_t ends[16], int candidate_pieces, int reference_pieces,
                                      const char* message) = 0;
  // The next n records of `from` as one polygon error, each record also appended to `to` (only the
  // non-vertical ones when `non_vertical_only` is not 0).
  virtual int32_t WritePolygonErrorFromQueue(int32_t n, CEdgeBufDiskQ* from, CEdgeBufDiskQ* to,
                                             const char* message, int32_t non_vertical_only) = 0;
  virtual void WriteReportRuleHeader(const char* rule, const char* options, const char* layer1,
                                     const char* layer2, int32_t code, double limit1, double limit2,
                                     const char* message) = 0;
  virtual void WriteReportRuleTotals() = 0;
};

// The installed writer, else the run's own. The caller keeps an installed writer alive while installed.
CCheckErrorWriter* CurrentCheckErrorWriter();
void InstallCheckErrorWriter(CCheckErrorWriter* writer);

// The message the check reports with: `message` when it is given and not empty, else null.
const char* ReportedMessage(const char* message);

// Without a writer: the next n records of `from` appended to `to`. False when a read or append failed.
bool CopyPolygonFromQueue(int32_t n, CEdgeBufDiskQ* from, CEdgeBufDiskQ* to);

}  // namespace engine
