#pragma once
// The nets of the document's net dialogs over the cell: the Net Navigator's drawn nets, the Mark Net
// dialog's marked net and the Netlist Viewer's highlighted record, in that order, for the edit cell
// wherever it is drawn. Before edit in place changes cells the marks go (DropMark and the two Resets).
// Also the entries of the words MarkNet, MarkNetAdd, MarkNetDel, MarkNetFind, NetlistViewer and
// NetNavigator in the command dialogs.

#include "editor/frame/drawing/view_marks.h"

class CCellView;
class CMainFrame;

class CNetMarkSource : public CViewMarkSource {
 public:
  explicit CNetMarkSource(CCellView* view) : view_(view) {}
  void DrawResultHighlights(CLayoutPainter& painter, CCell* cell, const Rect& world_clip,
                            const CTransform& placement) override;
  bool ClearDialogMarks() override;

 private:
  CCellView* view_;
};

class CCommandDialogs;

// The mark source of every cell view.
void InstallNetMarks();
// Destroys every net dialog (the frame is going).
void DestroyNetDialogs();
// The six words' entries in `dialogs` (the frame's set of command dialogs).
void InstallNetDialogs(CCommandDialogs& dialogs, CMainFrame* frame);
