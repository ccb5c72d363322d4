#pragma once
// Starting other programs: always an absolute path and an argument vector, never a shell and never a PATH
// search. The child inherits no descriptor but the standard three: those of this layer are close-on-exec,
// and every other one above 2 is made so in the child before the program starts. Children are reaped by
// their own id only, never with waitpid(-1), so a toolkit in the same program may reap its own.

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

struct StartOptions {
  std::string working_folder;  // "" keeps the caller's
  // Detached: the program is started through an intermediate process that exits at once, so it is never a
  // child of the caller and needs no reaping. Its id is still returned.
  bool detached = false;
  // When not empty, the child's standard output and error go to this file (created or truncated).
  std::string output_file;
  // Changes to the environment the child inherits, in order: a name with a value sets it, a name
  // without one removes it (an editor without a display starts its checkers without DISPLAY).
  std::vector<std::pair<std::string, std::optional<std::string>>> environment;
};

// Starts `program` (an absolute path) with `args` as argv[1...] (argv[0] is the program path). On success
// `pid` (may be null) receives the process id. Fails with a message in `error` when the path is not
// absolute, the program cannot be executed, or the working folder is missing.
bool StartProcess(const std::string& program, const std::vector<std::string>& args,
                  const StartOptions& options, int* pid, std::string* error = nullptr);

enum class WaitResult { kExited, kTimeout, kError };
// Waits for a child started without `detached`. `exit_status` receives the exit code, or 128 + the signal
// number when the child was killed. `timeout_ms` < 0 waits forever; 0 only polls.
WaitResult WaitProcess(int pid, int timeout_ms, int* exit_status);

// Starts, waits and returns the exit status; -1 when the program could not be started.
int RunProcess(const std::string& program, const std::vector<std::string>& args,
               const StartOptions& options = {}, std::string* error = nullptr);

// Sends SIGKILL (or `signal`) to the process. False when there is no such process or no right to.
bool KillProcess(int pid, int signal = 9);
// Whether a process of that id exists (a zombie counts until reaped).
bool ProcessExists(int pid);
// This process's id.
int CurrentProcessId();

}  // namespace platform
