// demo_verification: verification results in the editor's own main frame without a display.
//   demo_verification drc PROJECT CELL OUT              runs "Drc" on the cell and waits for its load
//                                                       (600 s at most)
//   demo_verification load drc|erc|lvs PROJECT CELL OUT runs "LoadResDRC", "LoadResERC" or "LoadResLVS"
//   demo_verification xsection PROJECT CELL DEFINITION h|v POSITION OUT
//                                                       runs "csv", loads DEFINITION through Browse, cuts at
//                                                       POSITION um and presses Display; writes
//                                                       page_N.png for every page and section.txt (each
//                                                       step's profile, regions and openings and the
//                                                       visible loops of the last page, database units)
//   demo_verification marknet PROJECT CELL X,Y OUT       runs MarkNetFind from the smallest object under
//                                                       (X, Y) um: marknet.txt, marknet.png
//   demo_verification netnav PROJECT CELL PATTERN OUT   the Net Navigator's Find of PATTERN, every row
//                                                       checked, View: netnav.txt ("id<TAB>name<TAB>
//                                                       schematic" a row), netnav.png
//   demo_verification netlist PROJECT CELL OUT          the Netlist Viewer's "Display all": netlist.txt
//                                                       (a row's columns separated by tabs)
//   demo_verification rtdrc PROJECT CELL RULES OUT [EDITS] [--save]
//                                                       compiles RULES for the real-time check, runs it on
//                                                       the cell window, checks the whole cell, then runs
//                                                       each line of EDITS ("Rectangle LAYER x1,y1 x2,y2",
//                                                       "SelectId N", "Move dx,dy", "Delete"; micrometres),
//                                                       waiting for each result; --save saves the cell.
//                                                       It writes rt_errors.txt ("message<TAB>x1,y1,x2,y2;..."
//                                                       a line) and rt_view.png, and ends with "real-time: N
//                                                       errors after M edits; latency p50 X ms p95 Y ms".
// The project's folder is copied to OUT/project first, and the editor runs with a private profile, so
// neither the project nor the user's settings change. Both write into OUT:
//   errors.txt   one error a line: "number<TAB>message<TAB>left,bottom,right,top"
//   view.png     the view's back buffer with the errors drawn
//   dialog.png   the Verification Errors dialog
//   steps.txt    the view area after each of three NextError and one PreviousError
// The command window's lines and the texts of message boxes (answered with their default button) go to
// standard output, which ends with "loaded N errors of KIND for CELL". Exit status 0 when the errors were
// loaded, 1 when the run or the load was refused, failed or unreadable, 2 for a bad command line.

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QTextEdit>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <set>
#include <string>
#include <filesystem>
#include <thread>

#include "demo/demo_project.h"
#include "editor/database/cell.h"
#include "editor/document/cell_doc.h"
#include "editor/document/doc_rt_errors.h"
#include "editor/document/verification_errors.h"
#include "editor/frame/dialogs/rt_drc_runner.h"
#include "editor/technology/tech_file.h"
#include "editor/frame/app/cell_frame.h"
#include "editor/frame/app/cell_view_widget.h"
#include "editor/frame/app/kelvor_app.h"
#include "editor/frame/app/main_frame.h"
#include "editor/frame/view/cell_view.h"
#include "editor/tools/frame_tools.h"
#include "editor/tools/tool_factory.h"
#include "editor/verification/mark_net_dlg.h"
#include "editor/verification/net_navigator_dlg.h"
#include "editor/verification/netlist_viewer_dlg.h"
#include "editor/verification/verification_errors_dlg.h"
#include "editor/verification/xsection_dlg.h"
#include "editor/verification/xsection_view_dlg.h"
#include "platform/base/files.h"
#include "platform/base/log.h"
#include "platform/base/profile.h"
#include "platform/base/prompts.h"
#include "platform/base/text.h"
#include "platform/ui/app_start.h"
#include "platform/ui/command_output.h"
#include "platform/ui/command_pane.h"

namespace {

// Message boxes answered with their default button, their texts printed.
class CDefaultAnswers : public platform::PromptHandler {
 public:
  int MessageBox(const std::string& text, const std::string&, platform::MessageIcon,
                 platform::MessageButtons buttons) override {
    std::printf("MessageBox>  %s\n", text.c_str());
    switch (buttons) {
      case platform::MessageButtons::kYesNo:
      case platform::MessageButtons::kYesNoCancel:
      case platform::MessageButtons::kYesYesAllNoNoAllCancel: return platform::IDYES;
      case platform::MessageButtons::kYesNoDefaultNo: return platform::IDNO;
      default: return platform::IDOK;
    }
  }
  std::optional<std::string> ChooseFile(const platform::FileDialogRequest&, int*) override {
    std::optional<std::string> file = std::move(next_file);
    next_file.reset();
    return file;
  }
  std::optional<std::string> next_file;
  std::optional<std::string> ChooseFolder(const std::string&, const std::string&) override { return std::nullopt; }
  std::optional<uint32_t> ChooseColor(uint32_t) override { return std::nullopt; }
  int AskSaveCell(const std::string&) override { return platform::kSaveNo; }
  void SetWaitCursor(bool) override {}
};

int Usage() {
  std::fprintf(stderr,
               "usage: demo_verification drc PROJECT CELL OUT\n"
               "       demo_verification load drc|erc|lvs PROJECT CELL OUT\n"
               "       demo_verification marknet PROJECT CELL X,Y OUT\n"
               "       demo_verification netnav PROJECT CELL PATTERN OUT\n"
               "       demo_verification netlist PROJECT CELL OUT\n"
               "       demo_verification xsection PROJECT CELL DEFINITION h|v POSITION OUT\n"
               "       demo_verification rtdrc PROJECT CELL RULES OUT [EDITS] [--save]\n");
  return 2;
}

std::string AreaText(const Rect& r) {
  return std::to_string(r.left) + "," + std::to_string(r.bottom) + "," + std::to_string(r.right) + "," +
         std::to_string(r.top);
}

// MarkNetFind from the smallest object of the edit cell under (x, y) um on a layer the connection rules
// name: OUT/marknet.txt (one traced shape a line: layer name, a tab, "x,y;x,y;..." in database units),
// OUT/marknet.png and the line "mark net: N shapes, box l,b,r,t". 0 when a net was marked.
int MarkNet(CMainFrame* frame, CCellView* view, const std::string& point, const std::string& out) {
  CCellDoc* doc = view->Document();
  CCell* cell = doc->GetEditCell();
  double x = 0, y = 0;
  if (!cell || std::sscanf(point.c_str(), "%lf,%lf", &x, &y) != 2) return 1;
  frame->RunWord("MarkNet");
  CMarkNetDlg* dialog = CMarkNetDlg::OpenFor(doc);
  if (!dialog) return 1;
  const Point at{int32_t(std::lround(x * 1000)), int32_t(std::lround(y * 1000))};
  CObj* best = nullptr;
  int64_t best_area = 0;
  for (int i = 0; i < cell->GetObjectSlots(); ++i) {
    CObj* o = cell->GetObjectAt(i);
    if (!o || !(o->GetKind() & (kKindBox | kKindBoundary | kKindPath))) continue;
    const Rect& b = o->GetBox();
    if (at.x < b.left || at.x > b.right || at.y < b.bottom || at.y > b.top) continue;
    const std::string layer = frame->LayerPane().LayerName(o->GetLayer());
    if (dialog->Tracer()->FindRuleByAnyLayer(layer) < 0) continue;
    const int64_t area = (int64_t(b.right) - b.left) * (int64_t(b.top) - b.bottom);
    if (!best || area < best_area) best = o, best_area = area;
  }
  if (!best) {
    std::printf("mark net: no object under %s on a layer of the rules\n", point.c_str());
    return 1;
  }
  doc->DeselectAllObjects(0);
  cell->SetObjectSelected(best, 1, nullptr);
  frame->RunWord("MarkNetFind");
  const NetRecord* net = dialog->MarkedNet();
  if (!net) return 1;
  std::string lines;
  const NetTracer& tracer = *dialog->Tracer();
  for (size_t i = 0; i < tracer.ShapeCount(); ++i) {
    const MarkedShape& s = tracer.Shapes()[i];
    lines += frame->LayerPane().LayerName(tracer.LayerOfShape(i)) + "\t";
    const std::vector<Point> pts = s.polygon ? s.points
                                             : std::vector<Point>{{s.box.left, s.box.bottom}, {s.box.right, s.box.bottom},
                                                                  {s.box.right, s.box.top}, {s.box.left, s.box.top}};
    for (size_t k = 0; k < pts.size(); ++k)
      lines += (k ? ";" : "") + std::to_string(pts[k].x) + "," + std::to_string(pts[k].y);
    lines += "\n";
  }
  platform::WriteWholeFile(out + "/marknet.txt", lines);
  view->Redraw(false);
  view->Paint({0, 0, 1000, 800});
  if (CCellFrame* f = frame->ActiveCellFrame(); f && f->ViewWidget() && f->ViewWidget()->BackBufferImage())
    f->ViewWidget()->BackBufferImage()->save(QString::fromStdString(out + "/marknet.png"));
  std::printf("mark net: %zu shapes, box %s\n", tracer.ShapeCount(), AreaText(net->box).c_str());
  return 0;
}

void SaveView(CMainFrame* frame, CCellView* view, const std::string& path) {
  view->Redraw(false);
  view->Paint({0, 0, 1000, 800});
  if (CCellFrame* f = frame->ActiveCellFrame(); f && f->ViewWidget() && f->ViewWidget()->BackBufferImage())
    f->ViewWidget()->BackBufferImage()->save(QString::fromStdString(path));
}

// The Net Navigator's Find of `pattern`, Select All and View: OUT/netnav.txt (one row a line: the net
// id, its name and its schematic name, tab-separated), OUT/netnav.png and "net navigator: N nets, box
// l,b,r,t". 0 when nets were drawn.
int NetNavigator(CMainFrame* frame, CCellView* view, const std::string& pattern, const std::string& out) {
  CCellDoc* doc = view->Document();
  frame->RunWord("NetNavigator");
  CNetNavigatorDlg* dialog = CNetNavigatorDlg::OpenFor(doc);
  if (!dialog) return 1;
  dialog->SetSearchText(pattern);
  dialog->Find();
  dialog->PressButton(CNetNavigatorDlg::kIdSelectAll);
  dialog->View();
  std::string rows;
  for (const NavigatorRow& r : dialog->Model().Rows()) rows += r.id + "\t" + r.name + "\t" + r.schematic + "\n";
  platform::WriteWholeFile(out + "/netnav.txt", rows);
  SaveView(frame, view, out + "/netnav.png");
  std::printf("net navigator: %zu nets, box %s\n", dialog->Model().Rows().size(),
              AreaText(dialog->GetHighlightBox()).c_str());
  const bool drawn = !dialog->Drawn().empty();
  dialog->CloseDialog();
  return drawn ? 0 : 1;
}

// The Netlist Viewer's "Display all": OUT/netlist.txt (one device a line, its columns tab-separated) and
// "netlist viewer: N devices". 0 when devices were listed.
int NetlistViewer(CMainFrame* frame, CCellView* view, const std::string& out) {
  CCellDoc* doc = view->Document();
  frame->RunWord("NetlistViewer");
  CNetlistViewerDlg* dialog = CNetlistViewerDlg::OpenFor(doc);
  if (!dialog) return 1;
  dialog->Options().display_all = true;
  dialog->UpdateData(false);  // the check box shows the option, so Find's read of the controls keeps it
  dialog->Find();
  std::string rows;
  const std::vector<size_t> found = dialog->Model().FoundDevices();
  for (size_t device : found) {
    const std::vector<std::string> row = dialog->Model().RowTexts(device);
    for (size_t k = 0; k < row.size(); ++k) rows += (k ? "\t" : "") + row[k];
    rows += "\n";
  }
  platform::WriteWholeFile(out + "/netlist.txt", rows);
  std::printf("netlist viewer: %zu devices\n", found.size());
  dialog->CloseDialog();
  return found.empty() ? 1 : 0;
}

std::string PointsText(const std::vector<Point>& pts) {
  std::string s;
  for (const Point& p : pts) s += (s.empty() ? "" : ";") + std::to_string(p.x) + "," + std::to_string(p.y);
  return s;
}

// The section of `view` through the generator, as a user would get it; 0 when it was shown.
int RunCrossSection(CCellView* view, CDefaultAnswers& answers, const std::string& definition, bool horizontal,
                    double position, const std::string& out, CMainFrame* frame) {
  if (!frame->RunWord("csv")) return 1;
  CCrossSectionDlg* dlg = CCrossSectionDlg::Find(view);
  if (!dlg) return 1;
  answers.next_file = definition;
  dlg->PressButton(CCrossSectionDlg::kBrowse);
  dlg->HoverAt(horizontal ? CCrossSectionDlg::kHEdit : CCrossSectionDlg::kVEdit);
  if (horizontal)
    dlg->SetH(position);
  else
    dlg->SetV(position);
  int pages = 0;
  size_t loops = 0;
  platform::ui::CDialog::ScopedModalHook hook([&](platform::ui::CDialog& d) {
    auto* v = dynamic_cast<CCrossSectionViewDlg*>(&d);
    if (!v) return;
    pages = v->Pages();
    std::string text;
    const ProcessStepList& steps = dlg->Definition().Steps();
    for (const auto& s : steps) {
      text += "step " + std::to_string(s->number) + " " + ProcessOperationWord(s->operation) + " " + s->layer + "\n";
      text += "  profile " + PointsText(s->profile) + "\n";
      for (const BuiltObject& r : s->regions)
        text += "  region " + (r.kind == kOutlineRectangle ? PointsText({{r.box.left, r.box.bottom}, {r.box.right, r.box.top}})
                                                           : PointsText(r.points)) + "\n";
      std::string openings;
      for (double o : s->openings) openings += (openings.empty() ? "" : ";") + platform::StrFormat("%.4f", o);
      text += "  openings " + openings + "\n";
    }
    for (int page = 1; page <= pages; ++page) {
      v->GoTo(page, 1);
      const QImage picture = v->Picture(false, false);
      picture.save(QString::fromStdString(out + "/page_" + std::to_string(page) + ".png"));
      std::set<QRgb> colours;
      for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) colours.insert(picture.pixel(x, y) & 0xFFFFFF);
      std::printf("page %d: %zu colours\n", page, colours.size());
    }
    const auto& last = v->PageLoops();
    for (size_t i = 0; i < last.size(); ++i)
      for (const std::vector<Point>& loop : last[i]) {
        text += "visible " + std::to_string(i + 1) + " " + PointsText(loop) + "\n";
        ++loops;
      }
    platform::WriteWholeFile(out + "/section.txt", text);
    v->EndDialog(platform::IDOK);
  });
  dlg->Display();
  std::printf("cross-section: %d steps, %zu regions on the last page\n", pages, loops);
  return pages > 0 ? 0 : 1;
}

// Micrometres to database units, rounded half away from zero; false for anything but a number.
bool Units(const std::string& text, int32_t* out) {
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (end == text.c_str() || *end != '\0' || !std::isfinite(v) || std::fabs(v) > 1e6) return false;
  *out = int32_t(std::lround(v * 1000.0));
  return true;
}

bool Pair(const std::string& text, int32_t* x, int32_t* y) {
  const size_t comma = text.find(',');
  return comma != std::string::npos && Units(text.substr(0, comma), x) && Units(text.substr(comma + 1), y);
}

// Runs the event loop until no edit waits and no job is out (60 s at most).
bool Settle(CMainFrame* frame) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < end) {
    QApplication::processEvents();
    CRtDrcRunner* runner = frame->RtDrcRunner();
    if (!runner || (!runner->Busy() && runner->ViewsWithAreas().empty())) return true;
  }
  return false;
}

int RunRealTime(CMainFrame* frame, CCellView* view, const std::string& rules, const std::string& out,
                const std::string& edits, bool save) {
  CCellDoc* doc = view->Document();
  frame->Commands().Execute(kCmdRuleFileLoad);
  CRtDrcRunner* runner = frame->RtDrcRunner();
  if (!runner || !runner->Compiler()) return 1;
  std::vector<std::string> layers;
  if (const CTechFile* tech = frame->Tech())
    for (int i = 0; i < tech->GetLayerCount(); ++i)
      if (const LayerDef* l = tech->Layer(i)) layers.push_back(l->name);
  runner->Compiler()->ResetSymbols(layers);
  runner->Compiler()->ResetLineNumber();
  if (!runner->Compiler()->Compile(rules, [](const std::string& line) { std::printf("%s\n", line.c_str()); })) return 1;
  frame->ShowRtDrcDialog();
  runner->SetState(CRtDrcRunner::kRunning);
  if (!runner->Start()) return 1;
  doc->QueueRtDrcArea(doc->GetEditCell()->GetBox());
  if (!Settle(frame)) return 1;
  std::vector<double> latencies;
  int count = 0;
  if (!edits.empty()) {
    std::string text;
    if (!platform::ReadWholeFile(edits, &text)) {
      std::fprintf(stderr, "demo_verification: cannot read %s\n", edits.c_str());
      return 1;
    }
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
      ++number;
      std::istringstream words(line);
      std::string word, a, b, c;
      words >> word >> a >> b >> c;
      if (word.empty() || word[0] == ';') continue;
      const auto start = std::chrono::steady_clock::now();
      bool done = false;
      int32_t x1, y1, x2, y2;
      if (word == "Rectangle" && Pair(b, &x1, &y1) && Pair(c, &x2, &y2)) {
        const auto it = std::find_if(layers.begin(), layers.end(), [&](const std::string& n) {
          return platform::EqualsNoCase(n, a);
        });
        done = it != layers.end() && doc->Rectangle(int(it - layers.begin()), {x1, y1}, {x2, y2});
      } else if (word == "SelectId" && !a.empty()) {
        CCell* cell = doc->GetEditCell();
        const int id = std::atoi(a.c_str());
        CObj* o = id >= 0 && id < cell->GetObjectSlots() ? cell->GetObjectAt(id) : nullptr;
        done = o && cell->SetObjectSelected(o, 1, nullptr);
      } else if (word == "Move" && Pair(a, &x1, &y1)) {
        done = doc->Move(x1, y1, 1) == 1;
      } else if (word == "Delete") {
        done = doc->Delete() == 1;
      }
      if (!done) {
        std::fprintf(stderr, "demo_verification: %s:%d: not done: %s\n", edits.c_str(), number, line.c_str());
        continue;
      }
      ++count;
      if (!Settle(frame)) return 1;
      view->Paint({0, 0, 1000, 800});
      latencies.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
  }
  const RtDrcErrorList* list = GetRealTimeDrcErrors(doc);
  std::string rows;
  if (list)
    for (const RtDrcError& e : *list) {
      rows += e.has_message ? e.message.text : std::string();
      rows += "\t";
      for (size_t i = 0; i < e.segments.size(); ++i)
        rows += (i ? ";" : "") + std::to_string(e.segments[i].a.x) + "," + std::to_string(e.segments[i].a.y) + "," +
                std::to_string(e.segments[i].b.x) + "," + std::to_string(e.segments[i].b.y);
      rows += "\n";
    }
  platform::WriteWholeFile(out + "/rt_errors.txt", rows);
  view->Redraw(false);
  view->Paint({0, 0, 1000, 800});
  if (CCellFrame* f = frame->ActiveCellFrame(); f && f->ViewWidget() && f->ViewWidget()->BackBufferImage())
    f->ViewWidget()->BackBufferImage()->save(QString::fromStdString(out + "/rt_view.png"));
  if (save) frame->RunWord("SaveCell");
  std::sort(latencies.begin(), latencies.end());
  auto at = [&](double q) { return latencies.empty() ? 0.0 : latencies[size_t(q * double(latencies.size() - 1))]; };
  std::printf("real-time: %d errors after %d edits; latency p50 %.1f ms p95 %.1f ms\n", list ? int(list->size()) : 0,
              count, at(0.5), at(0.95));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string mode = argv[1];
  std::string kind, project, cell, out, rules, edits;
  bool save = false;
  if (mode == "rtdrc" && argc >= 6 && argc <= 8) {
    kind = "rtdrc", project = argv[2], cell = argv[3], rules = argv[4], out = argv[5];
    for (int i = 6; i < argc; ++i) {
      if (std::string(argv[i]) == "--save")
        save = true;
      else if (edits.empty())
        edits = argv[i];
      else
        return Usage();
    }
  } else if (mode == "drc" && argc == 5) {
    kind = "drc", project = argv[2], cell = argv[3], out = argv[4];
  } else if (mode == "load" && argc == 6 && (std::string(argv[2]) == "drc" || std::string(argv[2]) == "erc" ||
                                             std::string(argv[2]) == "lvs")) {
    kind = argv[2], project = argv[3], cell = argv[4], out = argv[5];
  } else if ((mode == "marknet" || mode == "netnav") && argc == 6) {
    kind = mode, project = argv[2], cell = argv[3], out = argv[5];
  } else if (mode == "netlist" && argc == 5) {
    kind = mode, project = argv[2], cell = argv[3], out = argv[4];
  } else if (mode == "xsection" && argc == 8 && (std::string(argv[5]) == "h" || std::string(argv[5]) == "v")) {
    kind = "xsection", project = argv[2], cell = argv[3], out = argv[7];
  } else {
    return Usage();
  }
  const std::string project_copy = CopyDemoProject("demo_verification", project, out);
  if (project_copy.empty()) return 1;

  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  char pattern[] = "/tmp/demo_verification_XXXXXX";
  const char* profile = mkdtemp(pattern);
  if (profile) setenv(platform::kProfileDirEnv, profile, 1);
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  int qt_argc = 1;
  auto app = platform::ui::StartApplication(qt_argc, argv, kApplicationName);
  CDefaultAnswers answers;
  platform::PromptHandler* previous = platform::SetPromptHandler(&answers);
  int status = 1;
  {
    InstallMouseToolFactory();
    CKelvorApp kelvor;
    CMainFrame* frame = kelvor.Start({});
    auto tools = std::make_unique<CFrameTools>(*frame);
    CCellView* view = nullptr;
    if (frame->RunWord("OpenProject", {project_copy}) && frame->RunWord("OpenCell", {cell}))
      view = frame->ActiveCellView();
    CCellDoc* doc = view ? view->Document() : nullptr;
    bool loaded = false;
    if (doc && mode == "rtdrc") {
      view->OnSize(0, 1000, 800);
      frame->RunWord("ZoomFit");
      status = RunRealTime(frame, view, rules, out, edits, save);
      frame->FlushMessages();
      std::printf("%s", frame->CommandPane()->Output()->toPlainText().toStdString().c_str());
      tools.reset();
      kelvor.Shutdown();
      platform::SetPromptHandler(previous);
      if (profile) platform::RemoveFolderTree("/tmp", profile);
      return status;
    }
    if (doc && mode == "marknet") {
      view->OnSize(0, 1000, 800);
      frame->RunWord("ZoomFit");
      status = MarkNet(frame, view, argv[4], out);
      if (CMarkNetDlg* dialog = CMarkNetDlg::OpenFor(doc)) dialog->CloseDialog();
    } else if (doc && (mode == "netnav" || mode == "netlist")) {
      view->OnSize(0, 1000, 800);
      frame->RunWord("ZoomFit");
      status = mode == "netnav" ? NetNavigator(frame, view, argv[4], out) : NetlistViewer(frame, view, out);
    } else if (doc) {
      view->OnSize(0, 1000, 800);
      frame->RunWord("ZoomFit");
      if (mode == "xsection") {
        size_t used = 0;
        const double position = platform::ParseDoublePrefix(argv[6], &used).value_or(0.0);
        status = RunCrossSection(view, answers, std::filesystem::absolute(argv[4]).string(), std::string(argv[5]) == "h",
                                 position, out, frame);
        tools.reset();
        kelvor.Shutdown();
        platform::SetPromptHandler(previous);
        if (profile) platform::RemoveFolderTree("/tmp", profile);
        return status;
      }
      if (mode == "drc") {
        if (frame->RunWord("Drc")) {
          const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(600);
          while (std::chrono::steady_clock::now() < end && doc->GetLoadedErrorKind() == 0) {
            QApplication::processEvents();
            bool ended = false;
            for (const auto& [level, text] : frame->LastMessages())
              ended = ended || text.find("its results are not loaded") != std::string::npos;
            if (ended) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
          }
        }
      } else {
        const char* word = kind == "drc" ? "LoadResDRC" : kind == "erc" ? "LoadResERC" : "LoadResLVS";
        frame->RunWord(word, {cell});
      }
      QApplication::processEvents();
      loaded = doc->GetLoadedErrorKind() != 0 && doc->GetErrorList();
    }
    if (loaded) {
      const CErrorList& list = *doc->GetErrorList();
      std::string rows;
      for (const ErrorRecord& r : list.Records())
        rows += std::to_string(r.number) + "\t" + list.MessageText(r) + "\t" + AreaText(r.box) + "\n";
      platform::WriteWholeFile(out + "/errors.txt", rows);
      view->Redraw(false);
      view->Paint({0, 0, 1000, 800});
      if (CCellFrame* f = frame->ActiveCellFrame(); f && f->ViewWidget() && f->ViewWidget()->BackBufferImage())
        f->ViewWidget()->BackBufferImage()->save(QString::fromStdString(out + "/view.png"));
      if (CVerificationErrorsDlg* dialog = CVerificationErrorsDlg::ForDocument(doc); dialog && dialog->IsCreated())
        dialog->grab().save(QString::fromStdString(out + "/dialog.png"));
      std::string steps;
      for (const char* word : {"NextError", "NextError", "NextError", "PreviousError"}) {
        frame->RunWord(word);
        steps += std::string(word) + "\t" + AreaText(view->ViewArea()) + "\n";
      }
      platform::WriteWholeFile(out + "/steps.txt", steps);
      status = 0;
    }
    frame->FlushMessages();
    std::printf("%s", frame->CommandPane()->Output()->toPlainText().toStdString().c_str());
    if (mode != "marknet" && mode != "netnav" && mode != "netlist")
      std::printf("\nloaded %d errors of %s for %s\n", loaded ? int(doc->GetErrorList()->Size()) : 0, kind.c_str(),
                  cell.c_str());
    tools.reset();
    kelvor.Shutdown();
  }
  platform::SetPromptHandler(previous);
  if (profile) platform::RemoveFolderTree("/tmp", profile);
  return status;
}
