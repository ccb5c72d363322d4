/*
 * Collects the facts for the About box and lays them out. CurrentAboutTexts takes one snapshot of
 * build date, memory, disk and web address, and the dialog shows its own copy of it without
 * refreshing. The two notice lines are not in the snapshot: Build reads them from the profile
 * itself.
 */
#include "editor/frame/dialogs/about_dlg.h"

#include <QLabel>
#include <QPushButton>

#include "platform/base/clock.h"
#include "platform/base/disk_space.h"
#include "platform/base/install.h"
#include "platform/base/memory_status.h"
#include "platform/base/profile.h"
#include "platform/base/text.h"
#include "platform/ui/desktop.h"

namespace {

constexpr char kHelpSection[] = "Help";

std::string HelpSetting(const char* name, const char* fallback) {
  const platform::CProfile profile(platform::ProfileRoot::kCurrentUser, platform::kEditorProfileKey);
  return profile.GetString(kHelpSection, name, fallback);
}

}  // namespace

// Shifting by 20 divides by 1048576 and drops the remainder, so 5368709120 free bytes read as 5120
// MB and anything under one megabyte as 0 MB. Without a known figure the other two arguments are
// ignored.
std::string FormatFreeSpace(bool known, uint64_t free_bytes, const std::string& mount_point) {
  if (!known) return "Unavailable";
  return platform::StrFormat("%llu MB Free on %s", static_cast<unsigned long long>(free_bytes >> 20),
                             mount_point.c_str());
}

AboutTexts CurrentAboutTexts() {
  AboutTexts t;
  t.build_date = platform::BuildDateDigits();
  platform::MemoryStatus memory;
  t.memory = platform::GetMemoryStatus(&memory)
                 ? platform::StrFormat("%llu MB", static_cast<unsigned long long>(memory.available_bytes >> 20))
                 : std::string("Unavailable");
  uint64_t free_bytes = 0;
  std::string mount;
  // The dot asks about the current folder, so the figure follows the process when that folder
  // changes.
  const bool known = platform::GetFreeSpace(".", &free_bytes, &mount);
  t.disk = FormatFreeSpace(known, free_bytes, mount);
  t.web_address = HelpSetting("HomePage", "https://www.orvek.com/");
  return t;
}

CAboutDlg::CAboutDlg(AboutTexts texts, QWidget* parent) : CDialog(parent, "About Kelvor Pro"), texts_(std::move(texts)) {}

bool CAboutDlg::Build() {
  SetDialogSize(235, 112);
  AddStatic(kProduct, texts_.product, {40, 10, 120, 8});
  AddStatic(1000, "Build:", {40, 22, 40, 8});
  AddStatic(kBuildDate, texts_.build_date, {85, 22, 80, 8});
  AddStatic(1001, "Free memory:", {40, 34, 45, 8});
  AddStatic(kMemory, texts_.memory, {85, 34, 100, 8});
  AddStatic(1002, "Disk space:", {40, 46, 45, 8});
  AddStatic(kDisk, texts_.disk, {85, 46, 145, 8});
  QPushButton* link = AddButton(kLink, texts_.web_address, {40, 62, 140, 14});
  link->setFlat(true);
  // The click handler holds its own copy of the address and so depends on no member of the dialog.
  const std::string address = texts_.web_address;
  connect(link, &QPushButton::clicked, this, [address] { platform::ui::OpenDocument(address); });
  AddStatic(1003, HelpSetting("Notice1", ""), {10, 80, 160, 8});
  AddStatic(1004, HelpSetting("Notice2", ""), {10, 90, 160, 8});
  AddButton(platform::IDOK, "OK", {178, 7, 50, 14}, true);
  return true;
}
