// marlox_shots IN.tec OUTDIR: opens the technology editor's window offscreen on IN.tec and writes a
// picture of each of its looks and dialogs to OUTDIR (main, detail, selected_tab, priority,
// property_edit, normal_layer, selected_layer, generate, rename, rule_files, system_colors, about as
// .png), then edits (the first layer's CIF name "CM1X", Generate 3, Up on the current row) and saves
// OUTDIR/edited.tec, printing each step's result. Not part of the installed suite.
//
// Exit status: 0 every picture and the save were written; 1 otherwise.

#include <QApplication>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "editor/technology/ui/tech_layer_dialogs.h"
#include "editor/technology/ui/tech_property_rows.h"
#include "platform/base/paths.h"
#include "platform/base/scripted_prompts.h"
#include "platform/ui/app_start.h"
#include "platform/ui/testing/window_shots.h"
#include "technology_editor/marlox_dlg.h"
#include "technology_editor/marlox_startup.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: marlox_shots IN.tec OUTDIR\n");
    return 1;
  }
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const std::string in = std::filesystem::absolute(argv[1]).string();
  const std::string out = std::filesystem::absolute(argv[2]).string();
  // The pictures and the edited file go into OUTDIR, made when it is not there yet.
  std::error_code made;
  std::filesystem::create_directories(out, made);
  if (made) {
    std::fprintf(stderr, "marlox_shots: cannot make %s: %s\n", out.c_str(), made.message().c_str());
    return 1;
  }
  platform::ui::testing::CWindowShots shots(out);
  auto app = platform::ui::StartApplication(argc, argv, "Marlox");
  platform::ScriptedPrompts prompts;
  prompts.SetFailureCallback([](const std::string& what) { std::printf("unanswered: %s\n", what.c_str()); });

  CMarloxDlg dlg(GetMarloxHome());
  dlg.SetStartFile(in, "");
  if (!dlg.Create()) {
    std::printf("the window could not be made\n");
    return 1;
  }
  dlg.resize(dlg.sizeHint().expandedTo(dlg.size()));
  std::printf("layers: %d\n", dlg.RowCount());
  if (dlg.RowCount() == 0) return 1;
  shots.Save(dlg, "main");
  dlg.OnViewMode(1);
  shots.Save(dlg, "detail");
  dlg.OnViewMode(0);
  dlg.OnTabChange(1);
  shots.Save(dlg, "selected_tab");
  dlg.OnTabChange(0);
  dlg.OnOrderChange(1);
  shots.Save(dlg, "priority");
  dlg.OnOrderChange(0);

  dlg.ClickRow(0, false, false);
  platform::ui::CListItemEdit* edit = dlg.PropertyList()->EditSubLabel(kPropCifName);
  if (!edit) {
    std::printf("property_edit: no editor\n");
    return 1;
  }
  edit->setText("CM1X");
  shots.Save(dlg, "property_edit");
  edit->EndEdit();
  shots.Pump();
  std::printf("cif name of %s: %s\n", dlg.RowName(0).c_str(), dlg.State().Tech()->Layer(0)->cif_name.c_str());

  shots.Shoot("normal_layer", [&] { dlg.OnEditLayers(); });
  dlg.OnTabChange(1);
  shots.Shoot("selected_layer", [&] { dlg.OnEditLayers(); });
  dlg.OnTabChange(0);
  shots.Shoot("rename", [&] { dlg.OnRenameLayer(); });
  shots.Shoot("rule_files", [&] { dlg.OnRuleFilesPath(); });
  shots.Shoot("system_colors", [&] { dlg.OnSystemColors(); });
  shots.Shoot("about", [&] { dlg.ShowAboutBox(); });
  shots.Shoot("generate", [&] { dlg.OnGenerateLayers(); }, [](platform::ui::CDialog& d) {
    d.SetItemText(1057, "3");
    d.PressButton(platform::IDOK);
  });
  std::printf("generate 3: %d layers, current %s\n", dlg.RowCount(), dlg.RowName(dlg.Selection().Current()).c_str());
  dlg.OnMoveUp();
  std::printf("up: current row %d is %s\n", dlg.Selection().Current(), dlg.RowName(dlg.Selection().Current()).c_str());

  const std::string edited = platform::JoinPath(out, "edited.tec");
  prompts.AnswerFile(edited);
  const int saved = dlg.OnSaveAs();
  std::printf("save as %s: %s\n", edited.c_str(), saved ? "written" : "FAILED");
  for (const platform::PromptCall& call : prompts.Calls())
    if (call.kind == platform::PromptKind::kMessageBox) std::printf("box: %s\n", call.text.c_str());
  dlg.State().SetModified(false);
  dlg.OnClose();
  return shots.Ok() && saved ? 0 : 1;
}
