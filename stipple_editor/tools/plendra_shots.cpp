// plendra_shots IN.lst OUTDIR: opens the stipple editor program's window offscreen on IN.lst and writes a
// picture of it and of each of its dialogs to OUTDIR (main, grid with a few cells toggled, template,
// name, setup of the Crosses plug-in, about as .png), then edits (Insert "test_1", cells (0, 0) and
// (15, 15) toggled, template Crosses with its setup accepted) and saves OUTDIR/edited.lst with Save As,
// printing each step's result. Not part of the installed suite.
//
// Exit status: 0 every picture and the save were written; 1 otherwise.

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "editor/technology/stipple_grid.h"
#include "editor/technology/ui/hatch_setup_dialog.h"
#include "platform/base/paths.h"
#include "platform/base/scripted_prompts.h"
#include "platform/ui/app_start.h"
#include "platform/ui/testing/window_shots.h"
#include "stipple_editor/crelvane_dlg.h"

namespace {

// The press at the middle of a grid cell.
void PressCell(CCrelvaneDlg& dlg, int row, int column) {
  dlg.PressGrid(column * kStippleGridPitch + 6, row * kStippleGridPitch + 6);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: plendra_shots IN.lst OUTDIR\n");
    return 1;
  }
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const std::string in = std::filesystem::absolute(argv[1]).string();
  const std::string out = std::filesystem::absolute(argv[2]).string();
  platform::ui::testing::CWindowShots shots(out);
  auto app = platform::ui::StartApplication(argc, argv, "Crelvane");
  platform::ScriptedPrompts prompts;
  prompts.SetFailureCallback([](const std::string& what) { std::printf("unanswered: %s\n", what.c_str()); });
  InstallHatchSliderDialog();

  CCrelvaneDlg dlg(GetCrelvaneHome());
  if (!dlg.Create()) {
    std::printf("the window could not be made\n");
    return 1;
  }
  dlg.OpenFile(in);
  std::printf("stipples: %d\n", dlg.RowCount());
  if (dlg.RowCount() == 0) return 1;
  shots.Save(dlg, "main");

  // A few cells toggled for the picture, then toggled back: the edit below leaves the others unchanged.
  const int cells[][2] = {{0, 0}, {1, 1}, {2, 2}, {7, 8}, {15, 15}};
  for (const auto& c : cells) PressCell(dlg, c[0], c[1]);
  shots.Save(*dlg.Grid(), "grid");
  for (const auto& c : cells) PressCell(dlg, c[0], c[1]);

  shots.Shoot("template", [&] { dlg.OnSelect(); });
  shots.Shoot("name", [&] { dlg.OnInsert(); });
  shots.Shoot("about", [&] { dlg.CrelvaneHost().ShowAboutBox(dlg); });

  // The scripted edit.
  {
    platform::ui::CDialog::ScopedModalHook hook([](platform::ui::CDialog& d) {
      d.SetItemText(kStpNameEdit, "test_1");
      d.PressButton(platform::IDOK);
    });
    dlg.OnInsert();
  }
  std::printf("insert test_1: %d stipples, selected %s\n", dlg.RowCount(),
              dlg.CurrentSlot() >= 2 ? dlg.List()->Stipple(dlg.CurrentSlot())->name.c_str() : "none");
  PressCell(dlg, 0, 0);
  PressCell(dlg, 15, 15);
  const CStipple* current = dlg.List()->Stipple(dlg.CurrentSlot());
  std::printf("cells toggled: row 0 %04x, row 15 %04x\n", current->FileRow(0), current->FileRow(15));
  bool setup_shot = false;
  {
    platform::ui::CDialog::ScopedModalHook hook([&](platform::ui::CDialog& d) {
      if (auto* choose = dynamic_cast<CSelectHatchTemplateDlg*>(&d)) {
        choose->ListBox()->setCurrentRow(2);
        d.PressButton(platform::IDOK);
        return;
      }
      // The Crosses plug-in's settings, opened at once by the new template.
      setup_shot = true;
      shots.Save(d, "setup");
      d.PressButton(platform::IDOK);
    });
    dlg.OnSelect();
  }
  if (!setup_shot) {
    std::printf("setup: no dialog opened\n");
    shots.Fail();
  }
  current = dlg.List()->Stipple(dlg.CurrentSlot());
  std::printf("template: %s\n", current->hatch->GetIdentifier().c_str());
  const std::string edited = platform::JoinPath(out, "edited.lst");
  prompts.AnswerFile(edited);
  const bool saved = dlg.OnSaveAs();
  std::printf("save as %s: %s\n", edited.c_str(), saved ? "written" : "FAILED");
  if (!saved || dlg.IsModified()) shots.Fail();
  RemoveHatchSliderDialog();
  return shots.Ok() ? 0 : 1;
}
