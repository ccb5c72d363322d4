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
  // A web address opens in the browser, anything else is a local file.
  const QString text = QString::fromStdString(path);
  return QDesktopServices::openUrl(text.contains("://") ? QUrl(text) : QUrl::fromLocalFile(text));
}

OpenDocumentHook SetOpenDocumentHook(OpenDocumentHook hook) {
  OpenDocumentHook previous = std::move(Hook());
  Hook() = std::move(hook);
  return previous;
}

}  // namespace platform::ui
