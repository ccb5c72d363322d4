/*
 * Reads the net and device shape files of a cell folder into lists of records, and turns each way
 * this can fail into a message box and a null result. Every list goes through the template Read,
 * which finds the file, checks its age against "layout.1", opens it, reads the header and then
 * hands the stream to a body that loops over the records. While a record is parsed the stream
 * passes its shapes to a CPolygonTarget, and the loop then moves them into the new record. Pooled
 * lists keep names, points and polygon views in the list's own pool, so those records stay valid
 * only as long as their list.
 */
#include "editor/verification/nets/shape_file_reader.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "formats/big_endian.h"
#include "formats/shape_files.h"
#include "platform/base/file_io.h"
#include "platform/base/files.h"
#include "platform/base/paths.h"
#include "platform/base/prompts.h"
#include "platform/base/text.h"

namespace sf = formats::shape_files;

namespace {

struct Messages {
  const char* missing;
  const char* stale;
  const char* empty;
};

// Read indexes this table by Kind, so its rows must keep the order of that enum's values.
const Messages kMessages[] = {
    {"Cannot read netlist. Extract the netlist.", "Netlist is out of date. Extract the netlist again.", "No net found."},
    {"Cannot read device file. Extract the netlist.", "Device file is out of date. Extract the netlist again.",
     "No device found."},
    {"Cannot read 'netshape.1' file. Extract the netlist.", "Netlist is out of date. Extract the netlist again.",
     "No devices and nets found."},
    {"Cannot read 'devshape.1' file. Extract the netlist.", "Device file is out of date. Extract the netlist again.",
     "No device found."},
};

constexpr char kReadingError[] = "Reading Error. Extract the netlist again.";
constexpr size_t kBlock = size_t(1) << 20;

void Tell(const char* text) { platform::ShowMessageBox(text); }

// The shapes of the record being read, gathered from the stream and then copied at their exact sizes
// into the record, whose list's pool then holds them one after another.
class CPolygonTarget : public sf::CShapeTarget {
 public:
  // The stream is given this object's address, so the target must stay in place while records are
  // read. The loops declare it once, before their first Next call.
  explicit CPolygonTarget(sf::CShapeFileStream& s) { s.SetShapeTarget(this); }
  void AddShape(const sf::ShapePoint* points, size_t count) override {
    for (size_t i = 0; i < count; ++i) points_.push_back({points[i].x, points[i].y});
    // Ends are running totals: shapes of 4 and 3 points leave 4 and 7 here, so the second shape is
    // points 4 to 6.
    ends_.push_back(points_.size());
  }
  // A record begins: what a failed one left goes.
  void Start() {
    // Clearing a vector keeps its capacity, so after a few records the gathering seldom allocates.
    points_.clear();
    ends_.clear();
  }
  // The record's shapes become the net's polygons.
  void MoveTo(NetRecord* r) {
    r->polygons.clear();
    r->polygons.reserve(ends_.size());
    size_t from = 0;
    for (size_t end : ends_) {
      r->polygons.emplace_back(points_.begin() + std::ptrdiff_t(from), points_.begin() + std::ptrdiff_t(end));
      from = end;
    }
    Start();
    r->UpdateBox();
  }

  // The record's shapes become the device's outline, points and polygon views in the list's pool.
  template <typename List>
  void MoveTo(List* list, PooledOutline* outline) {
    const std::span<Point> points = list->template Array<Point>(points_.size());
    // An empty vector may give a null pointer, which memcpy must not get even for zero bytes.
    if (!points_.empty()) std::memcpy(points.data(), points_.data(), points_.size() * sizeof(Point));
    const std::span<std::span<const Point>> polygons = list->template Array<std::span<const Point>>(ends_.size());
    size_t from = 0;
    for (size_t i = 0; i < ends_.size(); ++i) {
      // The views point into the pool's copy, not into points_, which the next record overwrites.
      // With ends 4 and 7 the second view is subspan(4, 3).
      new (&polygons[i]) std::span<const Point>(points.subspan(from, ends_[i] - from));
      from = ends_[i];
    }
    outline->polygons = polygons;
    outline->box = kEmptyBox;
    // The box is grown from the gathered points, so this has to run before Start clears them; a
    // record without points keeps kEmptyBox.
    for (const Point& q : points_) GrowBox(outline->box, q.x, q.y);
    Start();
  }

 private:
  std::vector<Point> points_;  // every shape's, one after another
  std::vector<size_t> ends_;   // where each shape's points end
};

// The parameter's class; null for the names the editor does not keep ("AS", "PS", "AD", "PD", ...).
CPoolText* ParameterSlot(DeviceRecord* d, std::string_view name) {
  // The classes' names are at most five letters; the name in upper case on the stack, then plain compares.
  char buffer[5];
  // The length test also guards the writes into the buffer below.
  if (name.empty() || name.size() > sizeof buffer) return nullptr;
  for (size_t i = 0; i < name.size(); ++i) buffer[i] = name[i] >= 'a' && name[i] <= 'z' ? char(name[i] - 32) : name[i];
  const std::string_view upper(buffer, name.size());
  if (upper == "W") return &d->w;
  if (upper == "L") return &d->l;
  if (upper == "VALUE") return &d->value;
  // Several names share one slot, so when a device carries two of them the later value replaces
  // the earlier.
  if (upper == "AREA" || upper == "CA" || upper == "DA" || upper == "RA") return &d->area;
  if (upper == "PERI" || upper == "DP") return &d->perimeter;
  return nullptr;
}

// Where a read stands in its file, so that a list reserves once for the records still to come rather
// than moving every record it holds at each growth.
struct ReadProgress {
  const formats::CBigEndianStream* in = nullptr;
  uint64_t size = 0;
  template <typename List>
  void Reserve(List* list) const {
    // The estimate is made when the list holds exactly 4096 records, enough for a fair average of
    // bytes per record; the position test avoids a division by zero.
    constexpr size_t kSample = 4096;
    if (list->size() != kSample || !in || in->Position() == 0) return;
    const double per_byte = double(kSample) / double(in->Position());
    // With 4096 records in the first 1,000,000 bytes of a 10,000,000 byte file, this gives 40,960
    // * 1.05 + 64 = 43,072 records. A guess that is too low only costs ordinary growth later.
    const double expected = per_byte * double(size) * 1.05 + 64.0;
    if (expected > double(list->capacity())) list->reserve(size_t(expected));
  }
};

// The net records up to the end token; those `keep` passes (all without it) become nets, an empty name
// replaced by the node number.
bool ReadNetRecords(sf::CShapeFileStream& s, NetList* list, const sf::CShapeFileStream::KeepNet& keep,
                    const ReadProgress& progress) {
  sf::NetShapeRecord r;
  CPolygonTarget shapes(s);
  for (;;) {
    progress.Reserve(list);
    // A record that is not kept never reaches MoveTo, which otherwise empties the target, so it is
    // cleared before each read too.
    shapes.Start();
    const auto status = s.NextNet(&r, keep);
    if (status == sf::CShapeFileStream::Status::kEnd) return true;
    // Any status but a record or the end fails the whole read: Read then drops the list, with the
    // records already in it.
    if (status != sf::CShapeFileStream::Status::kRecord) return false;
    if (!s.Kept()) continue;
    NetRecord& n = list->emplace_back(list->Pool());
    // A net of node 17 without a name is stored as "17", the same text ReadFiltered matches
    // against the pattern.
    n.name = r.name.empty() ? std::to_string(r.node) : std::move(r.name);
    n.number = r.node;
    shapes.MoveTo(&n);
  }
}

// The same records as ReadNetRecords, all kept, as pooled nets.
bool ReadPooledNetRecords(sf::CShapeFileStream& s, PooledNetList* list, const ReadProgress& progress) {
  sf::NetShapeRecord r;
  CPolygonTarget shapes(s);
  for (;;) {
    progress.Reserve(list);
    shapes.Start();
    const auto status = s.NextNet(&r);
    if (status == sf::CShapeFileStream::Status::kEnd) return true;
    if (status != sf::CShapeFileStream::Status::kRecord) return false;
    PooledNet& n = list->emplace_back();
    if (r.name.empty()) r.name = std::to_string(r.node);
    n.name = list->Keep(r.name);
    n.number = r.node;
    shapes.MoveTo(list, &n.outline);
  }
}

}  // namespace

// Anything present at the path counts, a folder included; IsOutOfDate is what tests that the file
// opens.
bool ShapeFileReader::FileExists(const std::string& path) {
  return !path.empty() && platform::GetPathKind(path) != platform::PathKind::kMissing;
}

// The path returned has the spelling found in the folder, which may differ in case from
// `file_name`. Every lookup result other than kFound gives an empty path.
std::string ShapeFileReader::FindResultFile(const std::string& cell_folder, const std::string& file_name) {
  std::string found;
  if (platform::FindEntryNoCase(cell_folder, file_name, &found) != platform::LookupResult::kFound) return "";
  return platform::JoinPath(cell_folder, found);
}

// Each case that prevents a comparison answers true: a missing result, a file that does not open,
// or a time that cannot be had.
bool ShapeFileReader::IsOutOfDate(const std::string& cell_folder, const std::string& file_name) {
  const std::string result = FindResultFile(cell_folder, file_name);
  const std::string cell = platform::JoinPath(cell_folder, "layout.1");
  platform::FileInfo cell_info, result_info;
  // Both must open for reading: a folder or an unreadable file in their place has no time to compare.
  for (const std::string& path : {cell, result}) {
    platform::CBinaryFileReader probe;
    if (path.empty() || !probe.Open(path)) return true;
  }
  if (!platform::GetFileInfo(cell, &cell_info) || !platform::GetFileInfo(result, &result_info)) return true;
  // Only a strictly older result is stale; one with the same time as the layout is accepted.
  return result_info.mtime_ns < cell_info.mtime_ns;
}

// Gives either a list with at least one record or null, so callers need no test for an empty list.
// The checks run from missing to stale to unreadable, so the message names the first obstacle.
template <typename List, typename Body>
std::unique_ptr<List> ShapeFileReader::Read(Kind kind, const std::string& cell_folder, Body body) {
  const Messages& m = kMessages[kind];
  // The four kinds share two files; beyond that choice and the version message, the kind only
  // selects the texts shown.
  const bool devices = kind == kDeviceShapes || kind == kDevices;
  const char* file_name = devices ? sf::kDeviceShapeFileName : sf::kNetShapeFileName;
  const std::string path = FindResultFile(cell_folder, file_name);
  if (path.empty() || !FileExists(path)) {
    Tell(m.missing);
    return nullptr;
  }
  if (IsOutOfDate(cell_folder, file_name)) {
    Tell(m.stale);
    return nullptr;
  }
  platform::CBinaryFileReader file;
  if (!file.Open(path)) {
    Tell(m.missing);
    return nullptr;
  }
  // Each of these objects holds a pointer to the one before, so they must be declared in this
  // order and outlive the body's call.
  formats::CFileByteSource source(&file);
  formats::CBigEndianStream in(&source, kBlock);
  sf::CShapeFileStream stream(&in);
  auto list = std::make_unique<List>();
  int32_t version = 0;
  const sf::CShapeFileStream::Status header = stream.ReadHeader(&version);
  const ReadProgress progress{&in, source.Size()};
  // The body runs only after a good header; its result says whether it reached the end token.
  bool ok = header == sf::CShapeFileStream::Status::kRecord && body(stream, list.get(), progress);
  // A net file of the wrong version shows two boxes, this one and then the reading error; a device
  // file shows only the second.
  if (header == sf::CShapeFileStream::Status::kWrongVersion && !devices) Tell("Error at version");
  // A read error of the file overrules a body that returned true.
  if (ok && file.Failed()) ok = false;
  if (!ok) {
    Tell(kReadingError);
    return nullptr;
  }
  if (list->empty()) {
    Tell(m.empty);
    return nullptr;
  }
  return list;
}

std::unique_ptr<NetList> ShapeFileReader::ReadFiltered(const CNameTest* test, const std::string& cell_folder,
                                                       const std::string& pattern, bool devices) {
  // These cases return null without a message. An empty pattern selects nothing rather than
  // everything.
  if (!test || cell_folder.empty() || pattern.empty()) return nullptr;
  // Captures by reference are enough, since Read calls the body before it returns.
  const auto keep_name = [&](const std::string& name) { return test->MatchText(name, pattern); };
  if (!devices)
    return Read<NetList>(
        kNetShapes, cell_folder, [&](sf::CShapeFileStream& s, NetList* list, const ReadProgress& progress) {
          return ReadNetRecords(
              s, list,
              [&](const sf::NetShapeRecord& head) {
                return head.name.empty() ? keep_name(std::to_string(head.node)) : keep_name(head.name);
              },
              progress);
        });
  return Read<NetList>(kDeviceShapes, cell_folder,
                       [&](sf::CShapeFileStream& s, NetList* list, const ReadProgress& progress) {
    sf::DeviceShapeRecord r;
    CPolygonTarget shapes(s);
    for (;;) {
      progress.Reserve(list);
      shapes.Start();
      const auto status =
          s.NextDevice(&r, [&](const sf::DeviceShapeRecord& head) { return keep_name(head.name); });
      if (status == sf::CShapeFileStream::Status::kEnd) return true;
      if (status != sf::CShapeFileStream::Status::kRecord) return false;
      if (!s.Kept()) continue;
      NetRecord& n = list->emplace_back(list->Pool());
      // Only the name and shapes are set here: a device has no node number to put in the record,
      // and an empty name is left empty.
      n.name = std::move(r.name);
      shapes.MoveTo(&n);
    }
  });
}

std::unique_ptr<NetList> ShapeFileReader::ReadNetShapes(const CNameTest* test, const std::string& cell_folder,
                                                        const std::string& pattern) {
  return ReadFiltered(test, cell_folder, pattern, false);
}

// Gives the same result and messages as ReadNetShapes.
std::unique_ptr<NetList> ShapeFileReader::ReadNetShapesForNavigator(const CNameTest* test,
                                                                    const std::string& cell_folder,
                                                                    const std::string& pattern) {
  return ReadFiltered(test, cell_folder, pattern, false);
}

std::unique_ptr<NetList> ShapeFileReader::ReadDeviceShapes(const CNameTest* test, const std::string& cell_folder,
                                                           const std::string& pattern) {
  return ReadFiltered(test, cell_folder, pattern, true);
}

std::unique_ptr<NetList> ShapeFileReader::ReadNets(const std::string& cell_folder) {
  if (cell_folder.empty()) return nullptr;
  return Read<NetList>(kNets, cell_folder, [](sf::CShapeFileStream& s, NetList* list, const ReadProgress& progress) {
    return ReadNetRecords(s, list, {}, progress);
  });
}

std::unique_ptr<PooledNetList> ShapeFileReader::ReadPooledNets(const std::string& cell_folder) {
  if (cell_folder.empty()) return nullptr;
  return Read<PooledNetList>(kNets, cell_folder,
                             [](sf::CShapeFileStream& s, PooledNetList* list, const ReadProgress& progress) {
    return ReadPooledNetRecords(s, list, progress);
  });
}

std::unique_ptr<DeviceList> ShapeFileReader::ReadDevices(const std::string& cell_folder) {
  if (cell_folder.empty()) return nullptr;
  return Read<DeviceList>(kDevices, cell_folder,
                          [](sf::CShapeFileStream& s, DeviceList* list, const ReadProgress& progress) {
    sf::DeviceShapeRecord r;
    CPolygonTarget shapes(s);
    // The comparison is with the previous device only, so models A, A, B, A cost three copies.
    CPoolText model;  // the last device's, in the pool
    for (;;) {
      progress.Reserve(list);
      shapes.Start();
      const auto status = s.NextDevice(&r);
      if (status == sf::CShapeFileStream::Status::kEnd) return true;
      if (status != sf::CShapeFileStream::Status::kRecord) return false;
      DeviceRecord& d = list->emplace_back();
      // Keep puts the text in the list's pool, because `r` is filled anew by the next record.
      d.name = list->Keep(r.name);
      // Models repeat from device to device: one copy serves a run of them.
      if (r.model != model) model = list->Keep(r.model);
      d.model = model;
      list->SetTerminals(&d, r.terminals);
      for (const auto& [name, value] : r.parameters)
        if (CPoolText* slot = ParameterSlot(&d, name)) {
          *slot = list->Keep(value);
          // Counts parameters stored, not slots filled: a device with both "AREA" and "CA" counts
          // 2 though they share one slot. Names without a slot are not counted.
          ++d.parameter_count;
        }
      shapes.MoveTo(list, &d.outline);
    }
  });
}

// Returns the number of whole items read, 0 for a null pointer or a zero size or count. The buffer
// must hold item_size * count bytes. If the file ends after 10 bytes of 4-byte items the result is
// 2, and the last 2 bytes stay in the buffer unswapped.
size_t ReadBigEndian(void* buffer, size_t item_size, size_t count, platform::CBinaryFileReader* file) {
  if (!buffer || !file || item_size == 0 || count == 0) return 0;
  auto* bytes = static_cast<uint8_t*>(buffer);
  const size_t got = file->Read(bytes, item_size * count) / item_size;
  // Items of other sizes are left in file order.
  if (item_size == 2 || item_size == 4 || item_size == 8)
    for (size_t i = 0; i < got; ++i) {
      uint8_t* item = bytes + i * item_size;
      // Bytes are swapped from the ends inwards: 00 00 01 02 becomes 02 01 00 00, which a
      // little-endian machine reads as 258. The host's byte order is not tested.
      for (size_t a = 0, b = item_size - 1; a < b; ++a, --b) std::swap(item[a], item[b]);
    }
  return got;
}
