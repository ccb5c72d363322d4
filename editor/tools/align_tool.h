#pragma once
// CAlignObjectTool (mode 35): picks the reference of "AlignObject" among the selected objects. A left
// click inside a selected object makes the one whose outline lies nearest the click the reference (a
// grouped object brings its whole group's extent); guide lines through the reference edge, centre line or
// spacing edges of the dialog's mode run across the selection; the dialog's Align builds and runs the
// echoed line "AlignObject MODE coordinate..." (BuildAlignCommand). A reference mark in the view takes
// the place of a reference object. Right clicks and releases change nothing; Esc, "Cancel" or the
// dialog's closing end the tool.
//
// The dialog is made through the factory the dialogs install and hands its mode and spacing through
// SetParameters; the tool writes the reference back into the values. Without a dialog the mode comes from
// "AlignType" in the "AlignObjectDialog" profile section.

#include <functional>
#include <memory>

#include "editor/commands/command.h"
#include "editor/tools/mouse_tool.h"

inline constexpr int kModeAlignObject = 35;

class CAlignObjectTool;

struct CAlignValues {
  // 0 "to Top", 1 "to Left", 2 "to Right", 3 "to Bottom", 4 "to Horizontal Center Line",
  // 5 "to Vertical Center Line", 6 spacing "to Horizontal", 7 spacing "to Vertical".
  int mode = 0;
  double spacing = 0;  // micrometres
  // Written by the tool: the reference point and box (edit-cell database units).
  int32_t reference_x = 0, reference_y = 0;
  Rect reference_box{0, 0, 0, 0};
};

class CAlignPanel {
 public:
  virtual ~CAlignPanel() = default;
};
using AlignPanelFactory = std::function<std::unique_ptr<CAlignPanel>(CAlignObjectTool& tool)>;
AlignPanelFactory& CurrentAlignPanelFactory();

class CAlignObjectTool : public CMouseTool {
 public:
  explicit CAlignObjectTool(CCellView* view);
  ~CAlignObjectTool() override;

  void OnLButtonDown(int flags, int x, int y) override;
  void OnLButtonUp(int /*flags*/, int /*x*/, int /*y*/) override {}
  void EraseFeedback() override;
  void DrawFeedback() override;
  void EraseCrossHair() override;
  void Retire() override;

  // The dialog's mode and spacing (a mode outside 0..7 keeps the old one); the guide lines follow.
  void SetParameters(const CAlignValues& values);
  // The values with the reference as it stands now.
  CAlignValues Values();
  // Makes the selected object under the edit-cell point the reference: true when one was found (the
  // previous reference stays otherwise).
  bool PickReference(const Point& p);
  const CObj* Reference() const { return reference_; }
  // The line Align runs; its word is empty without a reference or with a negative spacing.
  CCommand BuildAlignCommand();
  // The dialog's Align: runs the line echoed, saves the mode under "AlignType"; the result of the line.
  int Align();

 private:
  // Fills the reference values from the view's reference mark or the reference object; false without
  // either. `lines` receives the guide lines (pairs of edit-cell points).
  bool UpdateReference(std::vector<std::pair<Point, Point>>* lines);
  bool SelectionBox(Rect* box) const;
  // The reference object still selected in the edit cell (it may have been deselected or deleted).
  bool ReferenceValid() const;
  void RestoreClientArea();

  CAlignValues values_;
  const CObj* reference_ = nullptr;
  std::unique_ptr<CAlignPanel> panel_;
  bool drawing_ = false;
  bool shown_ = false;
};
