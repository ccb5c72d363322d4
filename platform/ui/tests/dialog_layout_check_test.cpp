/*
 * Tests the layout checker on a plain window with one planted fault of each kind, then mends the
 * faults and expects silence. A second test runs a small dialog through DoModal to see that the
 * dialog base itself avoids two of those faults, over-tall combo boxes and stray ampersands.
 */
#include "platform/ui/testing/dialog_layout_check.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/ui/app_start.h"
#include "platform/ui/dialog.h"

using platform::ui::testing::DialogLayoutProblems;

namespace {

// Finds the one problem line that mentions `what`.
int Mentions(const std::vector<std::string>& problems, const std::string& what) {
  int n = 0;
  // The comparison adds 0 or 1, so this counts matching lines, and a line that holds `what` twice
  // still counts once.
  for (const std::string& p : problems) n += p.find(what) != std::string::npos;
  return n;
}

TEST(DialogLayoutCheck, FindsOverlapsCutTextAmpersandsAndTallComboBoxes) {
  platform::ui::TestApplication();
  QWidget window;
  window.resize(400, 300);
  auto* group = new QGroupBox("Frame", &window);
  group->setGeometry(10, 10, 200, 120);
  auto* inside = new QPushButton("In", &window);  // framed by the group: fine
  inside->setGeometry(20, 40, inside->sizeHint().width(), inside->sizeHint().height());
  auto* tall = new QComboBox(&window);
  tall->addItem("cell");
  // The box spans y 10 to 160 and so covers the edit placed at y 60: one wrong height yields two
  // problems, the overlap and the excess over the size hint.
  tall->setGeometry(220, 10, 120, 150);
  auto* under = new QLineEdit(&window);  // hidden under the tall box
  under->setGeometry(220, 60, 120, under->sizeHint().height());
  auto* cut = new QLabel("chopping polygons whose number of points is larger", &window);
  cut->setGeometry(10, 200, 60, cut->sizeHint().height());
  auto* amp = new QLabel("&Project", &window);
  // The 20 spare pixels keep this label from also being reported as cut, leaving the ampersand as
  // its one fault.
  amp->setGeometry(10, 240, amp->sizeHint().width() + 20, amp->sizeHint().height());
  window.show();
  const std::vector<std::string> problems = DialogLayoutProblems(&window);
  EXPECT_EQ(Mentions(problems, "overlaps"), 1);
  EXPECT_EQ(Mentions(problems, "taller than its size hint"), 1);
  EXPECT_EQ(Mentions(problems, "its text is cut"), 1);
  EXPECT_EQ(Mentions(problems, "literal \"&\""), 1);
  // The total catches extra reports that the four searches would miss, such as one for the button
  // inside the group.
  EXPECT_EQ(problems.size(), 4u) << ::testing::PrintToString(problems);
  // Mended: the check passes.
  tall->resize(120, tall->sizeHint().height());
  cut->resize(cut->sizeHint());
  amp->setBuddy(under);
  EXPECT_TRUE(DialogLayoutProblems(&window).empty()) << ::testing::PrintToString(DialogLayoutProblems(&window));
}

// The dialog base gives template combo boxes their closed height and labels their buddies.
class TemplateDlg : public platform::ui::CDialog {
 protected:
  bool Build() override {
    SetDialogSize(200, 100);
    AddStatic(1, "&Cell", {5, 5, 30, 10});
    // The height of 80 is that of the dropped list; the closed box must end up at its size hint.
    AddComboBox(2, {40, 5, 100, 80}, false);
    AddStatic(3, "Rule && more", {5, 30, 60, 10});
    AddStatic(4, "&Orphan", {5, 45, 60, 10});
    return true;
  }
};

TEST(DialogLayoutCheck, TemplateComboBoxesTakeTheirClosedHeightAndMnemonicsTheirControl) {
  platform::ui::TestApplication();
  TemplateDlg dlg;
  // The hook ends nothing, so DoModal returns by itself once the checks have run.
  platform::ui::CDialog::ScopedModalHook hook([](platform::ui::CDialog& d) {
    EXPECT_EQ(d.Item(2)->height(), d.Item(2)->sizeHint().height());
    EXPECT_EQ(static_cast<QLabel*>(d.Item(1))->buddy(), d.Item(2));
    EXPECT_EQ(d.ItemText(3), "Rule & more");
    EXPECT_EQ(static_cast<QLabel*>(d.Item(3))->buddy(), nullptr);
    EXPECT_EQ(d.ItemText(4), "Orphan");
  });
  dlg.DoModal();
}

}  // namespace
