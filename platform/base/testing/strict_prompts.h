#pragma once
// Scripted prompts that fail the running test on any prompt nobody queued an answer for, on an answer of
// the wrong kind, and on answers still queued when it goes (a prompt the test expected never came).
//
//   platform::testing::StrictPrompts prompts;
//   prompts.AnswerMessageBox(platform::IDOK);
//   ...code under test...

#include <gtest/gtest.h>

#include <string>

#include "platform/base/scripted_prompts.h"

namespace platform::testing {

class StrictPrompts : public ScriptedPrompts {
 public:
  StrictPrompts() {
    SetFailureCallback([](const std::string& what) { ADD_FAILURE() << what; });
  }
  ~StrictPrompts() override {
    EXPECT_EQ(PendingAnswers(), 0u) << "queued answers were never asked for";
  }
};

}  // namespace platform::testing
