/*
 * Lends a test its own folder, profile store, log receiver or number format by changing state of
 * the whole process, then undoes the change at the end. Since that state is shared, two log
 * captures or locale switches alive together must end in reverse order of creation, or the wrong
 * predecessor comes back.
 */
#include "platform/base/testing/test_fixture.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/base/install.h"
#include "platform/base/log.h"
#include "platform/base/profile.h"

namespace platform::testing {

// The variable that redirects the profile store's folder.
static const char* const kProfileEnv = kProfileDirEnv;

void TempDirTest::SetUp() {
  namespace fs = std::filesystem;
  std::string pattern = (fs::temp_directory_path() / "suite-test-XXXXXX").string();
  // mkdtemp replaces the X characters inside pattern's own buffer and returns a pointer into it,
  // so the name is copied to temp_dir_ while pattern still lives.
  char* made = mkdtemp(pattern.data());
  ASSERT_NE(made, nullptr) << "cannot create a temporary folder";
  temp_dir_ = made;
  const char* old = std::getenv(kProfileEnv);
  had_profile_env_ = old != nullptr;
  // Copied before setenv runs, as that call may invalidate the pointer from getenv.
  if (old) saved_profile_env_ = old;
  fs::create_directories(temp_dir_ + "/profile");
  setenv(kProfileEnv, (temp_dir_ + "/profile").c_str(), 1);
  ClearProfileCache();
  // Test programs do not lie in a "bin" folder: the build folder is their home, so the default data
  // files are found in <build>/data/vantrix.
  SetHomeOverride(SUITE_BUILD_DIR);
}

void TempDirTest::TearDown() {
  SetHomeOverride("");
  ClearProfileCache();
  if (had_profile_env_) setenv(kProfileEnv, saved_profile_env_.c_str(), 1);
  else unsetenv(kProfileEnv);
  // With an error code, remove_all reports a failed deletion without throwing, so leftovers do not
  // fail the test.
  std::error_code ec;
  if (!temp_dir_.empty()) std::filesystem::remove_all(temp_dir_, ec);
}

std::string TempDirTest::TempPath(std::string_view name) const {
  return temp_dir_ + "/" + std::string(name);
}

std::string TempDirTest::WriteTempFile(std::string_view name, std::string_view bytes) const {
  std::string path = TempPath(name);
  // An ofstream creates no folders, so a name such as "a/b.txt" needs "a" made first.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path;
}

std::string TempDirTest::ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  // An empty file inserts nothing and sets the failbit on ss, which str() disregards; the result
  // is empty, just as for an unreadable file.
  ss << in.rdbuf();
  return ss.str();
}

struct LogCapture::Impl {
  LogReceiver previous;
};

LogCapture::LogCapture() : impl_(new Impl) {
  // The receiver holds this object's address, so it must be replaced before lines_ is destroyed;
  // the destructor does that first.
  impl_->previous = SetLogReceiver([this](int level, std::string_view text) {
    lines_.push_back({level, std::string(text)});
  });
}

LogCapture::~LogCapture() {
  SetLogReceiver(std::move(impl_->previous));
  delete impl_;
}

bool LogCapture::Contains(std::string_view fragment) const {
  // The fragment must lie within a single captured line; text spread over two is not found.
  for (const Line& l : lines_)
    if (l.text.find(fragment) != std::string::npos) return true;
  return false;
}

namespace {

bool HasDecimalComma() {
  const lconv* conv = std::localeconv();
  return conv && conv->decimal_point && std::strcmp(conv->decimal_point, ",") == 0;
}

// The first name that yields a comma decides: if its LC_TIME cannot be set, the result is false
// and later names are not tried. A false result can leave LC_NUMERIC changed, which the caller
// undoes.
bool TryCommaLocales(bool with_time) {
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "nl_NL.UTF-8", "de_DE"})
    if (std::setlocale(LC_NUMERIC, name) && HasDecimalComma())
      return !with_time || std::setlocale(LC_TIME, name) != nullptr;
  return false;
}

}  // namespace

CommaNumericLocale::CommaNumericLocale(bool with_time) {
  const char* now = std::setlocale(LC_NUMERIC, nullptr);
  // Copied because later setlocale calls may overwrite the string behind the pointer.
  previous_ = now ? now : "C";
  const char* time_now = std::setlocale(LC_TIME, nullptr);
  previous_time_ = time_now ? time_now : "C";
  active_ = TryCommaLocales(with_time);
#ifdef SUITE_TEST_LOCALE_DIR
  if (!active_) {
    // The search path is read at each setlocale call; the system's own folders stay behind it.
    const char* old = std::getenv("LOCPATH");
    const std::string saved = old ? old : "";
    setenv("LOCPATH", SUITE_TEST_LOCALE_DIR, 1);
    active_ = TryCommaLocales(with_time);
    // The variable matters only during the setlocale calls above, so it is put back at once,
    // whether or not a locale was found.
    if (old) setenv("LOCPATH", saved.c_str(), 1);
    else unsetenv("LOCPATH");
  }
#endif
  if (!active_) {
    std::setlocale(LC_NUMERIC, previous_.c_str());
    std::setlocale(LC_TIME, previous_time_.c_str());
  }
}

CommaNumericLocale::~CommaNumericLocale() {
  std::setlocale(LC_NUMERIC, previous_.c_str());
  std::setlocale(LC_TIME, previous_time_.c_str());
}

}  // namespace platform::testing
