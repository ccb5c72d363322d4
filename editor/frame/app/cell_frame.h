#pragma once
// One cell window: an MDI sub-window holding the one view of one document. It owns the document, the
// view and the view's widget; the view goes first (its tools erase their feedback through it), then the
// document closes. Closing a modified cell asks first; Cancel keeps the window.

#include <QMdiSubWindow>
#include <memory>

#include "editor/frame/app/cell_view_widget.h"
#include "editor/frame/view/cell_view.h"

class CCellDoc;
class CEditorSettings;

class CCellFrame : public QMdiSubWindow {
 public:
  // Takes the document, opened on its cell.
  CCellFrame(std::unique_ptr<CCellDoc> doc, const CEditorSettings* settings, QWidget* parent = nullptr);
  ~CCellFrame() override;

  CCellDoc* Document() const { return doc_.get(); }
  CCellView* View() const { return view_.get(); }
  CCellViewWidget* ViewWidget() const { return widget_; }

  // 1 when the frame may close: a modified document's save prompt (Yes saves, No discards, Cancel 0).
  int ConfirmClose();
  // "DeselectAll" when the edit cell has a selection.
  void DeselectAllOnClose();
  // Closes without the prompt (the close-cell command has asked already).
  void CloseWithoutPrompt();
  // The resize mode from a change of the window state.
  static int NextResizeMode(int current, Qt::WindowStates old_state, Qt::WindowStates new_state);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  std::unique_ptr<CCellDoc> doc_;
  std::unique_ptr<CCellView> view_;
  CCellViewWidget* widget_ = nullptr;
  bool prompted_ = false;
};
