// The parameter dialogs in the real frame, opened through the command dialog seam with a modal hook:
// the preview protocol (nothing previewed enters the cell or the undo chain), the engines' objects
// against what the commands make, and each dialog's checks and values.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <algorithm>
#include <cmath>
#include <functional>
#include <tuple>
#include <string>
#include <vector>

#include "editor/commands/command_dialogs.h"
#include "editor/database/cell.h"
#include "editor/database/circle.h"
#include "editor/database/instance.h"
#include "editor/database/obj.h"
#include "editor/dialogs/parameter/corner_dlgs.h"
#include "editor/dialogs/parameter/parameter_dialogs.h"
#include "editor/dialogs/parameter/set_repeat_dlg.h"
#include "editor/dialogs/parameter/size_dlg.h"
#include "editor/dialogs/parameter/size_message_dlgs.h"
#include "editor/dialogs/parameter/turn_dlgs.h"
#include "editor/dialogs/preview/edit_preview_tool.h"
#include "editor/document/cell_doc.h"
#include "editor/document/size_prompts.h"
#include "editor/frame/app/main_frame.h"
#include "editor/frame/settings/editor_settings.h"
#include "editor/frame/view/cell_view.h"
#include "editor/dialogs/tests/dialog_fixture.h"
#include "platform/base/install.h"
#include "platform/base/profile.h"
#include "platform/base/scripted_prompts.h"
#include "platform/base/text.h"
#include "platform/ui/testing/dialog_layout_check.h"

namespace {

using platform::ui::CDialog;

// The fixture works on a copy of SUITE_BUILD_DIR's demo project. Its top cell holds ids 0..7; the fixture adds two rectangles (8 and 9) on the current layer.
class ParamDialogs : public DialogFixture {
 protected:
  void SetUp() override {
    DialogFixture::SetUp();
    ASSERT_EQ(H().Run("Rectangle", {"30,0", "40,10"}), 1);
    ASSERT_EQ(H().Run("Rectangle", {"50,0", "60,10"}), 1);
    H().DeselectAll();
    H().Paint();
  }
  CCell& Cell() { return *H().View().GetEditCell(); }
  CCellDoc& Doc() { return *H().View().Document(); }
  CParameterDialogs& Dialogs() { return *ParameterDialogs(); }
  const CObj* Obj(int id) { return Cell().GetObjectAt(id); }
  std::string Undo() { return Doc().IsUndoEmpty() ? "empty" : "steps"; }
  // The preview tool current in the view, or null.
  CEditPreviewTool* PreviewTool() { return dynamic_cast<CEditPreviewTool*>(H().View().Tool()); }
};

// Every preview dialog: Preview shows a result drawn by the mode-51 tool while the held objects are out
// of the cell; Cancel and OK give back exactly the cell as it was, with its ids, its selection and
// its undo chain, and the select tool comes back.
TEST_F(ParamDialogs, PreviewThenCancelOrOkLeavesTheCellAsItWas) {
  struct Case {
    const char* name;
    std::function<DialogAnswer(CCommandDialogs&)> call;
    std::function<void(CDialog&)> fill;
    bool holds;
  };
  const std::vector<Case> cases = {
      {"rotate", [](CCommandDialogs& c) { RotateDialogValues v; return c.Rotate(&v); },
       [](CDialog& d) { Type(d, CRotateDlg::kAngle, "45"); }, true},
      {"reflect", [](CCommandDialogs& c) { ReflectDialogValues v; return c.Reflect(&v); },
       [](CDialog& d) { d.PressButton(CReflectDlg::kY); }, true},
      {"corner", [](CCommandDialogs& c) { CornerDialogValues v; return c.Corner(&v); },
       [](CDialog& d) { Type(d, CCornerDlg::kSize, "1"); }, false},
      {"octbias", [](CCommandDialogs& c) { OctbiasDialogValues v; return c.Octbias(&v); },
       [](CDialog& d) { Type(d, COctbiasDlg::kRadius, "1"); }, true},
      {"size", [](CCommandDialogs& c) { SizeDialogValues v; return c.Size(&v); },
       [](CDialog& d) { Type(d, CSizeDlg::kX, "1"); }, true},
  };
  ASSERT_TRUE(H().Select({8, 9}));
  const std::string before = H().Dump();
  const std::string undo = Undo();
  for (const Case& c : cases) {
    for (int end : {int(platform::IDCANCEL), 0 /* close box */, int(platform::IDOK)}) {
      SCOPED_TRACE(std::string(c.name) + " " + std::to_string(end));
      int objects_during = -1, mode_during = -1;
      size_t previews = 0;
      const DialogAnswer a = Open(c.call, [&](CDialog& d) {
        c.fill(d);
        d.PressButton(c.name == std::string("rotate") ? CRotateDlg::kPreview : 1597);
        H().Paint();
        mode_during = H().ToolMode();
        objects_during = Cell().CountObjects();
        if (CEditPreviewTool* t = PreviewTool()) previews = t->PreviewObjects().size();
        if (end == 0)
          d.close();
        else
          d.PressButton(end);
      });
      EXPECT_EQ(a, end == platform::IDOK ? kDialogOk : kDialogCancel);
      EXPECT_EQ(mode_during, kModeEditPreview);
      EXPECT_GT(previews, 0u);
      EXPECT_EQ(objects_during, c.holds ? 8 : 10);
      H().Paint();
      EXPECT_EQ(H().ToolMode(), 10);
      EXPECT_EQ(H().Dump(), before);
      EXPECT_EQ(Undo(), undo);
    }
  }
}

TEST_F(ParamDialogs, RotateKeepsRectanglesAtRightAnglesAndTurnsThemIntoPolygonsOtherwise) {
  ASSERT_TRUE(H().Select({8}));
  const std::string before = H().Dump();
  std::vector<int> kinds;
  Open([](CCommandDialogs& c) { RotateDialogValues v; return c.Rotate(&v); }, [&](CDialog& d) {
    for (const char* angle : {"90", "45"}) {
      Type(d, CRotateDlg::kAngle, angle);
      static_cast<CRotateDlg&>(d).Preview();
      ASSERT_NE(PreviewTool(), nullptr);
      ASSERT_EQ(PreviewTool()->PreviewObjects().size(), 1u);
      kinds.push_back(PreviewTool()->PreviewObjects()[0]->GetKind());
    }
    d.PressButton(platform::IDCANCEL);
  });
  EXPECT_EQ(kinds, (std::vector<int>{kKindBox, kKindBoundary}));
  EXPECT_EQ(H().Dump(), before);
  EXPECT_EQ(Obj(8)->GetKind(), kKindBox);
}

// The preview's objects are the command's: what Rotate 30 and Size 1 micro add equals the preview.
TEST_F(ParamDialogs, PreviewShowsWhatTheCommandMakes) {
  struct Case {
    const char* word;
    std::vector<std::string> args;
    std::function<int(CEditPreviewTool&)> engine;
  } cases[] = {
      {"Rotate", {"30"}, [](CEditPreviewTool& t) { return t.PreviewRotate(30); }},
      {"Reflect", {"Z"}, [](CEditPreviewTool& t) { return t.PreviewReflect('z'); }},
      {"Size", {"1", "micro"}, [](CEditPreviewTool& t) { return t.PreviewSize(1, 0, 0, 1); }},
      {"Octbias", {"1"}, [](CEditPreviewTool& t) { return t.PreviewOctbias(1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    H().DeselectAll();
    ASSERT_TRUE(H().Select({3, 8}));
    {
      auto tool = std::make_unique<CEditPreviewTool>(&H().View());
      CEditPreviewTool* t = tool.get();
      H().View().SetMouseTool(std::move(tool));
      ASSERT_EQ(c.engine(*t), 1);
      // Labels stay as they are (the size preview leaves them out); the shapes made are compared.
      std::vector<Rect> boxes;
      for (const CObj* o : t->PreviewObjects())
        if (o->GetKind() != kKindText) boxes.push_back(o->GetBox());
      H().Run("Cancel", {}, false);
      ASSERT_EQ(H().Run(c.word, c.args), 1);
      std::vector<Rect> made;
      for (const CObj* o : Cell().Selection())
        if (o && o->GetKind() != kKindText) made.push_back(o->GetBox());
      const auto order = [](const Rect& a, const Rect& b) {
        return std::tie(a.left, a.bottom, a.right, a.top) < std::tie(b.left, b.bottom, b.right, b.top);
      };
      std::sort(made.begin(), made.end(), order);
      std::sort(boxes.begin(), boxes.end(), order);
      EXPECT_EQ(made.size(), boxes.size());
      EXPECT_EQ(made, boxes);
    }
    ASSERT_EQ(Doc().Undo(), 1);
  }
}

TEST_F(ParamDialogs, RotateTakesOnlyANumberAndShowsItWithSixDecimals) {
  struct Case {
    const char* text;
    DialogAnswer answer;
    double angle;
  } cases[] = {{"-30.5", kDialogOk, -30.5},
               {"abc", kDialogCancel, 0},
               {"", kDialogCancel, 0},
               {"1.2.3", kDialogCancel, 0}};
  ASSERT_TRUE(H().Select({8}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    RotateDialogValues v;
    bool stayed_open = false;
    const DialogAnswer a = Open([&](CCommandDialogs& d) { return d.Rotate(&v); }, [&](CDialog& d) {
      Type(d, CRotateDlg::kAngle, c.text);
      d.PressButton(platform::IDOK);
      stayed_open = d.Result() != platform::IDOK;
      if (stayed_open) d.PressButton(platform::IDCANCEL);
    });
    EXPECT_EQ(a, c.answer);
    if (c.answer == kDialogOk) {
      EXPECT_DOUBLE_EQ(v.angle, c.angle);
      EXPECT_EQ(Dialogs().RotateDialog().AngleText(), "-30.500000");
      EXPECT_EQ(DialogArgs(v), (std::vector<std::string>{"-30.5"}));
    } else {
      EXPECT_TRUE(stayed_open);
    }
  }
}

TEST_F(ParamDialogs, CornerAndOctbiasRefuseSizesThatChangeNothing) {
  struct Case {
    int dialog;  // 0 corner, 1 octbias
    const char* text;
    const char* message;  // empty: accepted
  } cases[] = {{0, "0", "0 um corner does not make any change"},
               {0, "-1", "negative value does not permitted"},
               {0, "0.5", ""},
               {1, "0", "0 um corner does not make any change"},
               {1, "-1", ""}};
  ASSERT_TRUE(H().Select({8}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const size_t mark = H().Prompts().Calls().size();
    CornerDialogValues cv;
    OctbiasDialogValues ov;
    const auto call = [&](CCommandDialogs& d) { return c.dialog == 0 ? d.Corner(&cv) : d.Octbias(&ov); };
    const DialogAnswer a = Open(call, [&](CDialog& d) {
      Type(d, c.dialog == 0 ? int(CCornerDlg::kSize) : int(COctbiasDlg::kRadius), c.text);
      d.PressButton(platform::IDOK);
      if (d.Result() != platform::IDOK) d.PressButton(platform::IDCANCEL);
    });
    const auto boxes = BoxesSince(mark);
    if (*c.message) {
      EXPECT_EQ(a, kDialogCancel);
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].text, c.message);
    } else {
      EXPECT_EQ(a, kDialogOk);
      EXPECT_TRUE(boxes.empty());
    }
  }
  EXPECT_EQ(DialogArgs(CornerDialogValues{45, 1, 0, 0.5}),
            (std::vector<std::string>{"45", "outside", "inner", "0.5"}));
}

// Once a preview shows, typing a new value redraws it at once; a value failing its check keeps it.
TEST_F(ParamDialogs, LivePreviewFollowsEveryChangeAfterTheFirstPreview) {
  ASSERT_TRUE(H().Select({8}));
  std::vector<Rect> boxes;
  size_t boxes_before_preview = 0;
  Open([](CCommandDialogs& c) { SizeDialogValues v; return c.Size(&v); }, [&](CDialog& d) {
    auto& size = static_cast<CSizeDlg&>(d);
    Type(d, CSizeDlg::kX, "1");
    QApplication::processEvents();
    boxes_before_preview = PreviewTool() ? PreviewTool()->PreviewObjects().size() : 0;
    size.Preview();
    for (const char* x : {"2", "abc", "0.5"}) {
      if (PreviewTool() && !PreviewTool()->PreviewObjects().empty()) boxes.push_back(PreviewTool()->PreviewObjects()[0]->GetBox());
      Type(d, CSizeDlg::kX, x);
      QApplication::processEvents();
    }
    if (PreviewTool() && !PreviewTool()->PreviewObjects().empty()) boxes.push_back(PreviewTool()->PreviewObjects()[0]->GetBox());
    d.PressButton(platform::IDCANCEL);
  });
  EXPECT_EQ(boxes_before_preview, 0u);
  EXPECT_EQ(boxes, (std::vector<Rect>{{29000, -1000, 41000, 11000},
                                      {28000, -2000, 42000, 12000},
                                      {28000, -2000, 42000, 12000},
                                      {29500, -500, 40500, 10500}}));
}

TEST_F(ParamDialogs, SizeReadoutsFollowTheUnit) {
  ASSERT_TRUE(H().Select({8}));  // 10 um x 10 um
  std::vector<std::string> shown;
  const auto readout = [](CDialog& d) { return d.ItemText(CSizeDlg::kReadout); };
  Open([](CCommandDialogs& c) { SizeDialogValues v; return c.Size(&v); }, [&](CDialog& d) {
    auto* unit = d.ItemAs<QComboBox>(CSizeDlg::kUnit);
    Type(d, CSizeDlg::kX, "2.5");
    unit->setCurrentIndex(2);  // area
    shown.push_back(d.ItemText(CSizeDlg::kX) + " " + readout(d));
    Type(d, CSizeDlg::kX, "400");
    shown.push_back(readout(d));
    unit->setCurrentIndex(1);  // %
    Type(d, CSizeDlg::kX, "150");
    shown.push_back(readout(d));
    unit->setCurrentIndex(0);  // back to um
    shown.push_back(d.ItemText(CSizeDlg::kX));
    d.PressButton(platform::IDCANCEL);
  });
  EXPECT_EQ(shown, (std::vector<std::string>{"100 100.000000%", "200.000000%", "225.000000 um2", "2.5"}));
}

TEST_F(ParamDialogs, SizeOkChecksAndTheLineItCompletes) {
  struct Case {
    int unequal;
    int unit;  // combo index
    const char* x;
    const char* y;
    const char* message;  // empty: OK
    std::vector<std::string> args;
  } cases[] = {
      {0, 0, "2", "", "", {"2", "micro"}},
      {0, 0, "-0.5", "", "", {"-0.5", "micro"}},
      {0, 1, "0", "", "0% resizing is not allowed", {}},
      {0, 1, "-5", "", "minus % resizing is not allowed", {}},
      {0, 2, "0", "", "0 area resizing is not allowed", {}},
      {0, 2, "-5", "", "minus area resizing is not allowed", {}},
      {0, 0, "1000001", "", "x-y input value is too big", {}},
      {0, 2, "4000000000001", "", "x-y input value is too big", {}},
      {0, 1, "150", "", "", {"150", "ratio"}},
      {0, 2, "400", "", "", {"400", "area"}},
      {1, 1, "0", "10", "0% resizing is not allowed", {}},
      {1, 1, "10", "-1", "minus % resizing is not allowed", {}},
      {1, 1, "2000000", "10", "x input value is too big", {}},
      {1, 1, "10", "2000000", "y input value is too big", {}},
      {1, 1, "110", "90", "", {"110", "90", "ratio"}},
  };
  ASSERT_TRUE(H().Select({8}));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.x) + " " + c.y);
    size_t mark = 0;
    SizeDialogValues v;
    const DialogAnswer a = Open([&](CCommandDialogs& d) { return d.Size(&v); }, [&](CDialog& d) {
      d.ItemAs<QComboBox>(CSizeDlg::kEqual)->setCurrentIndex(c.unequal);
      if (!c.unequal) d.ItemAs<QComboBox>(CSizeDlg::kUnit)->setCurrentIndex(c.unit);
      // A negative amount is refused by the read-out as soon as it is typed.
      mark = H().Prompts().Calls().size();
      Type(d, CSizeDlg::kX, c.x);
      if (c.unequal) Type(d, CSizeDlg::kY, c.y);
      d.PressButton(platform::IDOK);
      if (d.Result() != platform::IDOK) d.PressButton(platform::IDCANCEL);
    });
    const auto boxes = BoxesSince(mark);
    if (*c.message) {
      EXPECT_EQ(a, kDialogCancel);
      ASSERT_GE(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].text, c.message);
      EXPECT_EQ(boxes[0].icon, platform::MessageIcon::kStop);
    } else {
      EXPECT_EQ(a, kDialogOk);
      EXPECT_EQ(DialogArgs(v), c.args);
    }
  }
  // OK wrote the unequal mode last.
  const platform::CProfile profile(platform::ProfileRoot::kCurrentUser, platform::kEditorProfileKey);
  EXPECT_EQ(profile.GetInt("OptionSizeSelection", "Equal", -1), 1);
  EXPECT_EQ(profile.GetString("OptionSizeSelection", "Unit", ""), "%");
}

// The line a dialog's values complete, typed, is the command the interpreter runs.
TEST_F(ParamDialogs, EchoedLinesTypeBackAsTheSameCommand) {
  ASSERT_TRUE(H().Select({8, 9}));
  const struct {
    const char* word;
    std::vector<std::string> args;
  } lines[] = {{"Size", DialogArgs(SizeDialogValues{2, 0, 0, 1})},
               {"Rotate", DialogArgs(RotateDialogValues{33.3333})},
               {"Reflect", DialogArgs(ReflectDialogValues{'Y'})},
               {"Octbias", DialogArgs(OctbiasDialogValues{0.5})}};
  for (const auto& l : lines) {
    SCOPED_TRACE(l.word);
    H().ClearRecords();
    EXPECT_EQ(H().Run(l.word, l.args), 1) << H().Echoes().back();
    ASSERT_FALSE(H().Commands().empty());
    const std::string echo = DialogEchoLine(l.word, l.args);
    EXPECT_EQ("Command>  " + H().Commands().back() + "\r\n", echo);
  }
  EXPECT_EQ(DialogEchoLine("Size", DialogArgs(SizeDialogValues{2, 0, 0, 1})), "Command>  Size 2 micro\r\n");
  EXPECT_EQ(DialogArgs(RotateDialogValues{33.3333}), (std::vector<std::string>{"33.3333"}));
}

std::string ObjectLines(const std::string& dump) {
  std::string kept;
  size_t at = 0;
  while (at < dump.size()) {
    size_t end = dump.find('\n', at);
    if (end == std::string::npos) end = dump.size();
    const std::string line = dump.substr(at, end - at);
    if (line.rfind("selection", 0) != 0 && line.rfind("next id", 0) != 0) kept += line + "\n";
    at = end + 1;
  }
  return kept;
}

// The words typed without their values open their dialogs in the window: OK echoes the completed line
// once, runs it as typed (one command recorded, one undo step), Cancel ends the command with 1 and
// leaves the cell as it was.
TEST_F(ParamDialogs, BareWordsOpenTheirDialogsAndRunTheCompletedLine) {
  const struct {
    const char* word;
    std::function<void(CDialog&)> fill;
    const char* line;
  } cases[] = {
      {"Size", [](CDialog& d) { Type(d, CSizeDlg::kX, "2"); }, "Size 2 micro"},
      {"Rotate", [](CDialog& d) { Type(d, CRotateDlg::kAngle, "33.3333"); }, "Rotate 33.3333"},
      {"Reflect", [](CDialog& d) { d.PressButton(CReflectDlg::kY); }, "Reflect Y"},
      {"Octbias", [](CDialog& d) { Type(d, COctbiasDlg::kRadius, "0.5"); }, "Octbias 0.5"},
  };
  ASSERT_TRUE(H().Select({8, 9}));
  const std::string before = H().Dump();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    platform::ui::CDialog::ScopedModalHook cancel([&](CDialog& d) {
      QApplication::processEvents();
      c.fill(d);
      d.PressButton(platform::IDCANCEL);
    });
    EXPECT_EQ(H().Run(c.word), 1);
    EXPECT_EQ(H().Dump(), before);
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    H().ClearRecords();
    {
      platform::ui::CDialog::ScopedModalHook ok([&](CDialog& d) {
        QApplication::processEvents();
        c.fill(d);
        d.PressButton(platform::IDOK);
      });
      EXPECT_EQ(H().Run(c.word), 1);
    }
    const std::vector<std::string> echoes = H().Echoes();
    EXPECT_EQ(std::count(echoes.begin(), echoes.end(), std::string("Command>  ") + c.line), 1);
    ASSERT_EQ(H().Commands().size(), 1u);
    EXPECT_EQ(H().Commands().back(), c.word);
    EXPECT_NE(H().Dump(), before);
    // Undo gives back the objects (the next free id and the selection's order are the undo chain's).
    ASSERT_EQ(Doc().Undo(), 1);
    EXPECT_EQ(ObjectLines(H().Dump()), ObjectLines(before));
  }
}

// Set Repeat in The Object: the dialog opened by the bare word previews exactly the copies its OK adds
// (inside the target, thinned to the density, every second place first); the selection stays in the
// cell while it previews.
TEST_F(ParamDialogs, SetRepeatPreviewsTheCopiesItsOkAdds) {
  ASSERT_EQ(H().Run("Rectangle", {"30,20", "80,70"}), 1);  // id 10, the target of source 8 (10 x 10)
  const struct {
    const char* x;
    const char* density;
    size_t copies;
    const char* line;
  } cases[] = {
      {"0", "100", 25, "SetObjectRepeat 0 0 100"},  // 5 x 5 places, all inside
      {"0", "50", 13, "SetObjectRepeat 0 0 50"},    // 25 kept, 12 taken out at a step of 2
      {"5", "100", 15, "SetObjectRepeat 5 0 100"},  // a pitch of 15 leaves 3 columns
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    H().DeselectAll();
    ASSERT_TRUE(H().Select({8, 10}));
    const int before = Cell().CountObjects();
    std::vector<Rect> previewed;
    int objects_during = 0;
    H().ClearRecords();
    {
      platform::ui::CDialog::ScopedModalHook ok([&](CDialog& d) {
        QApplication::processEvents();
        Type(d, CSetRepeatDlg::kXInterval, c.x);
        Type(d, CSetRepeatDlg::kDensity, c.density);
        d.PressButton(CSetRepeatDlg::kPreview);
        H().Paint();
        objects_during = Cell().CountObjects();
        if (CEditPreviewTool* t = PreviewTool())
          for (const CObj* o : t->PreviewObjects()) previewed.push_back(o->GetBox());
        d.PressButton(platform::IDOK);
      });
      EXPECT_EQ(H().Run("SetObjectRepeat"), 1);
    }
    EXPECT_EQ(objects_during, before);
    const std::vector<std::string> echoes = H().Echoes();
    EXPECT_EQ(std::count(echoes.begin(), echoes.end(), std::string("Command>  ") + c.line), 1);
    std::vector<Rect> made;
    for (int id = 0; id < Cell().GetObjectSlots(); ++id)
      if (const CObj* o = Obj(id); o && id >= before) made.push_back(o->GetBox());
    EXPECT_EQ(made.size(), c.copies);
    EXPECT_EQ(previewed, made);
    ASSERT_EQ(Doc().Undo(), 1);
    EXPECT_EQ(Cell().CountObjects(), before);
  }
}

TEST_F(ParamDialogs, LayoutsAreSound) {
  platform::ui::testing::ExpectSoundModalLayouts({&Dialogs().SizeDialog(), &Dialogs().RotateDialog(),
                                                  &Dialogs().ReflectDialog(), &Dialogs().CornerDialog(),
                                                  &Dialogs().OctbiasDialog()});
}

}  // namespace

namespace {

// The size questions remember a ticked answer: given again without the dialog until "ShowMessage" is
// set back; a stored answer other than 0 or 1 shows the dialog again.
TEST_F(ParamDialogs, SizeQuestionsRememberATickedAnswer) {
  for (int kind : {int(kSizePromptConvert), int(kSizePromptCircleEllipse)}) {
    SCOPED_TRACE(kind);
    int shown = 0;
    std::string caption;
    CDialog::ScopedModalHook hook([&](CDialog& d) {
      ++shown;
      caption = d.windowTitle().toStdString();
      Tick(d, CSizeQuestionDlg::kDoNotShow, true);
      d.PressButton(platform::IDCANCEL);
    });
    EXPECT_EQ(AnswerSizePrompt(kind), 0);
    EXPECT_EQ(caption, kind == kSizePromptConvert ? "Size Message" : "Circle/Ellipse Size Message");
    EXPECT_EQ(AnswerSizePrompt(kind), 0);
    EXPECT_EQ(shown, 1);
    const char* section = kind == kSizePromptConvert ? "SizeOperation" : "CircleEllipseSize";
    const char* key = kind == kSizePromptConvert ? "ConvertDataType" : "IgnoreInaccuracy";
    platform::CProfile profile(platform::ProfileRoot::kCurrentUser, platform::kEditorProfileKey);
    EXPECT_EQ(profile.GetInt(section, "ShowMessage", -1), 0);
    profile.WriteInt(section, key, 2);
    AnswerSizePrompt(kind);
    EXPECT_EQ(shown, 2);
  }
}

}  // namespace

namespace {

using OpenCall = std::function<DialogAnswer(CCommandDialogs&)>;

// What the window shows while a preview is up: the cell without the held objects (the back buffer is
// rebuilt once they leave; Corner holds nothing), and a second Preview leaves no pixel of the first:
// the window equals the one a single Preview of the second values gives.
TEST_F(ParamDialogs, PreviewShowsOnlyItsLatestResultOverTheCellWithoutTheHeldObjects) {
  const struct {
    const char* name;
    OpenCall call;
    int field;
    const char *first, *second;
    bool holds;
  } cases[] = {
      {"size", [](CCommandDialogs& c) { SizeDialogValues v; return c.Size(&v); }, CSizeDlg::kX, "3", "1", true},
      {"rotate", [](CCommandDialogs& c) { RotateDialogValues v; return c.Rotate(&v); }, CRotateDlg::kAngle, "30", "60",
       true},
      {"corner", [](CCommandDialogs& c) { CornerDialogValues v; return c.Corner(&v); }, CCornerDlg::kSize, "3", "1",
       false},
  };
  H().Run("ZoomFit", {}, false);
  ASSERT_TRUE(H().Select({8}));
  H().Paint();
  const QImage with = H().BackBuffer();
  ASSERT_EQ(H().Run("Delete", {}, false), 1);
  H().Paint();
  const QImage without = H().BackBuffer();
  ASSERT_EQ(Doc().Undo(), 1);
  SelectOnly({8});
  H().Paint();
  ASSERT_EQ(H().BackBuffer(), with);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QImage once, twice, held;
    Open(c.call, [&](CDialog& d) {
      Type(d, c.field, c.second);
      d.PressButton(CSizeDlg::kPreview);
      H().Paint();
      once = H().WindowImage();
      held = H().BackBuffer();
      d.PressButton(platform::IDCANCEL);
    });
    H().Paint();
    EXPECT_EQ(H().BackBuffer(), with);
    EXPECT_EQ(held, c.holds ? without : with);
    Open(c.call, [&](CDialog& d) {
      Type(d, c.field, c.first);
      d.PressButton(CSizeDlg::kPreview);
      H().Paint();
      ASSERT_NE(H().WindowImage(), once);
      // The second Preview shows its result at once, without a repaint: the window is read before one.
      Type(d, c.field, c.second);
      d.PressButton(CSizeDlg::kPreview);
      twice = H().WindowImage();
      d.PressButton(platform::IDCANCEL);
    });
    EXPECT_TRUE(twice == once);
  }
}

// An arc's centre marker lies beyond its box: the area a preview redraws takes it in, for the arc it
// holds and for an arc it shows, so neither marker can stay behind on the window.
TEST_F(ParamDialogs, TheRedrawnAreaTakesInArcCentreMarkers) {
  auto* arc = new CCircle();
  arc->SetKind(kKindCircle);
  arc->SetLayer(Obj(8)->GetLayer());
  arc->BuildFromParameters(70, 20, 8, 10, 30, 60, 32);
  ASSERT_TRUE(arc->IsArc());
  ASSERT_TRUE(arc->GetBox().left > 71000 && arc->GetBox().bottom > 21000);
  ASSERT_EQ(Cell().AddObject(arc, 1), 1);
  H().Run("ZoomFit", {}, false);
  SelectOnly({arc->GetId()});
  // Turned a quarter about (60, 10) the centre goes to (50, 20), again beyond the turned arc's box.
  H().View().SetReferencePoint({60000, 10000});
  const int32_t marker = int32_t(std::llround(3 * H().View().UnitsPerPixel()));
  const auto covers = [&](const Rect& r, const Point& c) {
    return r.left <= c.x - marker && r.right >= c.x + marker && r.bottom <= c.y - marker && r.top >= c.y + marker;
  };
  Rect held{}, first{}, second{};
  Open([](CCommandDialogs& c) { RotateDialogValues v; return c.Rotate(&v); }, [&](CDialog& d) {
    Type(d, CRotateDlg::kAngle, "90");
    d.PressButton(CRotateDlg::kPreview);
    ASSERT_NE(PreviewTool(), nullptr);
    held = PreviewTool()->GetSelectionBox();
    first = PreviewTool()->GetDirtyRect();
    Type(d, CRotateDlg::kAngle, "180");
    d.PressButton(CRotateDlg::kPreview);
    second = PreviewTool()->GetDirtyRect();
    d.PressButton(platform::IDCANCEL);
  });
  EXPECT_TRUE(covers(held, {70000, 20000}));
  EXPECT_TRUE(covers(first, {50000, 20000}));
  // The second run's area holds the first result (to erase it) and the new one, centred at (50, 0).
  EXPECT_TRUE(covers(second, {50000, 20000}));
  EXPECT_TRUE(covers(second, {50000, 0}));
}

// Under edit in place the preview is drawn where the edited cell shows: through the placement.
TEST_F(ParamDialogs, UnderEditInPlaceThePreviewIsDrawnAtThePlacedPosition) {
  int via = -1;
  for (int id = 0; id < Cell().GetObjectSlots(); ++id) {
    const CObj* o = Cell().GetObjectAt(id);
    if (o && o->GetKind() == kKindInstance && static_cast<const CInstance*>(o)->GetCellName() == "via") via = id;
  }
  ASSERT_GE(via, 0);
  SelectOnly({via});
  H().Prompts().AnswerMessageBox(platform::IDYES);  // the fixture's rectangles are saved before the level changes
  ASSERT_EQ(H().Run("EditPlaceDown", {}, false), 1);
  ASSERT_EQ(Cell().GetName(), "via");
  ASSERT_FALSE(H().View().EditTransform().IsIdentity());
  int shape = -1;
  for (int id = 0; id < Cell().GetObjectSlots() && shape < 0; ++id)
    if (const CObj* o = Cell().GetObjectAt(id); o && o->GetKind() == kKindBox) shape = id;
  ASSERT_GE(shape, 0);
  SelectOnly({shape});
  {
    // The placed cell with room around it for the grown rectangle.
    const Rect placed = H().View().EditTransform().MapRect(Cell().GetBox());
    H().View().ZoomToArea({std::min(placed.left, placed.right) - 3000, std::min(placed.bottom, placed.top) - 3000,
                           std::max(placed.left, placed.right) + 3000, std::max(placed.bottom, placed.top) + 3000});
  }
  H().Paint();
  Rect previewed{};
  int at_placed = -1, unplaced = -1;
  Open([](CCommandDialogs& c) { SizeDialogValues v; return c.Size(&v); }, [&](CDialog& d) {
    Type(d, CSizeDlg::kX, "0.2");
    d.PressButton(CSizeDlg::kPreview);
    H().Paint();
    ASSERT_NE(PreviewTool(), nullptr);
    ASSERT_EQ(PreviewTool()->PreviewObjects().size(), 1u);
    previewed = PreviewTool()->PreviewObjects()[0]->GetBox();
    // The middle of the previewed rectangle's left side, placed, and moved by the placement without its
    // quarter turn (which falls inside the turned square).
    const Point side{previewed.left, int32_t((int64_t(previewed.bottom) + previewed.top) / 2)};
    const Point shift = H().View().EditTransform().Map({0, 0});
    at_placed = WindowChangesAround(H().View().WorldToClient(H().View().EditTransform().Map(side)), 1);
    unplaced = WindowChangesAround(H().View().WorldToClient({side.x + shift.x, side.y + shift.y}), 1);
    d.PressButton(platform::IDCANCEL);
  });
  EXPECT_GT(at_placed, 0);
  EXPECT_EQ(unplaced, 0);
}

// OK after a Preview: the command runs once, on the selection as it was before the dialog: one undo
// step, one journal line (the echoed one), and Undo gives the cell back.
TEST_F(ParamDialogs, OkAfterPreviewIsOneUndoStepAndOneJournalLine) {
  H().Frame().EditorSettings().SetDisableJournaling(0);
  const std::string journal = TempPath("demo/top._00/Journaling.pro");
  const struct {
    const char* word;
    std::function<void(CDialog&)> fill;
    const char* line;
  } cases[] = {
      {"Size", [](CDialog& d) { Type(d, CSizeDlg::kX, "2"); }, "Size 2 micro"},
      {"Rotate", [](CDialog& d) { Type(d, CRotateDlg::kAngle, "45"); }, "Rotate 45"},
      {"Reflect", [](CDialog& d) { d.PressButton(CReflectDlg::kZ); }, "Reflect Z"},
      {"Corner", [](CDialog& d) { Type(d, CCornerDlg::kSize, "1"); }, "Corner 90 inside inner 1"},
      {"Octbias", [](CDialog& d) { Type(d, COctbiasDlg::kRadius, "0.5"); }, "Octbias 0.5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    SelectOnly({8, 9});
    const std::string before = H().Dump();
    const int depth = Cell().GetUndoChain()->GetStepCount();
    const size_t lines = JournalCommands(ReadFileBytes(journal)).size();
    H().ClearRecords();
    {
      CDialog::ScopedModalHook ok([&](CDialog& d) {
        QApplication::processEvents();
        c.fill(d);
        d.PressButton(CSizeDlg::kPreview);
        H().Paint();
        d.PressButton(platform::IDOK);
      });
      ASSERT_EQ(H().Run(c.word, {}, false), 1);
    }
    H().Paint();
    EXPECT_EQ(H().ToolMode(), 10);
    EXPECT_EQ(Cell().GetUndoChain()->GetStepCount(), depth + 1);
    const std::vector<std::string> after = JournalCommands(ReadFileBytes(journal));
    ASSERT_EQ(after.size(), lines + 1);
    EXPECT_TRUE(platform::EqualsNoCase(after.back(), c.line)) << after.back();
    const std::vector<std::string> echoes = H().Echoes();
    EXPECT_EQ(std::count(echoes.begin(), echoes.end(), std::string("Command>  ") + c.line), 1);
    ASSERT_EQ(Doc().Undo(), 1);
    EXPECT_EQ(Cell().GetUndoChain()->GetStepCount(), depth);
    EXPECT_EQ(ObjectLines(H().Dump()), ObjectLines(before));
  }
}

// A previewed label is drawn by the label's own drawing: its origin mark only while label origins are
// visible ("TO"). Octbias shows a label unchanged.
TEST_F(ParamDialogs, PreviewedLabelsFollowTheOriginAndTextVisibility) {
  H().Run("ZoomFit", {}, false);
  const Rect label = Obj(3)->GetBox();
  ASSERT_EQ(Obj(3)->GetKind(), kKindText);
  const auto overlay = [&](const char* origins, const char* texts) {
    H().Run("VKind", {origins, "TO"}, false);
    H().Run("VKind", {texts, "TX"}, false);
    SelectOnly({3, 8});
    H().Paint();
    int n = -1;
    Open([](CCommandDialogs& c) { OctbiasDialogValues v; return c.Octbias(&v); }, [&](CDialog& d) {
      Type(d, COctbiasDlg::kRadius, "1");
      d.PressButton(COctbiasDlg::kPreview);
      H().Paint();
      const platform::PixPoint a = H().View().WorldToClient({label.left, label.top});
      const platform::PixPoint b = H().View().WorldToClient({label.right, label.bottom});
      const QImage w = H().WindowImage(), back = H().BackBuffer();
      n = 0;
      for (int y = std::min(a.y, b.y) - 4; y <= std::max(a.y, b.y) + 4; ++y)
        for (int x = std::min(a.x, b.x) - 4; x <= std::max(a.x, b.x) + 4; ++x)
          n += w.valid(x, y) && w.pixel(x, y) != back.pixel(x, y);
      d.PressButton(platform::IDCANCEL);
    });
    return n;
  };
  // (Hidden texts make labels unselectable, so a previewed label always shows its text.)
  const int both = overlay("ON", "ON"), text = overlay("OFF", "ON");
  EXPECT_GT(text, 0);
  EXPECT_GT(both, text);
}

}  // namespace
