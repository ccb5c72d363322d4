#pragma once
// A run context of its own for each test, with the report folder in the test's temporary folder and the
// echoed lines kept.

#include <string>
#include <vector>

#include "engine/layers/record_pools.h"
#include "engine/layers/run_context.h"
#include "engine/layers/work_files.h"
#include "platform/base/testing/test_fixture.h"

namespace engine::testing {

class RunTest : public platform::testing::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    CRunSetup setup;
    setup.echo = [this](std::string_view text) { echoed_ += text; };
    run_ = std::make_unique<CRunContext>(setup);
    scope_ = std::make_unique<CRunScope>(*run_);
    SetReportDir(TempDir());
    ASSERT_TRUE(InitRunPools());
  }
  void TearDown() override {
    scope_.reset();
    run_.reset();
    TempDirTest::TearDown();
  }

  CRunContext& Run() { return *run_; }
  const std::string& Echoed() const { return echoed_; }

  std::string echoed_;
  std::unique_ptr<CRunContext> run_;
  std::unique_ptr<CRunScope> scope_;
};

}  // namespace engine::testing
