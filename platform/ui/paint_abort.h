#pragma once
// The abort watcher of long drawings on the user-interface thread: while a drawing runs (armed), the
// drawing loops let it look at the pending input (Pump); Esc or Pause sets the abort flag and is swallowed,
// the key presses before it are dropped, and every other input and paint request is held and delivered
// after the drawing, so nothing nests in it and the next Esc reaches the window as usual. Timer ticks
// and the tasks posted with PostTask are held the same way: what they do (a converter's end reopening the
// project, a record replacing the technology, a journal replay) would otherwise change or free what the
// drawing is in the middle of reading.

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/base/abort_flag.h"

class QEvent;

namespace platform::ui {

// While one lives (on the user-interface thread), the tasks of PostTask that come due wait; when the
// outermost one goes they are queued again in the order they came due. A long operation that lets the
// event loop run (a drawing's look at the input, a pump of a long command) holds them, so no report of a
// worker or another program runs in the middle of it.
class CTaskHold {
 public:
  CTaskHold();
  ~CTaskHold();
  CTaskHold(const CTaskHold&) = delete;
  CTaskHold& operator=(const CTaskHold&) = delete;
};

// Runs `task` on `context`'s thread from its event loop, as a queued call does, but never while a
// CTaskHold lives: then it waits for the hold's end. Callable from any thread; `context` lives on the
// user-interface thread. A task whose context is gone by then is dropped.
void PostTask(QObject* context, std::function<void()> task);

// True while a CTaskHold lives: what runs now must not change the project under the operation.
bool TasksHeld();

class CPaintAbortWatcher : public QObject, public CAbortWatcher {
 public:
  // Installs itself as the process's watcher; the destructor puts the previous one back.
  CPaintAbortWatcher();
  ~CPaintAbortWatcher() override;

  void Arm() override;
  void Disarm() override;
  void Pump() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool armed_ = false;
  bool pumping_ = false;
  std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QEvent>>> held_;
  std::vector<QPointer<QObject>> repaint_;
  std::optional<CTaskHold> hold_;
  CAbortWatcher* previous_ = nullptr;
};

}  // namespace platform::ui
