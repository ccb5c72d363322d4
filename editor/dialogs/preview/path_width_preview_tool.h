#pragma once
// CPathWidthPreviewTool (mode 50): the preview of the Path Width dialog. It holds only the selected
// paths (every other object stays selected and drawn in the cell) and shows the tapered polygons
// FlattenPathWidth would make of them.

#include "editor/dialogs/preview/preview_tool.h"

class CPathWidthPreviewTool : public CPreviewTool {
 public:
  explicit CPathWidthPreviewTool(CCellView* view);
  // Widths in um: 1 when the preview was rebuilt, 0 after "ERROR>  The width must be larger than 0."
  // or "ERROR>  There is no path" (the last preview stays).
  int BuildTaperedPaths(double start_width, double end_width);

 private:
  int HoldPaths();
};
