/*
 * Sits between Qt and the cell view, carrying calls both ways. A plain child canvas takes the
 * drawing and input: an event filter on it hands paint, size, wheel, focus, mouse and key events
 * to the view, while scroll-bar actions and timers reach the view by their own paths. In return
 * the view calls this object to repaint, place the bars, run timers, create its images and set the
 * cursor. The view must outlive the widget, since nearly every handler calls it without a check.
 */
#include "editor/frame/app/cell_view_widget.h"

#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QTimer>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTimerEvent>
#include <QWheelEvent>

#include "platform/ui/paint_abort.h"
#include "platform/base/profile.h"
#include "platform/ui/cursors.h"
#include "platform/ui/input.h"
#include "platform/ui/raster_painter.h"

namespace {

// Scroll-bar actions as the view's scroll codes (-1: none).
int ScrollCodeOf(int action) {
  // Both bars share these codes, so a step left counts as kLineUp and a step right as kLineDown.
  // Jumps to either end fall to -1 and are ignored.
  switch (action) {
    case QAbstractSlider::SliderSingleStepSub: return kLineUp;
    case QAbstractSlider::SliderSingleStepAdd: return kLineDown;
    case QAbstractSlider::SliderPageStepSub: return kPageUp;
    case QAbstractSlider::SliderPageStepAdd: return kPageDown;
    case QAbstractSlider::SliderMove: return kThumbTrack;
    default: return -1;
  }
}

}  // namespace

CCellViewWidget::CCellViewWidget(CCellView* view, QWidget* parent)
    : QWidget(parent), view_(view), canvas_(new QWidget(this)), h_bar_(new QScrollBar(Qt::Horizontal, this)),
      v_bar_(new QScrollBar(Qt::Vertical, this)) {
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(0);
  grid->addWidget(canvas_, 0, 0);
  grid->addWidget(v_bar_, 0, 1);
  grid->addWidget(h_bar_, 1, 0);
  // The back buffer covers the client: no erase.
  canvas_->setAttribute(Qt::WA_OpaquePaintEvent);
  canvas_->setAttribute(Qt::WA_NoSystemBackground);
  canvas_->setMouseTracking(true);
  canvas_->setFocusPolicy(Qt::StrongFocus);
  // The canvas is a bare QWidget with no handlers of its own, so this filter is what brings its
  // events here.
  canvas_->installEventFilter(this);
  for (QScrollBar* bar : {h_bar_, v_bar_}) {
    bar->setRange(0, kScrollRange);
    bar->setTracking(true);
    bar->setFocusPolicy(Qt::NoFocus);  // a click on a bar keeps the view's focus, so scrolling stays allowed
  }
  connect(h_bar_, &QAbstractSlider::actionTriggered, this, [this](int a) { OnBarAction(true, a); });
  connect(v_bar_, &QAbstractSlider::actionTriggered, this, [this](int a) { OnBarAction(false, a); });
  // Comes after the canvas and bars exist, because the view can call back through this pointer as
  // soon as it has it.
  view_->SetWindow(this);
  SetCursorId(view_->CursorId());
}

// The view outlives the widget, so it must not keep a pointer to it.
CCellViewWidget::~CCellViewWidget() {
  if (view_) view_->SetWindow(nullptr);
}

// The cast gives null both when there is no buffer yet and when the painter is not a raster one.
const QImage* CCellViewWidget::BackBufferImage() const {
  auto* raster = dynamic_cast<platform::ui::CRasterPainter*>(view_->BackBuffer());
  return raster ? &raster->Image() : nullptr;
}

void CCellViewWidget::OnBarAction(bool horizontal, int action) {
  const int code = ScrollCodeOf(action);
  if (code < 0 || setting_bars_) return;
  QScrollBar* bar = horizontal ? h_bar_ : v_bar_;
  // Qt emits actionTriggered with sliderPosition already moved but value not yet updated, so the
  // slider position is the one to pass.
  view_->OnScroll(horizontal, code, bar->sliderPosition());
}

void CCellViewWidget::Invalidate(const platform::PixRect* rect) {
  if (rect)
    canvas_->update(QRect(rect->left, rect->top, rect->Width(), rect->Height()));
  else
    canvas_->update();
}

void CCellViewWidget::SetScrollBars(const ScrollBarState& s) {
  // While this is set OnBarAction drops what the bars report, so a position written by the view
  // does not come back to it as a scroll.
  setting_bars_ = true;
  h_bar_->setPageStep(std::max(1, s.h_page));
  h_bar_->setValue(s.h_pos);
  v_bar_->setPageStep(std::max(1, s.v_page));
  v_bar_->setValue(s.v_pos);
  setting_bars_ = false;
}

void CCellViewWidget::StartTimer(int id, int milliseconds) {
  // Starting a running id replaces its timer, so an id has at most one Qt timer. With timers held,
  // the old one still stops and none takes its place.
  KillTimer(id);
  if (!timers_held_) timers_[id] = startTimer(milliseconds);
}

void CCellViewWidget::KillTimer(int id) {
  auto it = timers_.find(id);
  if (it == timers_.end()) return;
  killTimer(it->second);
  timers_.erase(it);
}

void CCellViewWidget::timerEvent(QTimerEvent* event) {
  for (const auto& [id, qt_id] : timers_)
    if (qt_id == event->timerId()) {
      view_->OnTimer(id);
      // Leave the loop at once: the view's handler may start or kill timers, which changes the map
      // being walked.
      return;
    }
  QWidget::timerEvent(event);
}

std::unique_ptr<platform::Painter> CCellViewWidget::NewBackBuffer(int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return nullptr;
  return std::make_unique<platform::ui::CRasterPainter>(width, height, 0);
}

void CCellViewWidget::ShowBackBuffer() { canvas_->update(); }

std::unique_ptr<platform::Painter> CCellViewWidget::NewWindowImage(int32_t width, int32_t height) {
  return NewBackBuffer(width, height);
}

void CCellViewWidget::UpdateRect(const platform::PixRect& r) {
  canvas_->update(QRect(r.left, r.top, r.Width(), r.Height()));
}

void CCellViewWidget::SetCursorId(int id) { canvas_->setCursor(platform::ui::CursorForId(id)); }

// A posted step (a journal's replay, a deferred redraw) changes what a drawing reads: never inside one.
void CCellViewWidget::Post(std::function<void()> task) { platform::ui::PostTask(this, std::move(task)); }

const QImage* CCellViewWidget::WindowImageImage() const {
  auto* raster = dynamic_cast<platform::ui::CRasterPainter*>(view_->WindowImage());
  return raster ? &raster->Image() : nullptr;
}

void CCellViewWidget::PaintCanvas(const QRect& rect) {
  platform::CProfileReadScope profile_scope;
  // QRect's right and bottom are inclusive while PixRect's are exclusive: left 10 with width 5
  // gives right() 14, passed as 15. The view paints before the images are fetched, as it may
  // create or replace them in that call.
  view_->Paint({rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1});
  QPainter p(canvas_);
  if (const QImage* image = WindowImageImage())
    p.drawImage(rect.topLeft(), *image, rect);
  else if (const QImage* image = BackBufferImage())
    p.drawImage(rect.topLeft(), *image, rect);
  else
    p.fillRect(rect, Qt::black);
}

bool CCellViewWidget::eventFilter(QObject* watched, QEvent* event) {
  if (watched != canvas_) return QWidget::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::Paint:
      PaintCanvas(static_cast<QPaintEvent*>(event)->rect());
      // True ends the event here. Resize and focus return false instead, so the canvas still does
      // its own handling.
      return true;
    case QEvent::Resize: {
      const QSize s = static_cast<QResizeEvent*>(event)->size();
      view_->OnSize(0, s.width(), s.height());
      return false;
    }
    case QEvent::Wheel: {
      auto* w = static_cast<QWheelEvent*>(event);
      // Only vertical rotation is passed on, in Qt's eighths of a degree: one notch of a common
      // wheel is 120.
      view_->OnMouseWheel(w->angleDelta().y());
      return true;
    }
    case QEvent::FocusIn: view_->SetScrollAllowed(true); return false;
    case QEvent::FocusOut: view_->SetScrollAllowed(false); return false;
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: return RouteMouse(event);
    case QEvent::KeyPress:
    case QEvent::KeyRelease: return RouteKey(event);
    default: return QWidget::eventFilter(watched, event);
  }
}

bool CCellViewWidget::RouteMouse(QEvent* event) {
  auto* m = static_cast<QMouseEvent*>(event);
  // A release carries the buttons still held.
  const int flags = platform::ui::MouseFlagsOf(m->buttons(), m->modifiers());
  // Positions are cut to whole pixels, so 12.7 becomes 12.
  const int x = int(m->position().x()), y = int(m->position().y());
  const bool right = m->button() == Qt::RightButton;
  const bool left = m->button() == Qt::LeftButton;
  switch (event->type()) {
    case QEvent::MouseMove: view_->OnMouseMove(flags, x, y); break;
    case QEvent::MouseButtonPress:
      if (left) view_->OnLButtonDown(flags, x, y);
      if (right) view_->OnRButtonDown(flags, x, y);
      break;
    case QEvent::MouseButtonRelease:
      if (left) view_->OnLButtonUp(flags, x, y);
      if (right) view_->OnRButtonUp(flags, x, y);
      break;
    default:
      // Not a second press: the order stays press, release, double click, release.
      if (left) view_->OnLButtonDblClk(flags, x, y);
      if (right) view_->OnRButtonDblClk(flags, x, y);
      break;
  }
  // Other buttons, such as the middle one, are consumed too, though they reach no view call.
  return true;
}

bool CCellViewWidget::RouteKey(QEvent* event) {
  auto* k = static_cast<QKeyEvent*>(event);
  const int key = platform::ui::VirtualKeyOf(k->key());
  // A key without a virtual code stays unhandled, so Qt can offer it to the canvas and then its
  // parents.
  if (key == 0) return false;
  const int flags = platform::ui::KeyFlagsOf(*k);
  if (event->type() == QEvent::KeyPress)
    view_->OnKeyDown(key, 1, flags);
  else
    view_->OnKeyUp(key, 1, flags);
  // Used up here: a key the view passed on would climb to every parent (and the application's key
  // filter would see it once more at each).
  return true;
}
