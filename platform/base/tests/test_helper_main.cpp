// A child program for the platform tests: holds locks, writes profile values, reports what it was given.
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/base/atomic_write.h"
#include "platform/base/files.h"
#include "platform/base/lock_file.h"
#include "platform/base/profile.h"
#include "platform/base/text.h"

using namespace platform;

namespace {

// Status 2 marks a bad command line, apart from 1 for a failed action and 3 for a lock that was
// not obtained.
int Usage() {
  std::fprintf(stderr, "usage: platform_base_test_helper <command> ...\n");
  return 2;
}

bool WriteText(const std::string& path, const std::string& text) { return WriteWholeFile(path, text); }

}  // namespace

// A command is taken only with the argument count it expects; otherwise control falls through to
// the usage text at the end.
int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  std::string command = argv[1];
  if (command == "exit" && argc == 3) return std::atoi(argv[2]);
  if (command == "args" && argc >= 3) {
    std::string text;
    // argv[2] names the output file, so the reported arguments start at 3. Each ends in a newline,
    // which lets an empty argument show as an empty line.
    for (int i = 3; i < argc; ++i) text += std::string(argv[i]) + "\n";
    return WriteText(argv[2], text) ? 0 : 1;
  }
  if (command == "cwd" && argc == 3) {
    char buffer[4096];
    if (!getcwd(buffer, sizeof buffer)) return 1;
    return WriteText(argv[2], buffer) ? 0 : 1;
  }
  if (command == "fds" && argc == 3) {
    // Open descriptors other than 0, 1, 2 and the one reading the folder.
    int count = 0;
    // The folder has one entry per open descriptor, named by its number.
    DIR* dir = opendir("/proc/self/fd");
    if (!dir) return 1;
    while (dirent* e = readdir(dir)) {
      int fd = std::atoi(e->d_name);
      if (e->d_name[0] != '.' && fd > 2 && fd != dirfd(dir)) ++count;
    }
    closedir(dir);
    return WriteText(argv[2], StrFormat("%d", count)) ? 0 : 1;
  }
  if (command == "signals" && argc == 3) {
    // Per signal of the list: "d" default, "i" ignored, "h" caught, then "b" when blocked.
    sigset_t blocked;
    // With a null new set the call only reads the mask, and its first argument has no effect.
    sigprocmask(SIG_SETMASK, nullptr, &blocked);
    std::string text;
    for (int sig : {SIGPIPE, SIGUSR1, SIGUSR2, SIGTERM}) {
      struct sigaction now {};
      sigaction(sig, nullptr, &now);
      // Ignored signals and the mask survive an exec while caught ones return to default. With
      // SIGPIPE ignored and nothing blocked the text is "i d d d ".
      text += now.sa_handler == SIG_DFL ? "d" : now.sa_handler == SIG_IGN ? "i" : "h";
      text += sigismember(&blocked, sig) ? "b " : " ";
    }
    return WriteText(argv[2], text) ? 0 : 1;
  }
  if (command == "echo" && argc == 3) {
    std::printf("%s\n", argv[2]);
    return 0;
  }
  if (command == "sleep" && argc == 3) {
    usleep(static_cast<useconds_t>(std::atoi(argv[2])) * 1000);
    return 0;
  }
  if (command == "hold-lock" && argc == 4) {
    CLockFile lock;
    if (lock.TryLock(argv[2]) != LockResult::kLocked) return 3;
    // The marker is written only once the lock is held, so a parent that sees the file knows the
    // lock is taken.
    if (!WriteText(argv[3], "locked")) return 1;
    // The loop keeps the lock object alive until a signal ends the process.
    for (;;) pause();
  }
  if (command == "atomic-write" && argc == 4) return AtomicWriteFile(argv[2], argv[3]) ? 0 : 1;
  if (command == "atomic-write-hang" && argc == 4) {
    // Writes part of a file and waits to be killed before it commits.
    CAtomicFile file;
    if (!file.Open(argv[2]) || !file.Write(std::string(4096, 'p'))) return 1;
    // The marker follows the partial write, so a parent that waits for it kills the child with
    // data written and no commit made.
    if (!WriteText(argv[3], "writing")) return 1;
    for (;;) pause();
  }
  if (command == "profile-write" && argc == 6) {
    CProfile key(ProfileRoot::kCurrentUser, argv[2]);
    return key.WriteString(argv[3], argv[4], argv[5]) ? 0 : 1;
  }
  if (command == "profile-write-many" && argc == 6) {
    CProfile key(ProfileRoot::kCurrentUser, argv[2]);
    int count = std::atoi(argv[5]);
    // The index is both name suffix and value: with prefix k and count 3 this writes k0=0, k1=1
    // and k2=2, stopping at the first failure.
    for (int i = 0; i < count; ++i)
      if (!key.WriteInt(argv[3], StrFormat("%s%d", argv[4], i), i)) return 1;
    return 0;
  }
  return Usage();
}
