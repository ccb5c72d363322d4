#pragma once
// CInstanceTool (mode 8): places one instance or array of a cell with the mouse. The preview, built from
// the Instance dialog's last confirmed values, follows the grid-snapped pointer; a quick rotation key
// turns it by 90 degrees; a left click moves it to the click and runs the echoed line
// "Instance cell x,y angle mag Yes|No columns rows column-spacing row-spacing", then ends the tool.
//
// The preview is the instance itself, drawn with the instance selection pen, except that a placed cell
// showing more than 200 objects in view is drawn as the instance's box with its name, as the view draws
// an unexpanded instance. An instance whose cell the project does not hold, or "interval" distances for
// a cell that cannot be found, draws and issues nothing; right button, Esc and "Cancel" still end it.

#include <memory>
#include <string>

#include "editor/commands/command.h"
#include "editor/database/instance.h"
#include "editor/tools/mouse_tool.h"

// The values the Instance dialog confirmed last; the program keeps one record, which the dialog writes
// and every new instance tool reads. Distances in micrometres, angle in degrees.
struct CInstanceValues {
  std::string cell;
  int columns = 1;
  int rows = 1;
  double column_distance = 0;
  double row_distance = 0;
  std::string distance_type = "spacing";  // or "interval": gaps between neighbouring copies
  double rotation = 0;
  double magnification = 1;
  int reflect = 0;  // nonzero: reflected
};
CInstanceValues& LastInstanceValues();

class CInstanceTool : public CMouseTool {
 public:
  explicit CInstanceTool(CCellView* view);
  ~CInstanceTool() override;

  // The record's first value, when given, is the cell chosen in the project pane: it replaces the
  // dialog's cell name.
  void TakeInstall(CToolInstall& record) override;
  void OnLButtonDown(int flags, int x, int y) override;
  void OnRButtonUp(int flags, int x, int y) override;
  void OnMouseMove(int flags, int x, int y) override;
  void OnKeyDown(int key, int repeat, int flags) override;
  void EraseFeedback() override;
  void DrawFeedback() override;
  void Retire() override;

  // Null when the values give no placement ("interval" for a missing cell).
  const CInstance* Preview() const { return preview_.get(); }
  // Turns the preview by 90 degrees (from 270 and above back below 360) and draws it at its offset.
  void QuickRotate();
  // The line a click at the preview's offset runs.
  CCommand CommandLine() const;
  // The world area the preview covers on screen (the empty rectangle without a preview).
  Rect PreviewArea() const;

 private:
  void Build(const CInstanceValues& values);
  // The placed cell exists in the project.
  bool CellExists() const;
  // Draws the preview at its offset; false when nothing could be drawn.
  bool DrawPreview();
  void MovePreviewTo(const Point& p);

  std::unique_ptr<CInstance> preview_;
  bool show_origin_ = false;
};
