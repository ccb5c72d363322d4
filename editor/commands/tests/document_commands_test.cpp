// The creation and cell commands on the headless host's document, over a fresh copy of the demo project.

#include <gtest/gtest.h>

#include "editor/commands/command.h"
#include "editor/commands/document_commands.h"
#include "editor/commands/headless/headless_host.h"
#include "editor/commands/journal.h"
#include "editor/database/cell.h"
#include "editor/database/instance.h"
#include "editor/database/path.h"
#include "editor/document/cell_doc.h"
#include "platform/base/files.h"
#include "platform/base/install.h"
#include "platform/base/paths.h"
#include "platform/base/process.h"
#include "platform/base/profile.h"
#include "platform/base/testing/strict_prompts.h"
#include "platform/base/testing/test_fixture.h"

namespace {

using platform::testing::LogCapture;

class DocumentCommandsTest : public platform::testing::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    ASSERT_EQ(platform::RunProcess(DEMO_GENERATE, {TempDir()}), 0);
    host_ = std::make_unique<CHeadlessHost>();
    ASSERT_TRUE(host_->OpenProject(TempPath("demo.prj")));
    ASSERT_TRUE(host_->OpenCell("top"));
    doc_ = host_->Document();
    ASSERT_NE(doc_, nullptr);
  }
  void TearDown() override {
    host_.reset();
    TempDirTest::TearDown();
  }
  int Run(const std::string& line) {
    CCommand command;
    command.ParseLine(line);
    return host_->GetInterpreter()->Execute(command);
  }
  CObj* Newest() const { return doc_->GetEditCell()->GetObjectAt(doc_->GetEditCell()->GetNextObjectId() - 1); }

  std::unique_ptr<CHeadlessHost> host_;
  CCellDoc* doc_ = nullptr;
};

// Forms, their result and the text they print.
TEST_F(DocumentCommandsTest, FormsAndTheirAnswers) {
  struct Case {
    const char* line;
    int result;
    const char* text;  // printed; null: nothing asked
  };
  const Case cases[] = {
      {"Rectangle", 0, "ERROR>  Rectangle Fail\r\n"},
      {"Circle", 0, "ERROR>  Invalid Command\nUsage>  Circle {layer} {pt radius}\r\n"},
      {"Rectangle metal1 0,0 0,10", 0, "Warning>  Width/Height of rectangle must be more than zero.\r\n"},
      {"Triangle newlayer 0,0 10", 0, "Usage>  1.Triangle {layer} {pt Radius} [FOn]"},
      {"Triangle 0,0 10 LEFT", 0, "Usage>  1.Triangle"},
      {"Gravity nearest", 0, "Warning>  Gravity Command must be used with one parameter."},
      {"Gravity", 0, "Warning>  Gravity Command must be used with one parameter."},
      {"SnapMode vertical", 0, "Usage>  SnapMode {straight|vert|hor|1seg|2seg}"},
      {"Path 0.5 3 metal1 0,0 10,0", 0, "Usage>  Path {width} {type} {begin-ext} {end-ext} {layer} {pt}*"},
      {"Path -1 metal1 0,0 10,0", 0, "Usage>  Path {width} {type}"},
      {"Instance via 1,x", 0, "Usage>  Instance {name} {pt}"},
      {"Instance via", 0, "ERROR>  Instance Fail\r\n"},
      {"Instance top 0,0", 0, "Self Reference or Parents Reference are not permitted"},
      {"Instance Top", 0, "Self Reference or Parents Reference are not permitted"},
      {"Instance nosuch 0,0", 0, "ERROR>  Can't find cell 'nosuch'.\r\n"},
      {"Instance via 0,0 0 1 NO 2 3 -5 5", 0, "ERROR>  Dx/Dy must be positive.\r\n"},
      {"AutoWiring h 1 2 3 4 5 6 7 8 9", 0, "Usage>  autowiring h"},
      // The word alone opens its window; here no dialogs are installed.
      {"AutoWiring h", 0, "ERROR>  AutoWiring: the AutoWiring dialog is not built yet.\r\n"},
      {"AutoWiring v 2 d t 0,100 1 10 1 0 10,0 1 10 1 0", 0, "Usage>  autowiring h"},  // t is for h only
      {"AutoWiring v 2 d c 0,100 1 10 1 0 10,0 1 10 1 0 maybe", 0, "Usage>  autowiring h"},
      {"AutoWiring hv MIDDLE 1 s 0,10 1 2 1 0 10,10 1 2 1 10,0 1 2 1 0", 0, "Usage>  autowiring hv\r\n"},
      {"AutoWiring hv LEFTBOTTOM 1 s 0,10 1 2 1 0 10,10 1 2 1 10,0", 0, "Usage>  autowiring hv\r\n"},
      {"AutoWiring hv LEFTBOTTOM 1 s 0,10 1 2 1 0 10,10 1 2 1", 0, "Usage>  autowiring v"},  // 13 arguments
      {"AutoWiring v 2 d c 0,100 1 10 1 0 10,0 1 10 1 0", 1, nullptr},
      {"AutoWiring hv LEFTBOTTOM 1 s 0,10 1 2 1 0 10,10 1 2 1 10,0 1 2 1 0 off", 1, nullptr},
      {"LayerChange", 0, nullptr},
      {"Gravity edge", 1, nullptr},
      {"SnapMode VERT", 1, nullptr},
      {"Rectangle newlayer 0,0 1,1", 1, nullptr},  // Rectangle adds a layer the technology lacks
  };
  for (const Case& c : cases) {
    const int objects = doc_->GetEditCell()->CountObjects();
    LogCapture log;
    EXPECT_EQ(Run(c.line), c.result) << c.line;
    if (c.text) {
      EXPECT_TRUE(log.Contains(c.text)) << c.line;
    }
    if (c.result == 0) {
      EXPECT_EQ(doc_->GetEditCell()->CountObjects(), objects) << c.line;
    }
  }
  EXPECT_EQ(host_->DocFrameOf().gravity, 2);
  EXPECT_EQ(host_->GetSnapMode(), 1);
}

// The selection's shape operations check the selection before they start their tool; their point forms
// run the document's cuts.
TEST_F(DocumentCommandsTest, SelectionShapeOperationsCheckTheSelection) {
  struct Case {
    const char* line;
    const char* text;
  };
  const Case cases[] = {
      {"DeselectAll", nullptr},
      {"SubtractRectangle", "ERROR>  More than One Object must be selected.\r\n"},
      {"AddPoly", "ERROR>  Only a single Object must be selected.\r\n"},
      {"Path metal1 0,0 10,0", nullptr},
      {"AddRectangle", "ERROR>  The selected object is not appropriate to this operation.\r\n"},
      {"Rectangle metal1 0,0 1,1", nullptr},
      {"AddRectangle", "ERROR>  AddRectangle Fail\r\n"},  // the headless view starts no tool
      {"cutoutpoly", "ERROR>  CutoutPolygon Fail\r\n"},
      {"SubtractRectangle 0,0", "ERROR>  Invalid Command\nUsage>  SubtractRectangle {pt pt}\r\n"},
      {"CutoutPoly 0,0 1,0", "ERROR>  Invalid Command\nUsage>  CutoutPoly {pt pt pt pt {pt}*}\r\n"},
      {"SubtractRectangle 5,5 6,6", "ERROR>  Rectangle does not overlap with any selected objects.\r\n"},
  };
  for (const Case& c : cases) {
    LogCapture log;
    const int result = Run(c.line);
    if (c.text) {
      EXPECT_EQ(result, 0) << c.line;
      EXPECT_TRUE(log.Contains(c.text)) << c.line;
    }
  }
}

TEST_F(DocumentCommandsTest, PathSettingsStayUntilAPlainPath) {
  // Settings alone are kept though no tool can start.
  EXPECT_EQ(Run("Path 0.5"), 0);
  EXPECT_EQ(host_->DocFrameOf().path_overrides.active, 1);
  EXPECT_EQ(host_->DocFrameOf().path_overrides.width, 500);
  ASSERT_EQ(Run("Path 0.5 4 0.1 0.2 metal1 0,0 10,0"), 1);
  const auto* path = dynamic_cast<const CPath*>(Newest());
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(path->GetWidth(), 500);
  EXPECT_EQ(path->GetPathType(), 4);
  EXPECT_EQ(*path->GetExtensions(), (std::pair<int32_t, int32_t>{100, 200}));
  ASSERT_EQ(Run("Path metal1 0,10 10,10"), 1);
  EXPECT_EQ(host_->DocFrameOf().path_overrides.active, 0);
  path = dynamic_cast<const CPath*>(Newest());
  ASSERT_NE(path, nullptr);
  EXPECT_NE(path->GetWidth(), 500);
  EXPECT_EQ(doc_->latest_command, "Path");
}

TEST_F(DocumentCommandsTest, IntervalAddsTheCellsExtentAndPasteBlocksArguments) {
  ASSERT_EQ(Run("Instance via 0,0 0 1 NO 2 3 interval 5 5"), 1);
  const auto* array = dynamic_cast<const CInstance*>(Newest());
  ASSERT_NE(array, nullptr);
  const Rect& via = host_->GetProject()->FindCell("via", kFindPlain)->GetBox();
  EXPECT_EQ(array->GetColumnSpacing(), 5000 + (via.right - via.left));
  EXPECT_EQ(array->GetRowSpacing(), 5000 + (via.top - via.bottom));
  ASSERT_EQ(Run("Instance via 0,0 0 1 NO 2 3 5 5"), 1);
  EXPECT_EQ(dynamic_cast<const CInstance*>(Newest())->GetColumnSpacing(), 5000);

  host_->DocFrameOf().ViewOf(doc_)->tool_mode = 25;
  LogCapture log;
  EXPECT_EQ(Run("Rectangle metal1 0,0 1,1"), 0);
  EXPECT_TRUE(log.Contains("ERROR>  Object can't be created with command in Paste process.\r\n"));
  EXPECT_EQ(Run("Rectangle"), 0);  // the tool form passes the guard, and fails for want of a tool
  EXPECT_TRUE(log.Contains("ERROR>  Rectangle Fail\r\n"));
}

TEST_F(DocumentCommandsTest, CellCommandsSaveCopyAndClose) {
  ASSERT_EQ(Run("Rectangle metal1 0,0 1,1"), 1);
  EXPECT_EQ(Run("SaveCell nosuch"), 0);
  EXPECT_EQ(Run("SaveCell via"), 0);  // not opened
  ASSERT_EQ(Run("SaveCell"), 1);
  EXPECT_EQ(doc_->GetEditCell()->IsModified(), 0);
  ASSERT_EQ(Run("SaveCellAs copy1"), 1);
  EXPECT_EQ(doc_->GetEditCell()->GetName(), "copy1");
  EXPECT_NE(host_->GetProject()->FindCell("copy1", kFindPlain), nullptr);
  ASSERT_EQ(Run("OpenCell via"), 1);
  EXPECT_TRUE(host_->GetProject()->FindCell("via", kFindPlain)->HasFlags(kCellOpen));
  ASSERT_EQ(Run("CloseCell via"), 1);
  EXPECT_FALSE(host_->GetProject()->FindCell("via", kFindPlain)->HasFlags(kCellOpen));
  LogCapture log;
  EXPECT_EQ(Run("CloseCell via"), 0);
  EXPECT_TRUE(log.Contains("ERROR>  via is not opened, \r\n"));
}

TEST_F(DocumentCommandsTest, ConverterArgumentVectors) {
  using V = std::vector<std::string>;
  const std::string prj = host_->GetProject()->GetFullPath();
  const std::string tec = TempPath("demo.tec");  // the bare name found in the project folder
  EXPECT_EQ(ImportLayoutArgs("in.gds", "t.tec", "o.prj", "gds", 1, 0),
            (V{"-autorun", "-m", "g2m", "-g", "in.gds", "-t", "t.tec", "-p", "o.prj"}));
  EXPECT_EQ(ImportLayoutArgs("in.dxf", "", "o.prj", "DXF", 0, 1), (V{"-notech", "-m", "d2m", "-d", "in.dxf", "-p", "o.prj"}));
  EXPECT_EQ(ExportLayoutArgs("o.cif", "cif", 0, 1, 1),
            (V{"-autorun", "-nocase", "-ok", "-m", "m2c", "-c", "o.cif", "-p", prj, "-t", tec}));
  EXPECT_EQ(ExportLayoutArgs("o.dxf", "dxf", 1, 1, 0), (V{"-case", "-m", "m2d", "-d", "o.dxf", "-p", prj, "-t", tec}));
  // What is refused: a missing part, an unknown format.
  EXPECT_TRUE(ImportLayoutArgs("", "t.tec", "o.prj", "GDS", 1, 0).empty());
  EXPECT_TRUE(ImportLayoutArgs("in.gds", "", "o.prj", "GDS", 1, 0).empty());
  EXPECT_TRUE(ImportLayoutArgs("in.gds", "t.tec", "", "GDS", 1, 0).empty());
  EXPECT_TRUE(ImportLayoutArgs("in.oas", "t.tec", "o.prj", "OAS", 1, 0).empty());
  EXPECT_TRUE(ExportLayoutArgs("", "GDS", 1, 1, 0).empty());
  // No shell sees the names: what a shell would read as a second command stays part of one argument.
  ASSERT_EQ(Run("Export out;rm$(x).gds gds"), 1);
  ASSERT_FALSE(host_->ConverterRuns().empty());
  EXPECT_EQ(host_->ConverterRuns().back()[5], "out;rm$(x).gds");
}

TEST_F(DocumentCommandsTest, CloseProjectAsksForEachModifiedWindowAndCancelKeepsIt) {
  ASSERT_EQ(Run("Rectangle metal1 0,0 1,1"), 1);
  ASSERT_EQ(Run("OpenCell via"), 1);
  ASSERT_EQ(Run("Rectangle metal1 0,0 1,1"), 1);
  // The active window (via) is asked first; Cancel there keeps the project and both edits.
  host_->Prompts().AnswerSaveCell(platform::kSaveCancel);
  EXPECT_EQ(Run("CloseProject"), 0);
  ASSERT_NE(host_->GetProject(), nullptr);
  ASSERT_EQ(host_->Prompts().Calls().size(), 1u);
  EXPECT_EQ(host_->Prompts().Calls()[0].text, "Save Changes to Cell 'via'?");
  EXPECT_EQ(host_->DocFrameOf().CloseFlags().several, 0);
  // No to all discards both without a second question.
  host_->Prompts().AnswerSaveCell(platform::kSaveNoAll);
  LogCapture log;
  EXPECT_EQ(Run("CloseProject"), 1);
  EXPECT_EQ(host_->GetProject(), nullptr);
  EXPECT_EQ(host_->Prompts().Calls().size(), 2u);
  EXPECT_TRUE(log.Contains(">  Closing current project...\r\n"));
  EXPECT_TRUE(platform::FileExists(TempPath("demo.mlh")));
  // Reopened, the cells are as they were saved.
  ASSERT_TRUE(host_->OpenProject(TempPath("demo.prj")));
  ASSERT_TRUE(host_->OpenCell("via"));
  EXPECT_EQ(Run("OpenProject " + TempPath("demo.prj")), 1);  // the open project stays open
  EXPECT_NE(host_->Document(), nullptr);
}

// The operation group's turns and cuts: the word forms, the journal's general word with the added
// argument, the latest-command word, the tool guards.
TEST_F(DocumentCommandsTest, OperationCommandsTurnCutAndRefuseWhileAToolIsBusy) {
  ASSERT_EQ(Run("DeselectAll"), 1);
  ASSERT_EQ(Run("Rectangle metal1 0,0 4,2"), 1);
  EXPECT_EQ(Run("Rotate 1,2"), 0);
  EXPECT_EQ(Run("Reflect w"), 0);
  ASSERT_EQ(Run("RotateCW"), 1);
  EXPECT_EQ(doc_->latest_command, "RotateCW");
  EXPECT_EQ(Newest()->GetBox(), (Rect{1000, -1000, 3000, 3000}));
  ASSERT_EQ(Run("refxyz"), 0);  // no such word
  ASSERT_EQ(Run("Reflect xyz"), 1);
  ASSERT_EQ(Run("ReflectZ"), 1);
  EXPECT_EQ(doc_->latest_command, "ReflectZ");
  EXPECT_EQ(Newest()->GetBox(), (Rect{-3000, -3000, -1000, 1000}));
  ASSERT_EQ(Run("CutoutRectangle -2,-2 -1,4"), 1);
  EXPECT_EQ(doc_->GetEditCell()->Selection().GetSize(), 1);
  // Cut and move: three or four points; the layer operation wants no selection and known layers.
  EXPECT_EQ(Run("CutAndMove 0,0 5,5"), 0);
  ASSERT_EQ(Run("CutAndMove -3,-3 -2,2 0,1"), 1);
  EXPECT_EQ(doc_->latest_command, "CutAndMove");
  const struct {
    const char* line;
    const char* text;
  } layer_forms[] = {
      // The window only touches the selected piece: its cut leaves one unselected piece in its place.
      {"SelectAll", nullptr},
      {"LayerOperation metal1 on XOR metal2 off metal1", "ERROR>  You should not select any objects\r\n"},
      {"DeselectAll", nullptr},
      {"LayerOperation nolayer on AND metal2 on metal1", "ERROR>  Layer1 is not exist\r\n"},
      {"LayerOperation METAL1 yes XOR metal2 off metal1",
       "ERROR>  Invalid Command\nUsage>  LayerOperation LayerName {On|Off} {XOR|AND|OR|MINUS} LayerName {On|Off} "
       "LayerName\r\n"},
  };
  for (const auto& f : layer_forms) {
    LogCapture log;
    const int result = Run(f.line);
    if (f.text) {
      EXPECT_EQ(result, 0) << f.line;
      EXPECT_TRUE(log.Contains(f.text)) << f.line;
    }
  }
  ASSERT_EQ(Run("LayerOperation METAL1 on or metal1 on metal2"), 1);
  EXPECT_EQ(doc_->latest_command, "LayerOperation");
  CRecordingDocView* view = host_->DocFrameOf().ViewOf(doc_);
  const struct {
    int mode;
    const char* line;
    const char* text;
  } guards[] = {
      {kToolPaste, "Rotate 90", "ERROR>  Operation with command is not allowed in Paste process.\r\n"},
      {kToolPaste, "RotateCW", "ERROR>  Operation is not allowed in Paste process.\r\n"},
      {kToolFillet, "Rotate 90", "ERROR>  The command is not allowed in Fillet/Chamfer process.\r\n"},
      {kToolEditVertices, "Reflect x y", "ERROR>  The command is not allowed in Edit Vertices process.\r\n"},
  };
  for (const auto& g : guards) {
    view->tool_mode = g.mode;
    LogCapture log;
    EXPECT_EQ(Run(g.line), 0) << g.line;
    EXPECT_TRUE(log.Contains(g.text)) << g.line;
  }
  view->tool_mode = kToolSelect;
}

TEST_F(DocumentCommandsTest, TheVertexEditorBlocksTheCellGroup) {
  CRecordingDocView* view = host_->DocFrameOf().ViewOf(doc_);
  view->tool_mode = kToolEditVertices;
  LogCapture log;
  EXPECT_EQ(Run("SaveAll"), 0);
  EXPECT_TRUE(log.Contains("ERROR>  The command is not allowed in Edit Vertices process.\r\n"));
  view->tool_mode = kToolSelect;
  EXPECT_EQ(Run("SaveAll"), 1);
}

}  // namespace

// A replayed journal's option lines change the option in memory only: afterwards memory is back at what
// it was before, and so is the store, which the replay never wrote.
TEST_F(DocumentCommandsTest, AReplayedJournalLeavesTheOptionStoreAsItFoundIt) {
  ASSERT_EQ(Run("SnapMode hor"), 1);
  platform::CProfile store(platform::ProfileRoot::kCurrentUser, platform::kEditorProfileKey);
  ASSERT_EQ(store.GetInt("GravitySnapMode", "SnapMode", -1), 2);
  auto* journal = dynamic_cast<CJournal*>(doc_->GetEditCell()->GetJournal());
  ASSERT_NE(journal, nullptr);
  std::string text = "[VERSION=PRO]\n";
  for (int i = 0; i < 40; ++i) text += i % 2 ? "SnapMode straight\n" : "SnapMode 1seg\n";
  ASSERT_TRUE(platform::WriteWholeFile(platform::JoinPath(doc_->GetEditCell()->GetFolderPath(), kJournalFileName), text));
  platform::testing::StrictPrompts prompts;
  prompts.AnswerMessageBox(platform::IDOK);
  journal->Replay();
  ASSERT_EQ(prompts.Calls().size(), 1u);
  EXPECT_EQ(host_->GetSnapMode(), 2);
  EXPECT_EQ(store.GetInt("GravitySnapMode", "SnapMode", -1), 2);
}

// Repeat's forms: without distances the selection's size is the pitch, "interval" adds it to the given
// gaps; 1 x 1, no column or row and three arguments are refused with their texts.
TEST_F(DocumentCommandsTest, RepeatPitchesAndItsRefusals) {
  ASSERT_EQ(Run("DeselectAll"), 1);
  ASSERT_EQ(Run("Rectangle metal1 0,0 2,1"), 1);
  const struct {
    const char* line;
    Rect newest;  // the last copy's box
  } forms[] = {
      {"Repeat 2 1", {2000, 0, 4000, 1000}},
      {"Repeat 2 1 interval 1 1", {3000, 0, 5000, 1000}},
      {"Repeat 1 2 spacing 5 5", {0, 5000, 2000, 6000}},
  };
  for (const auto& f : forms) {
    ASSERT_EQ(Run(f.line), 1) << f.line;
    EXPECT_EQ(Newest()->GetBox(), f.newest) << f.line;
    EXPECT_EQ(doc_->latest_command, "Repeat");
    ASSERT_EQ(doc_->Undo(), 1);
  }
  const struct {
    const char* line;
    const char* text;
  } refusals[] = {
      {"Repeat 1 1 5 5", "ERROR>  The number of rows/columns must be greater than 1\r\n"},
      {"Repeat 0 2", "ERROR>  The number of rows/columns must be at least 1\r\n"},
      {"Repeat 2 -1 5 5", "ERROR>  The number of rows/columns must be at least 1\r\n"},
      {"Repeat 2 3 1",
       "ERROR>  Invalid Command\nUsage>  Repeat {columns rows {{dist-type} x-dist y-dist {angle {bSeparateCheck "
       "{on|off}}}}}\r\n"},
      {"Repeat", "ERROR>  Repeat: the Repeat dialog is not built yet.\r\n"},
  };
  for (const auto& r : refusals) {
    LogCapture log;
    EXPECT_EQ(Run(r.line), 0) << r.line;
    EXPECT_TRUE(log.Contains(r.text)) << r.line;
  }
}

// A window selection is undone to the selection before it and redone to the whole, whether it adds to
// the selection, adds with auto-deselection off, or has the selection deselected first (a step of its
// own); an object the window meets that was selected already stays selected throughout.
TEST_F(DocumentCommandsTest, WindowSelectionsUndoToTheSelectionBefore) {
  CCell* cell = doc_->GetEditCell();
  const auto selected = [&] {
    std::vector<int> ids;
    for (CObj* o : std::as_const(*cell).Selection()) ids.push_back(o->GetId());
    std::sort(ids.begin(), ids.end());
    return ids;
  };
  ASSERT_EQ(Run("DeselectAll"), 1);
  std::vector<int> id;
  for (int i = 0; i < 4; ++i) {
    const std::string x0 = std::to_string(5000 + 2 * i), x1 = std::to_string(5001 + 2 * i);
    ASSERT_EQ(Run("Rectangle metal1 " + x0 + ",5000 " + x1 + ",5001"), 1);
    id.push_back(Newest()->GetId());
  }
  const struct {
    const char* name;
    const char* window;
    int auto_deselect;
    std::vector<int> after;  // indexes into id
    int undos;               // to the selection before
  } cases[] = {
      {"added", "SelectAddWindow 5001.5,4999 5005.5,5002", 1, {0, 1, 2, 3}, 1},
      {"without auto-deselection", "SelectWindow 5001.5,4999 5005.5,5002", 0, {0, 1, 2, 3}, 1},
      {"after a deselection", "SelectWindow 5001.5,4999 5005.5,5002", 1, {1, 2}, 2},
  };
  for (const auto& c : cases) {
    host_->GetSettings()->auto_deselect = c.auto_deselect;
    ASSERT_EQ(Run("DeselectAll"), 1);
    // Selected out of id order; the window meets 1 and 2.
    ASSERT_EQ(Run("SelectId " + std::to_string(id[3])), 1) << c.name;
    ASSERT_EQ(Run("SelectId " + std::to_string(id[0])), 1) << c.name;
    ASSERT_EQ(Run("SelectId " + std::to_string(id[2])), 1) << c.name;
    const std::vector<int> before = selected();
    ASSERT_EQ(Run(c.window), 1) << c.name;
    std::vector<int> after;
    for (int k : c.after) after.push_back(id[size_t(k)]);
    std::sort(after.begin(), after.end());
    EXPECT_EQ(selected(), after) << c.name;
    for (int u = 0; u < c.undos; ++u) ASSERT_EQ(doc_->Undo(), 1) << c.name;
    EXPECT_EQ(selected(), before) << c.name;
    for (int u = 0; u < c.undos; ++u) ASSERT_EQ(doc_->Redo(), 1) << c.name;
    EXPECT_EQ(selected(), after) << c.name;
  }
  host_->GetSettings()->auto_deselect = 1;
}
