#pragma once
// The Verification Errors dialog (362): the modeless window through which a cell document loads a
// checker's results and picks errors from a list. One object per document, from the first opening until
// the document closes, so its result kind, search pattern and options persist between openings.
//
// Load reads the chosen kind's result (XCAL asks for the file), applies the error filter and hands the
// list to the document; a load that reads nothing leaves the document's list as it was. Row 0 is the
// filter's status; a click on it opens the Error Filter for DRC and ERC. A picked row shows only its
// error and, with "Scroll to error", centres the view on it. The font spin doubles (down) or halves (up,
// down to 0.03) every label. Enter loads again, Esc closes.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "editor/document/cell_doc.h"
#include "platform/ui/dialog.h"

class CCellView;
class CErrorList;
class QKeyEvent;
namespace platform::ui {
class CStripedListCtrl;
class CSpinControl;
}  // namespace platform::ui

class CVerificationErrorsDlg : public platform::ui::CDialog {
 public:
  enum : int {
    kIdList = 1166,
    kIdMinimize = 1349,
    kIdFold = 1350,
    kIdRestore = 1352,
    kIdDrc = 1163,
    kIdErc = 1164,
    kIdLvs = 1165,
    kIdXcal = 1008,
    kIdFault = 1009,
    kIdFontSpin = 1169,
    kIdScroll = 1167,
    kIdShowMessage = 1168,
    kIdFilter = 1351,
    kIdPattern = 1086,
    kIdLoad = 1170,
    kIdShowAll = 1171,
    kIdHide = 1172,
    kIdClose = 1173,
  };

  explicit CVerificationErrorsDlg(CCellDoc* doc);
  ~CVerificationErrorsDlg() override;

  // The document's dialog, made on first use (null without a document).
  static CVerificationErrorsDlg* ForDocument(CCellDoc* doc);
  // What CCellDoc::ShowVerificationErrors runs in the editor.
  static int ShowForDocument(CCellDoc* doc, int mode);

  // Creates the window over the view: caption by kind, position and folded state from the profile.
  bool CreateForDocument(CCellDoc* doc, CCellView* parent, int caption_kind);
  void SetMode(int mode);
  void LoadResults();
  void FillList(CErrorList* list);
  // Closes as the Close button does (profile values written).
  void CloseDialog();

  // --- state, for tests ---
  int Choice() const { return choice_; }
  void SetChoice(int choice) { choice_ = choice; }
  const std::string& Pattern() const { return pattern_; }
  bool Folded() const { return folded_ != 0; }
  bool Minimized() const { return minimized_; }
  const std::map<std::string, std::string>& RuleDescriptions() const { return descriptions_; }
  platform::ui::CStripedListCtrl* List() const { return list_; }
  // The error of a list row (row 0 is the status row: -1).
  int ErrorOfRow(int row) const;
  // A spin step: negative doubles every label, positive halves it.
  void StepFontSize(int delta);
  // A click (true) or a selection change on a row.
  void PickRow(int row, bool click);
  std::string ListToolTip() const;

 protected:
  bool Build() override;
  bool OnInitDialog() override;
  void DoDataExchange(bool save) override;
  void OnCommand(int id) override;
  void OnCancel() override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void TakeControls();
  void OpenFilter();
  void Fold();
  void Minimize();
  void Restore();
  void RedrawView();
  CCellView* View() const;

  CCellDoc* doc_;
  int scroll_to_error_ = 1;
  std::string pattern_ = "*";
  int choice_ = 0;
  int show_message_ = 1;
  int folded_ = 0;
  bool minimized_ = false;
  int saved_width_ = 0, saved_height_ = 0;
  std::map<std::string, std::string> descriptions_;
  std::vector<uint32_t> rows_;  // list row - 1 -> error index
  std::string status_;
  platform::ui::CStripedListCtrl* list_ = nullptr;
  bool closing_ = false;
};

// Makes CCellDoc::ShowVerificationErrors open this dialog.
void InstallVerificationErrorsDialog();
