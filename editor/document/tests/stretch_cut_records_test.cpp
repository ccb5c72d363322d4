// The window-stretch records and the cut-and-move sorting: what a drag previews and what the document's
// commands enter must come from these, so the tables check them on plain objects, outside any cell.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "editor/database/boundary.h"
#include "editor/database/box.h"
#include "editor/document/cut_move_records.h"
#include "editor/document/size_prompts.h"
#include "editor/document/testing/recording_doc_services.h"
#include "editor/document/window_stretch_records.h"
#include "platform/base/install.h"
#include "platform/base/profile.h"
#include "platform/base/testing/test_fixture.h"

namespace {

constexpr int32_t kUm = 1000;

std::unique_ptr<CBox> Box(int32_t l, int32_t b, int32_t r, int32_t t, int layer = 1, int id = 1) {
  auto box = std::make_unique<CBox>(Rect{l * kUm, b * kUm, r * kUm, t * kUm});
  box->SetLayer(uint8_t(layer));
  box->SetId(id);
  box->SetSelected(1);
  return box;
}

Rect Window(int32_t l, int32_t b, int32_t r, int32_t t) { return {l * kUm, b * kUm, r * kUm, t * kUm}; }

// The vertex list in micrometres, "(x,y) ...".
std::string Vertices(const CObj* o) {
  const auto* b = dynamic_cast<const CBoundary*>(o);
  if (!b) return o ? "box " + std::to_string(o->GetBox().left / kUm) + "," + std::to_string(o->GetBox().bottom / kUm) +
                         "-" + std::to_string(o->GetBox().right / kUm) + "," + std::to_string(o->GetBox().top / kUm)
                   : "none";
  std::string s;
  for (int i = 0; i < b->GetVertexCount(); ++i) {
    if (!s.empty()) s += ' ';
    s += "(" + std::to_string(b->GetVertices()[i].x / kUm) + "," + std::to_string(b->GetVertices()[i].y / kUm) + ")";
  }
  return s;
}

TEST(WindowStretchRecordsTest, RectangleStretchedAsTheToolShowsIt) {
  const struct {
    const char* name;
    Rect window;
    int variant;
    const char* preview;
  } rows[] = {
      {"window over the right half", Window(5, -1, 15, 11), 0, "(0,10) (5,10) (5,12) (10,12) (10,2) (5,2) (5,0) (0,0) (0,10)"},
      {"vertices only", Window(5, -1, 15, 11), 1, "(0,10) (10,12) (10,2) (0,0) (0,10)"},
      {"window across the middle", Window(4, -1, 6, 11), 0,
       "(0,10) (4,10) (4,12) (6,12) (6,10) (10,10) (10,0) (6,0) (6,2) (4,2) (4,0) (0,0) (0,10)"},
  };
  auto box = Box(0, 0, 10, 10);
  for (const auto& r : rows) {
    std::vector<CStretchRecord> records;
    ASSERT_EQ(CollectStretchRecords({box.get()}, r.window, r.variant, nullptr, &records), kStretchCollected) << r.name;
    ASSERT_EQ(records.size(), 1u);
    DisplaceStretchRecord(records[0], 0, 2 * kUm);
    EXPECT_EQ(Vertices(records[0].copy.get()), r.preview) << r.name;
    // The copy is a polygon with the rectangle's header; the rectangle itself is untouched.
    EXPECT_EQ(records[0].copy->GetKind(), kKindBoundary);
    EXPECT_EQ(records[0].copy->GetId(), 1);
    EXPECT_EQ(box->GetBox(), Window(0, 0, 10, 10));
    // A later move starts from the old positions again.
    DisplaceStretchRecord(records[0], 0, 0);
    DisplaceStretchRecord(records[0], 0, 2 * kUm);
    EXPECT_EQ(Vertices(records[0].copy.get()), r.preview) << r.name;
  }
}

TEST(WindowStretchRecordsTest, UnaffectedObjectsAndHiddenLayers) {
  auto a = Box(0, 0, 10, 10, 1, 1), b = Box(20, 0, 30, 10, 2, 2), c = Box(40, 0, 50, 10, 1, 3);
  std::vector<CStretchRecord> records;
  // Vertices only over an edge whose ends lie outside: nothing is affected.
  EXPECT_EQ(CollectStretchRecords({a.get()}, Window(4, -1, 6, 11), 1, nullptr, &records), kStretchNothing);
  EXPECT_TRUE(records.empty());
  // Only affected objects get records, in selection order.
  ASSERT_EQ(CollectStretchRecords({a.get(), b.get(), c.get()}, Window(5, -1, 45, 11), 0, nullptr, &records),
            kStretchCollected);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[1].object, b.get());
  // A hidden layer in the middle of the selection aborts the whole collection, earlier records included.
  CRecordingLayerPane layers;
  layers.unselectable[2] = 1;
  EXPECT_EQ(CollectStretchRecords({a.get(), b.get(), c.get()}, Window(5, -1, 45, 11), 0, &layers, &records),
            kStretchHiddenLayer);
  EXPECT_TRUE(records.empty());
}

class CutMoveRecordsTest : public platform::testing::TempDirTest {};

TEST_F(CutMoveRecordsTest, SortingAgainstTheWindow) {
  platform::testing::LogCapture log;
  auto half = Box(0, 0, 10, 10, 1, 1);
  CCutMoveLists lists;
  ASSERT_EQ(CollectCutAndMove({half.get()}, Window(5, -1, 15, 11), {}, nullptr, &lists), kCutCollected);
  ASSERT_EQ(lists.moving_pieces.size(), 1u);
  ASSERT_EQ(lists.fixed_pieces.size(), 1u);
  EXPECT_EQ(Vertices(lists.moving_pieces[0].get()), "box 5,0-10,10");
  EXPECT_EQ(Vertices(lists.fixed_pieces[0].get()), "box 0,0-5,10");
  EXPECT_EQ(lists.moving_pieces[0]->GetSelected(), 1);
  EXPECT_EQ(lists.fixed_pieces[0]->GetSelected(), 0);
  EXPECT_EQ(lists.moving_pieces[0]->GetId(), -1);
  EXPECT_EQ(lists.cut_objects, std::vector<CObj*>{half.get()});

  // A box equal to the window is cut, not moved whole: its one piece replaces it.
  ASSERT_EQ(CollectCutAndMove({half.get()}, Window(0, 0, 10, 10), {}, nullptr, &lists), kCutCollected);
  EXPECT_TRUE(lists.whole_objects.empty());
  EXPECT_EQ(lists.moving_pieces.size(), 1u);
  EXPECT_TRUE(lists.fixed_pieces.empty());
  EXPECT_EQ(lists.cut_objects.size(), 1u);
  // Inside and smaller: whole.
  ASSERT_EQ(CollectCutAndMove({half.get()}, Window(-1, -1, 11, 11), {}, nullptr, &lists), kCutCollected);
  EXPECT_EQ(lists.whole_objects, std::vector<CObj*>{half.get()});
  // Touching only at the edge: the box meets the window, no area is inside, so the whole object stays
  // as one fixed piece and the source is replaced.
  ASSERT_EQ(CollectCutAndMove({half.get()}, Window(10, 0, 20, 10), {}, nullptr, &lists), kCutCollected);
  EXPECT_TRUE(lists.moving_pieces.empty());
  ASSERT_EQ(lists.fixed_pieces.size(), 1u);
  EXPECT_EQ(Vertices(lists.fixed_pieces[0].get()), "box 0,0-10,10");
  // Apart: nothing.
  EXPECT_EQ(CollectCutAndMove({half.get()}, Window(11, 0, 20, 10), {}, nullptr, &lists), kCutNothing);
  // Keeping the sources: pieces made, the object is no cut object.
  CCutOptions keep;
  keep.keep_sources = true;
  ASSERT_EQ(CollectCutAndMove({half.get()}, Window(5, -1, 15, 11), keep, nullptr, &lists), kCutCollected);
  EXPECT_TRUE(lists.cut_objects.empty());
  EXPECT_EQ(lists.moving_pieces.size(), 1u);
  EXPECT_EQ(log.Lines().size(), 0u);
}

TEST_F(CutMoveRecordsTest, HolesAndHiddenLayers) {
  platform::testing::LogCapture log;
  auto big = Box(0, 0, 10, 10, 1, 1), other = Box(5, -5, 15, 5, 1, 2);
  CCutMoveLists lists;
  // A window inside the object would leave a hole: with holes refused that object is left out.
  CCutOptions no_holes;
  no_holes.allow_hole = false;
  EXPECT_EQ(CollectCutAndMove({big.get(), other.get()}, Window(4, 4, 6, 6), no_holes, nullptr, &lists), kCutCollected);
  EXPECT_TRUE(log.Contains("WARNING>  A Hole is not allowed."));
  EXPECT_TRUE(lists.cut_objects == std::vector<CObj*>{other.get()});
  ASSERT_EQ(lists.moving_pieces.size(), 1u);
  EXPECT_EQ(Vertices(lists.moving_pieces[0].get()), "box 5,4-6,5");
  // Holes allowed: the frame around the window is one fixed piece (its hole joined by a cut).
  log.Clear();
  EXPECT_EQ(CollectCutAndMove({big.get()}, Window(4, 4, 6, 6), {}, nullptr, &lists), kCutCollected);
  EXPECT_EQ(lists.fixed_pieces.size(), 1u);
  EXPECT_EQ(log.Lines().size(), 0u);
  // A hidden layer stops everything.
  CRecordingLayerPane layers;
  layers.unselectable[1] = 1;
  EXPECT_EQ(CollectCutAndMove({big.get()}, Window(4, 4, 6, 6), {}, &layers, &lists), kCutFailed);
  EXPECT_TRUE(lists.Empty());
  EXPECT_TRUE(log.Contains("ERROR>  There are an invisible layer or unselectable layer."));
}

class SizePromptsTest : public platform::testing::TempDirTest {
 protected:
  void TearDown() override {
    CurrentSizePromptDialog() = nullptr;
    TempDirTest::TearDown();
  }
};

TEST_F(SizePromptsTest, ScopeThenProfileThenDialog) {
  // Nothing installed, nothing stored: OK.
  EXPECT_EQ(AnswerSizePrompt(kSizePromptConvert), 1);
  int shown = 0, answer = 0;
  CurrentSizePromptDialog() = [&](int) {
    ++shown;
    return answer;
  };
  EXPECT_EQ(AnswerSizePrompt(kSizePromptConvert), 0);
  EXPECT_EQ(shown, 1);
  {
    CSizePromptScope scope;
    // A cancelled question is asked again; an OK is kept for the scope's life.
    EXPECT_EQ(AnswerSizePrompt(kSizePromptCircleEllipse), 0);
    answer = 1;
    EXPECT_EQ(AnswerSizePrompt(kSizePromptCircleEllipse), 1);
    answer = 0;
    EXPECT_EQ(AnswerSizePrompt(kSizePromptCircleEllipse), 1);
    EXPECT_EQ(shown, 3);
    EXPECT_TRUE(scope.Answered(kSizePromptCircleEllipse));
    EXPECT_FALSE(scope.Answered(kSizePromptConvert));
  }
  EXPECT_EQ(AnswerSizePrompt(kSizePromptCircleEllipse), 0);
  // "ShowMessage" 0 gives the stored answer without showing; another stored value shows the dialog.
  platform::CProfile profile(platform::ProfileRoot::kCurrentUser, platform::kEditorProfileKey);
  ASSERT_TRUE(profile.WriteInt("SizeOperation", "ShowMessage", 0));
  ASSERT_TRUE(profile.WriteInt("SizeOperation", "ConvertDataType", 1));
  shown = 0;
  EXPECT_EQ(AnswerSizePrompt(kSizePromptConvert), 1);
  ASSERT_TRUE(profile.WriteInt("SizeOperation", "ConvertDataType", 2));
  EXPECT_EQ(AnswerSizePrompt(kSizePromptConvert), 0);
  EXPECT_EQ(shown, 1);
  // The chain never writes the profile.
  EXPECT_EQ(profile.GetInt("SizeOperation", "ShowMessage", 9), 0);
  EXPECT_EQ(profile.GetInt("CircleEllipseSize", "ShowMessage", 9), 9);
}

}  // namespace
