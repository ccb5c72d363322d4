// The window-stretch and cut-and-move tools (and the orthogonal-stretch and size tools) in a real main
// frame offscreen: each gesture and the line it ran and echoed, the live preview read from the tool's
// records and the window image, and cancelled drags that leave the cell and the window as they were.

#include <gtest/gtest.h>

#include <QImage>
#include <string>
#include <vector>

#include "editor/database/boundary.h"
#include "editor/frame/app/main_frame.h"
#include "platform/base/scripted_prompts.h"
#include "editor/tools/cut_move_tool.h"
#include "editor/tools/tests/gesture_fixture.h"
#include "editor/tools/window_stretch_tool.h"

namespace {

class StretchToolsTest : public GestureFixture {
 protected:
  void SetUp() override {
    GestureFixture::SetUp();
    H().Run("SnapMode", {"straight"}, false);
    two_blank_echo_ = true;
  }

  template <typename T>
  T* Current() {
    return dynamic_cast<T*>(H().View().Tool());
  }

  // The vertex list of a polygon in micrometres, "(x,y) ...".
  static std::string Vertices(const CObj* o) {
    const auto* b = dynamic_cast<const CBoundary*>(o);
    if (!b) return "none";
    std::string s;
    char buf[64];
    for (int i = 0; i < b->GetVertexCount(); ++i) {
      std::snprintf(buf, sizeof buf, "%s(%g,%g)", s.empty() ? "" : " ", b->GetVertices()[i].x / 1000.0,
                    b->GetVertices()[i].y / 1000.0);
      s += buf;
    }
    return s;
  }

  static std::string BoxText(const CObj& o) {
    char buf[96];
    const Rect& r = o.GetBox();
    std::snprintf(buf, sizeof buf, "%g,%g %g,%g", r.left / 1000.0, r.bottom / 1000.0, r.right / 1000.0, r.top / 1000.0);
    return buf;
  }

  // Pixels around the point where the back buffer differs from an earlier one.
  static int Changes(const QImage& a, const QImage& b, const platform::PixPoint& c, int half = 2) {
    int n = 0;
    for (int y = c.y - half; y <= c.y + half; ++y)
      for (int x = c.x - half; x <= c.x + half; ++x) n += a.valid(x, y) && a.pixel(x, y) != b.pixel(x, y);
    return n;
  }
};

const std::vector<std::string> kWindowRight = {"press 5,-1", "move 10,5", "move 15,11", "release 15,11"};

std::vector<std::string> Steps(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(StretchToolsTest, GesturesEndInTheirLines) {
  const std::vector<std::string> lift = {"press 0,0", "move 0,1", "move 0,2", "release 0,2"};
  RunCases({
      {"WindowStretch", {"Rectangle poly 0,0 10,10", "select"}, Steps(Steps({"tool 26"}, kWindowRight), lift),
       {"WindowStretch 5,-1 15,11 0,0 0,2"}},
      {"WindowVerticesStretch", {"select"}, Steps(Steps({"tool 26 1"}, kWindowRight), lift),
       {"WindowVerticesStretch 5,-1 15,11 0,0 0,2"}},
      {"window across the middle", {"select"},
       Steps({"tool 26", "press 4,-1", "move 6,11", "release 6,11"}, lift), {"WindowStretch 4,-1 6,11 0,0 0,2"}},
      // The 45-degree rule shown while dragging is what the line carries, not the release.
      {"Shift displacement", {"select"},
       Steps(Steps({"tool 26"}, kWindowRight), {"key down 16", "press 0,0 shift", "move 1,1 shift", "move 3,2 shift", "release 3,2 shift", "key up 16"}),
       {"WindowStretch 5,-1 15,11 0,0 2,2"}},
      // A band made square with Shift and released without it keeps the square shown.
      {"Shift band", {"select"}, Steps({"tool 26", "press 5,-1", "move 15,11 shift", "release 15,11"}, lift),
       {"WindowStretch 5,-1 15,9 0,0 0,2"}},
      // Click, move, click works as well as press-drag-release.
      {"clicks", {"select"}, {"tool 26", "click 5,-1", "move 15,11", "click 15,11", "click 0,0", "move 0,2", "click 0,2"},
       {"WindowStretch 5,-1 15,11 0,0 0,2"}},
      {"CutAndMove", {"select"}, Steps(Steps({"tool 42"}, kWindowRight), {"press 0,0", "move 1,0", "move 2,0", "release 2,0"}),
       {"CutAndMove 5,-1 15,11 0,0 2,0"}},
      // Moved back to the start: nothing shown changed, so no line.
      {"displacement back at the start", {"select"},
       Steps(Steps({"tool 26"}, kWindowRight), {"press 0,0", "move 0,2", "move 0,0", "release 0,0"}), {}},
      // A window over nothing of the selection: the message, no line, the window discarded.
      {"window apart", {"select"}, {"tool 26", "press 20,15", "move 25,18", "release 25,18", "press 0,0", "move 0,2", "release 0,2"},
       {}},
  });
}

TEST_F(StretchToolsTest, EchoKeepsTwoBlanks) {
  RunLine("Rectangle poly 0,0 10,10");
  RunLine("select");
  H().ClearRecords();
  for (const std::string& s : Steps(Steps({"tool 42"}, kWindowRight), {"press 0,0", "move 2,0", "release 2,0"})) Do(s);
  EXPECT_TRUE(HasEcho("Command>  CutAndMove  5,-1 15,11 0,0 2,0"));
}

TEST_F(StretchToolsTest, PreviewsComeFromTheRecords) {
  RunLine("Rectangle poly 0,0 10,10");
  RunLine("select");
  const struct {
    const char* tool;
    const char* a;
    const char* b;
    const char* preview;
  } rows[] = {
      {"tool 26", "5,-1", "15,11", "(0,10) (5,10) (5,12) (10,12) (10,2) (5,2) (5,0) (0,0) (0,10)"},
      {"tool 26 1", "5,-1", "15,11", "(0,10) (10,12) (10,2) (0,0) (0,10)"},
      {"tool 26", "4,-1", "6,11", "(0,10) (4,10) (4,12) (6,12) (6,10) (10,10) (10,0) (6,0) (6,2) (4,2) (4,0) (0,0) (0,10)"},
  };
  const std::string before = H().Dump();
  for (const auto& r : rows) {
    const QImage back = H().BackBuffer();
    Do(r.tool);
    Do(std::string("press ") + r.a);
    Do(std::string("move ") + r.b);
    Do(std::string("release ") + r.b);
    Do("press 0,0");
    Do("move 0,1");
    Do("move 0,2");
    H().Paint();
    auto* tool = Current<CWindowStretchTool>();
    ASSERT_NE(tool, nullptr);
    ASSERT_EQ(tool->Records().size(), 1u);
    EXPECT_EQ(Vertices(tool->Records()[0].copy.get()), r.preview) << r.tool << " " << r.a;
    // The rectangle stays in the cell, left out of the picture: its top edge is gone from the back
    // buffer, and the moved top edge is drawn on the window image.
    EXPECT_EQ(H().Dump(), before);
    EXPECT_GT(Changes(back, H().BackBuffer(), Pixel("2,10")), 0) << r.tool;
    EXPECT_GT(WindowChangesAround(Pixel("10,7")), 0) << r.tool;
    // Esc mid-drag: the window shows the back buffer, which shows the rectangle again.
    H().KeyDown(27);
    H().KeyUp(27);
    H().Release(0, 0);
    H().Paint();
    EXPECT_EQ(H().ToolMode(), 10);
    EXPECT_TRUE(WindowIsClean()) << r.tool;
    EXPECT_EQ(H().Dump(), before);
    EXPECT_EQ(Changes(back, H().BackBuffer(), Pixel("2,10")), 0) << r.tool;
  }
}

TEST_F(StretchToolsTest, CutPreviewsItsPieces) {
  RunLine("Rectangle poly 0,0 10,10");
  RunLine("select");
  const std::string before = H().Dump();
  for (const std::string& s : Steps(Steps({"tool 42"}, kWindowRight), {"press 0,0", "move 1,0", "move 2,0"})) Do(s);
  H().Paint();
  auto* tool = Current<CCutMoveTool>();
  ASSERT_NE(tool, nullptr);
  ASSERT_EQ(tool->Lists().fixed_pieces.size(), 1u);
  ASSERT_EQ(tool->Lists().moving_pieces.size(), 1u);
  EXPECT_EQ(BoxText(*tool->Lists().fixed_pieces[0]), "0,0 5,10");
  EXPECT_EQ(BoxText(*tool->Lists().moving_pieces[0]), "5,0 10,10");
  EXPECT_EQ(tool->ShownDisplacement(), (Point{2000, 0}));
  // The moving piece is drawn at (7,0)-(12,10): its right side at x = 12, the fixed piece's at 5.
  EXPECT_GT(WindowChangesAround(Pixel("12,5")), 0);
  EXPECT_GT(WindowChangesAround(Pixel("5,5")), 0);
  EXPECT_EQ(H().Dump(), before);
  // A right release mid-drag drops the cut: the window is clean, the tool idle and still current.
  H().Press(Pixel("2,0").x, Pixel("2,0").y, 0, true);
  H().Release(Pixel("2,0").x, Pixel("2,0").y, 0, true);
  H().Release(0, 0);
  H().Paint();
  EXPECT_EQ(H().ToolMode(), 42);
  EXPECT_EQ(tool->GetState(), CWindowDragTool::kIdle);
  EXPECT_TRUE(WindowIsClean());
  EXPECT_EQ(H().Dump(), before);
}

TEST_F(StretchToolsTest, ReplacedOrClosedMidDragLeavesTheCell) {
  RunLine("Rectangle poly 0,0 10,10");
  RunLine("select");
  const std::string before = H().Dump();
  for (int mode : {26, 42}) {
    Do("tool " + std::to_string(mode));
    for (const std::string& s : Steps(kWindowRight, {"press 0,0", "move 0,2"})) Do(s);
    Do("tool 13");
    H().Release(0, 0);
    H().Paint();
    EXPECT_EQ(H().ToolMode(), 13);
    EXPECT_TRUE(WindowIsClean()) << mode;
    EXPECT_EQ(H().Dump(), before) << mode;
  }
  // The view closed mid-drag: nothing to give back, nothing lost.
  Do("tool 42");
  for (const std::string& s : Steps(kWindowRight, {"press 0,0", "move 0,2"})) Do(s);
  H().Prompts().AnswerMessageBox(platform::IDNO);  // "Save Changes to Cell?"
  EXPECT_EQ(H().Frame().RunWord("CloseCell"), 1);
  H().Paint();
  EXPECT_FALSE(H().IsOpen());
  H().Release(300, 260);
  H().Paint();
}

TEST_F(StretchToolsTest, FailuresLeaveTheSelectionAndSayWhy) {
  RunLine("Rectangle poly 0,0 10,10");
  RunLine("select");
  const std::string before = H().Dump();
  Do("tool 26");
  for (const char* s : {"press 20,15", "move 25,18", "release 25,18", "press 0,0"}) Do(s);
  auto* tool = Current<CWindowStretchTool>();
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(tool->GetState(), CWindowDragTool::kIdle);
  EXPECT_TRUE(tool->AllowsUndoRedo());
  EXPECT_EQ(H().CursorId(), 218);
  EXPECT_TRUE(HasEcho("ERROR>  Window Stretch Rectangle does not overlap with any selected objects' point."));
  H().Release(0, 0);
  // The cut's message, and a shown window keeps the displacement cursor.
  Do("tool 42");
  for (const char* s : {"press 20,15", "move 25,18", "release 25,18"}) Do(s);
  EXPECT_EQ(H().CursorId(), 291);
  Do("press 0,0");
  H().Release(0, 0);
  EXPECT_TRUE(HasEcho("ERROR>  CutAndMove Rectangle does not overlap with any selected objects."));
  EXPECT_EQ(H().Dump(), before);
}

}  // namespace
