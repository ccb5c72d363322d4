// The Attribute dialog: the fields filled from the selection (a value only where all concerned objects
// share it), the checks on OK with their messages, the caption, the property list and the rectangle size
// change, and the whole command: OK applies the answer as one step, echoes its attribute line (which
// reads back into the same record) and journals it. The fixture works on a copy of SUITE_BUILD_DIR's demo
// project.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QApplication>
#include <any>
#include <string>
#include <vector>

#include "editor/commands/command.h"
#include "editor/commands/command_interpreter.h"
#include "editor/commands/attribute_texts.h"
#include "editor/commands/command_records.h"
#include "editor/database/boundary.h"
#include "editor/database/box.h"
#include "editor/database/cell.h"
#include "editor/database/circle.h"
#include "editor/database/instance.h"
#include "editor/database/path.h"
#include "editor/database/undo_chain.h"
#include "editor/dialogs/attribute/attribute_dlg.h"
#include "editor/dialogs/attribute/attribute_values.h"
#include "editor/frame/dialogs/report_dialogs.h"
#include "editor/dialogs/tests/dialog_fixture.h"
#include "editor/document/cell_doc.h"
#include "editor/frame/view/cell_view.h"
#include "platform/base/install.h"
#include "platform/base/profile.h"
#include "platform/base/quoted_words.h"
#include "platform/base/text.h"
#include "platform/ui/clipboard.h"

namespace {

using platform::ui::CDialog;

// Each row starts from a blank record and spoils one or two fields. The validator returns the
// message of the first field that fails, or an empty text when all pass, so its order of checks is
// part of what is tested.
TEST(AttributeTexts, ValidateReportsTheFirstFailingFieldInOrder) {
  struct Row {
    // A plain function pointer is enough because the lambdas in the rows capture nothing.
    void (*set)(CAttributeTexts&);
    const char* message;
  };
  // Form and range have separate messages: "1-2" is no integer at all, while "300" is one but lies
  // above 255. The extensions are checked only with path type index 3, the custom entry, so "x"
  // with index 2 passes. Rows and columns refuse zero, and so does the scale, while a path width
  // is refused only below zero.
  const Row rows[] = {
      {[](CAttributeTexts& t) { t.datatype = "1-2"; }, "Data Type attribute must be an integer."},
      {[](CAttributeTexts& t) { t.datatype = "300"; }, "Data Type attribute must be an integer number from 0 to 255."},
      {[](CAttributeTexts& t) { t.path_type = 3, t.begin_extension = "1.2.3"; }, "Path Extension attribute must be a real number."},
      {[](CAttributeTexts& t) { t.path_type = 3, t.end_extension = "-1"; }, "Path Extension attribute must be a non-negative real number."},
      {[](CAttributeTexts& t) { t.path_type = 2, t.end_extension = "x"; }, ""},
      {[](CAttributeTexts& t) { t.path_width = "1-"; }, "Path Width attribute must be a real number."},
      {[](CAttributeTexts& t) { t.path_width = "-0.5"; }, "Path Width attribute must be a non-negative real number."},
      {[](CAttributeTexts& t) { t.y = "1.2.3"; }, "Position attribute must be a real number."},
      {[](CAttributeTexts& t) { t.columns = "2.5"; }, "Columns attribute must be an integer."},
      {[](CAttributeTexts& t) { t.columns = "0"; }, "Columns attribute must be a positive integer number."},
      {[](CAttributeTexts& t) { t.x_spacing = "a"; }, "X Spacing attribute must be a real number."},
      {[](CAttributeTexts& t) { t.rows = "2.5"; }, "Rows attribute must be an integer."},
      {[](CAttributeTexts& t) { t.rows = "-3"; }, "Rows attribute must be a positive integer number."},
      {[](CAttributeTexts& t) { t.y_spacing = "--"; }, "Y Spacing attribute must be a real number."},
      {[](CAttributeTexts& t) { t.scale = "1e3"; }, "Scale attribute must be a real number."},
      {[](CAttributeTexts& t) { t.scale = "0"; }, "Scale Attribute must be a positive real number."},
      {[](CAttributeTexts& t) { t.scale = "-1"; }, "Scale Attribute must be a positive real number."},
      {[](CAttributeTexts& t) { t.rotation = "9-0"; }, "Rotation attribute must be a real number."},
      // Blank fields and unchecked ones pass.
      {[](CAttributeTexts& t) { t.inner_radius = "abc", t.view_level = "x"; }, ""},
      // The first failing check wins.
      {[](CAttributeTexts& t) { t.rotation = "x", t.datatype = "256"; }, "Data Type attribute must be an integer number from 0 to 255."},
  };
  for (const Row& r : rows) {
    CAttributeTexts t;
    r.set(t);
    // The expected message also labels a failure, as the rows have no names of their own.
    EXPECT_EQ(ValidateAttributeTexts(t), r.message) << r.message;
  }
}

// Checks how typed texts become numbers: combo indexes are mapped to codes, angles are brought
// into one turn, texts are trimmed, and blank fields become markers for "not given".
TEST(AttributeTexts, ConvertIntoTheCommandsRecord) {
  CAttributeTexts t;
  // Index 3 is the fourth entry of the combo and must come out as path type 4.
  t.path_type = 3;
  t.justification = 5;  // "CT"
  // -90 plus one full turn is 270; below, 725 less two turns is 5.
  t.rotation = "-90";
  t.start_angle = "725";
  // Blank space around the text is dropped, and the inner carriage return and line feed become a
  // single line feed: "A\nB".
  t.label_text = " \r\nA\r\nB \t\r\n";
  // 100 is not accepted as a view level and comes out as -1, whereas the 12 tried at the end
  // passes unchanged.
  t.view_level = "100";
  t.datatype = "7";
  t.scale = "";
  CAttributeDialogResult r = AttributeChangeFromTexts(t);
  EXPECT_EQ(r.change.path_type, 4);
  EXPECT_EQ(r.change.justification, 1 + 8);
  EXPECT_EQ(r.change.rotation, 270);
  EXPECT_EQ(r.change.start_angle, 5);
  EXPECT_EQ(r.change.text, "A\nB");
  EXPECT_EQ(r.change.datatype, 7);
  // A blank scale is given as -1.0, a value the validator would refuse if typed, so it cannot be
  // confused with a real one.
  EXPECT_EQ(r.change.scale, -1.0);
  // x was never set; coordinates need a marker of their own, since a negative coordinate is an
  // ordinary value.
  EXPECT_EQ(r.change.x, kNotGivenReal);
  EXPECT_EQ(r.view_level, -1);
  // The code is index / 3 plus 4 times index % 3. Index 5 gives 1 + 8 = 9 and index 7 gives 2 + 4
  // = 6.
  const int codes[9] = {0, 4, 8, 1, 5, 9, 2, 6, 10};
  for (int i = 0; i < 9; ++i) {
    t.justification = i;
    EXPECT_EQ(AttributeChangeFromTexts(t).change.justification, codes[i]);
  }
  t.view_level = "12";
  EXPECT_EQ(AttributeChangeFromTexts(t).view_level, 12);
}

// The sizes are given in micrometres and the points in units of a thousandth: 6 becomes 6000. Each
// outline is closed by repeating its first point.
TEST(AttributeTexts, RectangleShapeOutlineKeepsTheFixedSide) {
  const Rect box{0, 0, 10000, 4000};
  struct Row {
    int wfix, hfix;
    double w, h;
    std::vector<Point> outline;
  };
  // For the width, 2 keeps the right side and 0 the left; for the height, 0 keeps the upper y and
  // 2 the lower. 1 keeps the middle: around x 5000 a width of 2 runs from 4000 to 6000, and around
  // y 2000 a height of 2 runs from 1000 to 3000. When a corner is kept, the outline starts there.
  const Row rows[] = {
      {2, 0, 6, 4, {{10000, 4000}, {4000, 4000}, {4000, 0}, {10000, 0}, {10000, 4000}}},
      {0, 2, 6, 2, {{0, 0}, {6000, 0}, {6000, 2000}, {0, 2000}, {0, 0}}},
      {1, 1, 2, 2, {{4000, 3000}, {6000, 3000}, {6000, 1000}, {4000, 1000}, {4000, 3000}}},
  };
  for (const Row& r : rows) EXPECT_EQ(RectangleShapeOutline(box, r.w, r.h, r.wfix, r.hfix), r.outline);
}

// Helpers that add objects by command, select them and run the dialog with a function playing the
// user. The dialog takes its fields from the selection, so a test selects first and opens
// afterwards.
class AttributeDialogTest : public DialogFixture {
 protected:
  CCell* Cell() { return H().View().Document()->GetEditCell(); }
  // Takes the newest object to be in the last slot, so it has to be called right after an object
  // was added.
  int Last() { return Cell()->GetObjectSlots() - 1; }
  int Add(const std::string& word, const std::vector<std::string>& args) {
    EXPECT_EQ(H().Run(word, args, false), 1) << word;
    return Last();
  }
  void SelectOnly(const std::vector<int>& ids) {
    // Without this the ids would join whatever an earlier step had left selected.
    H().DeselectAll();
    // A failed ASSERT leaves this helper but not the calling test, which goes on after it.
    ASSERT_TRUE(H().Select(ids));
  }
  // Opens the dialog through the seam with `user` acting; the answer.
  DialogAnswer OpenDialog(const User& user, CDialogValues* values = nullptr) {
    // Used when the caller does not want the answers; it lives until Open returns.
    CDialogValues local;
    return Open([&](CCommandDialogs& d) { return d.Open("Attributes", values ? values : &local); }, user);
  }
  // The cast is not checked, so a hook that may also be called for another dialog must sort that
  // one out first.
  static CAttributeDlg& A(CDialog& d) { return static_cast<CAttributeDlg&>(d); }
  static std::string Combo(CDialog& d, int id) {
    auto* c = d.ItemAs<QComboBox>(id);
    // An index below 0 means nothing is chosen, which is how a combo shows values that differ. It
    // is reported as an empty text, like a blank edit field.
    return c->currentIndex() < 0 ? std::string() : c->currentText().toStdString();
  }
  static void Choose(CDialog& d, int id, int index) {
    auto* c = d.ItemAs<QComboBox>(id);
    c->setCurrentIndex(index);
    // Setting the index from code does not emit activated, which Qt sends for a user's choice, so
    // it is emitted by hand.
    emit c->activated(index);
  }
};

// The argument form with `fields` set (index -> text) and the rest not given.
std::vector<std::string> AttributeLine(const std::vector<std::pair<int, std::string>>& fields) {
  // Nineteen places, with "$$" for a value not given. The last one holds "0" unless `fields` sets
  // it, and an index must stay within 0 to 18 because the access is not checked.
  std::vector<std::string> a(19, "$$");
  a[18] = "0";
  for (const auto& [at, text] : fields) a[size_t(at)] = text;
  return a;
}

// Compares selections of one kind, of mixed kinds and of single objects, looking at both the text
// of a field and whether it can be used.
TEST_F(AttributeDialogTest, FillsOnlyWhatTheConcernedObjectsShare) {
  // Only the first rectangle is on "poly", so that pairing it with the second leaves the layer
  // without a common value.
  const int r1 = Add("Rectangle", {"poly", "0,0", "10,4"});
  const int r2 = Add("Rectangle", {"metal1", "20,0", "30,4"});
  const int p2 = Add("Path", {"metal1", "0,20", "10,20"});
  const int p4 = Add("Path", {"metal1", "0,30", "10,30"});
  SelectOnly({p2});
  // Place 3 of the line is the path type, so this path becomes type 2.
  ASSERT_EQ(H().Run("Attribute", AttributeLine({{3, "2"}}), false), 1);
  SelectOnly({p4});
  // Places 4 and 5 are the beginning and ending extension, which go with type 4.
  ASSERT_EQ(H().Run("Attribute", AttributeLine({{3, "4"}, {4, "1"}, {5, "2"}}), false), 1);
  struct Row {
    std::vector<int> ids;
    std::string layer, type, begin, end;
    std::vector<int> enabled, disabled;
  };
  using D = CAttributeDlg;
  // An object without an attribute does not spoil it for the others: rectangle and path together
  // still show the path's type. Two paths of types 2 and 4 leave the type blank but usable, and
  // their extensions closed. The vertices can be edited in the rows with a single object and not
  // in the pair of rectangles.
  const Row rows[] = {
      {{r1, r2}, "", "", "", "", {D::kLayer, D::kDatatype}, {D::kWidth, D::kX, D::kCell, D::kCircleX, D::kHalfX, D::kEditVertices}},
      {{r2, p2}, "metal1", "2: Square-end,ext(half)", "", "", {D::kLayer, D::kDatatype, D::kWidth, D::kPathType},
       {D::kX, D::kScale, D::kCell, D::kLabelText, D::kCircleX, D::kEllipseX, D::kViewHierarchy, D::kBeginExt}},
      {{r1}, "poly", "", "", "", {D::kEditVertices}, {D::kWidth}},
      {{p2, p4}, "metal1", "", "", "", {D::kPathType}, {D::kBeginExt, D::kEndExt}},
      {{p4}, "metal1", "4: Square-end,ext(custom)", "1", "2", {D::kBeginExt, D::kEndExt, D::kEditVertices}, {}},
  };
  for (const Row& r : rows) {
    // The selection is made before the dialog opens, as the fields are filled from it.
    SelectOnly(r.ids);
    OpenDialog([&](CDialog& d) {
      EXPECT_EQ(Combo(d, D::kLayer), r.layer);
      EXPECT_EQ(Combo(d, D::kPathType), r.type);
      EXPECT_EQ(d.ItemText(D::kBeginExt), r.begin);
      EXPECT_EQ(d.ItemText(D::kEndExt), r.end);
      for (int id : r.enabled) EXPECT_TRUE(d.Item(id)->isEnabled()) << id;
      for (int id : r.disabled) EXPECT_FALSE(d.Item(id)->isEnabled()) << id;
      // Cancel ends the dialog without applying anything, so the next row meets the same objects.
      d.PressButton(platform::IDCANCEL);
    });
  }
  // Choosing the custom type for paths without extensions fills both with "0".
  SelectOnly({p2, p4});
  OpenDialog([&](CDialog& d) {
    // Index 3 is the custom type, sent as a user's choice so that the dialog reacts to it.
    Choose(d, D::kPathType, 3);
    EXPECT_TRUE(d.Item(D::kBeginExt)->isEnabled());
    EXPECT_EQ(d.ItemText(D::kBeginExt), "0");
    EXPECT_EQ(d.ItemText(D::kEndExt), "0");
    d.PressButton(platform::IDCANCEL);
  });
}

// An arc and a donut fill the Circle / Arc / Donut group with what they share (a centre coordinate on
// its own); labels with an instance fill the position only when both coordinates agree.
TEST_F(AttributeDialogTest, CircleGroupAndMixedPlacementsFillWhatTheyShare) {
  using D = CAttributeDlg;
  // Needed only for its layer, which the circles below take over.
  const int rect = Add("Rectangle", {"poly", "40,0", "50,4"});
  // Builds circles directly, not by command, so that centre, radii and angles are exactly the ones
  // given. The cell receives the object and the helper does not delete it.
  const auto circle = [&](double cx, double cy, double start, double end) {
    auto* c = new CCircle();
    c->SetKind(kKindCircle);
    c->SetLayer(Cell()->GetObjectAt(rect)->GetLayer());
    c->BuildFromParameters(cx, cy, 1, 2, start, end, 32);
    EXPECT_EQ(Cell()->AddObject(c, 1), 1);
    return c->GetId();
  };
  // Both have x 5, the radii 1 and 2 and the start angle 0. They differ in y, 5 against 8, and in
  // the end angle, 90 against 360.
  const int arc = circle(5, 5, 0, 90), donut = circle(5, 8, 0, 360);
  SelectOnly({arc, donut});
  OpenDialog([&](CDialog& d) {
    EXPECT_EQ(Combo(d, D::kLayer), "poly");
    EXPECT_EQ(d.ItemText(D::kCircleX), "5");
    // The y values differ, yet x above is still shown: for circles each coordinate is compared by
    // itself.
    EXPECT_EQ(d.ItemText(D::kCircleY), "");
    EXPECT_EQ(d.ItemText(D::kInner), "1");
    EXPECT_EQ(d.ItemText(D::kOuter), "2");
    EXPECT_EQ(d.ItemText(D::kStartAngle), "0.000000");
    EXPECT_EQ(d.ItemText(D::kEndAngle), "");
    // A field left blank by differing values stays enabled, so one value can still be entered for
    // both objects.
    for (int id : {int(D::kCircleX), int(D::kEndAngle), int(D::kCircleSize)}) EXPECT_TRUE(d.Item(id)->isEnabled()) << id;
    for (int id : {int(D::kEllipseX), int(D::kWidth), int(D::kX), int(D::kCell), int(D::kEditVertices)})
      EXPECT_FALSE(d.Item(id)->isEnabled()) << id;
    d.PressButton(platform::IDCANCEL);
  });
  int via = -1;
  for (int id = 0; id < Cell()->GetObjectSlots(); ++id) {
    const CObj* o = Cell()->GetObjectAt(id);
    if (o && o->GetKind() == kKindInstance && static_cast<const CInstance*>(o)->GetCellName() == "via") via = id;
  }
  ASSERT_GE(via, 0);  // placed at (20, 5), turned by 90 degrees
  // This label is at the instance's own place, and the next one is one micrometre above it.
  const int at = Add("Label", {"A", "poly", "20,5"});
  const int beside = Add("Label", {"B", "poly", "20,6"});
  // The instance and the second label share x 20 but differ in y, and both fields stay blank. The
  // rotation is blank when the turned instance is included and "0.000000" for the two labels; the
  // scale is common to all three pairs.
  const struct {
    std::vector<int> ids;
    const char *x, *y, *rotation, *scale;
  } rows[] = {{{via, at}, "20", "5", "", "1.000000"}, {{via, beside}, "", "", "", "1.000000"},
              {{at, beside}, "", "", "0.000000", "1.000000"}};
  for (const auto& r : rows) {
    SelectOnly(r.ids);
    OpenDialog([&](CDialog& d) {
      EXPECT_EQ(d.ItemText(D::kX), r.x);
      EXPECT_EQ(d.ItemText(D::kY), r.y);
      EXPECT_EQ(d.ItemText(D::kRotation), r.rotation);
      EXPECT_EQ(d.ItemText(D::kScale), r.scale);
      // Holds for the pairs with a blank position as well.
      EXPECT_TRUE(d.Item(D::kX)->isEnabled());
      d.PressButton(platform::IDCANCEL);
    });
  }
}

// View Hierarchy opens the window's hierarchy dialog, which seeks the one selected instance's cell.
TEST_F(AttributeDialogTest, ViewHierarchyOpensTheWindowsDialogOnTheSelectedInstance) {
  // -1 marks "none found", which the assertion after the loop turns into a clear failure.
  int instance = -1;
  for (const CObj* o : std::as_const(*Cell()).Objects())
    if (o && o->GetKind() == kKindInstance) {
      instance = o->GetId();
      break;
    }
  ASSERT_GE(instance, 0) << "the demo's top cell places an instance";
  SelectOnly({instance});
  // Collects what each dialog reports in the order it happens, so it also shows that the second
  // dialog was opened from the first.
  std::vector<std::string> seen;
  OpenDialog([&](CDialog& d) {
    // The same function acts for both dialogs. The hierarchy one is recognised first and closed at
    // once, so that the button press which opened it can return.
    if (auto* h = dynamic_cast<CViewHierarchyDlg*>(&d)) {
      // A selected node means that the dialog found the instance's cell when it opened.
      seen.push_back(h->SelectedNode() != CHierarchyTree::kNone ? "sought" : "not sought");
      return h->EndDialog(platform::IDCANCEL);
    }
    seen.push_back(d.Item(CAttributeDlg::kViewHierarchy)->isEnabled() ? "enabled" : "disabled");
    d.PressButton(CAttributeDlg::kViewHierarchy);
    d.PressButton(platform::IDCANCEL);
  });
  // Exactly two entries: a third would mean another dialog had opened, a single one that the
  // button did nothing.
  EXPECT_EQ(seen, (std::vector<std::string>{"enabled", "sought"}));
}

TEST_F(AttributeDialogTest, CaptionNamesTheObjectOrItsGroup) {
  const int r1 = Add("Rectangle", {"poly", "0,0", "10,4"});
  const int r2 = Add("Rectangle", {"poly", "20,0", "30,4"});
  const int r3 = Add("Rectangle", {"poly", "40,0", "50,4"});
  // Group works on the selection, so the third rectangle stays outside.
  SelectOnly({r1, r2});
  ASSERT_EQ(H().Run("Group", {}, false), 1);
  // The number is read back from a member, because the caption has to show it.
  const int group = Cell()->GetObjectAt(r1)->GetGroup();
  ASSERT_NE(group, 0);
  struct Row {
    std::vector<int> ids;
    std::string caption;
  };
  // One object gives its own number and a whole group gives the group's. As soon as an object from
  // outside the group joins, neither number fits all and the caption is plain.
  for (const Row& r : {Row{{r3}, "Attribute (#" + std::to_string(r3) + ")"},
                       Row{{r1, r2}, "Attribute (Group #" + std::to_string(group) + ")"}, Row{{r1, r2, r3}, "Attribute"}}) {
    SelectOnly(r.ids);
    OpenDialog([&](CDialog& d) {
      EXPECT_EQ(d.windowTitle().toStdString(), r.caption);
      d.PressButton(platform::IDCANCEL);
    });
  }
}

TEST_F(AttributeDialogTest, RefusedFieldKeepsTheDialogOpenWithItsMessage) {
  const int r1 = Add("Rectangle", {"poly", "0,0", "10,4"});
  SelectOnly({r1});
  // The prompts seen so far are counted, so that only boxes shown after this point are examined.
  const size_t mark = H().Prompts().Calls().size();
  bool still_open = false;
  const DialogAnswer a = OpenDialog([&](CDialog& d) {
    Type(d, CAttributeDlg::kDatatype, "300");
    d.PressButton(platform::IDOK);
    // Either sign will do: the window is still shown, or OK has not become its result.
    still_open = d.isVisible() || d.Result() != platform::IDOK;
    // The refused OK left the dialog running, so it has to be ended here for Open to return.
    d.PressButton(platform::IDCANCEL);
  });
  // The answer comes from the Cancel, which shows that the OK before it had no effect.
  EXPECT_EQ(a, kDialogCancel);
  EXPECT_TRUE(still_open);
  const auto boxes = BoxesSince(mark);
  ASSERT_EQ(boxes.size(), 1u);
  // The same text as the validator's own row for "300".
  EXPECT_EQ(boxes[0].text, "Data Type attribute must be an integer number from 0 to 255.");
}

// Opens the project three times with a different edit cell. Placing a cell inside itself, directly
// or through others, would make an endless hierarchy, and the expected lists show which names are
// held back.
TEST_F(AttributeDialogTest, CellListLeavesOutTheEditCellAndEveryCellAboveIt) {
  auto cells = [&](const char* edit) {
    // The old harness is destroyed before the next is made, so two never have the project open at
    // once.
    h_.reset();
    h_ = std::make_unique<CToolHarness>(TempPath("demo/demo.prj"), edit, 800, 500);
    EXPECT_TRUE(h_->IsOpen());
    // Any object will do, as only the entries of the combo are read.
    SelectOnly({Cell()->GetObjectSlots() - 1});
    std::vector<std::string> names;
    OpenDialog([&](CDialog& d) {
      auto* c = d.ItemAs<QComboBox>(CAttributeDlg::kCell);
      for (int i = 0; i < c->count(); ++i) names.push_back(c->itemText(i).toStdString());
      d.PressButton(platform::IDCANCEL);
    });
    return names;
  };
  // Nothing holds "top", so only "top" itself is left out.
  EXPECT_EQ(cells("top"), (std::vector<std::string>{"via", "row"}));
  // "row" is left out as the edit cell and "top" because it holds it.
  EXPECT_EQ(cells("row"), (std::vector<std::string>{"via"}));
  // "top" holds "via" through "row": two levels up, and still left out.
  EXPECT_EQ(cells("via"), (std::vector<std::string>{}));
}

TEST_F(AttributeDialogTest, PropertyListOfRectanglePathAndLabel) {
  const int rect = Add("Rectangle", {"poly", "0,0", "10,4"});
  // Two legs of 10 micrometres, so three points and a length of 20.
  const int path = Add("Path", {"metal1", "0,20", "10,20", "10,30"});
  int label = -1;
  for (int id = 0; id < Cell()->GetObjectSlots(); ++id)
    if (const CObj* o = Cell()->GetObjectAt(id); o && o->GetKind() == kKindText) label = id;
  ASSERT_GE(label, 0);
  // Reads the second column, the values, from all rows of the list, so the results below are
  // indexed by row.
  auto values = [&](int id) {
    SelectOnly({id});
    std::vector<std::string> v;
    OpenDialog([&](CDialog& d) {
      CAttributeListCtrl* list = A(d).List();
      for (int row = 0; row < list->topLevelItemCount(); ++row) v.push_back(list->CellText(row, 1));
      d.PressButton(platform::IDCANCEL);
    });
    return v;
  };
  // For 10 by 4: area 10 * 4 = 40, perimeter 2 * (10 + 4) = 28, four vertices, then width and
  // height. The sixth row stays blank for a rectangle, and the last two hold opposite corners.
  EXPECT_EQ(values(rect), (std::vector<std::string>{"40.000000 um2", "28.000 um", "4", "10.000 um", "4.000 um", "",
                                                    "0,0", "10,4"}));
  const std::vector<std::string> p = values(path);
  // An assertion and not an expectation, because the rows are indexed right after it.
  ASSERT_EQ(p.size(), 8u);
  // Row 2 counts the points and row 5 is the length, the row that was blank for the rectangle.
  EXPECT_EQ(p[2], "3");
  EXPECT_EQ(p[5], "20.000 um");
  EXPECT_FALSE(p[0].empty());
  const std::vector<std::string> l = values(label);
  ASSERT_EQ(l.size(), 8u);
  // A label has no measures, so the first six rows are blank and the text starts at row 6.
  for (int row = 0; row < 6; ++row) EXPECT_EQ(l[size_t(row)], "") << row;
  EXPECT_FALSE(l[6].empty());
}

// Drives three size changes in one opening of the dialog: one accepted, one that takes it back and
// one refused. Cancel follows, so what is checked is the pending state and not the cell.
TEST_F(AttributeDialogTest, WidthRowChangesTheRectangleAndCtrlCCopiesAValue) {
  const int rect = Add("Rectangle", {"poly", "0,0", "10,4"});
  SelectOnly({rect});
  // Stored before the dialog opens: 2 keeps the right side, which is why the outline below runs
  // from x 10000 back to 4000.
  platform::CProfile(platform::ProfileRoot::kCurrentUser, platform::kEditorProfileKey)
      .WriteInt("RectangleShapeChange", "LeftRight", 2);
  std::vector<std::string> after, withdrawn;
  // What the hook types into the size dialog, and with `prefill` what it expects to find there.
  // Both are captured by reference and set before each click on the list.
  double answer = 6;
  std::string prefill = "10.000";
  size_t mark = 0;
  platform::ui::CDialog::ScopedModalHook hook([&](CDialog& d) {
    QApplication::processEvents();
    // Clicking a size row opens this second dialog, so the hook is entered again from within
    // itself. It must return here, before the cast to the Attribute dialog.
    if (dynamic_cast<CRectangleShapeChangeDlg*>(&d)) {
      EXPECT_EQ(d.ItemText(CRectangleShapeChangeDlg::kWidth), prefill);
      Type(d, CRectangleShapeChangeDlg::kWidth, platform::StrFormat("%g", answer));
      d.PressButton(CRectangleShapeChangeDlg::kChange);
      return;
    }
    CAttributeDlg& a = A(d);
    // Row 3 of the list is the width, and row 4 used further down is the height; either click
    // opens the same size dialog.
    a.OnPropertyListClick(3);
    after.push_back(a.List()->CellText(3, 1));
    // A width of 6 with x 10000 fixed puts the left side at 4000. The points are those of the
    // first outline row tested above.
    EXPECT_EQ(a.PendingVertices(), (std::vector<Point>{{10000, 4000}, {4000, 4000}, {4000, 0}, {10000, 0}, {10000, 4000}}));
    // Answering with the real size withdraws the pending change.
    answer = 10;
    // The size dialog starts from the pending width and not from the one in the cell.
    prefill = "6.000";
    a.OnPropertyListClick(4);
    withdrawn.push_back(a.List()->CellText(3, 1));
    // Typing 10, the rectangle's real width, leaves no outline and no size waiting to be applied.
    EXPECT_TRUE(a.PendingVertices().empty());
    EXPECT_FALSE(a.PendingSize());
    // A zero size is refused with its stop box and changes nothing.
    answer = 0;
    prefill = "10.000";
    // Counted just before the refused attempt, so that its box is the first one found.
    mark = H().Prompts().Calls().size();
    a.OnPropertyListClick(3);
    // Ctrl+C copies the value of the current row; row 0 is the area.
    a.List()->setCurrentItem(a.List()->topLevelItem(0));
    QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
    // Sent to the list as a real key press, so its own key handling is tested.
    QApplication::sendEvent(a.List(), &copy);
    d.PressButton(platform::IDCANCEL);
  });
  CDialogValues v;
  // Opened directly, because the hook installed above already plays the user.
  CommandDialogs().Open("Attributes", &v);
  EXPECT_EQ(after, (std::vector<std::string>{"6.000 um"}));
  EXPECT_EQ(withdrawn, (std::vector<std::string>{"10.000 um"}));
  const auto boxes = BoxesSince(mark);
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes[0].text, "Width must be larger than 0.");
  // The value alone is copied, with its unit but without the name of the row.
  EXPECT_EQ(platform::ui::ClipboardText(), "40.000000 um2");
}

TEST_F(AttributeDialogTest, OkAppliesEchoesAndJournalsOneStepThatReadsBack) {
  // The via instance of the demo's top cell, placed at 90 degrees.
  int via = -1, label = -1;
  for (int id = 0; id < Cell()->GetObjectSlots(); ++id) {
    const CObj* o = Cell()->GetObjectAt(id);
    if (o && o->GetKind() == kKindInstance && static_cast<const CInstance*>(o)->GetCellName() == "via") via = id;
    if (o && o->GetKind() == kKindText) label = id;
  }
  ASSERT_GE(via, 0);
  ASSERT_GE(label, 0);
  // A two-line label shows on two lines and reaches the record with a line feed.
  SelectOnly({label});
  // Read from the edit control, where the two lines are parted by a plain line feed.
  std::string shown;
  // Passed to the opener so that the texts the dialog hands back on OK can be looked at.
  CDialogValues values;
  OpenDialog([&](CDialog& d) {
    shown = d.ItemAs<QPlainTextEdit>(CAttributeDlg::kLabelText)->toPlainText().toStdString();
    d.PressButton(platform::IDOK);
  }, &values);
  EXPECT_EQ(shown, "demo top\ncell");
  // The pointer form of any_cast gives null for a wrong type, so the value form on the next line
  // cannot throw.
  ASSERT_TRUE(std::any_cast<CAttributeTexts>(&values.extra));
  EXPECT_EQ(AttributeChangeFromTexts(std::any_cast<CAttributeTexts>(values.extra)).change.text, "demo top\ncell");

  SelectOnly({via});
  // Remembered so that the number of undo steps can be compared after the command.
  const int depth = Cell()->GetUndoChain()->GetStepCount();
  H().ClearRecords();
  // Stays installed to the end of the test and acts when the command without arguments opens the
  // dialog.
  platform::ui::CDialog::ScopedModalHook hook([&](CDialog& d) {
    Type(d, CAttributeDlg::kRotation, "-90");
    Type(d, CAttributeDlg::kViewLevel, "3");
    // Ticked to see that OK writes this choice to the profile, which is read back below.
    Tick(d, CAttributeDlg::kOldStyle, true);
    d.PressButton(platform::IDOK);
  });
  ASSERT_EQ(H().Run("Attribute", {}, false), 1);
  const auto* placed = static_cast<const CInstance*>(Cell()->GetObjectAt(via));
  ASSERT_TRUE(placed && placed->GetTransform());
  // The typed -90 is stored as 270, within one turn.
  EXPECT_EQ(placed->GetTransform()->GetAngle(), 270);
  EXPECT_EQ(placed->GetViewLevel(), 3);
  // Rotation and view level were both changed, yet only one step was added, so a single Undo can
  // take back both.
  EXPECT_EQ(Cell()->GetUndoChain()->GetStepCount(), depth + 1);
  EXPECT_EQ(platform::CProfile(platform::ProfileRoot::kCurrentUser, platform::kEditorProfileKey)
                .GetInt("Attribute", "InformationViewAsOld", 0), 1);
  std::string echo;
  for (const std::string& e : H().Echoes())
    if (e.rfind("Command>  Attribute ", 0) == 0) echo = e;
  // Without an echoed line there is nothing to cut up below.
  ASSERT_FALSE(echo.empty());
  // "Command>  " with its two blanks is 10 characters long, so the text left starts at the word
  // "Attribute".
  std::vector<std::string> words = platform::SplitQuotedWords(echo.substr(10));
  CCommand c;
  // The first word names the command; the others are its arguments, which is why the loop starts
  // at 1.
  c.SetName(std::string_view(words[0]));
  for (size_t i = 1; i < words.size(); ++i) c.AddArg(std::string_view(words[i]));
  CAttributeChange parsed;
  ASSERT_TRUE(CCommandInterpreter::ParseAttributeLine(c, &parsed));
  EXPECT_EQ(parsed.rotation, 270);
  // Writing the parsed record out again must give the echoed words exactly, so nothing is lost or
  // changed on the way.
  EXPECT_EQ(FormatAttributeLine(parsed), std::vector<std::string>(words.begin() + 1, words.end()));
  // Undo takes back the rotation and the view level together.
  ASSERT_EQ(H().Run("Undo", {}, false), 1);
  // Fetched again by its slot, since the pointer from before Undo may no longer be the object in
  // the cell.
  placed = static_cast<const CInstance*>(Cell()->GetObjectAt(via));
  EXPECT_EQ(placed->GetTransform()->GetAngle(), 90);
  EXPECT_EQ(placed->GetViewLevel(), 0);
}

// The counterpart of the test above, where OK stored the choice: here it takes effect on screen at
// once, but Cancel must not save it.
TEST_F(AttributeDialogTest, OldStyleChoiceIsKeptOnlyOnOk) {
  const int rect = Add("Rectangle", {"poly", "0,0", "10,4"});
  SelectOnly({rect});
  OpenDialog([&](CDialog& d) {
    Tick(d, CAttributeDlg::kOldStyle, true);
    // isVisibleTo asks whether the list would show if the dialog were shown, so the answer does
    // not depend on the dialog's own state.
    EXPECT_FALSE(d.Item(CAttributeDlg::kList)->isVisibleTo(&d));
    // The old style gives the area as a line of text in place of the list.
    EXPECT_NE(d.ItemText(CAttributeDlg::kOldText).find("Area : 40.000000 um2"), std::string::npos);
    d.PressButton(platform::IDCANCEL);
  });
  // 0 is also the default, so this passes both when nothing was written and when a 0 was.
  EXPECT_EQ(platform::CProfile(platform::ProfileRoot::kCurrentUser, platform::kEditorProfileKey)
                .GetInt("Attribute", "InformationViewAsOld", 0), 0);
}

}  // namespace
