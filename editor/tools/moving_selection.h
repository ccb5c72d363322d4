#pragma once
// The feedback of a selection shown displaced while it is dragged (the select tool's move and copy drags,
// the move tool, the paste tool): the objects drawn at the pixel offset, or, when the view would draw more
// than 200 of them, the extent box with both diagonals in XOR. The objects are the caller's (found again
// at every draw: they are never held across events); nothing of the cell changes.

#include <vector>

#include "geometry/geo_types.h"
#include "platform/base/painter.h"

class CCell;
class CMouseTool;
class CObj;

class CMovingSelection {
 public:
  // The pixel margins the erase adds around the displaced extent (left and top, right and bottom).
  CMovingSelection(int margin_before, int margin_after, int box_pen_kind)
      : margin_before_(margin_before), margin_after_(margin_after), box_pen_kind_(box_pen_kind) {}

  // Takes the extent of the objects (view coordinates, labels by their text box) and forgets what was
  // shown. False when there is nothing to show.
  bool Begin(const CMouseTool& tool, const std::vector<const CObj*>& objects);
  // The extent taken by Begin (view coordinates).
  const Rect& Extent() const { return extent_; }
  // Draws the objects displaced by (target - anchor), edit-cell points, erasing nothing. `many` picks the
  // box with diagonals.
  void Draw(const CMouseTool& tool, const std::vector<const CObj*>& objects, const Point& anchor,
            const Point& target, bool many);
  // Removes what Draw showed last: the box drawn again, or the displaced extent copied back from the
  // back buffer.
  void Erase(const CMouseTool& tool);
  bool IsShown() const { return shown_; }
  void Forget() { shown_ = false; }

 private:
  void DrawBox(const CMouseTool& tool, const platform::PixPoint& offset);

  int margin_before_;
  int margin_after_;
  int box_pen_kind_;
  Rect extent_{};
  bool shown_ = false;
  bool many_ = false;
  platform::PixPoint offset_{};
};

// The selected objects of the cell in selection order (read through its const side).
std::vector<const CObj*> SelectedObjects(const CCell* cell);
