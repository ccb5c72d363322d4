#include "platform/base/testing/test_fixture.h"

#include <cstdlib>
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
  char* made = mkdtemp(pattern.data());
  ASSERT_NE(made, nullptr) << "cannot create a temporary folder";
  temp_dir_ = made;
  const char* old = std::getenv(kProfileEnv);
  had_profile_env_ = old != nullptr;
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
  std::error_code ec;
  if (!temp_dir_.empty()) std::filesystem::remove_all(temp_dir_, ec);
}

std::string TempDirTest::TempPath(std::string_view name) const {
  return temp_dir_ + "/" + std::string(name);
}

std::string TempDirTest::WriteTempFile(std::string_view name, std::string_view bytes) const {
  std::string path = TempPath(name);
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path;
}

std::string TempDirTest::ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

struct LogCapture::Impl {
  LogReceiver previous;
};

LogCapture::LogCapture() : impl_(new Impl) {
  impl_->previous = SetLogReceiver([this](int level, std::string_view text) {
    lines_.push_back({level, std::string(text)});
  });
}

LogCapture::~LogCapture() {
  SetLogReceiver(std::move(impl_->previous));
  delete impl_;
}

bool LogCapture::Contains(std::string_view fragment) const {
  for (const Line& l : lines_)
    if (l.text.find(fragment) != std::string::npos) return true;
  return false;
}

}  // namespace platform::testing
