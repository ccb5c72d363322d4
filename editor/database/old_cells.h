#pragma once
// Cells written by old releases (cell file versions 2000 and 2500): found when a project opens, offered
// for conversion, and rewritten in the current format with the old bytes kept as "layout.1.old".

#include <cstdint>
#include <string>

#include "editor/database/item_array.h"

class CCell;

inline constexpr const char* kOldCellBackupSuffix = ".old";

// 1 when the file's version record (tag 3 at byte 4, big-endian, then the int32 version) says 2000 or
// 2500. Reads ten bytes at most; an empty path, a missing or short file and any other tag or version: 0.
int IsOldLayoutData(const std::string& path);
// The release that version record names (any value), 0 under the same conditions as above.
int32_t ReadLayoutRelease(const std::string& path);
inline int IsOldRelease(int32_t release) { return release == 2000 || release == 2500 ? 1 : 0; }

// Reads the cell's file (old versions included) into a scratch cell and writes it anew, atomically, the
// old file kept as "layout.1.old": "layout.1" is always present. 1 when converted; 0 with a message.
int ConvertOldCell(CCell* cell);

// What the conversion shows while it runs: the frame installs its Convert window here.
class COldCellProgress {
 public:
  virtual ~COldCellProgress() = default;
  virtual void Begin(int /*count*/) {}
  // The `index`-th cell (from 1) is being converted.
  virtual void Step(int /*index*/, const std::string& /*cell_name*/) {}
  virtual void End() {}
};
COldCellProgress* OldCellProgress();
COldCellProgress* SetOldCellProgress(COldCellProgress* progress);
