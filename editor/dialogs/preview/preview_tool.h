#pragma once
// CPreviewTool: the base of the parameter dialogs' preview tools (the edit preview, mode 51; the repeat
// preview, 45; the tapered-path preview, 50). While it is the view's current tool it holds the selected
// objects out of the edit cell (detached, unchanged, so the view no longer paints them), keeps the
// preview objects it builds (free objects of no cell, no tree, no undo record) and draws them over the
// window image after each repaint. When it stops being current (or dies) the held objects go back to
// their slots, selected again, and the area it touched is redrawn. Nothing previewed ever enters a cell.
//
// Drawing: the overlay goes onto the window image only; erasing an old preview is a copy from the back
// buffer over the dirty rectangle. The back buffer is rebuilt only when the held set changes (after a
// hold); every later engine run just restores the dirty rectangle and draws the overlay anew.
//
// A dialog keeps a Handle() (a weak reference): the tool clears it when it dies, so a tool the view
// deleted (another tool chosen, the window closed) is never touched again.

#include <functional>
#include <memory>
#include <vector>

#include "editor/tools/mouse_tool.h"
#include "geometry/geo_types.h"

class CCellDoc;
class CObj;

// Mode ids of the preview tools ("Cancel" ends them; the dialogs test them).
enum PreviewToolMode : int { kModeRepeatPreview = 45, kModePathWidthPreview = 50, kModeEditPreview = 51 };

class CPreviewTool : public CMouseTool {
 public:
  CPreviewTool(CCellView* view, int mode);
  ~CPreviewTool() override;

  // The area of the last preview (edit-cell database units); left == INT32_MIN when empty.
  Rect GetDirtyRect() const;
  // The box of the held objects (arcs with their centre markers); left == INT32_MIN when empty.
  Rect GetSelectionBox() const;
  const std::vector<CObj*>& Held() const { return held_; }
  const std::vector<CObj*>& PreviewObjects() const { return preview_; }
  CCellDoc* Document() const { return doc_; }
  CCell* Cell() const { return cell_; }

  using WeakHandle = std::weak_ptr<CPreviewTool*>;
  WeakHandle Handle() const { return self_; }
  // The tool behind a handle, or null once it has died.
  static CPreviewTool* FromHandle(const WeakHandle& handle);

  // Takes the selection out of the cell (when nothing is held yet); `keep` decides per object whether
  // it stays in the cell and the selection instead (the tapered-path preview keeps all but paths).
  // The number of objects held.
  int HoldSelection(const std::function<bool(const CObj*)>& keep = {});

  // Shows the result of the last engine run: restores the old area and draws the new overlay, or, right
  // after a hold, has the document redraw the area (the back buffer must lose the held objects).
  void Refresh();

  // The overlay, after each repaint of the window.
  void DrawFeedback() override;
  // Gives the held objects back and redraws what the preview touched.
  void Retire() override;

 protected:
  // The common start of an engine run: dirty = selection box, the old preview deleted (its area added).
  void StartRun();
  // Takes a preview object: id -1, selected, its box (arc: with centre marker) added to the dirty area.
  void AddPreview(CObj* object);
  // Grows the rectangle (kEmptyBox when empty) by the object's box, and an arc's centre marker.
  void GrowByObject(Rect* r, const CObj& object) const;
  // Draws one preview object with its layer's pen (instances in the instance pen), in copy mode.
  void DrawPreviewObject(const CObj& object);
  // While it lives the held objects are back in their slots and in the selection, for a document build
  // step that reads the cell (group boxes, the selection list); they leave again at its end.
  class HeldInCell {
   public:
    explicit HeldInCell(CPreviewTool& tool);
    ~HeldInCell();
    HeldInCell(const HeldInCell&) = delete;
    HeldInCell& operator=(const HeldInCell&) = delete;

   private:
    CPreviewTool& tool_;
  };

  CCellDoc* doc_ = nullptr;
  CCell* cell_ = nullptr;
  std::vector<CObj*> held_;
  std::vector<CObj*> preview_;
  Rect dirty_ = kEmptyBox;
  Rect selection_box_ = kEmptyBox;
  // The held set changed since the window last showed it: the next refresh rebuilds the area.
  bool held_changed_ = false;
  // Also drawn by the overlay (the repeat preview shows the held objects of its circular and along runs).
  bool draw_held_ = false;

 private:
  void GiveBack(bool redraw);
  void RedrawWorld(const Rect& r);
  std::shared_ptr<CPreviewTool*> self_;
  bool given_back_ = false;
};
