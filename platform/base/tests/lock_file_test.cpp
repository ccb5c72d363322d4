/*
 * Exercises the file lock between objects in one process, between threads and between processes. A
 * lock belongs to the object that took it, and the tests tell a lock held elsewhere apart from a
 * lock file that cannot be created. Two tests need another process: one kills a helper that holds
 * the lock, the other tries the lock from a forked child without write permission and gets the
 * answer back through a pipe.
 */
#include "platform/base/lock_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/base/files.h"
#include "platform/base/process.h"
#include "platform/base/testing/test_fixture.h"

using namespace platform;

class LockFileTest : public platform::testing::TempDirTest {
 protected:
  // Starts a helper process that takes the lock and waits; returns its id once it holds the lock.
  int StartHolder(const std::string& lock_path) {
    // The helper is given this path to create as its signal; waiting for the file keeps a test
    // from trying the lock before the helper owns it.
    std::string ready = TempPath("ready");
    int pid = 0;
    std::string error;
    EXPECT_TRUE(StartProcess(BASE_TEST_HELPER, {"hold-lock", lock_path, ready}, {}, &pid, &error)) << error;
    // Polls up to 500 times at 10 ms, so about 5 seconds before the holder is reported as failed.
    for (int i = 0; i < 500 && !FileExists(ready); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(FileExists(ready)) << "the holder never took the lock";
    return pid;
  }
};

TEST_F(LockFileTest, SecondLockerSeesItHeldUntilReleased) {
  std::string path = TempPath("project.lck");
  CLockFile first, second;
  EXPECT_EQ(first.TryLock(path), LockResult::kLocked);
  EXPECT_TRUE(CLockFile::IsHeld(path));
  EXPECT_EQ(first.TryLock(path), LockResult::kLocked) << "relocking by the holder";
  // Both objects live in this process, so a lock owned by the process as a whole would wrongly let
  // the second one in.
  EXPECT_EQ(second.TryLock(path), LockResult::kHeldByOther);
  // The probe must not drop the holder's lock.
  EXPECT_EQ(second.TryLock(path), LockResult::kHeldByOther);
  first.Unlock();
  EXPECT_FALSE(CLockFile::IsHeld(path));
  EXPECT_EQ(second.TryLock(path), LockResult::kLocked);
}

TEST_F(LockFileTest, CannotCreateIsNotHeldByOther) {
  WriteTempFile("plain", "");
  CLockFile lock;
  // "plain" is a regular file, so nothing can be created beneath it; the later case fails because
  // the parent folder does not exist. Neither may be reported as a lock held by someone else.
  EXPECT_EQ(lock.TryLock(TempPath("plain/x.lck")), LockResult::kCannotCreate);
  EXPECT_NE(lock.Error().find("plain/x.lck"), std::string::npos);
  EXPECT_EQ(lock.TryLock(TempPath("missing/x.lck")), LockResult::kCannotCreate);
  EXPECT_FALSE(lock.IsLocked());
}

TEST_F(LockFileTest, StaleFileIsFree) {
  std::string path = WriteTempFile("stale.lck", "left by a crash");
  // What counts is a live lock, not the presence of the file or its content.
  EXPECT_FALSE(CLockFile::IsHeld(path));
  CLockFile lock;
  EXPECT_EQ(lock.TryLock(path), LockResult::kLocked);
}

TEST_F(LockFileTest, RemovingOnReleaseLetsAWaiterRetryOnTheNewFile) {
  std::string path = TempPath("cell.lck");
  CLockFile holder;
  ASSERT_EQ(holder.TryLock(path), LockResult::kLocked);
  LockResult waited = LockResult::kCannotCreate;
  CLockFile waiter;
  std::thread t([&] { waited = waiter.Lock(path, 5000); });
  // Gives the waiter time to start and find the lock held before it is released.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  // Passing true also removes the file. A waiter that then gets the lock on the removed file holds
  // nothing others can see: a third locker would create a new file under the same path and lock
  // that too. The check with the third object below catches this.
  holder.Unlock(true);
  t.join();
  EXPECT_EQ(waited, LockResult::kLocked);
  EXPECT_TRUE(FileExists(path)) << "the waiter must hold a file the path still names";
  CLockFile third;
  EXPECT_EQ(third.TryLock(path), LockResult::kHeldByOther);
}

TEST_F(LockFileTest, KillingTheHolderReleasesTheLock) {
  std::string path = TempPath("held.lck");
  int pid = StartHolder(path);
  ASSERT_GT(pid, 0);
  CLockFile lock;
  EXPECT_EQ(lock.TryLock(path), LockResult::kHeldByOther);
  // With the holder still alive, a timed wait ends after 50 ms with the same answer as a single
  // try.
  EXPECT_EQ(lock.Lock(path, 50), LockResult::kHeldByOther);
  ASSERT_TRUE(KillProcess(pid));
  int status = 0;
  ASSERT_EQ(WaitProcess(pid, 5000, &status), WaitResult::kExited);
  // An exit by signal is reported as 128 plus the signal number, here 137 for SIGKILL (9).
  EXPECT_EQ(status, 128 + 9);
  EXPECT_EQ(lock.Lock(path, 5000), LockResult::kLocked);
}

// Tries the lock in a child process that cannot write the folder (root keeps writing through the mode bits,
// so a root test drops to "nobody" first); answers the child's result and error text.
static std::pair<LockResult, std::string> TryLockUnprivileged(const std::string& path) {
  int pipe_fds[2];
  // Failures of the helper itself answer kLocked, because the caller expects kCannotCreate and so
  // fails with the text shown.
  if (pipe(pipe_fds) != 0) return {LockResult::kLocked, "no pipe"};
  pid_t pid = fork();
  if (pid == 0) {
    close(pipe_fds[0]);
    // The group has to go first: once the user id is dropped, the process may no longer change its
    // group. If either call fails, the child exits without writing, and the parent sees an empty
    // answer.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
    CLockFile lock;
    LockResult result = lock.TryLock(path);
    // The result travels as one leading digit, followed by the error text; the parent splits them
    // again at index 1.
    std::string text = std::string(1, static_cast<char>('0' + static_cast<int>(result))) + lock.Error();
    ssize_t ignored = write(pipe_fds[1], text.data(), text.size());
    (void)ignored;
    // Leaves without running the exit handlers or flushing the stdio buffers that the child copied
    // from the test process.
    _exit(0);
  }
  // While the parent keeps its own write end open, the read loop below would never see the end of
  // the data.
  close(pipe_fds[1]);
  std::string text;
  char buffer[512];
  for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
  close(pipe_fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (text.empty()) return {LockResult::kLocked, "the child did not answer"};
  return {static_cast<LockResult>(text[0] - '0'), text.substr(1)};
}

TEST_F(LockFileTest, AReadOnlyFolderIsNamedAsSuchNotAsAMissingFile) {
  // The test folder must be searchable by the child; the project folder in it is read-only.
  chmod(TempDir().c_str(), 0755);
  std::string folder = TempPath("project");
  ASSERT_TRUE(CreateFolders(folder));
  chmod(folder.c_str(), 0555);
  const std::string path = folder + "/run.lck";
  auto [result, error] = TryLockUnprivileged(path);
  chmod(folder.c_str(), 0755);
  EXPECT_EQ(result, LockResult::kCannotCreate) << error;
  EXPECT_NE(error.find(path), std::string::npos) << error;
  EXPECT_NE(error.find("read-only"), std::string::npos) << error;
  EXPECT_NE(error.find("Permission denied"), std::string::npos) << error;
  EXPECT_EQ(error.find("No such file"), std::string::npos) << error;
}
