/*
 * Shows the rows of a CLayerPane in a QListWidget and turns clicks, keys, buttons and menu entries
 * into calls on that pane, which holds the layers and the current row. Item i of the widget stands
 * for row i of the pane's list, so Refresh has to run whenever the rows change in number or order.
 * Input arrives through eventFilter and goes to ChooseRow or RunBarCommand; ShowCurrentRow then
 * brings the highlight back in line with the pane. filling_ is set while the widget itself changes
 * the selection.
 */
#include "editor/frame/panes/layer_pane_widget.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <algorithm>
#include <cstdlib>

#include "editor/frame/panes/layer_pane.h"
#include "editor/frame/panes/layer_row.h"
#include "platform/ui/keys.h"
#include "platform/ui/raster_painter.h"

namespace {

// Each row drawn by the list's own rule (DrawLayerRow) into an image of the row, then shown.
class CLayerRowDelegate : public QStyledItemDelegate {
 public:
  CLayerRowDelegate(const CLayerPane* pane, QObject* parent) : QStyledItemDelegate(parent), pane_(pane) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QRect r = option.rect;
    if (r.isEmpty()) return;
    // The row sits anywhere in the viewport but the image starts at 0, 0, so the row is drawn in
    // image coordinates and moved to r's corner at the end.
    QImage image(r.size(), QImage::Format_RGB32);
    {
      platform::ui::CRasterPainter dc(image);
      DrawLayerRow(dc, {0, 0, r.width(), r.height()}, pane_->List().Row(index.row()), pane_->RowColors(),
                   pane_->List().HatchMode(), (option.state & QStyle::State_Selected) != 0);
      dc.End();
    }
    painter->drawImage(r.topLeft(), image);
  }

 private:
  const CLayerPane* pane_;
};

// Page Up, Page Down, End, Home and the four arrows, with any modifiers.
bool IsListNavigationKey(int qt_key, Qt::KeyboardModifiers modifiers) {
  const int key = platform::ui::VirtualKeyOf(qt_key, modifiers);
  // The eight codes are consecutive, 0x21 to 0x28, so one range check covers them.
  return key >= 0x21 && key <= 0x28;
}

// The buttons in their places: "AS" and "NS" on top, "AV" and "NV" below.
constexpr int kButtonCommands[4] = {kBarAllSelectable, kBarAllUnselectable, kBarAllVisible, kBarAllInvisible};
// Same order as kButtonCommands: the constructor, Button and resizeEvent pair text, command and
// place by index.
constexpr const char* kButtonTexts[4] = {"AS", "NS", "AV", "NV"};
constexpr int kButtonBand = 40;  // two rows of buttons above the list

}  // namespace

CLayerPaneWidget::CLayerPaneWidget(CLayerPane* pane, QWidget* parent)
    : QWidget(parent), pane_(pane), list_(new QListWidget(this)) {
  for (int i = 0; i < 4; ++i) {
    buttons_[i] = new QPushButton(kButtonTexts[i], this);
    QFont f = buttons_[i]->font();
    f.setBold(true);
    buttons_[i]->setFont(f);
    // A click on a button leaves the keyboard focus where it was.
    buttons_[i]->setFocusPolicy(Qt::NoFocus);
    const int id = kButtonCommands[i];
    connect(buttons_[i], &QPushButton::clicked, this, [this, id] { pane_->RunBarCommand(id); });
  }
  // setItemDelegate takes no ownership; the list as parent deletes the delegate.
  list_->setItemDelegate(new CLayerRowDelegate(pane_, list_));
  // Holds only while the items share one size hint, which Refresh and FitRows see to by using
  // row_height_ throughout.
  list_->setUniformItemSizes(true);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  // Keys reach the list itself, mouse and context menu events its viewport, so both are watched.
  list_->installEventFilter(this);
  list_->viewport()->installEventFilter(this);
  Refresh();
}

QPushButton* CLayerPaneWidget::Button(int command) const {
  for (int i = 0; i < 4; ++i)
    if (kButtonCommands[i] == command) return buttons_[i];
  return nullptr;
}

void CLayerPaneWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The right button takes the odd pixel: a width of 161 gives 80 and 81.
  const int half = width() / 2;
  buttons_[0]->setGeometry(0, 0, half, 20);
  buttons_[1]->setGeometry(half, 0, width() - half, 20);
  buttons_[2]->setGeometry(0, 20, half, 20);
  buttons_[3]->setGeometry(half, 20, width() - half, 20);
  list_->setGeometry(0, kButtonBand, width(), std::max(0, height() - kButtonBand));
  // Fitted after the list has its new geometry, since FitRows reads the viewport's height.
  if (fit_rows_) FitRows();
}

void CLayerPaneWidget::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Until the window first shows, the rows keep their first height.
  if (!fit_rows_) {
    fit_rows_ = true;
    FitRows();
  }
}

// With LayerRowFont's height of 14 this gives 18; the absolute value also covers a height given as
// a negative number.
int CLayerPaneWidget::MinRowHeight() {
  // The name's font and the one-pixel inset of the swatch on either side.
  return std::abs(LayerRowFont().height) + 4;
}

QSize CLayerPaneWidget::minimumSizeHint() const {
  return {80, kButtonBand + 3 * MinRowHeight() + 2 * list_->frameWidth()};
}

QSize CLayerPaneWidget::sizeHint() const {
  return {160, kButtonBand + 12 * MinRowHeight() + 2 * list_->frameWidth()};
}

void CLayerPaneWidget::FitRows() {
  // row_height_ goes in as the height to keep when the setting is out of range. A fitted height of
  // 12 is raised to 18 so that the name still fits.
  const int fitted = CLayerPane::FitRowHeight(pane_->LayerNumberSetting(), list_->viewport()->height(), row_height_);
  const int h = std::max(fitted, MinRowHeight());
  if (h == row_height_) return;
  row_height_ = h;
  for (int i = 0; i < list_->count(); ++i) list_->item(i)->setSizeHint(QSize(1, row_height_));
}

void CLayerPaneWidget::Refresh() {
  filling_ = true;
  list_->clear();
  const CLayerList& list = pane_->List();
  for (int i = 0; i < list.RowCount(); ++i) {
    auto* item = new QListWidgetItem(QString::fromStdString(list.Row(i)->name));
    item->setSizeHint(QSize(1, row_height_));
    list_->addItem(item);
  }
  // The list's empty area in the background colour.
  QPalette palette = list_->palette();
  palette.setColor(QPalette::Base, platform::ui::ToQColor(pane_->RowColors().background));
  list_->setPalette(palette);
  list_->setCurrentRow(list.CurrentRow());
  // A new "SLayerNumber" refits the rows.
  if (fit_rows_ && pane_->LayerNumberSetting() != fitted_number_) {
    fitted_number_ = pane_->LayerNumberSetting();
    FitRows();
  }
  list_->viewport()->update();
  filling_ = false;
}

void CLayerPaneWidget::ShowCurrentRow() {
  filling_ = true;
  list_->setCurrentRow(pane_->List().CurrentRow());
  list_->viewport()->update();
  filling_ = false;
}

// The caller owns the menu. Without a current row r is null, and the three toggles are shown
// unchecked.
std::unique_ptr<QMenu> CLayerPaneWidget::BuildMenu() {
  auto menu = std::make_unique<QMenu>("Layer Options", this);
  const LayDrawInfo* r = pane_->List().Row(pane_->List().CurrentRow());
  auto add = [this](QMenu* m, const char* text, int id, int checked) {
    QAction* a = m->addAction(text);
    a->setData(id);
    // -1 makes a plain entry; 0 and 1 make a checkable one, unchecked or checked.
    if (checked >= 0) {
      a->setCheckable(true);
      a->setChecked(checked != 0);
    }
    connect(a, &QAction::triggered, this, [this, id] { pane_->RunBarCommand(id); });
  };
  add(menu.get(), "&Filled", kBarToggleFilled, r && r->filled);
  add(menu.get(), "&Selectable", kBarToggleSelectable, r && r->selectable);
  add(menu.get(), "&Visible", kBarToggleVisible, r && r->visible);
  menu->addSeparator();
  QMenu* all = menu->addMenu("Make &All Layers...");
  add(all, "&Filled", kBarAllFilled, -1);
  add(all, "&Unfilled", kBarAllUnfilled, -1);
  add(all, "&Selectable", kBarAllSelectable, -1);
  add(all, "Uns&electable", kBarAllUnselectable, -1);
  add(all, "&Visible", kBarAllVisible, -1);
  add(all, "Inv&isible", kBarAllInvisible, -1);
  menu->addSeparator();
  QMenu* view = menu->addMenu("Vie&w");
  const bool priority = pane_->List().ShowsPriorityOrder();
  add(view, "&Technology File Order", kBarTechnologyOrder, !priority);
  add(view, "Layer Priority Order", kBarPriorityOrder, priority);
  menu->addSeparator();
  QMenu* tech = menu->addMenu("T&echnology");
  for (const auto& [text, id] : {std::pair{"&Technology Editor...", kFrameTechnologyEditor},
                                 std::pair{"&Stipple Editor...", kFrameStippleEditor}}) {
    QAction* a = tech->addAction(text);
    a->setData(id);
    connect(a, &QAction::triggered, this, [this, id = id] {
      if (post_command_) post_command_(id);
    });
  }
  return menu;
}

void CLayerPaneWidget::FocusView() {
  if (focus_view_) focus_view_();
}

bool CLayerPaneWidget::eventFilter(QObject* watched, QEvent* event) {
  if (watched == list_->viewport()) {
    switch (event->type()) {
      case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() != Qt::LeftButton || list_->count() == 0) break;
        // The row nearest to the point: below the last row is the last row.
        QListWidgetItem* item = list_->itemAt(e->position().toPoint());
        // With five rows, a click in the empty space below them picks row 4.
        const int row = item ? list_->row(item) : list_->count() - 1;
        // ChooseRow is false for the row already current, and then the focus stays where it is.
        if (pane_->ChooseRow(row)) {
          ShowCurrentRow();
          FocusView();
        }
        break;
      }
      case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() != Qt::RightButton) break;
        // The row is made current on the press, before the ContextMenu event builds the menu from
        // the current row. Unlike the left click, a point below the last row chooses nothing.
        if (QListWidgetItem* item = list_->itemAt(e->position().toPoint()); item && pane_->ChooseRow(list_->row(item)))
          ShowCurrentRow();
        // The press is kept from the list, which would otherwise move its own highlight.
        return true;
      }
      case QEvent::MouseButtonDblClick:
        // Acts on the current layer: the release of the first click has already chosen the row
        // under the pointer.
        pane_->RunBarCommand(kBarToggleVisible);
        FocusView();
        return true;
      case QEvent::ContextMenu: {
        if (list_->count() == 0) return true;
        std::unique_ptr<QMenu> menu = BuildMenu();
        menu->exec(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
      }
      default: break;
    }
  } else if (watched == list_ && event->type() == QEvent::ShortcutOverride) {
    // The list keeps its navigation keys; every other key is the frame's key binding first, and reaches
    // the list only when no binding takes it.
    auto* e = static_cast<QKeyEvent*>(event);
    if (IsListNavigationKey(e->key(), e->modifiers())) {
      // Accepting ShortcutOverride makes Qt deliver the key to the list as a plain key press
      // instead of trying shortcuts.
      e->accept();
      return true;
    }
  } else if (watched == list_ && event->type() == QEvent::KeyRelease) {
    auto* e = static_cast<QKeyEvent*>(event);
    // The arrows choose the layer once the key is let go (held down, only the highlight moves); Page Up,
    // Page Down, Home and End only move the highlight.
    const int key = e->key();
    if ((key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down) &&
        !e->isAutoRepeat() && !filling_ && pane_->ChooseRow(list_->currentRow(), true))
      ShowCurrentRow();
  }
  return QWidget::eventFilter(watched, event);
}
