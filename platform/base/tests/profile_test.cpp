/*
 * Checks a settings store that keeps keys, sections and typed values in files and is shared
 * between processes. Values are written through CProfile and read back, often after
 * ClearProfileCache, so that the answer comes from the file and not from memory. A helper program
 * plays the second process where one is needed. The rest covers what happens when the file
 * changes, is malformed or cannot be written: reads fall back to older or default values, and
 * writes fail with a message.
 */
#include "platform/base/profile.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "platform/base/files.h"
#include "platform/base/process.h"
#include "platform/base/testing/test_fixture.h"

using namespace platform;

namespace {
// A key is a path of names, and the tests that use it rely on starting with an empty store: the
// first one asserts that the key does not exist yet.
const char kKey[] = "Software\\Orvek\\Kelvor Pro 2017";
}

class ProfileTest : public platform::testing::TempDirTest {};

TEST_F(ProfileTest, ValuesOfEachTypeSurviveAFreshRead) {
  CProfile key(ProfileRoot::kCurrentUser, kKey);
  EXPECT_FALSE(key.Exists());
  // The bytes include a zero, a newline and "=", which would break a value stored as raw text in a
  // line-based file.
  const uint8_t blob[] = {0, 1, 0xfe, '\n', '='};
  ASSERT_TRUE(key.WriteInt("Settings", "Grid", -25));
  ASSERT_TRUE(key.WriteString("Settings", "Scale", "0.500000"));
  ASSERT_TRUE(key.WriteBinary("Settings", "Window", blob, sizeof blob));
  ASSERT_TRUE(key.WriteString("", "Home", "/opt/suite"));
  // Without this the second object could be answered from memory, and a fault in writing or
  // parsing the file would go unseen.
  ClearProfileCache();
  CProfile again(ProfileRoot::kCurrentUser, kKey);
  EXPECT_TRUE(again.Exists());
  EXPECT_EQ(again.GetInt("Settings", "Grid", 0), -25);
  // An integer can be read as text, but text is read as an integer just when all of it is one:
  // "0.500000" yields the default 7, not 0.
  EXPECT_EQ(again.GetString("Settings", "Grid"), "-25");
  EXPECT_EQ(again.GetString("Settings", "Scale"), "0.500000");
  EXPECT_EQ(again.GetInt("Settings", "Scale", 7), 7) << "not a whole integer";
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(again.GetBinary("Settings", "Window", &bytes));
  EXPECT_EQ(bytes, std::vector<uint8_t>(blob, blob + sizeof blob));
  // Asking for bytes does not convert: a value stored as an integer is refused.
  EXPECT_FALSE(again.GetBinary("Settings", "Grid", &bytes));
  EXPECT_EQ(again.GetType("Settings", "Window"), ProfileValueType::kBinary);
  EXPECT_EQ(again.GetString("", "Home"), "/opt/suite");
  EXPECT_EQ(again.GetString("Settings", "Missing", "fallback"), "fallback");
  EXPECT_EQ(again.GetInt("Nowhere", "Grid", 3), 3);
}

// The second write replaces the first value instead of adding one, and the listing keeps the
// spelling used first. In key paths a forward slash works like a backslash.
TEST_F(ProfileTest, KeySectionAndValueNamesMatchWithoutCase) {
  CProfile writer(ProfileRoot::kLocalMachine, "SOFTWARE\\orvek\\Vantrix Pro 2007");
  ASSERT_TRUE(writer.WriteString("Paths", "Home", "/a"));
  ASSERT_TRUE(writer.WriteString("PATHS", "HOME", "/b"));
  CProfile reader(ProfileRoot::kLocalMachine, "Software/Orvek/VANTRIX PRO 2007");
  EXPECT_EQ(reader.FilePath(), writer.FilePath());
  EXPECT_EQ(reader.GetString("paths", "home"), "/b");
  EXPECT_EQ(reader.ListSections(), std::vector<std::string>{"Paths"});
  EXPECT_EQ(reader.ListValues("paths"), std::vector<std::string>{"Home"});
  // The root is part of the identity, so the same path under the other root is a separate store.
  CProfile other_root(ProfileRoot::kCurrentUser, "SOFTWARE\\orvek\\Vantrix Pro 2007");
  EXPECT_FALSE(other_root.HasValue("Paths", "Home"));
}

TEST_F(ProfileTest, UserTextInNamesAndValuesIsEscaped) {
  CProfile key(ProfileRoot::kCurrentUser, kKey);
  // These names and the value carry the characters that have meaning in the file: brackets, "=",
  // ";", "%", backslash and line ends. The blanks around the value would be lost if a reader
  // trimmed it.
  const std::string section = "GlobalScopeMarkerList\\[demo]=1";
  const std::string name = "a=b;[c]%\r\nd";
  const std::string value = "  line1\r\nline2=x [y] 100%  ";
  ASSERT_TRUE(key.WriteString(section, name, value));
  ASSERT_TRUE(key.WriteString(section, "next", "kept"));
  ClearProfileCache();
  EXPECT_EQ(key.GetString(section, name), value);
  // A second value checks that the awkward one before it did not spill into the following line.
  EXPECT_EQ(key.GetString(section, "next"), "kept");
  EXPECT_EQ(key.ListSections(), std::vector<std::string>{section});
}

TEST_F(ProfileTest, DeletingValuesAndNestedSections) {
  CProfile key(ProfileRoot::kCurrentUser, kKey);
  ASSERT_TRUE(key.WriteInt("List", "a", 1));
  ASSERT_TRUE(key.WriteInt("List\\demo", "b", 2));
  ASSERT_TRUE(key.WriteInt("Listing", "c", 3));
  ASSERT_TRUE(key.WriteInt("Other", "d", 4));
  // "Other" held a single value, so removing it also takes the section out of the listing below.
  // Deleting something absent counts as success.
  ASSERT_TRUE(key.DeleteValue("other", "D"));
  ASSERT_TRUE(key.DeleteValue("other", "absent"));
  // Removes "List" and the nested "List\demo" but leaves "Listing": a section is nested when a
  // backslash follows the name, not when the letters merely match.
  ASSERT_TRUE(key.DeleteSection("LIST"));
  ClearProfileCache();
  EXPECT_EQ(key.ListSections(), std::vector<std::string>{"Listing"});
  EXPECT_FALSE(key.HasValue("List\\demo", "b"));
  EXPECT_EQ(key.GetInt("Listing", "c", 0), 3);
}

TEST_F(ProfileTest, AValueWrittenByOneProcessIsReadByAnother) {
  CProfile key(ProfileRoot::kCurrentUser, kKey);
  ASSERT_TRUE(key.WriteString("Settings", "Mine", "before"));
  // This read brings the file into memory before the child changes it, so the later read has to
  // detect a stale copy.
  EXPECT_EQ(key.GetString("Settings", "Theirs"), "");
  ASSERT_EQ(RunProcess(BASE_TEST_HELPER, {"profile-write", kKey, "settings", "THEIRS", "from the child"}), 0);
  // No cache clearing: the reader notices the changed file by itself.
  EXPECT_EQ(key.GetString("Settings", "Theirs"), "from the child");
  EXPECT_EQ(key.GetString("Settings", "Mine"), "before");
}

// A scope freezes what is read from outside, so values read together belong together. A write of
// our own ends that for the store, since it has to start from the file's current content: red goes
// from 10 to 20 inside the scope.
TEST_F(ProfileTest, InsideAReadScopeTheStoreStaysAsItWasWhenTheScopeBegan) {
  CProfile key(ProfileRoot::kCurrentUser, kKey);
  ASSERT_TRUE(key.WriteInt("SetInstanceNameColor", "InstanceNameRedValue", 10));
  {
    CProfileReadScope picture;
    EXPECT_EQ(key.GetInt("SetInstanceNameColor", "InstanceNameRedValue", 0), 10);
    // Another program changes the file while the picture is drawn: not seen until the next picture.
    ASSERT_EQ(RunProcess(BASE_TEST_HELPER, {"profile-write", kKey, "SetInstanceNameColor", "InstanceNameRedValue", "20"}), 0);
    EXPECT_EQ(key.GetInt("SetInstanceNameColor", "InstanceNameRedValue", 0), 10);
    // Our own writes show at once.
    ASSERT_TRUE(key.WriteInt("SetInstanceNameColor", "InstanceNameGreenValue", 5));
    EXPECT_EQ(key.GetInt("SetInstanceNameColor", "InstanceNameGreenValue", 0), 5);
    EXPECT_EQ(key.GetInt("SetInstanceNameColor", "InstanceNameRedValue", 0), 20) << "the write re-read the file";
  }
  ASSERT_EQ(RunProcess(BASE_TEST_HELPER, {"profile-write", kKey, "SetInstanceNameColor", "InstanceNameRedValue", "30"}), 0);
  {
    // A new scope looks at the file again when it begins, so it sees 30 and not the 20 remembered
    // from the first one.
    CProfileReadScope next_picture;
    EXPECT_EQ(key.GetString("SetInstanceNameColor", "InstanceNameRedValue"), "30");
  }
  // The file a key maps to follows the store's folder even when the same key was used just before.
  const std::string before = key.FilePath();
  setenv(kProfileDirEnv, TempPath("elsewhere").c_str(), 1);
  EXPECT_NE(key.FilePath(), before);
  EXPECT_EQ(key.GetString("SetInstanceNameColor", "InstanceNameRedValue", "none"), "none");
}

// Both children rewrite the same file, so each write must read, change and replace it as one step
// under a lock. Otherwise one child would put back a copy that lacks the other's newest value.
TEST_F(ProfileTest, TwoProcessesWritingAtOnceLoseNothing) {
  const int kCount = 40;
  int a = 0, b = 0;
  ASSERT_TRUE(StartProcess(BASE_TEST_HELPER, {"profile-write-many", kKey, "Race", "a", std::to_string(kCount)}, {}, &a));
  ASSERT_TRUE(StartProcess(BASE_TEST_HELPER, {"profile-write-many", kKey, "Race", "b", std::to_string(kCount)}, {}, &b));
  int status_a = -1, status_b = -1;
  ASSERT_EQ(WaitProcess(a, 60000, &status_a), WaitResult::kExited);
  ASSERT_EQ(WaitProcess(b, 60000, &status_b), WaitResult::kExited);
  EXPECT_EQ(status_a, 0);
  EXPECT_EQ(status_b, 0);
  CProfile key(ProfileRoot::kCurrentUser, kKey);
  // 40 values from each child make 80, numbered from 0, so "a39" is the last one of the first
  // child.
  EXPECT_EQ(key.ListValues("Race").size(), 2u * kCount);
  EXPECT_EQ(key.GetInt("Race", "a39", -1), 39);
  EXPECT_EQ(key.GetInt("Race", "b0", -1), 0);
}

TEST_F(ProfileTest, AMalformedFileKeepsOldValuesAndIsNeverOverwritten) {
  CProfile key(ProfileRoot::kCurrentUser, kKey);
  ASSERT_TRUE(key.WriteInt("Settings", "Grid", 5));
  EXPECT_EQ(key.GetInt("Settings", "Grid", 0), 5);
  const std::string broken = "[Settings]\nGrid=i:6\nthis line is not a value\n";
  ASSERT_TRUE(WriteWholeFile(key.FilePath(), broken));
  platform::testing::LogCapture log;
  EXPECT_EQ(key.GetInt("Settings", "Grid", 0), 5);
  EXPECT_TRUE(log.Contains("line 3")) << "the report names the line";
  // Writing would replace the file with what is in memory and destroy content somebody may still
  // repair, so the write is refused and the bytes stay.
  EXPECT_FALSE(key.WriteInt("Settings", "Other", 1));
  EXPECT_FALSE(key.Error().empty());
  EXPECT_EQ(ReadFileBytes(key.FilePath()), broken);
}

TEST_F(ProfileTest, UnwritableStoreFailsWithAMessage) {
  // A plain file where the store's folder should be.
  std::string blocked = WriteTempFile("blocked", "");
  setenv(kProfileDirEnv, blocked.c_str(), 1);
  CProfile key(ProfileRoot::kCurrentUser, kKey);
  platform::testing::LogCapture log;
  EXPECT_FALSE(key.WriteInt("Settings", "Grid", 1));
  EXPECT_NE(key.Error().find("blocked"), std::string::npos);
  // The failed write is reported once; the read that follows comes after this count and just
  // returns its default.
  EXPECT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(key.GetInt("Settings", "Grid", 9), 9);
}

TEST_F(ProfileTest, SeveralValuesGoInOneWrite) {
  CProfile key(ProfileRoot::kCurrentUser, kKey);
  ASSERT_TRUE(key.WriteString("History", "Keep", "old"));
  // "Item0" and "item0" are the same value, so the later entry wins with "undo" while the first
  // spelling stays in the listing.
  ASSERT_TRUE(key.WriteStrings("History", {{"Item0", "zoomfit"}, {"Item1", "redraw"}, {"item0", "undo"}}));
  ASSERT_TRUE(key.DeleteValues("History", {"ITEM1", "Missing"}));
  // Neither a missing value nor a missing section makes the deletion fail.
  ASSERT_TRUE(key.DeleteValues("NoSuchSection", {"Item0"}));
  ClearProfileCache();
  CProfile again(ProfileRoot::kCurrentUser, kKey);
  EXPECT_EQ(again.ListValues("History"), (std::vector<std::string>{"Keep", "Item0"}));
  EXPECT_EQ(again.GetString("History", "Item0"), "undo");
}
