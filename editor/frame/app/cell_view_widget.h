#pragma once
// The thin Qt widget under a cell view: it shows the view's back buffer 1:1 without erasing, keeps both
// scroll bars on 0..32767 always shown, and turns Qt's size, scroll, wheel, timer and mouse events into
// the view's calls. All arithmetic stays in CCellView.

#include <QWidget>
#include <map>
#include <memory>

#include "editor/frame/view/cell_view.h"

class QScrollBar;

class CCellViewWidget : public QWidget, public CViewWindow {
 public:
  // The view is not owned; it must outlive the widget's events (the cell frame destroys both together).
  CCellViewWidget(CCellView* view, QWidget* parent = nullptr);
  ~CCellViewWidget() override;

  CCellView* View() const { return view_; }
  QWidget* Canvas() const { return canvas_; }
  QScrollBar* HorizontalBar() const { return h_bar_; }
  QScrollBar* VerticalBar() const { return v_bar_; }
  // The back buffer's pixels (null before the first paint).
  const QImage* BackBufferImage() const;

  // CViewWindow.
  void Invalidate(const platform::PixRect* rect) override;
  void SetScrollBars(const ScrollBarState& state) override;
  void StartTimer(int id, int milliseconds) override;
  void KillTimer(int id) override;
  // Held timers start no window timer: a test harness fires them (the view keeps their record).
  void HoldTimers(bool held) { timers_held_ = held; }
  std::unique_ptr<platform::Painter> NewBackBuffer(int32_t width, int32_t height) override;
  void ShowBackBuffer() override;
  std::unique_ptr<platform::Painter> NewWindowImage(int32_t width, int32_t height) override;
  void UpdateRect(const platform::PixRect& rect) override;
  void SetCursorId(int id) override;
  void Post(std::function<void()> task) override;
  // The window image's pixels, what the window shows (null before the first paint).
  const QImage* WindowImageImage() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void timerEvent(QTimerEvent* event) override;

 private:
  void OnBarAction(bool horizontal, int action);
  void PaintCanvas(const QRect& rect);
  bool RouteMouse(QEvent* event);
  bool RouteKey(QEvent* event);

  CCellView* view_;
  QWidget* canvas_;
  QScrollBar* h_bar_;
  QScrollBar* v_bar_;
  std::map<int, int> timers_;  // view id -> Qt id
  bool timers_held_ = false;
  bool setting_bars_ = false;
};
