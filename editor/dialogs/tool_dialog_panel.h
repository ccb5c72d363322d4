#pragma once
// The modeless window of a tool, as the tool owns it: the window goes with the tool, but later (Detach
// hides it and deletes it from the event loop), so a button whose command ends the tool finishes its
// own handler first. A window already gone is not touched.

#include <QPointer>
#include <QWidget>

// Hides the window and deletes it from the event loop, the first time only; true then.
inline bool DetachToolWindow(QWidget& window, bool* detached) {
  if (*detached) return false;
  *detached = true;
  window.hide();
  window.deleteLater();
  return true;
}

template <class Panel, class Dialog>
class CToolDialogPanel : public Panel {
 public:
  explicit CToolDialogPanel(Dialog* dialog) : dialog_(dialog) {}
  ~CToolDialogPanel() override {
    if (dialog_) dialog_->Detach();
  }
  Dialog* Window() const { return dialog_; }

 private:
  QPointer<Dialog> dialog_;
};
