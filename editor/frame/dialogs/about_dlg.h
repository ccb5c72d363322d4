#pragma once
// About Kelvor Pro: the product, the build date as eight digits, the free memory and the free disk space
// of the current folder's file system, and the maker's web address as a link.

#include <string>

#include "platform/ui/dialog.h"

struct AboutTexts {
  std::string product = "Kelvor Pro 2017 ";
  std::string build_date;  // "20261216"
  std::string memory;      // "%lu MB"
  std::string disk;        // "%lu MB Free on %s", or "Unavailable"
  std::string web_address;
};

// The texts as the dialog shows them now (the web address from the profile's "WebSite"/"Home").
AboutTexts CurrentAboutTexts();
// The disk text for a free byte count and a mount point (no figure: "Unavailable").
std::string FormatFreeSpace(bool known, uint64_t free_bytes, const std::string& mount_point);

class CAboutDlg : public platform::ui::CDialog {
 public:
  enum : int { kLink = 1041, kProduct = 1222, kBuildDate = 1223, kMemory = 1224, kDisk = 1225 };
  explicit CAboutDlg(AboutTexts texts, QWidget* parent = nullptr);

 protected:
  bool Build() override;

 private:
  AboutTexts texts_;
};
