// The cell window's command table in the frame: the rules over selection fixtures and tool modes, each
// row's echo and the command it runs, Set Reference Point from the context menu's point, the setting
// toggles, the context menus, view levels and edit in place, and the menu bar's listing.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <filesystem>
#include <set>
#include <sstream>

#include "editor/commands/command.h"
#include "editor/commands/command_interpreter.h"
#include "editor/database/cell.h"
#include "editor/database/instance.h"
#include "editor/database/obj.h"
#include "editor/database/project.h"
#include "editor/document/cell_doc.h"
#include "editor/frame/app/cell_frame.h"
#include "editor/frame/app/kelvor_app.h"
#include "editor/frame/app/main_frame.h"
#include "editor/frame/app/view_menus.h"
#include "editor/frame/dialogs/set_level_dlg.h"
#include "editor/frame/view/context_menus.h"
#include "editor/frame/view/ruler_list.h"
#include "editor/frame/view/view_commands.h"
#include "editor/frame/view/view_frame.h"
#include "geometry/geo_text.h"
#include "platform/base/text.h"
#include "platform/ui/dialog.h"
#include <QListWidget>
#include "platform/base/atomic_write.h"
#include "platform/base/files.h"
#include "platform/base/paths.h"
#include "platform/base/process.h"
#include "platform/base/scripted_prompts.h"
#include "platform/base/testing/test_fixture.h"
#include "platform/ui/app_start.h"
#include "platform/ui/toolbar_set.h"

namespace {

// Checks the command rules and context menu tables as plain functions over hand-filled states,
// then drives a real main frame on a temporary copy of the demo project. The fixture installs a
// view frame that hands the view's callbacks back to the main frame, so mouse events on a view end
// in the same menus and command words as in the program. Tests that check what a menu row sends
// open their cell first and then swap the interpreter's handlers for a recorder; the others let
// the commands run and look at the view, document and messages. The last test runs the demo
// renderer as a process of its own and reads the listing it writes.
constexpr int kR = kKindBox, kP = kKindBoundary, kPa = kKindPath, kL = kKindText, kI = kKindInstance,
              kC = kKindCircle, kE = kKindEllipse;

// Builds the state the rules read, as if the listed kinds had been picked in that order. The first
// entry alone sets first_kind: {kPa, kR} gives a path first, two selected and one count in each of
// two slots. Tool mode 10 is the select tool, under which Deselect All needs a selection.
CViewCommandState Selection(std::vector<int> kinds, int tool_mode = 10) {
  CViewCommandState s;
  s.has_view = s.has_edit_cell = s.project_open = true;
  s.tool_mode = tool_mode;
  for (int k : kinds) {
    if (s.selected == 0) s.first_kind = k;
    ++s.selected;
    // Each kind is a single bit, and its slot in kind_count is the bit's position: a kind of value
    // 4 adds to slot 2. A value matching none of the seven bits would raise selected and no slot.
    for (int i = 0; i < 7; ++i)
      if (k == (1 << i)) ++s.kind_count[i];
  }
  return s;
}

// An id that is missing from the table is recorded as a failure before false is returned;
// otherwise a mistyped id in a disabled list would pass as a command that is off.
bool Enabled(int id, const CViewCommandState& s) {
  const ViewCommandRow* row = FindViewCommand(id);
  EXPECT_NE(row, nullptr) << id;
  return row && IsViewCommandEnabled(*row, s);
}
// Here an id that is not in the table simply reads as unmarked.
bool Checked(int id, const CViewCommandState& s) {
  const ViewCommandRow* row = FindViewCommand(id);
  return row && IsViewCommandChecked(*row, s);
}

TEST(ViewCommandRules, SelectionFixturesAndToolModes) {
  struct Case {
    const char* what;
    CViewCommandState state;
    std::vector<int> enabled, disabled;
  };
  // Two circles alone allow 1282; the added rectangle takes it away while Merge stays, so the rule
  // looks at every selected kind and not just the first.
  CViewCommandState circles_rect = Selection({kC, kC, kR});
  CViewCommandState busy = Selection({kR}, 12);
  // The rectangle stays selected, so the commands expected off in this case are off because of the
  // running gesture and not for want of a selection.
  busy.tool_idle = false;
  busy.tracking = true;
  const Case cases[] = {
      // Nothing selected: the selection's commands are off, Layer Operation is on; Deselect All is off
      // only with the select tool.
      {"nothing", Selection({}), {1331, 57642, 32865, 57636, 1173}, {57634, 57635, 32859, 32863, 32879, 32912, 32861}},
      {"nothing, rectangle tool", Selection({}, 2), {32861}, {57634, 1173}},
      {"two rectangles", Selection({kR, kR}), {32912, 32914, 32913, 1164, 32870, 1183}, {1331, 32904, 32929}},
      {"rectangle and path", Selection({kR, kPa}), {32870, 1236}, {32912, 1183, 32915}},
      {"circles", Selection({kC, kC}), {1282, 32912}, {1236, 32921}},
      {"circles and a rectangle", circles_rect, {32912}, {1282}},
      {"one path first", Selection({kPa, kR}), {32922, 32867, 1311}, {32915}},
      {"one instance", Selection({kI}), {32929, 32928, 1169, 1299, 32833}, {32921, 1291, 32916}},
      {"one label", Selection({kL}), {32869, 32921}, {32916, 1310, 1291}},
      {"one ellipse", Selection({kE}), {32904, 32916}, {32921, 1291}},
      {"a gesture running", busy, {32863}, {57634, 57637, 57642, 1173, 57643}},
  };
  // Each message carries the case's name and the command id, because one loop checks them all and
  // the line number alone would not tell which pair failed.
  for (const Case& c : cases) {
    for (int id : c.enabled) EXPECT_TRUE(Enabled(id, c.state)) << c.what << ": " << id;
    for (int id : c.disabled) EXPECT_FALSE(Enabled(id, c.state)) << c.what << ": " << id;
  }
  // Without a window every command is off.
  CViewCommandState none;
  EXPECT_FALSE(Enabled(32873, none));
}

// One state is changed step by step, and later checks rely on what earlier steps left in it;
// moving a block means setting up its fields again.
TEST(ViewCommandRules, MarksLevelsRulersAndModes) {
  CViewCommandState s = Selection({}, 2);
  EXPECT_TRUE(Checked(32890, s));
  EXPECT_FALSE(Checked(32962, s));
  s.tool_mode = 13;
  EXPECT_TRUE(Checked(32863, s));
  s.snap_mode = 0;
  s.gravity_mode = 0;
  EXPECT_TRUE(Checked(32884, s));
  EXPECT_TRUE(Checked(32900, s));
  // Both modes change together, and the old mark must go as the new one appears: 32884 belongs to
  // snap mode 0 and 32889 to snap mode 3.
  s.snap_mode = 3;
  s.gravity_mode = 4;
  EXPECT_TRUE(Checked(32889, s));
  EXPECT_FALSE(Checked(32884, s));
  EXPECT_TRUE(Checked(1306, s));
  // Rulers: the three flags' items need a ruler.
  for (int id : {1137, 1138, 1139, 1284, 1285}) EXPECT_FALSE(Enabled(id, s)) << id;
  s.rulers = 1;
  // Having a ruler enables all five items, but a mark follows its own flag: 1139 is marked by
  // show_rulers while 1284 stays unmarked.
  s.show_rulers = true;
  for (int id : {1137, 1138, 1139, 1284, 1285}) EXPECT_TRUE(Enabled(id, s)) << id;
  EXPECT_TRUE(Checked(1139, s));
  EXPECT_FALSE(Checked(1284, s));
  // Levels: deeper while below the hierarchy's depth, shallower while above 0 or in all detail.
  s.top_level = 2;
  // Level 0 of a hierarchy two deep: there is room to go deeper and none to go up, so the two
  // pairs of items must be in opposite states.
  s.view_level = 0;
  EXPECT_TRUE(Enabled(32924, s) && Enabled(32925, s));
  EXPECT_FALSE(Enabled(32926, s) || Enabled(32927, s));
  s.all_detail = true;
  // The other end of the range, level 2 of 2 with all detail set, turns both pairs round.
  s.view_level = 2;
  EXPECT_FALSE(Enabled(32924, s) || Enabled(32925, s));
  EXPECT_TRUE(Enabled(32926, s) && Enabled(32927, s));
  for (int id : {32930, 32931, 32932}) EXPECT_FALSE(Enabled(id, s));
  s.edit_depth = 1;
  // One level down in place the edit cell is no longer the top cell: the three items that lead
  // back up come on, and Save Cell As goes off.
  s.edit_is_top = false;
  for (int id : {32930, 32931, 32932}) EXPECT_TRUE(Enabled(id, s));
  EXPECT_FALSE(Enabled(32832, s));  // Save Cell As only at the top
  // View Only Edit Level is marked while the other levels are dimmed.
  EXPECT_FALSE(Checked(32883, s));
  s.view_edit_mode = 2;
  EXPECT_TRUE(Checked(32883, s));
}

// The menu is chosen from the number of objects and the union of their kinds. The count has to be
// passed separately, since one label and two labels give the same union. Boxes, boundaries and
// ellipses together still count as polygons; a box with a path falls to the mixed menu.
TEST(ContextMenus, TheSelectionsClassPicksTheMenu) {
  const struct {
    int selected, kinds, menu;
  } cases[] = {{0, 0, kMenuNoObject},
               {1, kR, kMenuOnePolygon},
               {1, kC, kMenuOnePolygon},
               {1, kE, kMenuOnePolygon},
               {3, kR | kP | kE, kMenuManyPolygons},
               {1, kPa, kMenuOnePath},
               {2, kPa, kMenuManyPaths},
               {1, kI, kMenuOneInstance},
               {4, kI, kMenuManyInstances},
               {1, kL, kMenuOneText},
               {2, kL, kMenuManyTexts},
               {2, kR | kPa, kMenuManyObjects},
               {2, kI | kL, kMenuManyObjects}};
  for (const auto& c : cases) EXPECT_EQ(ContextMenuForKinds(c.selected, c.kinds), c.menu) << c.selected << " " << c.kinds;
  ASSERT_EQ(ContextMenus().size(), 10u);
  EXPECT_STREQ(FindContextMenu(kMenuManyTexts)->name, "Many Texts");
  EXPECT_STREQ(FindContextMenu(kMenuOnePolygon)->popup, "Polygon");
}

// Checks membership by command id, so that rows can be added or reordered freely, except for the
// shared ending and the empty selection's menu, which are compared exactly.
TEST(ContextMenus, EachMenuHoldsTheRowsItsClassAdmits) {
  const auto has = [](int menu, int id) {
    const std::vector<int>& items = ContextMenuItems(menu);
    return std::find(items.begin(), items.end(), id) != items.end();
  };
  // Merge needs two shapes; Convert To Polygon a circle or ellipse; Edit Down one instance.
  EXPECT_FALSE(has(kMenuOnePolygon, 32912));
  EXPECT_TRUE(has(kMenuManyPolygons, 32912));
  EXPECT_TRUE(has(kMenuOnePolygon, 1282));
  EXPECT_FALSE(has(kMenuOnePath, 1282));
  EXPECT_TRUE(has(kMenuOneInstance, 32929));
  EXPECT_FALSE(has(kMenuManyInstances, 32929));
  EXPECT_TRUE(has(kMenuManyPaths, 32915));
  EXPECT_FALSE(has(kMenuOneText, 32916));
  // Every object menu ends with the point, the zoom and the deselection.
  for (const ContextMenuDef& m : ContextMenus()) {
    if (m.id == kMenuNoObject) continue;
    const std::vector<int>& items = ContextMenuItems(m.id);
    // Must stop the test when it fails, because the next line steps back three items from the end
    // and a shorter list has no such position.
    ASSERT_GE(items.size(), 3u) << m.name;
    EXPECT_EQ(std::vector<int>(items.end() - 3, items.end()), (std::vector<int>{1173, 32879, 32861})) << m.name;
  }
  EXPECT_EQ(ContextMenuItems(kMenuNoObject), (std::vector<int>{57642, 1308, 57637, 32857, 1331, 0, 1173, 0, 32930, 32931}));
}

// What the editor's tools give the view of the frame: its commands, status pane and context menus.
class FrameOfTheView : public CViewFrame {
 public:
  // The frame is borrowed, not owned; the fixture takes this object out of use before the
  // application that made the frame is destroyed.
  explicit FrameOfTheView(CMainFrame* frame) : frame_(frame) {}
  // Prompts land in pane 2, the pane the edit in place test reads the cross-hair point from.
  void SetStatusPrompt(const std::string& text) override { frame_->SetStatusPane(2, text); }
  // The echo flag is passed on unchanged, so a command the view sends quietly stays quiet in the
  // message window.
  int RunCommand(const std::string& word, const std::vector<std::string>& args, bool echo) override {
    return frame_->RunWord(word, args, echo);
  }
  void ShowContextMenu(CCellView* view, int id, int x, int y) override {
    frame_->ViewMenus().ShowContextMenu(view, id, x, y);
  }

 private:
  CMainFrame* frame_;
};

class ViewMenusTest : public platform::testing::TempDirTest {
 protected:
  // The order matters: the temporary directory comes first because the project is copied into it,
  // and the Qt application and the scripted prompts exist before the main frame starts and can
  // create widgets or ask questions.
  void SetUp() override {
    TempDirTest::SetUp();
    platform::ui::TestApplication();
    prompts_ = std::make_unique<platform::ScriptedPrompts>();
    // The tests work on a copy, since commands and the ruler file written below would otherwise
    // change the demo project that other tests start from.
    std::filesystem::copy(std::string(SUITE_BUILD_DIR) + "/demo", TempPath("demo"),
                          std::filesystem::copy_options::recursive);
    app_ = std::make_unique<CKelvorApp>();
    StartupDecision d;
    d.project = TempPath("demo/demo.prj");
    frame_ = app_->Start(d);
    view_frame_ = std::make_unique<FrameOfTheView>(frame_);
    // The view frame is a global setting; the previous one is kept so that TearDown can put it
    // back for whatever test follows.
    previous_view_frame_ = SetViewFrame(view_frame_.get());
    ASSERT_NE(frame_->GetProject(), nullptr);
  }
  // Undoes SetUp from the outside in. The menu hook goes first because it holds references to
  // locals of a test that has already returned; the view frame is replaced while both it and the
  // main frame still exist; the temporary directory goes last, after the application that has its
  // project open.
  void TearDown() override {
    CViewMenus::SetContextMenuHook({});
    SetViewFrame(previous_view_frame_);
    app_.reset();
    prompts_.reset();
    TempDirTest::TearDown();
  }
  // Returns null when the cell cannot be opened. The view is given a size and painted once by
  // hand, so that it has a client area to convert mouse positions with; the 800 by 500 pixels are
  // what the reference point test bases its scale on.
  CCellView* Open(const char* cell) {
    if (frame_->RunWord("OpenCell", {cell}) != 1) return nullptr;
    CCellView* view = frame_->ActiveCellView();
    view->OnSize(0, 800, 500);
    view->Paint({0, 0, 800, 500});
    return view;
  }
  // Every command word reaches a recorder instead of its handler.
  void RecordCommands() {
    // From here on no command has its normal effect: OpenCell or SelectId would only be noted
    // down. A test therefore opens and selects what it needs before calling this.
    CCommandInterpreter& in = *frame_->GetInterpreter();
    for (int code : in.Codes())
      if (in.HasEntry(code))
        in.SetHandler(code, [this](CCommandInterpreter&, int, CCommand& c) {
          // Only the word is lower-cased; arguments keep their case, so Gravity with Intersection
          // is recorded as "gravity Intersection". Returning 1 tells the caller that the command
          // succeeded.
          std::string line = platform::ToLowerAscii(c.GetName());
          for (int i = 0; i < c.GetArgCount(); ++i) line += " " + c.GetArg(i);
          recorded_.push_back(line);
          return 1;
        });
  }
  // Walks a copy of the messages from the newest back to the first that starts as an echo,
  // skipping warnings and other output after it. The result is empty when nothing was echoed.
  std::string LastEcho() {
    for (auto m = frame_->LastMessages(); !m.empty(); m.pop_back())
      if (m.back().second.rfind("Command>  ", 0) == 0) return m.back().second;
    return std::string();
  }
  // Joins the messages without separators, for substring searches and for failure output.
  std::string Messages() {
    std::string all;
    for (const auto& m : frame_->LastMessages()) all += m.second;
    return all;
  }
  // The id of the edit cell's first instance of `cell`.
  int InstanceOf(CCellView* view, const std::string& cell) {
    // The list may hold null entries, and the kind is tested before the cast because only an
    // instance has a cell name. The first match wins; -1 means there is none.
    for (CObj* o : view->GetEditCell()->Objects())
      if (o && o->GetKind() == kKindInstance && static_cast<CInstance*>(o)->GetCellName() == cell) return o->GetId();
    return -1;
  }
  // Runs real commands without echo, so it must come before RecordCommands. A failed assertion
  // leaves this helper only; the calling test goes on with the failure recorded.
  void SelectOnly(CCellView* view, const std::string& cell) {
    frame_->RunWord("DeselectAll", {}, false);
    ASSERT_EQ(frame_->RunWord("SelectId", {std::to_string(InstanceOf(view, cell))}, false), 1);
  }

  std::unique_ptr<platform::ScriptedPrompts> prompts_;
  std::unique_ptr<CKelvorApp> app_;
  // Comes from the application's Start and is not deleted here; it must not be used once app_ has
  // been reset.
  CMainFrame* frame_ = nullptr;
  std::unique_ptr<FrameOfTheView> view_frame_;
  CViewFrame* previous_view_frame_ = nullptr;
  // Grows with each recorded command; tests clear it just before the step they look at.
  std::vector<std::string> recorded_;
};

TEST_F(ViewMenusTest, EachRowEchoesAndRunsItsWord) {
  ASSERT_NE(Open("top"), nullptr);
  // Comes after Open, which needs the real OpenCell handler.
  RecordCommands();
  const struct {
    int id;
    const char* echo;
    const char* command;
  } rows[] = {
      {1317, "Command>  Pan 0,0 5,5\r\n", "pan 0,0 5,5"},  // the fourth diagonal, its own command
      {1213, "Command>  Pan 0,0 5,-5\r\n", "pan 0,0 5,-5"},
      {32884, "Command>  SnapMode straight\r\n", "snapmode straight"},
      {32888, "Command>  SnapMode 2seg\r\n", "snapmode 2seg"},
      {1306, "Command>  Gravity Intersection\r\n", "gravity Intersection"},
      {1223, "Command>  Create Bitmap\r\n", "createbitmap"},
      {1272, "Command>  Alignobject\r\n", "alignobject"},
      {1312, "Command>  AutoWiring HV\r\n", "autowiring HV"},
      {32883, "Command>  ViewEdit On\r\n", "viewedit On"},
      {32924, "Command>  AllDetail\r\n", "alldetail"},
      {57606, "Command>  PrintSetup\r\n", "printsetup"},
  };
  for (const auto& r : rows) {
    recorded_.clear();
    ASSERT_NE(FindViewCommand(r.id), nullptr) << r.id;
    frame_->ViewMenus().RunRow(*FindViewCommand(r.id));
    // The messages are flushed before they are read, so that the echo of the row just run is among
    // them.
    frame_->FlushMessages();
    EXPECT_EQ(LastEcho(), r.echo) << r.id;
    // Exactly one command may result. Stopping here on failure also keeps the index below within
    // bounds.
    ASSERT_EQ(recorded_.size(), 1u) << r.id;
    EXPECT_EQ(recorded_[0], r.command) << r.id;
  }
  // Every plain word row sends exactly its word and arguments.
  for (const ViewCommandRow& row : ViewCommandRows()) {
    // Rows with another action build their command in their own way, as Deselect All does with two
    // words, so the word and argument columns alone do not predict it.
    if (row.action != kActWord) continue;
    recorded_.clear();
    frame_->ViewMenus().RunRow(row);
    std::string expected = platform::ToLowerAscii(row.word);
    for (const std::string& a : ViewCommandArgs(row)) expected += " " + a;
    ASSERT_EQ(recorded_.size(), 1u) << row.id;
    EXPECT_EQ(recorded_[0], expected) << row.id;
  }
  // Deselect All cancels the tool first, without an echo, then deselects.
  recorded_.clear();
  frame_->ViewMenus().RunRow(*FindViewCommand(32861));
  EXPECT_EQ(recorded_, (std::vector<std::string>{"cancel", "deselectall"}));
}

TEST_F(ViewMenusTest, SetReferencePointTakesTheContextMenusPointOnTheGrid) {
  CCellView* view = Open("top");
  ASSERT_NE(view, nullptr);
  // A grid of 0.5 is coarse enough to show rounding: the neighbouring pixel of the click, at 1.01
  // and 9.49, comes to the same grid point.
  frame_->EditorSettings().GscaleX = frame_->EditorSettings().GscaleY = 0.5;
  Rect area{0, 5000, 8000, 10000};
  view->SetViewArea(area);
  // The area is 8000 units wide and the client area 800 pixels, hence 10 units per pixel. The
  // expected point rests on this and on the corner checked next, so the test stops if the view has
  // adjusted the area.
  ASSERT_DOUBLE_EQ(view->UnitsPerPixel(), 10.0);
  ASSERT_EQ(view->ViewArea().left, 0);
  ASSERT_EQ(view->ViewArea().top, 10000);
  RecordCommands();
  // The right button's release opens the empty selection's menu one pixel off the cursor; its item runs.
  int shown = 0, at_x = 0, at_y = 0;
  // The hook receives the finished menu with its position. Each action carries its command id as
  // data, which lets the item be found without relying on its caption.
  CViewMenus::SetContextMenuHook([&](QMenu& menu, int id, int x, int y) {
    shown = id;
    at_x = x;
    at_y = y;
    for (QAction* a : menu.actions())
      if (a->data().toInt() == 1173) a->trigger();
  });
  frame_->RunWord("DeselectAll", {}, false);
  // The recorder has just taken DeselectAll as well; clearing it leaves only what the menu item
  // sends.
  recorded_.clear();
  // Pixel (100, 50) lies at x = 100 * 10 = 1000 and y = 10000 - 50 * 10 = 9500, because y grows
  // upwards from the bottom of the view. In microns that is 1 and 9.5, the point expected in the
  // command.
  view->OnRButtonDown(2, 100, 50);
  view->OnRButtonUp(0, 100, 50);
  EXPECT_EQ(shown, kMenuNoObject);
  EXPECT_EQ(at_x, 101);
  EXPECT_EQ(at_y, 51);
  frame_->FlushMessages();
  EXPECT_EQ(LastEcho(), "Command>  ReferencePoint 1,9.5\r\n");
  EXPECT_EQ(recorded_, (std::vector<std::string>{"referencepoint 1,9.5"}));
}

TEST_F(ViewMenusTest, TheRightButtonOpensTheMenuOfTheSelectionsClass) {
  CCellView* view = Open("top");
  ASSERT_NE(view, nullptr);
  std::vector<int> shown;
  CViewMenus::SetContextMenuHook([&](QMenu&, int id, int, int) { shown.push_back(id); });
  SelectOnly(view, "via");
  view->OnRButtonUp(0, 10, 10);
  frame_->RunWord("SelectAll", {}, false);
  view->OnRButtonUp(0, 10, 10);
  // A right double click sets the reference point instead of opening a menu.
  view->OnRButtonDblClk(2, 10, 10);
  view->OnRButtonUp(0, 10, 10);
  // Three releases give two menus: the one that ends the double click must add nothing.
  EXPECT_EQ(shown, (std::vector<int>{kMenuOneInstance, kMenuManyObjects}));
}

TEST_F(ViewMenusTest, TogglesSendTheOppositeState) {
  ASSERT_NE(Open("top"), nullptr);
  RecordCommands();
  CEditorSettings& s = frame_->EditorSettings();
  // The three settings start from known values, since each toggle derives its argument from the
  // current one: 0 has to send on, and 1 has to send off.
  s.Keep = 0;
  s.VKind[kKindFlagSE] = 1;
  s.DisplayUseHatch = 1;
  const struct {
    int id;
    const char* echo;
    const char* command;
  } rows[] = {{1209, "Command>  SKeepSource on\n", "skeepsource on"},
              {1207, "Command>  VKind off se\n", "vkind off se"},
              {1212, "Command>  SDisplayUseHatch off\n", "sdisplayusehatch off"},
              {1210, "Command>  vlayer  off  all\r\n", "vlayer off all"},
              {1211, "Command>  slayer  off  all\r\n", "slayer off all"}};
  // These rows go through the command table by id. Echo and command are compared separately
  // because they differ in spacing and case: "vlayer  off  all" is echoed with double spaces but
  // parsed into single words.
  for (const auto& r : rows) {
    recorded_.clear();
    ASSERT_TRUE(frame_->Commands().Execute(r.id)) << r.id;
    frame_->FlushMessages();
    EXPECT_EQ(LastEcho(), r.echo) << r.id;
    EXPECT_EQ(recorded_, (std::vector<std::string>{r.command})) << r.id;
  }
  // The recorder kept the commands from changing any setting, so the marks still show the starting
  // values: the kind flag on, Keep off.
  EXPECT_TRUE(frame_->Commands().IsChecked(1207));
  EXPECT_FALSE(frame_->Commands().IsChecked(1209));
}

TEST_F(ViewMenusTest, ViewLevelsWarnAtTheirLimitsAndClampAShrunkHierarchy) {
  CCellView* leaf = Open("via");
  ASSERT_NE(leaf, nullptr);
  // A cell without instances has level 0 as both its deepest and its top level, so all four words
  // meet a limit. They still return 1: being at the limit is a warning, not a failure.
  for (const char* word : {"MoreDetail", "AllDetail"}) {
    EXPECT_EQ(frame_->RunWord(word), 1);
    EXPECT_NE(Messages().rfind("Warning>  The current viewLevel is already all detail"), std::string::npos) << word;
  }
  for (const char* word : {"LessDetail", "TopLevel"}) {
    EXPECT_EQ(frame_->RunWord(word), 1);
    EXPECT_NE(Messages().rfind("Warning>  The current viewLevel is already top level"), std::string::npos) << word;
  }
  EXPECT_EQ(leaf->ViewLevel(), 0);
  CCellView* top = Open("top");
  ASSERT_NE(top, nullptr);
  ASSERT_EQ(top->TopCellLevel(), 2);
  ASSERT_EQ(frame_->RunWord("AllDetail"), 1);
  EXPECT_EQ(top->ViewLevel(), 2);
  EXPECT_TRUE(top->IsAllDetail());
  EXPECT_FALSE(frame_->Commands().IsEnabled(32925));
  // Stepping up from the deepest level lowers the number and also drops the all detail state,
  // which would otherwise keep showing everything.
  ASSERT_EQ(frame_->RunWord("LessDetail"), 1);
  EXPECT_EQ(top->ViewLevel(), 1);
  EXPECT_FALSE(top->IsAllDetail());
  ASSERT_EQ(frame_->RunWord("AllDetail"), 1);
  EXPECT_EQ(top->ViewLevel(), 2);
  EXPECT_TRUE(top->IsAllDetail());
  // A level beyond the hierarchy (its instances gone) is met first, then stepped down from.
  top->SetViewLevel(7);
  // Level 7 is first brought down to the hierarchy's depth of 2, and one step up from there gives
  // 1. Without the clamp the step would end at 6, with no visible change.
  ASSERT_EQ(frame_->RunWord("LessDetail"), 1);
  EXPECT_EQ(top->ViewLevel(), 1);
  ASSERT_EQ(frame_->RunWord("TopLevel"), 1);
  EXPECT_EQ(top->ViewLevel(), 0);
}

// A tool of the rectangle's mode that remembers its pointer and cross-hair point.
class PointTool : public CViewTool {
 public:
  // The same mode number that marks the rectangle tool in the rule tests above.
  int Mode() const override { return 2; }
  // Keeps the position in client pixels, which stay valid when the edit cell changes; the
  // cross-hair point below is in cell coordinates and has to be worked out again.
  void OnMouseMove(int, int x, int y) override {
    x_ = x;
    y_ = y;
  }
  void LastMousePosition(int* x, int* y) const override {
    *x = x_;
    *y = y_;
  }
  Point LastCrossHairPoint() const override { return point_; }
  void SetLastCrossHairPoint(const Point& p) override { point_ = p; }

 private:
  int x_ = 0, y_ = 0;
  // Starts as "no point", so a real value found here later must have been set from outside the
  // tool.
  Point point_{kNoCrossHair, kNoCrossHair};
};

TEST_F(ViewMenusTest, EditInPlaceTitlesTheWindowMovesTheToolsPointAndSetsLevels) {
  CCellView* view = Open("top");
  ASSERT_NE(view, nullptr);
  CCellFrame* window = frame_->ActiveCellFrame();
  // The Edit Up items wait for a level.
  EXPECT_FALSE(frame_->Commands().IsEnabled(32930));
  SelectOnly(view, "row");
  EXPECT_TRUE(frame_->Commands().IsEnabled(32929));
  ASSERT_EQ(frame_->RunWord("EditPlaceDown"), 1) << Messages();
  EXPECT_EQ(view->GetEditCell()->GetName(), "row");
  EXPECT_TRUE(view->GetEditCell()->HasFlags(kCellLoaded));
  EXPECT_EQ(window->Document()->GetTitle(), "top [row]");
  // The document sees the level through the view: edit-cell areas map into the top cell's for repaints.
  const CDocView& doc_view = *view;
  EXPECT_TRUE(doc_view.IsEditingInPlace());
  // The origin alone would show only the shift; the second point, off both axes, also brings out a
  // wrong turn or mirror. Mapping there and back must return exactly the same point.
  for (const Point p : {Point{0, 0}, Point{1500, -700}}) {
    EXPECT_EQ(doc_view.EditToTop().Map(p), view->EditTransform().Map(p));
    EXPECT_EQ(doc_view.TopToEdit().Map(doc_view.EditToTop().Map(p)), p);
  }
  // The rectangle tool's point follows into the new edit cell and shows in the status bar.
  view->SetMouseTool(std::make_unique<PointTool>());
  view->OnMouseMove(0, 300, 200);
  frame_->RunWord("Cancel", {}, false);
  SelectOnly(view, "via");
  // A new tool is installed after the selection and given its pointer position, so that it is the
  // active tool when the level changes.
  view->SetMouseTool(std::make_unique<PointTool>());
  view->OnMouseMove(0, 300, 200);
  ASSERT_EQ(frame_->RunWord("EditPlaceDown"), 1) << Messages();
  EXPECT_EQ(window->Document()->GetTitle(), "top [via]");
  // Computed after the descent, so the pixel is converted with the new edit cell's transform, the
  // one the tool's point must have been moved to.
  const Point expected = view->ClientToSnapped(300, 200);
  EXPECT_EQ(view->Tool()->LastCrossHairPoint(), expected);
  // Cell units are thousandths of a micron: a coordinate of 1500 is shown as 1.5.
  EXPECT_EQ(frame_->StatusPane(2), FormatMicrons(expected.x * 0.001) + ", " + FormatMicrons(expected.y * 0.001));
  std::vector<std::string> names;
  // The names run from the top cell down to the current edit cell. The result is 1 while editing
  // in place and 0, with an empty list, once back at the top.
  ASSERT_EQ(view->GetEditInPlaceCellNames(&names), 1);
  EXPECT_EQ(names, (std::vector<std::string>{"top", "row", "via"}));
  EXPECT_TRUE(frame_->Commands().IsEnabled(32932));
  EXPECT_EQ(view->Rulers().GetCount(), 0);
  // Set Level without a number asks the dialog; row 1 keeps the first level, with that cell's rulers.
  CCell* row = frame_->GetProject()->FindCell("row", kFindPlain);
  ASSERT_NE(row, nullptr);
  // Written while via is being edited and no ruler is loaded, so the one ruler counted after the
  // return to row can only have been read from this file by the level change.
  ASSERT_TRUE(platform::AtomicWriteFile(platform::JoinPath(row->GetFolderPath(), CRulerList::kFileName),
                                        "Ruler 0,0 1000,0\n"));
  std::vector<std::string> rows;
  {
    // The hook lives only inside this block; it reads the rows before choosing one, as the dialog
    // is gone when RunWord returns.
    platform::ui::CDialog::ScopedModalHook hook([&](platform::ui::CDialog& d) {
      auto* list = d.ItemAs<QListWidget>(CSetLevelDlg::kList);
      for (int i = 0; list && i < list->count(); ++i) rows.push_back(list->item(i)->text().toStdString());
      if (list) list->setCurrentRow(1);
      d.PressButton(platform::IDOK);
    });
    ASSERT_EQ(frame_->RunWord("SetLevel"), 1);
  }
  EXPECT_EQ(rows, (std::vector<std::string>{"top\t[Top Level = 0]", "row\t[Level   = 1]", "via\t[Level   = 2]"}));
  EXPECT_EQ(view->EditInPlace().GetLevelCount(), 1);
  EXPECT_EQ(view->GetEditCell()->GetName(), "row");
  EXPECT_EQ(window->Document()->GetTitle(), "top [row]");
  EXPECT_EQ(view->Rulers().GetCount(), 1);
  // Bad numbers are refused with their usage texts.
  EXPECT_EQ(frame_->RunWord("SetLevel", {"2.5"}), 0);
  EXPECT_NE(Messages().rfind("Usage>  SetLevel {number}"), std::string::npos);
  EXPECT_EQ(frame_->RunWord("SetLevel", {"-1"}), 0);
  EXPECT_NE(Messages().rfind("Usage>  SetLevel {0 or positive integer number}"), std::string::npos);
  ASSERT_EQ(frame_->RunWord("EditPlaceTop"), 1);
  EXPECT_FALSE(static_cast<const CDocView&>(*view).IsEditingInPlace());
  EXPECT_EQ(window->Document()->GetTitle(), "top");
  EXPECT_EQ(view->GetEditCell()->GetName(), "top");
  names.clear();
  EXPECT_EQ(view->GetEditInPlaceCellNames(&names), 0);
  EXPECT_TRUE(names.empty());
}

TEST_F(ViewMenusTest, TheMenuBarHoldsTheElevenMenusAndOperationIsACustomisationCategory) {
  std::vector<std::string> titles;
  for (QAction* a : frame_->menuBar()->actions()) titles.push_back(a->text().toStdString());
  EXPECT_EQ(titles, (std::vector<std::string>{"&Project", "&Cell", "&Edit", "C&reate", "&Operation", "&Instance",
                                              "&View", "&Verification", "&Option", "&Window", "&Help"}));
  // Each line holds the id, the caption, the enabled state and the mark, separated by tabs; menus
  // themselves have id 0.
  const std::string listing = frame_->ViewMenus().Listing();
  for (const char* line : {"32826\t&Save Project\t1\t0", "32828\t&Read-only Project\t1\t0", "1175\tCell O&perations...\t1\t0",
                           "1216\t&About Kelvor Pro\t1\t0", "0\tNo Object\t1\t0", "0\tMany Texts\t1\t0"}) {
    EXPECT_NE(listing.find(line), std::string::npos) << line << "\n" << listing;
  }
  // No window: the view's items are off.
  EXPECT_NE(listing.find("32912\tMerge\t0\t0"), std::string::npos);
  // The Operation category walks its menu, the turns and mirrors under their button names.
  const platform::ui::CToolbarSet::Category* operation = nullptr;
  // Iterates by reference because the address of the match is kept beyond the loop.
  for (const auto& c : frame_->Toolbars().Categories())
    if (c.name == "Operation") operation = &c;
  ASSERT_NE(operation, nullptr);
  std::vector<std::string> names;
  for (const auto& command : operation->commands) names.push_back(command.text);
  const auto reflect = std::find(names.begin(), names.end(), "Reflect...");
  ASSERT_NE(reflect, names.end());
  // Compares six neighbouring names, so the order within the group counts as well as the wording;
  // the menu's own caption "Rotate CW" must not turn up anywhere.
  EXPECT_EQ(std::vector<std::string>(reflect, reflect + 6),
            (std::vector<std::string>{"Reflect...", "ReflectV", "ReflectH", "Rotate...", "RotateCW", "RotateCCW"}));
  EXPECT_EQ(std::count(names.begin(), names.end(), "Rotate CW"), 0);
  EXPECT_EQ(names.front(), "Merge");
}

TEST_F(ViewMenusTest, DemoRenderListsTheMenusWithTheSelection) {
  const std::string bin = std::string(SUITE_BUILD_DIR) + "/bin/demo_render";
  const std::string project = TempPath("demo/demo.prj");
  // The same cell is rendered twice into separate listings, so the only reason for Merge to change
  // from off to on is the selection passed by object ids.
  for (const bool select : {false, true}) {
    const std::string out = TempPath(select ? "menus_selected.txt" : "menus.txt");
    std::vector<std::string> args{project, "top", "1600x1000", TempPath("top.png"), "--menus", out};
    if (select) args.insert(args.end(), {"--select", "11,13,24,17"});
    ASSERT_EQ(platform::RunProcess(bin, args), 0);
    std::string text;
    ASSERT_TRUE(platform::ReadWholeFile(out, &text));
    EXPECT_NE(text.find(select ? "32912\tMerge\t1\t0" : "32912\tMerge\t0\t0"), std::string::npos) << text;
    EXPECT_NE(text.find("32884\tStraight\t1\t1"), std::string::npos);
    EXPECT_NE(text.find("32900\tAuto\t1\t1"), std::string::npos);
    // The unindented lines: the bar's eleven menus in order, then the ten context menus.
    std::vector<std::string> tops;
    std::istringstream lines(text);
    // A top line starts with the one-digit id 0 and a tab, so its caption begins at position 2 and
    // runs to the next tab. In "0\t&Project\t1\t0" that tab is at 10, which leaves the 8
    // characters of "&Project". A longer id on an unindented line would break this.
    for (std::string line; std::getline(lines, line);)
      if (!line.empty() && line[0] != ' ') tops.push_back(line.substr(2, line.find('\t', 2) - 2));
    std::vector<std::string> expected{"&Project", "&Cell",         "&Edit",   "C&reate", "&Operation", "&Instance",
                                      "&View",    "&Verification", "&Option", "&Window", "&Help"};
    // The context menus' names come from the table itself, so renaming one needs no change here,
    // while the count of ten is still checked below.
    for (const ContextMenuDef& m : ContextMenus()) expected.push_back(m.name);
    EXPECT_EQ(tops, expected);
    EXPECT_EQ(ContextMenus().size(), 10u);
  }
}

}  // namespace
