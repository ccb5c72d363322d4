#pragma once
// The harness on a copy of the demo project, its top cell in an 800 x 500 view.

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "editor/tools/testing/tool_harness.h"
#include "platform/base/painter.h"
#include "platform/base/testing/test_fixture.h"

// The command lines of a journal (the settings snapshots, written as option words in their own
// spelling, left out).
inline std::vector<std::string> JournalCommands(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (size_t at = 0; at <= text.size(); ++at) {
    if (at < text.size() && text[at] != '\n') {
      if (text[at] != '\r') line += text[at];
      continue;
    }
    if (!line.empty() && std::islower(static_cast<unsigned char>(line[0]))) lines.push_back(line);
    line.clear();
  }
  return lines;
}

class ToolFixture : public platform::testing::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    std::filesystem::copy(std::string(SUITE_BUILD_DIR) + "/demo", TempPath("demo"),
                          std::filesystem::copy_options::recursive);
    h_ = std::make_unique<CToolHarness>(TempPath("demo/demo.prj"), "top", 800, 500);
    ASSERT_TRUE(h_->IsOpen());
  }
  void TearDown() override {
    h_.reset();
    TempDirTest::TearDown();
  }
  CToolHarness& H() { return *h_; }
  // Pixels of the window image that differ from the back buffer within `half` of the client pixel.
  int WindowChangesAround(const platform::PixPoint& c, int half = 3) {
    const QImage w = h_->WindowImage(), b = h_->BackBuffer();
    int n = 0;
    for (int y = c.y - half; y <= c.y + half; ++y)
      for (int x = c.x - half; x <= c.x + half; ++x) n += w.valid(x, y) && w.pixel(x, y) != b.pixel(x, y);
    return n;
  }
  std::unique_ptr<CToolHarness> h_;
};
