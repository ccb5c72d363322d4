#pragma once
// What the open dialogs of a cell window show in its view: the two points of the Measure Point and
// Measure Objects dialogs as long as both point texts are filled.

#include "editor/frame/drawing/view_marks.h"

class CCellView;

class CDialogMarkSource : public CViewMarkSource {
 public:
  explicit CDialogMarkSource(CCellView* view) : view_(view) {}
  // The points (edit-cell micrometres) of the document's open dialog: 0 Measure Point, 1 Measure Objects.
  bool MeasurePoints(int dialog, MarkerPoint* first, MarkerPoint* second) const override;
  // The rows selected in the view's Edit Vertices window (edit-cell micrometres).
  bool EditVertexPoints(std::vector<MarkerPoint>* points) const override;
  // Empties the texts of both measure dialogs; true when either showed its points.
  bool ClearDialogMarks() override;

 private:
  CCellView* view_;
};

// Makes every cell view draw the marks of its document's dialogs.
void InstallDialogMarks();
