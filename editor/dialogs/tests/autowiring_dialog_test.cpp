// The AutoWiring windows: the ".awp" file of both layouts (golden text, every value back after a round
// trip, keys matched by their beginning, labels told apart by their coordinates, the fallback warning),
// the checks and the line Run sends, and in the real window the one-word form opening the window, Preview
// showing exactly the wires Run then adds as one undo step, and Close ending only its own preview.
// The fixture works on a copy of SUITE_BUILD_DIR's demo project.

#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QComboBox>
#include <algorithm>
#include <string>
#include <vector>

#include "editor/database/cell.h"
#include "editor/database/undo_chain.h"
#include "editor/dialogs/autowiring/autowiring_dlg.h"
#include "editor/dialogs/autowiring/autowiring_values.h"
#include "editor/dialogs/preview/edit_preview_tool.h"
#include "editor/dialogs/tests/dialog_fixture.h"
#include "editor/document/cell_doc.h"
#include "editor/document/doc_autowire.h"
#include "editor/frame/view/cell_view.h"
#include "platform/base/atomic_write.h"
#include "platform/base/files.h"
#include "platform/base/install.h"
#include "platform/base/log.h"
#include "platform/base/profile.h"
#include "platform/base/testing/test_fixture.h"

namespace {

// Field order in a port is x, y, width, length, space, offset, use_label_pos, label. The first
// port sits at (0, 20) and the second at (5, 0), so with mode 1 the first port is the upper one.
// With mode 0 the tests use these numbers for the parameter file alone and never pass them to
// AutoWiringRunCheck.
CAutoWiringSetup OneSide(int mode) {
  CAutoWiringSetup s;
  s.mode = mode;
  s.wires = 3;
  s.inclination = 0;
  s.align = 0;
  s.ports[0] = {0, 20, 1, 2, 1, 0, 0, 0};
  s.ports[1] = {5, 0, 1, 2, 1, 0.5, 0, 0};
  return s;
}

// Pins the argument order: mode letter, wire count, inclination word, align word, then for both
// ports "x,y", width, length, space and offset, and last the zoom word. Numbers carry six
// decimals, so 0.5 is sent as "0.500000".
TEST(AutoWiringValues, RunLineAndChecks) {
  CAutoWiringSetup s = OneSide(1);
  EXPECT_EQ(AutoWiringArgs(s), (std::vector<std::string>{"V", "3", "Same", "Left", "0.000000,20.000000", "1.000000",
                                                          "2.000000", "1.000000", "0.000000", "5.000000,0.000000",
                                                          "1.000000", "2.000000", "1.000000", "0.500000", "off"}));
  // With make_instance set, the instance count follows the zoom word, so the line ends in "on",
  // "3". The line above, built without it, stops at "off".
  s.make_instance = 1;
  s.instance_count = 3;
  s.zoom = 1;
  const std::vector<std::string> a = AutoWiringArgs(s);
  EXPECT_EQ(std::vector<std::string>(a.end() - 2, a.end()), (std::vector<std::string>{"on", "3"}));
  struct Row {
    int mode;
    double first_x, first_y, second_x, second_y, first_length, second_length, first_width;
    const char* message;
  };
  // Equal coordinates get past the side check: in the second row both Y values are 1 and the
  // length message comes up instead, and the fifth row, with both X values at 0, gives no message
  // at all. Mode 1 compares Y and mode 0 compares X. Lengths and widths of 0 are accepted, and -1
  // is refused.
  const Row rows[] = {
      {1, 0, 0, 0, 1, 0, 0, 0, "The Y coordinate of Upper Side Port is not greater than Lower Side Port"},
      {1, 0, 1, 0, 1, -1, 0, 0, "The Init Length of Upper Side Port cannot be smaller than 0."},
      {1, 0, 1, 0, 1, 0, -1, 0, "The Init Length of Lower Side Port cannot be smaller than 0."},
      {0, -1, 0, 0, 0, 0, 0, 0, "The X coordinate of Right Side Port is not greater than Left Side Port"},
      {0, 0, 0, 0, 0, 0, 0, 0, ""},
      {0, 0, 0, 0, 0, -1, 0, 0, "The Init Length of Right Side Port cannot be smaller than 0."},
      {0, 0, 0, 0, 0, 0, -1, 0, "The Init Length of Left Side Port cannot be smaller than 0."},
      {0, 0, 0, 0, 0, 0, 0, -1, "The Width of Right Side Port cannot be smaller than 0."},
  };
  for (const Row& r : rows) {
    CAutoWiringSetup c;
    c.mode = r.mode;
    c.ports[0].x = r.first_x, c.ports[0].y = r.first_y, c.ports[0].length = r.first_length, c.ports[0].width = r.first_width;
    c.ports[1].x = r.second_x, c.ports[1].y = r.second_y, c.ports[1].length = r.second_length;
    EXPECT_EQ(AutoWiringRunCheck(c), r.message);
  }
  // The corner layout is not held to the side order: a first port at x = -5 still yields the empty
  // message.
  CAutoWiringSetup hv;
  hv.hv = true;
  hv.ports[0].x = -5;
  EXPECT_EQ(AutoWiringRunCheck(hv), "");
}

// Compares whole texts, so key names, their order, the three decimals and the words for the
// choices are all pinned. A change to any of them also affects whether files users already saved
// can be read.
TEST(AutoWiringValues, ParameterFileGoldenAndRoundTrip) {
  const std::vector<CWireLabel> labels = {{1, "in a", {1000, 2000}}, {2, "out", {3000, 4000}}};
  CAutoWiringSetup s = OneSide(0);
  s.ports[0].use_label_pos = 1;
  s.ports[0].label = 0;
  // Label 0 has its origin at 1000, 2000 in database units, which is (1, 2) in micrometres. The
  // port must carry the same numbers, because the reader finds a label by text and coordinate
  // together.
  s.ports[0].x = 1, s.ports[0].y = 2;
  s.zoom = 1;
  s.make_instance = 1;
  s.instance_count = 4;
  const std::string text = FormatAutoWiringFile(s, labels);
  EXPECT_EQ(text,
            "#\n# Vantrix Station Layout Editor AutoWiring Parameters\n#\nNumWires 3\nInclination Same\nAlign Top\n"
            "URX 1.000\nURY 2.000\nURUseLabelPos ON\nURLabel in a\nURWidth 1.000\nURLength 2.000\nURSpace 1.000\n"
            "UROffset 0.000\nLLX 5.000\nLLY 0.000\nLLUseLabelPos OFF\nLLLabel in a\nLLWidth 1.000\nLLLength 2.000\n"
            "LLSpace 1.000\nLLOffset 0.500\nZoomWires ON\nMakeInstance Ins\nInstanceByCount 4\n");
  // Starts from values that differ from the file (9 wires, zoom off, no instance, label position
  // off), so equal texts at the end mean the reader really set them. The lower port writes its
  // label text even though its label position is OFF.
  CAutoWiringSetup back = OneSide(0);
  back.wires = 9, back.zoom = 0, back.make_instance = 0;
  ReadAutoWiringFile(text, labels, &back);
  EXPECT_EQ(FormatAutoWiringFile(back, labels), text);

  CAutoWiringSetup hv;
  hv.hv = true;
  hv.type = 3;
  hv.wires = 2;
  hv.inclination = 1;
  // The ports go H, C, V by index. The middle one gets offset 0 because the file has no offset
  // line for C; a value there would be lost in the round trip without the text comparison
  // noticing. The other fractions, such as 0.125, fit in three decimals exactly.
  for (int p = 0; p < 3; ++p) hv.ports[p] = {double(p), double(p + 1), 0.5, 1, 0.25, p == 1 ? 0 : 0.125, 0, 1};
  const std::string hv_text = FormatAutoWiringFile(hv, labels);
  EXPECT_EQ(hv_text,
            "#\n# Vantrix Station Layout Editor AutoWiring Parameters\n#\nType RightTop\nNumWires 2\nInclination Different\n"
            "HX 0.000\nHY 1.000\nHUseLabelPos OFF\nHLabel out\nHWidth 0.500\nHLength 1.000\nHSpace 0.250\nHOffset 0.125\n"
            "CX 1.000\nCY 2.000\nCUseLabelPos OFF\nCLabel out\nCWidth 0.500\nCLength 1.000\nCSpace 0.250\n"
            "VX 2.000\nVY 3.000\nVUseLabelPos OFF\nVLabel out\nVWidth 0.500\nVLength 1.000\nVSpace 0.250\nVOffset 0.125\n"
            "ZoomWires OFF\nMakeInstance NOIns\nInstanceByCount 0\n");
  CAutoWiringSetup hv_back;
  hv_back.hv = true;
  ReadAutoWiringFile(hv_text, labels, &hv_back);
  EXPECT_EQ(FormatAutoWiringFile(hv_back, labels), hv_text);
}

TEST(AutoWiringValues, ReaderMatchesKeysByBeginningAndKeepsWhatTheFileLeavesOut) {
  const std::vector<CWireLabel> labels;
  CAutoWiringSetup s = OneSide(1);
  // Both start values are non-zero so that a field which is kept can be told from one which is
  // reset: zoom stays at 1, while x falls from 7 to 0.
  s.zoom = 1;
  s.ports[0].x = 7;
  // A mode-0 file in mode 1: "Top" is index 0, shown as "Left"; comments and blank lines anywhere.
  ReadAutoWiringFile("numw 4\n\n# a comment\r\nAlign Top\nURY 3\n   \nLLX 2.5\n", labels, &s);
  EXPECT_EQ(s.wires, 4);
  EXPECT_EQ(AutoWiringAlignWord(s.mode, s.align), std::string("Left"));
  EXPECT_EQ(s.zoom, 1);           // no "ZoomWires" line
  EXPECT_EQ(s.ports[0].x, 0);     // no coordinate line: reset to 0
  EXPECT_EQ(s.ports[0].y, 3);
  EXPECT_EQ(s.ports[1].x, 2.5);
}

// A label value of any length, blanks included, comes back whole: lines are read to their end, at
// 2,048 characters and past it.
TEST(AutoWiringValues, LongLabelLinesReadBackWhole) {
  // "URLabel " takes 8 characters, so the 2,040-character text makes a line of exactly 2,048, and
  // the other two sizes go past that. The blank in the middle would cut the value short if the
  // reader stopped at white space.
  for (size_t n : {size_t(2040), size_t(2048), size_t(5000)}) {
    std::string text(n, 'a');
    text[n / 2] = ' ';
    // The long label is second in the list while the setup being read into starts at label 0, so
    // index 1 can come only from a full text match. Its origin (0, 0) equals the port's x and y,
    // as the lookup requires.
    const std::vector<CWireLabel> labels = {{1, "other", {5000, 5000}}, {2, text, {0, 0}}};
    CAutoWiringSetup s = OneSide(0);
    s.ports[0].use_label_pos = 1;
    s.ports[0].label = 1;
    s.ports[0].x = 0, s.ports[0].y = 0;
    const std::string file = FormatAutoWiringFile(s, labels);
    CAutoWiringSetup back = OneSide(0);
    ReadAutoWiringFile(file, labels, &back);
    EXPECT_EQ(back.ports[0].label, 1) << n;
    EXPECT_EQ(back.ports[0].use_label_pos, 1) << n;
  }
}

// A parameter file that cannot be written or read says so; a written one reads back.
class AutoWiringFiles : public platform::testing::TempDirTest {};

TEST_F(AutoWiringFiles, ExportAndImportSayWhenTheFileFails) {
  const std::vector<CWireLabel> labels;
  const CAutoWiringSetup s = OneSide(1);
  std::vector<std::string> lines;
  // Collects log lines for the rest of the test, so the counts below add up: one after the failed
  // export, two after the failed import. The text is copied because the receiver is handed just a
  // view of it.
  platform::ScopedLogReceiver capture([&](int, std::string_view text) { lines.emplace_back(text); });
  const std::string missing = TempPath("no/such/folder/wires.awp");
  EXPECT_FALSE(ExportAutoWiringFile(missing, s, labels));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "ERROR>  Cannot write the parameter file '" + missing + "'.\r\n");
  CAutoWiringSetup back = OneSide(1);
  EXPECT_FALSE(ImportAutoWiringFile(missing, labels, &back));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "WARNING>  Failed to open file '" + missing + "'.\r\n");
  const std::string file = TempPath("wires.awp");
  ASSERT_TRUE(ExportAutoWiringFile(file, s, labels));
  back.wires = 9;
  ASSERT_TRUE(ImportAutoWiringFile(file, labels, &back));
  EXPECT_EQ(FormatAutoWiringFile(back, labels), FormatAutoWiringFile(s, labels));

  // A disk that fills part-way through the export keeps the file as it was, and says so.
  CAutoWiringSetup other = s;
  // A different wire count makes the new text differ from the old one, so a file that had been
  // overwritten would show up in the byte comparison.
  other.wires = 7;
  const std::string before = ReadFileBytes(file);
  // Lets the first 40 bytes through and then accepts nothing: a 300-byte write at offset 0 is cut
  // to 40, and one at offset 40 or later gets 0. Testing the offset first also keeps the unsigned
  // 40 - offset from wrapping.
  platform::SetWriteFaultHook(
      [](uint64_t offset, size_t size) -> size_t { return offset >= 40 ? 0 : std::min<size_t>(size, 40 - offset); });
  // The result is held in a variable so the hook can be removed before anything is checked; left
  // in place, it would also cut later writes.
  const bool written = ExportAutoWiringFile(file, other, labels);
  platform::SetWriteFaultHook(nullptr);
  EXPECT_FALSE(written);
  EXPECT_EQ(ReadFileBytes(file), before);
  // Still three lines in total, which also shows that the successful export and import in between
  // logged nothing.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[2], "ERROR>  Cannot write the parameter file '" + file + "'.\r\n");
}

TEST(AutoWiringValues, LabelsOfOneTextAreToldApartByTheirCoordinates) {
  // Origins are in database units, 1000 to the micrometre: the second "clk" is at (2, 3), where
  // the file puts the UR port, so that port gets index 1. The LL port at (1, 1) fits neither
  // label, so its label position is switched off and the warning is logged.
  const std::vector<CWireLabel> labels = {{4, "clk", {0, 0}}, {9, "clk", {2000, 3000}}};
  CAutoWiringSetup s;
  std::vector<std::string> warnings;
  platform::ScopedLogReceiver capture([&](int, std::string_view text) { warnings.emplace_back(text); });
  ReadAutoWiringFile("URX 2\nURY 3\nURUseLabelPos ON\nURLabel clk\nLLX 1\nLLY 1\nLLUseLabelPos ON\nLLLabel clk\n", labels, &s);
  EXPECT_EQ(s.ports[0].label, 1);
  EXPECT_EQ(s.ports[0].use_label_pos, 1);
  EXPECT_EQ(s.ports[1].use_label_pos, 0);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0],
            "WARNING>  There's no label which has the same coordinate and name as 'clk' of which coordinate is (1, 1), "
            "the left  (x, y) has been set to (1, 1).\r\n");
}

class AutoWiringDialogTest : public DialogFixture {
 protected:
  CCell* Cell() { return H().View().Document()->GetEditCell(); }
  static void Type(CAutoWiringBaseDlg& d, int id, const std::string& text) { DialogFixture::Type(d, id, text); }
  // Puts the upper port at (0, 20) and the lower one at (5, 0), which satisfies the Y order Run
  // insists on. Inclination, alignment and the check boxes stay as the window opened with them, so
  // a test that depends on those must set them itself.
  void FillVertical(CAutoWiringBaseDlg& d) {
    Type(d, CAutoWiringBaseDlg::kWires, "3");
    Type(d, 1000, "0");
    Type(d, 1001, "20");
    Type(d, 1002, "1");
    Type(d, 1004, "2");
    Type(d, 1003, "1");
    Type(d, 1014, "0");
    Type(d, 1005, "5");
    Type(d, 1006, "0");
    Type(d, 1007, "1");
    Type(d, 1009, "2");
    Type(d, 1008, "1");
    Type(d, 1015, "0");
  }
  // The objects as stable text, ids left out.
  static std::string Shapes(const std::vector<CObj*>& objects) {
    // An object becomes "kind:left,bottom,right,top;" in list order, so equal strings mean the
    // same kinds and boxes in the same order. Layers and the points inside a box are not compared.
    std::string out;
    for (const CObj* o : objects) {
      CObjArray one;
      (void)one;
      const Rect b = o->GetBox();
      out += std::to_string(o->GetKind()) + ":" + std::to_string(b.left) + "," + std::to_string(b.bottom) + "," +
             std::to_string(b.right) + "," + std::to_string(b.top) + ";";
    }
    return out;
  }
};

TEST_F(AutoWiringDialogTest, PreviewShowsWhatRunAddsAsOneStep) {
  ASSERT_EQ(H().Run("AutoWiring", {"v"}, false), 1);
  QApplication::processEvents();
  // The second argument of Find picks the window: false for the one-sided layout, true for the
  // corner layout. The cast then confirms that the command opened the expected class.
  auto* d = dynamic_cast<CAutoWiringDlg*>(CAutoWiringBaseDlg::Find(H().View().Document(), false));
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->ItemAs<QGroupBox>(1468)->title().toStdString(), "Port (Upper Side)");
  EXPECT_EQ(d->ItemAs<QGroupBox>(1464)->title().toStdString(), "Port (Lower Side)");
  auto* align = d->ItemAs<QComboBox>(CAutoWiringDlg::kAlign);
  ASSERT_EQ(align->count(), 3);
  EXPECT_EQ(align->itemText(2).toStdString(), "Right");
  // A second "autowiring v" brings the same window forward.
  ASSERT_EQ(H().Run("AutoWiring", {"v"}, false), 1);
  EXPECT_EQ(CAutoWiringBaseDlg::Find(H().View().Document(), false), d);
  FillVertical(*d);
  // Two previews in a row must leave one set of wires: the count below is 3, not 6, so the second
  // preview replaces the first.
  ASSERT_EQ(d->OnPreview(), 1);
  ASSERT_EQ(d->OnPreview(), 1);
  CPreviewTool* tool = d->PreviewTool();
  ASSERT_NE(tool, nullptr);
  const std::string previewed = Shapes(tool->PreviewObjects());
  EXPECT_EQ(tool->PreviewObjects().size(), 3u);
  // New objects take slots from the current end onward, so remembering the slot count is enough to
  // pick out what Run added. The preview was turned into text beforehand, so the comparison needs
  // none of its objects afterwards.
  const int first_new = Cell()->GetObjectSlots();
  const int steps = Cell()->GetUndoChain()->GetStepCount();
  // Drops the echoes of the commands that opened the window, leaving those Run produces.
  H().ClearRecords();
  ASSERT_EQ(d->OnRun(), 1);
  bool echoed = false;
  // A match at position 0 from rfind makes this a test for the beginning of the line; the
  // coordinates after the alignment word are not looked at.
  for (const std::string& e : H().Echoes()) echoed = echoed || e.rfind("Command>  AutoWiring V 3 Same Left ", 0) == 0;
  EXPECT_TRUE(echoed);
  std::vector<CObj*> added;
  for (int id = first_new; id < Cell()->GetObjectSlots(); ++id)
    if (CObj* o = Cell()->GetObjectAt(id)) added.push_back(o);
  EXPECT_EQ(Shapes(added), previewed);
  EXPECT_EQ(Cell()->GetUndoChain()->GetStepCount(), steps + 1);
  // Close ends its own preview only.
  d->OnClose();
  QApplication::processEvents();
  EXPECT_NE(H().ToolMode(), kModeEditPreview);
}

TEST_F(AutoWiringDialogTest, CornerPreviewEqualsTheBuilderForEveryType) {
  ASSERT_EQ(H().Run("AutoWiring", {"hv"}, false), 1);
  QApplication::processEvents();
  auto* d = dynamic_cast<CAutoWiringHVDlg*>(CAutoWiringBaseDlg::Find(H().View().Document(), true));
  ASSERT_NE(d, nullptr);
  const struct {
    const char* x;
    const char* y;
  } h{"-20", "10"}, c{"0", "10"}, v{"0", "-10"};
  // Runs all eight combinations of corner type and inclination in one open window, so values left
  // by an earlier round must not disturb the next one.
  for (int type = 0; type < 4; ++type)
    for (int inclination = 0; inclination < 2; ++inclination) {
      d->ItemAs<QComboBox>(CAutoWiringHVDlg::kType)->setCurrentIndex(type);
      d->ItemAs<QComboBox>(CAutoWiringBaseDlg::kInclination)->setCurrentIndex(inclination);
      Type(*d, CAutoWiringBaseDlg::kWires, "2");
      // Types 2 and 3 put the H port on the right, types 1 and 3 put the V port on top. Type 3
      // therefore has H at (20, 10) and V at (0, 30) around the corner at (0, 10), while type 0
      // has them at (-20, 10) and (0, -10).
      const bool right = type >= 2, top = type == 1 || type == 3;
      Type(*d, 1601, right ? "20" : h.x);
      Type(*d, 1602, h.y);
      Type(*d, 1609, c.x);
      Type(*d, 1610, c.y);
      Type(*d, 1012, v.x);
      Type(*d, 1016, top ? "30" : v.y);
      for (int id : {1605, 1613, 1017}) Type(*d, id, "1");
      for (int id : {1606, 1614, 1018}) Type(*d, id, "1");
      for (int id : {1607, 1615, 1019}) Type(*d, id, "1");
      const int built = d->OnPreview();
      CObjArray expected;
      // Builds the same wires straight from the window's own setup. The preview has to agree with
      // the builder on failure too, returning 0 when the builder refuses the values; such a
      // combination then has no shapes to compare.
      const bool ok = BuildAutoWiringHV(*H().View().Document(), CornerParams(d->Setup()), &expected);
      ASSERT_EQ(built, ok ? 1 : 0) << type << " " << inclination;
      if (!ok) continue;
      std::vector<CObj*> list(expected.begin(), expected.end());
      EXPECT_EQ(Shapes(d->PreviewTool()->PreviewObjects()), Shapes(list)) << type << " " << inclination;
      // The test owns the objects the builder put into the array; the preview tool holds its own
      // set.
      for (CObj* o : expected) delete o;
    }
  d->OnClose();
}

// The label lists hold the edit cell's labels in its order; "label pos" puts the chosen label's origin
// (micrometres) into the port's x and y and disables them; a label deleted since leaves them as they
// are; a cell without labels disables the box and the list.
TEST_F(AutoWiringDialogTest, LabelListsAndTheLabelPosition) {
  // Add returns the object's slot, which is used further down to select and delete this label
  // while the window is open.
  const int label = Add("Label", {"PORT_A", "metal1", "12.5,-3"});
  ASSERT_EQ(H().Run("AutoWiring", {"v"}, false), 1);
  QApplication::processEvents();
  CAutoWiringBaseDlg* d = CAutoWiringBaseDlg::Find(H().View().Document(), false);
  ASSERT_NE(d, nullptr);
  auto* list = d->ItemAs<QComboBox>(1083);
  std::vector<std::string> texts;
  for (int i = 0; i < list->count(); ++i) texts.push_back(list->itemText(i).toStdString());
  // The demo cell already has a label of its own, with a line break in its text, so the new one
  // comes second, at index 1.
  EXPECT_EQ(texts, (std::vector<std::string>{"demo top\ncell", "PORT_A"}));
  EXPECT_EQ(d->ItemAs<QComboBox>(1084)->count(), 2);
  EXPECT_TRUE(d->Item(1433)->isEnabled());
  EXPECT_FALSE(list->isEnabled());
  const auto value = [&](int id) { return std::stod(d->ItemText(id)); };
  // The list is still disabled here, but its index can be set from code. Choosing before ticking
  // means the tick itself has to bring in 12.5 and -3.
  list->setCurrentIndex(1);
  Tick(*d, 1433, true);
  EXPECT_DOUBLE_EQ(value(1000), 12.5);
  EXPECT_DOUBLE_EQ(value(1001), -3);
  EXPECT_FALSE(d->Item(1000)->isEnabled());
  EXPECT_FALSE(d->Item(1001)->isEnabled());
  EXPECT_TRUE(list->isEnabled());
  Tick(*d, 1433, false);
  EXPECT_TRUE(d->Item(1000)->isEnabled());
  EXPECT_FALSE(list->isEnabled());
  // 7 differs from the deleted label's 12.5, so the field would give it away if ticking the box
  // still used the old origin.
  Type(*d, 1000, "7");
  SelectOnly({label});
  ASSERT_EQ(H().Run("Delete", {}, false), 1);
  Tick(*d, 1433, true);
  EXPECT_DOUBLE_EQ(value(1000), 7);
  Tick(*d, 1433, false);
  d->OnClose();
  QApplication::processEvents();
  // Without labels.
  for (int id = 0; id < Cell()->GetObjectSlots(); ++id)
    if (const CObj* o = Cell()->GetObjectAt(id); o && o->GetKind() == kKindText) {
      // Deletes one label at a time by making it the whole selection. The slot count is read again
      // on each pass and empty slots are skipped, so deleting inside the loop does no harm.
      SelectOnly({id});
      ASSERT_EQ(H().Run("Delete", {}, false), 1);
    }
  ASSERT_EQ(H().Run("AutoWiring", {"v"}, false), 1);
  QApplication::processEvents();
  d = CAutoWiringBaseDlg::Find(H().View().Document(), false);
  ASSERT_NE(d, nullptr);
  for (int id : {1433, 1083, 1434, 1084}) EXPECT_FALSE(d->Item(id)->isEnabled()) << id;
  d->OnClose();
}

// Export and Import go through the file dialog ("*.awp"; cancelled: nothing happens; an empty answer:
// "autowiring.awp" in the data folder); the registry section is written by Run only and read when the
// window is made again.
TEST_F(AutoWiringDialogTest, FileButtonsAndTheRegistrySection) {
  ASSERT_EQ(H().Run("AutoWiring", {"v"}, false), 1);
  QApplication::processEvents();
  CAutoWiringBaseDlg* d = CAutoWiringBaseDlg::Find(H().View().Document(), false);
  ASSERT_NE(d, nullptr);
  FillVertical(*d);
  Tick(*d, CAutoWiringBaseDlg::kZoom, true);
  const std::string file = TempPath("set.awp");
  // BoxesSince returns the prompts asked after this mark, which keeps earlier ones out of the
  // count.
  size_t mark = H().Prompts().Calls().size();
  // The answer must be queued before the button is pressed, because the chooser is asked while
  // PressButton runs.
  H().Prompts().AnswerFile(file);
  d->PressButton(CAutoWiringBaseDlg::kExport);
  std::vector<platform::PromptCall> asked = BoxesSince(mark);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].kind, platform::PromptKind::kChooseFile);
  EXPECT_TRUE(asked[0].file.save);
  EXPECT_TRUE(asked[0].file.overwrite_prompt);
  EXPECT_EQ(asked[0].file.filter, "AutoWiring Files (*.awp)|*.awp||");
  EXPECT_EQ(asked[0].file.default_extension, "awp");
  const std::string exported = ReadFileBytes(file);
  EXPECT_EQ(exported, FormatAutoWiringFile(d->Setup(), d->Labels()));
  EXPECT_NE(exported.find("\nNumWires 3\n"), std::string::npos);
  EXPECT_NE(exported.find("\nZoomWires ON\n"), std::string::npos);

  // A cancelled chooser writes nothing; an empty answer writes into the data folder.
  Type(*d, CAutoWiringBaseDlg::kWires, "5");
  H().Prompts().AnswerFile(std::nullopt);
  d->PressButton(CAutoWiringBaseDlg::kExport);
  EXPECT_EQ(ReadFileBytes(file), exported);
  // The home override is shared by the whole process, so the old value is saved and put back
  // before the result is checked. The data folder is created first, so the export finds it in
  // place.
  const std::string home = platform::GetHomeOverride();
  platform::SetHomeOverride(TempPath("home"));
  ASSERT_TRUE(platform::CreateFolders(platform::GetDataDirectory(TempPath("home"))));
  H().Prompts().AnswerFile(std::string());
  d->PressButton(CAutoWiringBaseDlg::kExport);
  platform::SetHomeOverride(home);
  EXPECT_NE(ReadFileBytes(TempPath("home/data/vantrix/autowiring.awp")).find("\nNumWires 5\n"), std::string::npos);

  // Import puts the file's values into the fields; a cancelled or unreadable file leaves them.
  Type(*d, 1000, "42");
  mark = H().Prompts().Calls().size();
  H().Prompts().AnswerFile(file);
  d->PressButton(CAutoWiringBaseDlg::kImport);
  asked = BoxesSince(mark);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_FALSE(asked[0].file.save);
  EXPECT_TRUE(asked[0].file.must_exist);
  EXPECT_EQ(d->ItemText(CAutoWiringBaseDlg::kWires), "3");
  EXPECT_DOUBLE_EQ(std::stod(d->ItemText(1000)), 0);
  // 6 is neither the file's 3 nor the earlier 5, so the final check shows that both the cancelled
  // and the failed import left the field alone.
  Type(*d, CAutoWiringBaseDlg::kWires, "6");
  H().Prompts().AnswerFile(std::nullopt);
  d->PressButton(CAutoWiringBaseDlg::kImport);
  platform::testing::LogCapture log;
  H().Prompts().AnswerFile(TempPath("none.awp"));
  d->PressButton(CAutoWiringBaseDlg::kImport);
  EXPECT_TRUE(log.Contains("WARNING>  Failed to open file '" + TempPath("none.awp") + "'."));
  EXPECT_EQ(d->ItemText(CAutoWiringBaseDlg::kWires), "6");

  // Nothing above wrote the registry; Run does, and a new window starts from it.
  const platform::CProfile profile(platform::ProfileRoot::kCurrentUser, platform::kEditorProfileKey);
  // Reading back the default "none" means the value is absent, so previewless editing, exporting
  // and importing have not touched the section.
  EXPECT_EQ(profile.GetString("AutoWiringV", "NumWires", "none"), "none");
  // 25 is in no exported file, where y is 20, so finding it in the reopened window proves it came
  // from the registry.
  Type(*d, 1001, "25");
  ASSERT_EQ(d->OnRun(), 1);
  EXPECT_EQ(profile.GetInt("AutoWiringV", "NumWires", 0), 6);
  EXPECT_EQ(profile.GetString("AutoWiringV", "RY", ""), "25.000000");
  EXPECT_EQ(profile.GetString("AutoWiringV", "LOffset", ""), "0.000000");
  EXPECT_EQ(profile.GetInt("AutoWiringV", "ZoomWires", 0), 1);
  // The two directions have separate sections: Run in the vertical window leaves "AutoWiringH"
  // without a wire count.
  EXPECT_EQ(profile.GetString("AutoWiringH", "NumWires", "none"), "none");
  d->OnClose();
  QApplication::processEvents();
  ASSERT_EQ(H().Run("AutoWiring", {"v"}, false), 1);
  QApplication::processEvents();
  d = CAutoWiringBaseDlg::Find(H().View().Document(), false);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->ItemText(CAutoWiringBaseDlg::kWires), "6");
  EXPECT_DOUBLE_EQ(std::stod(d->ItemText(1001)), 25);
  d->OnClose();
}

// "Zoom Wires" off leaves the view where it is; on, the view shows the wires' box grown by 0.5 um.
TEST_F(AutoWiringDialogTest, ZoomWiresShowsTheWiresBoxGrownByHalfAMicrometre) {
  ASSERT_EQ(H().Run("AutoWiring", {"v"}, false), 1);
  QApplication::processEvents();
  CAutoWiringBaseDlg* d = CAutoWiringBaseDlg::Find(H().View().Document(), false);
  ASSERT_NE(d, nullptr);
  FillVertical(*d);
  // Set explicitly, since the box's starting state comes from stored settings rather than from
  // this test.
  Tick(*d, CAutoWiringBaseDlg::kZoom, false);
  const Rect before = H().View().ViewArea();
  ASSERT_EQ(d->OnPreview(), 1);
  EXPECT_EQ(H().View().ViewArea(), before);
  // Joins the boxes of the previewed wires. The second preview uses the same field values, so this
  // box still holds for it.
  Rect wires = kEmptyBox;
  for (const CObj* o : d->PreviewTool()->PreviewObjects()) {
    const Rect& b = o->GetBox();
    wires = {std::min(wires.left, b.left), std::min(wires.bottom, b.bottom), std::max(wires.right, b.right),
             std::max(wires.top, b.top)};
  }
  Tick(*d, CAutoWiringBaseDlg::kZoom, true);
  ASSERT_EQ(d->OnPreview(), 1);
  const Rect shown = H().View().ViewArea();
  EXPECT_NE(shown, before);
  // 500 database units are the 0.5 um margin.
  const Rect grown{wires.left - 500, wires.bottom - 500, wires.right + 500, wires.top + 500};
  // Tests that the view contains the box, not that they are equal, because the view is stretched
  // to the window's shape.
  EXPECT_TRUE(shown.left <= grown.left && shown.bottom <= grown.bottom && shown.right >= grown.right &&
              shown.top >= grown.top);
  // The grown box fills the view in one direction (the window's shape decides which).
  const double fill = std::max(double(int64_t(grown.right) - grown.left) / (int64_t(shown.right) - shown.left),
                               double(int64_t(grown.top) - grown.bottom) / (int64_t(shown.top) - shown.bottom));
  // Containment alone would also accept a view zoomed far out. The larger of the two ratios has to
  // pass 0.8: a box 10 wide in a view 12 wide gives 0.83 and passes, in a view 20 wide 0.5 and
  // fails unless the height fills it.
  EXPECT_GT(fill, 0.8);
  d->OnClose();
}

}  // namespace
