// The Find window in the real frame on a copy of SUITE_BUILD_DIR's demo project: the name test, the
// label and instance walks with their wrap-around and messages, Show All as one undo step, the position
// rules, and the net search through a shape source double drawn into the picture and erased by Close.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <algorithm>
#include <string>
#include <vector>

#include "editor/commands/command.h"
#include "editor/database/cell.h"
#include "editor/dialogs/find/find_dlg.h"
#include "editor/dialogs/find/find_match.h"
#include "editor/dialogs/tests/dialog_fixture.h"
#include "editor/document/cell_doc.h"
#include "editor/frame/app/main_frame.h"
#include "editor/frame/settings/editor_settings.h"
#include "editor/frame/view/cell_view.h"
#include "platform/base/install.h"
#include "platform/base/profile.h"
#include "platform/base/prompts.h"
#include "platform/ui/testing/dialog_layout_check.h"

namespace {

TEST(FindMatchTest, NamesUnderTheThreeOptions) {
  struct Case {
    const char* name;
    const char* pattern;
    int whole, match_case, regular;
    bool match;
  };
  const Case cases[] = {
      // wildcards: one star, one character, case folded unless asked, a star that must give back
      {"anything", "*", 0, 0, 1, true},
      {"abc", "a?c", 0, 0, 1, true},
      {"aXc", "a?c", 0, 0, 1, true},
      {"ac", "a?c", 0, 0, 1, false},
      {"abc", "AB*", 0, 0, 1, true},
      {"abc", "AB*", 0, 1, 1, false},
      {"aaab", "*aab", 0, 0, 1, true},
      {"aaab", "*ab", 0, 0, 1, true},
      {"aaab", "*aac", 0, 0, 1, false},
      {"VDD1", "VDD", 1, 0, 1, false},  // whole word has no effect on wildcards
      {"VDD1", "VDD*", 1, 0, 1, true},
      // empty patterns: only the empty name under wildcards, every name as a part of it
      {"VDD", "", 0, 0, 1, false},
      {"", "", 0, 0, 1, true},
      {"", "**", 0, 0, 1, true},
      {"VDD", "", 0, 0, 0, true},
      {"VDD", "", 1, 0, 0, false},
      // whole word, and a part of the name
      {"VDD", "vdd", 1, 0, 0, true},
      {"VDD", "vdd", 1, 1, 0, false},
      {"VDD1", "vdd", 1, 0, 0, false},
      {"xVDDy", "vdd", 0, 0, 0, true},
      {"xVDDy", "vdd", 0, 1, 0, false},
      {"a*c", "*", 0, 0, 0, true},  // no wildcards when off
      {"abc", "*", 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    FindOptions o;
    o.match_whole = c.whole;
    o.match_case = c.match_case;
    o.regular = c.regular;
    EXPECT_EQ(MatchFindText(c.name, c.pattern, o), c.match)
        << "'" << c.name << "' / '" << c.pattern << "' whole " << c.whole << " case " << c.match_case << " regular "
        << c.regular;
  }
}

// The nets and devices a test hands the dialog; each read is recorded.
class ShapeSourceDouble : public CShapeFileSource {
 public:
  std::unique_ptr<NetList> ReadNetShapes(const CNameTest* test, const std::string& folder,
                                         const std::string& pattern) override {
    return Pick(nets, test, folder, pattern, "No net found.");
  }
  std::unique_ptr<NetList> ReadDeviceShapes(const CNameTest* test, const std::string& folder,
                                            const std::string& pattern) override {
    return Pick(devices, test, folder, pattern, "No device found.");
  }
  NetList nets, devices;
  std::vector<std::string> reads;

 private:
  std::unique_ptr<NetList> Pick(const NetList& all, const CNameTest* test, const std::string& folder,
                                const std::string& pattern, const char* none) {
    reads.push_back(folder + " " + pattern);
    if (!test || folder.empty() || pattern.empty()) return nullptr;
    auto out = std::make_unique<NetList>();
    for (const NetRecord& r : all)
      if (test->MatchText(r.Name(), pattern)) out->push_back(r);
    if (out->empty()) {
      platform::ShowMessageBox(none);
      return nullptr;
    }
    return out;
  }
};

NetRecord Net(const char* name, const Rect& r) {
  NetRecord n;
  n.name = name;
  n.polygons.push_back({{r.left, r.bottom}, {r.right, r.bottom}, {r.right, r.top}, {r.left, r.top}, {r.left, r.bottom}});
  n.UpdateBox();
  return n;
}

class FindDialogTest : public DialogFixture {
 protected:
  void SetUp() override {
    DialogFixture::SetUp();
    H().Frame().EditorSettings().SetDisableJournaling(0);
    previous_source_ = CFindDlg::SetShapeSource(&shapes_);
  }
  void TearDown() override {
    CFindDlg::SetShapeSource(previous_source_);
    DialogFixture::TearDown();
  }
  CCellDoc* Doc() { return H().View().Document(); }
  CCell* Cell() { return Doc()->GetEditCell(); }
  CFindDlg* Find() { return CFindDlg::Existing(Doc()); }
  int AddLabel(const std::string& text, int x_um, int y_um) {
    EXPECT_EQ(H().Run("Label", {text, "metal1", std::to_string(x_um) + "," + std::to_string(y_um)}, false), 1);
    return Cell()->GetObjectSlots() - 1;
  }
  std::vector<int> Selected() {
    std::vector<int> ids;
    for (const CObj* o : std::as_const(*Cell()).Selection()) ids.push_back(o->GetId());
    std::sort(ids.begin(), ids.end());
    return ids;
  }
  std::vector<std::string> Messages(size_t mark) {
    std::vector<std::string> texts;
    for (const platform::PromptCall& c : BoxesSince(mark)) texts.push_back(c.text);
    return texts;
  }
  std::vector<std::string> JournalLines() { return JournalCommands(ReadFileBytes(TempPath("demo/top._00/Journaling.pro"))); }
  std::vector<std::string> EchoesStarting(const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& e : H().Echoes())
      if (e.rfind(prefix, 0) == 0) out.push_back(e);
    return out;
  }
  Point ViewCentre() {
    const Rect a = H().View().VisibleWorldRect();
    return {int32_t((int64_t(a.left) + a.right) / 2), int32_t((int64_t(a.bottom) + a.top) / 2)};
  }
  ShapeSourceDouble shapes_;
  CShapeFileSource* previous_source_ = nullptr;
};

TEST_F(FindDialogTest, FindLabelAllSelectsEveryMatchAsOneUndoStepAndCentresTheView) {
  const int a = AddLabel("VDD1", -40, -30), b = AddLabel("vdd_core", 60, 10), c = AddLabel("GND", 0, 0);
  const int d = AddLabel("VDD2", 20, 50);
  (void)c;
  H().DeselectAll();
  ASSERT_TRUE(H().Select({2}));
  H().ClearRecords();
  const size_t mark = H().Prompts().Calls().size();

  ASSERT_EQ(H().Run("findlabel", {"VDD*", "all"}), 1);
  ASSERT_NE(Find(), nullptr);
  EXPECT_TRUE(Find()->IsWindowOpen());
  EXPECT_EQ(Selected(), (std::vector<int>{a, b, d}));
  // The lines the window ran, as the interpreter saw them.
  EXPECT_EQ(H().Commands(), (std::vector<std::string>{"findlabel VDD* all", "DeselectAll FALSE", "SelectID " + std::to_string(a),
                                                      "SelectID " + std::to_string(b), "SelectID " + std::to_string(d)}));
  // Their journal lines inside one bracket, and the count reported once.
  const std::vector<std::string> journal = JournalLines();
  ASSERT_GE(journal.size(), 6u) << ReadFileBytes(TempPath("demo/top._00/Journaling.pro"));
  const std::vector<std::string> tail(journal.end() - 6, journal.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"startnewundo", "deselectall FALSE", "selectid " + std::to_string(a),
                                            "selectid " + std::to_string(b), "selectid " + std::to_string(d), "stopnewundo"}));
  EXPECT_EQ(EchoesStarting("Select>"), (std::vector<std::string>{"Select>  3 objects selected."}));
  EXPECT_TRUE(Messages(mark).empty());
  // The view's middle is the middle of the three labels' union.
  Rect box = kEmptyBox;
  for (int id : {a, b, d}) RectExpand(box, Cell()->GetObjectAt(id)->GetBox());
  const Point centre = ViewCentre();
  EXPECT_NEAR(centre.x, (int64_t(box.left) + box.right) / 2, 2);
  EXPECT_NEAR(centre.y, (int64_t(box.bottom) + box.top) / 2, 2);
  // One Undo gives back the selection before the find.
  ASSERT_EQ(H().Run("Undo", {}, false), 1);
  EXPECT_EQ(Selected(), (std::vector<int>{2}));
}

TEST_F(FindDialogTest, FindNextWalksTheMatchesAndWrapsWithItsMessage) {
  const int a = AddLabel("VDD1", -40, -30), b = AddLabel("VDD2", 60, 10), c = AddLabel("GND", 0, 0);
  size_t mark = H().Prompts().Calls().size();
  ASSERT_EQ(H().Run("findlabel", {"VDD*"}), 1);
  EXPECT_EQ(Selected(), (std::vector<int>{a}));
  EXPECT_EQ(Find()->Position(), a);
  EXPECT_EQ(EchoesStarting("Find>").back(), "Find>  The label 'VDD1' is found.");
  // The label's origin is the view's middle.
  EXPECT_NEAR(ViewCentre().x, -40000, 2);
  EXPECT_NEAR(ViewCentre().y, -30000, 2);
  Find()->OnFindNext();
  EXPECT_EQ(Selected(), (std::vector<int>{b}));
  EXPECT_TRUE(Messages(mark).empty());
  Find()->OnFindNext();
  EXPECT_EQ(Selected(), (std::vector<int>{a}));
  EXPECT_EQ(Messages(mark), (std::vector<std::string>{"End of found labels passed."}));
  // Backwards from the first: the last match, with the same message.
  mark = H().Prompts().Calls().size();
  Find()->OnFindPrev();
  EXPECT_EQ(Selected(), (std::vector<int>{b}));
  EXPECT_EQ(Messages(mark), (std::vector<std::string>{"End of found labels passed."}));

  // A single match is shown again with the message; nothing matching says so and keeps no position.
  mark = H().Prompts().Calls().size();
  ASSERT_EQ(H().Run("findlabel", {"GND"}), 1);
  EXPECT_EQ(Selected(), (std::vector<int>{c}));
  Find()->OnFindNext();
  EXPECT_EQ(Selected(), (std::vector<int>{c}));
  EXPECT_EQ(Messages(mark), (std::vector<std::string>{"End of found labels passed."}));
  mark = H().Prompts().Calls().size();
  ASSERT_EQ(H().Run("findlabel", {"nothing*"}), 1);
  EXPECT_EQ(Messages(mark), (std::vector<std::string>{"No label found."}));
  EXPECT_EQ(Find()->Position(), -1);
  // The demo's instances place "row" and "via": the instance kind by its placed cell.
  mark = H().Prompts().Calls().size();
  ASSERT_EQ(H().Run("findinstance", {"ro?"}), 1);
  ASSERT_EQ(Selected().size(), 1u);
  EXPECT_EQ(Cell()->GetObjectAt(Selected()[0])->GetKind(), kKindInstance);
  EXPECT_TRUE(Messages(mark).empty());
}

TEST_F(FindDialogTest, ALabelTextWithBlanksTypedInQuotesIsOneArgumentAndJournalsBackWhole) {
  const int a = AddLabel("clock in", 10, 10);
  AddLabel("clock", -20, 0);
  AddLabel("in", 20, 0);
  H().ClearRecords();
  H().Type("findlabel \"clock in\"");
  H().Frame().CommandWindow().EnterLine();
  H().Paint();
  EXPECT_EQ(Selected(), (std::vector<int>{a}));
  EXPECT_EQ(EchoesStarting("Find>").back(), "Find>  The label 'clock in' is found.");
  // The echo keeps the quotes, and the label's journal line quotes its text: both parse back into the
  // one argument.
  const std::vector<std::string> echoes = EchoesStarting("Command>  findlabel");
  ASSERT_EQ(echoes.size(), 1u);
  EXPECT_EQ(echoes[0], "Command>  findlabel \"clock in\"");
  std::string label;
  for (const std::string& j : JournalLines())
    if (j.rfind("label \"clock", 0) == 0) label = j;
  for (const std::string& line : {echoes[0].substr(10), label}) {
    CCommand back;
    ASSERT_TRUE(back.ParseLine(line)) << line;
    ASSERT_FALSE(back.Args().empty()) << line;
    EXPECT_EQ(back.Args()[0], "clock in") << line;
  }
}

TEST_F(FindDialogTest, PositionRulesOfTextOptionsAndKind) {
  const int a = AddLabel("VDD1", -40, -30), b = AddLabel("VDD2", 60, 10);
  ASSERT_EQ(H().Run("findlabel", {"VDD*"}), 1);
  Find()->OnFindNext();
  ASSERT_EQ(Find()->Position(), b);
  // A typed text starts over.
  Type(*Find(), CFindDlg::kText, "VDD?");
  EXPECT_EQ(Find()->Position(), -1);
  Find()->OnFindNext();
  EXPECT_EQ(Find()->Position(), a);
  // Each option click starts over; "Regular expression" also switches whole word (off under it).
  EXPECT_FALSE(Find()->Item(CFindDlg::kWhole)->isEnabled());
  for (int id : {int(CFindDlg::kRegular), int(CFindDlg::kCase), int(CFindDlg::kWhole)}) {
    Type(*Find(), CFindDlg::kText, id == CFindDlg::kRegular ? "VDD*" : "VDD");
    Find()->OnFindNext();
    ASSERT_NE(Find()->Position(), -1) << id;
    Find()->PressButton(id);
    EXPECT_EQ(Find()->Position(), -1) << id;
  }
  EXPECT_FALSE(Find()->Options().regular);
  EXPECT_TRUE(Find()->Item(CFindDlg::kWhole)->isEnabled());
  Find()->PressButton(CFindDlg::kRegular);
  EXPECT_FALSE(Find()->Item(CFindDlg::kWhole)->isEnabled());
  EXPECT_EQ(Find()->Options().match_whole, 1);  // kept, without effect
  // Another kind restarts at the top, and its texts follow.
  Type(*Find(), CFindDlg::kText, "*");
  Find()->OnFindNext();
  ASSERT_NE(Find()->Position(), -1);
  Find()->PressButton(CFindDlg::kInstance);
  EXPECT_EQ(Find()->ItemText(CFindDlg::kScroll), "&Scroll to found instance");
  Find()->OnFindNext();
  EXPECT_EQ(Find()->Position(), 0);  // the demo's first object is an instance
  Find()->PressButton(CFindDlg::kNet);
  EXPECT_FALSE(Find()->Item(CFindDlg::kShowAll)->isEnabled());
  // Enter anywhere is Find Next.
  Find()->PressButton(CFindDlg::kLabel);
  Type(*Find(), CFindDlg::kText, "VDD2");
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(Find()->Item(CFindDlg::kText), &enter);
  EXPECT_EQ(Find()->Position(), b);
  EXPECT_TRUE(Find()->IsWindowOpen());
}

TEST_F(FindDialogTest, CloseWritesTheOptionsAndTheWindowGoesWithItsDocument) {
  ASSERT_EQ(H().Run("find"), 1);
  ASSERT_NE(Find(), nullptr);
  platform::ui::testing::ExpectSoundLayout(Find(), "Find");
  Find()->PressButton(CFindDlg::kCase);
  Find()->PressButton(CFindDlg::kScroll);
  Type(*Find(), CFindDlg::kText, "kept");
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(Find(), &esc);
  EXPECT_FALSE(Find()->IsWindowOpen());
  const platform::CProfile profile(platform::ProfileRoot::kCurrentUser, platform::kEditorProfileKey);
  EXPECT_EQ(profile.GetInt("FindCell", "MatchCase", -1), 1);
  EXPECT_EQ(profile.GetInt("FindCell", "ScrollTo", -1), 0);
  EXPECT_EQ(profile.GetInt("FindCell", "Regular", -1), 1);
  EXPECT_EQ(profile.GetInt("FindCell", "MatchWhole", -1), 0);
  EXPECT_NE(profile.GetInt("FindCell", "XPos", -99999), -99999);
  // Opened again, the options come back; the text and kind stayed in the object.
  ASSERT_EQ(H().Run("find"), 1);
  EXPECT_TRUE(Find()->IsWindowOpen());
  EXPECT_EQ(Find()->Options().match_case, 1);
  EXPECT_EQ(Find()->SearchText(), "kept");
  const CCellDoc* doc = Doc();
  ASSERT_EQ(H().Frame().RunWord("CloseCell", {}, false), 1);
  H().Paint();
  EXPECT_EQ(CFindDlg::Existing(doc), nullptr);
}

TEST_F(FindDialogTest, FindNetDrawsTheNetsShapesAndCloseErasesThem) {
  platform::CProfile(platform::ProfileRoot::kCurrentUser, platform::kEditorProfileKey).WriteInt("FindCell", "ScrollTo", 0);
  const Rect shown = H().View().VisibleWorldRect();
  const int32_t cx = int32_t((int64_t(shown.left) + shown.right) / 2), cy = int32_t((int64_t(shown.bottom) + shown.top) / 2);
  const int32_t w = (shown.right - shown.left) / 10;
  shapes_.nets = {Net("N1", {cx - w, cy - w, cx + w, cy + w}), Net("N10", {cx - 2 * w, cy, cx, cy + w}), Net("VDD", {cx, cy, cx + w, cy + w})};
  H().Paint();
  const QImage before = H().BackBuffer();

  const size_t mark = H().Prompts().Calls().size();
  ASSERT_EQ(H().Run("findnet", {"N1"}), 1);
  H().Paint();
  ASSERT_NE(Find()->GetFoundItem(), nullptr);
  EXPECT_EQ(Find()->GetFoundItem()->Name(), "N1");
  EXPECT_EQ(shapes_.reads, (std::vector<std::string>{Cell()->GetFolderPath() + " N1"}));
  EXPECT_EQ(EchoesStarting("Find>").back(), "Find>  The net 'N1' is found.");
  EXPECT_NE(H().BackBuffer(), before);
  EXPECT_TRUE(Messages(mark).empty());
  // The only match again: the same net, the wrap message, and no second read.
  Find()->OnFindNext();
  EXPECT_EQ(Find()->GetFoundItem()->Name(), "N1");
  EXPECT_EQ(Messages(mark), (std::vector<std::string>{"End of found nets passed."}));
  EXPECT_EQ(shapes_.reads.size(), 1u);

  Find()->PressButton(CFindDlg::kClose);
  H().Paint();
  EXPECT_EQ(Find()->GetFoundItem(), nullptr);
  EXPECT_EQ(H().BackBuffer(), before);

  // A pattern reads the file again and walks every net it keeps; nothing matching keeps no position.
  ASSERT_EQ(H().Run("findnet", {"N*"}), 1);
  EXPECT_EQ(Find()->GetFoundItem()->Name(), "N1");
  Find()->OnFindNext();
  EXPECT_EQ(Find()->GetFoundItem()->Name(), "N10");
  ASSERT_EQ(H().Run("finddevice", {"M1"}), 1);
  EXPECT_EQ(Find()->GetFoundItem(), nullptr);
  EXPECT_EQ(Find()->Position(), -1);
  EXPECT_EQ(Messages(mark).back(), "No device found.");
}

}  // namespace
