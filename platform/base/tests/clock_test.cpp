/*
 * Checks the time, memory status and run log helpers. The clock tests pin the time zone with a
 * scope guard and compare fixed moments with text worked out by hand. The memory test puts an
 * override in place of the real figures and takes it away again. The log tests read the file back
 * while the log is still open, to tell written lines from those a batch still holds.
 */
#include "platform/base/clock.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <ctime>

#include "platform/base/memory_status.h"
#include "platform/base/run_log.h"
#include "platform/base/testing/test_fixture.h"

using namespace platform;

namespace {

// Pins TZ for the test and restores it.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* tz) {
    // getenv points into the environment, which setenv may change, so the old value is copied
    // first. An unset TZ is remembered apart from an empty one.
    const char* old = std::getenv("TZ");
    had_ = old != nullptr;
    if (old) old_ = old;
    setenv("TZ", tz, 1);
    // localtime_r need not read TZ again by itself, so tzset must follow each change of the
    // variable.
    tzset();
  }
  ~ScopedTimeZone() {
    if (had_) setenv("TZ", old_.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }

 private:
  bool had_ = false;
  std::string old_;
};

}  // namespace

TEST(Clock, LocalTimeTextInTheCLocaleWithDaylightSaving) {
  // In a POSIX zone string the offset counts westward, so CET-1 lies one hour ahead of UTC; summer
  // time runs from the last Sunday of March to the last Sunday of October.
  ScopedTimeZone tz("CET-1CEST,M3.5.0,M10.5.0/3");
  // 2017-07-01 12:34:56 UTC is 14:34:56 summer time; 2017-01-01 00:00:00 UTC is 01:00:00 winter time.
  EXPECT_EQ(FormatLocalTime("%Y-%m-%d  %p  %I:%M:%S", 1498912496), "2017-07-01  PM  02:34:56");
  EXPECT_EQ(FormatLocalTime("%H:%M %Z", 1483228800), "01:00 CET");
  EXPECT_EQ(FormatUtcTime("%Y%m%d %H%M%S", 1498912496), "20170701 123456");
  {
    // A desktop locale changes what strftime writes for "%p" and the names; ours stays in C.
    platform::testing::CommaNumericLocale desktop(/*with_time=*/true);
    if (desktop.Active()) {
      EXPECT_EQ(FormatLocalTime("%Y-%m-%d  %p  %I:%M:%S %a %b", 1498912496), "2017-07-01  PM  02:34:56 Sat Jul");
      char plain[64];
      const time_t t = 1498912496;
      tm parts{};
      localtime_r(&t, &parts);
      std::strftime(plain, sizeof plain, "%p %a", &parts);
      EXPECT_STRNE(plain, "PM Sat") << "the desktop locale writes its own names";
    }
  }
  // strftime returns 0 both for an empty result and for a buffer that is too small, so an empty
  // pattern and a result of 300 characters are both tried.
  EXPECT_EQ(FormatLocalTime("", 0), "");
  EXPECT_EQ(FormatLocalTime(std::string(300, 'x'), 0), std::string(300, 'x'));
}

TEST(Clock, WallAndMonotonicTimesAgree) {
  int64_t wall = WallTimeSeconds();
  EXPECT_LE(std::abs(wall - static_cast<int64_t>(std::time(nullptr))), 1);
  int64_t a = MonotonicNs();
  usleep(2000);
  int64_t b = MonotonicNs();
  EXPECT_GE(b - a, 2000000);
  EXPECT_EQ(WallTimeNs() / 1000000000 - wall <= 1, true);
}

TEST(Clock, BuildDateAsEightDigits) {
  struct Case { const char* text; const char* digits; };
  // The day may be padded with a second space or not; an unknown month, a day of 32, a short year,
  // a missing part or trailing text gives the fallback.
  const Case cases[] = {
      {"Oct  6 2017", "20171006"}, {"Jan 31 1999", "19990131"}, {"Dec 1 2024", "20241201"},
      {"Oct 6", "TEMPLATE"},       {"Foo  6 2017", "TEMPLATE"}, {"Oct 32 2017", "TEMPLATE"},
      {"Oct 6 17", "TEMPLATE"},    {"Oct  6 2017 x", "TEMPLATE"}, {"", "TEMPLATE"},
  };
  for (const Case& c : cases) EXPECT_EQ(BuildDateDigits(c.text, "TEMPLATE"), c.digits) << c.text;
  EXPECT_EQ(BuildDateDigits().size(), 8u);
}

TEST(MemoryStatus, RealFiguresAreSaneAndTheOverrideWins) {
  MemoryStatus real;
  ASSERT_TRUE(GetMemoryStatus(&real));
  EXPECT_GT(real.total_bytes, 0u);
  EXPECT_LE(real.available_bytes, real.total_bytes);
  EXPECT_GE(real.load_percent, 0);
  EXPECT_LE(real.load_percent, 100);
  MemoryStatus tight;
  // Cut to 32 bits this would read 2147483648, so a narrow field on the way would show.
  tight.total_bytes = 6ull << 30;  // more than 32 bits
  tight.available_bytes = 40000000;
  tight.load_percent = 99;
  SetMemoryStatusOverride(tight);
  MemoryStatus seen;
  ASSERT_TRUE(GetMemoryStatus(&seen));
  EXPECT_EQ(seen.total_bytes, 6ull << 30);
  EXPECT_EQ(seen.available_bytes, 40000000u);
  SetMemoryStatusOverride(std::nullopt);
  ASSERT_TRUE(GetMemoryStatus(&seen));
  EXPECT_NE(seen.total_bytes, 6ull << 30);
}

class RunLogTest : public platform::testing::TempDirTest {};

TEST_F(RunLogTest, LinesAreOnDiskAtOnceAndRelativePathsUseTheBaseFolder) {
  WriteTempFile("work/drc.log", "old run\n");
  CRunLog log;
  ASSERT_TRUE(log.Open(TempPath("work"), "drc.log", true, "\r\n"));
  EXPECT_EQ(log.Path(), TempPath("work/drc.log"));
  EXPECT_TRUE(log.WriteLine("ERROR> first"));
  EXPECT_EQ(ReadFileBytes(TempPath("work/drc.log")), "ERROR> first\r\n");
  {
    ScopedLogReceiver route(log.Receiver());
    LogMessage(kLogWarning, "WARNING> %d", 2);
  }
  EXPECT_EQ(ReadFileBytes(TempPath("work/drc.log")), "ERROR> first\r\nWARNING> 2\r\n");
  log.Close();
  CRunLog append;
  // An absolute name makes the base folder irrelevant, and false appends to what is there; the
  // line end falls back to a bare newline.
  ASSERT_TRUE(append.Open("/unused", TempPath("work/drc.log"), false));
  append.WriteLine("again");
  EXPECT_EQ(ReadFileBytes(TempPath("work/drc.log")), "ERROR> first\r\nWARNING> 2\r\nagain\n");
  std::string error;
  CRunLog bad;
  EXPECT_FALSE(bad.Open(TempDir(), "no/such/folder/x.log", true, "\n", &error));
  EXPECT_NE(error.find("no/such/folder/x.log"), std::string::npos);
  EXPECT_FALSE(bad.WriteLine("lost"));
}

TEST_F(RunLogTest, BatchedLinesGoOutWholeInOrderWhenTheBatchEndsOrTheLogCloses) {
  CRunLog log;
  ASSERT_TRUE(log.Open(TempDir(), "run.log", true));
  log.WriteLine("before");
  ASSERT_TRUE(log.SetBatching(true));
  log.WriteLine("one");
  log.WriteLine("two");
  EXPECT_EQ(ReadFileBytes(TempPath("run.log")), "before\n");
  EXPECT_TRUE(log.SetBatching(false));
  EXPECT_EQ(ReadFileBytes(TempPath("run.log")), "before\none\ntwo\n");
  log.WriteLine("after");
  EXPECT_EQ(ReadFileBytes(TempPath("run.log")), "before\none\ntwo\nafter\n");
  // A batch larger than its piece size is written as it grows, in whole lines.
  log.SetBatching(true);
  const std::string line(1000, 'x');
  // The batch comes to 100 * 1001 = 100100 bytes; more than 60000 of them must be in the file
  // before it ends.
  for (int i = 0; i < 100; ++i) log.WriteLine(line);
  const std::string on_disk = ReadFileBytes(TempPath("run.log"));
  EXPECT_GT(on_disk.size(), 60000u);
  EXPECT_EQ(on_disk.back(), '\n');
  log.WriteLine("last");
  // Close has to write out what the batch still holds, since batching was not switched off.
  log.Close();
  const std::string all = ReadFileBytes(TempPath("run.log"));
  EXPECT_EQ(all.size(), std::string("before\none\ntwo\nafter\n").size() + 100 * 1001 + 5);
  EXPECT_EQ(all.substr(all.size() - 5), "last\n");
}
