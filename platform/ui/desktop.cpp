#include "platform/ui/desktop.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

namespace platform::ui {
namespace {
OpenDocumentHook& Hook() {
  static OpenDocumentHook hook;
  return hook;
}
}  // namespace

bool OpenDocument(const std::string& path) {
  if (Hook()) return Hook()(path);
  return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
}

OpenDocumentHook SetOpenDocumentHook(OpenDocumentHook hook) {
  OpenDocumentHook previous = std::move(Hook());
  Hook() = std::move(hook);
  return previous;
}

}  // namespace platform::ui
