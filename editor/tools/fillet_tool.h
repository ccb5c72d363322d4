#pragma once
// CFilletTool (mode 40): rounds ("curve") or chamfers ("line") corners of the selected rectangles and
// polygons one click at a time, with the values of the Fillet / Chamfer dialog. The selection stays in
// the cell for the tool's whole life; the view leaves it out of the picture (the edit-in-progress flag)
// and the tool draws it, with the corner under the pointer already rounded as the click would round it.
// A left click with a corner of any selected rectangle or polygon in its pick square runs one echoed line
// "Fillet x,y radius vertices curve|line Dialog" (x,y the unsnapped click in the edit cell) and the tool
// goes on with the new selection. "All Preview" shows every corner rounded at each repaint, from copies
// kept until the values or the selection change. Right clicks change nothing; Esc, "Cancel" or the
// dialog's closing end the tool.
//
// The dialog is made through the factory the dialogs install (the tools include no dialog code) and
// hands its values through SetParameters; without one the values come from the "Fillet" profile section.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/commands/command.h"
#include "editor/database/obj.h"
#include "editor/tools/mouse_tool.h"

inline constexpr int kModeFillet = 40;

class CFilletTool;

// The dialog's values as the tool reads them.
struct CFilletValues {
  double radius = 1;  // micrometres (the chamfer's distance for "line"), 0 to 1,000,000
  int type = 0;       // 0 "curve", 1 "line"
  int vertices = 20;  // of a rounded corner, 4 to 10,000
};
// The "Fillet" profile section's Type, Radius and NumberofVertices, clamped.
CFilletValues FilletProfileValues();
// The values brought into their ranges.
CFilletValues ClampedFilletValues(CFilletValues v);

// The tool's modeless dialog, owned by the tool and destroyed with it.
class CFilletPanel {
 public:
  virtual ~CFilletPanel() = default;
  virtual bool HasWindow() const { return true; }
  // After a click rounded a corner: "Apply &All" and "All Preview" are disabled.
  virtual void DisableApplyAll() {}
};
using FilletPanelFactory = std::function<std::unique_ptr<CFilletPanel>(CFilletTool& tool)>;
FilletPanelFactory& CurrentFilletPanelFactory();

class CFilletTool : public CMouseTool {
 public:
  explicit CFilletTool(CCellView* view);
  ~CFilletTool() override;

  void OnLButtonDown(int flags, int x, int y) override;
  void OnMouseMove(int flags, int x, int y) override;
  void EraseFeedback() override;
  void DrawFeedback() override;
  void EraseCrossHair() override;
  void Retire() override;

  // The dialog's values (clamped); the previews follow them.
  void SetParameters(const CFilletValues& values);
  const CFilletValues& Values() const { return values_; }
  // "All Preview": every corner rounded at the next repaints.
  void SetPreviewAll(bool all);
  bool HasDialog() const { return panel_ && panel_->HasWindow(); }
  // Called by the Fillet handler after a click's line rounded a corner: 1 when a dialog was told.
  int DisableDialogApplyAll();

  // The line a click at the edit-cell point runs; its word is empty when no selected rectangle or
  // polygon has a vertex in the pick square.
  CCommand CommandAt(const Point& p) const;
  // Rounded copies the last drawing showed (tests and benchmarks).
  int ShownCopies() const { return shown_copies_; }
  bool IsCornerUnderPointer() const { return !corner_key_.empty(); }
  // How often "All Preview" built its copies.
  int AllPreviewBuilds() const { return all_builds_; }

 private:
  struct Hit {
    const CObj* object;
    int vertex;
    bool operator==(const Hit&) const = default;
  };
  using Copies = std::vector<std::pair<const CObj*, std::unique_ptr<CObj>>>;
  std::vector<const CObj*> Held() const;
  std::vector<Hit> HitsAt(const Point& p) const;
  // The copies of the objects under the window (or of every corner without one), invalid ones left out
  // with one message each when `report`.
  void BuildCopies(const Rect* window, bool report, Copies* out) const;
  bool AllCopiesCurrent() const;
  // Draws the held objects, each replaced by its copy in `copies` when it has one.
  void Draw(const Copies& copies);
  // Copies the held objects' screen area back from the back buffer.
  void Restore();
  // Copies the area's pixels back and draws again the held objects meeting them (with their copies).
  void RedrawArea(const Rect& area, const Copies& copies);
  // Draws the held objects (with their copies) whose box meets the edit-cell rectangle.
  void DrawMeeting(const Rect& touched, const Copies& copies);
  // The edit-cell box of a client rectangle (one pixel wider each way).
  Rect EditRectOf(const platform::PixRect& pixels) const;
  Rect HeldBox(const Copies& copies) const;
  void RepaintSelection();

  CFilletValues values_;
  std::unique_ptr<CFilletPanel> panel_;
  bool preview_all_ = false;
  // The corner preview: the hits it was built for and its copies.
  std::vector<Hit> corner_key_;
  Copies corner_copies_;
  // "All Preview"'s copies and what they were built from.
  Copies all_copies_;
  std::vector<const CObj*> all_selection_;
  CFilletValues all_values_{-1, -1, -1};
  Rect shown_box_{kNoPointX, 0, 0, 0};
  int shown_copies_ = 0;
  int all_builds_ = 0;
  bool drawn_ = false;
  bool drawing_ = false;
};
