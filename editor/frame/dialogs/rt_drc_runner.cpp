/*
 * Runs design rule checks on a worker thread and keeps the books for them. Changed areas and
 * object ids gather per view until TakePending hands them over; Submit queues the job built for
 * them, ThreadProc checks it and passes the result to poster_, and ResultHandled counts it off.
 * Only the job queue is locked, so the pending lists, out_ and generation_ belong to the thread
 * that submits and stops. Each Stop raises generation_, which sets results of earlier jobs apart.
 */
#include "editor/frame/dialogs/rt_drc_runner.h"

#include <cmath>
#include <cstdint>

#include "editor/database/cell.h"
#include "platform/base/file_io.h"
#include "platform/base/install.h"
#include "platform/base/profile.h"

namespace {

// Until the rule language has its compiler: the file must open, then it is refused with the reason.
class CStandInCompiler : public CRtDrcCompiler {
 public:
  void ResetSymbols(const std::vector<std::string>&) override {}
  void ResetLineNumber() override {}
  int Compile(const std::string& path, const std::function<void(const std::string&)>& message) override {
    platform::CLineReader reader;
    if (!reader.Open(path)) {
      message("ERROR>  Can not open the rule file \"" + path + "\"");
      return 0;
    }
    message("ERROR>  The real-time rule compiler is not available in this version.");
    message("ERROR>  Failed to parse the rule file \"" + path + "\"");
    return 0;
  }
};

}  // namespace

// Finds no errors by itself, but still reports the shape names and empties the caller's list.
std::vector<RtDrcError> CRtDrcCompiler::CheckJob(std::vector<CRtDrcShape>& shapes, std::vector<std::string>* names) {
  for (const CRtDrcShape& s : shapes) names->push_back(s.name);
  shapes.clear();
  return {};
}

// Puts the fresh errors first and keeps all previous ones, whatever the two name lists hold.
std::vector<RtDrcError> CRtDrcCompiler::MergeResult(std::vector<RtDrcError> previous, const std::vector<std::string>&,
                                                    const std::vector<std::string>&, std::vector<RtDrcError> fresh) {
  for (RtDrcError& e : previous) fresh.push_back(std::move(e));
  return fresh;
}

CRtDrcJob::CRtDrcJob() = default;
CRtDrcJob::~CRtDrcJob() = default;

namespace {

RtDrcCompilerFactory& Factory() {
  static RtDrcCompilerFactory factory;
  return factory;
}

platform::CProfile EditorProfile() {
  return platform::CProfile(platform::ProfileRoot::kCurrentUser, platform::kEditorProfileKey);
}

}  // namespace

// Affects only runners constructed afterwards; the returned factory lets the caller restore the
// old one.
RtDrcCompilerFactory SetRtDrcCompilerFactory(RtDrcCompilerFactory factory) {
  RtDrcCompilerFactory previous = std::move(Factory());
  Factory() = std::move(factory);
  return previous;
}

CRtDrcRunner::CRtDrcRunner() {
  checker_ = Factory() ? Factory()() : nullptr;
  // An empty factory and one that returns null both end here, so ThreadProc can use checker_
  // untested.
  if (!checker_) checker_ = std::make_unique<CStandInCompiler>();
  label_size_ = double(EditorProfile().GetInt("Error", "ErrorFontSize", 500)) * 0.001;
}

CRtDrcRunner::~CRtDrcRunner() { Stop(); }

int CRtDrcRunner::Start() {
  if (worker_) return 0;
  auto worker = std::make_unique<platform::CWorkerThread>();
  // The thread runs on this object, so the destructor has to join it. state_ must already be
  // kRunning, or ThreadProc returns at its first look.
  if (!worker->Start([this](platform::CWorkerThread&) { ThreadProc(); })) return 0;
  worker_ = std::move(worker);
  return 1;
}

void CRtDrcRunner::Stop() {
  if (worker_) {
    // Set before the wake-up, so that a waiting worker sees the stop when it loops. Join then
    // waits out a check in progress, so poster_ must not block on the stopping thread.
    state_.store(kStopped);
    wake_.Set();
    worker_->Join();
    worker_.reset();
  }
  {
    std::lock_guard<std::mutex> lock(jobs_mutex_);
    jobs_.clear();
  }
  pending_.clear();
  pending_ids_.clear();
  area_order_.clear();
  out_ = 0;
  ++generation_;
}

void CRtDrcRunner::ThreadProc() {
  for (;;) {
    std::unique_ptr<CRtDrcJob> job;
    {
      std::lock_guard<std::mutex> lock(jobs_mutex_);
      if (state_.load() != kRunning) return;
      if (!jobs_.empty()) {
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
    }
    // The lock is released by now, so Submit can add jobs during a long check.
    if (!job) {
      wake_.Wait();
      continue;
    }
    auto result = std::make_shared<CRtDrcResult>();
    result->view_id = job->view_id;
    result->generation = job->generation;
    result->errors = checker_->CheckJob(job->shapes, &result->names);
    result->ids = std::move(job->ids);
    job.reset();
    if (poster_) poster_(std::move(result));
  }
}

void CRtDrcRunner::QueueArea(uint64_t view_id, const Rect& area) {
  auto [it, added] = pending_.try_emplace(view_id);
  // Tests the areas rather than `added`, because QueueObject may have made the entry already. A
  // view is thus listed once, in the order of first areas.
  if (it->second.areas.empty()) area_order_.push_back(view_id);
  it->second.areas.push_back(area);
}

void CRtDrcRunner::QueueObject(uint64_t view_id, int32_t id) {
  std::string text = "_" + std::to_string(id);
  // Queueing id 7 twice for a view leaves one "_7" until TakePending clears the set.
  if (!pending_ids_[view_id].insert(text).second) return;
  pending_[view_id].ids.push_back(std::move(text));
}

std::vector<uint64_t> CRtDrcRunner::ViewsWithAreas() const { return area_order_; }

CRtDrcRunner::Pending CRtDrcRunner::TakePending(uint64_t view_id) {
  Pending out;
  auto it = pending_.find(view_id);
  if (it != pending_.end()) {
    out = std::move(it->second);
    pending_.erase(it);
  }
  pending_ids_.erase(view_id);
  std::erase(area_order_, view_id);
  return out;
}

void CRtDrcRunner::Submit(std::unique_ptr<CRtDrcJob> job) {
  // Stamped and counted before queueing, since the worker may take the job at once.
  job->generation = generation_;
  ++out_;
  {
    std::lock_guard<std::mutex> lock(jobs_mutex_);
    jobs_.push_back(std::move(job));
  }
  wake_.Set();
}

void CRtDrcRunner::ResultHandled(uint64_t generation) {
  // A result from generation 4 arriving after Stop has made it 5 leaves the new count alone.
  if (generation == generation_ && out_ > 0) --out_;
}

double CRtDrcRunner::SteppedLabelSize(double size, int step) {
  if (step < 0) return size * 2.0;
  // Halving 0.5 repeatedly reaches 0.03125, then 0.015625, where it stays.
  if (step > 0 && size > 0.03) return size / 2.0;
  return size;
}

void CRtDrcRunner::StoreLabelSize() const {
  const double thousandths = label_size_ * 1000.0;
  // Bounded so that a size doubled without end still stores a number the profile reads back.
  const double bounded = std::fmin(std::fmax(thousandths, -2e9), 2e9);
  EditorProfile().WriteInt("Error", "ErrorFontSize", int64_t(std::round(bounded)));
}
