/*
 * Checks how a placed cell computes its box, scales, clones and passes through the archive.
 * Instances refer to their cell by name, so the fixture registers a 10 by 10 cell in a project and
 * makes that project current before a test runs; RecalcBox then has something to find. Teardown
 * clears the current project while the member it points to still exists.
 */
#include "editor/database/instance.h"

#include <gtest/gtest.h>

#include "editor/database/archive.h"
#include "editor/database/box.h"
#include "editor/database/cell.h"
#include "editor/database/project.h"

namespace {

class InstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetCurrentProject(&project_);
    leaf_ = new CCell();
    leaf_->SetName("leaf");
    leaf_->SetProject(&project_);
    project_.AddCell(leaf_);
    leaf_->AddObject(new CBox(Rect{0, 0, 10, 10}), 1);
  }
  void TearDown() override { SetCurrentProject(nullptr); }
  static std::unique_ptr<CInstance> Make(double angle, int columns, int spacing) {
    auto i = std::make_unique<CInstance>();
    i->SetKind(kKindInstance);
    i->SetCellName("leaf");
    auto* t = new CTransform();
    t->Set(angle, 1, 1, 0, 0);
    i->SetTransform(t);
    i->SetColumns(columns);
    i->SetColumnSpacing(spacing);
    return i;
  }
  CProject project_;
  CCell* leaf_ = nullptr;
};

TEST_F(InstanceTest, BoxCoversTheArrayExtent) {
  // Three columns at -20 start at 0, -20 and -40, so the box runs from -40 to 10.
  auto ip = Make(0, 3, -20);
  ip->RecalcBox();
  EXPECT_EQ(ip->GetBox(), (Rect{-40, 0, 10, 10}));
  // Two columns at 20 span 30 by 10 before the turn. At 90 degrees the array runs upwards, which
  // gives 10 by 30 to the left of the origin.
  auto rp = Make(90, 2, 20);
  rp->RecalcBox();
  EXPECT_EQ(rp->GetBox(), (Rect{-10, 0, 0, 30}));
  // At 45 degrees the corners (30, 0), (30, 10) and (0, 10) of that span land near (21.2, 21.2),
  // (14.1, 28.3) and (-7.1, 7.1); with the origin they set the four edges.
  auto dp = Make(45, 2, 20);
  dp->RecalcBox();
  EXPECT_EQ(dp->GetBox(), (Rect{-7, 0, 21, 28}));
}

TEST_F(InstanceTest, MissingOrUnreadCellKeepsTheStoredBox) {
  auto ip = Make(0, 1, 0);
  ip->SetBox({1, 2, 3, 4});
  ip->SetCellName("nowhere");
  ip->RecalcBox();
  EXPECT_EQ(ip->GetBox(), (Rect{1, 2, 3, 4}));
  // This cell is in the project but holds no objects, so its box must not replace the stored one.
  CCell* unread = new CCell();
  unread->SetName("unread");
  project_.AddCell(unread);
  ip->SetCellName("unread");
  ip->RecalcBox();
  EXPECT_EQ(ip->GetBox(), (Rect{1, 2, 3, 4}));
}

TEST_F(InstanceTest, ScalingMovesOnlyTheOrigin) {
  auto ip = Make(30, 1, 0);
  ip->GetTransform()->Set(30, 1.5, -1, 10, 5);
  std::unique_ptr<CInstance> twice(static_cast<CInstance*>(ip->ScaledCopy(2, true, 0, true, 0)));
  EXPECT_EQ(twice->GetTransform()->GetDx(), 20);
  EXPECT_EQ(twice->GetTransform()->GetDy(), 10);
  EXPECT_EQ(twice->GetTransform()->GetMagnification(), 1.5);
  // Mirroring negates the origin's x and leaves reflection and angle alone.
  std::unique_ptr<CInstance> mirrored(static_cast<CInstance*>(ip->ScaledCopyXY(-1, 1, true, 0, true, 0)));
  EXPECT_EQ(mirrored->GetTransform()->GetDx(), -10);
  EXPECT_EQ(mirrored->GetTransform()->GetReflection(), -1);
  EXPECT_EQ(mirrored->GetTransform()->GetAngle(), 30);
}

TEST_F(InstanceTest, CloneAndArchiveKeepEveryField) {
  auto ip = Make(90, 3, 7);
  ip->SetRows(2);
  ip->SetRowSpacing(-4);
  ip->SetViewLevel(5);
  ip->SetId(12);
  std::unique_ptr<CInstance> c(static_cast<CInstance*>(ip->Clone()));
  EXPECT_EQ(c->GetCellName(), "leaf");
  EXPECT_NE(c->GetTransform(), ip->GetTransform());
  EXPECT_EQ(c->GetId(), 12);
  CArchive out;
  WriteObject(out, ip.get());
  CArchive in(out.Bytes());
  std::unique_ptr<CObj> back(ReadObject(in));
  ASSERT_TRUE(back);
  auto* b = static_cast<CInstance*>(back.get());
  EXPECT_EQ(b->GetColumns(), 3);
  EXPECT_EQ(b->GetRowSpacing(), -4);
  EXPECT_EQ(b->GetViewLevel(), 5);
  EXPECT_EQ(b->GetTransform()->GetAngle(), 90);
  // An instance without a transform must come back without one, not with a default.
  CInstance bare;
  CArchive out2;
  WriteObject(out2, &bare);
  CArchive in2(out2.Bytes());
  std::unique_ptr<CObj> back2(ReadObject(in2));
  ASSERT_TRUE(back2);
  EXPECT_EQ(static_cast<CInstance*>(back2.get())->GetTransform(), nullptr);
  // Another editor's clipboard cannot hand over an array of no element.
  for (int32_t count : {0, INT32_MIN}) {
    ip->SetColumns(count);
    CArchive bad;
    WriteObject(bad, ip.get());
    CArchive bad_in(bad.Bytes());
    // Starts true so that the reader has to clear it.
    bool ok = true;
    EXPECT_EQ(ReadObject(bad_in, &ok), nullptr) << count;
    EXPECT_FALSE(ok) << count;
  }
}

TEST_F(InstanceTest, ArrayExtentAtTheExtremesOfTheCountsAndSpacings) {
  auto ip = Make(0, 1, 1);
  const Rect cell{0, 0, 10, 10};
  // Spacing times (count - 1) extends the side its sign points to: two steps of 20 take the right
  // edge from 10 to 50, one of -30 takes the bottom to -30. Results beyond 32 bits stop at the
  // limit, so 10 + INT32_MAX gives INT32_MAX.
  struct Case {
    int32_t columns, rows, column_spacing, row_spacing;
    Rect extent;
  } cases[] = {
      {3, 2, 20, -30, {0, -30, 50, 10}},
      {INT32_MAX, 1, INT32_MAX, 0, {0, 0, INT32_MAX, 10}},
      {INT32_MIN, INT32_MIN, 1, -1, {INT32_MIN, 0, 10, INT32_MAX}},  // only an unchecked caller holds these
      {2, 2, INT32_MIN, INT32_MAX, {INT32_MIN, 0, 10, INT32_MAX}},
  };
  for (const Case& c : cases) {
    ip->SetColumns(c.columns);
    ip->SetRows(c.rows);
    ip->SetColumnSpacing(c.column_spacing);
    ip->SetRowSpacing(c.row_spacing);
    EXPECT_EQ(ip->ArrayExtent(cell), c.extent) << c.columns << " x " << c.rows;
  }
}

}  // namespace
