// The conversion dialog offscreen, driven by control ids through the modal hook with scripted prompts:
// command-line presets, buttons, following names, saved settings, the refusals of Translate, runs on
// the worker with the abort question, and the editor's argument vectors.
#include "converter/app/tolvane_dlg.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <chrono>
#include <thread>

#include "converter/app/run_control.h"
#include "converter/app/selection_dialogs.h"
#include "converter/app/tolvane_app.h"
#include "formats/testing/gdsii_builder.h"
#include "platform/base/abort_flag.h"
#include "platform/base/files.h"
#include "platform/base/install.h"
#include "platform/base/process.h"
#include "platform/base/profile.h"
#include "platform/base/scripted_prompts.h"
#include "platform/base/testing/test_fixture.h"
#include "platform/ui/app_start.h"
#include "platform/ui/testing/dialog_layout_check.h"

namespace converter {
namespace {

using platform::ui::CDialog;

class TolvaneDialog : public platform::testing::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    platform::ui::TestApplication();
    previous_ = platform::SetPromptHandler(&prompts_);
  }
  void TearDown() override {
    platform::SetPromptHandler(previous_);
    TempDirTest::TearDown();
  }

  // Runs the dialog on `args`; `drive` gets it once initialised. The abort box answers `abort_answer_`.
  int Run(const std::vector<std::string>& args, const std::function<void(CTolvaneDlg&)>& drive) {
    CDialog::ScopedModalHook hook([&](CDialog& d) {
      if (d.windowTitle() == "Tolvane Abort") {
        ++abort_questions_;
        d.PressButton(abort_answer_);
        return;
      }
      if (auto* top = dynamic_cast<CTopCellDlg*>(&d)) {
        top->List()->topLevelItem(top->List()->topLevelItemCount() - 1)->setCheckState(0, Qt::Checked);
        top->PressButton(platform::IDOK);
        return;
      }
      if (auto* t = dynamic_cast<CTolvaneDlg*>(&d)) drive(*t);
    });
    return RunTolvaneDialog(args, TempDir());
  }

  // Lets queued work run until `done` holds (at most ten seconds).
  static void Until(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done() && std::chrono::steady_clock::now() < end) {
      QApplication::processEvents(QEventLoop::AllEvents, 10);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(done());
  }
  static void Settle() { for (int i = 0; i < 5; ++i) QApplication::processEvents(); }

  static void Type(CDialog& page, int id, const std::string& text) {
    auto* edit = page.ItemAs<QLineEdit>(id);
    ASSERT_NE(edit, nullptr) << id;
    edit->selectAll();
    edit->insert(QString::fromStdString(text));  // as typing does: textEdited follows
  }

  std::string DemoGds(int boxes) {
    formats::testing::CGdsBuilder b;
    b.Library().BeginStructure("top");
    for (int i = 0; i < boxes; ++i) b.Box(1 + i % 3, i, 0, i + 1, 1);
    b.EndStructure().EndLibrary();
    return WriteTempFile("a.gds", b.Take());
  }
  std::string Tech() {
    return WriteTempFile("t.tec", "%\tdefinition\nmetal\npoly\nvia\n%\tgds_num\nmetal\t1\npoly\t2\nvia\t3\n");
  }

  platform::ScriptedPrompts prompts_;
  platform::PromptHandler* previous_ = nullptr;
  int abort_answer_ = platform::IDCANCEL;
  int abort_questions_ = 0;
};

TEST_F(TolvaneDialog, CommandLinePresetsEveryMode) {
  const std::string tech = Tech();
  const std::string project = WriteTempFile("p.prj", "TECH_FILE t.tec\n");
  struct Case {
    std::vector<std::string> args;
    int mode;
    PagePaths paths;
    bool default_tech;
    int name_case;
  } cases[] = {
      {{"-m", "m2g", "-p", project, "-g", "o.gds"}, 0, {project, "o.gds", "", "", "", "t.tec", ""}, false, 0},
      {{"-m", "m2c", "-p", project, "-c", "o.cif", "-nocase"}, 1, {project, "", "o.cif", "", "", "t.tec", ""}, false, 1},
      {{"-m", "m2d", "-p", project, "-d", "o.dxf", "-t", tech}, 2, {project, "", "", "o.dxf", "", tech, ""}, false, 0},
      {{"-m", "g2m", "-g", "i.gds", "-p", "n.prj", "-notech"}, 3, {"n.prj", "i.gds", "", "", "", "", ""}, true, 0},
      {{"-m", "g2c", "-g", "i.gds", "-c", "o.cif", "-t", tech}, 4, {"", "i.gds", "o.cif", "", "", tech, ""}, false, 0},
      {{"-m", "6", "-g", "i.gds", "-x", "o.txt"}, 5, {"", "i.gds", "", "", "o.txt", "", ""}, false, 0},
      {{"-m", "c2m", "-c", "i.cif", "-p", "n.prj", "-t", tech, "-case"}, 6, {"n.prj", "", "i.cif", "", "", tech, ""}, false, 0},
      {{"-m", "c2g", "-c", "i.cif", "-g", "o.gds", "-t", tech}, 7, {"", "o.gds", "i.cif", "", "", tech, ""}, false, 0},
      {{"-m", "d2m", "-d", "i.dxf", "-p", "n.prj", "-notech"}, 8, {"n.prj", "", "", "i.dxf", "", "", ""}, true, 0},
  };
  for (const Case& c : cases) {
    Run(c.args, [&](CTolvaneDlg& d) {
      EXPECT_EQ(d.Mode(), c.mode);
      const PagePaths& p = d.Page(c.mode).Paths();
      EXPECT_EQ(p.project, c.paths.project) << c.mode;
      EXPECT_EQ(p.gds, c.paths.gds) << c.mode;
      EXPECT_EQ(p.cif, c.paths.cif) << c.mode;
      EXPECT_EQ(p.dxf, c.paths.dxf) << c.mode;
      EXPECT_EQ(p.text, c.paths.text) << c.mode;
      EXPECT_EQ(p.tech, c.paths.tech) << c.mode;
      EXPECT_EQ(d.Page(c.mode).UsesDefaultTechnology(), c.default_tech) << c.mode;
      EXPECT_TRUE(d.Page(c.mode).isVisibleTo(&d));
      EXPECT_TRUE(d.ItemAs<QRadioButton>(kCaseSensitive + c.name_case)->isChecked()) << c.mode;
      if (c.default_tech) {
        EXPECT_FALSE(d.Page(c.mode).Item(kTechEdit)->isEnabled());
      }
      d.PressButton(kCloseButton);
      EXPECT_TRUE(d.Ended());
    });
  }
  // Without -m the saved mode and its name case; -nocase then has no effect.
  platform::CProfile profile(platform::ProfileRoot::kCurrentUser, platform::kConverterProfileKey);
  profile.WriteString("TRANSLATE", "MODE", "CifToGds");
  profile.WriteInt("CifToGds", "CASESENSITIVE", 2);
  Run({"-nocase"}, [&](CTolvaneDlg& d) {
    EXPECT_EQ(d.Mode(), 7);
    EXPECT_TRUE(d.ItemAs<QRadioButton>(kCaseLower)->isChecked());
    d.PressButton(kCloseButton);
  });
}

TEST_F(TolvaneDialog, FollowingNamesButtonsAndSettings) {
  platform::CProfile profile(platform::ProfileRoot::kCurrentUser, platform::kConverterProfileKey);
  profile.WriteInt("CifToVantrix", "CIRCLE_SIZE", 2);
  profile.WriteInt("CifToGds", "BEGIN_EXTENSION", -500);
  profile.WriteString("TRANSLATE", "MODE", "Message");
  Run({}, [&](CTolvaneDlg& d) {
    EXPECT_EQ(d.Mode(), 0);  // "Message" is not a direction
    EXPECT_EQ(d.Page(0).ItemText(kChoppingEdit), "200");
    EXPECT_EQ(d.Page(6).ItemText(kCircleEdit), "2");
    EXPECT_EQ(d.Page(7).ItemText(kBeginEdit), "-0.500");
    d.PressButton(kModeRadio + 4);
    Type(d.Page(4), kGdsEdit, "A.GDS");
    EXPECT_EQ(d.Page(4).ItemText(kCifEdit), "A.cif");
    Type(d.Page(4), kGdsEdit, "chip.sf");
    EXPECT_EQ(d.Page(4).ItemText(kCifEdit), "chip.cif");
    d.PressButton(kModeRadio + 3);
    Type(d.Page(3), kGdsEdit, "x.gds");
    EXPECT_EQ(d.Page(3).ItemText(kImportProjectEdit), "x.prj");
    Type(d.Page(3), kImportProjectEdit, "");
    EXPECT_EQ(d.Page(3).ItemText(kImportProjectEdit), "x.prj");  // refilled from the ".gds" path
    Type(d.Page(3), kGdsEdit, "y.sf");
    Type(d.Page(3), kImportProjectEdit, "");
    EXPECT_EQ(d.Page(3).ItemText(kImportProjectEdit), "");
    EXPECT_FALSE(d.Item(kTranslateButton)->isEnabled());
    d.Page(3).PressButton(kDefaultTechGds);
    Type(d.Page(3), kImportProjectEdit, "y.prj");
    EXPECT_TRUE(d.Item(kTranslateButton)->isEnabled());
    // A browsed project on the DXF export page brings its name and technology, and empties the top cell.
    const std::string project = WriteTempFile("chip.prj", "TECH_FILE chip.tec\n");
    d.PressButton(kModeRadio + 2);
    Type(d.Page(2), kTopCellEdit, "top");
    prompts_.AnswerFile(project);
    d.Page(2).PressButton(kProjectBrowse);
    EXPECT_EQ(d.Page(2).ItemText(kDxfEdit), TempPath("chip.dxf"));
    EXPECT_EQ(d.Page(2).ItemText(kTechEdit), "chip.tec");
    EXPECT_EQ(d.Page(2).ItemText(kTopCellEdit), "");
    ASSERT_FALSE(prompts_.Calls().empty());
    EXPECT_EQ(prompts_.Calls().back().text, "Open Project");
    d.PressButton(kModeRadio + 9);
    d.PressButton(kCloseButton);
  });
  EXPECT_EQ(profile.GetInt("CifToVantrix", "CIRCLE_SIZE", 0), 200);
  EXPECT_EQ(profile.GetInt("CifToGds", "BEGIN_EXTENSION", 0), -500);
  EXPECT_EQ(profile.GetString("TRANSLATE", "MODE", ""), "Message");
}

TEST_F(TolvaneDialog, TranslateRefusals) {
  const std::string tech = Tech();
  const std::string project = WriteTempFile("p.prj", "TECH_FILE t.tec\n");
  platform::CProfile profile(platform::ProfileRoot::kCurrentUser, platform::kConverterProfileKey);
  for (int chop : {3, 9000}) {
    profile.WriteInt("VantrixToGds", "CHOPPING_NUMBER", chop);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-m", "m2g", "-p", project, "-g", "o.gds", "-ok"},
          std::vector<std::string>{"-m", "c2g", "-c", WriteTempFile("i.cif", "E\n"), "-g", "o.gds", "-t", tech, "-ok"}}) {
      profile.WriteInt("VantrixToGds", "CHOPPING_NUMBER", chop);  // each close saves 200 in its place
      const size_t calls = prompts_.Calls().size();
      EXPECT_EQ(Run(args, [&](CTolvaneDlg& d) { Until([&] { return d.Ended(); }); }), 2);
      ASSERT_EQ(prompts_.Calls().size(), calls + 1);
      EXPECT_EQ(prompts_.Calls().back().text, chop == 3 ? kChoppingTooSmallText : kChoppingTooLargeText);
    }
  }
  profile.WriteInt("VantrixToGds", "CHOPPING_NUMBER", 200);
  // Input checks: a missing file, a folder and a FIFO.
  platform::CreateFolder(TempPath("folder.gds"));
  ASSERT_EQ(mkfifo(TempPath("fifo.gds").c_str(), 0600), 0);
  for (const auto& [name, text] : std::vector<std::pair<std::string, std::string>>{
           {"none.gds", "doesn't exist"}, {"folder.gds", "is direcotry"}, {"fifo.gds", "is special file"}}) {
    EXPECT_EQ(Run({"-m", "g2x", "-g", name, "-x", "o.txt", "-ok"}, [&](CTolvaneDlg& d) { Until([&] { return d.Ended(); }); }), 2);
    EXPECT_EQ(prompts_.Calls().back().text, "'" + TempPath(name) + "' file " + text + ".\n Cannot open the GDS data file.");
  }
  // Output checks: -ok alone replaces silently; -autorun asks (No refuses and keeps the window); both ask.
  DemoGds(3);
  WriteTempFile("o.txt", "old");
  EXPECT_EQ(Run({"-m", "g2x", "-g", "a.gds", "-x", "o.txt", "-ok"}, [&](CTolvaneDlg& d) { Until([&] { return d.Ended(); }); }), 0);
  EXPECT_NE(ReadFileBytes(TempPath("o.txt")), "old");
  WriteTempFile("o.txt", "old");
  prompts_.AnswerMessageBox(platform::IDNO);
  EXPECT_EQ(Run({"-m", "g2x", "-g", "a.gds", "-x", "o.txt", "-autorun"}, [&](CTolvaneDlg& d) {
              Until([&] { return d.TranslatesDone() == 1; });
              EXPECT_FALSE(d.Ended());
              d.PressButton(kCloseButton);
            }), 2);
  EXPECT_EQ(prompts_.Calls().back().text, "'Do you want to overwrite " + TempPath("o.txt") + "' file?");
  EXPECT_EQ(prompts_.Calls().back().buttons, platform::MessageButtons::kYesNoDefaultNo);
  EXPECT_EQ(ReadFileBytes(TempPath("o.txt")), "old");
  // An import over an existing project asks twice; No to the second refuses.
  const std::string old_project = WriteTempFile("n.prj", "TECH_FILE t.tec\n");
  prompts_.AnswerMessageBox(platform::IDYES);
  prompts_.AnswerMessageBox(platform::IDNO);
  EXPECT_EQ(Run({"-m", "g2m", "-g", "a.gds", "-p", "n.prj", "-t", tech, "-ok", "-autorun"},
                [&](CTolvaneDlg& d) { Until([&] { return d.Ended(); }); }), 2);
  EXPECT_NE(prompts_.Calls().back().text.find("Do you really delete Project?"), std::string::npos);
  EXPECT_EQ(ReadFileBytes(old_project), "TECH_FILE t.tec\n");
  // The Message mode's Translate does nothing, even with -ok.
  profile.WriteString("TRANSLATE", "MODE", "Message");
  Run({"-ok"}, [&](CTolvaneDlg& d) {
    d.PressButton(kModeRadio + 9);
    d.OnTranslate();
    Settle();
    EXPECT_EQ(d.TranslatesDone(), 0);
    EXPECT_FALSE(d.Ended());
    d.PressButton(kCloseButton);
  });
  // -ok without -m: the saved mode with empty fields; the input check fails and the window closes.
  profile.WriteString("TRANSLATE", "MODE", "GdsToText");
  EXPECT_EQ(Run({"-ok"}, [&](CTolvaneDlg& d) { Until([&] { return d.Ended(); }); }), 2);
}

TEST_F(TolvaneDialog, ImportRunsOnTheWorkerAndAbortAsks) {
  const std::string tech = Tech();
  DemoGds(20000);
  // The editor's import line: runs at once with a default technology, stays open, exits 0 when closed.
  EXPECT_EQ(Run({"-autorun", "-notech", "-m", "g2m", "-g", "a.gds", "-p", "a.prj"}, [&](CTolvaneDlg& d) {
              Until([&] { return d.TranslatesDone() == 1; });
              EXPECT_EQ(d.Mode(), 9);
              EXPECT_TRUE(d.ItemAs<QRadioButton>(kModeRadio + 9)->isChecked());
              EXPECT_NE(d.MessagePage().ViewText().find("!! Succeed in converting the GDS file to Vantrix."),
                        std::string::npos);
              EXPECT_EQ(d.ItemText(kCloseButton), "&Close");
              EXPECT_FALSE(d.Ended());
              d.PressButton(kCloseButton);
            }), 0);
  EXPECT_NE(ReadFileBytes(TempPath("a_default.tec")).find("gds1"), std::string::npos);
  EXPECT_TRUE(platform::FileExists(TempPath("tolvane.log")));

  // Abort answered No: the run commits. Answered Yes: status 1, the old project and folders unchanged.
  const std::string project = ReadFileBytes(TempPath("a.prj"));
  for (int answer : {platform::IDCANCEL, platform::IDOK}) {
    abort_answer_ = answer;
    abort_questions_ = 0;
    const int status = Run({"-m", "g2m", "-g", "a.gds", "-p", "b.prj", "-t", tech, "-ok"}, [&](CTolvaneDlg& d) {
      Until([&] { return !d.IsIdle() || d.Ended(); });
      ASSERT_FALSE(d.IsIdle());
      EXPECT_EQ(d.ItemText(kCloseButton), "&Abort");
      EXPECT_FALSE(d.Item(kTranslateButton)->isEnabled());
      // Abort itself, or the close box (which asks the same).
      if (answer == platform::IDOK) d.PressButton(kCloseButton);
      else d.close();
      Until([&] { return d.Ended(); });
    });
    EXPECT_EQ(abort_questions_, 1);
    EXPECT_EQ(status, answer == platform::IDOK ? 1 : 0);
    if (answer == platform::IDCANCEL) {
      EXPECT_TRUE(platform::FileExists(TempPath("b.prj")));
    }
    platform::RemoveFile(TempPath("b.prj"));
  }
  // Esc during a run asks too; Yes on an import over a.prj keeps the old project byte for byte.
  abort_answer_ = platform::IDOK;
  abort_questions_ = 0;
  prompts_.AnswerMessageBox(platform::IDYES);
  prompts_.AnswerMessageBox(platform::IDYES);
  EXPECT_EQ(Run({"-m", "g2m", "-g", "a.gds", "-p", "a.prj", "-t", tech, "-autorun"}, [&](CTolvaneDlg& d) {
              Until([&] { return !d.IsIdle() || d.Ended(); });
              QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
              QApplication::sendEvent(&d, &esc);
              Until([&] { return d.Ended(); });
            }), 1);
  EXPECT_EQ(abort_questions_, 1);
  EXPECT_EQ(ReadFileBytes(TempPath("a.prj")), project);
}

TEST_F(TolvaneDialog, TheEditorsLinesRunUnchanged) {
  DemoGds(30);
  ASSERT_EQ(Run({"-autorun", "-notech", "-m", "g2m", "-g", "a.gds", "-p", "a.prj"}, [&](CTolvaneDlg& d) {
              Until([&] { return d.TranslatesDone() == 1; });
              d.PressButton(kCloseButton);
            }), 0);
  const std::string prj = TempPath("a.prj"), tec = TempPath("a_default.tec");
  // The export with close-when-done exits with the run's status.
  EXPECT_EQ(Run({"-autorun", "-nocase", "-ok", "-m", "m2g", "-g", "o.gds", "-p", prj, "-t", tec},
                [&](CTolvaneDlg& d) { Until([&] { return d.Ended(); }); }), 0);
  EXPECT_TRUE(platform::FileExists(TempPath("o.gds")));
  EXPECT_EQ(Run({"-autorun", "-case", "-ok", "-m", "m2c", "-c", "o.cif", "-p", prj, "-t", tec},
                [&](CTolvaneDlg& d) { Until([&] { return d.Ended(); }); }), 0);
  // The DXF export waits for Translate.
  EXPECT_EQ(Run({"-case", "-m", "m2d", "-d", "o.dxf", "-p", prj, "-t", tec}, [&](CTolvaneDlg& d) {
              Settle();
              EXPECT_EQ(d.TranslatesDone(), 0);
              EXPECT_EQ(d.Mode(), 2);
              EXPECT_FALSE(d.Item(kTranslateButton)->isEnabled());  // no top cell yet
              d.Page(2).PressButton(kTopCellBrowse);  // the chooser takes the project's last cell
              EXPECT_EQ(d.Page(2).ItemText(kTopCellEdit), "top");
              ASSERT_TRUE(d.Item(kTranslateButton)->isEnabled());
              d.PressButton(kTranslateButton);
              Until([&] { return d.TranslatesDone() == 1; });
              d.PressButton(kCloseButton);
            }), 0);
  EXPECT_TRUE(platform::FileExists(TempPath("o.dxf")));

  // Without a display the -ok lines run windowless and the -autorun-only lines print the usage.
  platform::StartOptions o;
  o.working_folder = TempDir();
  o.output_file = TempPath("out.txt");
  auto windowless = [&](std::vector<std::string> args) {
    args.insert(args.begin(), {"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", std::string(SUITE_BUILD_DIR) + "/bin/tolvanepro"});
    return platform::RunProcess("/usr/bin/env", args, o);
  };
  EXPECT_EQ(windowless({"-autorun", "-nocase", "-ok", "-m", "m2g", "-g", "w.gds", "-p", prj, "-t", tec}), 0);
  EXPECT_EQ(windowless({"-autorun", "-m", "g2m", "-g", "a.gds", "-t", tec, "-p", "w.prj"}), 2);
  EXPECT_NE(ReadFileBytes(TempPath("out.txt")).find("usage"), std::string::npos);
}

TEST_F(TolvaneDialog, CloseWithABrowseOpenIsRefused) {
  Run({}, [&](CTolvaneDlg& d) {
    d.SetBrowseOpen(true);
    d.PressButton(kCloseButton);
    EXPECT_FALSE(d.Ended());
    EXPECT_EQ(prompts_.Calls().back().text, "File Browse dialog is open. You must close all dialog before termination.");
    d.SetBrowseOpen(false);
    d.PressButton(kCloseButton);
    EXPECT_TRUE(d.Ended());
  });
}

TEST_F(TolvaneDialog, CellAndLayerChoicesReachTheRunAndListsFollowTheProject) {
  Tech();
  formats::testing::CGdsBuilder b;
  b.Library().BeginStructure("alpha").Box(1, 0, 0, 5, 5).Sref("beta", 10, 0).EndStructure();
  b.BeginStructure("beta").Box(2, 0, 0, 5, 5).Box(3, 0, 0, 2, 2).EndStructure();
  b.BeginStructure("gamma").Box(1, 0, 0, 5, 5).EndStructure().EndLibrary();
  WriteTempFile("cells.gds", b.Take());
  formats::testing::CGdsBuilder other;
  other.Library().BeginStructure("delta").Box(1, 0, 0, 5, 5).EndStructure().EndLibrary();
  WriteTempFile("other.gds", other.Take());
  WriteTempFile("m.prj", "TECH_FILE missing.tec\n");
  auto translate = [&](CTolvaneDlg& d) {
    const int before = d.TranslatesDone();
    d.PressButton(kTranslateButton);
    Until([&] { return d.TranslatesDone() == before + 1; });
    EXPECT_EQ(d.RunStatus(), 0);
  };
  auto import = [&](CTolvaneDlg& d, const std::string& gds) {
    d.PressButton(kModeRadio + 3);
    Type(d.Page(3), kGdsEdit, gds);
    Type(d.Page(3), kImportProjectEdit, "cells.prj");
    Type(d.Page(3), kTechEdit, "t.tec");
    translate(d);
  };
  Run({}, [&](CTolvaneDlg& d) {
    import(d, "cells.gds");
    d.PressButton(kModeRadio + 0);
    Type(d.Page(0), kProjectEdit, "cells.prj");
    Type(d.Page(0), kGdsEdit, "out.gds");
    EXPECT_FALSE(d.Item(kCellsButton)->isEnabled());  // merging takes every cell
    d.Page(0).PressButton(kMergeCheck);
    ASSERT_EQ(d.Settings().m2g_merge, 0);
    ASSERT_TRUE(d.Item(kCellsButton)->isEnabled());
    d.PressButton(kCellsButton);
    ASSERT_TRUE(d.CellList().isVisible());
    EXPECT_EQ(d.CellList().CheckedCells(), (std::vector<std::string>{"alpha", "beta", "gamma"}));
    EXPECT_EQ(d.Page(0).ItemText(kTechEdit), "t.tec");  // the project's TECH_FILE
    d.CellList().PressButton(kCellDeselectAll);
    d.CellList().List()->SetChecked(0, true);
    d.CellList().PressButton(platform::IDOK);
    d.PressButton(kLayersButton);
    ASSERT_TRUE(d.LayerList().isVisible());
    ASSERT_EQ(d.LayerList().List()->topLevelItemCount(), 3);
    d.LayerList().List()->SetChecked(2, false);  // via
    d.LayerList().PressButton(kLayerOk);
    translate(d);
    // One checked cell exports it and the cells below it; the unchecked layer is left out.
    const std::string out = ReadFileBytes(TempPath("out.gds"));
    EXPECT_NE(out.find("alpha"), std::string::npos);
    EXPECT_NE(out.find("beta"), std::string::npos);
    EXPECT_EQ(out.find("gamma"), std::string::npos);
    const std::string view = d.MessagePage().ViewText();
    const size_t mapping = view.find("[ Layer Mapping");
    ASSERT_NE(mapping, std::string::npos);
    std::string report;  // the mapping lines: the indented lines after the title
    for (size_t at = view.find('\n', mapping) + 1; at < view.size() && view.compare(at, 10, std::string(10, ' ')) == 0;) {
      const size_t end = view.find('\n', at);
      report += view.substr(at, end - at) + "\n";
      at = end == std::string::npos ? view.size() : end + 1;
    }
    EXPECT_NE(report.find("metal"), std::string::npos);
    EXPECT_EQ(report.find("via"), std::string::npos) << report;

    // An import into the same project since: the export's list follows the new file.
    prompts_.AnswerMessageBox(platform::IDYES);
    prompts_.AnswerMessageBox(platform::IDYES);
    import(d, "other.gds");
    d.PressButton(kModeRadio + 0);
    EXPECT_EQ(d.CellList().CheckedCells(), (std::vector<std::string>{"delta"}));

    // The DXF export's Layers button with a technology that does not exist: the box, an empty list.
    d.PressButton(kModeRadio + 2);
    prompts_.AnswerFile(TempPath("m.prj"));
    d.Page(2).PressButton(kProjectBrowse);
    ASSERT_TRUE(d.Item(kLayersButton)->isEnabled());
    d.PressButton(kLayersButton);
    EXPECT_EQ(prompts_.Calls().back().text, TempPath("missing.tec") + " does not exist.");
    EXPECT_EQ(d.LayerList().List()->topLevelItemCount(), 0);
    d.PressButton(kCloseButton);
  });
}

using MessagePage = platform::testing::TempDirTest;

// Lines one by one, in batches of lines, and drained from the run's buffer often or once must leave one
// view; the run's log file keeps the empty lines that the view skips.
TEST_F(MessagePage, BatchesGiveTheSameViewAsSingleLines) {
  platform::ui::TestApplication();
  std::vector<std::string> lines;
  for (int i = 0; i < 2000; ++i) {
    std::string l = "line " + std::to_string(i) + std::string(size_t(i % 40), 'x');
    if (i % 97 == 0) l.clear();
    if (i % 101 == 0) l += "\nand more";
    lines.push_back(l);
  }
  CMessagePage one, batched, drained, drained_once;
  for (CMessagePage* page : {&one, &batched, &drained, &drained_once}) {
    ASSERT_TRUE(page->CreateChild(nullptr, {}));
    // A line the window shows before the run starts (the log could not be made).
    page->AppendMessages({std::string(15000, 'e')});
  }
  for (const std::string& l : lines) one.AppendMessages({l});
  for (size_t i = 0; i < lines.size(); i += 137)
    batched.AppendMessages(std::vector<std::string>(lines.begin() + long(i), lines.begin() + long(std::min(i + 137, lines.size()))));
  {
    CDialogRunContext often(nullptr), once(nullptr);
    ASSERT_TRUE(often.Start(TempDir()));
    ASSERT_TRUE(platform::CreateFolders(TempPath("once")));
    ASSERT_TRUE(once.Start(TempPath("once")));
    often.SetViewChars(drained.ViewChars());
    once.SetViewChars(drained_once.ViewChars());
    std::string text = "storage from an earlier drain";
    for (size_t i = 0; i < lines.size(); ++i) {
      often.LogLine(lines[i]);
      once.LogLine(lines[i]);
      // Drains of every size, a single line and an empty one among them.
      if (i % 211 == 0 || i % 211 == 1 || i % 211 == 5) {
        if (often.TakeText(&text)) drained.ClearMessageView();
        drained.AppendText(text);
      }
    }
    if (often.TakeText(&text)) drained.ClearMessageView();
    drained.AppendText(text);
    EXPECT_FALSE(often.TakeText(&text));
    EXPECT_EQ(text, "");
    // 2000 lines wait for the window, but only what stays in view is kept.
    ASSERT_TRUE(once.TakeText(&text));
    EXPECT_LT(text.size(), 29100u);
    drained_once.ClearMessageView();
    drained_once.AppendText(text);
  }
  for (CMessagePage* page : {&batched, &drained, &drained_once}) EXPECT_EQ(page->ViewText(), one.ViewText());
  EXPECT_LT(one.ViewText().size(), 29100u);
  EXPECT_NE(one.ViewText().find("line 1999"), std::string::npos);
  std::string log;
  ASSERT_TRUE(platform::ReadWholeFile(TempPath(kRunLogName), &log));
  size_t feeds = 0;
  for (char c : log) feeds += c == '\n';
  EXPECT_EQ(feeds, lines.size() + 20);  // one per line, one more for each embedded line feed
  EXPECT_NE(log.find("\n\n"), std::string::npos);

  EXPECT_EQ(PlanMessageBatch(29001, "a\n\nb\n").first, 0u);
  EXPECT_TRUE(PlanMessageBatch(29001, "a").clear);
  EXPECT_FALSE(PlanMessageBatch(29000, "a\n").clear);
}

}  // namespace
}  // namespace converter

namespace converter {
namespace {

// Every page of the dialog, its choosers and its small boxes, as a person first sees them.
TEST_F(TolvaneDialog, EveryPageAndBoxLaysOutSoundly) {
  Run({}, [&](CTolvaneDlg& d) {
    for (int m = 0; m < 10; ++m) {
      d.PressButton(kModeRadio + m);
      Settle();
      platform::ui::testing::ExpectSoundLayout(&d, "the converter's dialog, mode " + std::to_string(m));
    }
    d.hide();
    d.PressButton(kCloseButton);
  });
  CCellListDlg cells([] {});
  ASSERT_TRUE(cells.Create());
  platform::ui::testing::ExpectSoundLayout(&cells, "the cell list");
  cells.hide();
  std::vector<TechLayerRow> table;
  CTechLayerListDlg layers(table, [] { return 0; }, [] {});
  ASSERT_TRUE(layers.Create());
  platform::ui::testing::ExpectSoundLayout(&layers, "the layer list");
  layers.hide();
  std::string top;
  CTopCellDlg top_dlg({"a", "b"}, top);
  CConvertAbortDlg abort;
  CAboutDlg about;
  platform::ui::testing::ExpectSoundModalLayouts({&top_dlg, &abort, &about});
}

}  // namespace
}  // namespace converter
