// find_bench: the find and selection dialogs in the real main window offscreen, on a bench project whose
// cell "big" holds 1,000,000 objects (800,000 boxes, 100,000 labels, 100,000 instances, interleaved)
// and whose project holds 100,000 further cells (one box each, placed by the instances in turn):
//   find_next_last    Find Next from the top to the last label of the object list (the only match)
//   show_all_labels   "findlabel * all": every label selected in one undo step, one redraw
//   es_fill           the Enhanced Select window's lists (100,000 label texts folded without case to
//                     50,000, 100,000 instances over 100,000 cell names)
// The times run from the call to its return (the lines run, the journal written, the view moved) without
// the repaint that follows. Each case runs five times and prints "case=NAME n=COUNT ms=MEDIAN". The table below is where further
// cases of the find, instance and layer dialogs go: a name, its count, and a run answering milliseconds.
// Usage: find_bench [CASE...]   (every case when none is named)

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/offscreen_bench.h"
#include "bench/bench_project.h"
#include "bench/timed_cases.h"
#include "editor/database/cell.h"
#include "editor/database/label.h"
#include "editor/dialogs/find/find_dlg.h"
#include "editor/dialogs/select/enhanced_select_dlg.h"
#include "editor/document/cell_doc.h"
#include "editor/frame/view/cell_view.h"
#include "editor/tools/testing/tool_harness.h"
#include "platform/base/install.h"
#include "platform/base/log.h"
#include "platform/base/profile.h"

namespace {

constexpr int kLabels = 100000;
constexpr int kInstances = 100000;
constexpr int kCells = 100000;

struct FindBench {
  CToolHarness& h;
  CCellDoc* Doc() const { return h.View().Document(); }
  CCell* Cell() const { return Doc()->GetEditCell(); }
  CFindDlg* Find() {
    h.Run("find", {}, false);
    return CFindDlg::Existing(Doc());
  }
};

struct BenchCase {
  const char* name;
  long count;
  std::function<double(FindBench&)> run;
};

std::vector<BenchCase> Cases() {
  return {
      {"find_next_last", 1000000,
       [](FindBench& b) {
         CFindDlg* find = b.Find();
         // The last label of the list as the cell was read; its text is the only one spelled so.
         int last = b.Cell()->GetObjectSlots() - 1;
         while (last >= 0 && !(b.Cell()->GetObjectAt(last) && b.Cell()->GetObjectAt(last)->GetKind() == kKindText)) --last;
         if (last < 0) return -1.0;
         const std::string text = static_cast<const CText*>(b.Cell()->GetObjectAt(last))->GetText();
         const double ms = bench::TimeMs([&] { find->SetFoundLabel(text, false); });
         b.h.Paint();
         if (find->Position() != last) {
           std::fprintf(stderr, "find_bench: find_next_last stopped at %d, not %d\n", find->Position(), last);
           return -1.0;
         }
         return ms;
       }},
      {"show_all_labels", kLabels,
       [](FindBench& b) {
         b.h.DeselectAll();
         const double ms = bench::TimeMs([&] { b.h.Run("findlabel", {"*", "all"}, false); });
         b.h.Paint();
         const int selected = std::as_const(*b.Cell()).Selection().GetSize();
         if (selected != kLabels) std::fprintf(stderr, "find_bench: show_all_labels selected %d\n", selected);
         return ms;
       }},
      {"es_fill", kLabels + kInstances,
       [](FindBench& b) {
         b.h.Run("EnhancedSelect", {}, false);
         CEnhancedSelectDlg* d = CEnhancedSelectDlg::Existing(b.Doc());
         if (!d) return -1.0;
         const double ms = bench::TimeMs([&] { d->FillLists(); });
         if (d->LabelNames().size() != size_t(kLabels / 2) || d->InstanceNames().size() != size_t(kCells))
           std::fprintf(stderr, "find_bench: es_fill listed %zu labels and %zu cells\n", d->LabelNames().size(),
                        d->InstanceNames().size());
         return ms;
       }},
  };
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const std::string root = StartOffscreenBench("find_bench");
  if (root.empty()) return 1;
  platform::CProfile(platform::ProfileRoot::kCurrentUser, platform::kEditorProfileKey).WriteInt("FindCell", "MatchCase", 1);

  BenchProjectShape shape;
  shape.boxes = 1000000 - kLabels - kInstances;
  shape.polygons = 0;
  shape.labels = kLabels;
  shape.instances = kInstances;
  shape.leaf_cells = kCells;
  BenchProject project;
  const double write_ms = bench::TimeMs([&] {
    if (!WriteBenchProject(std::string(root) + "/bench", shape, &project)) project.project.clear();
  });
  if (project.project.empty()) {
    std::fprintf(stderr, "find_bench: the bench project cannot be written\n");
    return 1;
  }
  std::printf("project of %d cells written in %.0f ms\n", kCells + 1, write_ms);
  int status = 0;
  {
    CToolHarness* opened = nullptr;
    const double open_ms = bench::TimeMs([&] { opened = new CToolHarness(project.project, project.cell_name, 1600, 1000); });
    std::unique_ptr<CToolHarness> owner(opened);
    CToolHarness& h = *owner;
    if (!h.IsOpen()) {
      std::fprintf(stderr, "find_bench: the bench cell cannot be opened\n");
      return 1;
    }
    std::printf("project and cell opened in the window in %.0f ms\n", open_ms);
    FindBench b{h};
    for (const BenchCase& c : Cases()) {
      bool wanted = argc < 2;
      for (int i = 1; i < argc; ++i) wanted = wanted || c.name == std::string(argv[i]);
      if (!wanted) continue;
      std::vector<double> ms;
      for (int i = 0; i < 5; ++i) ms.push_back(c.run(b));
      const double median = bench::Median(ms);
      if (median < 0) status = 1;
      std::printf("case=%s n=%ld ms=%.2f\n", c.name, c.count, median);
      std::fflush(stdout);
    }
  }
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
  return status;
}
