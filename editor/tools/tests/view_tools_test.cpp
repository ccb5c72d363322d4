#include <gtest/gtest.h>

#include "editor/frame/view/cell_view.h"
#include "editor/tools/tests/tool_fixture.h"

namespace {

using ViewTools = ToolFixture;

TEST_F(ViewTools, EscEchoesCancelAndTheZoomCommandInstallsTheZoomTool) {
  const std::string t = H().RunScript(
      "run Zoom\n"
      "expect tool\n"
      "key down 27\n"
      "key up 27\n"
      "expect echo\n"
      "expect tool\n");
  EXPECT_EQ(t,
            "tool 0 suspended -1 cursor 271\n"
            "echo Command>  Zoom\n"
            "echo Command>  Cancel\n"
            "tool 10 suspended -1 cursor 0\n");
}

}  // namespace
