#pragma once
// The Layer pane's window: the buttons "AS", "NS", "AV", "NV" (all layers selectable, unselectable,
// visible, invisible) over the layer list, whose rows (DrawLayerRow) show a swatch of the layer's colour
// and pattern with its name. A click or an arrow key makes a row the current layer through the command
// "layer", a double click toggles its visibility, and the right button opens the "Layer Options" menu.
// The list keeps Page Up, Page Down, Home, End and the arrows; the frame's key bindings see every other
// key before the list does.

#include <QWidget>
#include <functional>
#include <memory>

class CLayerPane;
class QListWidget;
class QMenu;
class QPushButton;

class CLayerPaneWidget : public QWidget {
 public:
  CLayerPaneWidget(CLayerPane* pane, QWidget* parent = nullptr);
  // Shows the list again (after a load, a flag or a new layer).
  void Refresh();
  // Frames the pane's current row at once (after a click or key chose it), without filling the list again.
  void ShowCurrentRow();
  // The frame's part: `focus_view` gives the keyboard focus to the active cell view (after a click chose
  // a layer, and after a double click); `post_command` posts a main-frame command (the menu's
  // "Technology Editor..." 32853 and "Stipple Editor..." 32854).
  void SetFrameHooks(std::function<void()> focus_view, std::function<void(int)> post_command) {
    focus_view_ = std::move(focus_view);
    post_command_ = std::move(post_command);
  }
  QListWidget* List() const { return list_; }
  QPushButton* Button(int command) const;
  // The "Layer Options" menu for the current layer, its entries checked for its flags and the order.
  std::unique_ptr<QMenu> BuildMenu();
  // The rows' height in pixels: 30 until the window first shows, then fitted to "SLayerNumber" rows
  // (10 to 50) in the list's height at every resize and whenever that number changes, but never lower
  // than the row's name needs (MinRowHeight); rows that do not fit then scroll.
  int RowHeight() const { return row_height_; }
  static int MinRowHeight();
  // Docked, the pane asks for its buttons and a few rows.
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  CLayerPane* pane_;
  QListWidget* list_;
  QPushButton* buttons_[4];
  void FitRows();
  void FocusView();

  bool filling_ = false;
  bool fit_rows_ = false;
  int row_height_ = 30;
  int fitted_number_ = -1;
  std::function<void()> focus_view_;
  std::function<void(int)> post_command_;
};
