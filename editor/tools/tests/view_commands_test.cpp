/*
 * Runs editing commands by their words in a frame and compares what they leave behind: echo lines,
 * selected paths, the cell's box, the view area, status panes and the installed tool. Within a
 * test the steps build on each other, since the selection, the reference point and the cell's
 * objects carry over from one command to the next. Reordering the steps therefore changes the
 * expected values.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/database/cell.h"
#include "editor/database/path.h"
#include "editor/document/cell_doc.h"
#include "editor/frame/view/cell_view.h"
#include "editor/tools/tests/tool_fixture.h"
#include "platform/ui/dialog.h"

namespace {

class ViewCommands : public ToolFixture {
 protected:
  // Dereferences the edit cell directly, so a cell must be open in the view.
  CCell& Cell() { return *H().View().GetEditCell(); }
  // The echo lines written by the command alone.
  std::vector<std::string> RunAndEcho(const std::string& word, const std::vector<std::string>& args = {},
                                      int* result = nullptr) {
    // Echoes from earlier commands are dropped first, which lets callers compare the whole list
    // and not just its end.
    H().ClearRecords();
    const int r = H().Run(word, args, false);
    if (result) *result = r;
    return H().Echoes();
  }
  // Lists centre lines in selection order. Selected objects that are not paths are skipped, so the
  // size counts paths and not the whole selection.
  std::vector<std::vector<Point>> SelectedCentres() {
    std::vector<std::vector<Point>> out;
    for (int i = 0; i < Cell().Selection().GetSize(); ++i)
      if (auto* p = dynamic_cast<const CPath*>(Cell().Selection().GetAt(i))) out.push_back(p->GetCentre());
    return out;
  }
};

using Lines = std::vector<std::string>;

TEST_F(ViewCommands, BreakPathChecksTheSelectionAndBreaksAtTheReferenceRelativePoint) {
  H().Run("DeselectAll", {}, false);
  EXPECT_EQ(RunAndEcho("BreakPath"), Lines{"ERROR>  More than one path must be selected."});
  H().Run("Rectangle", {"metal1", "0,0", "1,1"}, false);
  // No select command is needed before this: the rectangle just made is itself the selection that
  // is refused.
  EXPECT_EQ(RunAndEcho("BreakPath", {"1,1"}), Lines{"ERROR>  Selected Object is not paths."});
  H().Run("DeselectAll", {}, false);
  ASSERT_EQ(H().Run("Path", {"metal1", "-50,4", "50,4"}, false), 1);
  ASSERT_EQ(SelectedCentres().size(), 1u);
  EXPECT_EQ(RunAndEcho("BreakPath", {"1", "2"}), (Lines{"ERROR>  Invalid Command", "Usage>  BreakPath {pt}"}));
  H().Run("ReferencePoint", {"3,4"}, false);
  EXPECT_EQ(H().View().GetReferencePoint(), (Point{3000, 4000}));
  // "@" offsets count from the reference point, so @0,@0 is (3000, 4000), a point on the path's
  // line y = 4000.
  ASSERT_EQ(H().Run("BreakPath", {"@0,@0"}, false), 1);
  // Both halves contain the break point, one as its end and the other as its start, and both are
  // selected afterwards.
  EXPECT_EQ(SelectedCentres(), (std::vector<std::vector<Point>>{{{-50000, 4000}, {3000, 4000}},
                                                                 {{3000, 4000}, {50000, 4000}}}));
  EXPECT_EQ(H().StatusPane(0), "Selected path breaked.");
  EXPECT_EQ(H().StatusPane(1), "2");
  // Without a point the tool comes.
  ASSERT_EQ(H().Run("BreakPath", {}, false), 1);
  EXPECT_EQ(H().ToolMode(), 24);
  // The origin is a point like any other.
  H().Run("DeselectAll", {}, false);
  ASSERT_EQ(H().Run("Path", {"metal1", "-50,0", "50,0"}, false), 1);
  ASSERT_EQ(H().Run("BreakPath", {"0,0"}, false), 1);
  EXPECT_EQ(SelectedCentres(), (std::vector<std::vector<Point>>{{{-50000, 0}, {0, 0}}, {{0, 0}, {50000, 0}}}));
}

TEST_F(ViewCommands, BreakPathToolClickBreaksTheSelectedPath) {
  H().Run("DeselectAll", {}, false);
  ASSERT_EQ(H().Run("Path", {"metal1", "-50,4", "50,4"}, false), 1);
  ASSERT_EQ(H().Run("BreakPath", {}, false), 1);
  // The click is aimed at (10, 4), on the path and away from its ends. Going through EditToClient
  // keeps the test independent of the current zoom.
  const platform::PixPoint at = H().View().EditToClient({10000, 4000});
  H().Press(at.x, at.y);
  H().Release(at.x, at.y);
  H().Paint();
  EXPECT_EQ(SelectedCentres().size(), 2u);
  ASSERT_FALSE(H().Commands().empty());
  // Searching from position 0 makes this a prefix test. The point after the word comes from a
  // client pixel, so its exact text is not compared.
  EXPECT_EQ(H().Commands().back().rfind("BreakPath ", 0), 0u) << H().Commands().back();
}

TEST_F(ViewCommands, MoveOriginForms) {
  int result = 0;
  // This has to run before the test sets a reference point, or the error would not appear.
  EXPECT_EQ(RunAndEcho("MoveOrigin", {"rp"}, &result),
            Lines{"ERROR>  You should set the ReferencePoint before this command execution"});
  // Nothing moved: the line fails.
  EXPECT_EQ(result, 0);

  // Both rectangles are taken before the move, as the expected values are these less 10000 on
  // every side.
  const Rect box = Cell().GetBox();
  const Rect area = H().ViewArea();
  ASSERT_EQ(H().Run("MoveOrigin", {"10,10"}, false), 1);
  EXPECT_EQ(Cell().GetBox(), (Rect{box.left - 10000, box.bottom - 10000, box.right - 10000, box.top - 10000}));
  // The picture stays: the window moved with the objects.
  EXPECT_EQ(H().ViewArea(), (Rect{area.left - 10000, area.bottom - 10000, area.right - 10000, area.top - 10000}));
  ASSERT_EQ(H().View().Document()->Undo(), 1);
  EXPECT_EQ(Cell().GetBox(), box);

  // The undo above put the box back, so this move starts from the cell's first position. The lower
  // left corner of the box becomes the origin.
  ASSERT_EQ(H().Run("MoveOrigin", {"LB"}, false), 1);
  EXPECT_EQ(Cell().GetBox().left, 0);
  EXPECT_EQ(Cell().GetBox().bottom, 0);
  // Nothing to move: already there.
  EXPECT_EQ(H().Run("MoveOrigin", {"leftbottom"}, false), 1);

  H().Run("ReferencePoint", {"5,5"}, false);
  ASSERT_EQ(H().Run("MoveOrigin", {"ReferencePoint"}, false), 1);
  // The box's left side was at 0 after the LB move, so an origin moved to x = 5 puts it at -5000.
  // The reference point moves with the objects and ends on the new origin.
  EXPECT_EQ(Cell().GetBox().left, -5000);
  EXPECT_EQ(H().View().GetReferencePoint(), (Point{0, 0}));

  ASSERT_EQ(H().Run("MoveOrigin", {}, false), 1);
  EXPECT_EQ(H().ToolMode(), 11);
  // The usage text has no line end of its own.
  EXPECT_EQ(RunAndEcho("MoveOrigin", {"1", "2"}),
            (Lines{"ERROR>  Invalid Command", "Usage>  1. MoveOrigin {pt}",
                   "2. MoveOrigin {LeftTop|Top|RightTop|Left|Center|Right|LeftBottom|Bottom|RightBottom}",
                   "3. MoveOrigin {LT|T|RT|L|C|R|LB|B|RB}", "4. MoveOrigin ReferencePoint", "5. MoveOrigin RP"}));
}

TEST_F(ViewCommands, ReferencePointByNameEchoesAndZooms) {
  H().Run("DeselectAll", {}, false);
  const Rect box = Cell().GetBox();
  const int depth = H().HistoryDepth();
  const std::vector<std::string> echo = RunAndEcho("ReferencePoint", {"lb"});
  ASSERT_EQ(echo.size(), 1u);
  // The rest of the line is left unchecked here; the point itself is compared with the box corner
  // below.
  EXPECT_EQ(echo[0].rfind("Command>  ReferencePoint ", 0), 0u);
  EXPECT_EQ(H().View().GetReferencePoint(), (Point{box.left, box.bottom}));
  // The named form changes the view too, which adds exactly one entry to the view history.
  EXPECT_EQ(H().HistoryDepth(), depth + 1);
  // A point form moves the point and leaves the view alone; "@" is relative to the old point.
  const Rect area = H().ViewArea();
  H().Run("ReferencePoint", {"@1,@-1"}, false);
  EXPECT_EQ(H().View().GetReferencePoint(), (Point{box.left + 1000, box.bottom - 1000}));
  EXPECT_EQ(H().ViewArea(), area);
  EXPECT_EQ(RunAndEcho("ReferencePoint"),
            (Lines{"ERROR>  Invalid Command", "Usage>  1. ReferencePoint {pt}",
                   "2. ReferencePoint {LeftTop|Top|RightTop|Left|Center|Right|LeftBottom|Bottom|RightBottom}",
                   "3. ReferencePoint {LT|T|RT|L|C|R|LB|B|RB}"}));
  // An unknown name is answered with three lines, one fewer than the four for a missing argument.
  EXPECT_EQ(RunAndEcho("ReferencePoint", {"middle"}).size(), 3u);
}

TEST_F(ViewCommands, ViewEditTogglesAndTakesOnOff) {
  EXPECT_EQ(H().View().ViewEditMode(), 1);
  H().Run("ViewEdit", {}, false);
  EXPECT_EQ(H().View().ViewEditMode(), 2);
  H().Run("ViewEdit", {}, false);
  EXPECT_EQ(H().View().ViewEditMode(), 1);
  H().Run("ViewEdit", {"On"}, false);
  EXPECT_EQ(H().View().ViewEditMode(), 2);
  // The mode is 2 at this point, so ending at 1 shows that a word other than "On" had an effect.
  H().Run("ViewEdit", {"maybe"}, false);
  EXPECT_EQ(H().View().ViewEditMode(), 1);
}

}  // namespace

// The window's dialog set replaces the frame's first one; the frame's own dialogs must move with it.
TEST_F(ViewCommands, TheFramesOwnDialogsOpenFromTheirWordsInTheWindow) {
  for (const char* word : {"CustomizeKeyboard", "SStipple"}) {
    int opened = 0;
    {
      // The hook answers the modal dialog, which would otherwise wait for a user. The inner braces
      // end its life before the results are checked and before the next word installs its own.
      platform::ui::CDialog::ScopedModalHook hook([&](platform::ui::CDialog& d) {
        ++opened;
        d.EndDialog(platform::IDCANCEL);
      });
      H().ClearRecords();
      H().Run(word, {}, false);
    }
    // One opening per word is required: 0 means the word reached no dialog, 2 that it opened one
    // twice.
    EXPECT_EQ(opened, 1) << word;
    for (const std::string& line : H().Echoes()) EXPECT_EQ(line.find("not built yet"), std::string::npos) << line;
  }
}
