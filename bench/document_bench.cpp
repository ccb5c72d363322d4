// document_bench N [demo folder]: N creation commands through the interpreter into the top cell of a
// scratch copy of the demo project (rectangles on a grid; every tenth a polygon, every hundredth a path
// and a label), then N Undos and N Redos, with journaling off and then on. Prints seconds and
// microseconds per command for each phase and the peak RSS. With /usr/bin/klayout, the same N shapes
// one transaction each through KLayout's undo manager (bench/kl_undo.py) in the same run, and each
// phase's ratio of the suite (journaling off) to KLayout.

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/box_bench_support.h"
#include "bench/process_timing.h"
#include "editor/commands/command.h"
#include "editor/commands/headless/headless_host.h"
#include "editor/database/cell.h"
#include "editor/document/cell_doc.h"
#include "platform/base/files.h"
#include "platform/base/log.h"
#include "platform/base/paths.h"

namespace {

using bench::PeakRssKb;
using bench::Seconds;

// Builds the command texts ahead of any timing. Shapes are 2 units wide on a pitch of 3, so
// neighbours stay 1 unit apart, 1000 to a row, with rows going up from y=300. For i=1234, x is
// 234*3=702 and y is 300+3=303, giving "Rectangle metal1 702,303 704,305".
std::vector<std::string> Lines(long n) {
  std::vector<std::string> lines;
  lines.reserve(size_t(n));
  for (long i = 0; i < n; ++i) {
    const long x = (i % 1000) * 3, y = 300 + (i / 1000) * 3;
    char buf[160];
    // Multiples of 100 are multiples of 10 too, so this test has to come before the polygon one or
    // no path would be made. Each full hundred gives 1 path, 1 label, 9 polygons and 89
    // rectangles.
    if (i % 100 == 0)
      std::snprintf(buf, sizeof buf, "Path metal1 %ld,%ld %ld,%ld %ld,%ld", x, y, x + 2, y, x + 2, y + 2);
    else if (i % 100 == 1)
      std::snprintf(buf, sizeof buf, "Label N%ld metal1 %ld,%ld", i, x, y);
    else if (i % 10 == 0)
      std::snprintf(buf, sizeof buf, "Polygon metal1 %ld,%ld %ld,%ld %ld,%ld", x, y, x + 2, y, x + 1, y + 2);
    else
      std::snprintf(buf, sizeof buf, "Rectangle metal1 %ld,%ld %ld,%ld", x, y, x + 2, y + 2);
    lines.emplace_back(buf);
  }
  return lines;
}

// Copies depth first, calling itself for each subfolder. The first failure ends the whole copy
// with false and leaves what was already copied in place.
bool CopyDemo(const std::string& from, const std::string& to) {
  std::vector<platform::FolderEntry> entries;
  if (!platform::CreateFolders(to) || !platform::ListFolder(from, "*", &entries)) return false;
  for (const platform::FolderEntry& e : entries) {
    const std::string a = platform::JoinPath(from, e.name), b = platform::JoinPath(to, e.name);
    if (platform::FolderExists(a)) {
      if (!CopyDemo(a, b)) return false;
    } else if (!platform::CopyFile(a, b, true)) {
      return false;
    }
  }
  return true;
}

// Seconds for a whole phase of n commands, not per command. The zeros remain if Run returns before
// it fills them in.
struct Phases {
  double create = 0, undo = 0, redo = 0;
};

// Returns 1 on a setup failure or if any single step failed. The caller must pass n above zero,
// since the per-command figures divide by it.
int Run(long n, bool journal, const std::string& demo, Phases* phases) {
  const std::string scratch = platform::JoinPath(std::filesystem::temp_directory_path().string(), "document_bench." + std::to_string(::getpid()));
  if (!CopyDemo(demo, scratch)) {
    std::fprintf(stderr, "document_bench: cannot copy the demo project from '%s'\n", demo.c_str());
    return 1;
  }
  int failures = 0;
  double create = 0, undo = 0, redo = 0;
  {
    // Errors only: the bench prints its own lines.
    platform::ScopedLogReceiver quiet([&](int level, std::string_view text) {
      if (level == platform::kLogError) std::fwrite(text.data(), 1, text.size(), stderr);
    });
    CHeadlessHost host;
    // The setting disables journaling, hence the inverted value. It is set before the project is
    // opened.
    host.SetValue("SDisableJournaling", journal ? "0" : "1");
    // Room for every command of the run plus ten, so that n Undos have n steps to take back;
    // n=1000 sets 1010.
    host.SetValue("SUndoHistory", std::to_string(n + 10));
    if (!host.OpenProject(platform::JoinPath(scratch, "demo.prj")) || !host.OpenCell("top")) return 1;
    CCellDoc* doc = host.Document();
    const std::vector<std::string> lines = Lines(n);
    auto t = std::chrono::steady_clock::now();
    for (const std::string& line : lines) {
      // Parsing is inside the timed loop, so the create figure covers parse and execution, but not
      // the formatting done in Lines.
      CCommand command;
      command.ParseLine(line);
      failures += host.GetInterpreter()->Execute(command) ? 0 : 1;
    }
    create = Seconds(t);
    t = std::chrono::steady_clock::now();
    for (long i = 0; i < n; ++i) failures += doc->Undo() ? 0 : 1;
    undo = Seconds(t);
    t = std::chrono::steady_clock::now();
    for (long i = 0; i < n; ++i) failures += doc->Redo() ? 0 : 1;
    redo = Seconds(t);
    // A lower bound, because the demo's top cell may hold objects of its own. It catches commands
    // that reported success without leaving an object after the redo.
    if (doc->GetEditCell()->CountObjects() < n) ++failures;
  }
  // The block above has closed, so the host is destroyed before its project folder goes. The
  // folder name depends only on the process id, so the second Run uses the same path and needs it
  // cleared.
  platform::RemoveFolderTree(std::filesystem::temp_directory_path().string(), scratch);
  std::printf("N=%ld journal=%s create=%.3fs (%.1f us/cmd) undo=%.3fs (%.1f us) redo=%.3fs (%.1f us) peak_rss_kb=%ld%s\n",
              n, journal ? "on" : "off", create, create * 1e6 / double(n), undo, undo * 1e6 / double(n), redo,
              redo * 1e6 / double(n), PeakRssKb(), failures ? " FAILURES" : "");
  *phases = {create, undo, redo};
  return failures ? 1 : 0;
}

// Takes the suite's times from an earlier Run and only reads them. The log can be deleted right
// after the child ends, as its text is taken from r.output.
int RunKlayout(long n, const Phases& suite) {
  const std::string log =
      platform::JoinPath(std::filesystem::temp_directory_path().string(), "document_bench_kl." + std::to_string(::getpid()));
  const box_bench::ChildRun r =
      box_bench::RunChild("/usr/bin/klayout", {"-b", "-r", KL_UNDO_SCRIPT, "-rd", "n=" + std::to_string(n)}, log);
  std::remove(log.c_str());
  const std::string c = box_bench::Value(r.output, "create"), u = box_bench::Value(r.output, "undo"),
                    d = box_bench::Value(r.output, "redo");
  // A missing value has to be caught here, because atof would turn an empty string into a
  // believable 0 seconds.
  if (r.status != 0 || c.empty() || u.empty() || d.empty()) {
    std::fprintf(stderr, "document_bench: klayout failed (status %d): %s\n", r.status, r.output.c_str());
    return 1;
  }
  const Phases k{std::atof(c.c_str()), std::atof(u.c_str()), std::atof(d.c_str())};
  // Above 1 means the suite took longer: 0.5 s against 0.25 s prints 2.00. A zero KLayout time
  // gives 0 instead of a division by zero.
  auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
  std::printf("N=%ld klayout create=%.3fs undo=%.3fs redo=%.3fs; suite/klayout create=%.2f undo=%.3f redo=%.2f\n", n,
              k.create, k.undo, k.redo, ratio(suite.create, k.create), ratio(suite.undo, k.undo),
              ratio(suite.redo, k.redo));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: document_bench N [demo folder]\n");
    return 2;
  }
  const long n = std::strtol(argv[1], nullptr, 10);
  // strtol gives 0 for text without a leading number, so that is refused here along with zero and
  // negative counts.
  if (n <= 0) return 2;
  const std::string demo = argc == 3 ? argv[2] : DEMO_DIR;
  Phases off, on;
  int status = Run(n, false, demo, &off);
  // Or-ing the results keeps an earlier failure while the remaining runs still go ahead.
  status |= Run(n, true, demo, &on);
  if (platform::FileExists("/usr/bin/klayout")) status |= RunKlayout(n, off);
  return status;
}
