/*
 * Writes the run's verification errors to a file and holds finished result files back until they
 * are committed together. The state hangs on the current run: at most one error file is open, and
 * the write calls do nothing when there is none. Closing flushes and prepares the file and adds it
 * to a list, which CommitResultFiles puts in place or DiscardVerificationFiles abandons.
 * RunErrorCommand merges the edges of one edge file into outlines, reports them as errors if there
 * is a message, and writes them to another edge file.
 */
#include "engine/layers/verification_file.h"

#include <string>
#include <vector>

#include "engine/layers/check_errors.h"
#include "engine/layers/edge_files.h"
#include "engine/layers/edge_queue.h"
#include "engine/layers/edge_rings.h"
#include "engine/layers/layer_booleans.h"
#include "engine/layers/run_context.h"
#include "engine/layers/run_messages.h"
#include "engine/layers/verification_report.h"
#include "engine/layers/work_files.h"
#include "formats/big_endian.h"
#include "formats/verification_error_file.h"
#include "platform/base/atomic_write.h"
#include "platform/base/files.h"
#include "platform/base/paths.h"

namespace engine {
namespace {

using formats::verification::CVerificationErrorWriter;

// Bytes go from writer to out to sink to file. Each member is built from the address of the one
// before, so the declaration order matters and the object must stay where it was created. The file
// has its own owner so that closing can hand it on.
struct ErrorFileState {
  std::unique_ptr<platform::CAtomicFile> file = std::make_unique<platform::CAtomicFile>();
  formats::CAtomicFileSink sink{file.get()};
  formats::CBigEndianOutput out{&sink};
  CVerificationErrorWriter writer{&out};
  std::string file_name;
};

struct ResultFiles {
  std::unique_ptr<ErrorFileState> error_file;
  std::vector<std::unique_ptr<platform::CAtomicFile>> prepared;
};

// The run holds the state as an untyped pointer, created at first use. The cast relies on nothing
// else storing another type in this slot; the shared pointer still destroys it as ResultFiles.
ResultFiles& Files() {
  std::shared_ptr<void>& slot = CurrentRun().result_files;
  if (!slot) slot = std::make_shared<ResultFiles>();
  return *static_cast<ResultFiles*>(slot.get());
}

// The current writer, or null; a failed write drops the file at once so that nothing more is written.
CVerificationErrorWriter* Writer() {
  ErrorFileState* state = Files().error_file.get();
  return state ? &state->writer : nullptr;
}

void CheckErrorFile() {
  ResultFiles& files = Files();
  ErrorFileState* state = files.error_file.get();
  if (!state || !state->out.Failed()) return;
  // The name is copied because the reset below destroys the state that holds it.
  const std::string name = state->file_name;
  files.error_file.reset();  // abandons the temporary
  FailResultFileWrite(name);
}

}  // namespace

// Returns false in every case, so a caller can log, mark the run and return in one statement.
bool FailResultFileWrite(std::string_view file_name) {
  LogRunMessage("ERROR> CANNOT WRITE THE '%s' FILE ...", std::string(file_name).c_str());
  MarkRunFailed();
  return false;
}

bool OpenResultFile(platform::CAtomicFile* file, const std::string& path) {
  if (path.empty()) return false;
  // Done before the open, so an existing file loses its read-only mark even when the open then
  // fails.
  if (platform::FileExists(path) && platform::IsReadOnly(path)) platform::SetReadOnly(path, false);
  return file->Open(path);
}

bool StartVerificationErrorFile(const char* name) {
  LogRunMessage("   OPEN THE '%s' FILE TO RECORD THE VERIFICATION ERRORS", name ? name : "");
  return OpenVerificationErrorFile(name);
}

bool OpenVerificationErrorFile(const char* name) {
  ResultFiles& files = Files();
  // An error file still open is dropped here without being prepared, so its contents never reach
  // the commit list.
  files.error_file.reset();
  auto state = std::make_unique<ErrorFileState>();
  const std::string base = name ? name : "";
  state->file_name = base + formats::verification::kErrorFileSuffix;
  if (base.empty() || !OpenResultFile(state->file.get(), BuildResultFilePath(state->file_name.c_str()))) {
    LogRunMessage("ERROR> CAN NOT OPEN FILE %s", base.c_str());
    MarkRunFailed();
    return false;
  }
  // The state must be stored before the next line, because Writer looks it up there.
  files.error_file = std::move(state);
  Writer()->BeginFile();
  return true;
}

bool FinishVerificationErrorFile(const char* name) {
  LogRunMessage("   CLOSE THE '%s' FILE TO RECORD THE VERIFICATION ERRORS", name ? name : "");
  return CloseVerificationErrorFile(name);
}

bool CloseVerificationErrorFile(const char*) {
  ResultFiles& files = Files();
  // No open file counts as success, also when a failed write has already dropped it; that failure
  // shows only in the run's failed mark.
  if (!files.error_file) return true;
  std::unique_ptr<ErrorFileState> state = std::move(files.error_file);
  state->writer.EndFile();
  // The buffered bytes must reach the file before it is prepared. When either step fails, the file
  // is destroyed with the state and is not added to the list.
  if (!state->out.Flush() || !state->file->Prepare()) return FailResultFileWrite(state->file_name);
  AddPreparedResultFile(std::move(state->file));
  return true;
}

// The run is tested first because Files needs a current run.
bool VerificationErrorFileIsOpen() { return CurrentRunOrNull() && Files().error_file != nullptr; }

void BeginErrorGroup() {
  if (CVerificationErrorWriter* w = Writer()) w->BeginError();
}

void EndErrorGroup() {
  if (CVerificationErrorWriter* w = Writer()) {
    w->EndError();
    // Failure is checked once a group, not at each edge. The check may destroy the writer, so w
    // must not be used after it.
    CheckErrorFile();
  }
}

void WriteErrorEdge(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (CVerificationErrorWriter* w = Writer()) w->Edge(x1, y1, x2, y2);
}

void WriteErrorPolygon(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t x4,
                       int32_t y4) {
  if (CVerificationErrorWriter* w = Writer()) {
    // The points come as two sides, 1-2 and 3-4, so the second is walked backwards to keep the
    // ring from crossing itself. (0,0), (10,0), (0,5), (10,5) are written as (0,0), (10,0),
    // (10,5), (0,5), (0,0): five points in ten numbers.
    const int32_t ring[10] = {x1, y1, x2, y2, x4, y4, x3, y3, x1, y1};
    w->PointList(ring, 5, true);
  }
}

void WriteErrorText(int32_t x, int32_t y, const char* text) {
  if (text && *text) {
    if (CVerificationErrorWriter* w = Writer()) w->Text(x, y, text);
  }
  // Counts the call even when the text is empty or no error file is open.
  ++CurrentRun().display_count;
}

bool RunErrorCommand(const char* input, const char* output, const char* message) {
  LogRunMessage(">> GENERATE '%s' FROM '%s' ...", output, input);
  const bool reported = message && *message;
  if (reported) WriteReportRuleHeader("ERROR", nullptr, input, nullptr, 0, 0, 0, message);
  CEdgeBufDiskQ q1(1), q2(2);
  const int32_t n = ReadEdgeFile(input, &q1);
  // An empty input and a count below zero share this path: an output without edges is written, and
  // the run's failed mark decides the result.
  if (n <= 0) {
    q1.Reset();
    if (!WriteEdgeFile(output, nullptr)) return false;
    LogRunMessage("   '%d' TO '%d' EDGES", 0, 0);
    return !CurrentRun().failed;
  }
  // The merged outlines keep the order they are written in, one polygon's records together.
  q2.SetSortOnSpill(false);
  ResetPolygonCounter();
  const bool swept = RunLayerMergeSweep(1, &q1, nullptr, &q2, MergeOneLayerEdge, EmitRingOutline);
  q1.Reset();
  if (!swept || !q2.ConcatenateRuns(1)) {
    MarkRunFailed();
    return false;
  }
  CEdgeBufDiskQ out(1);
  if (q2.Total() > 0) {
    if (reported) {
      int32_t edges = 0;
      WritePolygonErrorsByGroup(&q2, message, &edges);
      WriteReportRuleTotals();
      // Writing the errors has read through the queue, so it must go back to the start before the
      // copy below reads it again.
      if (!q2.Rewind(1)) {
        MarkRunFailed();
        return false;
      }
    }
    if (!CopyNonVerticalEdges(&q2, &out) || !out.EndWrite(0)) {
      MarkRunFailed();
      return false;
    }
  }
  q2.Reset();
  if (!WriteEdgeFile(output, q2.Total() > 0 || out.Total() > 0 ? &out : nullptr)) return false;
  LogRunMessage("   '%d' TO '%d' EDGES", n, out.Total());
  // EndErrorGroup returns nothing, so a failed write of the error file can show here only through
  // the run's mark.
  return !CurrentRun().failed;
}

void AddPreparedResultFile(std::unique_ptr<platform::CAtomicFile> file) {
  if (file) Files().prepared.push_back(std::move(file));
}

bool CommitResultFiles() {
  ResultFiles& files = Files();
  // The list is taken out of the run first, so a second call cannot commit the same files again.
  std::vector<std::unique_ptr<platform::CAtomicFile>> prepared = std::move(files.prepared);
  files.prepared.clear();
  bool ok = true;
  for (std::unique_ptr<platform::CAtomicFile>& file : prepared) {
    // After the first failure the remaining files are abandoned, while those already committed
    // stay in place.
    if (!ok) {
      file->Abandon();
      continue;
    }
    if (!file->Commit()) {
      ok = FailResultFileWrite(platform::PathFileName(file->Target()));
    }
  }
  return ok;
}

// Drops the open error file and the prepared ones. Files already committed are not touched, since
// committing emptied the list.
void DiscardVerificationFiles() {
  if (!CurrentRunOrNull()) return;
  ResultFiles& files = Files();
  files.error_file.reset();
  for (std::unique_ptr<platform::CAtomicFile>& file : files.prepared) file->Abandon();
  files.prepared.clear();
  DiscardReportFiles();
}

}  // namespace engine
