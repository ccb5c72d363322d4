#pragma once
// The Convert window shown while cells of old releases are rewritten: the cell's name and a progress
// bar whose percentage text is drawn by exclusive or, dark blue over the empty part, white over the done
// part. CConvertWindow puts it behind the database's progress seam of the conversion.

#include <QImage>
#include <QWidget>
#include <memory>
#include <string>

#include "editor/database/old_cells.h"
#include "platform/ui/dialog.h"

class CConvertProgressCtrl : public QWidget {
 public:
  explicit CConvertProgressCtrl(QWidget* parent = nullptr) : QWidget(parent) {}
  void SetRange(int low, int high);
  void SetPos(int pos);
  int Pos() const { return pos_; }
  // The percentage cut to an integer; 0 for an empty range.
  static int Percent(int low, int high, int pos);
  // The whole control as painted, `size` pixels.
  static QImage Render(const QSize& size, int low, int high, int pos);
  QImage Render() const { return Render(size(), low_, high_, pos_); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int low_ = 0, high_ = 100, pos_ = 0;
};

class CConvertDlg : public platform::ui::CDialog {
 public:
  enum : int { kCellName = 1086, kProgress = 1200 };
  explicit CConvertDlg(QWidget* parent = nullptr) : CDialog(parent, "Convert") {}
  CConvertProgressCtrl* Progress() const { return ItemAs<CConvertProgressCtrl>(kProgress); }

 protected:
  bool Build() override;
  bool OnInitDialog() override { return true; }
};

// The conversion's progress as the window shows it; modeless over `frame` from Begin to End.
class CConvertWindow : public COldCellProgress {
 public:
  explicit CConvertWindow(QWidget* frame) : frame_(frame) {}
  ~CConvertWindow() override;
  void Begin(int count) override;
  void Step(int index, const std::string& cell_name) override;
  void End() override;
  CConvertDlg* Dialog() const { return dlg_.get(); }

 private:
  QWidget* frame_;
  std::unique_ptr<CConvertDlg> dlg_;
};
