#include "editor/frame/panes/layer_pane_widget.h"

#include <QPainter>
#include <QPixmap>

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
      if (ink) image.setPixel(x, y, platform::ui::ToQColor(r.fill_color).rgb());
    }
  QPainter p(&image);
  p.setPen(platform::ui::ToQColor(r.line_pen.color));
  p.drawRect(0, 0, 23, 13);
  if (!r.visible) p.fillRect(image.rect(), QColor(128, 128, 128, 160));
  return QIcon(QPixmap::fromImage(image));
}

}  // namespace

CLayerPaneWidget::CLayerPaneWidget(CLayerPane* pane, QWidget* parent) : QListWidget(parent), pane_(pane) {
  setIconSize(QSize(24, 14));
  setSelectionMode(QAbstractItemView::SingleSelection);
  connect(this, &QListWidget::currentRowChanged, this, [this](int row) {
    if (!filling_ && row >= 0) pane_->SelectRow(row);
  });
  Refresh();
}

void CLayerPaneWidget::Refresh() {
  filling_ = true;
  clear();
  const CLayerList& list = pane_->List();
  for (int i = 0; i < list.RowCount(); ++i) {
    const LayDrawInfo* r = list.Row(i);
    addItem(new QListWidgetItem(Swatch(*r), QString::fromStdString(r->name)));
  }
  setCurrentRow(list.CurrentRow());
  filling_ = false;
}
