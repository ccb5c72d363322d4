/*
 * Connects the stipple editor window to the program that started it. The parent handle is
 * process-wide: while it is 0 the host gives no start file and sends no save notice. Otherwise a
 * save passes its record from the window's own handle to the parent through the sender, which must
 * be set beforehand.
 */
#include "stipple_editor/crelvane_dlg.h"

#include <atomic>

#include "editor/technology/tec_options.h"
#include "editor/technology/tech_services.h"
#include "platform/base/clock.h"
#include "platform/base/install.h"
#include "platform/ipc/record_endpoint.h"

namespace {
std::atomic<uint32_t> g_parent_handle{0};
}  // namespace

uint32_t GetCrelvaneParentHandle() { return g_parent_handle.load(); }
void SetCrelvaneParentHandle(uint32_t handle) { g_parent_handle.store(handle); }

std::string GetCrelvaneHome() { return platform::GetHomeDirectory(platform::kTechEditorHomeKey); }

// The sender keeps the bare pointer, so the endpoint must outlive it. Its descriptor is checked at
// each send, and an endpoint that is not open is replaced by null.
CrelvaneRecordSender EndpointRecordSender(platform::ipc::CRecordEndpoint* own) {
  return [own](uint32_t to, uint32_t from, const formats::records::Bytes& record) {
    namespace ipc = platform::ipc;
    return ipc::SendRecord(to, from, record, 2000, own && own->Fd() >= 0 ? own : nullptr) == ipc::SendResult::kHandled;
  };
}

CCrelvaneHost::CCrelvaneHost(std::string home) : home_(std::move(home)) {}

std::string CCrelvaneHost::StartFile() const { return GetCrelvaneParentHandle() != 0 ? title_ : std::string(); }

std::string CCrelvaneHost::DefaultList() const { return platform::GetDataFilePath(home_, "stipple.lst"); }

std::string CCrelvaneHost::HatchFolder() const { return TechHatchFolder(TecOptions::TechnologyEditor(home_)); }

CStippleEditorHost::Notice CCrelvaneHost::NotifySaved(CStippleDlg&, const formats::records::Bytes& record) {
  const uint32_t parent = GetCrelvaneParentHandle();
  if (parent == 0) return kNoticeNone;
  // A host without a sender reports the notice as lost, just like a send that was not handled.
  return sender_ && sender_(parent, handle_, record) ? kNoticeSent : kNoticeLost;
}

void CCrelvaneHost::ShowAboutBox(CStippleDlg& dlg) {
  CCrelvaneAboutDlg about(&dlg);
  about.DoModal();
}

CCrelvaneDlg::CCrelvaneDlg(std::string home, QWidget* parent)
    : CCrelvaneHostHolder(std::move(home)), CStippleDlg(crelvane_host, parent) {}

CCrelvaneAboutDlg::CCrelvaneAboutDlg(QWidget* parent) : CDialog(parent, "About Crelvane") { setProperty("dialog_id", 100); }

bool CCrelvaneAboutDlg::Build() {
  SetDialogSize(200, 56);
  AddStatic(-1, "Crelvane stipple editor", {40, 10, 150, 10});
  AddStatic(1017, platform::BuildDateDigits(__DATE__, "0000000"), {40, 24, 150, 10});
  AddButton(platform::IDOK, "OK", {145, 38, 45, 14}, true);
  return true;
}
