/*
 * Checks that messages reach the current receiver whole, at their level and in order. LogCapture
 * collects the lines for inspection, and a receiver set within a scope takes over until that scope
 * ends.
 */
#include "platform/base/log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/testing/test_fixture.h"

using namespace platform;

TEST(MessageSink, CapturesLevelsAndTextUnchanged) {
  platform::testing::LogCapture capture;
  LogMessage(kLogWarning, "Layer %d: %s", 3, "metal");
  // LogText does no formatting, so the percent signs must come through as written.
  LogText(kLogError, "100% literal %s");
  ASSERT_EQ(capture.Lines().size(), 2u);
  EXPECT_EQ(capture.Lines()[0].level, kLogWarning);
  EXPECT_EQ(capture.Lines()[0].text, "Layer 3: metal");
  EXPECT_EQ(capture.Lines()[1].text, "100% literal %s");
}

TEST(MessageSink, SerialisesCallsFromThreads) {
  // Long lines from four threads: each must arrive whole (never two interleaved), once, at its level and
  // in its thread's order.
  platform::testing::LogCapture capture;
  const std::string payload(300, 'x');
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t, &payload] {
      // Odd threads log warnings and even ones normal messages, so a level mixed up between
      // threads shows.
      for (int i = 0; i < 500; ++i) LogMessage(t % 2 ? kLogWarning : kLogNormal, "t%d %s %d", t, payload.c_str(), i);
    });
  for (auto& th : threads) th.join();
  ASSERT_EQ(capture.Lines().size(), 2000u);
  int next[4] = {0, 0, 0, 0};
  for (const auto& line : capture.Lines()) {
    int t = -1, i = -1, used = 0;
    // The skipped %*s and the %n do not count as conversions, so 2 means that both numbers were
    // read.
    ASSERT_EQ(std::sscanf(line.text.c_str(), "t%d %*s %d%n", &t, &i, &used), 2) << line.text;
    ASSERT_TRUE(t >= 0 && t < 4) << line.text;
    EXPECT_EQ(line.text, "t" + std::to_string(t) + " " + payload + " " + std::to_string(i));
    EXPECT_EQ(line.level, t % 2 ? kLogWarning : kLogNormal);
    // Lines of different threads may alternate freely; only the count within each thread has to
    // rise by one, from 0 to 499.
    EXPECT_EQ(i, next[t]++) << "thread " << t << " out of order";
  }
  for (int n : next) EXPECT_EQ(n, 500);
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
