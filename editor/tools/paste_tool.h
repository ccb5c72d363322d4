#pragma once
// CPasteTool (mode 25): places the clipboard's objects with the mouse. PasteClipboard without a point
// hands the objects over in the install record (its variant is the journal flag: the clipboard came from
// a copy this cell's journal holds). The tool owns them, outside the cell and outside the selection, and
// shows them displaced with the pointer (the anchor, the snapped lower left of their extent, under the
// grid-snapped pointer; more than 200 objects as the extent's box with its diagonals); a quick rotation key
// turns them about the anchor; a left click places them through PasteAtOffset and the release ends the
// tool. Ended unplaced (right button, Esc, "Cancel", another tool) it frees them: the cell is unchanged.
//
// The journal: with the flag set and no turn, the line "PasteClipboard x,y" (echoed), whose point the
// typed handler turns back into the same displacement: the objects' box centre, snapped, moved by the
// displacement. Otherwise each object's creation line, between StartNewUndo and StopNewUndo, no echo.
// Undo and Redo stay off for the tool's whole life.

#include <memory>
#include <vector>

#include "editor/database/obj.h"
#include "editor/tools/mouse_tool.h"
#include "editor/tools/moving_selection.h"

inline constexpr int kModePaste = 25;

class CPasteTool : public CMouseTool {
 public:
  explicit CPasteTool(CCellView* view);
  ~CPasteTool() override;

  // Takes the record's objects and its journal flag, then sets up.
  void TakeInstall(CToolInstall& record) override;
  // Takes the objects (owned from now on), the extent, the anchor and the pointer's point; false without
  // a document, an edit cell or objects.
  bool Setup(int journal, std::vector<CObj*> objects);
  void OnLButtonDown(int flags, int x, int y) override;
  void OnLButtonUp(int flags, int x, int y) override;
  void OnRButtonUp(int flags, int x, int y) override;
  void OnMouseMove(int flags, int x, int y) override;
  void OnKeyDown(int key, int repeat, int flags) override;
  void EraseFeedback() override;
  void DrawFeedback() override;
  void Retire() override;

  // Turns the floating objects by 90 degrees about the anchor; false when nothing turned or once placed.
  bool QuickRotate();
  // The objects still floating (empty once placed).
  std::vector<const CObj*> Objects() const;
  bool IsLarge() const { return objects_.size() > kDetailLimit; }
  bool IsPlaced() const { return placed_; }
  bool IsTurned() const { return turned_; }
  // The point a "PasteClipboard" line must name (edit-cell coordinates) for its replay to move the
  // objects by `d`, and the displacement that replay gives; the click places by that displacement.
  void ReplayPoint(const Point& d, Point* point, Point* displacement) const;

  static constexpr size_t kDetailLimit = 200;

 private:
  void Draw();
  void Erase();

  std::vector<std::unique_ptr<CObj>> objects_;
  CMovingSelection moving_{5, 6, 6};
  int journal_ = 0;
  bool set_up_ = false;
  bool placed_ = false;
  bool turned_ = false;
  bool pressed_ = false;
};
