#include "platform/ui/app_start.h"

#include <clocale>

namespace platform::ui {

std::unique_ptr<QApplication> StartApplication(int& argc, char** argv, const char* name) {
  auto app = std::make_unique<QApplication>(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  if (name) QApplication::setApplicationName(QString::fromUtf8(name));
  return app;
}

QApplication& TestApplication() {
  if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) return *existing;
  static int argc = 1;
  static char arg0[] = "suite_test";
  static char* argv[] = {arg0, nullptr};
  // Never destroyed: Qt's own statics (input devices made by the test helpers) may go first at exit.
  static QApplication* app = StartApplication(argc, argv, "suite_test").release();
  return *app;
}

}  // namespace platform::ui
