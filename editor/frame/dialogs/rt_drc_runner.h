#pragma once
// The real-time design rule check's runner as the rule editor, the Real Time DRC dialog and the main
// frame drive it: the compiler that turns a ".rul" file into the check program, the compiled flag, the
// worker's state, the magnification of the error labels, and the edit jobs.
//
// Edits add their grown areas and changed object ids to a pending change set per view. While no job is
// out, the frame cuts one job per view from those sets (gathering the shapes on its own thread) and
// hands the jobs to the worker; edits made meanwhile only grow the pending sets, so nothing is dropped.
// The worker checks each job and hands the result back through the result poster; it never touches a
// document or a view. Stop ends the worker and starts a new generation, so results still on their way
// are recognised as stale.

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "editor/document/rt_drc_errors.h"
#include "geometry/geo_types.h"
#include "platform/base/threads.h"

struct CRtDrcShape;

// Compiles rule files for the runner and checks its jobs. Messages are whole lines without their line
// end.
class CRtDrcCompiler {
 public:
  virtual ~CRtDrcCompiler() = default;
  // Seeds the symbol table with the technology's layer names (by technology index).
  virtual void ResetSymbols(const std::vector<std::string>& layer_names) = 0;
  virtual void ResetLineNumber() = 0;
  // 1 when `path` compiled and its program is installed; 0 otherwise (the previous program stays).
  virtual int Compile(const std::string& path, const std::function<void(const std::string&)>& message) = 0;

  // The distance, in database units, by which an edited area is grown before its shapes are gathered.
  virtual int32_t Halo() const { return 0; }
  // Whether the installed program reads drawn layer `layer` (0 to 255).
  virtual bool ReadsLayer(int /*layer*/) const { return false; }
  // Worker thread only: checks the shapes (consumed) with the installed program; their names are
  // appended to `names`. The new errors.
  virtual std::vector<RtDrcError> CheckJob(std::vector<CRtDrcShape>& shapes, std::vector<std::string>* names);
  // The errors a view shows after a result: the new ones, then those of `previous` that neither name a
  // changed object (`ids`) nor lie wholly among the job's shapes (`names`).
  virtual std::vector<RtDrcError> MergeResult(std::vector<RtDrcError> previous, const std::vector<std::string>& ids,
                                              const std::vector<std::string>& names, std::vector<RtDrcError> fresh);
};

// One job: the shapes gathered for a view's pending changes, the changed objects' id texts ("_%d") and
// the generation it was cut in.
struct CRtDrcJob {
  CRtDrcJob();
  ~CRtDrcJob();
  uint64_t view_id = 0;
  uint64_t generation = 0;
  std::vector<CRtDrcShape> shapes;
  std::vector<std::string> ids;
};

// What the worker hands back.
struct CRtDrcResult {
  uint64_t view_id = 0;
  uint64_t generation = 0;
  std::vector<RtDrcError> errors;
  std::vector<std::string> names;
  std::vector<std::string> ids;
};

// Makes the compiler of each new runner. Returns the previous factory; an empty one restores the
// stand-in, which refuses every file with a message.
using RtDrcCompilerFactory = std::function<std::unique_ptr<CRtDrcCompiler>()>;
RtDrcCompilerFactory SetRtDrcCompilerFactory(RtDrcCompilerFactory factory);

class CRtDrcRunner {
 public:
  enum : int { kRunning = 0, kStopped = 3 };

  // Reads the label size from the profile ("Error"/"ErrorFontSize", thousandths, default 500).
  CRtDrcRunner();
  // Stops the worker.
  ~CRtDrcRunner();
  CRtDrcRunner(const CRtDrcRunner&) = delete;
  CRtDrcRunner& operator=(const CRtDrcRunner&) = delete;

  int State() const { return state_.load(); }
  void SetState(int state) { state_.store(state); }
  // 1 while the engine holds the program of the rule editor's current file.
  int Compiled() const { return compiled_; }
  void SetCompiled(int compiled) { compiled_ = compiled; }

  // The compiler, null once the check was started from the rule editor (the program it compiled stays
  // and checks the jobs).
  CRtDrcCompiler* Compiler() const { return compiling_ ? checker_.get() : nullptr; }
  void DeleteCompiler() { compiling_ = false; }
  CRtDrcCompiler* Checker() const { return checker_.get(); }

  // Starts the worker; the caller sets the state to kRunning first. 1 when the thread started.
  int Start();
  // With a worker: state kStopped, wake it, wait until it has ended. Then the pending change sets and the
  // jobs not yet checked are dropped and a new generation begins.
  void Stop();
  bool HasWorker() const { return worker_ != nullptr; }

  // --- edit jobs (user-interface thread) ---
  // Adds an area (already grown by the halo) or a changed object's id to the view's pending change set.
  void QueueArea(uint64_t view_id, const Rect& area);
  void QueueObject(uint64_t view_id, int32_t id);
  struct Pending {
    std::vector<Rect> areas;
    std::vector<std::string> ids;  // "_%d", each once
  };
  // The views whose pending change set holds an area, in the order they first queued one.
  std::vector<uint64_t> ViewsWithAreas() const;
  // Takes the view's pending change set away.
  Pending TakePending(uint64_t view_id);
  bool HasPending(uint64_t view_id) const { return pending_.count(view_id) != 0; }
  // Whether jobs are out: with the worker, or checked with their results not yet handled.
  bool Busy() const { return out_ > 0; }
  int JobsOut() const { return out_; }
  // Hands a job of the current generation to the worker.
  void Submit(std::unique_ptr<CRtDrcJob> job);
  // The user-interface thread has handled (or dropped) a result of `generation`.
  void ResultHandled(uint64_t generation);
  uint64_t Generation() const { return generation_; }
  // Called on the worker thread with each result; it must only pass the result on to the user-interface
  // thread. Set before Start.
  using ResultPoster = std::function<void(std::shared_ptr<CRtDrcResult>)>;
  void SetResultPoster(ResultPoster poster) { poster_ = std::move(poster); }
  // Jobs whose gathering stopped at the shape limit, since the runner was made.
  int CutShortJobs() const { return cut_short_; }
  void CountCutShortJob() { ++cut_short_; }
  // What the jobs cut so far held: their count, their shapes, and the shapes the closure added.
  struct JobStats {
    uint64_t jobs = 0, shapes = 0, closure = 0;
  };
  const JobStats& Stats() const { return stats_; }
  void CountJob(size_t shapes, size_t closure) {
    ++stats_.jobs;
    stats_.shapes += shapes;
    stats_.closure += closure;
  }
  void ResetStats() { stats_ = JobStats(); }

  double LabelSize() const { return label_size_; }
  void SetLabelSize(double size) { label_size_ = size; }
  // The size after an up-down press: a negative step doubles it, a positive one halves it while it is
  // above 0.03 (then it stays).
  static double SteppedLabelSize(double size, int step);
  // Stores the size as "ErrorFontSize" in thousandths, rounded half away from zero.
  void StoreLabelSize() const;

 private:
  void ThreadProc();

  platform::CEvent wake_{false};
  std::unique_ptr<CRtDrcCompiler> checker_;
  bool compiling_ = true;
  int compiled_ = 0;
  std::map<uint64_t, Pending> pending_;
  std::map<uint64_t, std::unordered_set<std::string>> pending_ids_;
  std::vector<uint64_t> area_order_;
  std::mutex jobs_mutex_;
  std::deque<std::unique_ptr<CRtDrcJob>> jobs_;  // guarded by jobs_mutex_
  ResultPoster poster_;
  int out_ = 0;
  uint64_t generation_ = 1;
  int cut_short_ = 0;
  JobStats stats_;
  std::unique_ptr<platform::CWorkerThread> worker_;
  std::atomic<int> state_{kStopped};
  double label_size_ = 0.5;
};
