#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/abort_flag.h"
#include "platform/ui/app_start.h"
#include "platform/ui/paint_abort.h"

namespace {

class Counting : public QWidget {
 public:
  int keys = 0;

 protected:
  void keyPressEvent(QKeyEvent*) override { ++keys; }
};

TEST(PaintAbortWatcher, EscStopsTheDrawingAndIsSwallowedWhileOtherKeysWait) {
  platform::ui::TestApplication();
  platform::ui::CPaintAbortWatcher watcher;
  Counting w;
  {
    platform::CAbortWatch watch;
    QCoreApplication::postEvent(&w, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier));
    watcher.Pump();
    EXPECT_FALSE(platform::AbortRequested());
    QCoreApplication::postEvent(&w, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    QCoreApplication::postEvent(&w, new QKeyEvent(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier));
    watcher.Pump();
    EXPECT_TRUE(platform::PollAbort());
    EXPECT_EQ(w.keys, 0);
  }
  EXPECT_TRUE(platform::TakeLastPaintAborted());
  EXPECT_FALSE(platform::AbortRequested());
  // After the drawing only the key pressed after the Esc arrives; the next Esc reaches the window.
  QApplication::processEvents();
  EXPECT_EQ(w.keys, 1);
  QCoreApplication::postEvent(&w, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
  QApplication::processEvents();
  EXPECT_EQ(w.keys, 2);
}

// A worker's report and a timer's tick that come due while a drawing pumps wait for its end and then
// run once each, in order; a task whose context went is dropped.
TEST(PaintAbortWatcher, TasksAndTimerTicksWaitForTheEndOfTheDrawing) {
  platform::ui::TestApplication();
  platform::ui::CPaintAbortWatcher watcher;
  QObject context;
  auto gone = std::make_unique<QObject>();
  std::vector<std::string> ran;
  int ticks = 0;
  QTimer timer;
  timer.setSingleShot(true);
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  {
    platform::CAbortWatch watch;
    EXPECT_TRUE(platform::ui::TasksHeld());
    std::thread worker([&] {
      platform::ui::PostTask(&context, [&] { ran.push_back("first"); });
      platform::ui::PostTask(gone.get(), [&] { ran.push_back("gone"); });
      platform::ui::PostTask(&context, [&] { ran.push_back("second"); });
    });
    worker.join();
    timer.start(0);
    for (int i = 0; i < 3; ++i) watcher.Pump();
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(ticks, 0);
    gone.reset();
  }
  EXPECT_FALSE(platform::ui::TasksHeld());
  QApplication::processEvents();
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(ticks, 1);
  // A long command's pump holds them too, until its outermost hold ends; then they run at the next turn.
  {
    platform::ui::CTaskHold outer;
    {
      platform::ui::CTaskHold inner;
      platform::ui::PostTask(&context, [&] { ran.push_back("third"); });
    }
    QApplication::processEvents();
    EXPECT_EQ(ran.size(), 2u);
  }
  QApplication::processEvents();
  EXPECT_EQ(ran.back(), "third");
}

}  // namespace
