// The option sheets in the real frame, opened by their command words with a modal hook acting as the
// user.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <fstream>
#include <sstream>

#include "editor/frame/app/main_frame.h"
#include "editor/frame/dialogs/options/option_sheets.h"
#include "editor/frame/settings/editor_settings.h"
#include "editor/tools/tests/tool_fixture.h"
#include "platform/base/files.h"
#include "platform/base/scripted_prompts.h"
#include "platform/ui/controls.h"

namespace {

using platform::ui::CDialog;

// Reads in binary, so line endings are compared as they were written. A file that cannot be opened
// gives an empty string.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Drives the sheets through the command words. Run installs a modal hook that plays the user, the
// prompts are answered from a queue filled beforehand, and captions and Boxes record what was
// shown, in order.
class OptionSheetsTest : public ToolFixture {
 protected:
  using User = std::function<void(COptionSheet&)>;
  // Runs the word; each sheet it opens goes to the next of `users` (a sheet beyond them is cancelled).
  int Run(const std::string& word, std::vector<User> users, std::vector<std::string> args = {}) {
    // Counts the sheets across the whole command, so a switch from one sheet to the other takes
    // the next user.
    size_t next = 0;
    CDialog::ScopedModalHook hook([&](CDialog& d) {
      QApplication::processEvents();
      auto* sheet = dynamic_cast<COptionSheet*>(&d);
      // The assertion returns from the hook only, so a foreign dialog marks the test as failed
      // without ending it.
      ASSERT_NE(sheet, nullptr) << d.windowTitle().toStdString();
      captions.push_back(d.windowTitle().toStdString());
      if (next < users.size()) users[next++](*sheet);
      else sheet->PressButton(platform::IDCANCEL);
    });
    return H().Run(word, args);
  }
  // QLineEdit emits textEdited only for the user's typing, not for setText, so it is emitted by
  // hand; without it the page would not see the edit as a change.
  static void Type(CDialog& page, int id, const std::string& text) {
    auto* e = page.ItemAs<QLineEdit>(id);
    ASSERT_NE(e, nullptr) << id;
    e->setText(QString::fromStdString(text));
    emit e->textEdited(e->text());
  }
  // Taken as QAbstractButton, so one helper serves check boxes and push buttons. A disabled button
  // ignores click().
  static void Click(CDialog& page, int id) {
    auto* b = page.ItemAs<QAbstractButton>(id);
    ASSERT_NE(b, nullptr) << id;
    b->click();
  }
  // 3 is the id of the Apply button; its constant is local to option_sheets.cpp, so the tests use
  // the number.
  static bool ApplyEnabled(COptionSheet& s) { return s.Item(3)->isEnabled(); }
  CEditorSettings& S() { return H().Frame().EditorSettings(); }
  // File choosers are recorded among the calls as well as message boxes, so an index counts both.
  std::vector<std::string> Boxes(size_t from = 0) {
    std::vector<std::string> texts;
    const auto& calls = H().Prompts().Calls();
    for (size_t i = from; i < calls.size(); ++i) texts.push_back(calls[i].text);
    return texts;
  }
  // A part of an echoed line is enough for a match.
  bool Echoed(const std::string& line) {
    for (const std::string& e : H().Echoes())
      if (e.find(line) != std::string::npos) return true;
    return false;
  }
  std::vector<std::string> captions;
};

TEST_F(OptionSheetsTest, PreferencesApplyStartsDisabledAndAFailedCheckStoresNothing) {
  const int level = S().Level;
  const int undo = S().UndoHistory;
  // One answer is queued for each of the three refusals below.
  H().Prompts().AnswerMessageBox(platform::IDOK);
  H().Prompts().AnswerMessageBox(platform::IDOK);
  H().Prompts().AnswerMessageBox(platform::IDOK);
  ASSERT_EQ(Run("SOptions", {[&](COptionSheet& s) {
              EXPECT_FALSE(ApplyEnabled(s));
              CDialog& display = *s.Page(0);
              CDialog& edit = *s.Page(1);
              Type(display, 1078, std::to_string(level + 3));
              EXPECT_TRUE(ApplyEnabled(s));
              // The Edit page's fault keeps the Display page's valid value out of the settings too.
              Type(edit, 1071, "-1");
              // The Display page passes its check here and the Edit page refuses, so this OK gets
              // as far as the second page before it stops.
              s.PressButton(platform::IDOK);
              EXPECT_EQ(S().Level, level);
              Type(edit, 1071, "7");
              // Cache Instance Images with 0 pixels refuses; with the box clear 0 passes.
              if (!display.ItemAs<QCheckBox>(1068)->isChecked()) Click(display, 1068);
              Type(display, 1071, "0");
              s.PressButton(3);
              // With the box clear the 0 typed above is accepted, which lets the next refusal come
              // from the scroll step alone.
              Click(display, 1068);
              // A scroll step of 0 refuses even while automatic scrolling is off.
              if (display.ItemAs<QCheckBox>(1077)->isChecked()) Click(display, 1077);
              Type(display, 1079, "0");
              s.PressButton(3);
              // After three refusals the valid entries, the level and the 7 undo steps, are still
              // only in the pages.
              EXPECT_EQ(S().Level, level);
              EXPECT_EQ(S().UndoHistory, undo);
              Type(display, 1079, "5");
              s.PressButton(3);
              // A successful Apply clears the modified flag, which disables the button while the
              // sheet stays open.
              EXPECT_FALSE(ApplyEnabled(s));
              EXPECT_EQ(S().Level, level + 3);
              EXPECT_EQ(S().UndoHistory, 7);
              EXPECT_EQ(S().InstanceImageCache, 0);
              // The values were applied before, so Cancel has nothing left to discard and the
              // command still returns 1.
              s.PressButton(platform::IDCANCEL);
            }}),
            1);
  // The exact list also shows that the last Apply, with every value valid, raised no box.
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"Max Undo Step must be 0 or positive integer number",
                                               "Cache Instance Images pixel must be 1-3000",
                                               "Scroll Step must be positive integer number"}));
}

TEST_F(OptionSheetsTest, TheSwitchButtonsHandOverWithTheirEcho) {
  // Preferences with a change, Yes: applied, then Project Options opens; its own switch back, with
  // nothing changed, opens Preferences again.
  H().Prompts().AnswerMessageBox(platform::IDYES);
  const int level = S().Level;
  // Two users for three sheets: the Preferences sheet that opens last has none and is cancelled by
  // the hook.
  ASSERT_EQ(Run("SOptions", {[&](COptionSheet& s) {
                               Type(*s.Page(0), 1078, std::to_string(level + 1));
                               s.PressButton(kPrefSwitch);
                             },
                             [&](COptionSheet& s) { s.PressButton(kProjSwitch); }}),
            1);
  // Only the first switch asks its question, since the Project Options sheet was not changed; that
  // is why a single Yes is queued.
  EXPECT_EQ(captions, (std::vector<std::string>{"Preferences", "Project Options", "Preferences"}));
  EXPECT_EQ(S().Level, level + 1);
  EXPECT_TRUE(Echoed("Command>  ProjectOptions"));
  EXPECT_TRUE(Echoed("Command>  SOptions"));
  // Cancel in the question keeps the sheet open.
  captions.clear();
  H().Prompts().AnswerMessageBox(platform::IDCANCEL);
  ASSERT_EQ(Run("SOptions", {[&](COptionSheet& s) {
                  // Any change will do here: the click marks the sheet modified, so that the
                  // switch button has to ask.
                  Click(*s.Page(1), 1064);
                  s.PressButton(kPrefSwitch);
                  // Switch returned before setting the flag, so the Cancel below ends the sheet
                  // without handing over.
                  EXPECT_FALSE(s.SwitchRequested());
                  s.PressButton(platform::IDCANCEL);
                }}),
            1);
  // One caption means that no second sheet was opened.
  EXPECT_EQ(captions.size(), 1u);
}

TEST_F(OptionSheetsTest, SheetsOpenOnTheirPageAndRememberTheLast) {
  // SEdit forces page 1, and Cancel stores that page as the last one used.
  ASSERT_EQ(Run("SEdit", {[&](COptionSheet& s) {
              EXPECT_EQ(s.CurrentPage(), 1);
              s.PressButton(platform::IDCANCEL);
            }}),
            1);
  // SDisplay has no page of its own: without an argument it opens the remembered one, here the
  // page 1 that SEdit left.
  ASSERT_EQ(Run("SDisplay", {[&](COptionSheet& s) { EXPECT_EQ(s.CurrentPage(), 1); }}), 1);
  // The page is remembered per sheet, in separate profile sections, so this part begins afresh
  // with Project Options. Page 0 is selected before Cancel and is therefore what ProjectOptions
  // opens on.
  ASSERT_EQ(Run("SObjects", {[&](COptionSheet& s) {
              EXPECT_EQ(s.CurrentPage(), 1);
              s.SelectPage(0);
              s.PressButton(platform::IDCANCEL);
            }}),
            1);
  ASSERT_EQ(Run("ProjectOptions", {[&](COptionSheet& s) { EXPECT_EQ(s.CurrentPage(), 0); }}), 1);
}

TEST_F(OptionSheetsTest, GridSnapDistanceSpinsAndChecks) {
  // 2.5 in Microns stores 2500 database units; in Pixels 2.
  for (int unit : {0, 1}) {
    ASSERT_EQ(Run("ProjectOptions", {[&](COptionSheet& s) {
                CDialog& grid = *s.Page(0);
                if (!grid.ItemAs<QCheckBox>(kGridSnapEnable)->isChecked()) Click(grid, kGridSnapEnable);
                Type(grid, kGridSnapDistance, "2.5");
                grid.ItemAs<QComboBox>(kGridUnit)->setCurrentIndex(unit);
                s.PressButton(platform::IDOK);
              }}),
              1);
    EXPECT_EQ(S().SnapDistance, unit == 0 ? 2500 : 2);
    EXPECT_EQ(S().GravityCoordMode, unit);
  }
  H().Prompts().AnswerMessageBox(platform::IDOK);
  ASSERT_EQ(Run("ProjectOptions", {[&](COptionSheet& s) {
              auto& grid = static_cast<CProjectOptionsGridPage&>(*s.Page(0));
              // The X Scale spin steps by tenths and stops at 0 and 32767.
              Type(grid, kGridScaleX, "0");
              // One step down from 0 would give -0.1 and is held at 0; the two steps up then give
              // 0.1 and 0.2.
              grid.ItemAs<platform::ui::CSpinControl>(kGridSpinX)->stepBy(-1);
              EXPECT_EQ(grid.ItemText(kGridScaleX), "0.000");
              grid.ItemAs<platform::ui::CSpinControl>(kGridSpinX)->stepBy(1);
              grid.ItemAs<platform::ui::CSpinControl>(kGridSpinX)->stepBy(1);
              EXPECT_EQ(grid.ItemText(kGridScaleX), "0.200");
              // The preview follows the spin at once, before anything is applied.
              EXPECT_DOUBLE_EQ(grid.Preview()->Values().scale_x, 0.2);
              // The spin's upper stop lies above the 30,000 that the check allows, so a value
              // reached by spinning can still be refused by OK.
              Type(grid, kGridScaleX, "32767");
              grid.ItemAs<platform::ui::CSpinControl>(kGridSpinX)->stepBy(1);
              EXPECT_EQ(grid.ItemText(kGridScaleX), "32767.000");
              // Out of range: refused with its message, nothing stored.
              s.PressButton(platform::IDOK);
              // A scale of 0 is within the range, so the second OK closes the sheet and 0 is
              // stored.
              Type(grid, kGridScaleX, "0");
              s.PressButton(platform::IDOK);
            }}),
            1);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"X Scale must be 0 - 30,000 value"}));
  EXPECT_EQ(S().GscaleX, 0.0);
}

TEST_F(OptionSheetsTest, ObjectPageDatatypeCycleAndKindPanel) {
  DatatypeSet v{};
  // Bit n of the first word stands for datatype n, so 1u << 3 is 8 and bit 4 stays clear.
  v[0] = 1u << 3;  // datatype 3 visible, 4 not
  S().SetVisibleDatatypes(v);
  H().Prompts().AnswerMessageBox(platform::IDOK);
  ASSERT_EQ(Run("SObjects", {[&](COptionSheet& s) {
              auto& page = static_cast<CProjectOptionsObjectPage&>(*s.Page(1));
              auto* list = page.ItemAs<QListWidget>(kObjDatatypes);
              auto* visible = page.ItemAs<platform::ui::CCheckBox>(kObjVisible);
              list->clearSelection();
              EXPECT_FALSE(visible->isEnabled());
              EXPECT_FALSE(page.ItemAs<QWidget>(kObjSelectable)->isEnabled());
              list->item(3)->setSelected(true);
              list->item(4)->setSelected(true);
              EXPECT_EQ(list->item(3)->text().toStdString(), "    3");
              // State 2 is the undecided one: one of the two selected datatypes is visible and the
              // other is not.
              EXPECT_EQ(visible->State(), 2);
              // Shifts datatypes 3 and 4 down to the lowest two bits: 0 means both hidden, 1 only
              // datatype 3 shown, 3 both shown.
              const auto bits = [&] { return (page.VDtype[0] >> 3) & 3; };
              visible->click();  // cleared: both hidden
              EXPECT_EQ(visible->State(), 0);
              EXPECT_EQ(bits(), 0);
              visible->click();  // ticked: both shown
              EXPECT_EQ(bits(), 3);
              visible->click();  // would be undecided: cleared, both hidden
              EXPECT_EQ(visible->State(), 0);
              EXPECT_EQ(bits(), 0);
              // The "Instance" title takes no click; its "Origin" row at x 150 makes origins visible.
              CObjectKindPanel& panel = *page.Panel();
              const int before = panel.Rows()[14].visible;
              // A copy, not a reference, because the click changes the panel's own rows.
              const ObjectKindRows rows = panel.Rows();
              // Rows are 20 pixels high with the header as row 0, so y 265 falls on row 13, which
              // is slot 12.
              panel.Click(150, 13 * 20 + 5);
              for (int k = 0; k < kObjectKindRows; ++k) EXPECT_EQ(panel.Rows()[size_t(k)].visible, rows[size_t(k)].visible);
              // y 305 falls on row 15, which is slot 14.
              panel.Click(150, 15 * 20 + 5);
              EXPECT_EQ(panel.Rows()[14].visible, before ? 0 : 1);
              // 3 circle vertices refuse.
              Type(page, kObjCircle, "3");
              // The refusal keeps the sheet open, so the same user can correct the value and press
              // OK again.
              s.PressButton(platform::IDOK);
              Type(page, kObjCircle, "64");
              s.PressButton(platform::IDOK);
              EXPECT_EQ(S().VKind[14], before ? 0 : 1);
            }}),
            1);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"Circle vertices must be 4-10000"}));
  EXPECT_EQ(S().Circlesize, 64);
  // The last click on the Visible box hid both datatypes, so datatype 3, visible at the start, is
  // hidden once OK has stored the set.
  EXPECT_EQ(S().IsDatatypeVisible(3), 0);
}

TEST_F(OptionSheetsTest, ImportAndExportSayWhenAFileFails) {
  const std::string opt = TempPath("import.opt");
  {
    std::ofstream out(opt);
    out << "SCreateCEADtoPolygon ON\nSGravityMode DC\nSSnapDistance 7\n";
  }
  // The answers are queued in the order of the presses: a missing file and its stop box, a good
  // file without a box, then an export that fails and its stop box.
  H().Prompts().AnswerFile(TempPath("missing.ini"));
  H().Prompts().AnswerMessageBox(platform::IDOK);
  H().Prompts().AnswerFile(opt);
  H().Prompts().AnswerFile(TempPath("import.opt/out.ini"));  // under a file: cannot be written
  H().Prompts().AnswerMessageBox(platform::IDOK);
  ASSERT_EQ(Run("ProjectOptions", {[&](COptionSheet& s) {
              s.PressButton(kProjImport);
              s.PressButton(kProjImport);
              // The second import reloaded both pages, so the boxes show the file's values without
              // the sheet being opened again.
              EXPECT_TRUE(s.Page(1)->ItemAs<QCheckBox>(kObjToPolygon)->isChecked());
              EXPECT_EQ(s.Page(0)->ItemAs<QComboBox>(kGridUnit)->currentIndex(), 1);
              // An import leaves nothing to apply, as the settings and the pages agree afterwards.
              EXPECT_FALSE(ApplyEnabled(s));
              s.PressButton(kProjExport);
              s.PressButton(platform::IDCANCEL);
            }}),
            1);
  const std::vector<std::string> boxes = Boxes();
  // Three file choosers and two stop boxes make five calls, with the stop boxes at 1 and 4.
  ASSERT_EQ(boxes.size(), 5u) << ::testing::PrintToString(boxes);
  EXPECT_NE(boxes[1].find("cannot be read from"), std::string::npos) << boxes[1];
  EXPECT_NE(boxes[4].find("cannot be written to"), std::string::npos) << boxes[4];
  // The import reached the settings and the project's file at once.
  EXPECT_EQ(S().CreateCEADtoPolygon, 1);
  EXPECT_NE(ReadText(ProjectOptionsPathOf(TempPath("demo/demo.prj"))).find("SCreateCEADtoPolygon"), std::string::npos);
}

TEST_F(OptionSheetsTest, WrittenFilesEqualTheGoldenOnes) {
  // One change on each page, so the written file depends on both pages storing their values.
  ASSERT_EQ(Run("SOptions", {[&](COptionSheet& s) {
              Type(*s.Page(0), 1081, "30");
              Click(*s.Page(1), 1064);
              s.PressButton(platform::IDOK);
            }}),
            1);
  ASSERT_EQ(Run("ProjectOptions", {[&](COptionSheet& s) {
              Type(*s.Page(0), kGridScaleX, "0.25");
              Type(*s.Page(0), kGridMajor, "4");
              s.PressButton(platform::IDOK);
            }}),
            1);
  const struct {
    std::string written;
    const char* golden;
  } files[] = {{UserPreferencePath(), "preference.opt"},
               {ProjectOptionsPathOf(TempPath("demo/demo.prj")), "demo.ini"}};
  for (const auto& f : files) {
    const std::string want = ReadText(std::string(SUITE_TEST_DATA_DIR) + "/" + f.golden);
    const std::string got = ReadText(f.written);
    // The whole file is compared, so the order and the format of the lines count as much as the
    // values.
    if (got != want) {
      std::ofstream(std::string(SUITE_BUILD_DIR) + "/" + f.golden + ".actual") << got;
      // ADD_FAILURE does not end the test, so the second file is compared even when the first
      // differs.
      ADD_FAILURE() << f.golden << " differs; the written file is beside the build as " << f.golden << ".actual";
    }
  }
}

}  // namespace
