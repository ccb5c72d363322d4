#pragma once
// The Find window of a cell document (365): searches the edit cell for labels by their text and
// instances by the cell they place, and the extraction's shape files in the cell's folder for nets and
// devices by name. A found label or instance becomes the only selection ("DeselectAll FALSE" and
// "SelectID id", run through the interpreter as one undo step with one count report) and is brought to
// the middle of the view on request; a found net or device is drawn over the layout and brought to the
// middle. Find Next and Find Prev wrap around the list with a message; Show All selects every matching
// label or instance in one undo step and centres the view on their union.
//
// One object per document, made on first use as a child of the document's window, so it goes when the
// window closes; the window itself is shown by "find" and its words and hidden by Close, Esc and the
// close box. The options and the position live in the profile section "FindCell"; the search kind and
// text stay in the object while the document is open.

#include <memory>
#include <string>
#include <vector>

#include "editor/dialogs/find/find_match.h"
#include "editor/frame/drawing/highlight_shapes.h"
#include "editor/verification/nets/net_record.h"
#include "geometry/geo_types.h"
#include "platform/ui/dialog.h"

class CCell;
class CCellDoc;
class CCellView;
class CCommandDialogs;
class CMainFrame;

class CFindDlg : public platform::ui::CDialog, public CNameTest {
 public:
  enum : int {
    kWhole = 1188,
    kCase = 1189,
    kRegular = 1190,
    kScroll = 1191,
    kText = 1086,
    kLabel = 1192,
    kInstance = 1193,
    kNet = 1194,
    kDevice = 1195,
    kFindNext = 1196,
    kFindPrev = 1197,
    kShowAll = 1198,
    kClose = 1199,
  };

  // The document's dialog, made on first use; null without a document or its window.
  static CFindDlg* ForDocument(CCellDoc* doc);
  // The document's dialog when it exists, else null.
  static CFindDlg* Existing(const CCellDoc* doc);
  // The shape files' reader the net and device searches use (the extraction's reader when none is set);
  // returns the one set before. Not owned.
  static CShapeFileSource* SetShapeSource(CShapeFileSource* source);
  ~CFindDlg() override;

  // Builds the window on first use, takes the document and view, reads the options and the position
  // from "FindCell" and shows the window. Nothing without a document or view.
  void CreateModeless(CCellDoc* doc, CCellView* view);
  bool IsWindowOpen() const;

  // The search text and kind set from a command, then Show All (labels and instances with `show_all`)
  // or Find Next. Nothing while the window is not open.
  void SetFoundLabel(const std::string& text, bool show_all);
  void SetFoundInstance(const std::string& text, bool show_all);
  void SetFoundNet(const std::string& text);
  void SetFoundDevice(const std::string& text);

  // The net or device shown now (for the view to draw), or null.
  const NetRecord* GetFoundItem() const;
  // The found item's shapes as the view draws them, with the cell they belong to; null when none.
  const HighlightRecord* FoundHighlight(const CCell* cell) const;
  // Redraws the found item's area (the edit cell is about to change); true when there was one.
  bool EraseFoundMark();

  // The name test under the current options (the shape-file reader calls it for every name).
  bool MatchText(const std::string& name, const std::string& pattern) const override;

  // The buttons.
  void OnFindNext();
  void OnFindPrev();
  void OnShowAll();
  // Close, Esc and the close box: the mark erased, the found list dropped, the options and position
  // written, the window hidden.
  void CloseStep();

  // State, for the view and for tests.
  const FindOptions& Options() const { return options_; }
  const std::string& SearchText() const { return text_; }
  int Kind() const { return kind_; }
  int Position() const { return position_; }
  const Rect& MarkedBox() const { return marked_box_; }

 protected:
  bool Build() override;
  void DoDataExchange(bool save) override;
  void OnCommand(int id) override;
  void OnOK() override { OnFindNext(); }
  void OnCancel() override { CloseStep(); }
  void keyPressEvent(class QKeyEvent* event) override;

 private:
  CFindDlg(CCellDoc* doc, QWidget* parent);
  bool Alive() const;
  CCell* LoadedEditCell() const;
  void SetFound(int kind, const std::string& text, bool show_all);
  void ApplyKind();
  void OnRegular();
  void Search(int direction);
  void FindObject(int direction);
  void FindRecord(int direction);
  bool ReadFoundList(CCell* cell);
  void ShowFoundObject(int id);
  void ShowFoundRecord(const NetRecord& record);
  // Moves the view, keeping its size, so that its middle is the edit-cell point, and redraws it.
  void CentreView(int32_t x, int32_t y);
  void RedrawEditRect(const Rect& box);
  void Message(const char* what) const;

  CCellDoc* doc_ = nullptr;
  CCellView* view_ = nullptr;
  FindOptions options_;
  std::string text_;
  int kind_ = kFindLabel;
  int position_ = -1;
  int previous_kind_ = kFindLabel;
  std::unique_ptr<NetList> found_;
  // The cell the found list was read for, and the shown record as the view draws it.
  const CCell* found_cell_ = nullptr;
  HighlightRecord highlight_;
  Rect marked_box_ = kEmptyBox;
};

// The entries of "find", "findlabel", "findinstance", "findnet" and "finddevice" in `dialogs` (the
// frame's set) and the found net or device in every cell view's picture.
void InstallFindDialog(CCommandDialogs& dialogs, CMainFrame* frame);
