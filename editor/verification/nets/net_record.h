#pragma once
// The nets and devices of an extraction with shapes as the editor holds them: a net's or a device's
// outline polygons in top-cell database units with their box, and a device's model, sizes and terminal
// nodes. Also the outline of a traced net (no name, no node number).

#include <cstdint>
#include <cstring>
#include <memory>
#include <memory_resource>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/geo_types.h"
#include "platform/base/large_memory.h"
#include "platform/base/large_pool.h"

// One outline in file order; the first point is repeated at the end only where the file repeats it.
// The points of a read list's records come from the list's pool (see NetList); a copy of a record takes
// the heap's.
using ShapePolygon = std::pmr::vector<Point>;

struct NetRecord {
  NetRecord() = default;
  // The polygons and their points taken from `pool`.
  explicit NetRecord(std::pmr::memory_resource* pool) : polygons(pool) {}
  // Of every polygon point; empty (kEmptyBox) while there is none.
  Rect box = kEmptyBox;
  // The net's or device's name; none for a device's outline and a traced net.
  std::optional<std::string> name;
  std::pmr::vector<ShapePolygon> polygons;
  int32_t number = 0;  // the net's node number (not set for outlines)
  int32_t view_mark = 0;

  // Drops the name and every polygon; the box becomes empty.
  void Clear();
  // The box of every polygon point.
  void UpdateBox();
  const std::string& Name() const;
  // The polygons as plain vectors (for a highlight, which outlives the list).
  std::vector<std::vector<Point>> CopyPolygons() const;
};
// Lists of a million records fill huge pages rather than a page at a time. Records made with `Pool()`
// take their polygons from the list's pool, handed out in order and freed as a whole with the list
// rather than two small heap blocks per record. The pool is the first base, so it outlives the records.
class NetList : private platform::CListPool, public platform::LargeVector<NetRecord> {
 public:
  // Records given whole (copies) keep the heap's memory.
  using platform::LargeVector<NetRecord>::operator=;
  std::pmr::memory_resource* Pool() { return Resource(); }
};

// A device's or net's outline as a pooled list holds it: the polygons' points in the list's pool, with
// their box.
struct PooledOutline {
  Rect box = kEmptyBox;  // of every polygon point
  std::span<const std::span<const Point>> polygons;
};

// A text of a device list as one pointer into the list's pool, where its length (four bytes) stands
// before its bytes; null for an empty text. It reads as a std::string_view.
class CPoolText {
 public:
  CPoolText() = default;
  // `length_then_bytes` as DeviceList::Keep lays it out.
  explicit CPoolText(const char* length_then_bytes) : at_(length_then_bytes) {}
  std::string_view View() const {
    if (!at_) return {};
    uint32_t length = 0;
    std::memcpy(&length, at_, sizeof length);
    return {at_ + sizeof length, length};
  }
  operator std::string_view() const { return View(); }
  bool empty() const { return !at_; }
  friend bool operator==(const CPoolText& a, const CPoolText& b) { return a.View() == b.View(); }
  friend bool operator==(const CPoolText& a, std::string_view b) { return a.View() == b; }
  friend std::ostream& operator<<(std::ostream& out, const CPoolText& t) { return out << t.View(); }

 private:
  const char* at_ = nullptr;
};

// One device of a list. Its texts, terminals and outline are views of the list's pool (see DeviceList),
// valid while the list lives; a record is plain data of about 110 bytes.
struct DeviceRecord {
  static constexpr uint32_t kNoNet = UINT32_MAX;
  CPoolText name;
  CPoolText model;
  CPoolText w, l, area, perimeter, value;
  PooledOutline outline;
  int32_t parameter_count = 0;
  int32_t found = 0;

  int32_t TerminalCount() const { return int32_t(terminal_count_); }
  std::span<const int32_t> TerminalNodes() const {
    return {reinterpret_cast<const int32_t*>(terminals_), terminal_count_};
  }
  // Per terminal, the number of its net in the Netlist Viewer's net list (kNoNet until the Viewer fills
  // them).
  std::span<uint32_t> TerminalNets() { return {terminals_ + terminal_count_, terminal_count_}; }
  std::span<const uint32_t> TerminalNets() const { return {terminals_ + terminal_count_, terminal_count_}; }

 private:
  friend class DeviceList;
  // The node numbers, then as many net numbers, in the list's pool.
  uint32_t* terminals_ = nullptr;
  uint32_t terminal_count_ = 0;
};
// A list of records whose texts, arrays and outlines come from the list's pool, handed out in order and
// freed as a whole with the list rather than small heap blocks per record. The pool is the first base,
// so it outlives the records.
template <typename Record>
class CPooledList : private platform::CListPool, public platform::LargeVector<Record> {
 public:
  std::pmr::memory_resource* Pool() { return Resource(); }
  // A copy of `text` in the pool (no bytes taken for an empty text).
  CPoolText Keep(std::string_view text) {
    if (text.empty()) return {};
    const uint32_t length = uint32_t(text.size());
    char* copy = static_cast<char*>(Resource()->allocate(sizeof length + text.size(), 1));
    std::memcpy(copy, &length, sizeof length);
    std::memcpy(copy + sizeof length, text.data(), text.size());
    return CPoolText(copy);
  }
  // Room for `count` items in the pool, their contents unspecified.
  template <typename T>
  std::span<T> Array(size_t count) {
    if (count == 0) return {};
    return {static_cast<T*>(Resource()->allocate(count * sizeof(T), alignof(T))), count};
  }
};

class DeviceList : public CPooledList<DeviceRecord> {
 public:
  // The device's terminal nodes, each without a net yet.
  void SetTerminals(DeviceRecord* d, std::span<const int32_t> nodes) {
    const std::span<uint32_t> words = Array<uint32_t>(2 * nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i) {
      words[i] = uint32_t(nodes[i]);
      words[nodes.size() + i] = DeviceRecord::kNoNet;
    }
    d->terminals_ = words.data();
    d->terminal_count_ = uint32_t(nodes.size());
  }
};

// A net as the Netlist Viewer holds it, some 48 bytes: its name (the node number where the file gives
// none), its node number and its outline, in the list's pool.
struct PooledNet {
  CPoolText name;
  int32_t number = 0;
  PooledOutline outline;
};
using PooledNetList = CPooledList<PooledNet>;

// A caller's test of a found name against its search pattern: keep (true) or skip.
class CNameTest {
 public:
  virtual ~CNameTest() = default;
  virtual bool MatchText(const std::string& name, const std::string& pattern) const = 0;
};

// The shape-file reads that a search over nets and devices needs (the Find dialog's net and device
// kinds): the records whose name passes the test, with their outlines only. Null after the reader's
// message (or at once, silently, without a test, a folder or a pattern).
class CShapeFileSource {
 public:
  virtual ~CShapeFileSource() = default;
  virtual std::unique_ptr<NetList> ReadNetShapes(const CNameTest* test, const std::string& cell_folder,
                                                 const std::string& pattern) = 0;
  virtual std::unique_ptr<NetList> ReadDeviceShapes(const CNameTest* test, const std::string& cell_folder,
                                                    const std::string& pattern) = 0;
};
