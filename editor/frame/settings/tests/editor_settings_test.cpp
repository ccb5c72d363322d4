/*
 * Checks how CEditorSettings notes changes as pending flags and how ApplyChanges turns those into
 * calls on the host, along with the defaults, the limits put on odd values and the copies handed
 * to the commands and the document. The host double logs its calls as strings, so the tests can
 * compare their order. It is never passed to the settings object: being alive in the fixture is
 * enough for the calls to arrive.
 */
#include <gtest/gtest.h>

#include "editor/commands/command_host.h"
#include "editor/database/cell.h"
#include "editor/database/path.h"
#include "editor/database/project.h"
#include "editor/database/undo_chain.h"
#include "editor/document/doc_services.h"
#include "editor/frame/settings/editor_settings.h"
#include "editor/frame/settings/tests/settings_host_double.h"
#include "platform/base/testing/test_fixture.h"

namespace {

using Calls = std::vector<std::string>;

class EditorSettingsTest : public platform::testing::TempDirTest {
 protected:
  // The undo limit and the arc step count live outside the fixture's objects, and tests here
  // change them through SetUndoHistory and SetCirclesize. They are put back so that the next test
  // does not inherit them.
  void TearDown() override {
    CUndoChain::SetDefaultLimit(50);
    SetPathArcSteps(0);
    TempDirTest::TearDown();
  }
  CProject project_;
  RecordingSettingsHost host_;
  CEditorSettings s_;
};

TEST_F(EditorSettingsTest, DefaultsOfANewObject) {
  for (int slot = 0; slot < kKindSlotCount; ++slot) {
    const bool off = slot == kKindFlagSO || slot == kKindFlagPR;
    EXPECT_EQ(s_.Db()->IsKindVisible(slot), !off) << slot;
    EXPECT_EQ(s_.Db()->IsKindSelectable(slot), !off) << slot;
  }
  EXPECT_EQ(s_.IsDatatypeVisible(256), s_.IsDatatypeVisible(0));
  // 0xFE clears bit 0 of byte 0, which is datatype 0. Number 256 wraps round to the same bit, and
  // Db() sees the change at once.
  s_.VDtype[0] = 0xFE;
  EXPECT_EQ(s_.IsDatatypeVisible(256), 0);
  EXPECT_FALSE(s_.Db()->IsDatatypeVisible(0));
  EXPECT_EQ(s_.MovingVertexEdgeRuler, 0);
  EXPECT_EQ(s_.PreferencesLoaded, 0);
}

TEST_F(EditorSettingsTest, SettersRaiseFlagsOnlyOnChange) {
  s_.SetHideSlim(0);
  s_.SetGscaleX(0.1);
  s_.SetVisibleKinds(s_.VKind);
  EXPECT_EQ(s_.RedrawPending, 0);
  s_.SetCursor(s_.Cursor);  // always redraws
  EXPECT_EQ(s_.RedrawPending, 1);
  s_.RedrawPending = 0;
  s_.SetDisplayUseHatch(1);
  EXPECT_EQ(s_.RedrawPending, 1);
  EXPECT_EQ(s_.LayerPanePending, 1);
  DatatypeSet set = s_.SDtype;
  // Byte 31 holds datatypes 248 to 255, lowest bit first, so 0x7F clears just bit 7: 31 * 8 + 7 =
  // 255.
  set[31] = 0x7F;
  s_.RedrawPending = 0;
  s_.SetSelectableDatatypes(set);
  EXPECT_EQ(s_.RedrawPending, 1);
  EXPECT_FALSE(s_.IsDatatypeSelectable(255));
  s_.SetAutoSaveTime(5);
  EXPECT_EQ(s_.AutoSavePending, 0);
  s_.SetUndoHistory(50);
  EXPECT_EQ(s_.UndoLimitPending, 0);
}

TEST_F(EditorSettingsTest, ApplyChangesWaitsForAProjectThenActsInOrder) {
  s_.SetHideSlim(1);
  s_.SetDisplayUseHatch(1);
  s_.SetAutoSave(1);
  s_.ApplyChanges();  // no project: nothing, flags kept
  EXPECT_TRUE(host_.calls.empty());
  EXPECT_EQ(s_.RedrawPending, 1);

  host_.project = &project_;
  s_.ApplyChanges();
  // The order is fixed by ApplyChanges, not by the setters: the timer starts before the layer pane
  // is refreshed, although the hatch was set first.
  EXPECT_EQ(host_.calls, (Calls{"redraw", "start", "layers"}));
  EXPECT_EQ(s_.RedrawPending + s_.LayerPanePending, 0);
  // The auto-save flag stays: every later call starts or stops the timer again.
  host_.calls.clear();
  // Writes the field directly, so no setter raises a flag here; the "stop" comes from the flag
  // left over from the call before.
  s_.AutoSave = 0;
  s_.ApplyChanges();
  EXPECT_EQ(host_.calls, (Calls{"stop"}));
  // Without the application object the steps after the redraw wait.
  host_.calls.clear();
  host_.has_application = false;
  s_.SetCursor(1);
  s_.SetLayerNumber(30);
  s_.ApplyChanges();
  EXPECT_EQ(host_.calls, (Calls{"redraw"}));
  EXPECT_EQ(s_.LayerPanePending, 1);
}

TEST_F(EditorSettingsTest, UndoLimitReachesTheProjectsCellsAndANegativeOneIsZero) {
  host_.project = &project_;
  auto* cell = new CCell();
  cell->SetName("a");
  ASSERT_TRUE(project_.AddCell(cell));
  cell->SetProject(&project_);
  s_.SetUndoHistory(7);
  // The setter changes the default limit at once, while the chain of an existing cell is checked
  // after ApplyChanges has passed the limit on.
  EXPECT_EQ(CUndoChain::DefaultLimit(), 7);
  s_.ApplyChanges();
  EXPECT_EQ(cell->GetUndoChain()->GetLimit(), 7);
  s_.SetUndoHistory(-1);
  s_.ApplyChanges();
  EXPECT_EQ(cell->GetUndoChain()->GetLimit(), 0);
  EXPECT_EQ(CUndoChain::DefaultLimit(), 0);
  project_.FreeCells();
}

TEST_F(EditorSettingsTest, ConsumersGuardUncheckedValues) {
  struct Case {
    int32_t minutes;
    int64_t ms;
  } cases[] = {{5, 300000}, {0, 60000}, {-3, 60000}, {INT32_MAX, 86400000}};
  // Minutes times 60000, held between one minute and 24 hours: 5 gives 300000, 0 and -3 give the
  // lower end, INT32_MAX the upper. The field itself keeps the unchecked value.
  for (const Case& c : cases) {
    s_.AutoSaveTime = c.minutes;
    EXPECT_EQ(s_.AutoSavePeriodMs(), c.ms) << c.minutes;
  }
  s_.SetCirclesize(64);
  EXPECT_EQ(PathArcSteps(), 64);
  s_.ParseProjectOptions("SCirclesize 99999\n");
  EXPECT_EQ(PathArcSteps(), 10000);  // the outline clamps it
}

TEST_F(EditorSettingsTest, MirrorsForTheCommandsAndTheDocument) {
  s_.ParseProjectOptions("SCirclesize 12\nVKind OFF TX\nSGscale 0.2 0.3\n");
  s_.ParsePreferences("SKeep ON\n");
  CCommandSettings c;
  s_.FillCommandSettings(&c);
  EXPECT_EQ(c.circle_size, 12);
  EXPECT_EQ(c.keep, 1);
  EXPECT_EQ(c.visible_kinds[kKindFlagTX], 0);
  EXPECT_EQ(c.grid_scale_y, 0.3);
  CDocSettings d;
  s_.FillDocSettings(&d);
  // The document gets a pointer to the settings' own Db() object, whereas the circle size and the
  // grid are copied values.
  EXPECT_EQ(d.db, s_.Db());
  EXPECT_EQ(d.circle_size, 12);
  EXPECT_EQ(d.grid_x, 0.2);
}

}  // namespace
