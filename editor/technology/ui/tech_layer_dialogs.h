#pragma once
// The small modal dialogs of a technology editor: Generate Layer, Normal Layer, Selected Layer, Rename
// Layer, Rule Files Path, Set System Colors, the two waits for the layout editor's answer, and the
// About box. Each only collects values; the main dialog applies them. Colours are 0x00BBGGRR values.

#include <QComboBox>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "editor/technology/tech_file.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"

class CTechEditorDlg;
class QLabel;

// A drop-down list whose rows (and closed face) are drawn through a Painter.
class COwnerDrawCombo : public QComboBox {
 public:
  COwnerDrawCombo(QWidget* parent, int row_height, platform::ui::OwnerDraw draw);
  void Redraw();
  // The closed face holds one drawn row: the natural height is the row's, not a line of text's.
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int row_height_;
  platform::ui::OwnerDraw draw_;
};

// The slider rule of the colour dialogs for one colour: three components 0..255, each moved by a
// scroll step (line 1, page 10, thumb delta, ends 255); with Link ticked the other two move by the same
// step, each limited on its own. Answers whether anything moved.
bool StepColorComponents(std::array<int, 3>& rgb, int component, int step, bool link);
platform::Color ColorOf(const std::array<int, 3>& rgb);
std::array<int, 3> ComponentsOf(platform::Color c);

// Generate Layer: the number of layers to make, at most what is left of 256.
class CGenerateLayerDlg : public platform::ui::CDialog {
 public:
  CGenerateLayerDlg(QWidget* parent, int present_layers);
  int available = 0;
  int count = 1;

 protected:
  bool Build() override;
  void DoDataExchange(bool save) override;
  void OnOK() override;
};

// Normal Layer: line and fill colour, stipple, line style and width of the selected layers, with a
// changed mark for each; the start values are the current layer's with one layer selected, else
// black, stipple 0, style 5 and width 1.
class CNormalLayerDlg : public platform::ui::CDialog {
 public:
  struct Values {
    platform::Color line_color = 0, fill_color = 0;
    int stipple = 0, line_style = 5, line_width = 1;
  };
  // `tech` gives the stipples; `thickness_id` is the width field's control id.
  CNormalLayerDlg(QWidget* parent, CTechFile* tech, const Values& start, int selected, const std::string& title,
                  int thickness_id);

  Values values;
  bool line_color_changed = false, fill_color_changed = false, stipple_changed = false, style_changed = false,
       width_changed = false;

  // What the controls do (public for scripted use): a scroll step on one of the six colour scroll
  // bars, a spin step on the width, a click of a "Color Panel", the Synchronize box.
  void OnColorScroll(int scrollbar_id, int step);
  void OnWidthStep(int delta);
  void OnColorPanel(int button_id);
  void OnSynchronize(bool on);
  void ChooseStipple(int index);
  void ChooseLineStyle(int style);

 protected:
  bool Build() override;
  bool OnInitDialog() override;
  void OnCommand(int id) override;

 private:
  void ShowColors();
  std::array<int, 3> line_{}, fill_{};
  CTechFile* tech_;
  int selected_;
  std::string title_;
  int thickness_id_;
  COwnerDrawCombo* stipples_ = nullptr;
  COwnerDrawCombo* styles_ = nullptr;
};

// Selected Layer: the selected outline's colour, style and width, with three changed marks.
class CSelectedLayerDlg : public platform::ui::CDialog {
 public:
  struct Values {
    platform::Color color = 0;
    int line_style = 5, line_width = 1;
  };
  CSelectedLayerDlg(QWidget* parent, const Values& start, int selected, const std::string& title, int thickness_id);
  Values values;
  bool color_changed = false, style_changed = false, width_changed = false;

  void OnColorScroll(int scrollbar_id, int step);
  void OnWidthStep(int delta);
  void OnColorPanel();
  void ChooseLineStyle(int style);

 protected:
  bool Build() override;
  bool OnInitDialog() override;
  void OnCommand(int id) override;
  void DoDataExchange(bool save) override;

 private:
  void ShowColor();
  std::array<int, 3> rgb_{};
  int selected_;
  std::string title_;
  int thickness_id_;
  COwnerDrawCombo* styles_ = nullptr;
};

// Rename Layer: a new name that is no reserved device name, has only legal characters and names no
// other layer of `tech`. An empty name passes (the caller refuses it).
class CRenameLayerDlg : public platform::ui::CDialog {
 public:
  CRenameLayerDlg(QWidget* parent, CTechFile* tech, const std::string& old_name);
  std::string new_name;
  // The checks of OK, in order; the refusal's box is shown and false answered.
  static bool CheckNewName(const std::string& name, CTechFile* tech);

 protected:
  bool Build() override;
  bool OnInitDialog() override;
  void DoDataExchange(bool save) override;
  void OnOK() override;

 private:
  CTechFile* tech_;
  std::string old_name_;
};

// Rule Files Path: the default DRC and ERC rule files.
class CRuleFilesPathDlg : public platform::ui::CDialog {
 public:
  CRuleFilesPathDlg(QWidget* parent, std::string drc, std::string erc);
  std::string drc, erc;

 protected:
  bool Build() override;
  void DoDataExchange(bool save) override;
  void OnCommand(int id) override;
};

// Set System Colors: the eleven system colours, one row each; `list_id` is the list's control id.
class CSystemColorsDlg : public platform::ui::CDialog {
 public:
  CSystemColorsDlg(QWidget* parent, const std::array<platform::Color, kSysColorCount>& colors, int list_id);
  std::array<platform::Color, kSysColorCount> colors;
  static const char* RowText(int index);
  static const char* NameText(int index);

  void SelectRow(int index);
  void OnColorScroll(int scrollbar_id, int step);
  void OnColorPanel();
  void OnReset();
  int CurrentIndex() const { return current_; }

 protected:
  bool Build() override;
  bool OnInitDialog() override;
  void OnCommand(int id) override;

 private:
  void ShowCurrent();
  void PaintRows();
  int list_id_;
  int current_ = 0;
  platform::ui::CReportList* list_ = nullptr;
};

// The waits for the layout editor's answer: they poll `done` every `period_ms`, closing with OK as soon
// as it holds or after the tenth poll; OK and the close box do nothing before that, Esc cancels.
class CReplyWaitDlg : public platform::ui::CDialog {
 public:
  CReplyWaitDlg(QWidget* parent, const std::string& caption, const std::string& text, int ok_id, int timer_id,
                int period_ms, std::function<bool()> done);
  int Polls() const { return polls_; }
  // One timer message (public so a script can run the polls without waiting); false once closed.
  bool Poll() {
    if (!finished_) OnTimer(timer_id_);
    return !finished_;
  }
  bool Finished() const { return finished_; }

 protected:
  bool Build() override;
  bool OnInitDialog() override;
  void OnTimer(int id) override;
  bool CanClose() override { return may_close_; }
  void OnCommand(int id) override;
  void OnCancel() override;

 private:
  std::string text_;
  int ok_id_, timer_id_, period_ms_;
  std::function<bool()> done_;
  int polls_ = 1;
  bool may_close_ = false;
  bool finished_ = false;
};

// The About box: the program's name and the build date as eight digits in control 1061.
class CTechAboutDlg : public platform::ui::CDialog {
 public:
  CTechAboutDlg(QWidget* parent, const std::string& program);

 protected:
  bool Build() override;

 private:
  std::string program_;
};
