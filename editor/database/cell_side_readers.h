#pragma once
// Readers that walk a cell file "layout.1" without loading its objects, and rewriters that copy it with
// one kind of name replaced. All follow the one record grammar of the cell file codec (as the loader
// accepts it, pins included) and read in blocks of a few kilobytes.
//
// - CCellScanReader, the hierarchy scan: which cells a cell places (placeholders for unknown names), its
//   header box and its size estimate. Files of release 3000 and later keep their instances first, so
//   the scan ends at the first layer record.
// - CCellBufferReader, the box scan: the box of an unloaded cell from all its records, instances taken
//   over the current boxes of the cells they place.
// - CLayerUseScanReader, the layer-use scan: whether any object of the file lies on a wanted layer (by
//   the names of its layer records), ending at the first one.
// - CLayerNameRewriter and CCellNameRewriter: a copy with a layer record's name / an instance's placed
//   cell name replaced, written atomically over the source; a copy without a replacement is dropped, so
//   the source keeps its bytes and time.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "geometry/geo_types.h"
#include "platform/base/atomic_write.h"
#include "platform/base/file_io.h"

class CCell;
class CProject;

// Names the rewriters refuse beyond (before any file is touched).
inline constexpr size_t kMaxLayerNameLength = 64;
inline constexpr size_t kMaxCellNameLength = 100;

// Common state: the open file and what went wrong.
class CCellFileWalk {
 public:
  explicit CCellFileWalk(std::string path) : path_(std::move(path)) {}
  virtual ~CCellFileWalk() = default;
  const std::string& GetPath() const { return path_; }
  // What failed and at which byte offset; empty after success.
  const std::string& Error() const { return error_; }
  size_t ErrorOffset() const { return error_offset_; }
  // Bytes taken from the file by the last read.
  uint64_t BytesRead() const { return bytes_read_; }

 protected:
  bool OpenSource(CCell* estimate_for);

  std::string path_;
  platform::CBinaryFileReader file_;
  std::string error_;
  size_t error_offset_ = 0;
  uint64_t bytes_read_ = 0;
};

class CCellScanReader : public CCellFileWalk {
 public:
  // Names are looked up in `project` (plain cells, then placeholders); unknown ones get one placeholder
  // each in the open project's list.
  CCellScanReader(const std::string& path, CCell* cell, CProject* project);
  // Opens the file and sets the cell's size estimate (1.5 times its length); 0 when it cannot be opened.
  int Open();
  // Links the placed cells and sets the header box. 0 on a fault; the links made before it stay.
  int Read();
  void Close() { file_.Close(); }

 private:
  CCell* cell_;
  CProject* project_;
};

class CCellBufferReader : public CCellFileWalk {
 public:
  CCellBufferReader(const std::string& path, CCell* cell, CProject* project);
  // Opens, reads and closes; `box` gets the union of every record's box (instances over their placed
  // cells' current boxes; an instance whose cell is missing keeps its stored box). Empty without
  // objects. 0 on a fault.
  int Run(Rect* box);

 private:
  CCell* cell_;
  CProject* project_;
};

class CLayerUseScanReader : public CCellFileWalk {
 public:
  // `wanted` answers for a layer record's name; instances and arrays are on no layer.
  CLayerUseScanReader(const std::string& path, std::function<bool(std::string_view)> wanted)
      : CCellFileWalk(path), wanted_(std::move(wanted)) {}
  // 1 when an object lies on a wanted layer, 0 when none does, -1 when the file cannot be read whole
  // (Error says why).
  int Run();

 private:
  std::function<bool(std::string_view)> wanted_;
};

class CCellNameEditRewriter : public CCellFileWalk {
 public:
  ~CCellNameEditRewriter() override;
  // Opens the source and the atomic copy beside it; 0 (nothing touched) for a new name that is empty or
  // too long, or when either file cannot be opened. `sync` false leaves the copy's way to the disk to the
  // caller, who rewrites many files and syncs them at once (Prepare, SyncFileSystem, Commit).
  int Open(bool sync = true);
  // Copies every record, replacing the names; 0 on a fault.
  int Run();
  // Puts the copy in the source's place when the run succeeded and replaced something, else drops it.
  // 1 when the source now holds the run's result (or was left as it was because nothing matched).
  int Finish(int run_result);
  // Finish in two steps, for a batch: Prepare closes the source and the finished copy (1 when there is a
  // copy to put in place, 0 when the run failed or replaced nothing: the copy is dropped); Commit renames
  // the prepared copy over the source (0 leaves the source as it was).
  int Prepare(int run_result);
  int Commit();
  int Replaced() const { return replaced_; }

 protected:
  CCellNameEditRewriter(const std::string& path, uint16_t tag, std::string old_name, std::string new_name,
                        size_t limit);

 private:
  uint16_t tag_;
  std::string old_name_;
  std::string new_name_;
  size_t limit_;
  platform::CAtomicFile copy_;
  int replaced_ = 0;
};

class CLayerNameRewriter : public CCellNameEditRewriter {
 public:
  CLayerNameRewriter(const std::string& path, const std::string& old_name, const std::string& new_name);
};

class CCellNameRewriter : public CCellNameEditRewriter {
 public:
  CCellNameRewriter(const std::string& path, const std::string& old_name, const std::string& new_name);
};
