#pragma once
// The private image of a swapped-out cell, "~layout.tmp" in the cell's folder: every object with its
// properties, the selection in its order, the group table, the box and the next ids, so that the cell
// comes back with its unsaved edits. It lives only while the project is open and is never a substitute
// for "layout.1".
//
// The image is behind a header (magic, format version, byte count) and ends in a checksum; it names the
// layers it uses, so a technology change while the cell is out maps them like the cell file does. It is
// written atomically (without fsync: a crash loses only unsaved edits, as without swapping) and locked
// while it stands for the cell: another editor's image in the same folder is never removed or
// overwritten, a dead one's is.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "geometry/geo_types.h"

class CCell;

namespace platform {
class CLockFile;
}

inline constexpr const char* kSwapFileName = "~layout.tmp";
inline constexpr const char* kSwapLockName = "~layout.tmp.lck";

class CSwapFile {
 public:
  explicit CSwapFile(CCell* cell);
  ~CSwapFile();  // removes a written image
  CSwapFile(const CSwapFile&) = delete;
  CSwapFile& operator=(const CSwapFile&) = delete;

  // "~layout.tmp" in the cell's current folder (taken at each use, so a renamed folder keeps its image).
  std::string Path() const;
  std::string LockPath() const;

  // 1 when an image standing for the cell's current store is on disk afterwards: an unchanged store
  // reuses the image written or read last. 0 on failure (full disk, another process's image, an object
  // that cannot be written); nothing of a failed image stays on disk and the cell is untouched.
  int Write();
  // Rebuilds the cell's store from the image: parsed into a fresh store, checked whole (header, byte
  // count, checksum, every record) and swapped in only then. 0 with a message naming the cell otherwise;
  // the cell is then unchanged.
  int Read();

  // The store changed: the next Write writes a new image.
  void SetStale() { stale_ = true; }
  // The image was written for a cell that stays loaded (it stands for the store as it is now).
  void SetValid();
  // An image is on disk.
  int IsWritten() const { return written_ ? 1 : 0; }
  // Removes the image (closing a cell without saving, or after a failed write).
  void Discard();
  // Bytes of the last image written.
  uint64_t LastImageSize() const { return last_size_; }
  // Bytes actually written by the last Write (0 when the image was reused).
  uint64_t LastBytesWritten() const { return last_written_; }

 private:
  bool TakeLock(std::string* error);
  bool Stands() const;
  void RememberStore();

  CCell* cell_;
  std::unique_ptr<platform::CLockFile> lock_;
  bool written_ = false;
  bool stale_ = false;
  uint64_t store_mark_ = 0;   // the cell's store change count the image stands for
  Rect box_{};                // and the box and selection it held
  std::vector<int32_t> selection_;
  uint64_t last_size_ = 0;
  uint64_t last_written_ = 0;
};
