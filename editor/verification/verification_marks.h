#pragma once
// The loaded verification errors over the cell: each shown and enabled error whose box meets the area
// and is larger than the slim size on the screen, its point lists in a 3-pixel pen of the error colour
// and, while the document shows messages, its message label in a 1-pixel pen. Drawn in list order; an
// abort of the drawing stops it. The real-time check's errors follow the same way, through the placement
// of the edit cell, up to the display limit when it is set.

#include <map>
#include <utility>
#include <vector>

#include "editor/frame/drawing/view_marks.h"
#include "platform/base/painter.h"

class CCellDrawer;
class CCellView;
class CErrorList;

class CVerificationMarkSource : public CViewMarkSource {
 public:
  explicit CVerificationMarkSource(CCellView* view) : view_(view) {}
  void DrawVerificationErrors(CLayoutPainter& painter, const Rect& world_clip) override;
  void DrawRealTimeDrcErrors(CLayoutPainter& painter, const Rect& world_clip) override;

 private:
  struct ErrorLabel;
  // Draws the label, through the stamp of its text and size when one is made or can be made.
  void DrawErrorLabel(CLayoutPainter& painter, CCellDrawer& drawer, const ErrorLabel& label);
  // Asks the memory for what the records found after the k-th will read.
  void FetchAhead(const CErrorList& list, size_t k) const;
  // Draws the lines gathered so far in the wide pen, in one call, and empties the list.
  void DrawLines(CLayoutPainter& painter, const platform::Pen& wide);

  CCellView* view_;
  std::vector<uint32_t> found_;
  // Within one paint: the pixels of each (text, magnification) label relative to its origin's pixel.
  // Most errors share a few messages, and stamping a label's pixels costs far less than stroking it.
  std::map<std::pair<int32_t, double>, std::vector<platform::PixPoint>> stamps_;
  std::vector<platform::PixPoint> stamped_;
  std::vector<platform::PixSegment> lines_;
};

// Makes every cell view draw its document's verification errors.
void InstallVerificationMarks();
