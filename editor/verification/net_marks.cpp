/*
 * Connects the net dialogs to the views and to the command words. When a view paints, the mark
 * source asks for the dialogs open on its document and draws what they hold; it stores no marks
 * itself, so clearing them means telling the dialogs. The command entries work on the active
 * view's document and answer cancel if there is none or the dialog does not open.
 */
#include "editor/verification/net_marks.h"

#include "editor/commands/command_dialogs.h"
#include "editor/document/cell_doc.h"
#include "editor/frame/app/main_frame.h"
#include "editor/frame/drawing/highlight_shapes.h"
#include "editor/frame/view/cell_view.h"
#include "editor/verification/mark_net_dlg.h"
#include "editor/verification/net_navigator_dlg.h"
#include "editor/verification/netlist_viewer_dlg.h"
#include "platform/base/text.h"

void CNetMarkSource::DrawResultHighlights(CLayoutPainter& painter, CCell* cell, const Rect& world_clip,
                                          const CTransform& placement) {
  CCellDoc* doc = view_ ? view_->Document() : nullptr;
  // The marks are in the edit cell's coordinates, so other cells being painted are skipped;
  // placement puts them where that cell is drawn.
  if (!doc || !cell || cell != doc->GetEditCell()) return;
  if (CNetNavigatorDlg* navigator = CNetNavigatorDlg::OpenFor(doc)) {
    std::vector<const HighlightRecord*> nets;
    for (const HighlightRecord& r : navigator->Drawn()) nets.push_back(&r);
    // The navigator's nets go in one call under a common box, while the other two dialogs each
    // pass one record with its own box.
    if (!nets.empty()) DrawHighlightShapes(painter, view_->Drawer(), nets, navigator->GetHighlightBox(), placement, world_clip);
  }
  if (CMarkNetDlg* mark = CMarkNetDlg::OpenFor(doc))
    if (const HighlightRecord* net = mark->Highlight())
      DrawHighlightShapes(painter, view_->Drawer(), {net}, net->box, placement, world_clip);
  if (CNetlistViewerDlg* viewer = CNetlistViewerDlg::OpenFor(doc)) {
    if (const HighlightRecord* record = viewer->GetHighlighted())
      DrawHighlightShapes(painter, view_->Drawer(), {record}, record->box, placement, world_clip);
    else
      viewer->ShowAgain();
  }
}

// Tells whether any mark was present, so each dialog is asked before it is emptied. The short
// circuit skips only the question; every open dialog is still cleared.
bool CNetMarkSource::ClearDialogMarks() {
  CCellDoc* doc = view_ ? view_->Document() : nullptr;
  bool shown = false;
  if (CMarkNetDlg* mark = doc ? CMarkNetDlg::OpenFor(doc) : nullptr) {
    shown = mark->MarkedNet() != nullptr;
    mark->DropMark();
  }
  if (CNetlistViewerDlg* viewer = doc ? CNetlistViewerDlg::OpenFor(doc) : nullptr) {
    shown = shown || viewer->GetHighlighted();
    viewer->Reset();
  }
  if (CNetNavigatorDlg* navigator = doc ? CNetNavigatorDlg::OpenFor(doc) : nullptr) {
    shown = shown || !navigator->Drawn().empty();
    navigator->Reset();
  }
  return shown;
}

namespace {

CCellView* ActiveView(CMainFrame* frame) { return frame ? frame->ActiveCellView() : nullptr; }

}  // namespace

void InstallNetMarks() {
  AddViewMarkSourceFactory("nets", [](CCellView* view) -> std::unique_ptr<CViewMarkSource> {
    return std::make_unique<CNetMarkSource>(view);
  });
}

void InstallNetDialogs(CCommandDialogs& dialogs, CMainFrame* frame) {
  CMainFrame* f = frame;
  const auto mark_net = [f](const std::string& word, CDialogValues* values) -> DialogAnswer {
    CCellView* view = ActiveView(f);
    CCellDoc* doc = view ? view->Document() : nullptr;
    CMarkNetDlg* dialog = CMarkNetDlg::ForDocument(doc);
    // Every word opens the dialog first, since adding, deleting and finding need its tracer and
    // list. If it is already open, Show changes nothing.
    if (!dialog || !dialog->Show(view)) return kDialogCancel;
    // The conditional yields a temporary copy, which the reference keeps alive to the end of the
    // lambda; without values the list is empty.
    const std::vector<std::string>& a = values ? values->args : std::vector<std::string>{};
    if (platform::EqualsNoCase(word, "marknetadd") || platform::EqualsNoCase(word, "marknetdel")) {
      // A wrong number of names or an empty one changes no rule and gives no message, but the
      // dialog stays open.
      if (a.size() != 3 || a[0].empty() || a[1].empty() || a[2].empty()) return kDialogDone;
      if (platform::EqualsNoCase(word, "marknetadd"))
        dialog->AddConnection(a[0], a[1], a[2]);
      else
        dialog->DeleteConnection(a[0], a[1], a[2]);
    } else if (platform::EqualsNoCase(word, "marknetfind")) {
      dialog->FindFromCommand();
    }
    return kDialogDone;
  };
  // One handler serves four words and tells them apart by name; plain marknet matches no branch
  // and only opens the dialog.
  for (const char* word : {"marknet", "marknetadd", "marknetdel", "marknetfind"})
    dialogs.SetEntry(word, mark_net);
  dialogs.SetEntry("netlistviewer", [f](const std::string&, CDialogValues*) -> DialogAnswer {
    CCellView* view = ActiveView(f);
    CNetlistViewerDlg* dialog = CNetlistViewerDlg::ForDocument(view ? view->Document() : nullptr);
    return dialog && dialog->Open(view) ? kDialogDone : kDialogCancel;
  });
  dialogs.SetEntry("netnavigator", [f](const std::string&, CDialogValues*) -> DialogAnswer {
    CCellView* view = ActiveView(f);
    CNetNavigatorDlg* dialog = CNetNavigatorDlg::ForDocument(view ? view->Document() : nullptr);
    return dialog && dialog->Show(view) ? kDialogDone : kDialogCancel;
  });
}

// Mark Net dialogs of closed documents stay in their map until the next ForDocument, so this frees
// those as well.
void DestroyNetDialogs() {
  CMarkNetDlg::DestroyAll();
  CNetNavigatorDlg::DestroyAll();
  CNetlistViewerDlg::DestroyAll();
}
