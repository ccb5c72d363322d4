#include "editor/database/hierarchy_cache.h"

#include <cstring>
#include <unordered_set>
#include <vector>

#include "editor/database/cell.h"
#include "editor/database/cell_side_readers.h"
#include "editor/database/old_cells.h"
#include "editor/database/project.h"
#include "platform/base/atomic_write.h"
#include "platform/base/files.h"
#include "platform/base/paths.h"

namespace {

enum CacheTag : uint8_t {
  kBegin = 1, kEnd = 2, kProjectTime = 3, kCellCount = 4, kLibraryCount = 5, kLibraryNumber = 6,
  kLibraryTime = 7, kLibraryCellCount = 8, kName = 9, kSize = 10, kReserved = 11, kBox = 12, kCellTime = 13,
  kChildCount = 14, kNotPlain = 15, kFineTime = 16, kChecksum = 17, kRelease = 18,
};

// FNV-1a over the bytes before the checksum item: a damaged cache is refused as a whole, not read into
// wrong boxes or links.
uint64_t Checksum(const char* p, size_t n) {
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < n; ++i) h = (h ^ uint8_t(p[i])) * 1099511628211ull;
  return h;
}

// The bytes before the trailing checksum item when it matches, else false.
bool CheckedBody(const std::string& bytes, std::string* body) {
  if (bytes.size() < 9 || uint8_t(bytes[bytes.size() - 9]) != kChecksum) return false;
  uint64_t stored;
  std::memcpy(&stored, bytes.data() + bytes.size() - 8, 8);
  if (stored != Checksum(bytes.data(), bytes.size() - 9)) return false;
  body->assign(bytes, 0, bytes.size() - 9);
  return true;
}
constexpr int32_t kMaxName = 2047;

// A file's stamp as the cache records it.
struct Stamp {
  int32_t seconds = 0;
  int64_t nanoseconds = 0;
  int64_t size = -1;
  bool operator==(const Stamp&) const = default;
};

Stamp StampOf(const CCell::FileFacts& facts) {
  Stamp s;
  if (!facts.exists) return s;
  s.seconds = int32_t(facts.mtime_ns / 1000000000);
  s.nanoseconds = facts.mtime_ns;
  s.size = facts.size;
  return s;
}

Stamp StampOf(const platform::FileInfo& info) {
  Stamp s;
  if (info.kind != platform::PathKind::kFile) return s;
  s.seconds = int32_t(info.mtime_ns / 1000000000);
  s.nanoseconds = info.mtime_ns;
  s.size = info.size;
  return s;
}

Stamp StampOf(const std::string& path) {
  platform::FileInfo info;
  platform::GetFileInfo(path, &info);
  return StampOf(info);
}

// The stamp of a cell's file: as the open saw it moments ago when it did, else from the file.
Stamp CellStamp(const CCell* cell, bool from_open) {
  return from_open && cell->GetFileFacts().seen ? StampOf(cell->GetFileFacts()) : StampOf(cell->GetFilePath());
}

class CWriter {
 public:
  void Tag(uint8_t t) { out.push_back(char(t)); }
  void I32(int32_t v) { Raw(&v, 4); }
  void I64(int64_t v) { Raw(&v, 8); }
  void Name(const std::string& n) {
    I32(int32_t(n.size()));
    out.append(n);
  }
  void Time(uint8_t tag, const Stamp& s) {
    Tag(tag);
    I32(s.seconds);
    Tag(kFineTime);
    I64(s.nanoseconds);
    I64(s.size);
  }
  std::string out;

 private:
  // The cache is little-endian, as this machine is.
  void Raw(const void* p, size_t n) { out.append(static_cast<const char*>(p), n); }
};

class CReader {
 public:
  explicit CReader(const std::string& bytes) : p_(bytes.data()), left_(bytes.size()) {}
  bool Tag(uint8_t want) {
    uint8_t t;
    return Byte(&t) && t == want;
  }
  bool Byte(uint8_t* t) {
    if (left_ < 1) return false;
    *t = uint8_t(*p_);
    Skip(1);
    return true;
  }
  bool I32(int32_t* v) { return Raw(v, 4); }
  bool I64(int64_t* v) { return Raw(v, 8); }
  // A count of items of at least `item` bytes each: never negative, never more than the bytes left.
  bool Count(int32_t* n, size_t item) { return I32(n) && *n >= 0 && size_t(*n) <= left_ / item; }
  bool Name(std::string* n) {
    int32_t len;
    if (!I32(&len) || len < 0 || len > kMaxName || size_t(len) > left_) return false;
    n->assign(p_, size_t(len));
    Skip(size_t(len));
    return true;
  }
  bool Time(uint8_t tag, Stamp* s) {
    return Tag(tag) && I32(&s->seconds) && Tag(kFineTime) && I64(&s->nanoseconds) && I64(&s->size);
  }

 private:
  bool Raw(void* v, size_t n) {
    if (left_ < n) return false;
    std::memcpy(v, p_, n);
    Skip(n);
    return true;
  }
  void Skip(size_t n) {
    p_ += n;
    left_ -= n;
  }
  const char* p_;
  size_t left_;
};

// `now`: the stamp of the cell's file as it is now.
void WriteCell(CWriter* w, CCell* c, const Stamp& now) {
  if (!c->IsPlainCell()) {
    w->Tag(kNotPlain);
    return;
  }
  w->Tag(kName);
  w->Name(c->GetName());
  w->Time(kCellTime, now);
  // The release read with the file as it is now, else read again (the file changed since).
  const CCell::FileFacts& facts = c->GetFileFacts();
  int32_t release = facts.seen && facts.release && StampOf(facts) == now ? facts.release : 0;
  if (!release && now.size >= 0) release = ReadLayoutRelease(c->GetFilePath());
  w->Tag(kRelease);
  w->I32(release);
  w->Tag(kSize);
  w->I32(int32_t(std::min<int64_t>(c->GetFileSize(), INT32_MAX)));
  w->Tag(kReserved);
  w->I32(0);
  w->Tag(kBox);
  const Rect& b = c->GetBox();
  for (int32_t v : {b.left, b.bottom, b.right, b.top}) w->I32(v);
  std::vector<CCell*> children;
  for (CCell* child : c->Children())
    if (child) children.push_back(child);
  w->Tag(kChildCount);
  w->I32(int32_t(children.size()));
  for (CCell* child : children) w->Name(child->GetName());
}

// The child named `name` for a cache read: the plain cell, else a placeholder, else a new placeholder
// in the open project's list (noted in `made`, so that a rejected cache can take it back).
CCell* ChildNamed(CProject* open, const std::string& name, std::vector<CCell*>* made) {
  if (CCell* c = open->FindCell(name, kFindPlain)) return c;
  if (CCell* c = open->FindCell(name, kFindPlaceholder)) return c;
  if (name.empty()) return nullptr;
  CCell* c = open->AddPlaceholderCell(name);
  if (c) made->push_back(c);
  return c;
}

void Link(CCell* parent, CCell* child) {
  if (parent->Children().Find(child) >= 0) return;
  parent->Children().Add(child);
  child->Parents().Add(parent);
}

}  // namespace

std::string CHierarchyCache::PathOf(const CProject& project) {
  return platform::JoinPath(project.GetFolder(), project.GetBaseName() + ".mlh");
}

bool CHierarchyCache::Write() {
  if (!open_) return false;
  // The plain cells' files are looked at together, in the order their records are written.
  std::vector<std::string> paths;
  auto collect = [&](const CProject* p) {
    for (CCell* c : p->Cells())
      if (c->IsPlainCell()) paths.push_back(c->GetFilePath());
  };
  collect(open_);
  for (CProject* lib : open_->Libraries()) collect(lib);
  const std::vector<platform::FileInfo> infos = platform::GetFileInfos(paths);
  size_t next = 0;
  auto write_cell = [&](CWriter* w, CCell* c) {
    WriteCell(w, c, c->IsPlainCell() ? StampOf(infos[next++]) : Stamp());
  };
  CWriter w;
  w.Tag(kBegin);
  w.Time(kProjectTime, StampOf(open_->GetFullPath()));
  w.Tag(kCellCount);
  w.I32(open_->Cells().GetSize());
  for (CCell* c : open_->Cells()) write_cell(&w, c);
  w.Tag(kLibraryCount);
  w.I32(open_->Libraries().GetSize());
  for (CProject* lib : open_->Libraries()) {
    w.Tag(kLibraryNumber);
    w.I32(lib->GetLibraryNumber());
    w.Time(kLibraryTime, StampOf(lib->GetFullPath()));
    w.Tag(kLibraryCellCount);
    w.I32(lib->Cells().GetSize());
    for (CCell* c : lib->Cells()) write_cell(&w, c);
  }
  w.Tag(kEnd);
  const uint64_t sum = Checksum(w.out.data(), w.out.size());
  w.Tag(kChecksum);
  w.I64(int64_t(sum));
  return platform::AtomicWriteFile(PathOf(*open_), w.out);
}

void CHierarchyCache::ClearLinks() {
  if (!open_) return;
  auto clear = [](CProject* p) {
    for (CCell* c : p->Cells()) {
      c->Parents().RemoveAll();
      c->Children().RemoveAll();
    }
  };
  clear(open_);
  for (CProject* lib : open_->Libraries()) clear(lib);
}

bool CHierarchyCache::Read(bool stamps_from_open) {
  if (!open_) return false;
  std::string file, bytes;
  if (!platform::ReadWholeFile(PathOf(*open_), &file) || !CheckedBody(file, &bytes)) return false;
  CReader in(bytes);
  Stamp stamp;
  if (!in.Tag(kBegin) || !in.Time(kProjectTime, &stamp) || !(stamp == StampOf(open_->GetFullPath()))) return false;

  std::vector<CCell*> read;
  std::unordered_set<CCell*> seen;
  std::vector<CCell*> made;
  auto record = [&]() -> bool {
    uint8_t t;
    if (!in.Byte(&t)) return false;
    if (t == kNotPlain) return true;
    std::string name;
    if (t != kName || !in.Name(&name)) return false;
    CCell* cell = open_->FindCell(name, kFindPlain);
    if (!cell || !seen.insert(cell).second) return false;
    Stamp s;
    int32_t release, size, reserved, box[4], children;
    if (!in.Time(kCellTime, &s) || !(s == CellStamp(cell, stamps_from_open)) || !in.Tag(kRelease) || !in.I32(&release) ||
        !in.Tag(kSize) || !in.I32(&size) || size < 0 || !in.Tag(kReserved) || !in.I32(&reserved) || !in.Tag(kBox))
      return false;
    for (int32_t& v : box)
      if (!in.I32(&v)) return false;
    if (box[0] > box[2] || box[1] > box[3]) return false;
    if (!in.Tag(kChildCount) || !in.Count(&children, 4)) return false;
    cell->SetFileSize(size);
    // The release goes with the stamp just matched.
    CCell::FileFacts facts;
    facts.seen = true;
    facts.exists = s.size >= 0;
    facts.mtime_ns = s.nanoseconds;
    facts.size = s.size;
    facts.release = release;
    cell->SetFileFacts(facts);
    if (!cell->HasFlags(kCellLoaded)) cell->SetBox({box[0], box[1], box[2], box[3]});
    for (int32_t i = 0; i < children; ++i) {
      std::string child_name;
      if (!in.Name(&child_name)) return false;
      if (child_name.empty()) continue;
      CCell* child = ChildNamed(open_, child_name, &made);
      if (!child) return false;
      Link(cell, child);
    }
    read.push_back(cell);
    return true;
  };
  auto records = [&](int32_t n) {
    for (int32_t i = 0; i < n; ++i)
      if (!record()) return false;
    return true;
  };
  auto body = [&]() -> bool {
    int32_t n, m;
    if (!in.Tag(kCellCount) || !in.Count(&n, 1) || !records(n)) return false;
    if (!in.Tag(kLibraryCount) || !in.Count(&m, 1) || m != open_->Libraries().GetSize()) return false;
    for (int32_t i = 0; i < m; ++i) {
      int32_t number, k;
      Stamp ls;
      if (!in.Tag(kLibraryNumber) || !in.I32(&number)) return false;
      CProject* lib = number > 0 ? open_->FindLibraryByNumber(number) : nullptr;
      if (!lib || !in.Time(kLibraryTime, &ls) || !(ls == StampOf(lib->GetFullPath()))) return false;
      if (!in.Tag(kLibraryCellCount) || !in.Count(&k, 1) || !records(k)) return false;
    }
    if (!in.Tag(kEnd)) return false;
    // A plain cell without a record (added to a project file since) would keep no links.
    auto all_read = [&](CProject* p) {
      for (CCell* c : p->Cells())
        if (c->IsPlainCell() && !seen.count(c)) return false;
      return true;
    };
    if (!all_read(open_)) return false;
    for (CProject* lib : open_->Libraries())
      if (!all_read(lib)) return false;
    return true;
  };
  if (!body()) {
    ClearLinks();
    open_->RemoveCells(made);
    for (CCell* c : made) delete c;
    return false;
  }
  open_->SetTopCells(read);
  return true;
}

int CHierarchyCache::ReadCellFrom(CCell* giving_up, CCell* sought) {
  if (!sought || !project_) return 3;
  CProject* open = open_ ? open_ : project_;
  std::vector<CCell*> made;
  // Linking the children of `sought`; 2 when one of them contains the cell giving up the name.
  auto check_cycle = [&]() -> int {
    for (CCell* child : sought->Children())
      if (child && giving_up && child->IsPlainCell() && (child == giving_up || child->References(giving_up))) {
        sought->DetachFromChildren();
        return 2;
      }
    return 1;
  };
  std::string file, bytes;
  int found = 0;  // 1 read, -1 stale or unreadable
  if (platform::ReadWholeFile(PathOf(*project_), &file) && CheckedBody(file, &bytes)) {
    CReader in(bytes);
    Stamp ignored;
    int32_t n;
    found = in.Tag(kBegin) && in.Time(kProjectTime, &ignored) && in.Tag(kCellCount) && in.Count(&n, 1) ? 0 : -1;
    for (int32_t i = 0; found == 0 && i < n; ++i) {
      uint8_t t;
      std::string name;
      if (!in.Byte(&t)) found = -1;
      if (found || t == kNotPlain) continue;
      if (t != kName || !in.Name(&name)) {
        found = -1;
        continue;
      }
      Stamp s;
      int32_t size, reserved, box[4], children;
      int32_t release;
      bool ok = in.Time(kCellTime, &s) && in.Tag(kRelease) && in.I32(&release) && in.Tag(kSize) && in.I32(&size) &&
                in.Tag(kReserved) && in.I32(&reserved) && in.Tag(kBox);
      for (int32_t& v : box) ok = ok && in.I32(&v);
      ok = ok && in.Tag(kChildCount) && in.Count(&children, 4);
      if (!ok) {
        found = -1;
        continue;
      }
      const bool mine = name == sought->GetName();
      std::vector<std::string> names;
      for (int32_t c = 0; ok && c < children; ++c) {
        std::string child;
        ok = in.Name(&child);
        if (mine) names.push_back(child);
      }
      if (!ok) {
        found = -1;
        continue;
      }
      if (!mine) continue;
      // A record older than the cell's file is no record of it.
      if (!(s == StampOf(sought->GetFilePath())) || box[0] > box[2] || box[1] > box[3]) {
        found = -1;
        continue;
      }
      sought->SetBox({box[0], box[1], box[2], box[3]});
      for (const std::string& child_name : names)
        if (CCell* child = child_name.empty() ? nullptr : ChildNamed(open, child_name, &made)) Link(sought, child);
      found = 1;
    }
  } else {
    found = -1;
  }
  if (found == 1) return check_cycle();
  // The library's cache is usually missing (it exists only after the library was last closed as the
  // open project): the cell's own file tells the same.
  CCellScanReader scan(sought->GetFilePath(), sought, open);
  if (!scan.Open()) return found == 0 ? 0 : 3;
  const int ok = scan.Read();
  scan.Close();
  if (!ok) {
    sought->DetachFromChildren();
    return 3;
  }
  return check_cycle();
}
