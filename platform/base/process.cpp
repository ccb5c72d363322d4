#include "platform/base/process.h"

#include <fcntl.h>
#include <signal.h>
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

// What the child side reports through the close-on-exec pipe: the started process's id (from the
// intermediate of a detached start) or the errno of a failed step.
struct Report {
  int kind;  // 1: pid, 2: exec failed, 3: working folder failed
  int value;
};

void WriteReport(int fd, int kind, int value) {
  Report r{kind, value};
  ssize_t ignored = write(fd, &r, sizeof r);
  (void)ignored;
}

// Marks every descriptor above the standard three close-on-exec, so the started program inherits none,
// whoever opened it (a toolkit, a library) and however. Async-signal-safe.
void CloseInheritedOnExec(int max_fd) {
  if (close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
  for (int fd = 3; fd < max_fd; ++fd) fcntl(fd, F_SETFD, FD_CLOEXEC);
}

// Runs in the child after fork: only async-signal-safe calls.
[[noreturn]] void ExecChild(const char* program, char* const* argv, char* const* envp, const char* folder,
                            int output_fd, int report_fd, int max_fd) {
  sigset_t all;
  sigemptyset(&all);
  sigprocmask(SIG_SETMASK, &all, nullptr);
  struct sigaction dfl;
  memset(&dfl, 0, sizeof dfl);
  dfl.sa_handler = SIG_DFL;
  sigaction(SIGPIPE, &dfl, nullptr);
  if (folder && chdir(folder) != 0) {
    WriteReport(report_fd, 3, errno);
    _exit(127);
  }
  if (output_fd >= 0) {
    dup2(output_fd, 1);
    dup2(output_fd, 2);
  }
  CloseInheritedOnExec(max_fd);
  if (envp)
    execve(program, argv, envp);
  else
    execv(program, argv);
  WriteReport(report_fd, 2, errno);
  _exit(127);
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
  const char* folder = options.working_folder.empty() ? nullptr : options.working_folder.c_str();
  // The child's environment is made before fork: nothing after it may allocate.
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
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) {
    int err = errno;
    if (output_fd >= 0) close(output_fd);
    return Fail(error, StrFormat("Cannot start '%s': %s", program.c_str(), strerror(err)));
  }
  // The fallback's bound, taken before fork (sysconf is not async-signal-safe).
  long open_max = sysconf(_SC_OPEN_MAX);
  const int max_fd = open_max > 0 && open_max < 65536 ? static_cast<int>(open_max) : 65536;
  pid_t child = fork();
  if (child < 0) {
    int err = errno;
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    if (output_fd >= 0) close(output_fd);
    return Fail(error, StrFormat("Cannot start '%s': %s", program.c_str(), strerror(err)));
  }
  if (child == 0) {
    close(pipe_fds[0]);
    if (options.detached) {
      setsid();
      pid_t grandchild = fork();
      if (grandchild < 0) {
        WriteReport(pipe_fds[1], 2, errno);
        _exit(127);
      }
      if (grandchild > 0) {
        WriteReport(pipe_fds[1], 1, static_cast<int>(grandchild));
        _exit(0);
      }
    }
    ExecChild(program.c_str(), argv.data(), envp.empty() ? nullptr : envp.data(), folder, output_fd, pipe_fds[1],
              max_fd);
  }
  close(pipe_fds[1]);
  if (output_fd >= 0) close(output_fd);
  if (options.detached) {
    int status;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }
  // Reads until every writer is gone: after a successful exec nothing is written.
  int started = child;
  int failure = 0, failed_step = 0;
  Report r;
  for (;;) {
    ssize_t n = read(pipe_fds[0], &r, sizeof r);
    if (n < 0 && errno == EINTR) continue;
    if (n != static_cast<ssize_t>(sizeof r)) break;
    if (r.kind == 1) started = r.value;
    else {
      failed_step = r.kind;
      failure = r.value;
    }
  }
  close(pipe_fds[0]);
  if (failed_step) {
    if (!options.detached) {
      int status;
      while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
      }
    }
    if (failed_step == 3) return Fail(error, FileErrorText("Cannot start '" + program + "' in", options.working_folder, failure));
    return Fail(error, FileErrorText("Cannot start", program, failure));
  }
  if (pid) *pid = started;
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
