// The runner's edit jobs: pending change sets that only grow while jobs are out, the worker that checks
// a job and hands its result to the poster, and Stop, which drops what waits and starts a generation.

#include "editor/frame/dialogs/rt_drc_runner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <thread>
#include <mutex>

#include "editor/database/cell.h"

namespace {

// Makes one error per shape, named like it; blocks while `hold` is set.
class CountingChecker : public CRtDrcCompiler {
 public:
  void ResetSymbols(const std::vector<std::string>&) override {}
  void ResetLineNumber() override {}
  int Compile(const std::string&, const std::function<void(const std::string&)>&) override { return 1; }
  std::vector<RtDrcError> CheckJob(std::vector<CRtDrcShape>& shapes, std::vector<std::string>* names) override {
    std::unique_lock<std::mutex> lock(*mutex);
    ++*entered;
    cv->notify_all();
    cv->wait(lock, [this] { return !*hold; });
    std::vector<RtDrcError> out;
    for (const CRtDrcShape& s : shapes) {
      names->push_back(s.name);
      RtDrcError e;
      e.names = {s.name};
      out.push_back(std::move(e));
    }
    shapes.clear();
    return out;
  }
  std::mutex* mutex;
  std::condition_variable* cv;
  bool* hold;
  int* entered;
};

class RtDrcRunnerJobs : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = SetRtDrcCompilerFactory([this] {
      auto c = std::make_unique<CountingChecker>();
      c->mutex = &mutex_;
      c->cv = &cv_;
      c->hold = &hold_;
      c->entered = &entered_;
      return c;
    });
    runner_ = std::make_unique<CRtDrcRunner>();
    runner_->SetResultPoster([this](std::shared_ptr<CRtDrcResult> r) {
      std::lock_guard<std::mutex> lock(mutex_);
      results_.push_back(std::move(r));
      cv_.notify_all();
    });
  }
  void TearDown() override {
    Release();
    runner_.reset();
    SetRtDrcCompilerFactory(std::move(previous_));
  }
  void Release() {
    std::lock_guard<std::mutex> lock(mutex_);
    hold_ = false;
    cv_.notify_all();
  }
  std::shared_ptr<CRtDrcResult> WaitResult() {
    std::unique_lock<std::mutex> lock(mutex_);
    cv_.wait(lock, [this] { return !results_.empty(); });
    auto r = results_.front();
    results_.erase(results_.begin());
    return r;
  }
  std::unique_ptr<CRtDrcJob> Job(uint64_t view, std::vector<std::string> names) {
    auto job = std::make_unique<CRtDrcJob>();
    job->view_id = view;
    for (std::string& n : names) {
      CRtDrcShape s;
      s.points = {{0, 0}, {1, 0}, {1, 1}, {0, 0}};
      s.name = std::move(n);
      job->shapes.push_back(std::move(s));
    }
    return job;
  }
  RtDrcCompilerFactory previous_;
  std::unique_ptr<CRtDrcRunner> runner_;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool hold_ = false;
  int entered_ = 0;
  std::vector<std::shared_ptr<CRtDrcResult>> results_;
};

TEST_F(RtDrcRunnerJobs, PendingChangeSetsCoalescePerView) {
  runner_->QueueObject(7, 12);
  runner_->QueueObject(7, 12);
  runner_->QueueObject(7, 3);
  EXPECT_TRUE(runner_->ViewsWithAreas().empty());  // ids alone wait for an area
  runner_->QueueArea(9, {0, 0, 10, 10});
  runner_->QueueArea(7, {0, 0, 5, 5});
  runner_->QueueArea(9, {20, 0, 30, 10});
  EXPECT_EQ(runner_->ViewsWithAreas(), (std::vector<uint64_t>{9, 7}));
  const CRtDrcRunner::Pending p = runner_->TakePending(7);
  EXPECT_EQ(p.ids, (std::vector<std::string>{"_12", "_3"}));
  EXPECT_EQ(p.areas.size(), 1u);
  EXPECT_EQ(runner_->TakePending(9).areas.size(), 2u);
  EXPECT_TRUE(runner_->ViewsWithAreas().empty());
  EXPECT_TRUE(runner_->TakePending(7).ids.empty());
}

TEST_F(RtDrcRunnerJobs, TheWorkerChecksJobsAndHandsTheResultsBack) {
  runner_->SetState(CRtDrcRunner::kRunning);
  ASSERT_EQ(runner_->Start(), 1);
  auto job = Job(5, {"_1", "_2"});
  job->ids = {"_1"};
  runner_->Submit(std::move(job));
  EXPECT_TRUE(runner_->Busy());
  auto r = WaitResult();
  EXPECT_EQ(r->view_id, 5u);
  EXPECT_EQ(r->generation, runner_->Generation());
  EXPECT_EQ(r->names, (std::vector<std::string>{"_1", "_2"}));
  EXPECT_EQ(r->ids, (std::vector<std::string>{"_1"}));
  EXPECT_EQ(r->errors.size(), 2u);
  EXPECT_TRUE(runner_->Busy());  // until the user-interface thread has handled it
  runner_->ResultHandled(r->generation);
  EXPECT_FALSE(runner_->Busy());
}

// Stop during a job: the worker ends after it, the pending sets and waiting jobs go, and the result
// of the old generation changes nothing of the new one. Run again checks new jobs.
TEST_F(RtDrcRunnerJobs, StopDuringAJobStartsANewGeneration) {
  hold_ = true;
  runner_->SetState(CRtDrcRunner::kRunning);
  ASSERT_EQ(runner_->Start(), 1);
  runner_->Submit(Job(5, {"_1"}));
  runner_->Submit(Job(6, {"_2"}));
  runner_->QueueArea(5, {0, 0, 1, 1});
  const uint64_t old = runner_->Generation();
  {
    std::unique_lock<std::mutex> lock(mutex_);
    cv_.wait(lock, [this] { return entered_ == 1; });
  }
  // The job is held while Stop waits for the worker.
  std::thread release([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    Release();
  });
  runner_->Stop();
  release.join();
  EXPECT_FALSE(runner_->HasWorker());
  EXPECT_EQ(runner_->Generation(), old + 1);
  EXPECT_FALSE(runner_->Busy());
  EXPECT_TRUE(runner_->ViewsWithAreas().empty());
  // Only the job that was being checked came back; the waiting one was dropped.
  {
    std::lock_guard<std::mutex> lock(mutex_);
    EXPECT_EQ(results_.size(), 1u);
    EXPECT_EQ(entered_, 1);
    for (auto& r : results_) EXPECT_EQ(r->generation, old);
    results_.clear();
  }
  runner_->ResultHandled(old);
  EXPECT_FALSE(runner_->Busy());

  runner_->SetState(CRtDrcRunner::kRunning);
  ASSERT_EQ(runner_->Start(), 1);
  runner_->Submit(Job(5, {"_3"}));
  auto r = WaitResult();
  EXPECT_EQ(r->generation, old + 1);
  EXPECT_EQ(r->names, (std::vector<std::string>{"_3"}));
}

}  // namespace
