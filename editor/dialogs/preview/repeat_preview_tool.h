#pragma once
// CRepeatPreviewTool (mode 45): the preview of the Repeat dialog. It holds the selection and shows the
// copies of the array (the document's own array build), of the polar repeat and of the repeat along
// the last selected object (editor/document/repeat_build.h); after a polar or along run the held
// objects are drawn too, since they stay where they are. More than 10^6 copies are refused.

#include <string>

#include "editor/dialogs/preview/preview_tool.h"
#include "editor/document/repeat_build.h"

class CRepeatPreviewTool : public CPreviewTool {
 public:
  static constexpr int64_t kMaxCopies = 1000000;
  explicit CRepeatPreviewTool(CCellView* view);

  // Distances um, angles degrees; "interval" (any case) adds the held objects' width and height.
  int PreviewArray(int rows, int columns, const std::string& distance_type, double dx, double dy, double angle,
                   int separate);
  int PreviewCircular(double centre_x, double centre_y, double radius, double start, double end, int mode,
                      double angle_between, int total, int rotate, int base_point);
  int PreviewAlongObject(int mode, int total, double distance, int rotate, int base_point);
};

// The view's grid snapping and arc-marker width for the repeat builders (nothing without a view).
CRepeatContext RepeatContextOf(const CCellView* view);
