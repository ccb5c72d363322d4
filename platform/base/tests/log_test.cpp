#include "platform/base/log.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/base/testing/test_fixture.h"

using namespace platform;

TEST(MessageSink, CapturesLevelsAndTextUnchanged) {
  platform::testing::LogCapture capture;
  LogMessage(kLogWarning, "Layer %d: %s", 3, "metal");
  LogText(kLogError, "100% literal %s");
  ASSERT_EQ(capture.Lines().size(), 2u);
  EXPECT_EQ(capture.Lines()[0].level, kLogWarning);
  EXPECT_EQ(capture.Lines()[0].text, "Layer 3: metal");
  EXPECT_EQ(capture.Lines()[1].text, "100% literal %s");
}

TEST(MessageSink, SerialisesCallsFromThreads) {
  platform::testing::LogCapture capture;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([] { for (int i = 0; i < 500; ++i) LogMessage(kLogNormal, "%d", i); });
  for (auto& th : threads) th.join();
  EXPECT_EQ(capture.Lines().size(), 2000u);
}

TEST(MessageSink, ScopedReceiverRestoresThePrevious) {
  platform::testing::LogCapture outer;
  {
    int inner_count = 0;
    ScopedLogReceiver inner([&](int, std::string_view) { ++inner_count; });
    LogText(kLogNormal, "to inner");
    EXPECT_EQ(inner_count, 1);
  }
  LogText(kLogNormal, "to outer");
  ASSERT_EQ(outer.Lines().size(), 1u);
  EXPECT_EQ(outer.Lines()[0].text, "to outer");
}
