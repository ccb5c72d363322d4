// Tools that end while they work: replaced by the command they run, cancelled from their own paint,
// switched or closed under a held button, and current while a modal question is answered. Run under
// AddressSanitizer (SUITE_SANITIZE) these show any use of a freed tool or view.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/database/cell.h"
#include "editor/document/cell_doc.h"
#include "editor/frame/app/main_frame.h"
#include "editor/frame/view/cell_view.h"
#include "editor/tools/mouse_tool.h"
#include "editor/tools/tests/tool_fixture.h"
#include "platform/base/prompts.h"
#include "platform/base/scripted_prompts.h"

namespace {

class ToolLifecycle : public ToolFixture {
 protected:
  void SetUp() override {
    ToolFixture::SetUp();
    H().Run("Zoom", {"-10,-5", "30,20"}, false);
    ASSERT_EQ(H().Run("layer", {"metal1"}, false), 1);
    H().ClearRecords();
  }
  CCellView& View() { return H().View(); }
  void Settled() {
    EXPECT_EQ(View().RetiredToolCount(), 0);
    EXPECT_EQ(H().ToolMode(), kModeSelect);
  }
  // A band on the screen: pressed at (200, 200), moved to (300, 260), the button still held.
  void StartDrag() {
    H().Press(200, 200);
    H().Move(250, 230);
    H().Move(300, 260);
  }
};

// Each tool ends itself through the "Cancel" it runs from its own right release.
TEST_F(ToolLifecycle, AToolReplacedByTheCommandItRuns) {
  for (const char* word : {"Coordinate", "MoveOrigin", "BreakPath", "Rectangle", "Polygon", "Path", "Pan"}) {
    // The break-path tool starts over selected paths only (a new path is selected).
    if (std::string(word) == "BreakPath") {
      ASSERT_EQ(H().Run("Path", {"metal1", "-5,2.5", "8,2.5"}, false), 1);
    }
    ASSERT_EQ(H().Run(word), 1) << word;
    H().Move(400, 250);
    H().Press(400, 250, 0, true);
    H().Release(400, 250, 0, true);
    if (std::string(word) == "Pan") H().Run("Cancel", {}, false);  // the pan tool stays after a right drag
    Settled();
  }
  // A one-shot zoom over a drawing tool mid-gesture: the zoom's release brings the rectangle tool back,
  // which then finishes its own gesture.
  ASSERT_EQ(H().Run("Rectangle"), 1);
  H().Press(200, 200);
  H().Release(200, 200);
  H().Move(250, 230);
  ASSERT_EQ(H().Run("Zoom"), 1);
  H().Press(400, 250);
  H().Release(400, 250);
  EXPECT_EQ(H().ToolMode(), kModeRectangle);
  H().Move(300, 260);
  H().Press(300, 260);
  H().Release(300, 260);
  EXPECT_EQ(View().RetiredToolCount(), 0);
  H().Run("Cancel", {}, false);
  Settled();
}

// A boolean tool whose selection goes away ends itself from the next paint, through the posted Cancel.
TEST_F(ToolLifecycle, CancelPostedFromDrawFeedback) {
  for (bool dragging : {false, true}) {
    ASSERT_EQ(H().Run("Rectangle", {"metal1", "-5,-3", "-1,-1"}, false), 1);
    ASSERT_GT(View().GetEditCell()->Selection().GetSize(), 0);
    ASSERT_EQ(H().Run("SubtractRectangle"), 1);
    EXPECT_EQ(H().ToolMode(), 17);
    if (dragging) StartDrag();
    View().Document()->DeselectAllObjects(0);
    View().Redraw(true);
    H().Paint();
    H().Paint();
    Settled();
    if (dragging) H().Release(300, 260);
    Settled();
  }
}

// Another tool's command while the button is held: the release goes to the new tool.
TEST_F(ToolLifecycle, ToolSwitchedMidDrag) {
  for (const char* first : {"Rectangle", "Zoom", "Pan", "Ellipse"}) {
    ASSERT_EQ(H().Run(first), 1);
    StartDrag();
    ASSERT_EQ(H().Run("Polygon"), 1) << first;
    H().Move(320, 270);
    H().Release(320, 270);
    H().KeyDown(27);
    H().KeyUp(27);
    Settled();
  }
}

// A modal question answered while a tool is current and its band is shown: the tool goes on.
TEST_F(ToolLifecycle, ModalPromptAnsweredWhileAToolIsCurrent) {
  ASSERT_EQ(H().Run("Rectangle", {"metal1", "-5,-3", "-1,-1"}, false), 1);  // the cell is modified now
  ASSERT_EQ(H().Run("Rectangle"), 1);
  StartDrag();
  H().Prompts().AnswerMessageBox(platform::IDCANCEL);  // "Save Changes to Cell?"
  EXPECT_EQ(H().Frame().RunWord("CloseCell"), 0);
  ASSERT_TRUE(H().IsOpen());
  EXPECT_EQ(H().ToolMode(), kModeRectangle);
  H().Move(320, 280);
  H().ClearRecords();
  H().Release(320, 280);
  ASSERT_FALSE(H().Commands().empty());
  EXPECT_EQ(H().Commands().front().rfind("Rectangle metal1 ", 0), 0u);
  H().Run("Cancel", {}, false);
}

// The cell window closes while a tool drags, or while a tool is set aside under a one-shot zoom.
TEST_F(ToolLifecycle, ViewClosedMidDrag) {
  struct Case {
    const char* what;
    std::vector<const char*> words;
  } cases[] = {
      {"rectangle band", {"Rectangle"}},
      {"zoom band", {"Zoom"}},
      {"pan drag", {"Pan"}},
      {"polygon under a one-shot zoom", {"Polygon", "Zoom"}},
      {"path with its preview", {"Path"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    ASSERT_EQ(H().Run("Rectangle", {"metal1", "-5,-3", "-1,-1"}, false), 1);
    for (const char* word : c.words) {
      if (std::string(word) == "Zoom") {
        H().Press(100, 100);
        H().Release(100, 100);
        H().Move(150, 120);
      }
      ASSERT_EQ(H().Run(word), 1) << word;
    }
    StartDrag();
    H().Prompts().AnswerMessageBox(platform::IDNO);  // "Save Changes to Cell?"
    EXPECT_EQ(H().Frame().RunWord("CloseCell"), 1);
    H().Paint();
    EXPECT_FALSE(H().IsOpen());
    // The button comes up over a closed window: nothing is left to receive it.
    H().Release(300, 260);
    H().Paint();
  }
}

}  // namespace
