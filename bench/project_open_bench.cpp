// Opens two generated project files through CProject::Open: one of N distinct CELL lines and one of N
// lines that all name the same cell (each after the first is warned about and shadowed). The cell
// folders do not exist, so the time is the project's own: parsing, the cell list and its name index,
// and the hierarchy pass over missing files.
// Usage: project_open_bench [N] [folder]   (N defaults to 100000; the folder to a new one under the
// system's temporary folder)

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "editor/database/cell.h"
#include "editor/database/project.h"
#include "platform/base/atomic_write.h"
#include "platform/base/log.h"
#include "platform/base/paths.h"

namespace {

// User and system time of the process: on a loaded machine the wall time says more about the others.
double CpuSeconds() {
  rusage u;
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

struct Outcome {
  double seconds = 0;
  double cpu_seconds = 0;
  bool opened = false;
  int cells = 0;
  int warnings = 0;
};

Outcome OpenProject(const std::string& path) {
  Outcome out;
  platform::ScopedLogReceiver quiet([&](int level, std::string_view) { out.warnings += level == platform::kLogWarning; });
  CProject project;
  project.SetFilePath(path);
  project.SetLibraryNumber(0);
  CProject* previous = SetCurrentProject(&project);
  const auto start = std::chrono::steady_clock::now();
  const double cpu_start = CpuSeconds();
  out.opened = project.Open();
  out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  out.cpu_seconds = CpuSeconds() - cpu_start;
  out.cells = project.Cells().GetSize();
  SetCurrentProject(previous);
  return out;
}

std::string ProjectText(long n, bool repeated) {
  std::string text = "[CHIP]\n[COMMON]\n";
  text.reserve(size_t(n) * 32);
  char line[96];
  for (long i = 0; i < n; ++i) {
    const long k = repeated ? 0 : i;
    std::snprintf(line, sizeof line, "CELL\tcell%ld\tcell%ld._00\n", k, k);
    text += line;
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  const long n = argc > 1 ? std::atol(argv[1]) : 100000;
  std::string folder;
  if (argc > 2) {
    folder = argv[2];
  } else {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/project_open_bench-XXXXXX";
    if (!mkdtemp(pattern.data())) return 1;
    folder = pattern;
  }
  if (n < 1) return 1;
  int status = 0;
  for (bool repeated : {false, true}) {
    const std::string path = platform::JoinPath(folder, repeated ? "repeated.prj" : "distinct.prj");
    std::string error;
    if (!platform::AtomicWriteFile(path, ProjectText(n, repeated), &error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    const Outcome o = OpenProject(path);
    std::printf("%s lines=%ld seconds=%.3f cpu_seconds=%.3f opened=%d cells=%d warnings=%d\n",
                repeated ? "repeated" : "distinct", n, o.seconds, o.cpu_seconds, o.opened ? 1 : 0, o.cells, o.warnings);
    if (!o.opened) status = 1;
  }
  return status;
}
