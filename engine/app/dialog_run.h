#pragma once
// What the batch programs' dialogs share around a run: the log pane that starts again once it holds more
// than its limit, and the run on a worker thread whose status comes back to the dialog's thread.

#include <QMetaObject>
#include <QPlainTextEdit>
#include <QPointer>
#include <functional>
#include <string>

#include "engine/layers/run_context.h"
#include "engine/rules/run_entry.h"
#include "platform/base/threads.h"

namespace engine {

// Appends the text's lines to the pane. The pane counts as the edit control did: every line ends in two
// characters, so the last (empty) line starts at the total length; past `limit` it is emptied first.
inline void AppendRunPaneLines(QPlainTextEdit* pane, int* chars, int limit, const std::string& text) {
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) {
      if (*chars > limit) {
        pane->clear();
        *chars = 0;
      }
      pane->appendPlainText(QString::fromStdString(text.substr(start, end - start)));
      *chars += int(end - start) + 2;
    }
    start = end + 1;
  }
}

// Starts `run` on the worker; `finished(status, aborted)` follows on the dialog's thread, unless the
// dialog is gone by then. An abort confirmed during the run gives kRunAborted.
template <class Dialog>
void StartDialogRun(platform::CWorkerThread& worker, Dialog* dialog, std::function<int()> run,
                    void (Dialog::*finished)(int, bool)) {
  QPointer<Dialog> self(dialog);
  worker.Start([self, run = std::move(run), finished](platform::CWorkerThread&) {
    int status = kRunFailed;
    bool aborted = false;
    try {
      status = run();
    } catch (const CRunAborted&) {
      status = kRunAborted;
      aborted = true;
    }
    QMetaObject::invokeMethod(self, [self, status, aborted, finished] {
      if (self) (self.data()->*finished)(status, aborted);
    }, Qt::QueuedConnection);
  });
}

}  // namespace engine
