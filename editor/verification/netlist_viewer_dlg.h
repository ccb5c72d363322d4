#pragma once
// The Netlist Viewer (451): the devices of the last extraction with shapes, their terminal nets, model
// and sizes, searched in eight modes; a double click on a device's name or a terminal's net highlights
// its outline in the view (centred with "Scroll to the found"). One object per document; the results are
// read when the window opens and stay until it closes or the document drops them. A failed load closes
// a newly opened window. Options and position live in the profile section "NetlistViewer".

#include <string>

#include "editor/frame/drawing/highlight_shapes.h"
#include "editor/verification/nets/netlist_model.h"
#include "platform/ui/dialog.h"

class CCellDoc;
class CCellView;
namespace platform::ui {
class CStripedListCtrl;
}

class CNetlistViewerDlg : public platform::ui::CDialog {
 public:
  enum : int {
    kIdText = 1365,
    kIdMode = 1083,
    kIdFind = 1363,
    kIdClear = 1367,
    kIdCancel = 1364,
    kIdWhole = 1359,
    kIdRegular = 1361,
    kIdScroll = 1075,
    kIdDisplayAll = 1369,
    kIdFindInResults = 1368,
    kIdMinimize = 1362,
    kIdList = 1160,
    kIdStatus = 1370,
    kIdRestore = 1366,
  };
  enum class State { kClosed, kShown, kHiddenForHighlight };

  static CNetlistViewerDlg* ForDocument(CCellDoc* doc);
  static CNetlistViewerDlg* OpenFor(const CCellDoc* doc);
  ~CNetlistViewerDlg() override;
  // Every document's dialog goes (the frame closing, the application ending).
  static void DestroyAll();

  // Shows a window hidden for a highlight again, does nothing to a shown one, creates a closed one
  // (false when its load failed and it closed again).
  bool Open(CCellView* view);
  void Find();
  void Clear();
  // A double click on (row, column) of the list.
  void OnDoubleClick(int row, int column);
  // The highlighted record as the view draws it, or null.
  const HighlightRecord* GetHighlighted() const { return highlighted_ ? &highlight_ : nullptr; }
  // For the view after a paint that drew nothing of this dialog: a window hidden for a highlight shows
  // again (posted, so it never opens inside the paint).
  void ShowAgain();
  void Reset();
  void CloseDialog();

  void SetSearchText(const std::string& text);
  NetlistViewerOptions& Options() { return options_; }
  const CNetlistModel& Model() const { return model_; }
  platform::ui::CStripedListCtrl* List() const { return list_; }
  std::string Status() const;
  State GetState() const { return state_; }

 protected:
  bool Build() override;
  void DoDataExchange(bool save) override;
  void OnCommand(int id) override;
  void OnCancel() override;
  void OnOK() override { Find(); }

 private:
  explicit CNetlistViewerDlg(CCellDoc* doc);
  bool Alive() const;
  std::string CellFolder() const;
  void FillList();
  void ApplyEnabling();
  void RedrawBox(const Rect& box);
  bool BoxUnderDialog(const Rect& box) const;
  void Minimize(bool on);

  CCellDoc* doc_;
  CCellView* view_ = nullptr;
  CNetlistModel model_;
  NetlistViewerOptions options_;
  std::string text_;
  std::vector<size_t> rows_;
  const NetRecord* highlighted_ = nullptr;
  HighlightRecord highlight_;
  State state_ = State::kClosed;
  bool minimized_ = false;
  QSize full_size_;
  platform::ui::CStripedListCtrl* list_ = nullptr;
};
