#pragma once
// CLabelTool (mode 7): places a label, or its letters as paths or polygons, with the mouse. The values
// come from the Label dialog through SetParameters (text, type, layer, rotation, justification, scale,
// weight); the preview follows the gravity-snapped pointer, or sits at the view's reference point while
// there is one; a left click (or the dialog's OK with a reference point) runs the echoed line
// "Label text layer x,y angle justification scale [PATH|POLYGON weight]" and ends the tool.
//
// The layer is looked up by name and never created by a preview; a layer that does not exist (or lost
// its display record) draws and issues nothing. "LayerChange" makes the new current layer the tool's
// layer for preview and line. The letters of types 1 and 2 are built once per change of the values, at
// the preview's origin, and moved with it.
//
// The dialog is made through the factory the dialogs install (the tools include no dialog code); without
// one the values start from the "LabelDialog" profile section, the current layer and the text "Label".

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/commands/command.h"
#include "editor/database/label.h"
#include "editor/tools/drawing_tool.h"

class CLabelTool;

// The Label dialog's values as the tool reads them (rotation in degrees, weight in micrometres).
struct CLabelValues {
  std::string text = "Label";
  int type = 0;  // 0 "Label", 1 "Label to Path", 2 "Label to Polygon"
  std::string layer;
  double rotation = 0;
  std::string justification = "LB";  // its first two letters are the code ("CB : Center - Bottom")
  double scale = 1;
  double weight = 1;
};
// The values a new label tool starts with when no dialog gives them: the "LabelDialog" profile section's
// type, rotation, justification, scale and weight, the current drawing layer and the text "Label".
CLabelValues LabelProfileValues();

// The tool's modeless parameter dialog, owned by the tool and destroyed with it.
class CLabelPanel {
 public:
  virtual ~CLabelPanel() = default;
};
using LabelPanelFactory = std::function<std::unique_ptr<CLabelPanel>(CLabelTool& tool)>;
LabelPanelFactory& CurrentLabelPanelFactory();

class CLabelTool : public CDrawingTool {
 public:
  explicit CLabelTool(CCellView* view);
  ~CLabelTool() override;

  void OnLButtonDown(int flags, int x, int y) override;
  void OnRButtonUp(int flags, int x, int y) override;
  void OnMouseMove(int flags, int x, int y) override;
  void EraseFeedback() override;
  void DrawFeedback() override;
  int RefreshLayer() override;
  void Retire() override;

  // Takes the dialog's values and rebuilds the preview at its origin (scale and weight that are not
  // positive keep their previous values); 1.
  int SetParameters(const CLabelValues& values);
  // Dialog-open flag := open; closed with a reference point set places the label at once.
  void ConfirmParameters(bool open);
  const CLabelValues& Values() const { return values_; }
  // Null until a preview could be built (a known layer and a valid justification).
  const CText* Preview() const { return preview_.get(); }
  // The letters of types 1 and 2, as they stand now.
  const std::vector<std::unique_ptr<CObj>>& Letters() const { return letters_; }
  // The line a click would run; its word is empty when there is nothing to place.
  CCommand CommandLine() const;
  Rect PreviewArea() const;
  // Removes every tool drawing from the window (the view calls it after a right-button release).
  void RestoreViewImage();

 private:
  // Rebuilds the preview from the values; the old one stays when the layer or justification is bad.
  void Build();
  void MoveTo(const Point& p);
  bool DrawPreview();
  void Place();

  CLabelValues values_;
  std::unique_ptr<CText> preview_;
  std::vector<std::unique_ptr<CObj>> letters_;
  bool show_origin_ = false;
  bool dialog_open_ = true;
  std::unique_ptr<CLabelPanel> panel_;
};
