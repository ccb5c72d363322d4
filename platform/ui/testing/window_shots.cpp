/*
 * Shows widgets, grabs them into PNG files and folds each outcome into one success flag; dialogs
 * are caught by a modal hook while the caller's command runs.
 */
#include "platform/ui/testing/window_shots.h"

#include <QCoreApplication>
#include <QPixmap>
#include <QWidget>
#include <cstdio>

#include "platform/base/paths.h"
#include "platform/ui/dialog.h"

namespace platform::ui::testing {

void CWindowShots::Pump() {
  // Handling one batch of events can queue further layout or paint work, so several passes are
  // made.
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

bool CWindowShots::Save(QWidget& window, const std::string& name) {
  window.show();
  Pump();
  const std::string path = platform::JoinPath(folder_, name + ".png");
  const bool saved = window.grab().save(QString::fromStdString(path), "PNG");
  std::printf("%s: %s\n", name.c_str(), saved ? "written" : "FAILED");
  // The flag is only ever lowered: one failed picture sticks, yet later ones are still written.
  ok_ = ok_ && saved;
  return saved;
}

void CWindowShots::Shoot(const std::string& name, const std::function<void()>& command,
                         const std::function<void(CDialog&)>& finish) {
  bool shot = false;
  CDialog::ScopedModalHook hook([&](CDialog& d) {
    if (!shot) {
      shot = true;
      Save(d, name);
    }
    if (finish) finish(d);
    else d.EndDialog(platform::IDCANCEL);
  });
  command();
  if (!shot) {
    std::printf("%s: no dialog opened\n", name.c_str());
    ok_ = false;
  }
}

}  // namespace platform::ui::testing
