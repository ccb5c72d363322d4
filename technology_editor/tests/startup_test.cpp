/*
 * Checks what the technology editor settles at startup: the parent window handle from the command
 * line, and the home folder from a profile key or, failing that, from the program's own place.
 * Both the handle and the profile values outlast a single case, so the loops reset them before
 * each one. Data file paths are then built on the home that was found.
 */
#include <gtest/gtest.h>

#include "platform/base/install.h"
#include "platform/base/profile.h"
#include "platform/base/testing/test_fixture.h"
#include "technology_editor/marlox_startup.h"

namespace {

using Startup = platform::testing::TempDirTest;

// "-parent" leaves a wish that the next plain word ends, whether or not it holds a number: "abc"
// gives 0, and in "5", "6" the 6 is ignored. A switch in between does not end it, so "-x" is
// passed over and 1234 is taken.
TEST_F(Startup, CommandLineTakesTheHandleAfterParent) {
  std::string existing = WriteTempFile("PARENT", "");  // an absolute path is a plain word
  struct Case {
    std::vector<std::string> args;
    uint32_t handle;
  } cases[] = {
      {{"-parent", "4242"}, 4242},
      {{"-parent"}, 0},                          // last word: no handle
      {{"-parent", "abc"}, 0},                   // no digits
      {{"/PARENT", "12"}, 12},                   // "/" and capitals
      {{"-parent", "-x", "1234"}, 1234},         // another switch keeps the wish
      {{"-parent", "77z"}, 77},                  // leading digits
      {{"-parent", "4294967295"}, 4294967295u},  // the widest handle
      {{"-parent", "4294967296"}, 0},            // beyond 32 bits: none, not a wrapped one
      {{"file.tec"}, 0},                         // plain words are never files to open
      {{"1234"}, 0},
      {{"-parent", "5", "6"}, 5},                // the wish ends after one word
      {{existing, "9"}, 0},
  };
  for (const Case& c : cases) {
    // Without this, a case that gives no handle would still read the one stored by the case
    // before.
    SetParentWindowHandle(0);
    CMarloxCommandLineInfo info;
    info.ParseCommandLine(c.args);
    std::string shown = ::testing::PrintToString(c.args);
    EXPECT_EQ(info.parent_handle, c.handle) << shown;
    EXPECT_EQ(GetParentWindowHandle(), c.handle) << shown;
    // The wish is still open at the end just when "-parent" is the sole word.
    EXPECT_EQ(info.expecting_handle, c.args.size() == 1 && c.args[0] == "-parent" ? 1 : 0) << shown;
  }
  SetParentWindowHandle(0);
}

TEST_F(Startup, HomeFromTheKeyOrTheProgram) {
  platform::SetHomeOverride("");
  std::string home = TempPath("suite");
  // The file's content does not matter; writing it creates the data folder under the home.
  WriteTempFile("suite/data/vantrix/x", "");
  platform::CProfile key(platform::ProfileRoot::kLocalMachine, platform::kTechEditorHomeKey);
  platform::CProfile newer(platform::ProfileRoot::kLocalMachine, platform::kSuiteHomeKey);
  // Depends on where the test program lies, so the expected fallback is asked for at run time.
  const std::string program_home = GetHomeFromModule();
  ASSERT_FALSE(program_home.empty());
  struct Case {
    const char* what;
    std::string old_key;  // "" leaves the value out
    std::string new_key;
    std::string expected_home;
  } cases[] = {
      {"key names a folder", home, "", home},
      {"with a trailing separator", home + "/", "", home},
      {"key names no folder", TempPath("gone"), "", program_home},
      {"no key", "", "", program_home},
      {"the newer release's key alone is not ours", "", home, program_home},
  };
  for (const Case& c : cases) {
    // Both values are removed first, so an empty field in a case means no value rather than the
    // previous case's.
    key.DeleteValue("", "Home");
    newer.DeleteValue("", "Home");
    if (!c.old_key.empty()) key.WriteString("", "Home", c.old_key);
    if (!c.new_key.empty()) newer.WriteString("", "Home", c.new_key);
    EXPECT_EQ(GetMarloxHome(), c.expected_home) << c.what;
    std::string name = "stipple.lst";
    GetDataFilePath(&name);
    EXPECT_EQ(name, c.expected_home + "/data/vantrix/stipple.lst") << c.what;
  }
  // The key is matched without regard to case.
  key.DeleteValue("", "Home");
  platform::CProfile(platform::ProfileRoot::kLocalMachine, "software\\ORVEK\\vantrix pro 2007").WriteString("", "Home", home);
  // Asks the registry lookup directly, so the fallback to the program's folder cannot hide a
  // failed match.
  EXPECT_EQ(GetHomeFromRegistry(), home);
}

// Only a whole last folder named bin is dropped, in any case and with or without a trailing
// separator: "/opt/sbin" stays as it is.
TEST_F(Startup, ProgramRuleTakesTheFolderAboveBin) {
  struct Case {
    const char* folder;
    const char* home;
  } cases[] = {{"/opt/Suite/BIN", "/opt/Suite"}, {"/opt/Suite/bin/", "/opt/Suite"},
               {"/opt/Suite/tools", "/opt/Suite/tools"}, {"/opt/sbin", "/opt/sbin"}};
  for (const Case& c : cases) EXPECT_EQ(platform::HomeFromProgramDirectory(c.folder), c.home) << c.folder;
}

}  // namespace
