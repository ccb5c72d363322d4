#pragma once
// Reads the net and device shape files of an extraction ("netshape.1", "devshape.1" in the edit cell's
// folder) for the Find dialog, the Net Navigator and the Netlist Viewer. A file that is missing, older
// than the cell's "layout.1" or damaged is reported in a message box and gives no list; a read never
// returns part of a file. Each read takes the file in blocks, so a Find over millions of nets keeps only
// the nets it found.

#include <cstddef>
#include <memory>
#include <string>

#include "editor/verification/nets/net_record.h"

namespace platform {
class CBinaryFileReader;
}

class ShapeFileReader : public CShapeFileSource {
 public:
  // The nets of "netshape.1" whose name passes `test` with `pattern` (the Find dialog's reads and the
  // Navigator's are the same read with their own tests). Null at once without a test, folder or pattern.
  std::unique_ptr<NetList> ReadNetShapes(const CNameTest* test, const std::string& cell_folder,
                                         const std::string& pattern) override;
  std::unique_ptr<NetList> ReadNetShapesForNavigator(const CNameTest* test, const std::string& cell_folder,
                                                     const std::string& pattern);
  // The devices of "devshape.1" whose name passes, as records of name, polygons and box.
  std::unique_ptr<NetList> ReadDeviceShapes(const CNameTest* test, const std::string& cell_folder,
                                            const std::string& pattern) override;
  // Every net; every device with model, terminals and the parameters W, L, area, perimeter and value.
  std::unique_ptr<NetList> ReadNets(const std::string& cell_folder);
  std::unique_ptr<DeviceList> ReadDevices(const std::string& cell_folder);
  // The nets of ReadNets as pooled records (the Netlist Viewer's form): the same reads and messages.
  std::unique_ptr<PooledNetList> ReadPooledNets(const std::string& cell_folder);

  // True when the result file `file_name` of the folder is older than the folder's "layout.1", or when
  // either cannot be opened (no answer counts as stale). Equal times are current.
  static bool IsOutOfDate(const std::string& cell_folder, const std::string& file_name);
  // True when something of that path exists.
  static bool FileExists(const std::string& path);
  // The path of `file_name` in the folder, found without regard to case; empty when there is none.
  static std::string FindResultFile(const std::string& cell_folder, const std::string& file_name);

 private:
  enum Kind : int { kNetShapes, kDeviceShapes, kNets, kDevices };
  template <typename List, typename Body>
  std::unique_ptr<List> Read(Kind kind, const std::string& cell_folder, Body body);
  std::unique_ptr<NetList> ReadFiltered(const CNameTest* test, const std::string& cell_folder,
                                        const std::string& pattern, bool devices);
};

// Reads `count` items of `item_size` bytes into `buffer`: items of 2, 4 and 8 bytes turn from big-endian
// into the machine's order, others stay as they are. The number of whole items read; after a short read
// the buffer holds nothing a caller may use beyond that count.
size_t ReadBigEndian(void* buffer, size_t item_size, size_t count, platform::CBinaryFileReader* file);
