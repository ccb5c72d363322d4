/*
 * Saves a cell's object store to an image file in the cell's folder and builds the store back from
 * it. Write assembles the image in memory (header, layer names, cell fields, object slots, tree
 * shapes, selection, groups, checksum) and Read takes these sections in the same order, so a
 * change on one side needs its match on the other. Write touches the image once TakeLock holds the
 * lock file. RememberStore notes which state of the cell the image holds and Stands compares the
 * cell with it, which spares rewriting an unchanged cell. Read fills a scratch cell and hands it
 * over after the last check.
 */
#include "editor/database/swap_file.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>
#include <utility>

#include "editor/database/archive.h"
#include "editor/database/boundary.h"
#include "editor/database/box.h"
#include "editor/database/cell.h"
#include "editor/database/cell_file.h"
#include "editor/database/cell_journal.h"
#include "editor/database/circle.h"
#include "editor/database/ellipse.h"
#include "editor/database/instance.h"
#include "editor/database/label.h"
#include "editor/database/path.h"
#include "editor/database/pin.h"
#include "editor/database/project.h"
#include "editor/database/quad_tree.h"
#include "platform/base/atomic_write.h"
#include "platform/base/file_io.h"
#include "platform/base/files.h"
#include "platform/base/large_memory.h"
#include "platform/base/lock_file.h"
#include "platform/base/log.h"
#include "platform/base/paths.h"

namespace {

constexpr char kMagic[8] = {'K', 'V', 'S', 'W', 'A', 'P', '\r', '\n'};
constexpr uint32_t kFormatVersion = 3;
// The fixed offsets follow from this sum: version at 8, byte count at 12, body from 20. Write
// patches the count at 12 and Read fetches both fields by number, so a new header field has to
// move those offsets too.
constexpr size_t kHeaderSize = 8 + 4 + 8;  // magic, version, byte count
constexpr size_t kTrailerSize = 8;         // checksum
// The low four bits are 0, which is no class code, so an object record cannot start with this
// byte. Read must test for it before splitting the byte, because 0xB0 also has the property and
// group bits set.
constexpr uint8_t kEmptySlot = 0xB0;
// Flags beside the class code of an object record.
constexpr uint8_t kClassMask = 0x0F;
constexpr uint8_t kHasProperties = 0x10;  // a property list follows the record
constexpr uint8_t kBoxHasGroup = 0x20;    // a box record carries a group number
// A box record: kind, datatype, layer, the group when flagged, the box. Its id is its slot.
constexpr size_t kBoxRecordBytes = 3 + 16;
// One past the highest layer number, so that keys 0 to 256 cover the layer trees and the instance
// tree in a single loop.
constexpr int32_t kInstanceTreeKey = 256;  // tree keys: a layer number, or this for the instances

// Class codes of the image (its own, independent of the kind byte: a pin is a boundary by kind).
enum ImageClass : uint8_t {
  // The codes are stored in the image and must fit the four bits of kClassMask. 0 stays free,
  // because ClassOf returns it for a class the image cannot hold.
  kImageBox = 1,
  kImageBoundary = 2,
  kImagePath = 3,
  kImageText = 4,
  kImageInstance = 5,
  kImageCircle = 6,
  kImageEllipse = 7,
  kImagePin = 8,
};

// Matches the exact runtime class name, so a class with a name not listed here yields 0 and makes
// Write give up. A new object class needs a code, a line here and a case in MakeOfClass.
uint8_t ClassOf(const CObj* o) {
  const std::string_view name = o->GetRuntimeClass();
  if (name == "CBox") return kImageBox;
  if (name == "CBoundary") return kImageBoundary;
  if (name == "CPath") return kImagePath;
  if (name == "CText") return kImageText;
  if (name == "CInstance") return kImageInstance;
  if (name == "CCircle") return kImageCircle;
  if (name == "CEllipse") return kImageEllipse;
  if (name == "CPin") return kImagePin;
  return 0;
}

// Null means either an unknown code or no memory, and Read rejects the image in both cases. The
// caller owns the new object.
CObj* MakeOfClass(uint8_t code) {
  switch (code) {
    case kImageBox: return CreateBox();
    case kImageBoundary: return CreateBoundary();
    case kImagePath: return new (std::nothrow) CPath();
    case kImageText: return new (std::nothrow) CText();
    case kImageInstance: return new (std::nothrow) CInstance();
    case kImageCircle: return new (std::nothrow) CCircle();
    case kImageEllipse: return new (std::nothrow) CEllipse();
    case kImagePin: return new (std::nothrow) CPin();
    default: return nullptr;
  }
}

// A 64-bit checksum over whole words (FNV-1a style mixing per word, then the tail bytes): fast enough
// that the image's size, not the sum, sets the cost.
uint64_t Checksum(const char* data, size_t n) {
  uint64_t h = 1469598103934665603ull;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    // The copy allows for data at any alignment. Words are taken in the machine's own byte order,
    // unlike the integers of the image, which are stored low byte first.
    std::memcpy(&w, data + i, 8);
    h = (h ^ w) * 1099511628211ull;
    // Multiplication carries changes upwards only; the shift brings the high bits back down so
    // that they also affect the low bits of later rounds.
    h ^= h >> 29;
  }
  for (; i < n; ++i) h = (h ^ uint8_t(data[i])) * 1099511628211ull;
  return h;
}

// Stores the low byte first on any machine. Going through uint32_t keeps the shifts well defined
// for negative values: -2 becomes FE FF FF FF, and Get32 turns it back into -2.
void Put32(unsigned char* at, int32_t v) {
  const uint32_t u = uint32_t(v);
  at[0] = uint8_t(u), at[1] = uint8_t(u >> 8), at[2] = uint8_t(u >> 16), at[3] = uint8_t(u >> 24);
}

int32_t Get32(const unsigned char* b) {
  return int32_t(uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24));
}

// Boxes are most of a big cell: their records are written and read in one piece each.
void WriteBoxRecord(CArchive& ar, const CObj* o, bool has_properties) {
  // Sized for the longest record: the code byte, 4 bytes of group and the 19 fixed bytes, 24 in
  // all. A box without a group takes 20, since group 0 is expressed by leaving out both the flag
  // and the number.
  unsigned char record[1 + 4 + kBoxRecordBytes];
  unsigned char* at = record;
  const bool grouped = o->GetGroup() != 0;
  *at++ = uint8_t(kImageBox | (has_properties ? kHasProperties : 0) | (grouped ? kBoxHasGroup : 0));
  *at++ = o->GetKind();
  *at++ = o->GetDatatype();
  *at++ = o->GetLayer();
  if (grouped) Put32(at, o->GetGroup()), at += 4;
  const Rect& b = o->GetBox();
  Put32(at, b.left), Put32(at + 4, b.bottom), Put32(at + 8, b.right), Put32(at + 12, b.top);
  at += 16;
  ar.WriteBytes(record, size_t(at - record));
}

bool ReadBoxRecord(CArchive& ar, CObj* o, uint8_t code) {
  unsigned char record[4 + kBoxRecordBytes];
  // The caller has already consumed the code byte, so 19 bytes remain, or 23 with a group. The
  // group sits between the layer and the rectangle, which is why the position moves on by 4 only
  // when the flag is set.
  const size_t n = kBoxRecordBytes + ((code & kBoxHasGroup) ? 4 : 0);
  if (!ar.ReadBytes(record, n)) return false;
  const unsigned char* at = record;
  o->SetKind(at[0]);
  o->SetDatatype(at[1]);
  o->SetLayer(at[2]);
  at += 3;
  if (code & kBoxHasGroup) o->SetGroup(Get32(at)), at += 4;
  o->SetBox(Rect{Get32(at), Get32(at + 4), Get32(at + 8), Get32(at + 12)});
  return true;
}

void PutU64(std::string* out, size_t at, uint64_t v) {
  for (int i = 0; i < 8; ++i) (*out)[at + size_t(i)] = char((v >> (8 * i)) & 0xff);
}

uint64_t GetU64(const char* p) {
  uint64_t v = 0;
  // Goes from the highest byte to the lowest, the reverse of the order PutU64 stores: bytes 80 01
  // 00 00 00 00 00 00 give 0x180, which is 384.
  for (int i = 7; i >= 0; --i) v = (v << 8) | uint8_t(p[i]);
  return v;
}

void WriteOptionalText(CArchive& ar, const std::optional<std::string>& s) {
  ar.WriteU8(s ? 1 : 0);
  if (s) ar.WriteString(*s);
}

bool ReadOptionalText(CArchive& ar, std::optional<std::string>* s) {
  // The leading byte keeps a missing text apart from an empty one. Any value above 1 marks the
  // archive as failed and leaves the text unset.
  const uint8_t present = ar.ReadU8();
  if (present > 1) ar.SetFailed();
  s->reset();
  if (present == 1) {
    std::string text;
    if (!ar.ReadString(&text, ar.Remaining())) return false;
    *s = std::move(text);
  }
  return !ar.Failed();
}

void WriteProperties(CArchive& ar, const PropertyNode* list) {
  // The list is walked twice because the count goes ahead of the nodes; ReadProperties needs it to
  // know where the list ends.
  int32_t count = 0;
  for (const PropertyNode* p = list; p; p = p->next) ++count;
  ar.WriteI32(count);
  for (const PropertyNode* p = list; p; p = p->next) {
    WriteOptionalText(ar, p->name);
    ar.WriteI32(p->kind);
    WriteOptionalText(ar, p->value);
    ar.WriteI32(p->x);
    ar.WriteI32(p->y);
    ar.WriteI32(p->size);
    ar.WriteU8(p->orientation);
    ar.WriteU8(p->display);
  }
}

// Hands the caller a list it must free or attach. On failure the partial list is freed and *out is
// null; a count of 0 succeeds with a null list.
bool ReadProperties(CArchive& ar, PropertyNode** out) {
  *out = nullptr;
  const int32_t count = ar.ReadI32();
  // Each property takes at least 19 bytes.
  if (ar.Failed() || count < 0 || uint64_t(count) * 19 > ar.Remaining()) {
    ar.SetFailed();
    return false;
  }
  // Points at the link to fill next, first *out and then the next field of the last node, so the
  // nodes keep their stored order. Each node is linked before its fields are read, which lets the
  // cleanup below free a half-read one as well.
  PropertyNode** tail = out;
  for (int32_t i = 0; i < count; ++i) {
    auto* p = new (std::nothrow) PropertyNode();
    if (!p) {
      ar.SetFailed();
      break;
    }
    *tail = p;
    tail = &p->next;
    ReadOptionalText(ar, &p->name);
    p->kind = ar.ReadI32();
    ReadOptionalText(ar, &p->value);
    p->x = ar.ReadI32();
    p->y = ar.ReadI32();
    p->size = ar.ReadI32();
    p->orientation = ar.ReadU8();
    p->display = ar.ReadU8();
    if (ar.Failed()) break;
  }
  if (ar.Failed()) {
    FreePropertyList(*out);
    *out = nullptr;
    return false;
  }
  return true;
}

void WritePinFields(CArchive& ar, const CPin* pin) {
  // The presence byte and the text have the layout of WriteOptionalText, because ReadPinFields
  // reads them back with ReadOptionalText. A null name and an empty name therefore stay different.
  const char* name = pin->GetName();
  ar.WriteU8(name ? 1 : 0);
  if (name) ar.WriteString(name);
  ar.WriteU8(pin->direction);
  ar.WriteU8(pin->access);
  ar.WriteU8(pin->HasLocation() ? 1 : 0);
  if (pin->HasLocation()) {
    ar.WriteI32(pin->GetLocation().x);
    ar.WriteI32(pin->GetLocation().y);
  }
}

bool ReadPinFields(CArchive& ar, CPin* pin) {
  std::optional<std::string> name;
  if (!ReadOptionalText(ar, &name)) return false;
  pin->SetName(name ? name->c_str() : nullptr);
  pin->direction = ar.ReadU8();
  pin->access = ar.ReadU8();
  const uint8_t has_location = ar.ReadU8();
  if (has_location > 1) ar.SetFailed();
  if (has_location == 1) {
    Point p;
    p.x = ar.ReadI32();
    p.y = ar.ReadI32();
    pin->SetLocation(p);
  } else {
    // The image says outright that there is no location, so any the pin holds is dropped.
    pin->ClearLocation();
  }
  return !ar.Failed();
}

void WritePathFlags(CArchive& ar, const CPath* path) {
  const std::vector<int32_t>& flags = path->GetVertexFlags();
  ar.WriteI32(int32_t(flags.size()));
  for (int32_t f : flags) ar.WriteI32(f);
}

bool ReadPathFlags(CArchive& ar, CPath* path) {
  const int32_t n = ar.ReadI32();
  // The count is checked against the bytes left, at 4 bytes a flag, before the resize. A damaged
  // count thus cannot ask for a huge vector: with 40 bytes left, a count above 10 is refused.
  if (ar.Failed() || n < 0 || uint64_t(n) * 4 > ar.Remaining()) {
    ar.SetFailed();
    return false;
  }
  // A reference to the path's own vector: the flags are read straight into the path, without a
  // setter to call afterwards.
  std::vector<int32_t>& flags = path->GetVertexFlags();
  flags.resize(size_t(n));
  for (int32_t& f : flags) f = ar.ReadI32();
  return !ar.Failed();
}

// Lists the ids in selection order and skips null entries. The order counts, as Stands compares
// whole lists: the same objects selected in another order make the image out of date.
std::vector<int32_t> SelectionIds(const CCell& cell) {
  std::vector<int32_t> ids;
  ids.reserve(size_t(cell.Selection().GetSize()));
  for (CObj* o : cell.Selection())
    if (o) ids.push_back(o->GetId());
  return ids;
}

}  // namespace

CSwapFile::CSwapFile(CCell* cell) : cell_(cell) {}

// Discard asks the cell for its folder while the lock is held, so the cell must still be able to
// answer when this object is destroyed.
CSwapFile::~CSwapFile() { Discard(); }

std::string CSwapFile::Path() const { return platform::JoinPath(cell_->GetFolderPath(), kSwapFileName); }
std::string CSwapFile::LockPath() const { return platform::JoinPath(cell_->GetFolderPath(), kSwapLockName); }

bool CSwapFile::TakeLock(std::string* error) {
  // With the lock already held the image is our own. Returning here keeps a second Write from
  // running the leftover removal below on it.
  if (lock_ && lock_->IsLocked()) return true;
  if (!lock_) lock_ = std::make_unique<platform::CLockFile>();
  switch (lock_->TryLock(LockPath())) {
    case platform::LockResult::kLocked:
      // A leftover image under a free lock belongs to an editor that is gone: its edits cannot come back.
      if (platform::GetPathKind(Path(), false) == platform::PathKind::kFile) platform::RemoveFile(Path());
      return true;
    case platform::LockResult::kHeldByOther:
      *error = "another editor keeps its swap image of this cell";
      return false;
    case platform::LockResult::kCannotCreate:
      *error = lock_->Error();
      return false;
  }
  return false;
}

void CSwapFile::Discard() {
  if (lock_ && lock_->IsLocked()) {
    // The image goes first, while the lock still keeps other editors away from it. Without the
    // lock neither file is touched, because they may belong to another process.
    if (written_) platform::RemoveFile(Path());
    // Removed while still held, so a process waiting on the old file retries on a new one.
    const std::string lock_path = LockPath();
    if (platform::GetPathKind(lock_path, false) == platform::PathKind::kFile) platform::RemoveFile(lock_path);
    lock_->Unlock(false);
  }
  written_ = false;
  stale_ = false;
}

// Must run when the image and the store agree, that is after a successful write or after Read has
// replaced the contents; from then on Stands measures the cell against these values.
void CSwapFile::RememberStore() {
  store_mark_ = cell_->GetStoreChanges();
  box_ = cell_->GetBox();
  selection_ = SelectionIds(*cell_);
  stale_ = false;
}

bool CSwapFile::Stands() const {
  // The box and the selection are compared beside the change count, so a difference in either
  // makes the image out of date even where the count is the same. The selection comes last because
  // its test builds a new list.
  return written_ && !stale_ && store_mark_ == cell_->GetStoreChanges() && box_ == cell_->GetBox() &&
         selection_ == SelectionIds(*cell_);
}

void CSwapFile::SetValid() {
  if (written_) RememberStore();
}

// The order of steps matters: reuse is tested first, the lock is taken before any image is
// written, and the file is replaced only once the whole image is complete in memory. A reused
// image returns 1 with last_written_ left at 0.
int CSwapFile::Write() {
  last_written_ = 0;
  if (Stands()) return 1;
  const std::string folder = cell_->GetFolderPath();
  if (folder.empty()) return 0;
  std::string error;
  if (!TakeLock(&error)) {
    platform::LogMessage(platform::kLogWarning, "WARNING>  Cell '%s' cannot be swapped out: %s\r\n",
                         cell_->GetName().c_str(), error.c_str());
    return 0;
  }

  CArchive ar;
  // A box takes about 25 bytes with its tree word: reserving spares the archive its copies while it grows.
  ar.Reserve(size_t(cell_->Objects().GetSize()) * 28 + 4096);
  ar.WriteBytes(kMagic, sizeof kMagic);
  ar.WriteI32(int32_t(kFormatVersion));
  ar.WriteBytes("\0\0\0\0\0\0\0\0", 8);  // byte count, patched below

  // The layers the objects use, by name, so that the image survives a change of the layer table.
  const CLayerNames* names = cell_->GetProject() ? cell_->GetProject()->GetLayerNames() : nullptr;
  bool used[256] = {};
  for (CObj* o : cell_->Objects())
    if (o && o->GetKind() != kKindInstance) used[o->GetLayer()] = true;
  int32_t used_count = 0;
  for (bool u : used) used_count += u ? 1 : 0;
  // Without a layer table the count is 0, and Read then keeps the layer numbers as they are.
  ar.WriteI32(names ? used_count : 0);
  if (names)
    for (int layer = 0; layer < 256; ++layer)
      if (used[layer]) {
        ar.WriteU8(uint8_t(layer));
        ar.WriteString(names->LayerName(layer));
      }

  const Rect& box = cell_->GetBox();
  ar.WriteI32(box.left);
  ar.WriteI32(box.bottom);
  ar.WriteI32(box.right);
  ar.WriteI32(box.top);
  ar.WriteI32(cell_->GetNextObjectId());
  ar.WriteI32(cell_->GetNextGroup());
  WriteProperties(ar, cell_->GetProperties());

  const CObjArray& objects = cell_->Objects();
  // The size counts empty slots too. They have to be written, since an object's position in this
  // list is its id: box records carry no id at all, and Read checks the id of the others against
  // their slot.
  ar.WriteI32(objects.GetSize());
  for (CObj* o : objects) {
    if (!o) {
      ar.WriteU8(kEmptySlot);
      continue;
    }
    const uint8_t code = o->GetRuntimeClass() == std::string_view("CBox") ? uint8_t(kImageBox) : ClassOf(o);
    if (!code) {
      platform::LogMessage(platform::kLogWarning, "WARNING>  Cell '%s' cannot be swapped out: object %d of class %s.\r\n",
                           cell_->GetName().c_str(), o->GetId(), o->GetRuntimeClass());
      return 0;
    }
    const bool has_properties = o->GetProperties() != nullptr;
    if (code == kImageBox) {
      WriteBoxRecord(ar, o, has_properties);
    } else {
      ar.WriteU8(uint8_t(code | (has_properties ? kHasProperties : 0)));
      o->Serialize(ar);
    }
    // The trailing parts come in a fixed order, properties first and then the pin or path fields,
    // and Read consumes them in that order. Nothing in the record gives its length, so one part
    // out of place would shift what follows.
    if (has_properties) WriteProperties(ar, o->GetProperties());
    if (code == kImagePin) WritePinFields(ar, static_cast<const CPin*>(o));
    if (code == kImagePath) WritePathFlags(ar, static_cast<const CPath*>(o));
  }

  // The trees as they stand, so that the cell comes back with the same walk order and without placing
  // each object anew.
  auto tree_of = [&](int key) -> const CQuadTree* {
    // Keys 0 to 255 pick a layer's tree and 256 the instance tree. A null tree is neither counted
    // nor written.
    return key == kInstanceTreeKey ? cell_->instance_tree_.get() : cell_->trees_[size_t(key)].get();
  };
  int32_t tree_count = 0;
  for (int key = 0; key <= kInstanceTreeKey; ++key) tree_count += tree_of(key) ? 1 : 0;
  ar.WriteI32(tree_count);
  std::vector<int32_t> words;
  for (int key = 0; key <= kInstanceTreeKey; ++key) {
    const CQuadTree* tree = tree_of(key);
    if (!tree) continue;
    words.clear();
    tree->AppendShape(&words);
    ar.WriteI32(key);
    // The word count goes ahead of the shape so that Read can load the words in one piece and then
    // check that rebuilding the tree used exactly that many.
    ar.WriteI32(int32_t(words.size()));
    ar.WriteI32s(words.data(), words.size());
  }

  // The selection in its order, then the groups.
  std::vector<int32_t> selected = SelectionIds(*cell_);
  ar.WriteI32(int32_t(selected.size()));
  for (int32_t id : selected) ar.WriteI32(id);
  ar.WriteI32(std::as_const(*cell_).GroupTable().GetGroupCount());
  std::as_const(*cell_).GroupTable().ForEachGroup([&](int32_t n, const CIdList& ids) {
    ar.WriteI32(n);
    ar.WriteI32(ids.GetSize());
    for (int32_t id : ids) ar.WriteI32(id);
  });

  std::string bytes = ar.TakeBytes();
  // The count covers header, body and checksum, and it is patched in before the sum is taken so
  // that the sum protects it as well. With 100 bytes of body the total is 128: the sum runs over
  // bytes 0 to 119 and is stored at 120.
  const uint64_t total = bytes.size() + kTrailerSize;
  PutU64(&bytes, 12, total);
  const uint64_t sum = Checksum(bytes.data(), bytes.size());
  bytes.resize(size_t(total));
  PutU64(&bytes, size_t(total - kTrailerSize), sum);

  const std::optional<uint64_t> free_space = platform::GetFreeSpace(folder);
  // An unknown amount of free space does not stop the write; a full disk then shows up as a
  // failure of AtomicWriteFile.
  if (free_space && *free_space < total) {
    platform::LogText(platform::kLogWarning, ">  Insufficient Disk Space ...\r\n");
    return 0;
  }
  platform::AtomicWriteOptions options;
  options.sync = false;
  if (!platform::AtomicWriteFile(Path(), bytes, &error, options)) {
    platform::LogMessage(platform::kLogWarning, "WARNING>  Cell '%s' cannot be swapped out: %s\r\n",
                         cell_->GetName().c_str(), error.c_str());
    // The atomic write left the previous image (if any) in place; it no longer stands for the cell.
    if (written_) platform::RemoveFile(Path());
    written_ = false;
    return 0;
  }
  // The bookkeeping changes only after the file is in place, so Stands cannot vouch for an image
  // that never reached the disk.
  written_ = true;
  last_size_ = total;
  last_written_ = total;
  RememberStore();
  return 1;
}

int CSwapFile::Read() {
  // Logs the reason and returns 0, so each check below can leave in one statement. The cell's
  // store is not replaced until all of them have passed.
  auto fail = [&](const std::string& why) {
    platform::LogMessage(platform::kLogError, "ERROR>  The swap image of cell '%s' cannot be read: %s\r\n",
                         cell_->GetName().c_str(), why.c_str());
    return 0;
  };
  if (!written_) return fail("there is none");
  // Straight into huge pages: one copy from the page cache and a few page faults for tens of megabytes.
  std::string error;
  platform::CBinaryFileReader file;
  if (!file.Open(Path(), &error)) return fail(error);
  // At least 28 bytes must be there before the header and checksum are read by offset; otherwise
  // those reads would run outside the buffer.
  if (file.Size() < kHeaderSize + kTrailerSize) return fail("not a swap image");
  if (file.Size() > (uint64_t(1) << 40)) return fail("its length is wrong");
  platform::CLargeBuffer buffer;
  const size_t size = size_t(file.Size());
  if (!buffer.Allocate(size)) return fail("out of memory");
  const char* bytes = buffer.Data();
  if (file.Read(buffer.Data(), size) != size || file.Failed()) return fail("its length is wrong");
  file.Close();
  if (std::memcmp(bytes, kMagic, sizeof kMagic) != 0) return fail("not a swap image");
  uint32_t version = 0;
  for (int i = 3; i >= 0; --i) version = (version << 8) | uint8_t(bytes[8 + size_t(i)]);
  if (version != kFormatVersion) return fail("unknown format version");
  // The stored count has to equal the file's length, which catches a cut or extended file before
  // the checksum is computed over it.
  if (GetU64(bytes + 12) != size) return fail("its length is wrong");
  const size_t body = size - kTrailerSize;
  if (Checksum(bytes, body) != GetU64(bytes + body)) return fail("its checksum is wrong");

  // The archive works on a view into the buffer, between the header and the checksum, and the
  // buffer lives until the method returns.
  CArchive ar(std::string_view(bytes + kHeaderSize, body - kHeaderSize));
  CLayerNames* names = cell_->GetProject() ? cell_->GetProject()->GetLayerNames() : nullptr;
  // Translates layer numbers of the image into those of the current table. If the image calls
  // layer 5 by a name that now has number 9, map[5] becomes 9; numbers without a name entry map to
  // themselves.
  int map[256];
  for (int i = 0; i < 256; ++i) map[i] = i;
  const int32_t layer_count = ar.ReadI32();
  if (layer_count < 0 || layer_count > 256) return fail("bad layer table");
  for (int32_t i = 0; i < layer_count; ++i) {
    const uint8_t index = ar.ReadU8();
    std::string name;
    if (!ar.ReadString(&name, 4096)) return fail("bad layer table");
    if (names) {
      const int now = names->GetOrCreateLayer(name);
      if (now < 0 || now > 255) return fail("layer '" + name + "' cannot be added to the technology");
      map[index] = now;
    }
  }

  // Everything is parsed into this scratch cell, so a return halfway leaves the real one as it
  // was.
  CCell fresh;
  fresh.journal_.reset();  // a scratch store keeps no journal
  Rect box;
  box.left = ar.ReadI32();
  box.bottom = ar.ReadI32();
  box.right = ar.ReadI32();
  box.top = ar.ReadI32();
  const int32_t next_id = ar.ReadI32();
  const int32_t next_group = ar.ReadI32();
  PropertyNode* cell_properties = nullptr;
  if (!ReadProperties(ar, &cell_properties)) return fail("bad cell properties");
  fresh.properties_ = cell_properties;

  const int32_t slots = ar.ReadI32();
  // A slot takes at least one byte, so a count above the bytes left is false; this also bounds the
  // reserve below.
  if (ar.Failed() || slots < 0 || uint64_t(slots) > ar.Remaining()) return fail("bad object count");
  // Owned here until the trees are checked; then they go to the scratch store.
  std::vector<CObj*> objects;
  // Deletes the objects on any early return. It is declared after the vector and so destroyed
  // before it, while the pointers are still there; deleting an empty slot's null does nothing.
  struct Owner {
    std::vector<CObj*>* objects;
    ~Owner() {
      if (objects)
        for (CObj* o : *objects) delete o;
    }
  } owner{&objects};
  objects.reserve(size_t(slots));
  for (int32_t i = 0; i < slots; ++i) {
    const uint8_t code = ar.ReadU8();
    if (ar.Failed()) return fail("it ends inside the objects");
    if (code == kEmptySlot) {
      objects.push_back(nullptr);
      continue;
    }
    const uint8_t image_class = code & kClassMask;
    if ((code & kBoxHasGroup) && image_class != kImageBox) return fail("bad object record at slot " + std::to_string(i));
    // Bits outside the class and the two flags are refused. 0x12 is a boundary with properties and
    // 0x21 a box with a group, while 0x41 has an unknown bit and fails.
    CObj* o = (code & ~(kClassMask | kHasProperties | kBoxHasGroup)) ? nullptr : MakeOfClass(image_class);
    if (!o) return fail("unknown object class at slot " + std::to_string(i));
    // Added before its fields are read, so that the guard frees it if the record turns out bad.
    objects.push_back(o);
    bool ok;
    if (image_class == kImageBox) {
      ok = ReadBoxRecord(ar, o, code);
      o->SetId(i);
    } else {
      o->Serialize(ar);
      // The stored id must equal the slot, because the selection below finds objects by using ids
      // as slot numbers.
      ok = !ar.Failed() && o->GetId() == i;
    }
    if (ok && (code & kHasProperties)) {
      PropertyNode* props = nullptr;
      // Write sets the flag only for a non-empty list, so a flagged list with no entries counts as
      // damage.
      ok = ReadProperties(ar, &props) && props != nullptr;
      o->SetProperties(props);
    }
    if (ok && image_class == kImagePin) ok = ReadPinFields(ar, static_cast<CPin*>(o));
    if (ok && image_class == kImagePath) ok = ReadPathFlags(ar, static_cast<CPath*>(o));
    if (ok && o->GetKind() != kKindInstance) o->SetLayer(uint8_t(map[o->GetLayer()]));
    // Selection flags are cleared because the selection section sets them anew and uses them to
    // notice an id listed twice.
    o->SetSelected(0);
    if (!ok) return fail("bad object at slot " + std::to_string(i));
  }

  // The trees, each object in exactly one: the tree of its layer (as mapped now) or of the instances.
  std::vector<uint8_t> placed(objects.size(), 0);
  const int32_t tree_count = ar.ReadI32();
  if (ar.Failed() || tree_count < 0 || tree_count > kInstanceTreeKey + 1) return fail("bad tree table");
  std::vector<int32_t> words;
  bool seen[kInstanceTreeKey + 1] = {};
  for (int32_t t = 0; t < tree_count; ++t) {
    const int32_t key = ar.ReadI32();
    const int32_t n = ar.ReadI32();
    if (ar.Failed() || key < 0 || key > kInstanceTreeKey || seen[key] || n < 0 || uint64_t(n) > ar.Remaining() / 4)
      return fail("bad tree table");
    seen[key] = true;
    words.resize(size_t(n));
    if (!ar.ReadI32s(words.data(), words.size())) return fail("bad tree table");
    const bool instances = key == kInstanceTreeKey;
    const int now = instances ? kInstanceTreeKey : map[key];
    // Compares with the mapped number, since the objects got their current layers when they were
    // read. For an image layer 5 that is now 9, the tree stored under key 5 has to hold objects of
    // layer 9.
    auto belongs = [&](const CObj* o) {
      return instances ? o->GetKind() == kKindInstance : o->GetKind() != kKindInstance && o->GetLayer() == now;
    };
    size_t at = 0;
    std::unique_ptr<CQuadTree> tree = CQuadTree::FromShape(kQuadTreeRootBox, words, &at, objects, &placed, belongs);
    if (!tree || at != words.size()) return fail("bad tree of " + std::string(instances ? "the instances" : "a layer"));
    std::unique_ptr<CQuadTree>& slot = instances ? fresh.instance_tree_ : fresh.trees_[size_t(now)];
    // If image layers 5 and 6 both map to 9, the tree of key 5 takes the place and the objects of
    // key 6 are inserted into it one by one. After a failed insert the rest are skipped and the
    // read fails.
    if (!slot) {
      slot = std::move(tree);
      continue;
    }
    // Two layers of the image now share one number: the later tree's objects join the earlier's.
    bool all = true;
    tree->ForEach([&](CObj* o) { all = all && slot->Insert(o, 0); });
    if (!all) return fail("out of memory");
  }
  for (size_t i = 0; i < objects.size(); ++i)
    if (objects[i] && !placed[i]) return fail("object " + std::to_string(i) + " is in no tree");
  fresh.objects_.SetData(std::move(objects));
  // The scratch store has the objects now; the guard must let go at once, or a later failure would
  // delete them while the store still refers to them.
  owner.objects = nullptr;
  const int32_t selected = ar.ReadI32();
  if (ar.Failed() || selected < 0 || uint64_t(selected) * 4 > ar.Remaining()) return fail("bad selection");
  std::vector<CObj*> selection;
  selection.reserve(size_t(selected));
  for (int32_t i = 0; i < selected; ++i) {
    const int32_t id = ar.ReadI32();
    CObj* o = fresh.objects_.GetAt(id);
    // An object that is already marked was listed before, so a repeated id fails just like one
    // that names an empty slot.
    if (ar.Failed() || !o || o->GetSelected()) return fail("bad selection");
    o->SetSelected(1);
    selection.push_back(o);
  }
  const int32_t groups = ar.ReadI32();
  // A group takes at least 8 bytes, its number and its count, which bounds the number of groups by
  // the bytes left.
  if (ar.Failed() || groups < 0 || uint64_t(groups) * 8 > ar.Remaining()) return fail("bad group table");
  for (int32_t g = 0; g < groups; ++g) {
    const int32_t n = ar.ReadI32();
    const int32_t count = ar.ReadI32();
    if (ar.Failed() || n < 1 || count < 0 || uint64_t(count) * 4 > ar.Remaining()) return fail("bad group table");
    auto* ids = new CIdList();
    ids->Reserve(count);
    for (int32_t k = 0; k < count; ++k) ids->Add(ar.ReadI32());
    fresh.groups_.SetAt(n, ids);
  }
  // Leftover bytes mean that the sections were not read the way they were written, even if each
  // one passed its own checks.
  if (ar.Failed() || ar.Remaining() != 0) return fail("it has bytes after its end");

  // Checked whole: now it replaces the cell's store.
  fresh.box_ = box;
  fresh.next_id_ = next_id;
  fresh.next_group_ = next_group;
  // The selection gathered above points at the scratch cell's objects and is added to the cell
  // afterwards, so the takeover has to move those objects and not copy them.
  cell_->TakeContentsFrom(fresh);
  cell_->next_group_ = next_group;
  cell_->selection_.Clear();
  for (CObj* o : selection) cell_->selection_.Add(o);
  // Comes last so that it notes the store as it stands after the takeover. If nothing changes from
  // here on, the next Write reuses this image.
  RememberStore();
  return 1;
}
