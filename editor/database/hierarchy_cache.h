#pragma once
// The project's hierarchy cache "<base>.mlh" beside the project file: what a full scan of the cell files
// would give (links, boxes, size estimates), kept from one close to the next open so that a large
// project opens without reading a cell file. It is consumed at open (deleted after being read) and
// written again at the next close.
//
// Little-endian, one tag byte per item, int32 numbers, names as an int32 length and the bytes. After each
// modification time (seconds) comes tag 16 with the file's time in nanoseconds and its size (int64 each):
// a file saved within the second the cache was written still differs; then tag 18 with the release the
// file's header names, so that the open's old-release probe need not open it. Any difference, any count or
// length beyond the bytes left, a name not found, a plain cell without a record, or a trailing checksum
// (tag 17, FNV-1a of the bytes before it) that does not match rejects the whole cache, and the links
// read from it are taken back.

#include <cstdint>
#include <string>

class CCell;
class CProject;

class CHierarchyCache {
 public:
  // `project`: whose cache file is meant; `open`: the open project, through which cells are found and
  // to which placeholders are added.
  CHierarchyCache(CProject* project, CProject* open) : project_(project), open_(open) {}

  static std::string PathOf(const CProject& project);

  // Writes the open project's cache atomically; false when there is no project or it cannot be written.
  bool Write();
  // Reads the whole cache into the open project; false (links cleared again) when it cannot be used.
  // `stamps_from_open`: the project is being opened and has just looked at each of its cell files
  // (CCell::GetFileFacts), so the records are checked against that instead of each file again.
  bool Read(bool stamps_from_open = false);
  // The record of `sought` from `project`'s cache (or, when the cache is missing, stale or lacks it,
  // from the cell's own file): 1 read and linked, 0 not found, 2 a child contains `giving_up` (the
  // links are dropped again), 3 nothing readable.
  int ReadCellFrom(CCell* giving_up, CCell* sought);
  // Empties the parent and child lists of every cell of the open project and its libraries.
  void ClearLinks();

 private:
  CProject* project_;
  CProject* open_;
};
