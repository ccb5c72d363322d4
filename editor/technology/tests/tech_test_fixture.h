#pragma once
// Shared fixture of the technology tests: a temporary folder that is also the install folder (so the
// data folder and the hatch folder are the test's own), scripted prompts that fail the test on any
// prompt nobody expected, and the message lines captured.

#include <gtest/gtest.h>

#include <string>

#include "editor/technology/tech_file.h"
#include "platform/base/install.h"
#include "platform/base/scripted_prompts.h"
#include "platform/base/testing/test_fixture.h"

class TechTest : public platform::testing::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    platform::SetHomeOverride(TempDir());
    prompts_.SetFailureCallback([](const std::string& what) { ADD_FAILURE() << "unexpected prompt: " << what; });
  }
  void TearDown() override {
    platform::SetHomeOverride("");
    TempDirTest::TearDown();
  }
  // A technology without plug-ins.
  static std::unique_ptr<CTechFile> NewTech() { return std::make_unique<CTechFile>(std::string()); }
  std::string FixturePath(const std::string& name) const { return std::string(SUITE_TEST_DATA_DIR) + "/" + name; }
  // Copies a fixture into the temporary folder and returns the copy's path.
  std::string CopyFixture(const std::string& name) {
    return WriteTempFile(name, ReadFileBytes(FixturePath(name)));
  }

  platform::ScriptedPrompts prompts_;
  platform::testing::LogCapture log_;
};
