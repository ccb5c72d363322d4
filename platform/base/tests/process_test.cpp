/*
 * Runs real child programs to check how processes are started, waited for and killed, and what
 * they inherit. Most tests start a helper program whose first argument picks an action; the helper
 * leaves its findings in a file in the test's temporary folder, which the test then reads back.
 * RunProcess gives the exit status directly, while StartProcess hands out a pid that is later
 * passed to WaitProcess or KillProcess. Detached children cannot be waited for, so those tests
 * poll for the output file instead.
 */
#include "platform/base/process.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/base/atomic_write.h"
#include "platform/base/file_io.h"
#include "platform/base/files.h"
#include "platform/base/lock_file.h"
#include "platform/base/testing/test_fixture.h"

using namespace platform;

class ProcessTest : public platform::testing::TempDirTest {};

// Each argument would be changed by a shell: split at the space, expanded, cut at the semicolon,
// stripped of quotes, dropped when empty or globbed. The helper writes one line per argument, so
// the empty one must show up as a bare newline.
TEST_F(ProcessTest, ArgumentsArrivePreciselyWithoutAShell) {
  const std::vector<std::string> args = {"with space", "$HOME", "a;b|c", "\"quoted\"", "", "*"};
  std::vector<std::string> all = {"args", TempPath("out")};
  all.insert(all.end(), args.begin(), args.end());
  std::string error;
  ASSERT_EQ(RunProcess(BASE_TEST_HELPER, all, {}, &error), 0) << error;
  std::string expected;
  for (const std::string& a : args) expected += a + "\n";
  EXPECT_EQ(ReadFileBytes(TempPath("out")), expected);
}

TEST_F(ProcessTest, ExitStatusWorkingFolderAndOutput) {
  EXPECT_EQ(RunProcess(BASE_TEST_HELPER, {"exit", "3"}), 3);
  EXPECT_EQ(RunProcess(BASE_TEST_HELPER, {"exit", "0"}), 0);
  // The folder must exist before the start, since a missing working folder makes the start fail.
  CreateFolders(TempPath("work"));
  StartOptions in_work;
  in_work.working_folder = TempPath("work");
  ASSERT_EQ(RunProcess(BASE_TEST_HELPER, {"cwd", TempPath("cwd")}, in_work), 0);
  EXPECT_EQ(ReadFileBytes(TempPath("cwd")), TempPath("work"));
  StartOptions to_file;
  to_file.output_file = TempPath("stdout.txt");
  ASSERT_EQ(RunProcess(BASE_TEST_HELPER, {"echo", "hello"}, to_file), 0);
  EXPECT_EQ(ReadFileBytes(TempPath("stdout.txt")), "hello\n");
}

TEST_F(ProcessTest, EnvironmentChangesSetAndUnset) {
  // The variable is set in this process first, so that its absence in the child proves a removal
  // and not merely that it was never there.
  setenv("SUITE_PROCESS_GONE", "here", 1);
  StartOptions options;
  options.output_file = TempPath("env.txt");
  options.environment = {{"SUITE_PROCESS_SET", "a b"}, {"SUITE_PROCESS_GONE", std::nullopt}};
  // The form without a colon, ${NAME-unset}, substitutes just when the variable is unset. An empty
  // value would print nothing after the bar, so clearing the variable instead of removing it would
  // be caught.
  ASSERT_EQ(RunProcess("/bin/sh", {"-c", "echo \"$SUITE_PROCESS_SET|${SUITE_PROCESS_GONE-unset}\""}, options), 0);
  EXPECT_EQ(ReadFileBytes(TempPath("env.txt")), "a b|unset\n");
  unsetenv("SUITE_PROCESS_GONE");
}

// A failed start must return false, name the culprit in the error text and leave the caller's pid
// alone.
TEST_F(ProcessTest, StartFailuresAreReportedNotRun) {
  struct Case { std::string program; StartOptions options; const char* fragment; };
  StartOptions missing_folder;
  missing_folder.working_folder = TempPath("nowhere");
  const Case cases[] = {
      {"platform_base_test_helper", {}, "not an absolute path"},
      {TempPath("no-such-program"), {}, "no-such-program"},
      {WriteTempFile("data.txt", "not a program"), {}, "data.txt"},
      {BASE_TEST_HELPER, missing_folder, "nowhere"},
  };
  for (const Case& c : cases) {
    // No real pid is -5, so finding it intact after the call shows that the failure path wrote
    // nothing there.
    int pid = -5;
    std::string error;
    EXPECT_FALSE(StartProcess(c.program, {"exit", "0"}, c.options, &pid, &error)) << c.program;
    EXPECT_EQ(pid, -5);
    EXPECT_NE(error.find(c.fragment), std::string::npos) << error;
  }
  // RunProcess has no separate success flag: -1 stands for a program that could not be started,
  // apart from the exit statuses checked above.
  EXPECT_EQ(RunProcess(TempPath("no-such-program"), {}), -1);
}

TEST_F(ProcessTest, ChildrenInheritNoDescriptorsOfThisLayerNorAnyOther) {
  // One opened the plain way, as a library might, is not passed on either.
  const int raw = open(WriteTempFile("raw", "x").c_str(), O_RDONLY);
  ASSERT_GE(raw, 0);
  ASSERT_EQ(RunProcess(BASE_TEST_HELPER, {"fds", TempPath("before")}), 0);
  EXPECT_EQ(ReadFileBytes(TempPath("before")), "0");
  close(raw);
  // The lock, the reader and the pending file all stay open until the test ends, so their
  // descriptors exist while the second child reports. Its report must equal the one from before
  // they were opened.
  CLockFile lock;
  ASSERT_EQ(lock.TryLock(TempPath("x.lck")), LockResult::kLocked);
  CLineReader reader;
  ASSERT_TRUE(reader.Open(WriteTempFile("lines", "a\n")));
  CAtomicFile file;
  ASSERT_TRUE(file.Open(TempPath("pending")));
  ASSERT_EQ(RunProcess(BASE_TEST_HELPER, {"fds", TempPath("after")}), 0);
  EXPECT_EQ(ReadFileBytes(TempPath("after")), ReadFileBytes(TempPath("before")));
}

TEST_F(ProcessTest, WaitTimesOutAndKillEndsTheChild) {
  int pid = 0;
  ASSERT_TRUE(StartProcess(BASE_TEST_HELPER, {"sleep", "20000"}, {}, &pid));
  int status = -1;
  // A timeout of 0 polls without blocking; a timeout leaves the child running and still waitable,
  // so the same pid can be waited on again.
  EXPECT_EQ(WaitProcess(pid, 0, &status), WaitResult::kTimeout);
  EXPECT_EQ(WaitProcess(pid, 30, &status), WaitResult::kTimeout);
  EXPECT_TRUE(ProcessExists(pid));
  EXPECT_TRUE(KillProcess(pid));
  EXPECT_EQ(WaitProcess(pid, 5000, &status), WaitResult::kExited);
  // 137 is 128 + 9, the shell's convention for a program ended by signal 9, SIGKILL.
  EXPECT_EQ(status, 137);
  // A successful wait collects the child, after which the system may reuse the pid. A second wait
  // must therefore fail instead of repeating the old status.
  EXPECT_EQ(WaitProcess(pid, 0, &status), WaitResult::kError) << "reaped once";
  EXPECT_FALSE(KillProcess(0)) << "never the whole process group";
  // For the system's kill call, -1 addresses every process the caller may signal, so this value
  // has to be refused before it gets there.
  EXPECT_FALSE(KillProcess(-1));
}

TEST_F(ProcessTest, DetachedStartReturnsAtOnceAndNeedsNoReaping) {
  StartOptions detached;
  detached.detached = true;
  int pid = 0;
  ASSERT_TRUE(StartProcess(BASE_TEST_HELPER, {"args", TempPath("out"), "detached"}, detached, &pid));
  EXPECT_GT(pid, 0);
  int status = 0;
  EXPECT_EQ(WaitProcess(pid, 0, &status), WaitResult::kError) << "not our child";
  // The child cannot be waited for, so its file is polled: 500 rounds of 10 ms, about five
  // seconds, before the check below fails.
  for (int i = 0; i < 500 && ReadFileBytes(TempPath("out")).empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(ReadFileBytes(TempPath("out")), "detached\n");
  std::string error;
  // Even a detached start must bring the failure to run the program back to the caller, error text
  // included.
  EXPECT_FALSE(StartProcess(TempPath("none"), {}, detached, &pid, &error));
  EXPECT_NE(error.find("none"), std::string::npos);
}

void CountSignal(int) {}

// Exec resets caught signals to their defaults but keeps ignored ones ignored and the blocked mask
// as it is. SIGPIPE and the mask therefore need explicit work in the child, and that work must not
// leak into the caller.
TEST_F(ProcessTest, ProgramsStartWithNoSignalBlockedAndNoneCaught) {
  // The caller's state: SIGPIPE ignored (as the editor has it), SIGUSR1 blocked, SIGUSR2 ignored, SIGTERM
  // caught. The program gets SIGPIPE and SIGTERM at their defaults, nothing blocked, SIGUSR2 still ignored.
  struct sigaction ignore {}, catcher {}, old_pipe {}, old_usr2 {}, old_term {};
  ignore.sa_handler = SIG_IGN;
  catcher.sa_handler = CountSignal;
  sigaction(SIGPIPE, &ignore, &old_pipe);
  sigaction(SIGUSR2, &ignore, &old_usr2);
  sigaction(SIGTERM, &catcher, &old_term);
  sigset_t usr1, old_mask;
  sigemptyset(&usr1);
  sigaddset(&usr1, SIGUSR1);
  pthread_sigmask(SIG_BLOCK, &usr1, &old_mask);
  StartOptions detached;
  detached.detached = true;
  // The results are kept in variables and asserted later: an ASSERT here would leave the test with
  // the changed handlers and mask still in force for the tests after it.
  const bool attached_ran = RunProcess(BASE_TEST_HELPER, {"signals", TempPath("attached")}) == 0;
  const bool detached_started = StartProcess(BASE_TEST_HELPER, {"signals", TempPath("detached")}, detached, nullptr);
  // The caller's own state is as it was.
  sigset_t mask_after;
  // One call restores the old mask and fetches the one in force until now, which shows whether the
  // starts disturbed it. The SIGTERM call below does the same for the handler.
  pthread_sigmask(SIG_SETMASK, &old_mask, &mask_after);
  struct sigaction term_after {};
  sigaction(SIGTERM, &old_term, &term_after);
  sigaction(SIGUSR2, &old_usr2, nullptr);
  sigaction(SIGPIPE, &old_pipe, nullptr);
  EXPECT_TRUE(sigismember(&mask_after, SIGUSR1));
  EXPECT_FALSE(sigismember(&mask_after, SIGUSR2));
  EXPECT_EQ(term_after.sa_handler, &CountSignal);
  ASSERT_TRUE(attached_ran);
  // The single "i" is the ignored SIGUSR2; the other signals reported are at their defaults.
  EXPECT_EQ(ReadFileBytes(TempPath("attached")), "d d i d ");
  ASSERT_TRUE(detached_started);
  for (int i = 0; i < 500 && ReadFileBytes(TempPath("detached")).empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(ReadFileBytes(TempPath("detached")), "d d i d ");
}

TEST_F(ProcessTest, StartsFromManyThreadsAtOnceEachRunTheirOwnProgram) {
  // The start shares the caller's memory until the program runs: starts made side by side must not mix
  // their argument vectors, environments or reports.
  std::vector<std::thread> threads;
  // Each thread writes just its own element, and the vector never grows while they run, so no lock
  // is needed. The -1 marks a thread that never finished.
  std::vector<int> status(8, -1);
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      StartOptions options;
      options.environment = {{"SUITE_PROCESS_THREAD", std::to_string(t)}};
      options.output_file = TempPath("thread" + std::to_string(t));
      int failures = 0;
      for (int i = 0; i < 10; ++i) {
        failures += RunProcess("/bin/sh", {"-c", "echo $SUITE_PROCESS_THREAD"}, options) != 0;
        // This start is meant to fail, so a true result adds one to the failures. Mixing failing
        // with working starts shows up reports that reach the wrong thread.
        failures += StartProcess(TempPath("missing" + std::to_string(t)), {}, {}, nullptr);
      }
      status[t] = failures;
    });
  for (std::thread& t : threads) t.join();
  for (int t = 0; t < 8; ++t) {
    EXPECT_EQ(status[t], 0) << t;
    // Ten runs wrote to this file and one line is expected, so each run replaces the earlier
    // output instead of appending.
    EXPECT_EQ(ReadFileBytes(TempPath("thread" + std::to_string(t))), std::to_string(t) + "\n");
  }
}
