/*
 * Exercises events, the worker thread, the message queue, background jobs and the parallel loop
 * with real threads. Events serve as gates that bring the threads to a known point before a check,
 * and results are read after a join or a wait. Long timeouts such as 5000 ms only bound a failing
 * run.
 */
#include "platform/base/threads.h"

#include "platform/base/parallel_for.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

using namespace platform;

TEST(Events, ManualStaysSetAutoLetsOneThrough) {
  CEvent manual(true);
  EXPECT_FALSE(manual.Wait(0));
  manual.Set();
  EXPECT_TRUE(manual.Wait(0));
  EXPECT_TRUE(manual.Wait(0));
  manual.Reset();
  EXPECT_FALSE(manual.Wait(10));

  CEvent automatic(false, true);
  EXPECT_TRUE(automatic.Wait(0));
  EXPECT_FALSE(automatic.Wait(0));
  std::atomic<int> woken{0};
  std::vector<std::thread> waiters;
  // One Set must release one waiter while the other two run into their 300 ms timeout. The event
  // stays set until someone takes it, so a waiter that starts late does not change the count.
  for (int i = 0; i < 3; ++i) waiters.emplace_back([&] { if (automatic.Wait(300)) ++woken; });
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  automatic.Set();
  for (auto& t : waiters) t.join();
  EXPECT_EQ(woken.load(), 1);
}

TEST(Worker, RunsAndStopsOnRequest) {
  CEvent started(true);
  std::atomic<int> loops{0};
  CWorkerThread worker;
  ASSERT_TRUE(worker.Start([&](CWorkerThread& self) {
    while (!self.StopRequested()) {
      ++loops;
      started.Set();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }));
  // Once this returns the body has been through its loop at least once, which the check on loops
  // relies on.
  ASSERT_TRUE(started.Wait(5000));
  // A second start is refused while the first body still runs.
  EXPECT_FALSE(worker.Start([](CWorkerThread&) {}));
  worker.RequestStop();
  worker.Join();
  EXPECT_FALSE(worker.IsRunning());
  EXPECT_GT(loops.load(), 0);
  // A finished run needs no Join before the next Start.
  CEvent done(true);
  ASSERT_TRUE(worker.Start([&](CWorkerThread&) { done.Set(); }));
  ASSERT_TRUE(done.Wait(5000));
  while (worker.IsRunning()) std::this_thread::yield();
  CEvent again(true);
  EXPECT_TRUE(worker.Start([&](CWorkerThread&) { again.Set(); }));
  EXPECT_TRUE(again.Wait(5000));
}

TEST(Worker, MayBeDestroyedByItsOwnFunction) {
  CEvent gone(true);
  auto* worker = new CWorkerThread;
  ASSERT_TRUE(worker->Start([&](CWorkerThread& self) {
    // After this the body may touch only what it captured. The event belongs to the test, which
    // stays in its scope until gone is set.
    delete &self;
    gone.Set();
  }));
  EXPECT_TRUE(gone.Wait(5000));
}

TEST(MessageQueue, PostsArriveInOrderAndSendsGetTheResult) {
  std::vector<uint32_t> seen;
  // The queue is built on this thread and the messages are handled here, so seen needs no lock.
  CMessageQueue queue([&](const QueuedMessage& m) -> int64_t {
    seen.push_back(m.id);
    return m.param1 * 2;
  });
  std::atomic<int> wakes{0};
  queue.SetWakeFunction([&] { ++wakes; });
  int64_t result = 0;
  bool sent = false;
  std::thread worker([&] {
    queue.Post({0x6C, 1, 0, ""});
    queue.Post({0x6D, 2, 0, "text"});
    // Send blocks until the loop below has handled the message, and 21 comes back doubled as 42.
    // The plain bool may be read after the join.
    sent = queue.Send({0x6E, 21, 0, ""}, &result);
  });
  int handled = 0;
  // The three messages may come in one batch or several, so the counts are added up until all are
  // handled.
  while (handled < 3) {
    queue.WaitForMessage(1000);
    handled += queue.ProcessPending();
  }
  worker.join();
  EXPECT_TRUE(sent);
  EXPECT_EQ(result, 42);
  EXPECT_EQ(seen, (std::vector<uint32_t>{0x6C, 0x6D, 0x6E}));
  // One wake for each Post and Send made by the other thread.
  EXPECT_EQ(wakes.load(), 3);
  // From the owner thread a send is handled at once.
  EXPECT_TRUE(queue.Send({0x6F, 5, 0, ""}, &result));
  EXPECT_EQ(result, 10);
}

TEST(MessageQueue, ShutdownWakesBlockedSendersWithAnError) {
  auto queue = std::make_unique<CMessageQueue>([](const QueuedMessage&) -> int64_t { return 1; });
  std::atomic<int> failed{0};
  std::vector<std::thread> senders;
  for (int i = 0; i < 3; ++i)
    senders.emplace_back([&failed, i, q = queue.get()] {
      // The senders hold the raw pointer because the owner resets the unique_ptr while they are
      // blocked. Nobody processes the queue, so each Send can end only through the shutdown.
      if (!q->Send({0x6C, i, 0, ""})) ++failed;
    });
  while (queue->PendingCount() < 3) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  queue.reset();  // the owner closes while the senders wait: none may deadlock
  for (auto& t : senders) t.join();
  EXPECT_EQ(failed.load(), 3);
}

TEST(MessageQueue, AfterShutdownNothingIsAccepted) {
  CMessageQueue queue([](const QueuedMessage&) -> int64_t { return 0; });
  queue.Post({1, 0, 0, ""});
  queue.Shutdown();
  EXPECT_EQ(queue.PendingCount(), 0u);
  EXPECT_FALSE(queue.Post({2, 0, 0, ""}));
  bool sent = true;
  // Another thread is used so that Send takes the queued path and not the owner's direct call.
  // Starting from true shows that the result was written.
  std::thread other([&] { sent = queue.Send({3, 0, 0, ""}); });
  other.join();
  EXPECT_FALSE(sent);
  EXPECT_EQ(queue.ProcessPending(), 0);
}

TEST(BackgroundJob, RunsBesideTheCallerAndEveryWaiterSeesItsEndOrItsFailure) {
  CEvent release(true);
  std::atomic<int> value{0};
  // The job cannot finish before release is set, so a constructor that ran it to its end first
  // would hang here.
  CBackgroundJob job([&] {
    release.Wait();
    value.store(7);
  });
  // The caller goes on while the job waits for it; three waiters return only once the job has run.
  std::vector<int> seen(3, -1);
  std::vector<std::thread> waiters;
  for (int& s : seen) waiters.emplace_back([&] {
    job.Wait();
    s = value.load();
  });
  release.Set();
  job.Wait();
  for (std::thread& t : waiters) t.join();
  EXPECT_EQ(seen, (std::vector<int>{7, 7, 7}));

  CBackgroundJob failing([] { throw std::runtime_error("job"); });
  // The failure is kept after the first throw, so a second Wait reports it as well.
  EXPECT_THROW(failing.Wait(), std::runtime_error);
  EXPECT_THROW(failing.Wait(), std::runtime_error);
  { CBackgroundJob dropped([] { throw std::runtime_error("never collected"); }); }
}

TEST(ParallelFor, RunsEveryJobOnceAndPassesTheFirstFailureOn) {
  for (size_t threads : {size_t(0), size_t(1), size_t(3), size_t(64)}) {
    std::vector<std::atomic<int>> runs(1000);
    ParallelFor(runs.size(), [&](size_t i) { runs[i].fetch_add(1); }, threads);
    for (size_t i = 0; i < runs.size(); ++i) ASSERT_EQ(runs[i].load(), 1) << "job " << i << ", threads " << threads;
  }
  // With no jobs the body must not be called at all.
  ParallelFor(0, [](size_t) { FAIL(); });

  std::atomic<int> ran{0};
  EXPECT_THROW(ParallelFor(
                   100,
                   [&](size_t i) {
                     ran.fetch_add(1);
                     if (i == 5) throw std::runtime_error("job 5");
                   },
                   4),
               std::runtime_error);
  // The bound expects jobs 0 to 5 to have been started by the time job 5 throws; how many later
  // ones still run is left open.
  EXPECT_GE(ran.load(), 6);
}
