// marlox: the technology editor. One window; with "-parent HANDLE" it works beside the layout editor
// whose window that is, and "-title TEXT" names the file to open (and the layer to show).
#include <unistd.h>

#include <QSocketNotifier>
#include <clocale>
#include <memory>
#include <string>
#include <vector>

#include <cstdio>

#include "platform/base/display.h"
#include "platform/ipc/record_endpoint.h"

#include "platform/ui/app_start.h"
#include "platform/ui/qt_prompts.h"
#include "technology_editor/marlox_dlg.h"
#include "technology_editor/marlox_startup.h"

int main(int argc, char** argv) {
  // Without a display Qt would abort with advice about reinstalling; say what the window needs.
  if (!platform::WindowSystemAvailable()) {
    std::fputs("marlox: the technology editor is a window and needs a display (DISPLAY or WAYLAND_DISPLAY is not set).\n",
               stderr);
    return 1;
  }
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  auto app = platform::ui::StartApplication(argc, argv, "Marlox");
  platform::ui::CQtPrompts prompts;
  CMarloxCommandLineInfo info;
  info.ParseCommandLine(args);
  CMarloxDlg dialog(GetMarloxHome());
  // The window's handle is its record endpoint's; without one nothing can answer it, and sends fail.
  namespace ipc = platform::ipc;
  ipc::CRecordEndpoint endpoint;
  std::unique_ptr<QSocketNotifier> watcher;
  const uint32_t handle = ipc::MakeWindowHandle(int(::getpid()), 1);
  if (endpoint.Open(handle, [&dialog](uint32_t sender, const ipc::Bytes& record, const ipc::Reply&) {
        return dialog.OnCopyData(sender, record);
      })) {
    dialog.MarloxHost().SetHandle(handle);
    watcher = std::make_unique<QSocketNotifier>(endpoint.Fd(), QSocketNotifier::Read);
    QObject::connect(watcher.get(), &QSocketNotifier::activated, [&endpoint] { endpoint.Serve(); });
  }
  dialog.MarloxHost().SetRecordSender([&endpoint](uint32_t to, uint32_t from, const ipc::Bytes& record) {
    return ipc::SendRecord(to, from, record, 2000, endpoint.Fd() >= 0 ? &endpoint : nullptr) == ipc::SendResult::kHandled;
  });
  // The title is only read in parent mode: on its own the editor starts empty.
  if (GetParentWindowHandle() != 0 && info.has_title) dialog.SetStartupTitle(info.title);
  dialog.DoModal();
  return 0;
}
