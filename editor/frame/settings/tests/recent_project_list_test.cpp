/*
 * Checks RecentProjectList through its public calls: order and limit in memory, the way through
 * the profile, and the menu texts. A list stores itself when it is destroyed, so tests that look
 * at stored values close it in an inner block first. They count on a profile without entries at
 * the start.
 */
#include <gtest/gtest.h>

#include "editor/frame/settings/recent_project_list.h"
#include "platform/base/install.h"
#include "platform/base/profile.h"
#include "platform/base/testing/test_fixture.h"

namespace {

using Paths = std::vector<std::string>;
using RecentProjectListTest = platform::testing::TempDirTest;

Paths Entries(const RecentProjectList& list) {
  Paths out;
  for (int i = 0; i < list.GetCount(); ++i) out.push_back(list.GetAt(i));
  return out;
}

platform::CProfile Profile() {
  return platform::CProfile(platform::ProfileRoot::kCurrentUser, platform::kEditorProfileKey);
}

TEST_F(RecentProjectListTest, OrderDuplicatesAndTheLimit) {
  RecentProjectList list;
  list.AddProject("/w/A.prj");
  list.AddProject("/w/B.prj");
  list.AddProject("/w/A.prj");
  EXPECT_EQ(Entries(list), (Paths{"/w/A.prj", "/w/B.prj"}));
  // Another spelling is another file here.
  list.AddProject("/w/a.prj");
  EXPECT_EQ(Entries(list), (Paths{"/w/a.prj", "/w/A.prj", "/w/B.prj"}));
  // Three entries plus six make nine. The first five fill the list to 8 and the sixth pushes out
  // B, which leaves A at index 7.
  for (int i = 0; i < 6; ++i) list.AddProject("/p/" + std::to_string(i) + ".prj");
  EXPECT_EQ(list.GetCount(), 8);
  EXPECT_EQ(list.GetAt(7), "/w/A.prj");  // the oldest, B, dropped off
  EXPECT_EQ(list.GetAt(8), "");
  EXPECT_EQ(list.GetAt(-1), "");
}

TEST_F(RecentProjectListTest, SurvivesInTheProfile) {
  {
    RecentProjectList list;
    list.AddProject("/w/one.prj");
    list.AddProject("/w/two.prj");
  }
  EXPECT_EQ(Profile().GetInt("Recent Project List", "Count", -1), 2);
  EXPECT_EQ(Profile().GetString("Recent Project List", "Project0"), "/w/two.prj");
  RecentProjectList again;
  EXPECT_EQ(Entries(again), (Paths{"/w/two.prj", "/w/one.prj"}));
}

TEST_F(RecentProjectListTest, DamagedProfileValues) {
  platform::CProfile p = Profile();
  p.WriteInt("Recent Project List", "Count", 3);
  p.WriteString("Recent Project List", "Project0", "/a.prj");
  p.WriteString("Recent Project List", "Project2", "/c.prj");
  {
    RecentProjectList list;
    // Project1 was never written and reads as an empty string, which keeps its place in the list
    // like a path.
    EXPECT_EQ(Entries(list), (Paths{"/a.prj", "", "/c.prj"}));
  }
  // Has to come after the block above, because the list's destructor writes its own Count of 3.
  p.WriteInt("Recent Project List", "Count", 1000000);
  for (int i = 0; i < 12; ++i) p.WriteString("Recent Project List", "Project" + std::to_string(i), std::to_string(i));
  {
    RecentProjectList list;
    // The huge count is cut to 8 before the loop, so Project7 down to Project0 are read and
    // Project8 to Project11 are never looked at.
    EXPECT_EQ(list.GetCount(), 8);
    EXPECT_EQ(list.GetAt(0), "0");
    EXPECT_EQ(list.GetAt(7), "7");
  }
  p.WriteInt("Recent Project List", "Count", -5);
  RecentProjectList empty;
  EXPECT_EQ(empty.GetCount(), 0);
  EXPECT_TRUE(empty.MenuTexts().empty());
}

TEST_F(RecentProjectListTest, MenuTexts) {
  struct Case {
    const char* path;
    const char* text;
  } cases[] = {
      {"C:\\R&D\\chip.prj", "&1  C:\\R&&D\\chip.prj"},
      {"C:\\work\\chips\\a\\top.prj", "&1  C:\\work\\...\\a\\top.prj"},
      {"C:\\work\\a\\top.prj", "&1  C:\\work\\a\\top.prj"},
      {"/data/chips/a/top.prj", "&1  /data/.../a/top.prj"},
      {"/data/a/top.prj", "&1  /data/a/top.prj"},
      {"top.prj", "&1  top.prj"},
  };
  // "C:\work\a\top.prj" stays whole because its second separator is also the last but one, at
  // index 7. One folder deeper they differ, and the part between becomes "...".
  for (const Case& c : cases) EXPECT_EQ(RecentProjectList::FormatMenuText(c.path, 1), c.text) << c.path;
  RecentProjectList list;
  list.AddProject("/b.prj");
  list.AddProject("/a.prj");
  // The path added last comes first and gets number 1.
  EXPECT_EQ(list.MenuTexts(), (Paths{"&1  /a.prj", "&2  /b.prj"}));
}

}  // namespace
