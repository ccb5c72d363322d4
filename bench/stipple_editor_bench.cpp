// stipple_editor_bench [folder]: the stipple editor program's window offscreen on a generated list of 254
// user stipples (the most there can be), a third each bound to Crosses, Vendrils and Stripes. Cases, each
// the median of five runs, printed as "case=NAME ms=...":
//   open      the window made, the list read and painted;
//   select    another row selected, with the grid and the hatch preview painted;
//   press     a grid press, with the grid, the preview and the pressed stipple's row painted;
//   template  Select Hatch Template opened with its six pictures painted;
//   save      writing the list (about 30 KB).
#include <QApplication>
#include <QListWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/timed_cases.h"
#include "platform/base/atomic_write.h"
#include "platform/base/files.h"
#include "platform/base/install.h"
#include "platform/base/paths.h"
#include "platform/base/scripted_prompts.h"
#include "platform/base/text.h"
#include "platform/ui/app_start.h"
#include "stipple_editor/crelvane_dlg.h"

namespace {

using bench::Report;
using bench::TimeMs;

std::string MakeList(const std::string& folder) {
  const char* const hatches[] = {"Crosses [ Crosses 10 0 11 11 0 3 0 ]", "Vendrils [ Vendrils 10 0 11 11 0 3 ]",
                                 "Stripes [ Stripes 45 11 1 ]"};
  std::string list;
  for (int s = 0; s < 254; ++s) {
    list += platform::StrFormat("s%d", s);
    for (int r = 0; r < 16; ++r) list += platform::StrFormat("\tffff%04x", (0x1111 * ((s + r) % 15)) & 0xFFFF);
    list += std::string("\t") + hatches[s % 3] + "\n";
  }
  const std::string path = platform::JoinPath(folder, "bench.lst");
  return platform::AtomicWriteFile(path, list) ? path : std::string();
}

// The pressed or selected stipple's row, painted as the list repaints it.
void PaintRow(CStippleDlg& dlg) {
  QListWidget* list = dlg.ListBox();
  if (QListWidgetItem* item = list->item(dlg.SelectedRow())) list->viewport()->grab(list->visualItemRect(item));
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const std::string folder = argc > 1 ? argv[1] : "/tmp/stipple_editor_bench";
  platform::CreateFolders(folder);
  auto app = platform::ui::StartApplication(argc, argv, "Crelvane");
  platform::ScriptedPrompts prompts;  // every box answered by its default
  const std::string list = MakeList(folder);
  // The build tree is the install: bench/ lies beside bin/ with its hatch plug-ins.
  const std::string home = platform::PathFolder(platform::GetProgramDirectory());

  std::unique_ptr<CCrelvaneDlg> dlg;
  Report("open", [&] {
    dlg.reset();
    return TimeMs([&] {
      dlg = std::make_unique<CCrelvaneDlg>(home);
      dlg->Create();
      dlg->OpenFile(list);
      dlg->ListBox()->viewport()->grab();
    });
  });
  std::printf("stipples=%d plugins=%zu\n", dlg->RowCount(), dlg->List()->Hatches().GetPlugins().size());
  int row = 0;
  Report("select", [&] {
    row = (row + 37) % dlg->RowCount();
    return TimeMs([&] {
      dlg->SelectRow(row);
      dlg->Grid()->grab();
      dlg->Preview()->grab();
    });
  });
  Report("press", [&] {
    return TimeMs([&] {
      dlg->PressGrid(30, 30);
      dlg->Grid()->grab();
      dlg->Preview()->grab();
      PaintRow(*dlg);
    });
  });
  Report("template", [&] {
    platform::ui::CDialog::ScopedModalHook hook([](platform::ui::CDialog& d) {
      d.show();
      if (auto* t = dynamic_cast<CSelectHatchTemplateDlg*>(&d)) t->ListBox()->viewport()->grab();
      d.EndDialog(platform::IDCANCEL);
    });
    return TimeMs([&] { dlg->OnSelect(); });
  });
  const int pressed_row = dlg->SelectedRow();
  Report("save", [&] {
    dlg->PressGrid(30, 30);
    return TimeMs([&] { dlg->OnSave(); });
  });
  platform::FileInfo info;
  platform::GetFileInfo(list, &info);
  std::printf("saved_bytes=%lld selected_after_save=%d\n", static_cast<long long>(info.size),
              dlg->SelectedRow() == pressed_row ? 1 : 0);
  return 0;
}
