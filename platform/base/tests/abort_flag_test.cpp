/*
 * Raises real signals in the test process; raise returns after the handler has run, so the flag
 * can be checked immediately.
 */
#include "platform/base/abort_flag.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

TEST(AbortFlag, SignalsSetTheFlagInsteadOfEndingTheProcess) {
  platform::ClearAbortRequest();
  platform::InstallAbortSignalHandlers();
  ASSERT_FALSE(platform::AbortRequested());
  raise(SIGTERM);
  EXPECT_TRUE(platform::AbortRequested());
  // Without this, the flag left by SIGTERM would satisfy the SIGINT check.
  platform::ClearAbortRequest();
  raise(SIGINT);
  EXPECT_TRUE(platform::AbortRequested());
  platform::RemoveAbortSignalHandlers();
  platform::ClearAbortRequest();
  EXPECT_FALSE(platform::AbortRequested());
}

}  // namespace
