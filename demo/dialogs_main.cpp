// demo_dialogs PROJECT OUTDIR [NAME...]
// Pictures of the parameter dialogs in the editor's own main frame without a display. The project's
// folder is copied to OUTDIR/project and the editor runs with a private profile, so neither the project
// nor the user's settings change. For each dialog (all of them, or the NAMEs given) it opens the top
// cell, selects the row's objects, opens the dialog as its command does under a modal hook, sets the
// row's values, presses Preview where there is one and writes OUTDIR/NAME.png (the dialog) and
// OUTDIR/NAME_view.png (the cell window with the preview), then presses OK, which only hands the
// values back (the dialogs that would run their own line are cancelled). OUTDIR/index.txt lists each
// picture with the line OK would run. Exit status 0 when every picture was written, 1 for a missing
// project, an unknown name or a picture that could not be written.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "demo/demo_project.h"
#include "editor/commands/command_dialogs.h"
#include "editor/commands/command_host.h"
#include "editor/commands/view_output.h"
#include "editor/database/cell.h"
#include "editor/database/instance.h"
#include "editor/dialogs/parameter/corner_dlgs.h"
#include "editor/dialogs/parameter/path_width_dlg.h"
#include "editor/dialogs/parameter/repeat_dlg.h"
#include "editor/dialogs/parameter/size_dlg.h"
#include "editor/dialogs/parameter/set_repeat_dlg.h"
#include "editor/dialogs/parameter/size_message_dlgs.h"
#include "editor/dialogs/parameter/turn_dlgs.h"
#include "editor/dialogs/parameter/vertex_dlgs.h"
#include "editor/document/size_prompts.h"
#include "editor/frame/dialogs/create_bitmap_dlg.h"
#include "editor/tools/testing/tool_harness.h"
#include "platform/base/files.h"
#include "platform/base/profile.h"
#include "platform/ui/dialog.h"

namespace {

using platform::ui::CDialog;

void Type(CDialog& d, int id, const char* text) {
  if (auto* e = d.ItemAs<QLineEdit>(id)) {
    e->setText(text);
    emit e->textEdited(e->text());
  }
}

void Tick(CDialog& d, int id) {
  if (auto* b = d.ItemAs<QCheckBox>(id); b && !b->isChecked()) b->click();
}

struct Row {
  const char* name;
  std::vector<int> select;  // ids in the demo's top cell
  // Opens the dialog (the seam's call); fills `line` with what OK would run.
  std::function<void(std::string* line)> open;
  std::function<void(CDialog&)> fill;
  int preview;  // the Preview button's id, 0 for none
  // OK gives the values back without running anything (the dialogs that run their own line cancel).
  bool ok = true;
};

// The demo's top cell: 0 and 1 instances, 2 a rectangle, 3 a polygon, 4 a path, 5 a label, 6 an arc,
// 7 an ellipse.
std::vector<Row> Rows() {
  const auto seam = [](auto call) {
    return [call](std::string* line) { *line = call(CommandDialogs()); };
  };
  const auto word = [](const char* w) {
    return [w](std::string* line) {
      RunCommandWord(w);
      *line = std::string("Command>  ") + w;
    };
  };
  return {
      {"size", {2, 3}, seam([](CCommandDialogs& c) { SizeDialogValues v; c.Size(&v);
         return DialogEchoLine("Size", DialogArgs(v)); }),
       [](CDialog& d) { Type(d, CSizeDlg::kX, "1"); }, CSizeDlg::kPreview},
      {"size_message", {}, [](std::string* line) {
         AnswerSizePrompt(kSizePromptConvert);
         *line = "(the Size command's question)";
       }, [](CDialog&) {}, 0, false},
      {"rotate", {2, 3}, seam([](CCommandDialogs& c) { RotateDialogValues v; c.Rotate(&v);
         return DialogEchoLine("Rotate", DialogArgs(v)); }),
       [](CDialog& d) { Type(d, CRotateDlg::kAngle, "30"); }, CRotateDlg::kPreview},
      {"reflect", {2, 3}, seam([](CCommandDialogs& c) { ReflectDialogValues v; c.Reflect(&v);
         return DialogEchoLine("Reflect", DialogArgs(v)); }),
       [](CDialog& d) { d.PressButton(CReflectDlg::kY); }, CReflectDlg::kPreview},
      {"corner", {2, 3}, seam([](CCommandDialogs& c) { CornerDialogValues v; c.Corner(&v);
         return DialogEchoLine("Corner", DialogArgs(v)); }),
       [](CDialog& d) {
         d.ItemAs<QComboBox>(CCornerDlg::kRelation1)->setCurrentIndex(1);
         d.ItemAs<QComboBox>(CCornerDlg::kRelation2)->setCurrentIndex(1);
         Type(d, CCornerDlg::kSize, "1");
       }, CCornerDlg::kPreview},
      {"octbias", {2, 3}, seam([](CCommandDialogs& c) { OctbiasDialogValues v; c.Octbias(&v);
         return DialogEchoLine("Octbias", DialogArgs(v)); }),
       [](CDialog& d) { Type(d, COctbiasDlg::kRadius, "2"); }, COctbiasDlg::kPreview},
      {"remove_vertices", {3}, seam([](CCommandDialogs& c) { c.RemoveVertices();
         return DialogEchoLine("RemoveUnnecessaryVertices", {"1", "redundant"}); }),
       [](CDialog& d) {
         Tick(d, CRemoveVerticesDlg::kEdge);
         Tick(d, CRemoveVerticesDlg::kRedundant);
         Type(d, CRemoveVerticesDlg::kLength, "1");
       }, CRemoveVerticesDlg::kPreview, false},
      {"repeat_array", {2}, seam([](CCommandDialogs& c) { RepeatDialogValues v; c.Repeat(&v);
         return DialogEchoLine("Repeat", DialogArgs(v)); }),
       [](CDialog& d) {
         auto& r = static_cast<CRepeatDlg&>(d);
         r.ShowTab(0);
         Type(*r.Page(0), CRepeatDlg::kColumns, "2");
         Type(*r.Page(0), CRepeatDlg::kRows, "3");
         Type(*r.Page(0), CRepeatDlg::kDy, "2");
       }, CRepeatDlg::kPreview},
      {"repeat_circular", {7}, seam([](CCommandDialogs& c) { RepeatDialogValues v; c.Repeat(&v);
         return DialogEchoLine("Repeat", DialogArgs(v)); }),
       [](CDialog& d) {
         auto& r = static_cast<CRepeatDlg&>(d);
         r.ShowTab(1);
         CDialog& p = *r.Page(1);
         Type(p, CRepeatDlg::kCentreX, "14");
         Type(p, CRepeatDlg::kCentreY, "5");
         Type(p, CRepeatDlg::kRadius, "8");
         Type(p, CRepeatDlg::kStart, "0");
         Type(p, CRepeatDlg::kEnd, "360");
         p.PressButton(CRepeatDlg::kCircularTotalMode);
         Type(p, CRepeatDlg::kTotal, "6");
       }, CRepeatDlg::kPreview},
      {"repeat_object", {7, 4}, seam([](CCommandDialogs& c) { RepeatDialogValues v; c.Repeat(&v);
         return DialogEchoLine("Repeat", DialogArgs(v)); }),
       [](CDialog& d) {
         auto& r = static_cast<CRepeatDlg&>(d);
         r.ShowTab(2);
         CDialog& p = *r.Page(2);
         p.PressButton(CRepeatDlg::kCircularTotalMode);
         Type(p, CRepeatDlg::kTotal, "5");
       }, CRepeatDlg::kPreview},
      {"set_repeat", {7, 6}, seam([](CCommandDialogs& c) { SetRepeatDialogValues v; c.SetRepeat(&v);
         return DialogEchoLine("SetObjectRepeat", DialogArgs(v)); }),
       [](CDialog& d) {
         Type(d, CSetRepeatDlg::kXInterval, "1");
         Type(d, CSetRepeatDlg::kYInterval, "1");
       }, CSetRepeatDlg::kPreview},
      {"path_width", {4}, seam([](CCommandDialogs& c) { PathWidthDialogValues v; c.PathWidth(&v);
         return DialogEchoLine("FlattenPathWidth", DialogArgs(v)); }),
       [](CDialog& d) {
         Type(d, CPathWidthDlg::kStart, "0.5");
         Type(d, CPathWidthDlg::kEnd, "2");
       }, CPathWidthDlg::kPreview},
      {"reduce_vertices", {3}, seam([](CCommandDialogs& c) { ReduceVerticesDialogValues v; c.ReduceVertices(&v);
         return DialogEchoLine("ReduceVertices", {"50.000000"}); }),
       [](CDialog& d) { Type(d, CReduceVerticesDlg::kValue, "50"); }, 0, false},
      // The view's dialogs, opened by their words or, with a record, through the seam.
      {"print_setup", {}, word("PrintSetup"), [](CDialog&) {}, 0},
      {"create_bitmap", {}, word("CreateBitmap"), [](CDialog& d) { d.PressButton(CCreateBitmapDlg::kBitmapFile); }, 0,
       false},
      {"status", {}, word("Status"), [](CDialog&) {}, 0},
      {"select_status", {2, 3, 0}, word("SelectStatus"), [](CDialog&) {}, 0},
      {"cell_information", {}, [](std::string* line) {
         CDialogValues v;
         v.extra = ActiveEditCellQuiet();
         CommandDialogs().Open("CellInformation", &v);
         *line = "Command>  CellInformation top";
       }, [](CDialog&) {}, 0},
      {"view_hierarchy", {0}, [](std::string* line) {
         CCell* cell = ActiveEditCellQuiet();
         CDialogValues v;
         v.extra = ViewHierarchyDialogValues{cell ? cell->GetProject() : nullptr, cell,
                                             cell ? dynamic_cast<CInstance*>(cell->Selection().GetAt(0)) : nullptr, 1};
         CommandDialogs().Open("ViewHierarchy", &v);
         *line = "(the Attribute dialog's View Hierarchy)";
       }, [](CDialog&) {}, 0},
  };
}

bool SavePng(const QImage& image, const std::string& path) { return !image.isNull() && image.save(QString::fromStdString(path), "PNG"); }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: demo_dialogs PROJECT OUTDIR [NAME...]\n");
    return 1;
  }
  const std::string project = argv[1], out = argv[2];
  std::vector<Row> rows = Rows();
  std::vector<Row> chosen;
  for (int i = 3; i < argc; ++i) {
    bool found = false;
    for (const Row& r : rows)
      if (r.name == std::string(argv[i])) chosen.push_back(r), found = true;
    if (!found) {
      std::fprintf(stderr, "demo_dialogs: no dialog named '%s'\n", argv[i]);
      return 1;
    }
  }
  if (chosen.empty()) chosen = rows;
  const std::string project_copy = CopyDemoProject("demo_dialogs", project, out);
  if (project_copy.empty()) return 1;
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  char pattern[] = "/tmp/demo_dialogs_XXXXXX";
  if (const char* profile = mkdtemp(pattern)) setenv(platform::kProfileDirEnv, profile, 1);
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  int status = 0;
  std::string index;
  {
    CToolHarness h(project_copy, "top", 1000, 700);
    if (!h.IsOpen()) {
      std::fprintf(stderr, "demo_dialogs: the project's top cell does not open\n");
      return 1;
    }
    h.Run("ZoomFit", {}, false);
    for (const Row& row : chosen) {
      h.DeselectAll();
      if (!row.select.empty()) h.Select(row.select);
      h.Paint();
      bool written = false;
      std::string line;
      {
        CDialog::ScopedModalHook hook([&](CDialog& d) {
          QApplication::processEvents();
          d.show();
          row.fill(d);
          if (row.preview) d.PressButton(row.preview);
          QApplication::processEvents();
          h.Paint();
          const std::string base = out + "/" + row.name;
          written = SavePng(d.grab().toImage(), base + ".png") && SavePng(h.WindowImage(), base + "_view.png");
          // The pictures are taken: OK ends the preview as Cancel does and hands back the values.
          d.PressButton(row.ok ? platform::IDOK : platform::IDCANCEL);
          if (d.isVisible()) d.PressButton(platform::IDCANCEL);
        });
        row.open(&line);
      }
      h.Paint();
      if (!written) {
        std::fprintf(stderr, "demo_dialogs: %s: no picture written\n", row.name);
        status = 1;
        continue;
      }
      while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
      index += std::string(row.name) + ".png\t" + row.name + "_view.png\t" + line + "\n";
    }
  }
  if (!platform::WriteWholeFile(out + "/index.txt", index)) status = 1;
  std::printf("%s", index.c_str());
  return status;
}
