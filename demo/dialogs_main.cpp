// demo_dialogs PROJECT OUTDIR [NAME...]
// Pictures of the parameter, project, library, cell, converter, instance, hierarchy and layer dialogs
// and the tool windows in the editor's own main frame without a display. The project's folder is copied to OUTDIR/project and the
// editor runs with a private profile, so neither the project nor the user's settings change.
// For each dialog (all of them, or the NAMEs given) it opens the top cell, selects the row's objects,
// opens the dialog as its command does under a modal hook, sets the row's values, presses Preview where there is one and writes OUTDIR/NAME.png (the dialog) and
// OUTDIR/NAME_view.png (the cell window with the preview), then presses OK, which only hands the
// values back (the dialogs that would run their own line are cancelled). OUTDIR/index.txt lists each
// picture with the line OK would run. Exit status 0 when every picture was written, 1 for a missing
// project, an unknown name or a picture that could not be written.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QTimer>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QTreeWidget>
#include <any>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "demo/demo_project.h"
#include "editor/commands/command_dialogs.h"
#include "editor/commands/command_host.h"
#include "editor/commands/view_output.h"
#include "editor/database/cell.h"
#include "editor/database/instance.h"
#include "editor/dialogs/align_object_dlg.h"
#include "editor/dialogs/attribute/attribute_dlg.h"
#include "editor/dialogs/autowiring/autowiring_dlg.h"
#include "editor/dialogs/edit_vertices_dlg.h"
#include "editor/commands/instance_dialog_values.h"
#include "editor/dialogs/instance/instance_dlg.h"
#include "editor/dialogs/instance/level_dlgs.h"
#include "editor/dialogs/instance/replace_instance_dlg.h"
#include "editor/dialogs/fillet_dlg.h"
#include "editor/dialogs/invalid_polygon_dlg.h"
#include "editor/dialogs/layer/delete_by_layer_dlg.h"
#include "editor/dialogs/layer/layer_operation_dlg.h"
#include "editor/dialogs/orth_stretch_dlg.h"
#include "editor/dialogs/find/find_dlg.h"
#include "editor/dialogs/select/enhanced_select_dlg.h"
#include "editor/dialogs/label_dlg.h"
#include "editor/dialogs/measure_dlg.h"
#include "editor/dialogs/parameter/corner_dlgs.h"
#include "editor/dialogs/parameter/path_width_dlg.h"
#include "editor/dialogs/parameter/repeat_dlg.h"
#include "editor/dialogs/parameter/size_dlg.h"
#include "editor/dialogs/parameter/set_repeat_dlg.h"
#include "editor/dialogs/parameter/size_message_dlgs.h"
#include "editor/dialogs/parameter/turn_dlgs.h"
#include "editor/dialogs/parameter/vertex_dlgs.h"
#include "editor/dialogs/project/cell_name_dlgs.h"
#include "editor/dialogs/project/convert_dlgs.h"
#include "editor/dialogs/project/library_dlgs.h"
#include "editor/dialogs/project/project_dlgs.h"
#include "editor/document/size_prompts.h"
#include "editor/frame/app/main_frame.h"
#include "editor/frame/dialogs/create_bitmap_dlg.h"
#include "editor/frame/view/cell_view.h"
#include "platform/ui/controls.h"
#include "editor/tools/testing/tool_harness.h"
#include "platform/base/files.h"
#include "platform/base/profile.h"
#include "platform/base/scripted_prompts.h"
#include "platform/ui/dialog.h"
#include "platform/ui/qt_prompts.h"

namespace {

using platform::ui::CDialog;

// Takes pictures of the editor's dialogs by driving them from a table. Each Row names a picture,
// the objects to select and the callbacks that open and fill one dialog; main picks the rows,
// prepares the project copy and the harness, and walks them. A modal dialog is filled, pictured
// and closed by a hook that runs inside the row's open call, while a modeless window is returned
// to main and handled there. All rows share one harness and one project copy, so main resets the
// selection before each row and the reference point after it. A picture that fails sets the exit
// status and the walk goes on.
void Type(CDialog& d, int id, const char* text) {
  if (auto* e = d.ItemAs<QLineEdit>(id)) {
    e->setText(text);
    // Qt sends textEdited only for typing by the user, not for setText, so it is sent by hand; a
    // dialog that listens for it would otherwise keep its old value.
    emit e->textEdited(e->text());
  }
}

// Clicks the box instead of setting its state, so the dialog's click handling runs as it does for
// a user. A box that is already ticked is left alone, since a click would clear it.
void Tick(CDialog& d, int id) {
  if (auto* b = d.ItemAs<QCheckBox>(id); b && !b->isChecked()) b->click();
}

// A row past the end of the list is skipped, so a shorter list than expected leaves the dialog as
// it opened. Only the upper end is tested, so the row must not be negative.
void CheckRow(CDialog& d, int list_id, int row, bool checked = true) {
  if (auto* list = d.ItemAs<platform::ui::CReportList>(list_id); list && row < list->topLevelItemCount())
    list->SetChecked(row, checked);
}

// One dialog to picture. A row works in one of two ways: with `window` empty, main calls `open`
// under the modal hook; with `window` set, main calls that instead and `open` stays null.
struct Row {
  const char* name;
  std::vector<int> select;  // ids in the demo's top cell
  // Opens the dialog (the seam's call); fills `line` with what OK would run.
  std::function<void(std::string* line)> open;
  // Runs once the dialog is visible and before Preview is pressed. Main calls it without testing
  // it, so a row with nothing to enter still needs an empty lambda; an empty std::function would
  // throw.
  std::function<void(CDialog&)> fill;
  int preview;  // the Preview button's id, 0 for none
  // OK gives the values back without running anything (the dialogs that run their own line cancel).
  bool ok = true;
  // A modeless window instead: opens it (by its word or its tool) and returns it; the pictures are
  // taken after `fill` and Preview, then its Close (Cancel) ends it.
  std::function<CDialog*(CToolHarness& h, std::string* line)> window = {};
};

// The newest visible top-level window of the type.
template <class W>
W* OpenWindow() {
  // Stays null when no visible window of the type exists, and main then reports the row as having
  // no picture. Hidden windows are passed over, so one that was closed but not yet deleted is not
  // taken for an open one.
  W* found = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = dynamic_cast<W*>(w); d && d->isVisible()) found = d;
  return found;
}

// The one-side window's ports around the demo's rectangle and polygon; the corner window's groups.
void FillOneSide(CDialog& d, bool vertical) {
  Type(d, CAutoWiringBaseDlg::kWires, "3");
  // Only the first two values depend on the direction, and they swap: the first port is 30, 0 for
  // horizontal wiring and 0, 30 for vertical, the second 0, 5 and 5, 0.
  const char* first[] = {vertical ? "0" : "30", vertical ? "30" : "0", "0.5", "2", "0.5", "0"};
  const char* second[] = {vertical ? "5" : "0", vertical ? "0" : "5", "0.5", "2", "0.5", "0"};
  // Ids and values pair by index, and the ids are not in rising order: the fourth value, 2, goes
  // to 1004 and 1009, and the fifth, 0.5, to 1003 and 1008. Sorting the ids would swap those two
  // fields.
  const int ids1[] = {1000, 1001, 1002, 1004, 1003, 1014}, ids2[] = {1005, 1006, 1007, 1009, 1008, 1015};
  for (int i = 0; i < 6; ++i) {
    Type(d, ids1[i], first[i]);
    Type(d, ids2[i], second[i]);
  }
}

// The demo's top cell as it reads back (by layer, not in the order it was made): 0 and 1 instances,
// 2 a path, 3 a label, 4 a rectangle, 5 an arc, 6 a polygon, 7 an ellipse.
std::vector<Row> Rows() {
  const auto seam = [](auto call) {
    // The line is assigned when the call returns, which is after the modal dialog has closed, so
    // it can show the values OK handed back. The callable is captured by value because the rows
    // outlive this function.
    return [call](std::string* line) { *line = call(CommandDialogs()); };
  };
  // A command word run as typed, echoed as the menu does.
  const auto run_word = [](const char* w) {
    // Only the pointer is captured, so the word must be a string literal or something else that
    // lives as long as the rows.
    return [w](std::string* line) {
      RunCommandWord(w);
      *line = std::string("Command>  ") + w;
    };
  };
  // A dialog of a command word, opened by the seam with the values the command presets.
  const auto word = [](const char* w, std::vector<std::string> preset = {}) {
    // The argument list works in both directions: the dialog opens with the preset words, and what
    // it leaves in the list becomes the echoed line. The preset is copied into fresh values at
    // each call.
    return [w, preset](std::string* line) {
      CDialogValues v;
      v.args = preset;
      CommandDialogs().Open(CommandFullWord(w), &v);
      *line = DialogEchoLine(w, v.args);
    };
  };
  // With no names on the command line the rows run in this order, and the index lists them in it.
  // A row's name is also the stem of its picture files, so two rows with one name would overwrite
  // each other's pictures.
  return {
      {"size", {4, 6}, seam([](CCommandDialogs& c) { SizeDialogValues v; c.Size(&v);
         return DialogEchoLine("Size", DialogArgs(v)); }),
       [](CDialog& d) { Type(d, CSizeDlg::kX, "1"); }, CSizeDlg::kPreview},
      {"size_message", {}, [](std::string* line) {
         // This asks the question directly, without running the Size command, so there are no
         // arguments to echo and the line is a fixed description.
         AnswerSizePrompt(kSizePromptConvert);
         *line = "(the Size command's question)";
       }, [](CDialog&) {}, 0, false},
      {"rotate", {4, 6}, seam([](CCommandDialogs& c) { RotateDialogValues v; c.Rotate(&v);
         return DialogEchoLine("Rotate", DialogArgs(v)); }),
       [](CDialog& d) { Type(d, CRotateDlg::kAngle, "30"); }, CRotateDlg::kPreview},
      {"reflect", {4, 6}, seam([](CCommandDialogs& c) { ReflectDialogValues v; c.Reflect(&v);
         return DialogEchoLine("Reflect", DialogArgs(v)); }),
       [](CDialog& d) { d.PressButton(CReflectDlg::kY); }, CReflectDlg::kPreview},
      {"corner", {4, 6}, seam([](CCommandDialogs& c) { CornerDialogValues v; c.Corner(&v);
         return DialogEchoLine("Corner", DialogArgs(v)); }),
       [](CDialog& d) {
         d.ItemAs<QComboBox>(CCornerDlg::kRelation1)->setCurrentIndex(1);
         d.ItemAs<QComboBox>(CCornerDlg::kRelation2)->setCurrentIndex(1);
         Type(d, CCornerDlg::kSize, "1");
       }, CCornerDlg::kPreview},
      {"octbias", {4, 6}, seam([](CCommandDialogs& c) { OctbiasDialogValues v; c.Octbias(&v);
         return DialogEchoLine("Octbias", DialogArgs(v)); }),
       [](CDialog& d) { Type(d, COctbiasDlg::kRadius, "2"); }, COctbiasDlg::kPreview},
      {"remove_vertices", {6}, seam([](CCommandDialogs& c) { c.RemoveVertices();
         // The call gives no values back to this row, so the line is spelled out here: 1 is the
         // length and "redundant" the box that the fill below sets. Change them together.
         return DialogEchoLine("RemoveUnnecessaryVertices", {"1", "redundant"}); }),
       [](CDialog& d) {
         Tick(d, CRemoveVerticesDlg::kEdge);
         Tick(d, CRemoveVerticesDlg::kRedundant);
         Type(d, CRemoveVerticesDlg::kLength, "1");
       }, CRemoveVerticesDlg::kPreview, false},
      {"repeat_array", {4}, seam([](CCommandDialogs& c) { RepeatDialogValues v; c.Repeat(&v);
         return DialogEchoLine("Repeat", DialogArgs(v)); }),
       [](CDialog& d) {
         // The cast holds because this row's `open` brings up the Repeat dialog and nothing else.
         // The fields belong to the tab pages, which are dialogs of their own, so values are typed
         // into Page(0) and not into the outer dialog.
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
         // The tab shown and the page filled must be the same number, or the picture would show a
         // tab without the values.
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
      {"repeat_object", {7, 2}, seam([](CCommandDialogs& c) { RepeatDialogValues v; c.Repeat(&v);
         return DialogEchoLine("Repeat", DialogArgs(v)); }),
       [](CDialog& d) {
         auto& r = static_cast<CRepeatDlg&>(d);
         r.ShowTab(2);
         CDialog& p = *r.Page(2);
         p.PressButton(CRepeatDlg::kCircularTotalMode);
         Type(p, CRepeatDlg::kTotal, "5");
       }, CRepeatDlg::kPreview},
      {"set_repeat", {7, 5}, seam([](CCommandDialogs& c) { SetRepeatDialogValues v; c.SetRepeat(&v);
         return DialogEchoLine("SetObjectRepeat", DialogArgs(v)); }),
       [](CDialog& d) {
         Type(d, CSetRepeatDlg::kXInterval, "1");
         Type(d, CSetRepeatDlg::kYInterval, "1");
       }, CSetRepeatDlg::kPreview},
      {"path_width", {2}, seam([](CCommandDialogs& c) { PathWidthDialogValues v; c.PathWidth(&v);
         return DialogEchoLine("FlattenPathWidth", DialogArgs(v)); }),
       [](CDialog& d) {
         Type(d, CPathWidthDlg::kStart, "0.5");
         Type(d, CPathWidthDlg::kEnd, "2");
       }, CPathWidthDlg::kPreview},
      {"reduce_vertices", {6}, seam([](CCommandDialogs& c) { ReduceVerticesDialogValues v; c.ReduceVertices(&v);
         // The line is fixed text: 50 typed below is written with six decimals, as 50.000000. It
         // does not follow a change to the typed value.
         return DialogEchoLine("ReduceVertices", {"50.000000"}); }),
       [](CDialog& d) { Type(d, CReduceVerticesDlg::kValue, "50"); }, 0, false},
      // The view's dialogs, opened by their words or, with a record, through the seam.
      {"print_setup", {}, run_word("PrintSetup"), [](CDialog&) {}, 0},
      {"create_bitmap", {}, run_word("CreateBitmap"), [](CDialog& d) { d.PressButton(CCreateBitmapDlg::kBitmapFile); }, 0,
       false},
      {"status", {}, run_word("Status"), [](CDialog&) {}, 0},
      {"select_status", {2, 3, 0}, run_word("SelectStatus"), [](CDialog&) {}, 0},
      {"cell_information", {}, [](std::string* line) {
         CDialogValues v;
         // The cell travels in `extra`, a std::any, and not in the argument list. A std::any gives
         // its content back only for the exact type stored, so the type put in here is part of the
         // agreement with the dialog's side.
         v.extra = ActiveEditCellQuiet();
         CommandDialogs().Open("CellInformation", &v);
         *line = "Command>  CellInformation top";
       }, [](CDialog&) {}, 0},
      {"view_hierarchy", {0}, [](std::string* line) {
         CCell* cell = ActiveEditCellQuiet();
         CDialogValues v;
         // Without an active cell, the project and the instance are passed as null. The cast also
         // gives null when the first selected object is not an instance; this row selects object
         // 0, which is one.
         v.extra = ViewHierarchyDialogValues{cell ? cell->GetProject() : nullptr, cell,
                                             cell ? dynamic_cast<CInstance*>(cell->Selection().GetAt(0)) : nullptr, 1};
         CommandDialogs().Open("ViewHierarchy", &v);
         *line = "(the Attribute dialog's View Hierarchy)";
       }, [](CDialog&) {}, 0},
      {"attribute", {4, 2}, seam([](CCommandDialogs& c) { CDialogValues v; c.Open("Attributes", &v); return std::string("Attribute"); }),
       [](CDialog&) {}, 0},
      {"attribute_old_style", {4}, seam([](CCommandDialogs& c) { CDialogValues v; c.Open("Attributes", &v); return std::string("Attribute"); }),
       [](CDialog& d) { Tick(d, CAttributeDlg::kOldStyle); }, 0, false},
      {"rectangle_shape_change", {4}, [](std::string* line) {
         // The dialog is built and run here without a command or the seam. The modal hook still
         // catches it through DoModal, and the two sizes must be set before that call so that it
         // opens with them.
         CRectangleShapeChangeDlg d;
         d.width = 26;
         d.height = 0.5;
         d.DoModal();
         *line = "Attribute (Width row)";
       }, [](CDialog&) {}, 0, false},
      {"edit_vertices", {6}, nullptr, [](CDialog& d) { static_cast<CEditVerticesDlg&>(d).SelectRows({1}); }, 0, true,
       [](CToolHarness& h, std::string* line) -> CDialog* {
         // Rows of this kind run the command that opens a modeless window, then look the window
         // up, since the command itself does not return it. The echoed line is therefore fixed
         // text.
         h.Run("EditVertex", {}, false);
         *line = "EditVertex";
         return OpenWindow<CEditVerticesDlg>();
       }},
      {"label", {}, nullptr, [](CDialog&) {}, 0, true, [](CToolHarness& h, std::string* line) -> CDialog* {
         h.Run("Label", {}, false);
         *line = "Label";
         return OpenWindow<CLabelDlg>();
       }},
      {"align_object", {4, 6}, nullptr, [](CDialog&) {}, 0, true, [](CToolHarness& h, std::string* line) -> CDialog* {
         h.Run("AlignObject", {}, false);
         *line = "AlignObject";
         return OpenWindow<CAlignObjectDlg>();
       }},
      {"measure_point", {4}, nullptr, [](CDialog&) {}, 0, true, [](CToolHarness& h, std::string* line) -> CDialog* {
         // The point is measured from the origin, so the reference is set before the command runs.
         // Main clears it again after the row.
         h.View().SetReferencePoint({0, 0});
         h.Run("MeasurePoint", {}, false);
         *line = "MeasurePoint";
         return CMeasureDlg::Find(h.View().Document(), CMeasureDlg::kPoint);
       }},
      {"measure_objects", {4, 6}, nullptr, [](CDialog&) {}, 0, true, [](CToolHarness& h, std::string* line) -> CDialog* {
         // Main clears the reference point only after a row, so this row clears it itself and does
         // not depend on which rows ran before it.
         h.View().SetReferencePoint({kNoReferencePoint, kNoReferencePoint});
         h.Run("MeasureObjects", {}, false);
         *line = "MeasureObjects";
         return CMeasureDlg::Find(h.View().Document(), CMeasureDlg::kObjects);
       }},
      {"autowiring_h", {}, nullptr, [](CDialog& d) { FillOneSide(d, false); }, CAutoWiringDlg::kPreview, true,
       [](CToolHarness& h, std::string* line) -> CDialog* {
         h.Run("AutoWiring", {"h"}, false);
         *line = "AutoWiring h";
         // The second argument chooses which kind of window is looked up: false for the one-side
         // window that both h and v open, true for the corner window of the hv row.
         return CAutoWiringBaseDlg::Find(h.View().Document(), false);
       }},
      {"autowiring_v", {}, nullptr, [](CDialog& d) { FillOneSide(d, true); }, CAutoWiringDlg::kPreview, true,
       [](CToolHarness& h, std::string* line) -> CDialog* {
         h.Run("AutoWiring", {"v"}, false);
         *line = "AutoWiring v";
         return CAutoWiringBaseDlg::Find(h.View().Document(), false);
       }},
      {"autowiring_hv", {}, nullptr, [](CDialog& d) {
         Type(d, CAutoWiringBaseDlg::kWires, "3");
         // These fields are addressed by bare numbers, so each id is kept beside its text. Type
         // ignores an id the dialog does not have, so a renumbered field would keep its opening
         // value without an error.
         const std::pair<int, const char*> fields[] = {
             {1601, "-20"}, {1602, "10"}, {1605, "0.5"}, {1606, "1"}, {1607, "0.5"}, {1608, "0"}, {1609, "0"},
             {1610, "10"}, {1613, "0.5"}, {1614, "1"}, {1615, "0.5"}, {1012, "0"}, {1016, "-10"}, {1017, "0.5"},
             {1018, "1"}, {1019, "0.5"}, {1025, "0"}};
         for (const auto& [id, text] : fields) Type(d, id, text);
       }, CAutoWiringHVDlg::kPreview, true,
       [](CToolHarness& h, std::string* line) -> CDialog* {
         h.Run("AutoWiring", {"hv"}, false);
         *line = "AutoWiring hv";
         return CAutoWiringBaseDlg::Find(h.View().Document(), true);
       }},
      {"find", {}, nullptr, [](CDialog& d) { Type(d, CFindDlg::kText, "demo*"); }, 0, true,
       [](CToolHarness& h, std::string* line) -> CDialog* {
         h.Run("find", {}, false);
         *line = "find";
         return CFindDlg::Existing(h.View().Document());
       }},
      {"find_view", {}, nullptr, [](CDialog&) {}, 0, true, [](CToolHarness& h, std::string* line) -> CDialog* {
         // The pattern is given with the command, so nothing has to be typed. This row and the one
         // before find their window in the same way, by document, which is why main closes each
         // window before the next row starts.
         h.Run("findlabel", {"demo*"}, false);
         *line = "findlabel demo*";
         return CFindDlg::Existing(h.View().Document());
       }},
      {"enhanced_select", {}, nullptr, [](CDialog& d) {
         // The kind, the width condition and its value are three controls indexed by the dialog's
         // enumerators. The line below spells out the same choice, with 26 as 26.000000, and has
         // to be changed along with it.
         Tick(d, CEnhancedSelectDlg::kKindIds[kEsRectangle]);
         Tick(d, CEnhancedSelectDlg::kCheckIds[kEsRectWidth]);
         Type(d, CEnhancedSelectDlg::kValueIds[kEsRectWidth], "26");
       }, 0, true, [](CToolHarness& h, std::string* line) -> CDialog* {
         h.Run("EnhancedSelect", {}, false);
         *line = "EnhancedSelect rectangle width 26.000000 reselect";
         return CEnhancedSelectDlg::Existing(h.View().Document());
       }},
      // The project, library, cell and converter dialogs: OK only hands the values back (the dialogs
      // that would do their work are cancelled).
      {"new_project", {}, word("NewProject"), [](CDialog& d) { Type(d, CNewProjectDlg::kPath, "/tmp/demo_new/chip.prj"); }, 0},
      {"backup_project", {}, word("BackupProject"), [](CDialog& d) { Tick(d, CBackupProjectDlg::kTech); }, 0},
      {"make_hierarchy_file", {}, word("MakeHierarchyFile"), [](CDialog& d) {
         // A relative name is enough, because this dialog is cancelled after its picture.
         Type(d, CMakeHierarchyFileDlg::kOutput, "hierarchy.txt");
         Tick(d, CMakeHierarchyFileDlg::kSetLevel);
       }, 0, false},
      {"bind_library", {}, word("BindLibrary"), [](CDialog& d) { Type(d, CBindLibraryDlg::kPath, "lib3/lib3.prj"); }, 0},
      {"batch_bind_library", {}, word("BatchBindLibrary"), [](CDialog& d) { Type(d, CBatchBindLibraryDlg::kFolder, "libraries"); }, 0, false},
      {"unbind_library", {}, word("UnbindLibrary"), [](CDialog& d) { CheckRow(d, CUnbindLibraryDlg::kList, 1); }, 0},
      {"merge_library", {}, word("MergeLibrary"), [](CDialog& d) {
         CheckRow(d, CMergeLibraryDlg::kLibraries, 0);
         // The folding button toggles, so its state is tested first; an unconditional press would
         // hide the layers if the dialog opened with them shown. The layer row is cleared
         // afterwards, when the list is on view.
         if (!static_cast<CMergeLibraryDlg&>(d).LayersShown()) d.PressButton(CMergeLibraryDlg::kFolding);
         CheckRow(d, CMergeLibraryDlg::kLayers, 1, false);
       }, 0},
      {"merge_library_folded", {}, word("MergeLibrary"), [](CDialog& d) {
         CheckRow(d, CMergeLibraryDlg::kLibraries, 0);
         // The opposite test of the row before: the button is pressed only when the layers are
         // shown, so the picture has the folded form however the dialog opens.
         if (static_cast<CMergeLibraryDlg&>(d).LayersShown()) d.PressButton(CMergeLibraryDlg::kFolding);
       }, 0},
      {"merge_library_cells", {}, word("MergeLibraryWithSelectedCells", {"1"}), [](CDialog& d) {
         // No library is ticked here because this row opens the dialog with the argument "1". The
         // next row passes no argument and ticks a library itself before it chooses a cell.
         if (!static_cast<CMergeLibraryDlg&>(d).LayersShown()) d.PressButton(CMergeLibraryDlg::kFolding);
         CheckRow(d, CMergeLibraryDlg::kCells, 0);
       }, 0},
      {"merge_library_cell_list", {}, word("MergeLibraryWithSelectedCells"), [](CDialog& d) {
         CheckRow(d, CMergeLibraryDlg::kLibraries, 1);
         if (!static_cast<CMergeLibraryDlg&>(d).LayersShown()) d.PressButton(CMergeLibraryDlg::kFolding);
         CheckRow(d, CMergeLibraryDlg::kCells, 1);
       }, 0},
      {"new_cell", {}, word("NewCell"), [](CDialog& d) { Type(d, CSaveCellAsDlg::kName, "pad_ring"); }, 0},
      {"rename_cell", {}, word("RenameCell", {"row"}), [](CDialog& d) { Type(d, CRenameCellDlg::kName, "via_row"); }, 0},
      {"save_cell_as", {}, word("SaveCellAs", {"top"}), [](CDialog& d) { Type(d, CRenameCellDlg::kName, "top_copy"); }, 0},
      {"make_cell", {2, 3}, word("SaveSelectAsCell"), [](CDialog& d) {
         Type(d, CMakeCellDlg::kName, "shapes");
         Tick(d, CMakeCellDlg::kReplace);
         d.PressButton(CMakeCellDlg::kCenter);
       }, 0},
      {"save_cell", {}, [](std::string* line) { *line = "(the Save Cell question)"; }, [](CDialog&) {}, 0, false},
      {"delete_cell", {}, word("DeleteCell"), [](CDialog& d) { CheckRow(d, CDeleteCellDlg::kList, 0); }, 0},
      {"import", {}, word("Import"), [](CDialog& d) {
         Type(d, CImportDlg::kInput, "chip.gds");
         Type(d, CImportDlg::kTech, "demo.tec");
         Type(d, CImportDlg::kProject, "chip.prj");
       }, 0},
      {"export", {}, word("Export"), [](CDialog& d) {
         Type(d, CExportDlg::kOutput, "demo.cif");
         d.PressButton(CExportDlg::kCif);
       }, 0},
      {"batch_gdsii_import", {}, word("BatchGDSIIImport"), [](CDialog& d) {
         Type(d, CBatchGdsiiImportDlg::kFolder, "gds");
         Tick(d, CBatchGdsiiImportDlg::kNoTech);
       }, 0, false},
      // The instance and hierarchy dialogs: OK hands the values back, nothing is placed or replaced.
      {"instance", {}, [](std::string* line) {
         CDialogValues v;
         CommandDialogs().Open(CommandFullWord("Instance"), &v);
         // The pointer form of any_cast returns null instead of throwing when `extra` holds no
         // instance values, and the line then reads "(cancelled)".
         const auto* r = std::any_cast<InstanceDialogValues>(&v.extra);
         *line = r ? DialogEchoLine("Instance", InstanceDialogArgs(*r, r->x, r->y)) : "(cancelled)";
       }, [](CDialog& d) {
         auto& i = static_cast<CInstanceDlg&>(d);
         // The cell is made current only if the tree has it; otherwise the dialog keeps the choice
         // it opened with.
         if (QTreeWidgetItem* item = i.FindCellItem("via")) i.Tree()->setCurrentItem(item);
         Type(d, CInstanceDlg::kColumns, "3");
         Tick(d, CInstanceDlg::kUsePosition);
         Type(d, CInstanceDlg::kX, "30");
         Type(d, CInstanceDlg::kY, "5");
       }, 0},
      {"instance_navigator", {1}, [](std::string* line) {
         CDialogValues v;
         // Points are whole thousandths, so 19500, 5500 is the position 19.5,5.5 named in the
         // line.
         v.extra = Point{19500, 5500};
         CommandDialogs().Open(CommandFullWord("SelectNavigator"), &v);
         *line = "Command>  SelectNavigator (reference point 19.5,5.5)";
       }, [](CDialog&) {}, 0, false},
      {"replace_instance", {}, [](std::string* line) {
         CDialogValues v;
         CommandDialogs().Open(CommandFullWord("ReplaceInstance"), &v);
         const auto* r = std::any_cast<ReplaceInstanceDialogValues>(&v.extra);
         *line = r ? "(replace " + r->from + " by " + r->to + " in " + std::to_string(r->cells.size()) + " cell(s))"
                   : "(cancelled)";
       }, [](CDialog& d) {
         // OK's question (every cell saved first) answered yes.
         if (auto* scripted = dynamic_cast<platform::ScriptedPrompts*>(&platform::Prompts()))
           scripted->AnswerMessageBox(platform::IDOK);
         Type(d, CReplaceInstanceDlg::kFrom, "via");
         Type(d, CReplaceInstanceDlg::kTo, "row");
         // Every row is set, not only the wanted one: "top" is ticked and all others are cleared,
         // so the result does not depend on what the dialog ticked when it opened.
         if (auto* list = d.ItemAs<platform::ui::CReportList>(CReplaceInstanceDlg::kCells))
           for (int i = 0; i < list->topLevelItemCount(); ++i) list->SetChecked(i, list->CellText(i, 0) == "top");
       }, 0},
      {"cells_picker", {}, [](std::string* line) {
         CCellsDlg picker;
         // The picker is run directly, so it has to be given its project by hand; without a
         // command host it gets null.
         picker.SetProject(CommandHost() ? CommandHost()->GetProject() : nullptr);
         picker.DoModal();
         *line = "(the Cells picker gives '" + picker.CellName() + "')";
       }, [](CDialog& d) {
         auto& c = static_cast<CCellsDlg&>(d);
         // "pad1" is not in the bundled project as such: MakeDemoLibraries makes it as a cell of
         // the first library, so a change to the names there must be followed here.
         if (QTreeWidgetItem* item = c.FindCellItem("pad1")) c.Tree()->setCurrentItem(item);
       }, 0},
      {"instance_level", {}, word("SetInstanceViewLevel"), [](CDialog& d) {
         auto& l = static_cast<CInstanceLevelDlg&>(d);
         // As in the replace row, each row is ticked or cleared by its name. The level is typed
         // after that and Set pressed last, so that Set finds both the cells and the level in
         // place.
         for (int i = 0; i < l.List()->topLevelItemCount(); ++i) l.List()->SetChecked(i, l.List()->CellText(i, 0) == "via");
         Type(d, CInstanceLevelDlg::kLevel, "4");
         d.PressButton(CInstanceLevelDlg::kSet);
       }, 0},
      {"enhanced_flatten", {0}, word("EnhancedFlatten"), [](CDialog& d) {
         if (auto* mode = d.ItemAs<QComboBox>(CEnhancedFlattenDlg::kMode)) mode->setCurrentIndex(1);
         Type(d, CEnhancedFlattenDlg::kLevel, "2");
       }, 0},
      // The layer dialogs, the tool windows of the fillet and orthogonal stretch tools and the warning of
      // the selection booleans. Delete by Layer is cancelled: its OK would ask before deleting.
      {"delete_by_layer", {}, word("DeleteByLayer"), [](CDialog& d) {
         CheckRow(d, CDeleteByLayerDlg::kCells, 0);
         CheckRow(d, CDeleteByLayerDlg::kLayers, 1);
       }, 0, false},
      {"layer_operation", {}, word("LayerOperation"), [](CDialog& d) {
         if (auto* list = d.ItemAs<platform::ui::CListBox>(CLayerOperationDlg::kLayer2)) list->setCurrentRow(1);
         Tick(d, CLayerOperationDlg::kKeep1);
         d.PressButton(CLayerOperationDlg::kAnd);
       }, 0},
      {"density", {4, 6}, run_word("MeasureDensity"), [](CDialog&) {}, 0, false},
      {"fillet", {4, 6}, nullptr, [](CDialog& d) { Type(d, CFilletDlg::kRadius, "2.5"); }, CFilletDlg::kAllPreview, true,
       [](CToolHarness& h, std::string* line) -> CDialog* {
         // The 2.5 in the line below repeats the radius typed by this row's fill and does not
         // follow it.
         h.Run("Fillet", {}, false);
         *line = "Fillet All 2.5 20 curve Dialog (Apply All)";
         return OpenWindow<CFilletDlg>();
       }},
      {"orthogonal_stretch", {4}, nullptr, [](CDialog& d) { Type(d, COrthogonalStretchDlg::kY, "2"); }, 0, true,
       [](CToolHarness& h, std::string* line) -> CDialog* {
         h.Run("OrthogonalObjectStretch", {}, false);
         *line = "OrthogonalObjectStretch (picked edges) 0,2";
         return OpenWindow<COrthogonalStretchDlg>();
       }},
      {"invalid_polygon_warning", {}, [](std::string* line) {
         // The warning is asked for directly, so no polygon that crosses itself has to be drawn
         // first.
         CInvalidPolygonWarningDlg d;
         d.Ask();
         *line = "Merge (a selected polygon crosses itself)";
       }, [](CDialog&) {}, 0, false},
      // The option sheets open on the page given; Cancel stores nothing.
      {"preferences_display", {}, word("SOptions", {"0"}), [](CDialog&) {}, 0, false},
      {"preferences_edit", {}, word("SOptions", {"1"}), [](CDialog&) {}, 0, false},
      {"project_options_grid", {}, word("ProjectOptions", {"0"}), [](CDialog&) {}, 0, false},
      {"project_options_object", {}, word("ProjectOptions", {"1"}), [](CDialog&) {}, 0, false},
      // Set Level over one open level (the row of vias entered from the top cell).
      {"set_level", {0}, [](std::string* line) {
         // The selected instance is entered first so that there is an open level to list. The
         // return to the top cell must stay after SetLevel: later rows select by ids of the top
         // cell, which would mean other objects in the entered one.
         RunCommandWord("EditPlaceDown");
         RunCommandWord("SetLevel");
         RunCommandWord("EditPlaceTop");
         *line = "Command>  SetLevel";
       }, [](CDialog&) {}, 0},
      {"about", {}, [](std::string* line) {
         GetMainFrame()->Commands().Execute(1216);
         *line = "(About Kelvor Pro)";
       }, [](CDialog&) {}, 0},
  };
}

// A null image counts as a failure, as does a file that cannot be written. The format is named, so
// it does not depend on the path's ending.
bool SavePng(const QImage& image, const std::string& path) { return !image.isNull() && image.save(QString::fromStdString(path), "PNG"); }

// The library rows work on two libraries bound to the copy: "lib1" and "lib2" beside it, each holding
// two copies of the demo's "via" cell and the demo's technology.
void MakeDemoLibraries(CToolHarness& h, const std::string& out) {
  namespace fs = std::filesystem;
  std::error_code ec;
  for (int n = 1; n <= 2; ++n) {
    const std::string lib = out + "/lib" + std::to_string(n);
    // A library left by an earlier run into the same folder is removed first, because copy_file by
    // default refuses to replace an existing file.
    fs::remove_all(lib, ec);
    std::string text = "[CHIP]\nTECH_FILE\tdemo.tec\n[COMMON]\n";
    // For n = 1 this makes cells pad1 and ring1 in folders pad1._00 and ring1._00, and for n = 2
    // pad2 and ring2. The number keeps cell names distinct between the two libraries.
    for (const char* base : {"pad", "ring"}) {
      const std::string cell = std::string(base) + std::to_string(n);
      fs::create_directories(lib + "/" + cell + "._00", ec);
      // The layout comes from the project copy, so CopyDemoProject must have run and the project
      // must have a cell "via" stored under this folder name.
      fs::copy_file(out + "/project/via._00/layout.1", lib + "/" + cell + "._00/layout.1", ec);
      text += "CELL\t" + cell + "\t" + cell + "._00\n";
    }
    fs::copy_file(out + "/project/demo.tec", lib + "/demo.tec", ec);
    const std::string prj = lib + "/lib" + std::to_string(n) + ".prj";
    // The project file lists the cells by folder, and the folders are filled before it is written
    // and bound. The technology is named without a path and is copied in beside it.
    platform::WriteWholeFile(prj, text);
    // The full path keeps the binding independent of the folder a relative OUTDIR was given from.
    h.Run("BindLibrary", {std::to_string(n), fs::absolute(prj).string()}, false);
  }
}

// Takes the picture of a question that blocks until answered. The real Qt prompts replace the
// current handler for this one call; the answer is prepared as a timer before the question is
// asked, and the handler is put back before returning.
bool PictureOfSaveQuestion(const std::string& path) {
  platform::ui::CQtPrompts qt;
  platform::PromptHandler* before = platform::SetPromptHandler(&qt);
  bool written = false;
  // A zero timer fires only when an event loop runs, and the next one to run is the question's
  // own, so the lambda finds the dialog open. It captures by reference, which holds because this
  // function waits in AskSaveCell meanwhile.
  QTimer::singleShot(0, [&] {
    if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
      written = SavePng(dialog->grab().toImage(), path);
      // Ending the dialog is what lets AskSaveCell return. The answer is Cancel, and the caller
      // below ignores it.
      dialog->done(platform::kSaveCancel);
    }
  });
  platform::Prompts().AskSaveCell("Save Changes to Cell 'top'?");
  // The Qt handler is a local object, so it must be uninstalled before the function ends or later
  // prompts would go to a destroyed handler.
  platform::SetPromptHandler(before);
  return written;
}

}  // namespace

// Checks the names, copies the project, sets the environment, opens the harness, walks the rows
// and writes the index. The order matters: nothing is created until the arguments are known to be
// good, and the environment is complete before the harness starts the editor.
int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: demo_dialogs PROJECT OUTDIR [NAME...]\n");
    return 1;
  }
  const std::string project = argv[1], out = argv[2];
  std::vector<Row> rows = Rows();
  std::vector<Row> chosen;
  // All names are checked before the output folder is touched, so a misspelt one leaves no partial
  // run. Rows are pictured in the order given, and a name given twice is done twice and gets two
  // index lines.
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
  // Qt chooses its platform when the application object is constructed, so this must come before
  // the harness. The last argument replaces a value already set by the user.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  char pattern[] = "/tmp/demo_dialogs_XXXXXX";
  // mkdtemp fills in the template in place and returns a pointer to it, so `pattern` must live as
  // long as `profile` is used. It returns null on failure, which each later use tests for.
  const char* profile = mkdtemp(pattern);
  if (profile) setenv(platform::kProfileDirEnv, profile, 1);
  // Qt's own messages are dropped, so stderr carries this program's reports without them.
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  int status = 0;
  std::string index;
  {
    // The enclosing block ends the harness before the profile folder is removed at the end of
    // main, so the editor is gone by the time its settings are deleted.
    CToolHarness h(project_copy, "top", 1000, 700);
    if (!h.IsOpen()) {
      std::fprintf(stderr, "demo_dialogs: the project's top cell does not open\n");
      if (profile) platform::RemoveFolderTree("/tmp", profile);
      return 1;
    }
    // Fits the cell to the window once, so the view pictures start from the whole cell.
    h.Run("ZoomFit", {}, false);
    // The libraries are bound whichever rows were chosen, so a dialog pictured by name alone sees
    // the same project as in a full run.
    MakeDemoLibraries(h, out);
    for (const Row& row : chosen) {
      if (std::string(row.name) == "save_cell") {
        // The question is the platform's own window: its picture is taken while it waits for an answer.
        const std::string picture = out + "/save_cell.png";
        if (!PictureOfSaveQuestion(picture)) {
          std::fprintf(stderr, "demo_dialogs: save_cell: no picture written\n");
          status = 1;
          continue;
        }
        // The empty middle column stands for the view picture this row does not have, so every
        // index line keeps three columns.
        index += "save_cell.png\t\t(the Save Cell question)\n";
        continue;
      }
      // The selection left by the row before is dropped even when this row selects nothing, since
      // dialogs and previews work on what is selected.
      h.DeselectAll();
      if (!row.select.empty()) h.Select(row.select);
      h.Paint();
      bool written = false;
      std::string line;
      if (row.window) {
        CDialog* d = row.window(h, &line);
        if (d) {
          // Events are run before the fill so that the new window is laid out, and again after
          // Preview so that what it changed is drawn. The cell window is painted last, just before
          // both pictures are taken.
          QApplication::processEvents();
          row.fill(*d);
          if (row.preview) d->PressButton(row.preview);
          QApplication::processEvents();
          h.Paint();
          const std::string base = out + "/" + row.name;
          written = SavePng(d->grab().toImage(), base + ".png") && SavePng(h.WindowImage(), base + "_view.png");
          // Closing the window also ends its preview, and keeps a later row that looks for the
          // same kind of window from finding this one.
          d->PressButton(platform::IDCANCEL);
          QApplication::processEvents();
        }
      } else {
        // The hook must exist before `open` is called, as it is run from inside that call when the
        // dialog goes modal. It lasts until the end of this branch, so it does not reach the next
        // row. `written` stays false if no dialog appears, which is how a command that refused to
        // open one is noticed.
        CDialog::ScopedModalHook hook([&](CDialog& d) {
          QApplication::processEvents();
          // The dialog is shown by hand so that it is laid out for the picture, and so that the
          // visibility test below can tell whether it has closed.
          d.show();
          row.fill(d);
          if (row.preview) d.PressButton(row.preview);
          QApplication::processEvents();
          h.Paint();
          const std::string base = out + "/" + row.name;
          written = SavePng(d.grab().toImage(), base + ".png") && SavePng(h.WindowImage(), base + "_view.png");
          // The pictures are taken: OK ends the preview as Cancel does and hands back the values.
          d.PressButton(row.ok ? platform::IDOK : platform::IDCANCEL);
          // OK can leave the dialog open, for example when it does not accept a value. Cancel then
          // closes it, or the open call would be left with an unfinished dialog.
          if (d.isVisible()) d.PressButton(platform::IDCANCEL);
        });
        // The line is complete only when this returns, after the hook has closed the dialog, so
        // the index entry is made further down and not in the hook.
        row.open(&line);
      }
      h.Paint();
      // A reference point set by one row would otherwise carry over, as the 0, 0 of the point
      // measurement would.
      h.View().SetReferencePoint({kNoReferencePoint, kNoReferencePoint});
      if (!written) {
        std::fprintf(stderr, "demo_dialogs: %s: no picture written\n", row.name);
        // The editor's echoed lines often hold the reason a command opened nothing, so they are
        // printed under the failure.
        for (const std::string& e : h.Echoes()) std::fprintf(stderr, "  %s\n", e.c_str());
        status = 1;
        continue;
      }
      while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
      // The three columns are the dialog picture, the view picture and the line. Trailing line
      // ends are stripped above, because one inside the text would break the entry in two.
      index += std::string(row.name) + ".png\t" + row.name + "_view.png\t" + line + "\n";
    }
  }
  // The index is written even after failures and lists only the rows whose pictures were saved. A
  // failure to write it also makes the exit status 1.
  if (!platform::WriteWholeFile(out + "/index.txt", index)) status = 1;
  std::printf("%s", index.c_str());
  if (profile) platform::RemoveFolderTree("/tmp", profile);
  return status;
}
