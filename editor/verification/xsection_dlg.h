#pragma once
// The Cross Section Generator of a cell window: the process definition file, the cut line (horizontal
// at H or vertical at V, in micrometres, typed, stepped or picked in the window) and Display, which
// gathers the layout under the line, simulates the steps and shows the viewer. One generator per cell
// view, made by the first "CrossSectionViewer" of that view, hidden (never destroyed) by Close and
// destroyed with the view.

#include <QPointer>
#include <string>
#include <vector>

#include "editor/verification/xsection/cut_line.h"
#include "editor/verification/xsection/process_definition.h"
#include "platform/ui/dialog.h"

class CCellView;
class CCommandDialogs;
class CLayerServices;
namespace platform::ui {
class CSpinControl;
}

class CCrossSectionDlg : public platform::ui::CDialog {
 public:
  enum { kPath = 1407, kProcessEd = 1396, kBrowse = 1399, kHEdit = 1398, kHSpin = 1402, kPickH = 1400, kVEdit = 1087,
         kVSpin = 1403, kPickV = 1401, kDisplay = 1405 };

  CCrossSectionDlg(CCellView* view, QWidget* parent);
  ~CCrossSectionDlg() override;

  CCellView* View() const { return view_; }
  CProcessDefinition& Definition() { return def_; }
  int Direction() const { return direction_; }
  bool InUse() const { return in_use_; }
  double GetH();
  double GetV();
  void SetH(double um);
  void SetV(double um);
  // The mouse over a control: the direction follows the row under it.
  void HoverAt(int id);
  // The next left click in the window after a pick: world point in database units. True when taken.
  bool TakePick(const Point& world);
  // Enter anywhere in the dialog: reload the definition file named by the path edit.
  void ReloadPath();
  // The technology's layer lookup and the gathering's layer flags of the view's window.
  LayerLookup TechnologyLookup() const;
  // The last run's outlines under the line.
  const std::vector<CutShape>& Gathered() const { return gathered_; }
  void Display();
  void Close();

  // The generator of `view` (made on first use); shown. 1 when shown.
  static int Open(CCellView* view, QWidget* parent);
  static CCrossSectionDlg* Find(const CCellView* view);

 protected:
  bool Build() override;
  bool OnInitDialog() override;
  void OnCommand(int id) override;
  void OnCancel() override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SetDirection(int direction);
  void TakeSteps(CProcessDefinition& from);
  void Browse();
  void ProcessEditor();
  void RedrawView();
  void ShowPath();
  void StartPick();
  void EndPick();

  CCellView* view_;
  CProcessDefinition def_;
  int direction_ = kCutHorizontal;
  double h_ = 0, v_ = 0;
  bool in_use_ = true;
  bool picking_ = false;
  bool swallow_release_ = false;
  QPointer<QWidget> canvas_;
  std::vector<CutShape> gathered_;
};

// "CrossSectionViewer" on the command dialogs: opens the active cell view's generator.
void InstallCrossSectionDialog(CCommandDialogs& dialogs, QWidget* parent);
// The interpreter's row of the word, and the cut line of every cell view (the mark source).
class CCommandInterpreter;
void InstallCrossSectionCommand(CCommandInterpreter& interpreter);
// The generator of the view shown, made on first use.
int OpenCrossSectionGenerator(CCellView* view);
