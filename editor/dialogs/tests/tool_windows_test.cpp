// The Fillet / Chamfer and Orthogonal Object Stretch windows of their tools and the invalid-polygon
// warning in the editor's window offscreen: the lines "Apply &All" sends and their typed twins, the
// values and position kept under "Fillet", the buttons greyed by a single corner, the stretch window's
// zero displacement and Esc, Stop && Select with its journal lines, and the bare Fillet, AlignObject and
// Slice words starting their tools.
// The fixture works on a copy of SUITE_BUILD_DIR's demo project.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <functional>
#include <string>
#include <vector>

#include "editor/database/boundary.h"
#include "editor/database/cell.h"
#include "editor/dialogs/align_object_dlg.h"
#include "editor/dialogs/fillet_dlg.h"
#include "editor/dialogs/invalid_polygon_dlg.h"
#include "editor/dialogs/orth_stretch_dlg.h"
#include "editor/dialogs/project/tests/project_fixture.h"
#include "editor/frame/app/main_frame.h"
#include "editor/document/cell_doc.h"
#include "editor/frame/settings/editor_settings.h"
#include "editor/frame/view/cell_view.h"
#include "editor/tools/fillet_tool.h"
#include "editor/tools/orth_stretch_tool.h"
#include "platform/base/install.h"
#include "platform/base/profile.h"
#include "platform/base/quoted_words.h"
#include "platform/ui/testing/dialog_layout_check.h"

namespace {

using platform::ui::CDialog;

// Runs the command words, works the windows they open and compares what is left behind: the
// commands sent, the echoed lines, the cell's dump, the journal and the stored profile.
// ToolWindowsTest turns journaling on and supplies the Fillet opener and a filter over the
// recorded commands. Equal dumps stand for an unchanged cell, and Undo brings it back between
// repeated runs. The invalid-polygon warning is modal, so its answer is handed in as a callback
// before it opens, while the modeless windows are worked directly once pending events have been
// processed.
platform::CProfile Profile() { return platform::CProfile(platform::ProfileRoot::kCurrentUser, platform::kEditorProfileKey); }

// Goes straight to the given widget, so it needs no keyboard focus, and then runs pending events
// so that a posted close has happened before the caller checks.
void PressEsc(QWidget* w) {
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(w, &esc);
  QApplication::processEvents();
}

class ToolWindowsTest : public ProjectDialogFixture {
 protected:
  void SetUp() override {
    ProjectDialogFixture::SetUp();
    // Zero turns journaling on; the Stop and Select test reads the journal file and would find no
    // lines otherwise.
    H().Frame().EditorSettings().SetDisableJournaling(0);
  }
  // The bare word's tool with its window.
  CFilletDlg* OpenFillet() {
    EXPECT_EQ(H().Run("Fillet", {}, false), 1);
    QApplication::processEvents();
    EXPECT_EQ(H().ToolMode(), kModeFillet);
    return OpenWindow<CFilletDlg>();
  }
  CFilletTool* Fillet() { return dynamic_cast<CFilletTool*>(H().View().Tool()); }
  // The space after the word leaves out the bare word that starts the tool as well as longer words
  // with the same beginning, so only lines with arguments are counted.
  std::vector<std::string> Sent(const std::string& word) {
    std::vector<std::string> sent;
    for (const std::string& c : H().Commands())
      if (c.rfind(word + " ", 0) == 0) sent.push_back(c);
    return sent;
  }
};

// Each row goes through the button first and the typed line second. The dump after the button is
// kept, the change undone, and the typed line has to produce the same dump, so both ways share one
// result.
TEST_F(ToolWindowsTest, ApplyAllSendsItsLineAndTheTypedLineDoesTheSame) {
  struct Row {
    int type;
    const char* radius;
    const char* vertices;
    const char* line;
    const char* label;
  };
  // The line carries the number in its short form, so 3.000 is sent as 3. The vertex count is sent
  // for the line type too, although its field is greyed there.
  const Row rows[] = {
      {CFilletDlg::kCurve, "2.5", "20", "Fillet All 2.5 20 curve Dialog", "Radius (um)"},
      {CFilletDlg::kCurve, "3.000", "8", "Fillet All 3 8 curve Dialog", "Radius (um)"},
      {CFilletDlg::kLine, "1", "20", "Fillet All 1 20 line Dialog", "Distance (um)"},
  };
  const int rect = Add("Rectangle", {"poly", "0,0", "10,10"});
  for (const Row& r : rows) {
    SelectOnly({rect});
    const std::string before = H().Dump();
    CFilletDlg* d = OpenFillet();
    ASSERT_NE(d, nullptr);
    d->PressButton(r.type);
    Type(*d, CFilletDlg::kRadius, r.radius);
    Type(*d, CFilletDlg::kVertices, r.vertices);
    EXPECT_EQ(d->ItemText(CFilletDlg::kRadiusLabel), r.label);
    EXPECT_EQ(d->Item(CFilletDlg::kVertices)->isEnabled(), r.type == CFilletDlg::kCurve);
    // Each change reaches the tool at once.
    EXPECT_EQ(Fillet()->Values().type, r.type == CFilletDlg::kLine ? 1 : 0);
    H().ClearRecords();
    d->PressButton(CFilletDlg::kApplyAll);
    QApplication::processEvents();
    EXPECT_EQ(Sent("Fillet"), std::vector<std::string>{r.line});
    EXPECT_TRUE(Echoed(std::string("Command>  ") + r.line));
    // The window closed and ended the tool.
    EXPECT_NE(H().ToolMode(), kModeFillet);
    EXPECT_EQ(OpenWindow<CFilletDlg>(), nullptr);
    const std::string filleted = H().Dump();
    EXPECT_NE(filleted, before) << r.line;
    ASSERT_EQ(H().Run("Undo", {}, false), 1);
    EXPECT_EQ(H().Dump(), before);
    // The first word is the command and the others are its arguments, here All, radius, vertex
    // count, type and Dialog.
    const std::vector<std::string> words = platform::SplitQuotedWords(r.line);
    ASSERT_EQ(H().Run(words[0], std::vector<std::string>(words.begin() + 1, words.end()), false), 1);
    EXPECT_EQ(H().Dump(), filleted) << r.line;
    ASSERT_EQ(H().Run("Undo", {}, false), 1);
  }
}

TEST_F(ToolWindowsTest, FilletValuesAndPositionComeBackAndAllPreviewShowsEveryCorner) {
  SelectOnly({Add("Rectangle", {"poly", "0,0", "10,10"})});
  CFilletDlg* d = OpenFillet();
  ASSERT_NE(d, nullptr);
  // The starting values 1 and 20 hold as long as nothing has been stored under Fillet yet.
  EXPECT_EQ(d->ItemText(CFilletDlg::kRadius), "1");
  EXPECT_EQ(d->ItemText(CFilletDlg::kVertices), "20");
  d->PressButton(CFilletDlg::kAllPreview);
  EXPECT_EQ(Fillet()->AllPreviewBuilds(), 1);
  d->PressButton(CFilletDlg::kLine);
  Type(*d, CFilletDlg::kRadius, "2.5");
  Type(*d, CFilletDlg::kVertices, "12");
  d->move(60, 70);
  // Esc is the close step: the values and the position are stored and the tool ends.
  PressEsc(d);
  EXPECT_NE(H().ToolMode(), kModeFillet);
  // Type 1 is the line type. The radius is stored with six decimals, 2.500000, yet the reopened
  // window shows 2.5.
  EXPECT_EQ(Profile().GetInt("Fillet", "Type", -1), 1);
  EXPECT_EQ(Profile().GetString("Fillet", "Radius", ""), "2.500000");
  EXPECT_EQ(Profile().GetInt("Fillet", "NumberofVertices", -1), 12);
  d = OpenFillet();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->pos(), QPoint(60, 70));
  EXPECT_EQ(d->ItemText(CFilletDlg::kRadius), "2.5");
  EXPECT_EQ(d->ItemText(CFilletDlg::kVertices), "12");
  EXPECT_EQ(d->ItemText(CFilletDlg::kRadiusLabel), "Distance (um)");
  EXPECT_FALSE(d->Item(CFilletDlg::kVertices)->isEnabled());
  EXPECT_EQ(Fillet()->Values().radius, 2.5);
  EXPECT_EQ(Fillet()->Values().type, 1);
  d->PressButton(CFilletDlg::kClose);
  QApplication::processEvents();
  EXPECT_NE(H().ToolMode(), kModeFillet);
}

TEST_F(ToolWindowsTest, ASingleCornerFromTheDialogGreysApplyAllUntilTheWindowIsMadeAgain) {
  SelectOnly({Add("Rectangle", {"poly", "0,0", "10,10"})});
  CFilletDlg* d = OpenFillet();
  ASSERT_NE(d, nullptr);
  // A corner line without "Dialog" leaves the window as it is.
  ASSERT_EQ(H().Run("Fillet", {"0,0", "1", "20", "curve"}, false), 1);
  EXPECT_TRUE(d->Item(CFilletDlg::kApplyAll)->isEnabled());
  // A click on a corner rounds it through the tool's own line, which carries "Dialog".
  const platform::PixPoint corner = H().View().WorldToClient({10000, 10000});
  ASSERT_TRUE(corner.x > 0 && corner.y > 0 && corner.x < H().View().ClientWidthPx() &&
              corner.y < H().View().ClientHeightPx())
      << corner.x << "," << corner.y;
  H().ClearRecords();
  H().Move(corner.x, corner.y);
  H().Press(corner.x, corner.y);
  H().Release(corner.x, corner.y);
  H().Paint();
  const std::vector<std::string> sent = Sent("Fillet");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_NE(sent[0].find(" Dialog"), std::string::npos) << sent[0];
  EXPECT_FALSE(d->Item(CFilletDlg::kApplyAll)->isEnabled());
  EXPECT_FALSE(d->Item(CFilletDlg::kAllPreview)->isEnabled());
  H().ClearRecords();
  // Calls the handler itself, since a disabled button would swallow the press; the refusal must
  // hold on this way in too.
  EXPECT_EQ(d->OnApplyAll(), 0);
  EXPECT_TRUE(Sent("Fillet").empty());
  d->PressButton(CFilletDlg::kClose);
  QApplication::processEvents();
  d = OpenFillet();
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(d->Item(CFilletDlg::kApplyAll)->isEnabled());
  EXPECT_TRUE(d->Item(CFilletDlg::kAllPreview)->isEnabled());
  d->PressButton(CFilletDlg::kClose);
}

TEST_F(ToolWindowsTest, StretchWithoutDisplacementAndEscChangeNothing) {
  SelectOnly({Add("Rectangle", {"poly", "0,0", "10,10"})});
  ASSERT_EQ(H().Run("OrthogonalObjectStretch", {}, false), 1);
  QApplication::processEvents();
  // Kept to compare later: after Esc the view must still hold this same tool, not a new one of the
  // same kind.
  auto* tool = dynamic_cast<COrthogonalStretchTool*>(H().View().Tool());
  ASSERT_NE(tool, nullptr);
  COrthogonalStretchDlg* d = OpenWindow<COrthogonalStretchDlg>();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->ItemText(COrthogonalStretchDlg::kX), "0");
  // The point (5,10) um is the middle of the top edge, so exactly that edge is picked.
  tool->PickEdge({5000, 10000}, false);
  ASSERT_EQ(tool->CountSelectedEdges(), 1);
  const std::string before = H().Dump();
  H().ClearRecords();
  // No displacement has been typed, so OK has nothing to send, and the picked edge and the window
  // must stay for another try.
  d->PressButton(platform::IDOK);
  EXPECT_TRUE(Sent("OrthogonalObjectStretch").empty());
  EXPECT_EQ(tool->CountSelectedEdges(), 1);
  EXPECT_TRUE(d->isVisible());
  // Unlike the Fillet window, this one ignores Esc.
  PressEsc(d);
  EXPECT_TRUE(d->isVisible());
  EXPECT_EQ(H().View().Tool(), tool);
  EXPECT_EQ(H().Dump(), before);
  // Y = 2 um stretches the picked top edge; the window stays for the next.
  Type(*d, COrthogonalStretchDlg::kY, "2");
  d->PressButton(platform::IDOK);
  // The line gives the two ends of the picked edge and then the displacement: the edge from 0,10
  // to 10,10 moves by 0,2, so the box top goes from 10000 to 12000.
  EXPECT_EQ(Sent("OrthogonalObjectStretch"), std::vector<std::string>{"OrthogonalObjectStretch 0,10 10,10 0,2"});
  // The line's handler stretched the rectangle.
  const CObj* stretched = Cell()->GetObjectAt(Cell()->GetObjectSlots() - 1);
  ASSERT_NE(stretched, nullptr);
  EXPECT_EQ(stretched->GetBox(), (Rect{0, 0, 10000, 12000}));
  EXPECT_TRUE(d->isVisible());
  d->move(30, 40);
  d->PressButton(platform::IDCANCEL);
  QApplication::processEvents();
  EXPECT_NE(H().ToolMode(), 41);
  EXPECT_EQ(OpenWindow<COrthogonalStretchDlg>(), nullptr);
  EXPECT_EQ(Profile().GetInt("OrthObjStretch", "XPos", -1), 30);
}

TEST_F(ToolWindowsTest, StopAndSelectKeepsOnlyTheCrossingPolygonAsOneJournaledStep) {
  ASSERT_EQ(H().Run("SAllowInvalidPolygon", {"on"}, false), 1);
  const int a = Add("Polygon", {"poly", "0,0", "4,0", "0,4", "0,0"});
  // The edges from (10,0) to (14,4) and from (14,0) to (10,4) cross at (12,2), which makes this
  // the one invalid polygon of the four objects.
  const int bow = Add("Polygon", {"poly", "10,0", "14,4", "14,0", "10,4", "10,0"});
  const int b = Add("Polygon", {"poly", "20,0", "24,0", "20,4", "20,0"});
  const int rect = Add("Rectangle", {"poly", "30,0", "34,4"});
  SelectOnly({a, bow, b, rect});
  struct Row {
    int button;
    int result;
    int left;  // selected afterwards
  };
  std::string caption;
  // Cancel stops with nothing changed; Stop && Select leaves the crossing polygon.
  for (const Row& r : {Row{platform::IDCANCEL, 0, 4}, Row{CInvalidPolygonWarningDlg::kStopAndSelect, 0, 1}}) {
    H().ClearRecords();
    EXPECT_EQ(RunWith("Merge", {}, [&](CDialog& d) { d.PressButton(r.button); }, &caption), r.result);
    EXPECT_EQ(std::as_const(*Cell()).Selection().GetSize(), r.left);
  }
  EXPECT_EQ(caption, "Warning Message");
  ASSERT_EQ(std::as_const(*Cell()).Selection().GetSize(), 1);
  EXPECT_EQ(std::as_const(*Cell()).Selection().GetAt(0), Cell()->GetObjectAt(bow));
  EXPECT_TRUE(Echoed("Select>  1 objects selected."));
  // The journal repeats the deselection inside one undo bracket.
  const std::vector<std::string> journal = JournalCommands(ReadFileBytes(TempPath("demo/top._00/Journaling.pro")));
  ASSERT_GE(journal.size(), 5u);
  // Only the last five lines are compared, since earlier commands of the test may be in the
  // journal too.
  const std::vector<std::string> tail(journal.end() - 5, journal.end());
  // Add returns slots, but the journal names objects by id.
  const auto id = [&](int slot) { return std::to_string(Cell()->GetObjectAt(slot)->GetId()); };
  EXPECT_EQ(tail, (std::vector<std::string>{"startnewundo", "deselectid " + id(a), "deselectid " + id(b),
                                            "deselectid " + id(rect), "stopnewundo"}));
  // One undo step gives the four back.
  ASSERT_EQ(H().Run("Undo", {}, false), 1);
  EXPECT_EQ(std::as_const(*Cell()).Selection().GetSize(), 4);
  for (int slot : {a, bow, b, rect}) EXPECT_TRUE(Cell()->GetObjectAt(slot)->GetSelected()) << slot;
  // Ignore goes on with the polygon as it is.
  EXPECT_EQ(RunWith("Merge", {}, [&](CDialog& d) { d.PressButton(platform::IDOK); }), 1);
}

TEST_F(ToolWindowsTest, PolygonsOfTenThousandVerticesGoUncheckedWhileThePreferenceIsOn) {
  ASSERT_EQ(H().Run("SAllowInvalidPolygon", {"on"}, false), 1);
  // A zigzag of 10,000 corners closed back across itself: invalid, and too big to check with the preference.
  std::vector<std::string> args = {"poly"};
  // x grows by 2 and y alternates between 100 and 104, ending at (20098,104). The outline then
  // drops to (20098,90) and runs back to (100,110), and that long edge cuts through the teeth.
  for (int i = 0; i < 10000; ++i) args.push_back(std::to_string(100 + 2 * i) + "," + std::to_string(100 + (i % 2) * 4));
  args.push_back(std::to_string(100 + 2 * 9999) + ",90");
  args.push_back("100,110");
  args.push_back("100,100");
  const int big = Add("Polygon", args);
  ASSERT_GE(static_cast<const CBoundary*>(Cell()->GetObjectAt(big))->GetVertexCount(), 10000);
  const int bow = Add("Polygon", {"poly", "10,0", "14,4", "14,0", "10,4", "10,0"});
  const int rect = Add("Rectangle", {"poly", "30,0", "34,4"});
  CEditorSettings& settings = H().Frame().EditorSettings();
  struct Row {
    int skip;
    std::vector<int> left;  // selected after Stop && Select
  };
  // With the check skipped only the small crossing polygon counts as invalid; with it on, both do.
  // The rectangle is valid and is dropped either way. The warning comes up in both rounds because
  // of the small polygon.
  for (const Row& r : {Row{1, {bow}}, Row{0, {big, bow}}}) {
    settings.SetDisableInvalidPolygonCheck10000Points(r.skip);
    SelectOnly({big, bow, rect});
    int asked = 0;
    EXPECT_EQ(RunWith("Merge", {}, [&](CDialog& d) {
                ++asked;
                d.PressButton(CInvalidPolygonWarningDlg::kStopAndSelect);
              }), 0) << r.skip;
    EXPECT_EQ(asked, 1) << r.skip;
    std::vector<int> left;
    for (int slot : {big, bow, rect})
      if (Cell()->GetObjectAt(slot)->GetSelected()) left.push_back(slot);
    EXPECT_EQ(left, r.left) << r.skip;
  }
  // With only the big polygon invalid: asked while the preference is off, not while it is on.
  for (const int skip : {0, 1}) {
    settings.SetDisableInvalidPolygonCheck10000Points(skip);
    SelectOnly({big, rect});
    int asked = 0;
    RunWith("Merge", {}, [&](CDialog& d) {
      ++asked;
      d.PressButton(platform::IDCANCEL);
    });
    EXPECT_EQ(asked, skip ? 0 : 1) << skip;
  }
}

TEST_F(ToolWindowsTest, TheWindowsLayOutSoundly) {
  SelectOnly({Add("Rectangle", {"poly", "0,0", "10,10"})});
  CFilletDlg* fillet = OpenFillet();
  ASSERT_NE(fillet, nullptr);
  platform::ui::testing::ExpectSoundLayout(fillet, "Fillet / Chamfer");
  fillet->PressButton(CFilletDlg::kClose);
  QApplication::processEvents();
  ASSERT_EQ(H().Run("OrthogonalObjectStretch", {}, false), 1);
  QApplication::processEvents();
  COrthogonalStretchDlg* stretch = OpenWindow<COrthogonalStretchDlg>();
  ASSERT_NE(stretch, nullptr);
  platform::ui::testing::ExpectSoundLayout(stretch, "Orthogonal Object Stretch");
  stretch->PressButton(platform::IDCANCEL);
  int shown = 0;
  // The hook must exist before Ask, which blocks until the dialog is dismissed. Hiding it without
  // pressing a button counts as Cancel, and the counter proves that the layout check ran.
  CDialog::ScopedModalHook hook([&](CDialog& d) {
    ++shown;
    QApplication::processEvents();
    platform::ui::testing::ExpectSoundLayout(&d, "Warning Message");
    d.hide();
  });
  CInvalidPolygonWarningDlg warning;
  EXPECT_EQ(warning.Ask(), kInvalidPolygonCancel);
  EXPECT_EQ(shown, 1);
}

TEST_F(ToolWindowsTest, BareWordsStartTheirTools) {
  const int rect = Add("Rectangle", {"poly", "0,0", "10,10"});
  const int other = Add("Rectangle", {"poly", "20,0", "30,10"});
  const auto align_window = [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (dynamic_cast<CAlignObjectDlg*>(w) && w->isVisible()) return true;
    return false;
  };
  struct Row {
    const char* word;
    int mode;
    std::function<bool()> window;  // the tool's own window, where it has one
  };
  // An empty function tests as false, so Fillet and Slice are checked by their mode alone.
  for (const Row& r : {Row{"Fillet", 40, {}}, Row{"AlignObject", 35, align_window},
                       Row{"Slice", 47, {}}}) {
    SelectOnly({rect, other});
    EXPECT_EQ(H().Run(r.word, {}, false), 1) << r.word;
    QApplication::processEvents();
    EXPECT_EQ(H().ToolMode(), r.mode) << r.word;
    if (r.window) {
      EXPECT_TRUE(r.window()) << r.word;
    }
    // Cancel ends the tool and closes its window, so the next word starts with no tool window left
    // over.
    H().Run("Cancel", {}, false);
    QApplication::processEvents();
    if (r.window) {
      EXPECT_FALSE(r.window()) << r.word;
    }
  }
  // Without a rectangle or polygon selected the fillet tool does not start.
  H().DeselectAll();
  // Run gives 0 here where the started tools gave 1, and the echoed warning tells the user why.
  EXPECT_EQ(H().Run("Fillet", {}, false), 0);
  EXPECT_TRUE(Echoed("WARNING>  First select boundaries or boxes."));
}

}  // namespace
