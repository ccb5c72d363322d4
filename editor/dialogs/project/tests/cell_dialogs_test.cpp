// The cell-name rules and the cell dialogs in the editor's window offscreen: each command word given
// without its values opens its dialog, whose answer completes the typed line (echoed) or, for Delete
// Cell, hands over the cells after its two questions.
// The fixture works on a copy of SUITE_BUILD_DIR's demo project.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <algorithm>
#include <string>
#include <vector>

#include "editor/commands/command_dialogs.h"
#include "editor/database/cell.h"
#include "editor/database/project.h"
#include "editor/dialogs/project/cell_name_dlgs.h"
#include "editor/dialogs/project/tests/project_fixture.h"
#include "editor/document/cell_name.h"
#include "editor/frame/app/main_frame.h"
#include "platform/ui/controls.h"

namespace {

using platform::ui::CDialog;

class CellDialogsTest : public ProjectDialogFixture {
 protected:
  // A new cell, its window closed again.
  void MakeCell(const std::string& name) {
    ASSERT_TRUE(H().Run("NewCell", {name}, false));
    ASSERT_TRUE(H().Run("CloseCell", {name}, false));
  }
  // The text of the last prompt since `mark`, "" for none.
  std::string LastBox(size_t mark) {
    const auto boxes = BoxesSince(mark);
    return boxes.empty() ? std::string() : boxes.back().text;
  }
};

TEST_F(CellDialogsTest, DialogRuleRefusesWithTheFirstBrokenRuleAndTrims) {
  const std::string hundred(100, 'a');
  struct Row {
    std::string name;
    const char* starts;  // the box's text starts so; "" for accepted
  };
  const Row rows[] = {
      {"com4", "'com4' is Windows O/S reserved file name.\n So you can't use it"},
      {"LpT9", "'LpT9' is Windows O/S reserved"},
      {"clock$", "'clock$' is Windows O/S reserved"},
      {"COM10", ""},
      {"CONX", ""},
      {hundred, ""},
      {hundred + "b", "The length of a cell name must be shorter than 100."},
      {"a b", "'a b' is illegal cell name."},
      {"a-b", "'a-b' is illegal cell name."},
      {"a.b", "'a.b' is illegal cell name."},
      {"A_1$", ""},
      {"  \t ", "Cell name is empty."},
      {"TOP", "Cell 'TOP' already exists."},  // the demo's "top" in another case
  };
  for (const Row& r : rows) {
    const size_t mark = H().Prompts().Calls().size();
    if (*r.starts) H().Prompts().AnswerMessageBox(platform::IDOK);
    const int ok = CheckCellName(r.name, kCellNameDialog, &P(), nullptr);
    EXPECT_EQ(ok, *r.starts ? 0 : 1) << r.name;
    EXPECT_EQ(LastBox(mark).rfind(r.starts, 0), 0u) << r.name << ": " << LastBox(mark);
  }
  std::string checked;
  EXPECT_EQ(CheckCellName("  fresh\t", kCellNameDialog, &P(), nullptr, &checked), 1);
  EXPECT_EQ(checked, "fresh");
}

TEST_F(CellDialogsTest, APlaceholderSpelledExactlyIsFreeUnlessTheGivenCellPlacesIt) {
  MakeCell("holder");
  MakeCell("bystander");
  CCell* holder = P().FindCell("holder", kFindPlain);
  CCell* ghost = P().AddPlaceholderCell("Missing");
  ASSERT_TRUE(holder && ghost);
  holder->Children().Add(ghost);
  ghost->Parents().Add(holder);
  CCell* bystander = P().FindCell("bystander", kFindPlain);
  EXPECT_EQ(CheckCellName("Missing", kCellNameDialog, &P(), bystander), 1);
  H().Prompts().AnswerMessageBox(platform::IDOK);
  EXPECT_EQ(CheckCellName("missing", kCellNameDialog, &P(), bystander), 0);  // not spelled exactly
  const size_t mark = H().Prompts().Calls().size();
  H().Prompts().AnswerMessageBox(platform::IDOK);
  EXPECT_EQ(CheckCellName("Missing", kCellNameDialog, &P(), holder), 0);
  EXPECT_EQ(LastBox(mark), "Cell 'Missing' is referenced by cell 'holder' or its instances.");
  holder->Children().RemoveLast();
  ghost->Parents().RemoveLast();
}

TEST_F(CellDialogsTest, NameDialogsCompleteTheTypedLines) {
  std::string caption, shown;
  // New Cell: an existing name stays in the dialog with its level-2 line; the next name is made.
  int typed = 0;
  ASSERT_EQ(RunWith("NewCell", {}, [&](CDialog& d) {
              Type(d, CSaveCellAsDlg::kName, "Top");
              d.PressButton(platform::IDOK);
              typed += d.Result() == platform::IDOK ? 0 : 1;
              Type(d, CSaveCellAsDlg::kName, "made");
              d.PressButton(platform::IDOK);
            }, &caption), 1);
  EXPECT_EQ(caption, "New Cell");
  EXPECT_EQ(typed, 1);
  EXPECT_TRUE(Echoed("ERROR>  Cell 'Top' already exists."));
  EXPECT_TRUE(Echoed("Command>  NewCell made"));
  EXPECT_NE(P().FindCell("made", kFindPlain), nullptr);
  ASSERT_TRUE(H().Run("CloseCell", {"made"}, false));

  // Rename Cell of the pane's cell.
  H().Frame().SetSelectedCellSource([] { return std::string("made"); });
  ASSERT_EQ(RunWith("RenameCell", {}, [&](CDialog& d) {
              shown = d.ItemText(CRenameCellDlg::kName);
              Type(d, CRenameCellDlg::kName, "renamed");
              d.PressButton(platform::IDOK);
            }, &caption), 1);
  EXPECT_EQ(caption, "Rename Cell");
  EXPECT_EQ(shown, "made");
  EXPECT_TRUE(Echoed("Command>  RenameCell made renamed"));
  EXPECT_NE(P().FindCell("renamed", kFindPlain), nullptr);
  H().Frame().SetSelectedCellSource({});

  // Make Cell From Selected Objects: the line with the position words.
  ASSERT_TRUE(H().Select({2}));
  ASSERT_EQ(RunWith("SaveSelectAsCell", {}, [&](CDialog& d) {
              shown = d.ItemText(CMakeCellDlg::kName);
              EXPECT_FALSE(d.Item(CMakeCellDlg::kX)->isEnabled());
              Type(d, CMakeCellDlg::kName, "piece");
              d.PressButton(CMakeCellDlg::kUsePosition);
              EXPECT_TRUE(d.Item(CMakeCellDlg::kX)->isEnabled());
              Type(d, CMakeCellDlg::kX, "1.5");
              Type(d, CMakeCellDlg::kY, "-2");
              d.PressButton(platform::IDOK);
            }, &caption), 1);
  EXPECT_EQ(caption, "Make Cell From Selected Objects");
  EXPECT_EQ(shown, "top");
  EXPECT_TRUE(Echoed("Command>  SaveSelectAsCell piece N UP 1.5,-2"));
  EXPECT_NE(P().FindCell("piece", kFindPlain), nullptr);
  // Save Cell As: the edit cell's name shown in "Save Cell As".
  ASSERT_EQ(RunWith("SaveCellAs", {}, [&](CDialog& d) {
              shown = d.ItemText(CRenameCellDlg::kName);
              Type(d, CRenameCellDlg::kName, " copy1 ");
              d.PressButton(platform::IDOK);
            }, &caption), 1);
  EXPECT_EQ(caption, "Save Cell As");
  EXPECT_EQ(shown, "top");
  EXPECT_TRUE(Echoed("Command>  SaveCellAs copy1"));
  EXPECT_NE(P().FindCell("copy1", kFindPlain), nullptr);

}

TEST_F(CellDialogsTest, DeleteCellListsOnlyFreeCellsAndAsksEachQuestionOnce) {
  for (const char* name : {"alpha", "beta", "gamma"}) MakeCell(name);
  // gamma is placed by beta: "ref".
  CCell* beta = P().FindCell("beta", kFindPlain);
  CCell* gamma = P().FindCell("gamma", kFindPlain);
  beta->Children().Add(gamma);
  gamma->Parents().Add(beta);
  const size_t mark = H().Prompts().Calls().size();
  std::vector<std::vector<std::string>> rows;
  // No to the first question, then Delete again: only the checked cells are asked about.
  H().Prompts().AnswerMessageBox(platform::IDNO);
  H().Prompts().AnswerMessageBox(platform::IDYES);
  H().Prompts().AnswerMessageBox(platform::IDYES);
  ASSERT_EQ(RunWith("DeleteCell", {}, [&](CDialog& d) {
              auto* list = static_cast<CDeleteCellDlg&>(d).List();
              for (int i = 0; i < list->topLevelItemCount(); ++i) rows.push_back({list->CellText(i, 0), list->CellText(i, 1)});
              d.PressButton(platform::IDOK);  // nothing checked
              for (int i = 0; i < list->topLevelItemCount(); ++i)
                list->SetChecked(i, list->CellText(i, 0) == "alpha" || list->CellText(i, 0) == "gamma");
              d.PressButton(platform::IDOK);
              d.PressButton(platform::IDOK);
            }), 1);
  // The open "top" is not listed.
  for (const auto& r : rows) EXPECT_NE(r[0], "top");
  EXPECT_NE(std::find(rows.begin(), rows.end(), std::vector<std::string>{"gamma", "ref"}), rows.end());
  EXPECT_NE(std::find(rows.begin(), rows.end(), std::vector<std::string>{"alpha", ""}), rows.end());
  EXPECT_TRUE(Echoed("ERROR>  You must select at least one cell."));
  const auto boxes = BoxesSince(mark);
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].text, "Cells 'alpha', 'gamma' will be deleted completely.\n\nDo you want to delete?");
  EXPECT_EQ(boxes[1].text, boxes[0].text);
  EXPECT_EQ(boxes[2].text, "Cell 'gamma' is referenced by another cells.\n\nDo you want to remove?");
  EXPECT_EQ(P().FindCell("alpha", kFindAny), nullptr);
  EXPECT_NE(P().FindCell("beta", kFindPlain), nullptr);
  EXPECT_EQ(H().Prompts().PendingAnswers(), 0u);
}

}  // namespace
