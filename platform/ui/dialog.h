#pragma once
// The base of the system's dialogs on QDialog. Controls carry numeric ids and are found by them; data
// exchange moves values between members and controls with range checks; modal results are plain ints.
//
//   class CLayerDlg : public CDialog {
//     void Build() override { AddEdit(1001, {10, 10, 80, 12}); ... }   // controls, in dialog units
//     void DoDataExchange(bool save) override { ExchangeInt(1001, width_, save, 1, 100); }
//   };
//   CLayerDlg dlg; if (dlg.DoModal() == IDOK) ...
//
// Modal run seam: while a ModalHook is installed, DoModal builds the dialog, initialises it, then hands
// it to the hook instead of running an event loop; the hook sets controls, presses buttons and returns.
// The result is what EndDialog was given, or IDCANCEL when the hook ended nothing.

#include <QDialog>
#include <QWidget>
#include <functional>
#include <map>
#include <string>

#include "platform/base/prompts.h"

class QTimerEvent;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QGroupBox;
class QComboBox;
class QSlider;
class QTabWidget;

namespace platform::ui {

class CCheckBox;

// Positions in dialog units: x in quarters of the average character width, y in eighths of the
// character height, of the dialog's font.
struct DlgRect {
  int x = 0, y = 0, width = 0, height = 0;
};

class CDialog : public QDialog {
 public:
  explicit CDialog(QWidget* parent = nullptr, const std::string& caption = "");
  ~CDialog() override;

  // Builds, initialises and runs the dialog; the value given to EndDialog (IDOK, IDCANCEL or another
  // int), or -1 when the dialog could not be built (Build or OnInitDialog answered false).
  int DoModal();
  // Modeless: builds and shows the window. The object may exist long before; false when not built.
  bool Create(QWidget* parent = nullptr);
  // Embedded: builds the dialog as a frameless child widget of `parent` (a page its owner shows and
  // hides), placed at `at` in pixels of the parent. Hidden until shown.
  bool CreateChild(QWidget* parent, QPoint at);
  bool IsCreated() const { return created_; }
  void EndDialog(int result);
  int Result() const { return result_; }

  // Controls by id.
  QWidget* Item(int id) const;
  template <class W>
  W* ItemAs(int id) const { return dynamic_cast<W*>(Item(id)); }
  void EnableItem(int id, bool enable);
  void ShowItem(int id, bool show);
  void SetItemText(int id, const std::string& text);
  std::string ItemText(int id) const;
  void SetCaption(const std::string& caption);
  // Presses a button (or a check box / radio button) by id as a click would.
  void PressButton(int id);

  // Data exchange: with save true the control's value goes to `value` (after checks), else the other
  // way. A failed check shows an exclamation box ("Please enter an integer between 1 and 100."), gives
  // the control the focus and fails the rest of the pass; UpdateData then answers false.
  void ExchangeText(int id, std::string& value, bool save);
  void ExchangeInt(int id, int& value, bool save, int min, int max);
  void ExchangeDouble(int id, double& value, bool save, double min, double max, const char* format = "%.3f");
  // Check boxes: 0 clear, 1 ticked, 2 indeterminate.
  void ExchangeCheck(int id, int& state, bool save);
  // Radio group given by its ids in order: the index of the chosen one, -1 when none is.
  void ExchangeRadio(const std::vector<int>& ids, int& index, bool save);
  // Combo box, list box, list view or tree selection index (-1 none). For an editable combo use
  // ExchangeText for the text.
  void ExchangeIndex(int id, int& index, bool save);
  bool UpdateData(bool save);

  // Timers by id; OnTimer is called with the id.
  void SetTimer(int id, int milliseconds);
  void KillTimer(int id);

  // Test seam.
  using ModalHook = std::function<void(CDialog&)>;
  static ModalHook SetModalHook(ModalHook hook);
  class ScopedModalHook {
   public:
    explicit ScopedModalHook(ModalHook hook) : previous_(SetModalHook(std::move(hook))) {}
    ~ScopedModalHook() { SetModalHook(std::move(previous_)); }
   private:
    ModalHook previous_;
  };

 protected:
  // Makes the controls (Add...); false fails DoModal/Create.
  virtual bool Build() { return true; }
  // After Build: by default loads the members into the controls.
  virtual bool OnInitDialog() { return UpdateData(false); }
  virtual void DoDataExchange(bool /*save*/) {}
  // Button clicks and other commands by control id; the default maps IDOK and IDCANCEL.
  virtual void OnCommand(int id);
  virtual void OnOK();
  virtual void OnCancel();
  // Whether the dialog may close now (OK, Enter or the close box); Esc calls OnCancel directly.
  virtual bool CanClose() { return true; }
  virtual void OnTimer(int /*id*/) {}

  // Registers a control made elsewhere (in a tab page, say) under `id`; returns it.
  template <class W>
  W* Register(int id, W* widget) {
    RegisterWidget(id, widget);
    return widget;
  }
  QRect ToPixels(const DlgRect& r) const;
  // The dialog's client size in dialog units.
  void SetDialogSize(int width, int height);
  // The page controls are placed on: this dialog, or the widget set with SetControlParent.
  QWidget* ControlParent() const { return control_parent_ ? control_parent_ : const_cast<CDialog*>(this); }
  void SetControlParent(QWidget* parent) { control_parent_ = parent; }
  bool DataFailed() const { return data_failed_; }

  void done(int r) override;
  void reject() override;
  void accept() override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void timerEvent(QTimerEvent* event) override;

 public:
  // Control makers: place a widget at `r` (dialog units) in ControlParent() under `id`.
  QLabel* AddStatic(int id, const std::string& text, const DlgRect& r);
  QLineEdit* AddEdit(int id, const DlgRect& r);
  QPlainTextEdit* AddMultiLineEdit(int id, const DlgRect& r);
  QPushButton* AddButton(int id, const std::string& text, const DlgRect& r, bool is_default = false);
  CCheckBox* AddCheckBox(int id, const std::string& text, const DlgRect& r, bool three_state = false);
  QRadioButton* AddRadio(int id, const std::string& text, const DlgRect& r);
  QGroupBox* AddGroupBox(int id, const std::string& text, const DlgRect& r);
  QComboBox* AddComboBox(int id, const DlgRect& r, bool editable);
  QSlider* AddSlider(int id, const DlgRect& r, int min, int max, int tick_interval);
  QTabWidget* AddTabs(int id, const DlgRect& r);
  // Places any other widget (list boxes, list views, trees, spins, scroll bars, drawn controls).
  QWidget* AddWidget(int id, QWidget* widget, const DlgRect& r);

 private:
  void RegisterWidget(int id, QWidget* widget);
  void FailExchange(int id, const std::string& message);
  bool BuildOnce();

  std::map<int, QWidget*> items_;
  std::map<int, int> timers_;  // our id -> Qt timer id
  QWidget* control_parent_ = nullptr;
  bool built_ = false;
  bool created_ = false;
  bool data_failed_ = false;
  bool ending_ = false;
  int result_ = -1;
};

}  // namespace platform::ui
