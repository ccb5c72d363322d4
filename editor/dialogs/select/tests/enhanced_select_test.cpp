// The Enhanced Select window: its enabling rules and the lines it composes as tables over the values,
// each line read back through the command's typed form, and the window in the real frame on a copy of
// SUITE_BUILD_DIR's demo project (its lists, Select echoed and run, the warnings, the window staying).

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "editor/commands/command.h"
#include "editor/commands/command_interpreter.h"
#include "editor/database/cell.h"
#include "editor/dialogs/select/enhanced_select_dlg.h"
#include "editor/dialogs/select/enhanced_select_values.h"
#include "editor/dialogs/tests/dialog_fixture.h"
#include "editor/document/cell_doc.h"
#include "editor/document/edit_records.h"
#include "editor/frame/app/main_frame.h"
#include "editor/frame/panes/layer_pane.h"
#include "editor/frame/view/cell_view.h"
#include "platform/ui/testing/dialog_layout_check.h"

namespace {

// Puts one blank between words and quotes nothing, so a word with a blank inside would look like
// two in the result.
std::string Joined(const std::vector<std::string>& words) {
  std::string s;
  for (const std::string& w : words) s += (s.empty() ? "" : " ") + w;
  return s;
}

// One row of the table: `set` changes a default record, and `line` is compared with whichever of
// the two outputs the composer fills.
struct ComposeCase {
  const char* what;
  std::function<void(EnhancedSelectValues&)> set;
  const char* line;  // the arguments, or the warning when nothing runs
};

// Checks both directions of the typed form: the values give the expected words, and the
// interpreter's parser accepts those words with the same mode.
TEST(EnhancedSelectValuesTest, ComposedLinesParseBackThroughTheTypedForm) {
  const ComposeCase cases[] = {
      {"two kinds send only the joined kinds",
       [](EnhancedSelectValues& v) {
         // The width check and its 2 are set on purpose: with two kinds there is no single owner
         // for a property, so "width 2.000000" must not appear.
         v.kind[kEsRectangle] = v.kind[kEsPolygon] = 1;
         v.check[kEsRectWidth] = 1;
         v.value[kEsRectWidth] = 2;
       },
       "rectangle|polygon reselect"},
      {"rectangle with its sizes in %f",
       [](EnhancedSelectValues& v) {
         v.kind[kEsRectangle] = 1;
         v.check[kEsRectWidth] = v.check[kEsRectHeight] = 1;
         v.value[kEsRectWidth] = 2.5;
         v.value[kEsRectHeight] = 3;
       },
       "rectangle width 2.500000 height 3.000000 reselect"},
      {"a fixed path type drops the stale extension checks",
       [](EnhancedSelectValues& v) {
         // Both extension checks are on, but index 1 is a fixed type, so "type 1" is all that
         // follows the kind.
         v.kind[kEsPath] = 1;
         v.check[kEsPathType] = v.check[kEsBeginExt] = v.check[kEsEndExt] = 1;
         v.path_type = 1;
       },
       "path type 1 reselect"},
      {"custom extensions with type 4",
       [](EnhancedSelectValues& v) {
         // Index 3 must come out as "4", and the unchecked beginning extension is left out.
         v.kind[kEsPath] = 1;
         v.check[kEsPathType] = v.check[kEsEndExt] = 1;
         v.path_type = 3;
         v.value[kEsEndExt] = 0.25;
       },
       "path type 4 endingext 0.250000 reselect"},
      {"extensions without a type",
       [](EnhancedSelectValues& v) {
         // path_type is still 0 here, but its check is off, so the extension is sent as if the
         // type were open.
         v.kind[kEsPath] = 1;
         v.check[kEsPathWidth] = v.check[kEsBeginExt] = 1;
         v.value[kEsPathWidth] = 1;
         v.value[kEsBeginExt] = 0.5;
       },
       "path width 1.000000 beginningext 0.500000 reselect"},
      {"circle and ellipse in their orders",
       [](EnhancedSelectValues& v) {
         // The end angle is set first, yet the inner radius comes first in the line: the order is
         // that of EsProperty, not of the choices.
         v.kind[kEsCircle] = 1;
         v.check[kEsEndAngle] = v.check[kEsInnerRadius] = 1;
         v.value[kEsEndAngle] = 90;
         v.value[kEsInnerRadius] = 1;
       },
       "circle innerradius 1.000000 endingangle 90.000000 reselect"},
      {"ellipse", [](EnhancedSelectValues& v) {
         v.kind[kEsEllipse] = 1;
         v.check[kEsRotation] = v.check[kEsHalfX] = 1;
         v.value[kEsRotation] = 30;
         v.value[kEsHalfX] = 4;
       },
       "ellipse halfxaxis 4.000000 rotation 30.000000 reselect"},
      {"datatype alone",
       [](EnhancedSelectValues& v) {
         // With no kind checked the kind word is missing altogether and the line starts at
         // "datatype".
         v.datatype_check = 1;
         v.datatype = 7;
       },
       "datatype 7 reselect"},
      {"layer and datatype after the kinds, mode add",
       [](EnhancedSelectValues& v) {
         // Covers the order of the parts: kind, name, layer and then the mode word, here "add" for
         // mode 1.
         v.kind[kEsLabel] = 1;
         v.check[kEsLabelName] = 1;
         v.label_name = "VDD";
         v.layer_check = 1;
         v.layer = "metal1";
         v.mode = 1;
       },
       "label name VDD layer metal1 add"},
      {"an instance is never sent a layer",
       [](EnhancedSelectValues& v) {
         // The datatype stays 0 and passes the range test; the checked instance is then what keeps
         // both layer and datatype out of the line.
         v.kind[kEsInstance] = 1;
         v.check[kEsInstanceName] = 1;
         v.instance_name = "via";
         v.layer_check = v.datatype_check = 1;
         v.layer = "metal1";
       },
       "instance name via reselect"},
      {"datatype outside 0-255",
       [](EnhancedSelectValues& v) {
         // 256 is the first number above the range.
         v.datatype_check = 1;
         v.datatype = 256;
       },
       "Warning>  The data type must be between 0 and 255!\r\n"},
      {"nothing chosen", [](EnhancedSelectValues& v) { v.check[kEsRectWidth] = 1; },
       "Warning>  Please specify the properties first!\r\n"},
  };
  for (const ComposeCase& c : cases) {
    // A fresh record for each case, so that no check carries over from the row before.
    EnhancedSelectValues v;
    c.set(v);
    std::vector<std::string> args;
    std::string warning;
    const bool runs = ComposeEnhancedSelect(v, &args, &warning);
    // One comparison serves both outcomes: the joined words when the line runs, the warning text
    // when it does not.
    EXPECT_EQ(runs ? Joined(args) : warning, c.line) << c.what;
    // A refused choice has no complete argument list to read back.
    if (!runs) continue;
    CCommand command;
    command.SetName("EnhancedSelect");
    // The words are handed over singly, not as the joined text, so the split into arguments is the
    // composer's own.
    for (const std::string& a : args) command.AddArg(a);
    CEnhancedSelectCriteria criteria;
    EXPECT_TRUE(CCommandInterpreter::ParseEnhancedSelectArgs(command, &criteria)) << c.what;
    // "reselect" must read back as 0 and "add" as 1, the numbers the values use.
    EXPECT_EQ(criteria.mode, v.mode) << c.what;
  }
}

// Walks through separate states of the values. An EsEnabling is a snapshot, so it is computed
// again after each change before anything is expected of it.
TEST(EnhancedSelectValuesTest, EnablingRules) {
  // Two kinds: no property of either; Layer checked keeps Instance off.
  EnhancedSelectValues v;
  v.kind[kEsRectangle] = v.kind[kEsPolygon] = 1;
  v.check[kEsRectWidth] = 1;
  v.layer_check = 1;
  EsEnabling e = EnhancedSelectEnabling(&v, true, true);
  EXPECT_FALSE(e.check[kEsRectWidth]);
  EXPECT_FALSE(e.value[kEsRectWidth]);
  EXPECT_EQ(v.check[kEsRectWidth], 1);  // the mark stays
  // The layer combo opens with its check, while the datatype edit stays closed because its own
  // check is off.
  EXPECT_TRUE(e.layer_combo);
  EXPECT_FALSE(e.kind[kEsInstance]);
  EXPECT_FALSE(e.check[kEsInstanceName]);
  EXPECT_FALSE(e.datatype_edit);

  // One kind: its properties, each value behind its check.
  v = EnhancedSelectValues();
  // Only the height is ticked, so both checks of the rectangle are enabled but just one value
  // field is.
  v.kind[kEsRectangle] = 1;
  v.check[kEsRectHeight] = 1;
  e = EnhancedSelectEnabling(&v, true, true);
  EXPECT_TRUE(e.check[kEsRectWidth]);
  EXPECT_FALSE(e.value[kEsRectWidth]);
  EXPECT_TRUE(e.value[kEsRectHeight]);
  EXPECT_FALSE(e.check[kEsPolyWidth]);
  // Neither layer nor datatype is checked, so Instance may still be added to the rectangle.
  EXPECT_TRUE(e.kind[kEsInstance]);

  // Path: a fixed type disables the extensions, the custom one gives them back.
  v = EnhancedSelectValues();
  v.kind[kEsPath] = 1;
  v.check[kEsPathType] = v.check[kEsBeginExt] = 1;
  v.path_type = 1;
  e = EnhancedSelectEnabling(&v, true, true);
  EXPECT_TRUE(e.value[kEsPathType]);
  EXPECT_FALSE(e.check[kEsBeginExt]);
  EXPECT_FALSE(e.value[kEsBeginExt]);
  // Only the index changes: the mark on the beginning extension outlived the fixed type, so its
  // value opens at once, while the ending one was never ticked and gets just its check.
  v.path_type = 3;
  e = EnhancedSelectEnabling(&v, true, true);
  EXPECT_TRUE(e.check[kEsBeginExt]);
  EXPECT_TRUE(e.value[kEsBeginExt]);
  EXPECT_TRUE(e.check[kEsEndExt]);
  EXPECT_FALSE(e.value[kEsEndExt]);

  // Instance checked: no layer, no datatype.
  v = EnhancedSelectValues();
  // Instance is the one kind checked, which opens its name and closes the layer and datatype
  // checks.
  v.kind[kEsInstance] = 1;
  e = EnhancedSelectEnabling(&v, true, true);
  EXPECT_FALSE(e.layer_check);
  EXPECT_FALSE(e.datatype_check);
  EXPECT_TRUE(e.check[kEsInstanceName]);

  // A cell without labels or instances: those kinds go off; All Objects Select leaves them off.
  v = EnhancedSelectValues();
  v.kind[kEsLabel] = v.kind[kEsInstance] = 1;
  e = EnhancedSelectEnabling(&v, false, false);
  EXPECT_FALSE(e.kind[kEsLabel]);
  EXPECT_EQ(v.kind[kEsLabel], 0);
  EXPECT_EQ(v.kind[kEsInstance], 0);
  // Label is set by the loop over the six kinds and cleared again by the enabling call at the end;
  // Instance is never set, as there are none.
  EnhancedSelectAllKinds(&v, false, false, true);
  EXPECT_EQ(v.kind[kEsLabel], 0);
  EXPECT_EQ(v.kind[kEsInstance], 0);
  // The sum 5 shows that the remaining kinds were all set.
  EXPECT_EQ(v.kind[kEsRectangle] + v.kind[kEsPolygon] + v.kind[kEsEllipse] + v.kind[kEsCircle] + v.kind[kEsPath], 5);
  // With instances but Datatype checked, Instance stays off too; with neither it comes on.
  v.datatype_check = 1;
  // Labels exist now, so Label comes on, while the checked datatype keeps Instance at the 0 it
  // had.
  EnhancedSelectAllKinds(&v, true, true, true);
  EXPECT_EQ(v.kind[kEsInstance], 0);
  EXPECT_EQ(v.kind[kEsLabel], 1);
  v.datatype_check = 0;
  EnhancedSelectAllKinds(&v, true, true, true);
  EXPECT_EQ(v.kind[kEsInstance], 1);
  // Clearing takes Instance too, although selecting it depends on conditions.
  EnhancedSelectAllKinds(&v, true, true, false);
  for (int k = 0; k < kEsKinds; ++k) EXPECT_EQ(v.kind[k], 0);
}

// Seven names fold to four. "vdd" and "GND" are kept because those spellings come first, and "a b"
// precedes "Abc" because a blank sorts before a letter.
TEST(EnhancedSelectValuesTest, ListsFoldDuplicatesWithoutCase) {
  const std::vector<const char*> names = {"vdd", "GND", "VDD", "a b", "gnd", "Abc", "vdd"};
  EXPECT_EQ(FoldedSortedNames(names), (std::vector<std::string>{"a b", "Abc", "GND", "vdd"}));
}

// Helpers that act through the running frame. Document and edit cell are fetched anew on each
// call, so no pointer is held from one step to the next.
class EnhancedSelectDialogTest : public DialogFixture {
 protected:
  CCellDoc* Doc() { return H().View().Document(); }
  CCell* Cell() { return Doc()->GetEditCell(); }
  CEnhancedSelectDlg* Open() {
    // Opened by its command word and not by calling the class, which also tests that the entry for
    // the word is installed.
    EXPECT_EQ(H().Run("EnhancedSelect"), 1);
    QApplication::processEvents();
    return CEnhancedSelectDlg::Existing(Doc());
  }
  // The labels all go to 3,4, as only their texts matter. The result takes the last slot as the
  // new label's id.
  int AddLabel(const std::string& text) {
    EXPECT_EQ(H().Run("Label", {text, "metal1", "3,4"}, false), 1);
    return Cell()->GetObjectSlots() - 1;
  }
  std::vector<int> Selected() {
    std::vector<int> ids;
    for (const CObj* o : std::as_const(*Cell()).Selection()) ids.push_back(o->GetId());
    // Sorted, so that the comparison does not depend on the order in which objects were selected.
    std::sort(ids.begin(), ids.end());
    return ids;
  }
  std::vector<std::string> Errors() {
    std::vector<std::string> out;
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    for (const std::string& e : H().Echoes())
      if (e.rfind("Warning>", 0) == 0) out.push_back(e);
    return out;
  }
};

// Follows one window through a whole session. Each stage starts from the choices the stage before
// left, so the order of the steps matters.
TEST_F(EnhancedSelectDialogTest, SelectRunsTheEchoedLineAndTheWindowStays) {
  // Two spellings of one name: the list must show them once, and the selection must find both.
  const int a = AddLabel("VDD"), b = AddLabel("vdd");
  AddLabel("GND");
  CEnhancedSelectDlg* d = Open();
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(d->IsWindowOpen());
  platform::ui::testing::ExpectSoundLayout(d, "Enhanced Select");
  // The demo's label "demo top\ncell" and the three new ones, "vdd" folded into "VDD".
  EXPECT_EQ(d->LabelNames(), (std::vector<std::string>{"demo top\ncell", "GND", "VDD"}));
  EXPECT_EQ(d->InstanceNames(), (std::vector<std::string>{"row", "via"}));
  // The layer combo starts on the layer pane's current layer.
  EXPECT_EQ(d->ItemText(CEnhancedSelectDlg::kLayerCombo), H().Frame().LayerPane().GetCurrentLayerName());

  // Ticking the kind opens the name's check but not its value, which waits for the check itself.
  Tick(*d, CEnhancedSelectDlg::kKindIds[kEsLabel], true);
  EXPECT_TRUE(d->Item(CEnhancedSelectDlg::kCheckIds[kEsLabelName])->isEnabled());
  EXPECT_FALSE(d->Item(CEnhancedSelectDlg::kValueIds[kEsLabelName])->isEnabled());
  Tick(*d, CEnhancedSelectDlg::kCheckIds[kEsLabelName], true);
  EXPECT_TRUE(d->Item(CEnhancedSelectDlg::kValueIds[kEsLabelName])->isEnabled());
  // Index 2 of the sorted list is "VDD".
  d->ItemAs<QComboBox>(CEnhancedSelectDlg::kValueIds[kEsLabelName])->setCurrentIndex(2);
  // Selection and records are emptied first, so that what is found afterwards comes from this
  // Select alone.
  H().DeselectAll();
  H().ClearRecords();
  EXPECT_EQ(d->OnSelect(), 1);
  EXPECT_EQ(H().Commands(), (std::vector<std::string>{"EnhancedSelect label name VDD reselect"}));
  EXPECT_EQ(H().Echoes().front(), "Command>  EnhancedSelect label name VDD reselect");
  // "VDD" also selects the label spelled "vdd". The label `a` was added first, so this is already
  // the sorted order.
  EXPECT_EQ(Selected(), (std::vector<int>{a, b}));
  EXPECT_TRUE(d->IsWindowOpen());

  // Layer checked takes Instance away; Instance checked takes Layer and Datatype away.
  Tick(*d, CEnhancedSelectDlg::kLayerCheck, true);
  EXPECT_FALSE(d->Item(CEnhancedSelectDlg::kKindIds[kEsInstance])->isEnabled());
  // Layer has to go off before Instance is ticked, because the Instance box is disabled while it
  // is on.
  Tick(*d, CEnhancedSelectDlg::kLayerCheck, false);
  Tick(*d, CEnhancedSelectDlg::kKindIds[kEsLabel], false);
  Tick(*d, CEnhancedSelectDlg::kKindIds[kEsInstance], true);
  EXPECT_FALSE(d->Item(CEnhancedSelectDlg::kLayerCheck)->isEnabled());
  EXPECT_FALSE(d->Item(CEnhancedSelectDlg::kDatatypeCheck)->isEnabled());

  // The two warnings, at level 2, and nothing run.
  d->PressButton(CEnhancedSelectDlg::kAllClear);
  H().ClearRecords();
  // No kind, layer or datatype is chosen at this point, which gives the first warning.
  d->PressButton(platform::IDOK);
  Tick(*d, CEnhancedSelectDlg::kDatatypeCheck, true);
  Type(*d, CEnhancedSelectDlg::kDatatypeEdit, "300");
  d->PressButton(platform::IDOK);
  EXPECT_EQ(Errors(), (std::vector<std::string>{"Warning>  Please specify the properties first!",
                                                "Warning>  The data type must be between 0 and 255!"}));
  // The records were cleared before both presses, so this covers both refusals.
  EXPECT_TRUE(H().Commands().empty());
  // "datatype 7 reselect" runs as composed.
  Type(*d, CEnhancedSelectDlg::kDatatypeEdit, "7");
  d->PressButton(platform::IDOK);
  // Stops the test here if nothing ran, since front() on an empty list is undefined.
  ASSERT_FALSE(H().Commands().empty());
  EXPECT_EQ(H().Commands().front(), "EnhancedSelect datatype 7 reselect");
  // Close keeps the position; the word shows the window again with its choices.
  d->PressButton(platform::IDCANCEL);
  EXPECT_FALSE(d->IsWindowOpen());
  // The same pointer comes back: closing hid the window and did not destroy it.
  EXPECT_EQ(Open(), d);
  EXPECT_TRUE(d->IsWindowOpen());
  EXPECT_EQ(d->Values().datatype_check, 1);
}

TEST_F(EnhancedSelectDialogTest, AllObjectsAndTheListsOfACellWithoutLabels) {
  // The demo's one label goes: the Label kind cannot be chosen.
  for (int i = 0; i < Cell()->GetObjectSlots(); ++i)
    if (Cell()->GetObjectAt(i) && Cell()->GetObjectAt(i)->GetKind() == kKindText) {
      ASSERT_TRUE(H().Select({i}));
    }
  // Deleted after the loop, so the slots do not change while they are being walked.
  ASSERT_EQ(H().Run("Delete", {}, false), 1);
  CEnhancedSelectDlg* d = Open();
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(d->LabelNames().empty());
  EXPECT_FALSE(d->Item(CEnhancedSelectDlg::kKindIds[kEsLabel])->isEnabled());
  // Label stays off because its list is empty; Instance comes on because neither layer nor
  // datatype is checked.
  d->PressButton(CEnhancedSelectDlg::kAllSelect);
  EXPECT_EQ(d->Values().kind[kEsLabel], 0);
  EXPECT_EQ(d->Values().kind[kEsInstance], 1);
  // Several kinds are checked now, so Rectangle's width is not available.
  EXPECT_FALSE(d->Item(CEnhancedSelectDlg::kCheckIds[kEsRectWidth])->isEnabled());
  H().ClearRecords();
  d->PressButton(platform::IDOK);
  // The words follow EsKind, with ellipse before circle, and not the order in which the kinds were
  // set; label is missing.
  EXPECT_EQ(H().Commands(), (std::vector<std::string>{"EnhancedSelect rectangle|polygon|ellipse|circle|path|instance reselect"}));
  d->PressButton(CEnhancedSelectDlg::kAllClear);
  for (int k = 0; k < kEsKinds; ++k) EXPECT_EQ(d->Values().kind[k], 0);
}

}  // namespace
