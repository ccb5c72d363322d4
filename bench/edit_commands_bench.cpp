// edit_commands_bench [folder]: the editing commands on the bench project's big cell (1,000,000 boxes and
// 100,000 polygons) with 100,000 labels and 100,000 two-point paths added, each case run through the
// interpreter in process and then undone. Prints one line per case:
//   op=... n=... seconds=... undo_seconds=... selected=... peak_rss_kb=...

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_project.h"
#include "editor/commands/command.h"
#include "editor/commands/headless/headless_host.h"
#include "editor/database/box.h"
#include "editor/database/cell.h"
#include "editor/database/label.h"
#include "editor/database/path.h"
#include "editor/document/cell_doc.h"
#include "platform/base/files.h"
#include "platform/base/log.h"
#include "platform/base/paths.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Linux gives ru_maxrss in kilobytes as a high-water mark of the whole process. It never falls, so
// a case's figure also covers every case and the project loading before it.
long PeakRssKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Borrows the three pointers; the host in main has to outlive it. The cell is looked up once, so a
// Bench is good only while that cell stays the document's edit cell.
struct Bench {
  CHeadlessHost* host;
  CCellDoc* doc;
  CCell* cell;

  // Takes the same text line a user would give the interpreter. Case reads a result of zero as
  // failure and marks its output line FAILED.
  int Run(const std::string& line) {
    CCommand command;
    command.ParseLine(line);
    return host->GetInterpreter()->Execute(command);
  }
  int Selected() const { return std::as_const(*cell).Selection().GetSize(); }

  // Prepares, runs the command and its Undo; `keep` leaves the command's effect (no Undo).
  void Case(const char* op, const std::function<void()>& prepare, const std::string& line, bool undo = true) {
    // Preparation runs before the clock starts, so building the selection is not charged to the
    // command. An empty function is allowed, and Paste uses that.
    if (prepare) prepare();
    auto t = std::chrono::steady_clock::now();
    const int ok = Run(line);
    const double seconds = Seconds(t);
    // Read before the Undo, which may itself change the selection.
    const int selected = Selected();
    double undo_seconds = 0;
    // Takes back one undo step. With undo false the printed undo_seconds stays 0.000 and the
    // command's effect carries over into the next case.
    if (undo) {
      t = std::chrono::steady_clock::now();
      doc->Undo();
      undo_seconds = Seconds(t);
    }
    // The object count is taken here, after the Undo, so for Delete it shows the cell as restored
    // and not as the command left it.
    std::printf("op=%s n=%d seconds=%.3f undo_seconds=%.3f selected=%d peak_rss_kb=%ld%s\n", op, cell->CountObjects(),
                seconds, undo_seconds, selected, PeakRssKb(), ok ? "" : " FAILED");
    // Pushes each line out at once, so finished cases are still seen if a later one crashes while
    // output goes to a pipe.
    std::fflush(stdout);
  }
};

// 100,000 labels and 100,000 two-point paths beside the big cell's shapes, on the first layer.
void AddLabelsAndPaths(CCell* cell) {
  // Lays the pairs out in 100 rows of 1,000, growing downwards. For i = 1234 the column is 234 and
  // the row 1, giving x = 936000 and y = -204000.
  for (int i = 0; i < 100000; ++i) {
    const int32_t x = (i % 1000) * 4000, y = -200000 - (i / 1000) * 4000;
    auto* label = new CText();
    label->SetKind(kKindText);
    label->SetOrigin(Point{x, y});
    label->SetText("N");
    label->RecalcBox();
    cell->AddObject(label, 1);
    auto* path = new CPath();
    path->SetKind(kKindPath);
    path->SetWidth(200);
    // The centre line runs 1500 below its label and is 3000 long in a column pitch of 4000, so
    // neighbouring centre lines in a row stay 1000 apart.
    path->SetCentre({Point{x, y - 1500}, Point{x + 3000, y - 1500}});
    path->Rebuild();
    cell->AddObject(path, 1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2) {
    std::fprintf(stderr, "usage: edit_commands_bench [folder]\n");
    return 2;
  }
  // The process id in the default name keeps two runs at the same time out of each other's folder.
  const std::string folder = argc == 2 ? argv[1]
                                       : platform::JoinPath(std::filesystem::temp_directory_path().string(),
                                                            "edit_commands_bench." + std::to_string(::getpid()));
  BenchProject project;
  if (!WriteBenchProject(folder, &project)) {
    std::fprintf(stderr, "edit_commands_bench: cannot write the bench project into '%s'\n", folder.c_str());
    return 1;
  }
  // Stays in force until main returns and lets only error messages through. The text is a view
  // without a promised terminator, hence fwrite with its size.
  platform::ScopedLogReceiver quiet([](int level, std::string_view text) {
    if (level == platform::kLogError) std::fwrite(text.data(), 1, text.size(), stderr);
  });
  CHeadlessHost host;
  host.SetValue("SDisableJournaling", "1");
  host.SetValue("SUndoHistory", "20");
  if (!host.OpenProject(project.project) || !host.OpenCell(project.cell_name)) return 1;
  // The members are filled in declaration order. The document and its edit cell are fetched only
  // once OpenCell has succeeded.
  Bench b{&host, host.Document(), host.Document()->GetEditCell()};
  AddLabelsAndPaths(b.cell);
  const Rect box = b.cell->GetBox();
  // Turns database units into the command's decimal text at 0.001 a unit: 5000 becomes "5.000000".
  auto um = [](int64_t v) { return std::to_string(double(v) * 0.001); };
  // The window spans the lower left quarter of the box, from its corner to its middle. The sums
  // are widened to 64 bits first, since two coordinates near 2,000,000,000 would overflow 32 bits.
  const std::string quarter = "SelectWindow " + um(box.left) + "," + um(box.bottom) + " " +
                              um((int64_t(box.left) + box.right) / 2) + "," + um((int64_t(box.bottom) + box.top) / 2);
  auto deselect = [&] { b.doc->DeselectAllObjects(0); };
  auto all = [&] { b.Run("SelectAll"); };
  // Clears first, so that whatever the previous case left selected cannot mix into the labels.
  auto labels = [&] { deselect(); b.Run("EnhancedSelect label"); };
  auto paths = [&] { deselect(); b.Run("EnhancedSelect path"); };

  b.Case("SelectAll", deselect, "SelectAll");
  b.Case("DeselectAll", all, "DeselectAll");
  b.Case("ReverseSelect", deselect, "ReverseSelect");
  // The setting outlasts the case, so it is put back to 0 before the next one. Both window cases
  // use the same rectangle and differ only in this value.
  host.SetValue("SIncludeAll", "1");
  b.Case("SelectWindow_includeall", deselect, quarter);
  host.SetValue("SIncludeAll", "0");
  b.Case("SelectWindow_touching", deselect, quarter);
  b.Case("EnhancedSelect_width1", deselect, "EnhancedSelect rectangle width 1");
  // Starts from object 0 alone, which gives the command a selection to work from.
  b.Case("SelectSameObject", [&] { deselect(); b.doc->SelectId(0); }, "SelectSameObject");
  b.Case("MoveLabels", labels, "Move 1,1");
  b.Case("MoveToXLabels", labels, "MoveToX 0");
  b.Case("FitOnGrid", all, "FitOnGrid");
  b.Case("AttributesDatatype", all, "at $$ 3 $$ $$ $$ $$ $$ $$ $$ $$ $$ $$ $$ $$ $$ $$ $$ $$ 0");
  b.Case("Delete", all, "Delete");
  b.Case("FlattenPath", paths, "FlattenPath");
  // Copy 100,000 labels and paste them at a point: the paste is undone, the copy changes nothing.
  b.Case("Copy", labels, "CopyClipboard", false);
  // Relies on the clipboard filled by the Copy case just before, so the two must stay in this
  // order.
  b.Case("Paste", nullptr, "PasteClipboard 5000,5000");
  // With an error code passed in, a failed removal does not throw. Only the default folder is
  // removed; one named by the caller is kept.
  std::error_code ignored;
  if (argc < 2) std::filesystem::remove_all(folder, ignored);
  return 0;
}
