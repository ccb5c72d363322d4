#pragma once
// Base fixture for the suite's tests: each test gets a fresh temporary folder and a profile store inside
// it, so nothing a test does touches the user's settings; the install folder (GetHomeDirectory) is the
// build folder, whose data/vantrix holds the default data files. A test may call SetHomeOverride itself.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace platform::testing {

class TempDirTest : public ::testing::Test {
 public:
  // The whole file's bytes ("" when it cannot be read).
  static std::string ReadFileBytes(const std::string& path);

 protected:
  void SetUp() override;
  void TearDown() override;

  // The test's own folder, without a trailing "/".
  const std::string& TempDir() const { return temp_dir_; }
  std::string TempPath(std::string_view name) const;
  // Writes `bytes` to TempPath(name), creating parent folders; returns the path.
  std::string WriteTempFile(std::string_view name, std::string_view bytes) const;

 private:
  std::string temp_dir_;
  std::string saved_profile_env_;
  bool had_profile_env_ = false;
};

// Captures every line sent to the message sink while it lives.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  struct Line {
    int level;
    std::string text;
  };
  const std::vector<Line>& Lines() const { return lines_; }
  bool Contains(std::string_view fragment) const;
  void Clear() { lines_.clear(); }

 private:
  std::vector<Line> lines_;
  struct Impl;
  Impl* impl_;
};

// Switches LC_NUMERIC (and with `with_time` LC_TIME too) to a locale with a decimal comma while it lives:
// one the system has, else the one the build generates. Active() is false when neither exists (the test
// should then skip). The previous locales come back at the end.
class CommaNumericLocale {
 public:
  explicit CommaNumericLocale(bool with_time = false);
  ~CommaNumericLocale();
  CommaNumericLocale(const CommaNumericLocale&) = delete;
  CommaNumericLocale& operator=(const CommaNumericLocale&) = delete;
  bool Active() const { return active_; }

 private:
  bool active_ = false;
  std::string previous_;
  std::string previous_time_;
};

}  // namespace platform::testing
