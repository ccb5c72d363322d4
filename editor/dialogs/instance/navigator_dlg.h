#pragma once
// The Instance Select Navigator: the instances under the view's reference point (the one view pixel
// that holds it), one row each by the name of the cell placed, rows in name order and bound to their
// instances, checked when selected. OK gives each instance the state of its box and reports the
// selection; the change is one undo step and is journaled as "SelectId"/"DeselectId" lines inside one
// "StartNewUndo"/"StopNewUndo" bracket, so a replay selects the same objects. "Attribute" applies as OK
// does and then the command "Attribute" opens the attribute dialog of the selection.

#include <vector>

#include "geometry/geo_types.h"
#include "platform/ui/dialog.h"

class CCell;
class CCellDoc;
class CDocView;
class CInstance;

namespace platform::ui {
class CReportList;
}

// The world rectangle (edit-cell coordinates) of the view pixel that holds `point` (edit-cell
// coordinates): the view's mapping, with the edit-in-place placement when a cell is entered.
Rect NavigatorPickWindow(const CDocView& view, const Point& point);
// The instances of `cell` whose box meets `window` (edges included), from the instance tree, in the
// cell's object order.
std::vector<CInstance*> InstancesInWindow(const CCell& cell, const Rect& window);
// The same instances ordered as the rows: by placed cell name without regard to case, equal names in
// object order (so each row is bound to the first instance of its name not yet bound).
std::vector<CInstance*> NavigatorRows(std::vector<CInstance*> instances);

class CInstanceSelectNavigatorDlg : public platform::ui::CDialog {
 public:
  enum : int { kAttribute = 1398, kList = 1401, kSelectAll = 1402, kClearAll = 1403 };
  explicit CInstanceSelectNavigatorDlg(CCellDoc* doc, QWidget* parent = nullptr);
  // Stores the point unless its x is the smallest int32 (none).
  void SetReferencePoint(const Point& point);

  platform::ui::CReportList* List() const;
  const std::vector<CInstance*>& RowInstances() const { return rows_; }
  // "Attribute" ended the dialog: the caller runs the command "Attribute" after it closed.
  bool AttributeRequested() const { return attribute_; }

 protected:
  bool Build() override;
  bool OnInitDialog() override;
  void OnCommand(int id) override;
  void OnOK() override;

 private:
  CCell* EditCell() const;
  void FillInstanceList();
  // Gives each row's instance the state of its box, one undo step and its journal lines; false without
  // a document, an edit cell or a view.
  bool Apply();

  CCellDoc* doc_;
  Point reference_{INT32_MIN, INT32_MIN};
  std::vector<CInstance*> rows_;
  bool attribute_ = false;
};
