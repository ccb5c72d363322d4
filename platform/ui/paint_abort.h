#pragma once
// The abort watcher of long drawings on the user-interface thread: while a drawing runs (armed), the
// drawing loops let it look at the pending input (Pump); Esc or Pause sets the abort flag and is swallowed,
// the key presses before it are dropped, and every other input and paint request is held and delivered
// after the drawing, so nothing nests in it and the next Esc reaches the window as usual.

#include <QObject>
#include <QPointer>
#include <memory>
#include <utility>
#include <vector>

#include "platform/base/abort_flag.h"

class QEvent;

namespace platform::ui {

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
  CAbortWatcher* previous_ = nullptr;
};

}  // namespace platform::ui
