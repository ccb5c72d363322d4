#pragma once
// Controls whose behaviour differs from the plain Qt widgets, for the dialogs of CDialog and the panes.

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/painter.h"

namespace platform::ui {

// System colours for owner drawing, from the application palette (fixed values headless).
enum class SysColor { kWindow, kWindowText, kHighlight, kHighlightText, kGrayText, kButtonFace };
Color SystemColor(SysColor which);

// A font whose characters all advance alike, for listings that line up in columns. The desktop's fixed
// font when the font system calls it fixed pitch; otherwise (a "monospace" alias resolving to a font
// marked proportional, as some packaged mono fonts are) the first installed family that is, at the
// same point size; the desktop's font when none is.
QFont FixedPitchFont();

// A check box whose third state, when enabled, follows clear -> ticked -> indeterminate -> clear.
class CCheckBox : public QCheckBox {
 public:
  explicit CCheckBox(const QString& text, QWidget* parent = nullptr) : QCheckBox(text, parent) {}
  // 0 clear, 1 ticked, 2 indeterminate.
  int State() const;
  void SetState(int state);

 protected:
  void nextCheckState() override;
};

// The single-line editor placed over a cell of a list (report list or list box). Characters of class
// 0: anything but a blank; 1: digits, Backspace and "."; 2: digits and Backspace; 3: digits, Backspace,
// "-" and ".". A blank is always refused. Enter commits, Esc cancels; neither reaches the dialog, nor does
// a key typed with Ctrl (the editor's own editing keys). The
// commit callback runs exactly once: on Enter, Esc (with no text), focus loss or EndEdit, whichever comes
// first; it gets the text, or nullopt when cancelled, and whether an accepted character changed it. An
// accepted character widens the editor to fit its text, up to the parent's right edge. The editor
// deletes itself after committing.
class CListItemEdit : public QLineEdit {
 public:
  using Commit = std::function<void(int row, int column, std::optional<std::string> text, bool changed)>;
  CListItemEdit(QWidget* parent, int row, int column, const std::string& text, int char_class, Commit commit);
  // Commits now (as a focus loss would); later focus changes do nothing.
  void EndEdit();
  bool Changed() const { return changed_; }
  static bool Accepts(int char_class, QChar c);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void Finish(bool cancelled);
  int row_, column_, char_class_;
  Commit commit_;
  bool changed_ = false;
  bool done_ = false;
};

// A drop-list combo placed over a cell: ends on a real focus loss (not the one its popup causes) or on
// Enter/Esc, calling the callback once with the chosen index (nullopt when cancelled).
class CInPlaceCombo : public QComboBox {
 public:
  using Commit = std::function<void(std::optional<int> index)>;
  CInPlaceCombo(QWidget* parent, Commit commit);
  void EndEdit();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void Finish(bool cancelled);
  Commit commit_;
  bool done_ = false;
};

// A scroll bar that reports what the user did as a step: line +-1, page +-10, a thumb drag as its delta,
// and the ends as +-255. The owner moves the value (or not) in its handler.
class CScrollBarControl : public QScrollBar {
 public:
  explicit CScrollBarControl(Qt::Orientation orientation, QWidget* parent = nullptr);
  void SetOnScroll(std::function<void(int step)> handler) { on_scroll_ = std::move(handler); }
  // The step for a QAbstractSlider action, with `thumb_delta` for a drag.
  static int StepOf(int action, int thumb_delta);

 private:
  std::function<void(int)> on_scroll_;
  int last_value_ = 0;
};

// A spin button with a range (whose ends may come in either order) and a step. Arrow presses go to the
// owner's handler with the signed step, which gives the new value; without one the value is clamped.
class CSpinControl : public QSpinBox {
 public:
  explicit CSpinControl(QWidget* parent = nullptr);
  void SetRangeAndStep(int first, int last, int step);
  void SetOnStep(std::function<int(int current, int delta)> handler) { on_step_ = std::move(handler); }
  void stepBy(int steps) override;

 private:
  std::function<int(int, int)> on_step_;
};

// Row drawing for owner-drawn lists: `row_box` in the list's client coordinates, the painter covers just
// the row (its (0, 0) is the row's top-left).
struct OwnerDrawRow {
  int row = 0;
  PixRect row_box;
  bool selected = false;
  bool focused = false;
  bool enabled = true;
  int64_t item_data = 0;
};
using OwnerDraw = std::function<void(Painter& painter, const OwnerDrawRow& row)>;

// A list box with rows of fixed height, single or multiple selection, item data, owner drawing, and a
// click hook through which the owner may replace the mouse selection (answer true when handled).
class CListBox : public QListWidget {
 public:
  CListBox(QWidget* parent, int row_height, bool multiple);
  int AddRow(const std::string& text, int64_t item_data = 0);
  int64_t ItemData(int row) const;
  void SetOwnerDraw(OwnerDraw draw);
  void SetOnClick(std::function<bool(int row, Qt::KeyboardModifiers mods)> hook) { on_click_ = std::move(hook); }
  std::vector<int> SelectedRows() const;
  int TopRow() const;
  int Anchor() const { return anchor_; }
  void SetAnchor(int row) { anchor_ = row; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  std::function<bool(int, Qt::KeyboardModifiers)> on_click_;
  int row_height_;
  int anchor_ = -1;
};

// The delegate that paints owner-drawn rows through a Painter.
class COwnerDrawDelegate : public QStyledItemDelegate {
 public:
  COwnerDrawDelegate(QObject* parent, int row_height, OwnerDraw draw)
      : QStyledItemDelegate(parent), row_height_(row_height), draw_(std::move(draw)) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  int row_height_;
  OwnerDraw draw_;
};

// A report list view (columns with headers) whose cells can be edited in place with CListItemEdit. The
// columns keep the widths they are given (the last one does not stretch).
class CReportList : public QTreeWidget {
 public:
  CReportList(QWidget* parent, const std::vector<std::pair<std::string, int>>& columns);
  int AddRow(const std::vector<std::string>& cells);
  std::string CellText(int row, int column) const;
  void SetCellText(int row, int column, const std::string& text);
  // Opens the cell editor over (row, column); its commit writes the text back when changed and then
  // calls `done`. Returns the editor (owned by the list), or null when the cell does not exist or its
  // column is narrower than 5 pixels. The row is brought into view without scrolling sideways; a cell
  // whose left edge lies outside the client area is scrolled to the client area's left edge. The editor
  // covers the cell from one pixel above it to one pixel right of it, cut at the client area's right
  // edge, and aligns its text as the column does.
  CListItemEdit* EditCell(int row, int column, int char_class,
                          std::function<void(int, int, std::optional<std::string>, bool)> done = {});
  CListItemEdit* ActiveEditor() const { return editor_; }
  // Commits a running editor first (a click elsewhere does the same).
  void EndEdit();

  // Looks. A column's alignment applies to its header text, its cells and its editor (left at first).
  void SetColumnAlignment(int column, Qt::Alignment alignment);
  Qt::Alignment ColumnAlignment(int column) const;
  // Lines between the rows and between the columns.
  void SetGridLines(bool on);
  bool GridLines() const { return grid_lines_; }
  // A cell whose text does not fit its column shows the whole text as a tip under the mouse.
  void SetInfoTips(bool on) { info_tips_ = on; }
  bool InfoTips() const { return info_tips_; }

  // Check-box rows: the box stands in column 0. Many rows at once go in one insertion (a list of
  // 100,000 cells fills in a fraction of a second); the caller suspends redrawing around it.
  void AddCheckRows(const std::vector<std::vector<std::string>>& rows, bool checked);
  bool IsChecked(int row) const;
  void SetChecked(int row, bool checked);
  void SetAllChecked(bool checked);
  int CheckedCount() const;
  // Row and column under a point of the viewport (-1 where there is none).
  std::pair<int, int> HitTest(QPoint viewport_point) const;
  // Hooks of a left click: the first runs before the press is handled (so it may change the checks the
  // click then toggles), the second after the release has been handled (the check toggled, the row
  // selected). Row and column are -1 where the click hit no row.
  void SetOnBeforeClick(std::function<void(int row, int column)> hook) { before_click_ = std::move(hook); }
  void SetOnClick(std::function<void(int row, int column)> hook) { on_click_ = std::move(hook); }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  bool viewportEvent(QEvent* event) override;

 private:
  CListItemEdit* editor_ = nullptr;
  std::function<void(int, int)> before_click_, on_click_;
  std::pair<int, int> pressed_{-1, -1};
  std::vector<Qt::Alignment> alignments_;
  bool grid_lines_ = false;
  bool info_tips_ = false;
};

// Icons cut from a horizontal strip of square images; pixels of `transparent` become see-through.
std::vector<QIcon> IconsFromStrip(const QImage& strip, int size, QColor transparent);

// Inserts a child under `parent` (a top-level item when null) at its place in case-insensitive order of
// column 0.
QTreeWidgetItem* InsertSorted(QTreeWidget* tree, QTreeWidgetItem* parent, const std::string& text, const QIcon& icon = {});

// Suspends a widget's redrawing while it lives (around batches of tree edits).
class RedrawSuspender {
 public:
  explicit RedrawSuspender(QWidget* w) : w_(w), was_(w->updatesEnabled()) { w_->setUpdatesEnabled(false); }
  ~RedrawSuspender() { w_->setUpdatesEnabled(was_); }
  RedrawSuspender(const RedrawSuspender&) = delete;
  RedrawSuspender& operator=(const RedrawSuspender&) = delete;

 private:
  QWidget* w_;
  bool was_;
};

// A plain control drawn through a Painter: the paint callback gets a painter over the whole control
// (client coordinates); mouse callbacks get client points. RepaintNow draws synchronously.
class CDrawnControl : public QWidget {
 public:
  explicit CDrawnControl(QWidget* parent = nullptr);
  void SetOnPaint(std::function<void(Painter&)> paint) { on_paint_ = std::move(paint); }
  void SetOnMouse(std::function<void(int kind, PixPoint at, Qt::MouseButtons buttons)> mouse) { on_mouse_ = std::move(mouse); }
  void RepaintNow() { repaint(); }
  // The last picture drawn (for tests).
  const QImage& LastImage() const { return image_; }
  enum { kPress = 1, kMove = 2, kRelease = 3, kDoubleClick = 4 };

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  std::function<void(Painter&)> on_paint_;
  std::function<void(int, PixPoint, Qt::MouseButtons)> on_mouse_;
  QImage image_;
};

}  // namespace platform::ui
