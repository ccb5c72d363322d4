/*
 * Creates and tears down a run's context and keeps the thread's pointer to the current one.
 * CRunScope installs a context and puts the previous one back, so scopes nest. The clock and
 * failure helpers also work with no run installed, while a confirmed abort leaves the engine as an
 * exception.
 */
#include "engine/layers/run_context.h"

#include <cstdio>
#include <cstdlib>

#include "engine/layers/layer_trapezoids.h"
#include "engine/layers/sweep_engine.h"
#include "engine/layers/sweep_records.h"
#include "platform/base/abort_flag.h"
#include "platform/base/clock.h"
#include "platform/base/text.h"

namespace engine {

namespace run_detail {

thread_local constinit CRunContext* current_run = nullptr;

void NoCurrentRun() {
  std::fprintf(stderr, "engine: a verification function was called outside a run\n");
  std::abort();
}

}  // namespace run_detail

CRunContext::CRunContext(const CRunSetup& s) : setup(s) {
  // Filled in on the context's own copy, so the caller's setup stays as it was.
  if (!setup.trapezoid_sweep) setup.trapezoid_sweep = SweepLayerTrapezoids;
}

CRunContext::~CRunContext() {
  // The library records and the variable parts of the shapes are plain heap blocks outside the pools.
  CRunScope scope(*this);
  // These helpers find their lists through the current run, so the scope above must be in place
  // first.
  FreeLibraryList(libraries);
  libraries = nullptr;
  FreeScratchArrays();
  ResetScratchArrays();
  FreeCoordinateArrays();
  std::free(pending_edges.entries);
  std::free(cell_instances);
  FreeNameEntryList();
  FreeParseLists();
  if (rule_report) rule_report->Abandon();
}

CRunProgram ExtractorProgram() {
  CRunProgram program;
  program.log_name = "brenmo.log";
  program.rule_report_name = "BRENMO.REP";
  program.summary_name = "BRENMO.sum";
  program.result_base = "ERC";
  program.failed_banner = "* EXTRACT/ERC HAS FAILED.          *";
  program.technology_rule_key = "EXTRACTION_RULE";
  program.extractor = true;
  return program;
}

// Scopes must end in reverse order on the thread that made them, or a stale pointer is put back.
CRunScope::CRunScope(CRunContext& run) : previous_(run_detail::current_run) { run_detail::current_run = &run; }

CRunScope::~CRunScope() { run_detail::current_run = previous_; }

void MarkRunFailed() {
  if (CRunContext* run = CurrentRunOrNull()) run->failed = true;
}

void PumpRunDialogMessages() {
  // The current run is looked up only once an abort is requested, so until then a call without a
  // run is harmless.
  if (!platform::AbortRequested()) return;
  CRunContext& run = CurrentRun();
  const bool abort = run.setup.confirm_abort ? run.setup.confirm_abort() : true;
  if (abort) throw CRunAborted();
  // Without this a declined abort would be asked about again at the next call.
  platform::ClearAbortRequest();
}

std::string RunTimeOfDay() {
  CRunContext* run = CurrentRunOrNull();
  if (run && run->setup.time_of_day) return run->setup.time_of_day();
  return platform::FormatLocalTimeNow("%H:%M:%S");
}

std::string RunLocalDate() {
  CRunContext* run = CurrentRunOrNull();
  if (run && run->setup.local_date) return run->setup.local_date();
  return platform::FormatLocalTimeNow("%m/%d/%y");
}

std::string FoldName(std::string_view name) { return platform::ToUpperAscii(name); }

}  // namespace engine
