#pragma once
// The Repeat dialog: copies of the selection as an array, on a circle, or along the last selected
// object, one tab page each, with the repeat preview. One object for the editor's run (rows, angles,
// modes and totals show again; Dx and Dy are reseeded from the selection at each opening); nothing goes
// to the registry. OK fills the values of the page shown; the command completes its line with them.

#include <memory>
#include <string>

#include "editor/commands/command_dialogs.h"
#include "editor/dialogs/parameter/preview_dialog.h"

class CRepeatPage;

class CRepeatDlg : public CPreviewDialog {
 public:
  enum : int { kTabs = 1029, kPages = 1003, kSetToCenter = 1430, kPreview = 1429 };
  // Base-point radios in base-point order (0 "Center" .. 8 "Left").
  static constexpr int kBaseIds[9] = {1416, 1419, 1427, 1420, 1010, 1418, 1008, 1417, 1009};
  // Page control ids.
  enum : int {
    kColumns = 1143, kRows = 1142, kDistType = 1083, kDx = 1144, kDy = 1089, kArrayAngle = 1090, kSeparate = 1423,
    kCentreX = 1360, kCentreY = 1362, kRadius = 1424, kStart = 1144, kEnd = 1145, kCircularTotalMode = 1020,
    kBetweenMode = 1021, kTotal = 1025, kBetween = 1026, kRotate = 1022, kDistanceMode = 1428, kDistance = 1027
  };
  explicit CRepeatDlg(QWidget* parent = nullptr);
  ~CRepeatDlg() override;

  // The selection's width and height (database units) as the array distances (um).
  void SetArrayDistances(int32_t width, int32_t height);
  // The reference point (database units) as the circle's centre (um).
  void SetCircularCenter(int32_t x, int32_t y);
  // The values of the page OK accepted.
  const RepeatDialogValues& Values() const { return values_; }
  // The page shown (0 array, 1 circular, 2 object) and the page dialogs (null while closed).
  int ActiveTab() const { return values_.page; }
  CDialog* Page(int index) const;
  int TabCount() const;
  void ShowTab(int index);
  // Puts the base point of the held selection into the circle's centre fields.
  void OnSetToCenter();

 protected:
  bool Build() override;
  bool OnInitDialog() override;
  void OnOK() override;
  std::unique_ptr<CPreviewTool> MakeTool(CCellView* view) override;
  bool CheckForPreview(bool quiet) override;
  int RunEngine(CPreviewTool& tool) override;

 private:
  // The active page's fields into the values, then OK's checks; false after the failing one's report.
  bool ReadPage(bool quiet);
  void BasePointClicked();
  // The focus as a change to the tab puts it: Columns, the centre's x (text selected), the object mode.
  void FocusTab(int index);
  void DistTypeChanged(int index);
  void OnTimer(int id) override;
  static constexpr int kFocusTimer = 1;
  // The Dx and Dy last shown for "spacing" (0) and "interval" (1), and the type shown.
  double pair_dx_[2] = {0, 0}, pair_dy_[2] = {0, 0};
  int shown_type_ = 0;
  RepeatDialogValues values_;
  double spacing_dx_ = 0, spacing_dy_ = 0;
  std::unique_ptr<CRepeatPage> pages_[3];
  int tab_count_ = 0;
};
