#pragma once
// The loaded verification errors over the cell: each shown and enabled error whose box meets the area
// and is larger than the slim size on the screen, its point lists in a 3-pixel pen of the error colour
// and, while the document shows messages, its message label in a 1-pixel pen. Drawn in list order; an
// abort of the drawing stops it. The real-time check's errors follow the same way, through the placement
// of the edit cell, up to the display limit when it is set.

#include "editor/frame/drawing/view_marks.h"

class CCellView;

class CVerificationMarkSource : public CViewMarkSource {
 public:
  explicit CVerificationMarkSource(CCellView* view) : view_(view) {}
  void DrawVerificationErrors(CLayoutPainter& painter, const Rect& world_clip) override;
  void DrawRealTimeDrcErrors(CLayoutPainter& painter, const Rect& world_clip) override;

 private:
  CCellView* view_;
  std::vector<uint32_t> found_;
};

// Makes every cell view draw its document's verification errors.
void InstallVerificationMarks();
