/*
 * Chooses what a run opens, writes the project file type for the shell, and owns the main frame
 * from Start to Shutdown. DecideStartup computes from its input alone, so the caller gathers the
 * arguments, the Shift state and the recent entry first and hands the result to Start. Key events
 * reach FilterKey through the event filter that the constructor puts on the application object;
 * that object has to exist by then, or no key is filtered.
 */
#include "editor/frame/app/kelvor_app.h"

#include <QApplication>
#include <QKeyEvent>

#include "editor/frame/app/main_frame.h"
#include "editor/frame/view/cell_view.h"
#include "platform/base/command_line.h"
#include "platform/base/log.h"
#include "platform/base/profile.h"
#include "platform/base/text.h"

namespace {
const std::vector<std::string_view> kSwitches = {"Automation", "Embedding", "p", "pt", "dde", "Unregister",
                                                 "Unregserver", "Regserver"};
}  // namespace

StartupDecision DecideStartup(const StartupInput& input) {
  StartupDecision d;
  bool other_shell_command = false;
  std::string file;
  for (const platform::CommandWord& w : platform::SplitCommandLine(input.args, kSwitches)) {
    if (!w.is_switch) {
      // The first plain word becomes the project and later ones are dropped: "a.prj b.prj" opens
      // a.prj.
      if (file.empty()) file = w.text;
      continue;
    }
    if (platform::EqualsNoCase(w.text, "Automation") || platform::EqualsNoCase(w.text, "Embedding"))
      d.automation = true;
    else
      other_shell_command = true;  // print, print-to, DDE, (un)registering
  }
  // Settled ahead of the early return, so a run with "p" or "Regserver" chooses no project but
  // still has the file type written.
  d.register_file_type = !d.automation;
  if (d.automation || other_shell_command) return d;
  if (!file.empty()) {
    d.project = file;
  } else if (!input.shift_held && input.auto_loading_flag != 0 && !input.most_recent.empty()) {
    d.project = input.most_recent;
  }
  return d;
}

bool RegisterProjectFileType(const std::string& program_path) {
  if (program_path.empty()) return true;
  // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is taken
  // as the name.
  std::string name = program_path.substr(program_path.find_last_of('/') + 1);
  if (platform::EndsWithNoCase(name, ".exe")) name.resize(name.size() - 4);
  const std::pair<const char*, std::string> values[] = {
      {".prj", "Vantrix.Project"},
      {"Vantrix.Project\\DefaultIcon", program_path + ",0"},
      {"Vantrix.Project\\shell\\open\\command", program_path + " \"%1\""},
      {"Vantrix.Project\\shell\\open\\ddeexec", "[open(\"%1\")]"},
      {"Vantrix.Project\\shell\\open\\ddeexec\\Application", name},
  };
  // Each key's default value, as the shell reads it.
  for (const auto& [key, value] : values) {
    platform::CProfile classes(platform::ProfileRoot::kClasses, key);
    if (classes.HasValue("", "") && classes.GetString("", "") == value) continue;
    // Stops at the first failure; the keys written before it stay as they are.
    if (!classes.WriteString("", "", value)) return false;
  }
  return true;
}

CKelvorApp::CKelvorApp() {
  if (QCoreApplication::instance()) QCoreApplication::instance()->installEventFilter(this);
}

CKelvorApp::~CKelvorApp() {
  if (QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
  Shutdown();
}

CMainFrame* CKelvorApp::Start(const StartupDecision& decision) {
  frame_ = std::make_unique<CMainFrame>();
  frame_->show();
  if (!decision.project.empty()) frame_->RunWord("OpenProject", {decision.project});
  return frame_.get();
}

void CKelvorApp::Shutdown() { frame_.reset(); }

bool CKelvorApp::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
    // A key goes up the parents until one takes it; it is looked at once, where it first arrives.
    QWidget* focus = QApplication::focusWidget();
    const bool first = focus ? watched == focus : watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow();
    if (first && FilterKey(watched, event)) return true;
  }
  return QObject::eventFilter(watched, event);
}

bool CKelvorApp::FilterKey(QObject*, QEvent* event) {
  if (!frame_) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  if (key->isAutoRepeat()) return false;
  CCellView* view = frame_->ActiveCellView();
  Qt::KeyboardModifiers mods = key->modifiers();
  // The release of a modifier may still carry it: after the release it is up.
  if (event->type() == QEvent::KeyRelease && key->key() == Qt::Key_Shift) mods &= ~Qt::ShiftModifier;
  if (event->type() == QEvent::KeyRelease && key->key() == Qt::Key_Control) mods &= ~Qt::ControlModifier;
  const bool shift_ctrl = (mods & Qt::ShiftModifier) && (mods & Qt::ControlModifier);
  if (event->type() == QEvent::KeyPress && key->key() == Qt::Key_Escape) {
    if (!view) return false;
    // The echo appears only when Cancel really runs.
    frame_->RunWord("Cancel");
    // Not consumed, so the focused widget still receives Esc after the cancel.
    return false;
  }
  // The key bindings come after the frame's own keys.
  const auto offer = [&] { return event->type() == QEvent::KeyPress && frame_->OfferKey(key->key(), mods); };
  if (!view) return offer();
  // When the view declines the quick zoom, the same press is still offered to the key bindings.
  if (event->type() == QEvent::KeyPress && shift_ctrl) return view->BeginQuickZoom() || offer();
  // With Shift and Ctrl held, letting go of Shift clears its bit above, so shift_ctrl is false and
  // the zoom ends. Letting go of another key leaves both bits set and the zoom goes on.
  if (event->type() == QEvent::KeyRelease && !shift_ctrl && view->EndQuickZoom()) return true;
  return offer();
}
