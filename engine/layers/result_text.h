#pragma once
// One result file written as text (or any bytes): appended to a buffer that goes to the atomic writer in
// large blocks, every write checked. Finish hands the complete file to the run's common commit
// (verification_file.h); a failed write logs "ERROR> CANNOT WRITE THE '<name>' FILE ..." and marks the
// run failed, and the file then takes nothing more. Every writer does nothing while the file is not open.

#include <memory>
#include <string>
#include <string_view>

namespace platform {
class CAtomicFile;
}

namespace engine {

class CResultText {
 public:
  CResultText();
  ~CResultText();
  CResultText(const CResultText&) = delete;
  CResultText& operator=(const CResultText&) = delete;

  // Creates the temporary of `path`; `name` is the file name the messages give. False when it cannot be
  // created (nothing logged).
  bool Open(const std::string& path, std::string name);
  bool IsOpen() const { return file_ != nullptr; }
  void Append(std::string_view text);
  void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Writes what is buffered and readies the file for the commit. True when no file is open.
  bool Finish();
  void Abandon();

 private:
  static constexpr size_t kBlock = size_t(1) << 16;
  bool Flush();
  bool Failed();
  std::unique_ptr<platform::CAtomicFile> file_;
  std::string buffer_;
  std::string name_;
};

}  // namespace engine
