#pragma once
// The stipple editor program's window: the shared stipple editor window with the program's host. On its
// own it opens empty; started with "-parent HANDLE" (by the technology editor) it opens the list named by
// "-title TEXT" when that ends in "lst" (any case), and after every save it sends the record 10050 with
// the file's full path to that window. The list is not read again after a save, and the About box lives
// on the window's context menu.

#include <cstdint>
#include <functional>
#include <string>

#include "editor/technology/ui/stipple_dlg.h"
#include "formats/program_records.h"
#include "platform/base/command_line.h"

// The program's profile key, under which "TechLoad"/"RecentlyUsedStipple" is kept.
inline constexpr char kPlendraProfileKey[] = "Software\\Orvek\\plendra";

// The handle of the window given with "-parent"; 0 when none was.
uint32_t GetCrelvaneParentHandle();
void SetCrelvaneParentHandle(uint32_t handle);

// The program's command line: "-parent HANDLE" sets the process-wide parent handle, "-title TEXT" the
// start-up title.
class CCrelvaneCommandLineInfo : public platform::CParentCommandLine {
 protected:
  void OnParentHandle(uint32_t handle) override { SetCrelvaneParentHandle(handle); }
};

// The install: the registered home of the technology editor's key, else the program's own.
std::string GetCrelvaneHome();

// How a record reaches another program's window: (to, from, bytes) -> handled.
using CrelvaneRecordSender = std::function<bool(uint32_t to, uint32_t from, const formats::records::Bytes& record)>;

namespace platform::ipc {
class CRecordEndpoint;
}
// The sender over the record endpoints, with `own` (may be null) as the window's endpoint; a parent that
// does not handle the record within two seconds counts as lost, so a hung parent cannot hang the editor.
CrelvaneRecordSender EndpointRecordSender(platform::ipc::CRecordEndpoint* own);

class CCrelvaneHost : public CStippleEditorHost {
 public:
  explicit CCrelvaneHost(std::string home);
  StippleEditorIds Ids() const override { return StippleEditorIds::Program(); }
  // The start-up title, only in parent mode.
  std::string StartFile() const override;
  bool ReloadAfterSave() const override { return false; }
  std::string DefaultList() const override;
  std::string HatchFolder() const override;
  std::string ProfileKey() const override { return kPlendraProfileKey; }
  Notice NotifySaved(CStippleDlg& dlg, const formats::records::Bytes& record) override;
  bool HasAboutBox() const override { return true; }
  void ShowAboutBox(CStippleDlg& dlg) override;

  void SetTitle(std::string title) { title_ = std::move(title); }
  void SetHandle(uint32_t handle) { handle_ = handle; }
  uint32_t Handle() const { return handle_; }
  void SetRecordSender(CrelvaneRecordSender sender) { sender_ = std::move(sender); }

 private:
  std::string home_;
  std::string title_;
  uint32_t handle_ = 0;
  CrelvaneRecordSender sender_;
};

// The host is a base so that it exists before the window asks it for its ids.
struct CCrelvaneHostHolder {
  explicit CCrelvaneHostHolder(std::string home) : crelvane_host(std::move(home)) {}
  CCrelvaneHost crelvane_host;
};

class CCrelvaneDlg : private CCrelvaneHostHolder, public CStippleDlg {
 public:
  explicit CCrelvaneDlg(std::string home, QWidget* parent = nullptr);
  CCrelvaneHost& CrelvaneHost() { return crelvane_host; }
};

// The About box (dialog 100): the program's name and the build date in control 1017.
class CCrelvaneAboutDlg : public platform::ui::CDialog {
 public:
  explicit CCrelvaneAboutDlg(QWidget* parent);

 protected:
  bool Build() override;
};
