#include "editor/frame/panes/layer_pane_widget.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

#include "editor/frame/panes/layer_pane.h"
#include "platform/ui/raster_painter.h"

namespace {

// A swatch of the layer's fill colour and pattern, its outline in the line colour; greyed when hidden.
QIcon Swatch(const LayDrawInfo& r) {
  QImage image(24, 14, QImage::Format_RGB32);
  image.fill(Qt::black);
  for (int y = 1; y < 13; ++y)
    for (int x = 1; x < 23; ++x) {
      const bool ink = r.fill_brush.style == platform::BrushStyle::kSolid ||
                       (r.fill_brush.style == platform::BrushStyle::kPattern && r.fill_brush.pattern.IsInk(x, y));
      if (ink && r.filled) image.setPixel(x, y, platform::ui::ToQColor(r.fill_color).rgb());
    }
  QPainter p(&image);
  p.setPen(platform::ui::ToQColor(r.line_pen.color));
  p.drawRect(0, 0, 23, 13);
  if (!r.visible) p.fillRect(image.rect(), QColor(128, 128, 128, 160));
  return QIcon(QPixmap::fromImage(image));
}

// The buttons in their places: "AS" and "NS" on top, "AV" and "NV" below.
constexpr int kButtonCommands[4] = {kBarAllSelectable, kBarAllUnselectable, kBarAllVisible, kBarAllInvisible};
constexpr const char* kButtonTexts[4] = {"AS", "NS", "AV", "NV"};

}  // namespace

CLayerPaneWidget::CLayerPaneWidget(CLayerPane* pane, QWidget* parent)
    : QWidget(parent), pane_(pane), list_(new QListWidget(this)) {
  for (int i = 0; i < 4; ++i) {
    buttons_[i] = new QPushButton(kButtonTexts[i], this);
    QFont f = buttons_[i]->font();
    f.setBold(true);
    buttons_[i]->setFont(f);
    buttons_[i]->setFocusPolicy(Qt::NoFocus);
    const int id = kButtonCommands[i];
    connect(buttons_[i], &QPushButton::clicked, this, [this, id] { pane_->RunBarCommand(id); });
  }
  list_->setIconSize(QSize(24, 14));
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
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
  const int half = width() / 2;
  buttons_[0]->setGeometry(0, 0, half, 20);
  buttons_[1]->setGeometry(half, 0, width() - half, 20);
  buttons_[2]->setGeometry(0, 20, half, 20);
  buttons_[3]->setGeometry(half, 20, width() - half, 20);
  list_->setGeometry(0, 40, width(), std::max(0, height() - 40));
}

void CLayerPaneWidget::Refresh() {
  filling_ = true;
  list_->clear();
  const CLayerList& list = pane_->List();
  for (int i = 0; i < list.RowCount(); ++i) {
    const LayDrawInfo* r = list.Row(i);
    auto* item = new QListWidgetItem(Swatch(*r), QString::fromStdString(r->name));
    // A layer that cannot be selected shows its name greyed.
    if (!r->selectable) item->setForeground(QColor(128, 128, 128));
    list_->addItem(item);
  }
  list_->setCurrentRow(list.CurrentRow());
  filling_ = false;
}

std::unique_ptr<QMenu> CLayerPaneWidget::BuildMenu() {
  auto menu = std::make_unique<QMenu>("Layer Options", this);
  const LayDrawInfo* r = pane_->List().Row(pane_->List().CurrentRow());
  auto add = [this](QMenu* m, const char* text, int id, int checked) {
    QAction* a = m->addAction(text);
    a->setData(id);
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
  return menu;
}

bool CLayerPaneWidget::eventFilter(QObject* watched, QEvent* event) {
  if (watched == list_->viewport()) {
    switch (event->type()) {
      case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() != Qt::LeftButton || list_->count() == 0) break;
        // The row nearest to the point: below the last row is the last row.
        QListWidgetItem* item = list_->itemAt(e->position().toPoint());
        const int row = item ? list_->row(item) : list_->count() - 1;
        pane_->ChooseRow(row);
        break;
      }
      case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() != Qt::RightButton) break;
        if (QListWidgetItem* item = list_->itemAt(e->position().toPoint())) pane_->ChooseRow(list_->row(item));
        return true;
      }
      case QEvent::MouseButtonDblClick:
        pane_->RunBarCommand(kBarToggleVisible);
        return true;
      case QEvent::ContextMenu: {
        if (list_->count() == 0) return true;
        std::unique_ptr<QMenu> menu = BuildMenu();
        menu->exec(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
      }
      default: break;
    }
  } else if (watched == list_ && event->type() == QEvent::KeyRelease) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    // The arrows choose the layer; Page Up, Page Down, Home and End only move the highlight.
    if (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down)
      if (!filling_) pane_->ChooseRow(list_->currentRow());
  }
  return QWidget::eventFilter(watched, event);
}
