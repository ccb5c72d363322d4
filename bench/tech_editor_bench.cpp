// tech_editor_bench [folder]: the technology editor's window offscreen on a generated technology of 256
// layers (the most there can be) whose 254 stipples are bound to the built hatch plug-ins. Cases, each
// the median of five runs, printed as "case=NAME ms=...":
//   open      the window made, the file read and the list painted;
//   order     switching to the priority order and back, each with its paint;
//   tab       switching to the selected look and back, each with its paint;
//   edit      a CIF name applied to all 256 layers selected;
//   dialog    the Normal Layer dialog opened with its 256-row stipple list painted;
//   generate  Generate 255 into an empty window;
//   save      writing the technology (about 70 KB).
#include <QApplication>
#include <QComboBox>
#include <QListView>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "bench/timed_cases.h"
#include "editor/technology/ui/tech_layer_dialogs.h"
#include "editor/technology/ui/tech_property_rows.h"
#include "platform/base/files.h"
#include "platform/base/paths.h"
#include "platform/base/scripted_prompts.h"
#include "platform/base/text.h"
#include "platform/ui/app_start.h"
#include "technology_editor/marlox_dlg.h"
#include "technology_editor/marlox_startup.h"

namespace {

using bench::Report;
using bench::TimeMs;

void Paint(CTechEditorDlg& dlg) { dlg.LayerList()->viewport()->grab(); }

std::string Write(const std::string& folder, const std::string& name, const std::string& text) {
  const std::string path = platform::JoinPath(folder, name);
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return "";
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
  return path;
}

std::string MakeTechnology(const std::string& folder) {
  const char* const plugins[] = {"Crosses", "Stripes", "Vendrils", "Zigzags"};
  std::string list;
  for (int s = 0; s < 254; ++s) {
    list += platform::StrFormat("s%d", s);
    for (int r = 0; r < 16; ++r) list += platform::StrFormat("\tffff%04x", (0x1111 * ((s + r) % 15)) & 0xFFFF);
    list += std::string("\t") + plugins[s % 4] + "\n";
  }
  Write(folder, "stipple.lst", list);
  std::string tec = "%definition\n";
  for (int i = 0; i < 256; ++i) tec += platform::StrFormat("layer%d\n", i);
  tec += "%stipple_file\nstipple.lst\n%cif_name\n";
  for (int i = 0; i < 256; ++i) tec += platform::StrFormat("layer%d C%d\n", i, i);
  tec += "%gds_num\n";
  for (int i = 0; i < 256; ++i) tec += platform::StrFormat("layer%d %d\n", i, i);
  tec += "%fill_style\n";
  for (int i = 0; i < 256; ++i) tec += platform::StrFormat("layer%d s%d\n", i, i % 254);
  tec += "%color\n";
  for (int i = 0; i < 256; ++i) tec += platform::StrFormat("layer%d %d %d %d\n", i, i, 255 - i, (i * 7) & 255);
  tec += "%priority\n";
  for (int i = 0; i < 256; ++i) tec += platform::StrFormat("layer%d %d\n", i, (i * 37) % 256);
  return Write(folder, "bench.tec", tec);
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const std::string folder = argc > 1 ? argv[1] : "/tmp/tech_editor_bench";
  platform::CreateFolders(folder);
  auto app = platform::ui::StartApplication(argc, argv, "Marlox");
  platform::ScriptedPrompts prompts;  // every box answered by its default
  const std::string tec = MakeTechnology(folder);
  const std::string home = GetMarloxHome();

  std::unique_ptr<CMarloxDlg> dlg;
  Report("open", [&] {
    dlg.reset();
    return TimeMs([&] {
      dlg = std::make_unique<CMarloxDlg>(home);
      dlg->SetStartFile(tec, "");
      dlg->Create();
      dlg->resize(900, 700);
      Paint(*dlg);
    });
  });
  std::printf("layers=%d stipples=%d\n", dlg->RowCount(), dlg->State().Tech()->GetStippleCount());
  int order = 0;
  Report("order", [&] {
    order ^= 1;
    return TimeMs([&] {
      dlg->OnOrderChange(order);
      Paint(*dlg);
    });
  });
  int tab = 0;
  Report("tab", [&] {
    tab ^= 1;
    return TimeMs([&] {
      dlg->OnTabChange(tab);
      Paint(*dlg);
    });
  });
  dlg->OnTabChange(0);
  for (int row = 0; row < dlg->RowCount(); ++row) dlg->Selection().SetSelected(row, true);
  int edit = 0;
  Report("edit", [&] { return TimeMs([&] { dlg->ApplyLayerProperty(kPropCifName, platform::StrFormat("E%d", ++edit)); }); });
  dlg->Selection().SelectOnly(0);
  Report("dialog", [&] {
    platform::ui::CDialog::ScopedModalHook hook([](platform::ui::CDialog& d) {
      d.show();
      auto* stipples = d.ItemAs<QComboBox>(1031);
      stipples->showPopup();
      stipples->view()->viewport()->grab();
      stipples->hidePopup();
      d.EndDialog(platform::IDCANCEL);
    });
    return TimeMs([&] { dlg->OnEditLayers(); });
  });
  Report("generate", [&] {
    CMarloxDlg empty(home);
    empty.Create();
    platform::ui::CDialog::ScopedModalHook hook([](platform::ui::CDialog& d) {
      d.SetItemText(1057, "255");
      d.PressButton(platform::IDOK);
    });
    const double ms = TimeMs([&] {
      empty.OnGenerateLayers();
      Paint(empty);
    });
    empty.State().SetModified(false);
    return ms;
  });
  const std::string out = platform::JoinPath(folder, "saved.tec");
  Report("save", [&] { return TimeMs([&] { dlg->State().WriteTechFileAs(out); }); });
  platform::FileInfo info;
  platform::GetFileInfo(out, &info);
  std::printf("saved_bytes=%lld\n", static_cast<long long>(info.size));
  dlg->State().SetModified(false);
  return 0;
}
