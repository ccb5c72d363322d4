/*
 * Checks how the home folder is found and how data paths are built from it. In the lookups here an
 * override comes first, then a registered folder that exists, then the folder derived from the
 * running program. InstallTest clears the override before each test so the two later steps can be
 * reached, while InstallFixtureTest leaves the base fixture's state as it is.
 */
#include "platform/base/install.h"

#include <gtest/gtest.h>

#include "platform/base/files.h"
#include "platform/base/paths.h"
#include "platform/base/profile.h"
#include "platform/base/testing/test_fixture.h"

using namespace platform;

namespace {
const char kKey[] = "Software\\orvek\\Vantrix Pro 2017";
}

class InstallTest : public platform::testing::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    SetHomeOverride("");
  }
  void RegisterHome(const std::string& value) {
    ASSERT_TRUE(CProfile(ProfileRoot::kLocalMachine, kKey).WriteString("", "Home", value));
  }
};

TEST_F(InstallTest, ProgramPathAndItsHome) {
  std::string program = GetProgramPath();
  EXPECT_EQ(PathFileName(program), "platform_base_tests");
  EXPECT_TRUE(IsAbsolutePath(program));
  EXPECT_EQ(GetProgramDirectory(), PathFolder(program));
  // Test programs lie in "tests", not "bin": their own folder is the home.
  EXPECT_EQ(GetHomeFromProgram(), GetProgramDirectory());
  EXPECT_EQ(GetHomeDirectory(kKey), GetProgramDirectory());
}

TEST(InstallHome, OnlyAFolderNamedBinIsCut) {
  struct Case { const char* folder; const char* home; };
  // The name is compared without regard to case and a trailing slash is ignored, but it has to
  // match whole: "sbin" and "bin2" stay. Cutting "/bin" leaves the root "/", not an empty string.
  const Case cases[] = {
      {"/opt/suite/bin", "/opt/suite"}, {"/opt/suite/BIN", "/opt/suite"}, {"/opt/suite/bin/", "/opt/suite"},
      {"/opt/sbin", "/opt/sbin"},       {"/opt/bin2", "/opt/bin2"},       {"/opt/suite", "/opt/suite"},
      {"/bin", "/"},
  };
  for (const Case& c : cases) EXPECT_EQ(HomeFromProgramDirectory(c.folder), c.home) << c.folder;
}

TEST_F(InstallTest, RegisteredHomeWinsOnlyWhenItIsAnExistingFolder) {
  CreateFolders(TempPath("suite"));
  struct Case { std::string value; std::string home; };
  // Trailing slashes are stripped from an accepted value. A missing folder, a plain file, an empty
  // value and a relative path each give "", which sends GetHomeDirectory on to the program's home.
  const Case cases[] = {
      {TempPath("suite"), TempPath("suite")},
      {TempPath("suite") + "/", TempPath("suite")},
      {TempPath("suite") + "//", TempPath("suite")},
      {TempPath("missing"), ""},
      {WriteTempFile("file", ""), ""},
      {"", ""},
      {"relative/suite", ""},
  };
  for (const Case& c : cases) {
    RegisterHome(c.value);
    EXPECT_EQ(GetRegisteredHome(kKey), c.home) << c.value;
    EXPECT_EQ(GetHomeDirectory(kKey), c.home.empty() ? GetHomeFromProgram() : c.home) << c.value;
  }
  // The loop ends with a relative path registered, so a usable folder is written again first.
  RegisterHome(TempPath("suite"));
  // Key and value name are both found whatever their case.
  EXPECT_EQ(GetRegisteredHome("software\\ORVEK\\vantrix pro 2017", "HOME"), TempPath("suite"));
  // "other" is never created: an override wins over a valid registration without having to exist.
  SetHomeOverride(TempPath("other"));
  EXPECT_EQ(GetHomeDirectory(kKey), TempPath("other"));
}

TEST_F(InstallTest, DataFolderUnderTheHome) {
  EXPECT_EQ(GetDataDirectory("/opt/suite"), "/opt/suite/data/vantrix");
  EXPECT_EQ(GetDataFilePath("/opt/suite/", "stipple.lst"), "/opt/suite/data/vantrix/stipple.lst");
  EXPECT_EQ(GetDataFilePath("/opt/suite", "stipple.lst"), "/opt/suite/data/vantrix/stipple.lst");
}

class InstallFixtureTest : public platform::testing::TempDirTest {};

TEST_F(InstallFixtureTest, TestsSeeTheBuildFolderAsHome) {
  EXPECT_EQ(GetHomeDirectory(kKey), StripTrailingSeparators(SUITE_BUILD_DIR));
}
