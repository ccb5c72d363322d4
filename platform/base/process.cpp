#include "platform/base/process.h"

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/base/clock.h"
#include "platform/base/files.h"
#include "platform/base/paths.h"
#include "platform/base/text.h"

namespace platform {
namespace {

// The child is started with clone(CLONE_VM | CLONE_VFORK), as posix_spawn does: it runs on a stack of its
// own in the caller's memory until it has exec'd, so the start costs the same however large the caller
// is (a fork copies every page table of the editor first). The caller's thread waits meanwhile; the
// child reports a failed step here, in the memory both share, before it exits.
struct ChildStart {
  const char* program;
  char* const* argv;
  char* const* envp;  // null: the caller's environment
  const char* folder;  // null: the caller's
  int output_fd;
  int max_fd;
  char* exec_stack;  // the top of the stack the program's own process starts on (a detached start's second)
  // Written by the child side.
  int failed_step;  // 0, or 2: exec (or the intermediate's start) failed, 3: working folder failed
  int failure;      // its errno
  int started;      // a detached start: the program's process id
};

// Marks every descriptor above the standard three close-on-exec, so the started program inherits none,
// whoever opened it (a toolkit, a library) and however. Async-signal-safe.
void CloseInheritedOnExec(int max_fd) {
  if (close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
  for (int fd = 3; fd < max_fd; ++fd) fcntl(fd, F_SETFD, FD_CLOEXEC);
}

// Runs in the child with every signal blocked: only async-signal-safe calls, nothing that writes the
// caller's memory but the report. A handler of the caller must never run here (it would run on the
// caller's data), so every caught signal goes back to its default before the mask is cleared; the
// program would have them at their defaults after exec anyway. SIGPIPE starts at its default even
// when the caller ignores it.
[[noreturn]] void ExecChild(ChildStart* start) {
  struct sigaction dfl;
  memset(&dfl, 0, sizeof dfl);
  dfl.sa_handler = SIG_DFL;
  for (int sig = 1; sig < NSIG; ++sig) {
    struct sigaction now;
    if (sigaction(sig, nullptr, &now) != 0) continue;
    if (sig == SIGPIPE || (now.sa_handler != SIG_DFL && now.sa_handler != SIG_IGN)) sigaction(sig, &dfl, nullptr);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  if (start->folder && chdir(start->folder) != 0) {
    start->failure = errno;
    start->failed_step = 3;
    _exit(127);
  }
  if (start->output_fd >= 0) {
    dup2(start->output_fd, 1);
    dup2(start->output_fd, 2);
  }
  CloseInheritedOnExec(start->max_fd);
  if (start->envp)
    execve(start->program, start->argv, start->envp);
  else
    execv(start->program, start->argv);
  start->failure = errno;
  start->failed_step = 2;
  _exit(127);
}

int ExecMain(void* start) { ExecChild(static_cast<ChildStart*>(start)); }

// A detached start's intermediate: a session of its own, the program started from it, then gone, so the
// program's parent becomes the system's reaper.
int DetachMain(void* arg) {
  auto* start = static_cast<ChildStart*>(arg);
  setsid();
  const pid_t program = clone(ExecMain, start->exec_stack, CLONE_VM | CLONE_VFORK | SIGCHLD, start);
  if (program < 0) {
    start->failure = errno;
    start->failed_step = 2;
    _exit(127);
  }
  start->started = int(program);
  _exit(0);
}

bool Fail(std::string* error, std::string text) {
  if (error) *error = std::move(text);
  return false;
}

}  // namespace

bool StartProcess(const std::string& program, const std::vector<std::string>& args,
                  const StartOptions& options, int* pid, std::string* error) {
  if (!IsAbsolutePath(program))
    return Fail(error, StrFormat("Cannot start '%s': not an absolute path", program.c_str()));
  if (!options.working_folder.empty() && !FolderExists(options.working_folder))
    return Fail(error, FileErrorText("Cannot start '" + program + "' in", options.working_folder, ENOENT));
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // The child's environment is made before the start: the child may not allocate.
  std::vector<std::string> env_entries;
  std::vector<char*> envp;
  if (!options.environment.empty()) {
    for (char** e = environ; e && *e; ++e) env_entries.emplace_back(*e);
    for (const auto& [name, value] : options.environment) {
      const std::string prefix = name + "=";
      std::erase_if(env_entries, [&](const std::string& entry) { return entry.compare(0, prefix.size(), prefix) == 0; });
      if (value) env_entries.push_back(prefix + *value);
    }
    for (std::string& entry : env_entries) envp.push_back(entry.data());
    envp.push_back(nullptr);
  }

  int output_fd = -1;
  if (!options.output_file.empty()) {
    output_fd = open(options.output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (output_fd < 0) return Fail(error, FileErrorText("Cannot create", options.output_file, errno));
  }
  // The fallback's bound, taken before the start (sysconf is not async-signal-safe).
  long open_max = sysconf(_SC_OPEN_MAX);
  ChildStart start{};
  start.program = program.c_str();
  start.argv = argv.data();
  start.envp = envp.empty() ? nullptr : envp.data();
  start.folder = options.working_folder.empty() ? nullptr : options.working_folder.c_str();
  start.output_fd = output_fd;
  start.max_fd = open_max > 0 && open_max < 65536 ? static_cast<int>(open_max) : 65536;
  // One stack for the child, a second for a detached start's program; touched only as far as used.
  constexpr size_t kStack = 256 << 10;
  const size_t stack_bytes = options.detached ? 2 * kStack : kStack;
  void* stacks = mmap(nullptr, stack_bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (stacks == MAP_FAILED) {
    int err = errno;
    if (output_fd >= 0) close(output_fd);
    return Fail(error, StrFormat("Cannot start '%s': %s", program.c_str(), strerror(err)));
  }
  char* const base = static_cast<char*>(stacks);
  start.exec_stack = base + stack_bytes;
  sigset_t all, previous;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &previous);
  const pid_t child = options.detached
                          ? clone(DetachMain, base + kStack, CLONE_VM | CLONE_VFORK | SIGCHLD, &start)
                          : clone(ExecMain, base + kStack, CLONE_VM | CLONE_VFORK | SIGCHLD, &start);
  const int clone_errno = errno;
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  munmap(stacks, stack_bytes);
  if (output_fd >= 0) close(output_fd);
  if (child < 0) return Fail(error, StrFormat("Cannot start '%s': %s", program.c_str(), strerror(clone_errno)));
  // The child has exec'd or ended by now. The intermediate always ends; a child that failed is reaped
  // here, as nobody else will.
  if (options.detached || start.failed_step) {
    int status;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }
  if (start.failed_step == 3)
    return Fail(error, FileErrorText("Cannot start '" + program + "' in", options.working_folder, start.failure));
  if (start.failed_step) return Fail(error, FileErrorText("Cannot start", program, start.failure));
  if (pid) *pid = options.detached ? start.started : int(child);
  return true;
}

WaitResult WaitProcess(int pid, int timeout_ms, int* exit_status) {
  if (pid <= 0) return WaitResult::kError;
  int status = 0;
  int64_t deadline = MonotonicMs() + (timeout_ms > 0 ? timeout_ms : 0);
  int pause_ms = 1;
  for (;;) {
    pid_t r = waitpid(pid, &status, timeout_ms < 0 ? 0 : WNOHANG);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return WaitResult::kError;
    if (r == pid) break;
    if (MonotonicMs() >= deadline) return WaitResult::kTimeout;
    std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms));
    if (pause_ms < 20) pause_ms *= 2;
  }
  if (exit_status) *exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return WaitResult::kExited;
}

int RunProcess(const std::string& program, const std::vector<std::string>& args, const StartOptions& options,
               std::string* error) {
  StartOptions attached = options;
  attached.detached = false;
  int pid = 0;
  if (!StartProcess(program, args, attached, &pid, error)) return -1;
  int status = -1;
  if (WaitProcess(pid, -1, &status) != WaitResult::kExited) return -1;
  return status;
}

bool KillProcess(int pid, int signal) { return pid > 0 && kill(pid, signal) == 0; }

bool ProcessExists(int pid) { return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM); }

int CurrentProcessId() { return static_cast<int>(getpid()); }

}  // namespace platform
