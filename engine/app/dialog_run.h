#pragma once
// What the batch programs' dialogs share around a run: the log pane that starts again once it holds more
// than its limit, the run on a worker thread whose status comes back to the dialog's thread, the cell
// list read from the project, and the window's place kept in the settings.

#include <QComboBox>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>

#include "engine/app/checker_inputs.h"
#include "engine/layers/engine_helpers.h"
#include "engine/layers/run_context.h"
#include "engine/rules/run_entry.h"
#include "platform/base/profile.h"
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

// Fills `cells` with the cells of the project (a relative name resolved against `start_folder`) and
// gives its technology file; false, with the list empty, when there is no project or it cannot be read.
inline bool FillProjectCells(const std::string& start_folder, const std::string& project, QComboBox* cells,
                             std::string* tech) {
  cells->clear();
  tech->clear();
  CheckerProject inputs;
  if (project.empty() || !ReadCheckerProject(ResolveNamedFile(start_folder, project), &inputs)) return false;
  for (const std::string& name : inputs.cells) cells->addItem(QString::fromStdString(name));
  *tech = inputs.tech_path;
  return true;
}

// The window's place under "NormalPosition" (LEFT, TOP, RIGHT, BOTTOM), taken back only when it makes a
// window on the screen's positive side; the minimised and maximised places are written as unknown.
inline void RestoreWindowPlacement(const platform::CProfile& settings, QWidget* window) {
  const int64_t left = settings.GetInt("NormalPosition", "LEFT", -1);
  const int64_t top = settings.GetInt("NormalPosition", "TOP", -1);
  const int64_t right = settings.GetInt("NormalPosition", "RIGHT", -1);
  const int64_t bottom = settings.GetInt("NormalPosition", "BOTTOM", -1);
  if (left > 0 && top > 0 && right > left && bottom > top)
    window->setGeometry(int(left), int(top), int(right - left), int(bottom - top));
}

inline void SaveWindowPlacement(platform::CProfile& settings, const QWidget& window) {
  const QRect g = window.geometry();
  settings.WriteInt("MinPosition", "X", -1);
  settings.WriteInt("MinPosition", "Y", -1);
  settings.WriteInt("MaxPosition", "X", -1);
  settings.WriteInt("MaxPosition", "Y", -1);
  settings.WriteInt("NormalPosition", "LEFT", g.left());
  settings.WriteInt("NormalPosition", "TOP", g.top());
  settings.WriteInt("NormalPosition", "RIGHT", g.left() + g.width());
  settings.WriteInt("NormalPosition", "BOTTOM", g.top() + g.height());
}

}  // namespace engine
