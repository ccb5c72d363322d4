#pragma once
// The Net Navigator (429): nets of the last extraction with shapes found by name or pattern, with the
// schematic names the comparator matched, listed with check boxes; View draws the checked nets in the
// view with a thick outline (centred on them with "Scroll to found net"), Clear stops drawing them. One
// object per document. Options and position live in the profile section "NetNavigator".

#include <string>
#include <vector>

#include "editor/frame/drawing/highlight_shapes.h"
#include "editor/verification/nets/navigator_model.h"
#include "platform/ui/dialog.h"

class CCellDoc;
class CCellView;
namespace platform::ui {
class CReportList;
}

class CNetNavigatorDlg : public platform::ui::CDialog {
 public:
  enum : int {
    kIdName = 1086,
    kIdWhole = 1303,
    kIdCase = 1304,
    kIdRegular = 1305,
    kIdScroll = 1075,
    kIdMinimize = 1306,
    kIdFind = 1307,
    kIdList = 1160,
    kIdSelectAll = 1308,
    kIdDeselectAll = 1309,
    kIdView = 1310,
    kIdClear = 1332,
    kIdRestore = 1311,
  };

  static CNetNavigatorDlg* ForDocument(CCellDoc* doc);
  static CNetNavigatorDlg* OpenFor(const CCellDoc* doc);
  ~CNetNavigatorDlg() override;
  // Every document's dialog goes (the frame closing, the application ending).
  static void DestroyAll();

  // Open, InitColumns and show, unless the window is visible already.
  bool Show(CCellView* view);
  bool Open(CCellView* view);
  void InitColumns();
  bool MatchText(const std::string& name, const std::string& pattern) const;

  void Find();
  void View();
  void Clear();
  void CheckRow(int row, bool checked);
  void SortByColumn(int column);
  void Restore();
  // Frees the nets and empties the list (the document's reset).
  void Reset();
  void CloseDialog();

  void SetSearchText(const std::string& text);
  NavigatorOptions& Options() { return options_; }
  const CNavigatorModel& Model() const { return model_; }
  platform::ui::CReportList* List() const { return list_; }
  bool Minimized() const { return minimized_; }
  // The nets drawn, as the view draws them, and their box.
  const std::vector<HighlightRecord>& Drawn() const { return drawn_; }
  Rect GetHighlightBox() const { return model_.Box(); }

 protected:
  bool Build() override;
  void DoDataExchange(bool save) override;
  void OnCommand(int id) override;
  void OnCancel() override;
  void OnOK() override { Find(); }

 private:
  explicit CNetNavigatorDlg(CCellDoc* doc);
  bool Alive() const;
  void FillList();
  void RedrawBox(const Rect& box);
  void Minimize();

  CCellDoc* doc_;
  CCellView* view_ = nullptr;
  CNavigatorModel model_;
  NavigatorOptions options_;
  std::string text_;
  std::vector<HighlightRecord> drawn_;
  platform::ui::CReportList* list_ = nullptr;
  bool guard_ = false;
  bool open_ = false;
  bool minimized_ = false;
  QSize full_size_;
};
