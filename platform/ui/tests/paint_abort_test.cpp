#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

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

}  // namespace
