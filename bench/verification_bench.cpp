// verification_bench: the editor's side of a large check result. For 10^5 and 10^6 errors over the bench
// project's big cell (each error two open two-point lists and one of 20 messages) it writes DRC_bin.1 and
// times, in the editor's main frame offscreen:
//   read     the reader over the file (the questions at each tenfold count answered Yes)
//   filter   the filter file applied with 5 message types disabled
//   list     the Verification Errors list filled (rows made on demand)
//   step     NextError x 1000 (each centres the view)
//   repaint  a window of about 1,000 objects painted with every error shown, against the same window
//            without errors (the overhead is the difference)
// One line per step: case=... errors=... seconds=... peak_rss_kb=...; the list's own bytes per error
// follow. When klayout is installed, bench/kl_rdb_load.py writes the same errors as a .lyrdb and times
// pya.ReportDatabase().load in the same run.
//
// Usage: verification_bench [folder]   (a fresh temporary folder without one, removed at the end)

#include <sys/resource.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/bench_project.h"
#include "editor/database/cell.h"
#include "editor/document/cell_doc.h"
#include "editor/document/verification_errors.h"
#include "editor/frame/app/kelvor_app.h"
#include "editor/frame/app/main_frame.h"
#include "editor/frame/view/cell_view.h"
#include "editor/verification/results/error_filter.h"
#include "editor/verification/results/result_reader.h"
#include "editor/verification/verification_marks.h"
#include "formats/verification_error_file.h"
#include "platform/base/atomic_write.h"
#include "platform/base/files.h"
#include "platform/base/process.h"
#include "platform/base/profile.h"
#include "platform/ui/app_start.h"
#include "platform/ui/striped_list.h"

namespace {

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

long PeakRssKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

std::string Message(int i) {
  char text[64];
  std::snprintf(text, sizeof text, "Rule %02d: metal%d spacing < %d.%03d um", i, i % 4 + 1, i / 5, (i * 37) % 1000);
  return text;
}

// The errors over the box, in a scattered but repeatable order; also the .lyrdb the peer loads.
bool WriteErrors(const std::string& path, const std::string& lyrdb, const Rect& box, int n) {
  platform::CAtomicFile file;
  if (!file.Open(path)) return false;
  formats::CAtomicFileSink sink(&file);
  std::string rdb = lyrdb.empty() ? "" : "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<report-database>\n<categories>\n";
  if (!lyrdb.empty()) {
    for (int m = 0; m < 20; ++m) {
      std::string text = Message(m);
      for (size_t at; (at = text.find('<')) != std::string::npos;) text.replace(at, 1, "&lt;");
      rdb += " <category><name>c" + std::to_string(m) + "</name><description>" + text + "</description></category>\n";
    }
    rdb += "</categories>\n<cells><cell><name>big</name></cell></cells>\n<items>\n";
  }
  {
    formats::CBigEndianOutput out(&sink);
    formats::verification::CVerificationErrorWriter w(&out);
    w.BeginFile();
    const int64_t width = int64_t(box.right) - box.left - 2000, height = int64_t(box.top) - box.bottom - 2000;
    uint64_t seed = 12345;
    for (int i = 0; i < n; ++i) {
      seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
      const int32_t x = int32_t(box.left + int64_t((seed >> 20) % uint64_t(width)));
      const int32_t y = int32_t(box.bottom + int64_t((seed >> 40) % uint64_t(height)));
      w.BeginError();
      w.Edge(x, y, x + 500, y);
      w.Edge(x, y + 300, x + 500, y + 300);
      w.Text(x, y, Message(i % 20));
      w.EndError();
      if (!lyrdb.empty()) {
        char item[256];
        std::snprintf(item, sizeof item,
                      " <item><category>c%d</category><cell>big</cell><values><value>edge-pair: (%.3f,%.3f;%.3f,%.3f)/"
                      "(%.3f,%.3f;%.3f,%.3f)</value></values></item>\n",
                      i % 20, x / 1000.0, y / 1000.0, (x + 500) / 1000.0, y / 1000.0, x / 1000.0, (y + 300) / 1000.0,
                      (x + 500) / 1000.0, (y + 300) / 1000.0);
        rdb += item;
      }
    }
    w.EndFile();
  }
  if (!file.Commit()) return false;
  if (!lyrdb.empty()) {
    rdb += "</items>\n</report-database>\n";
    return platform::WriteWholeFile(lyrdb, rdb);
  }
  return true;
}

void Line(const char* step, int n, double seconds) {
  std::printf("case=%s errors=%d seconds=%.4f peak_rss_kb=%ld\n", step, n, seconds, PeakRssKb());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  std::string folder;
  std::string pattern = (std::filesystem::temp_directory_path() / "verification_bench_XXXXXX").string();
  const char* temp = mkdtemp(pattern.data());
  if (!temp) return 1;
  // The temporary folder (profile, and the project when no folder is given) goes on every way out,
  // after the frame and the application, declared below it, are gone.
  struct RemoveOnExit {
    std::string path;
    ~RemoveOnExit() {
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
  } remove_temp{temp};
  folder = argc > 1 ? argv[1] : std::string(temp);
  setenv(platform::kProfileDirEnv, temp, 1);
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  int qt_argc = 1;
  auto app = platform::ui::StartApplication(qt_argc, argv, "verification_bench");

  BenchProject bench;
  if (!WriteBenchProject(folder + "/big", &bench)) {
    std::fprintf(stderr, "verification_bench: cannot write the bench project\n");
    return 1;
  }
  InstallVerificationMarks();
  CKelvorApp kelvor;
  CMainFrame* frame = kelvor.Start({});
  if (!frame->RunWord("OpenProject", {bench.project}) || !frame->RunWord("OpenCell", {bench.cell_name})) {
    std::fprintf(stderr, "verification_bench: the bench project cannot be opened\n");
    return 1;
  }
  CCellView* view = frame->ActiveCellView();
  CCellDoc* doc = view->Document();
  CCell* cell = doc->GetTopCell();
  view->OnSize(0, 1600, 1000);
  const Rect box = cell->GetBox();
  const std::string cell_folder = cell->GetFolderPath();
  const std::string filter = ErrorFilterFilePath(frame->GetProject());
  const bool klayout = platform::FileExists("/usr/bin/klayout");
  for (int n : {100000, 1000000}) {
    const std::string lyrdb = klayout ? folder + "/errors_" + std::to_string(n) + ".lyrdb" : "";
    if (!WriteErrors(cell_folder + "/" + formats::verification::kDrcErrorFileName, lyrdb, box, n)) {
      std::fprintf(stderr, "verification_bench: cannot write the error file\n");
      return 1;
    }
    doc->SetErrorList(nullptr);
    ResultReader reader;
    auto t = Clock::now();
    std::unique_ptr<CErrorList> list = reader.ReadDrcBinResult(cell_folder, "*");
    const double read = Seconds(t);
    if (!list || int(list->Size()) != n) {
      std::fprintf(stderr, "verification_bench: the read gave %zu errors\n", list ? list->Size() : size_t(0));
      return 1;
    }
    Line("read", n, read);
    std::vector<ErrorFilterRow> rows = ErrorFilterRows(*list);
    for (size_t i = 0; i < rows.size(); ++i) rows[i].checked = i < 5;
    WriteFilterFile(filter, 0, rows);
    t = Clock::now();
    const int filtered = ApplyFilterFile(filter, 0, list.get());
    Line("filter", n, Seconds(t));
    if (filtered != 5) std::fprintf(stderr, "verification_bench: %d types filtered\n", filtered);
    // The dialog's list: the rows of the enabled errors, made on demand.
    platform::ui::CStripedListCtrl list_view;
    list_view.resize(400, 600);
    t = Clock::now();
    std::vector<uint32_t> shown_rows;
    shown_rows.reserve(list->Size());
    for (uint32_t i = 0; i < list->Size(); ++i)
      if ((*list)[i].enabled) shown_rows.push_back(i);
    const CErrorList* errors = list.get();
    list_view.SetRows(int(shown_rows.size()) + 1, [&](int row, int column) -> std::string {
      if (row == 0) return column == 0 ? "-" : "status";
      const ErrorRecord& r = (*errors)[shown_rows[size_t(row - 1)]];
      return column == 0 ? std::to_string(r.number) : errors->MessageText(r);
    });
    list_view.show();
    QApplication::processEvents();
    (void)list_view.grab();
    Line("list", n, Seconds(t));
    const double per_error = double(list->MemoryBytes()) / n;
    doc->SetErrorList(std::move(list));
    t = Clock::now();
    for (int i = 0; i < 1000; ++i) doc->NextError();
    Line("step", n, Seconds(t));
    doc->ShowAllErrors();
    // A window of about 1,000 objects of the big cell.
    const int64_t cw = int64_t(box.right) - box.left, ch = int64_t(box.top) - box.bottom;
    Rect window{int32_t(box.left + cw / 2), int32_t(box.bottom + ch / 2), int32_t(box.left + cw / 2 + cw / 33),
                int32_t(box.bottom + ch / 2 + ch / 33)};
    view->SetViewArea(window);
    auto repaint = [&]() {
      double best = 1e9;
      for (int round = 0; round < 5; ++round) {
        view->Redraw(false);
        const auto tp = Clock::now();
        view->Paint({0, 0, 1600, 1000});
        best = std::min(best, Seconds(tp));
      }
      return best;
    };
    const double with_errors = repaint();
    std::unique_ptr<CErrorList> kept;
    doc->SetErrorList(nullptr);
    const double without = repaint();
    Line("repaint_with_errors", n, with_errors);
    Line("repaint_without_errors", n, without);
    std::printf("case=repaint_overhead errors=%d seconds=%.4f\n", n, with_errors - without);
    std::printf("case=memory errors=%d bytes_per_error=%.1f\n", n, per_error);
    if (klayout) {
      std::string out;
      const std::string script = std::string(KL_RDB_SCRIPT);
      platform::StartOptions options;
      options.output_file = folder + "/kl.out";
      options.environment = {{"QT_QPA_PLATFORM", std::string("offscreen")}, {"KL_RDB_FILE", lyrdb}};
      platform::RunProcess("/usr/bin/klayout", {"-b", "-r", script}, options);
      platform::ReadWholeFile(options.output_file, &out);
      std::printf("%s", out.c_str());
    }
    std::fflush(stdout);
  }
  frame->RunWord("CloseProject");
  frame->close();
  return 0;
}
