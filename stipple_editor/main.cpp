// plendra: the stipple editor (its window is captioned "Crelvane"). One window; with "-parent HANDLE" it
// works beside the technology editor whose window that is, opens the list that "-title TEXT" names and
// reports each save to that window. Exit status 0 when the window closes.
#include <unistd.h>

#include <QSocketNotifier>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "editor/technology/ui/hatch_setup_dialog.h"
#include "platform/base/display.h"
#include "platform/ipc/record_endpoint.h"
#include "platform/ui/app_start.h"
#include "platform/ui/qt_prompts.h"
#include "stipple_editor/crelvane_dlg.h"

int main(int argc, char** argv) {
  // Without a display Qt would abort with advice about reinstalling; say what the window needs.
  if (!platform::WindowSystemAvailable()) {
    std::fputs("plendra: the stipple editor is a window and needs a display (DISPLAY or WAYLAND_DISPLAY is not set).\n",
               stderr);
    return 1;
  }
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  auto app = platform::ui::StartApplication(argc, argv, "Crelvane");
  platform::ui::CQtPrompts prompts;
  CCrelvaneCommandLineInfo info;
  info.ParseCommandLine(args);
  InstallHatchSliderDialog();
  CCrelvaneDlg dialog(GetCrelvaneHome());
  if (info.has_title) dialog.CrelvaneHost().SetTitle(info.title);
  // The window's handle is its record endpoint's: the sender of its notices.
  namespace ipc = platform::ipc;
  ipc::CRecordEndpoint endpoint;
  std::unique_ptr<QSocketNotifier> watcher;
  const uint32_t handle = ipc::MakeWindowHandle(int(::getpid()), 1);
  if (endpoint.Open(handle, [](uint32_t, const ipc::Bytes&, const ipc::Reply&) { return false; })) {
    dialog.CrelvaneHost().SetHandle(handle);
    watcher = std::make_unique<QSocketNotifier>(endpoint.Fd(), QSocketNotifier::Read);
    QObject::connect(watcher.get(), &QSocketNotifier::activated, [&endpoint] { endpoint.Serve(); });
  }
  dialog.CrelvaneHost().SetRecordSender(EndpointRecordSender(&endpoint));
  dialog.DoModal();
  RemoveHatchSliderDialog();
  return 0;
}
