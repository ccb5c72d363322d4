// The Edit Vertices text dialog through the command dialog seam and through "EditVertex" in its text
// mode: the vertices shown, the text read back, the stop boxes and the selection of a bad rest. The
// fixture works on a copy of SUITE_BUILD_DIR's demo project with a 10 x 10 um rectangle selected.

#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QTextCursor>
#include <any>
#include <string>
#include <vector>

#include "editor/commands/command_dialogs.h"
#include "editor/database/cell.h"
#include "editor/dialogs/tests/dialog_fixture.h"
#include "editor/dialogs/vertex_text_dlg.h"
#include "editor/document/cell_doc.h"
#include "editor/frame/view/cell_view.h"
#include "platform/base/install.h"
#include "platform/base/profile.h"

namespace {

using platform::ui::CDialog;

class VertexTextDialogTest : public DialogFixture {
 protected:
  void SetUp() override {
    DialogFixture::SetUp();
    ASSERT_TRUE(H().Run("Rectangle", {"poly", "0,0", "10,10"}, false));
    const int last = H().View().Document()->GetEditCell()->GetObjectSlots() - 1;
    H().DeselectAll();
    ASSERT_TRUE(H().Select({last}));
  }
  static void Write(CDialog& d, const std::string& text) {
    d.ItemAs<QPlainTextEdit>(CVertexTextDialog::kText)->setPlainText(QString::fromStdString(text));
  }
};

TEST_F(VertexTextDialogTest, ShowsTheVerticesAndReadsTheTextBack) {
  std::string shown;
  CDialogValues v;
  const DialogAnswer answer = Open([&](CCommandDialogs& d) { return d.Open("EditVertex", &v); }, [&](CDialog& d) {
    shown = d.ItemText(CVertexTextDialog::kText);
    Write(d, "\n 0,0\t12,0\r\n10,10 0, 10 0,0  ");
    d.PressButton(platform::IDOK);
  });
  EXPECT_EQ(shown, "0.000,10.000  0.000,0.000  10.000,0.000  10.000,10.000  0.000,10.000  ");
  ASSERT_EQ(answer, kDialogOk);
  EXPECT_EQ(v.args, (std::vector<std::string>{"0,0", "12,0", "10,10", "0,10", "0,0"}));
  EXPECT_EQ(std::any_cast<int>(v.extra), 0);
}

TEST_F(VertexTextDialogTest, RefusesEmptyAndInvalidTextAndSelectsTheBadRest) {
  struct Row {
    const char* text;
    const char* box;
    int selection;  // where the selection starts in the edit's text; -1 for none
  };
  for (const Row& r : {Row{"  \n ", "Too few coordinates.", -1}, Row{"  1,2 3", "Invalid coordinates.", 7},
                       Row{"1,2,3,4", "Invalid coordinates.", 1}, Row{"0x10,1", "Invalid coordinates.", 0}}) {
    const size_t mark = H().Prompts().Calls().size();
    int start = -2;
    bool still_open = false;
    const DialogAnswer answer = Open([&](CCommandDialogs& d) {
      CDialogValues v;
      return d.Open("EditVertex", &v);
    }, [&](CDialog& d) {
      Write(d, r.text);
      d.PressButton(platform::IDOK);
      still_open = d.Result() != platform::IDOK;
      const QTextCursor c = d.ItemAs<QPlainTextEdit>(CVertexTextDialog::kText)->textCursor();
      start = c.selectionStart();
      // "VIsual Mode" with the same text behaves as OK.
      d.PressButton(CVertexTextDialog::kVisualMode);
      still_open = still_open && d.Result() != platform::IDOK;
      d.PressButton(platform::IDCANCEL);
    });
    EXPECT_EQ(answer, kDialogCancel) << r.text;
    EXPECT_TRUE(still_open) << r.text;
    const std::vector<platform::PromptCall> boxes = BoxesSince(mark);
    ASSERT_EQ(boxes.size(), 2u) << r.text;
    EXPECT_EQ(boxes[0].text, r.box);
    EXPECT_EQ(boxes[0].caption, "Edit Vertex");
    EXPECT_EQ(boxes[0].icon, platform::MessageIcon::kStop);
    if (r.selection >= 0) {
      EXPECT_EQ(start, r.selection) << r.text;
    }
  }
}

TEST_F(VertexTextDialogTest, EditVertexInTextModeRunsTheTypedLine) {
  platform::CProfile profile(platform::ProfileRoot::kCurrentUser, platform::kEditorProfileKey);
  profile.WriteString("EditVertices", "EditMode", "text");
  H().ClearRecords();
  platform::ui::CDialog::ScopedModalHook hook([&](CDialog& d) {
    Write(d, "0,0 12,0 10,10 0,10 0,0");
    d.PressButton(CVertexTextDialog::kVisualMode);
  });
  H().Run("EditVertex", {}, false);
  bool echoed = false;
  for (const std::string& e : H().Echoes()) echoed = echoed || e.rfind("Command>  EditVertex 0,0 12,0 10,10 0,10 0,0", 0) == 0;
  EXPECT_TRUE(echoed);
  const std::string dump = DumpCell(*H().View().Document()->GetEditCell());
  EXPECT_NE(dump.find("[0,0 12000,0 10000,10000 0,10000 0,0]"), std::string::npos) << dump;
  // "VIsual Mode" applied the text and switched the front end.
  EXPECT_EQ(profile.GetString("EditVertices", "EditMode", ""), "Visual");
  EXPECT_EQ(H().ToolMode(), 43);
}

}  // namespace
