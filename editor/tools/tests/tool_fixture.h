#pragma once
// The harness on a copy of the demo project, its top cell in an 800 x 500 view.

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/tools/testing/tool_harness.h"
#include "platform/base/files.h"
#include "platform/base/painter.h"
#include "platform/base/process.h"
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

#ifdef COMMAND_CONSOLE
// The round trip's console side: `script` (the typed lines, each row's ".dump rowK.dump" after it) runs in
// command_console in `console_dir` and ends with ".crash"; every row's dump must equal dumps[K] (named by
// `label`, else "row K") and the console's journal the window's `gesture_journal`.
inline void ExpectConsoleReplaysAlike(const std::string& console_dir, std::string script,
                                      const std::vector<std::string>& dumps,
                                      const std::vector<std::string>& gesture_journal,
                                      const std::function<std::string(size_t)>& label = {}) {
  using platform::testing::TempDirTest;
  script += ".crash\n";
  ASSERT_TRUE(platform::WriteWholeFile(console_dir + "/round_trip.script", script));
  platform::StartOptions options;
  options.working_folder = console_dir;
  options.output_file = console_dir + "/console.out";
  EXPECT_EQ(platform::RunProcess(COMMAND_CONSOLE, {"round_trip.script"}, options), 0)
      << TempDirTest::ReadFileBytes(options.output_file);
  for (size_t k = 0; k < dumps.size(); ++k)
    EXPECT_EQ(dumps[k], TempDirTest::ReadFileBytes(console_dir + "/row" + std::to_string(k) + ".dump"))
        << (label ? label(k) : "row " + std::to_string(k));
  EXPECT_EQ(gesture_journal, JournalCommands(TempDirTest::ReadFileBytes(console_dir + "/top._00/Journaling.pro")));
}
#endif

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
