// edgetool end to end: layer files from a box fixture, the same bytes with forced spills, damaged input
// refused with status 2.

#include <gtest/gtest.h>

#include <string>

#include "engine/layers/tests/edge_test_support.h"
#include "platform/base/paths.h"
#include "platform/base/process.h"
#include "platform/base/testing/test_fixture.h"

namespace engine {
namespace {

class EdgetoolTest : public platform::testing::TempDirTest {
 protected:
  int Run(const std::vector<std::string>& args) { return platform::RunProcess(EDGETOOL_PATH, args); }
  std::string In(const std::string& name) const { return platform::JoinPath(TempDir(), name); }
};

TEST_F(EdgetoolTest, BoxesWriteTheSameLayerWhateverTheBudget) {
  testing::WriteBytes(In("a.txt"), "0 0 10 10\n5 5 20 8\n3 -4 9 2\n30 30 30 40\n");
  ASSERT_EQ(Run({"-w", In("t"), "boxes", In("a.txt"), "A"}), 0);
  ASSERT_EQ(Run({"-w", In("s"), "--budget", "2", "boxes", In("a.txt"), "A"}), 0);
  const std::string memory = testing::FileBytes(In("t/A.DAT"));
  EXPECT_EQ(memory.size(), 4u + 6 * 56);  // the zero-width box leaves no edge
  EXPECT_EQ(testing::FileBytes(In("s/A.DAT")), memory);

  testing::WriteBytes(In("bad.txt"), "0 0 10\n");
  EXPECT_EQ(Run({"-w", In("t"), "boxes", In("bad.txt"), "B"}), 2);
  testing::WriteBytes(In("t/C.DAT"), memory.substr(0, memory.size() - 3));
  EXPECT_EQ(Run({"dump", In("t/C.DAT")}), 2);
  EXPECT_EQ(Run({"dump", In("t/A.DAT")}), 0);
}

}  // namespace
}  // namespace engine
