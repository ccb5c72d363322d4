#pragma once
// The main frame's small windows: the wait window shown while cells are written to their swap images,
// the list of open cell windows, and the Zoom Scale question.

#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/dialog.h"

class QMdiArea;

// Modeless, no buttons: "Preparing the temp files ..." while cells are swapped out.
class CSwapWaitDlg : public platform::ui::CDialog {
 public:
  static constexpr const char* kText =
      "Preparing the temp files of the instances of this cell... Wait a moment.";
  explicit CSwapWaitDlg(QWidget* parent = nullptr) : CDialog(parent, "Kelvor Pro 2017") {}
  // Builds the window and centres it on `frame` (its position only); false when it cannot be built.
  bool CreateCentered(QWidget* frame);
  // Top-left corner of a window of `own` size centred on `frame`.
  static QPoint CenteredPosition(const QRect& frame, const QSize& own);

 protected:
  bool Build() override;
};

// The open cell windows of an MDI area by title: Activate, Close Window and OK.
class CWindowListDlg : public platform::ui::CDialog {
 public:
  enum : int { kList = 1000, kActivate = 1001, kCloseWindow = 1002 };
  explicit CWindowListDlg(QMdiArea* area, QWidget* parent = nullptr);
  std::vector<std::string> Titles() const;

 protected:
  bool Build() override;
  bool OnInitDialog() override;
  void OnCommand(int id) override;

 private:
  void Fill();
  QMdiArea* area_;
};

// Zoom Scale: a percentage 1 .. 1,000,000, 100 at the start.
class CZoomScaleDlg : public platform::ui::CDialog {
 public:
  enum : int { kPercent = 1051, kSpin = 1053 };
  explicit CZoomScaleDlg(QWidget* parent = nullptr) : CDialog(parent, "Zoom Scale") {}
  int Percent() const { return percent_; }
  // The chosen percentage, or nothing when cancelled.
  static std::optional<int> Ask(QWidget* parent);

 protected:
  bool Build() override;
  void DoDataExchange(bool save) override;

 private:
  int percent_ = 100;
};
