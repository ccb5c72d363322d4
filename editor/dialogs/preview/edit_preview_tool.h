#pragma once
// CEditPreviewTool (mode 51): the preview of Rotate, Reflect, Size, Corner, Octbias, Remove Unnecessary
// Vertices and Set Repeat in The Object. Each engine builds its objects through the document's own
// build step (the one its command commits), so the preview shows exactly what OK will do. Every engine
// answers 1 when it built a preview and 0 when not (some after a message); its dirty rectangle then
// covers the old and new preview, and Refresh shows the result.
//
// Corner and Set Repeat leave the selection in the cell and draw the new shapes over it; the others
// take the selection aside first.

#include "editor/dialogs/preview/preview_tool.h"
#include "editor/document/cell_doc.h"
#include "editor/document/doc_set_repeat.h"

class CEditPreviewTool : public CPreviewTool {
 public:
  explicit CEditPreviewTool(CCellView* view) : CPreviewTool(view, kModeEditPreview) {}

  // Degrees counter-clockwise, about the pivots Rotate uses.
  int PreviewRotate(double angle);
  // 'X', 'Y' or 'Z' (any case); another letter builds nothing.
  int PreviewReflect(char axis);
  // Size's amounts: mode 0 um, 1 factors, 2 um^2; `equal` 0 scales x and y apart.
  int PreviewSize(double x, double y, int mode, int equal);
  // Angle 90, 45 or 0 (any); size um.
  int PreviewCorner(int angle, int outside, int outer, double size);
  int PreviewOctbias(double radius);
  int PreviewRemoveVertices(int edge, double length, int redundant);
  // The copies SetObjectRepeat would add for the grid (the selection stays in the cell).
  int PreviewSetRepeat(const CSetRepeatSpec& spec);

  // The wires "AutoWiring" would add (the document's own builders; the selection stays in the cell),
  // with the view zoomed to them grown by 0.5 um when `zoom` is set. 1 when at least one wire was built.
  // One side: `direction` "H"/"HORIZONTAL" (first the right port) or "V"/"VERTICAL" (first the upper).
  int AutoWiringPreviewOneSide(const AutoWiringParams& params, int zoom);
  // Around a corner: type "LEFTBOTTOM", "LEFTTOP", "RIGHTBOTTOM" or "RIGHTTOP".
  int AutoWiringPreviewHV(const AutoWiringHVParams& params, int zoom);

 private:
  int Turn(char axis, double angle);
  // Takes the built wires as the preview and zooms to them when asked.
  int ShowWires(CObjArray& wires, int zoom);
};
