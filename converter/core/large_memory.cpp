/*
 * Provides large buffers backed by huge pages and reads whole files into them. The file reader
 * uses the huge-page path from two huge pages upwards and malloc below; both are released with
 * free.
 */
#include "converter/core/large_memory.h"

#include <sys/mman.h>

#include "platform/base/file_io.h"
#include "platform/base/files.h"

namespace converter {

void* AllocateHugePages(size_t bytes) {
  // aligned_alloc wants a multiple of the alignment: 3 MiB becomes 4 MiB.
  const size_t rounded = (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
  void* p = std::aligned_alloc(kHugePageBytes, rounded);
  // Only a hint; when it is refused the memory still works with ordinary pages.
  if (p) madvise(p, rounded, MADV_HUGEPAGE);
  return p;
}

bool CFileText::Read(const std::string& path, std::string* error) {
  // Dropping the old text first leaves an empty view after a failed read.
  bytes_.reset(), size_ = 0;
  platform::CBinaryFileReader file;
  if (!file.Open(path, error)) return false;
  if (file.Size() == 0) {
    // No size to go by (an empty file, or one that only tells its length by its end).
    std::string text;
    if (!platform::ReadWholeFile(path, &text, error)) return false;
    if (text.empty()) return true;
    bytes_.reset(static_cast<char*>(std::malloc(text.size())));
    if (!bytes_) return *error = "Cannot read '" + path + "': out of memory", false;
    text.copy(bytes_.get(), text.size());
    size_ = text.size();
    return true;
  }
  const size_t size = size_t(file.Size());
  bytes_.reset(static_cast<char*>(size >= 2 * kHugePageBytes ? AllocateHugePages(size) : std::malloc(size)));
  if (!bytes_) return *error = "Cannot read '" + path + "': out of memory", false;
  size_ = file.Read(bytes_.get(), size);  // fewer when the file shrank meanwhile
  if (file.Failed()) {
    *error = file.Error();
    bytes_.reset(), size_ = 0;
    return false;
  }
  return true;
}

}  // namespace converter
