/*
 * Walks cell files record by record to learn something about a cell, or to copy the file with
 * names replaced, without building its objects. Each walk hands the codec a small sink that
 * receives the header, layer and element records; a sink that returns false makes the walk fail,
 * and Finished can end it early. The hierarchy scan needs Open before Read, while the box and
 * layer-use scans do everything in Run. The rewriters go through Open and Run, then either Finish
 * or Prepare followed by Commit.
 */
#include "editor/database/cell_side_readers.h"

#include <algorithm>
#include <limits>
#include <unordered_set>

#include "editor/database/cell.h"
#include "editor/database/instance.h"
#include "editor/database/project.h"
#include "editor/database/transform.h"
#include "formats/cell_file_codec.h"
#include "platform/base/text.h"

namespace cf = formats::cell_file;

namespace {

Rect ToRect(const cf::Box& b) { return {b.left, b.bottom, b.right, b.top}; }

void Join(Rect* u, const Rect& r) {
  *u = {std::min(u->left, r.left), std::min(u->bottom, r.bottom), std::max(u->right, r.right),
        std::max(u->top, r.top)};
}

bool IsPlaced(const cf::Element& e) {
  return e.kind == cf::ElementKind::kInstance || e.kind == cf::ElementKind::kArray;
}

}  // namespace

// The size estimate is set only after the file opens, so a failed open leaves the cell's former
// estimate alone.
bool CCellFileWalk::OpenSource(CCell* estimate_for) {
  error_.clear();
  if (!file_.Open(path_, &error_)) return false;
  if (estimate_for) estimate_for->SetFileSize(int64_t(file_.Size() + file_.Size() / 2));
  return true;
}

// ---- hierarchy scan ----

CCellScanReader::CCellScanReader(const std::string& path, CCell* cell, CProject* project)
    : CCellFileWalk(path), cell_(cell), project_(project) {}

// A null cell is refused here. Read needs no such test, because the file is then never open.
int CCellScanReader::Open() { return cell_ && OpenSource(cell_) ? 1 : 0; }

namespace {

// Links the scanned cell to the cells it places. The set of children starts with the links the
// cell already has, so scanning again does not link a child twice.
class CScanSink : public cf::CReadSink {
 public:
  CScanSink(CCell* cell, CProject* project) : cell_(cell), project_(project) {
    for (CCell* c : cell->Children())
      if (c) children_.insert(c);
  }
  std::string error;

  bool OnHeader(const cf::Header& h) override {
    version_ = h.version;
    cell_->SetFileRelease(h.version);
    Rect box = ToRect(h.box);
    // An emptied cell saved by older writers stores the empty-box pattern: it is an empty cell. Any
    // other inverted header box is a fault.
    if (h.box_empty_pattern)
      box = {0, 0, 0, 0};
    else if (h.box_inverted)
      return Fail("the header's box is not in order");
    // A loaded cell keeps the box it has in memory, though its file release is still updated
    // above.
    if (!cell_->HasFlags(kCellLoaded)) cell_->SetBox(box);
    return true;
  }
  bool OnLayer(std::string_view) override {
    // Instances come first from release 3000 on: the rest holds no placed cell.
    if (version_ >= 3000) done_ = true;
    return true;
  }
  bool OnElement(cf::Element& e) override {
    // Only the first use of a name goes on, so a cell placed a thousand times costs one lookup.
    if (!IsPlaced(e) || !names_.insert(e.cell_name).second) return true;
    CCell* child = project_->FindCell(e.cell_name, kFindPlain);
    if (!child) child = project_->FindCell(e.cell_name, kFindPlaceholder);
    if (!child) {
      CProject* open = CurrentProject() ? CurrentProject() : project_;
      child = new CCell();
      child->SetName(e.cell_name);
      child->SetFlags(kCellPlaceholder);
      // Until AddCell succeeds the placeholder belongs to this function, which must delete it on
      // failure.
      if (!open->AddCell(child)) {
        delete child;
        return Fail("no memory for a placeholder");
      }
    }
    // A name new to this scan may still lead to a child that was linked before it. Links are made
    // in both directions, so the two lists must change together.
    if (!children_.insert(child).second) return true;
    cell_->Children().Add(child);
    child->Parents().Add(cell_);
    return true;
  }
  bool Finished() const override { return done_; }

 private:
  bool Fail(const char* what) {
    if (error.empty()) error = what;
    return false;
  }
  CCell* cell_;
  CProject* project_;
  int32_t version_ = 5000;
  bool done_ = false;
  std::unordered_set<std::string> names_;
  std::unordered_set<CCell*> children_;
};

}  // namespace

// Leaves the file open; the caller ends with Close.
int CCellScanReader::Read() {
  if (!file_.IsOpen() || !project_) return 0;
  formats::CFileByteSource source(&file_);
  CScanSink sink(cell_, project_);
  cf::ReadResult r = cf::ReadCellFile(&source, cf::ReadOptions::Editor(), &sink);
  bytes_read_ = r.bytes_read;
  if (!r.ok) {
    // The sink's own message goes first, since it names the reason for which the sink stopped the
    // walk.
    error_ = sink.error.empty() ? r.error : sink.error;
    error_offset_ = r.offset;
    return 0;
  }
  return 1;
}

// ---- box scan ----

CCellBufferReader::CCellBufferReader(const std::string& path, CCell* cell, CProject* project)
    : CCellFileWalk(path), cell_(cell), project_(project) {}

namespace {

class CBoxSink : public cf::CReadSink {
 public:
  explicit CBoxSink(CProject* project) : project_(project) {}
  // Stays at this value when the file holds no elements.
  Rect box = kEmptyBox;
  std::string error;

  bool OnHeader(const cf::Header&) override { return true; }
  bool OnLayer(std::string_view) override { return true; }
  bool OnElement(cf::Element& e) override {
    // Tested before joining, because a union taken edge by edge would hide a box whose edges are
    // out of order.
    if (e.box_inverted) {
      error = "an object's box is not in order";
      return false;
    }
    Rect r = ToRect(e.box);
    if (IsPlaced(e)) {
      // A placed cell that is missing keeps the instance's stored box, as the loader does.
      if (CCell* placed = project_->FindCell(e.cell_name, kFindPlain)) {
        // One scratch instance serves every record, so all four array values are set for single
        // instances too. Otherwise a single instance after a 3 by 4 array would keep that array's
        // counts.
        inst_.SetColumns(e.kind == cf::ElementKind::kArray ? e.columns : 1);
        inst_.SetRows(e.kind == cf::ElementKind::kArray ? e.rows : 1);
        inst_.SetColumnSpacing(e.kind == cf::ElementKind::kArray ? e.column_spacing : 0);
        inst_.SetRowSpacing(e.kind == cf::ElementKind::kArray ? e.row_spacing : 0);
        CTransform t;
        t.Set(e.transform.angle, e.transform.magnification, e.transform.reflection ? -1 : 1, e.transform.x,
              e.transform.y);
        // The array is extended in the placed cell's own coordinates first, and the transform then
        // maps the whole extent.
        r = t.MapRect(inst_.ArrayExtent(placed->GetBox()));
      }
    }
    Join(&box, r);
    return true;
  }

 private:
  CProject* project_;
  CInstance inst_;
};

}  // namespace

// The file is closed before the result is examined, so it is closed on failure too. The caller's
// box is written only on success.
int CCellBufferReader::Run(Rect* box) {
  if (!project_ || !OpenSource(cell_)) return 0;
  formats::CFileByteSource source(&file_);
  CBoxSink sink(project_);
  cf::ReadResult r = cf::ReadCellFile(&source, cf::ReadOptions::Editor(), &sink);
  bytes_read_ = r.bytes_read;
  file_.Close();
  if (!r.ok) {
    error_ = sink.error.empty() ? r.error : sink.error;
    error_offset_ = r.offset;
    return 0;
  }
  if (box) *box = sink.box;
  return 1;
}

// ---- layer-use scan ----

namespace {

// Remembers the answer for the current layer record and applies it to the elements that follow,
// until the next layer record. A wanted layer without objects is therefore not in use, and
// elements before the first layer record do not count.
class CLayerUseSink : public cf::CReadSink {
 public:
  explicit CLayerUseSink(const std::function<bool(std::string_view)>& wanted) : wanted_(wanted) {}
  bool used = false;

  bool OnHeader(const cf::Header&) override { return true; }
  bool OnLayer(std::string_view name) override {
    on_wanted_ = wanted_(name);
    return true;
  }
  bool OnElement(cf::Element& e) override {
    if (on_wanted_ && !IsPlaced(e)) used = true;
    return true;
  }
  bool Finished() const override { return used; }

 private:
  // Only a reference: the function belongs to the reader, which outlives the sink.
  const std::function<bool(std::string_view)>& wanted_;
  bool on_wanted_ = false;
};

}  // namespace

int CLayerUseScanReader::Run() {
  if (!wanted_ || !OpenSource(nullptr)) return -1;
  formats::CFileByteSource source(&file_);
  CLayerUseSink sink(wanted_);
  cf::ReadResult r = cf::ReadCellFile(&source, cf::ReadOptions::Editor(), &sink);
  bytes_read_ = r.bytes_read;
  file_.Close();
  if (!r.ok) {
    error_ = r.error;
    error_offset_ = r.offset;
    return -1;
  }
  return sink.used ? 1 : 0;
}

// ---- rewriters ----

CCellNameEditRewriter::CCellNameEditRewriter(const std::string& path, uint16_t tag, std::string old_name,
                                             std::string new_name, size_t limit)
    : CCellFileWalk(path), tag_(tag), old_name_(std::move(old_name)), new_name_(std::move(new_name)), limit_(limit) {}

// A rewriter destroyed before its copy is put in place drops that copy.
CCellNameEditRewriter::~CCellNameEditRewriter() { copy_.Abandon(); }

// The two rewriters differ only in the record tag they match and the name limit they pass on.
CLayerNameRewriter::CLayerNameRewriter(const std::string& path, const std::string& old_name,
                                       const std::string& new_name)
    : CCellNameEditRewriter(path, cf::kTagLayer, old_name, new_name, kMaxLayerNameLength) {}

CCellNameRewriter::CCellNameRewriter(const std::string& path, const std::string& old_name,
                                     const std::string& new_name)
    : CCellNameEditRewriter(path, cf::kTagCellName, old_name, new_name, kMaxCellNameLength) {}

// The length is counted in bytes, so a name with multi-byte characters reaches the limit sooner. A
// name containing a zero byte is refused as well.
int CCellNameEditRewriter::Open(bool sync) {
  if (new_name_.empty() || new_name_.size() > limit_ || new_name_.find('\0') != std::string::npos) {
    error_ = platform::StrFormat("the new name must have 1 to %zu characters", limit_);
    return 0;
  }
  if (!OpenSource(nullptr)) return 0;
  platform::AtomicWriteOptions options;
  options.sync = sync;
  if (!copy_.Open(path_, options)) {
    error_ = copy_.Error();
    // With the source closed again, a later Run refuses to start.
    file_.Close();
    return 0;
  }
  return 1;
}

namespace {

// The copy needs a sink for reading but takes nothing from this one; the changes come from
// CNameEdit.
class CAcceptAll : public cf::CReadSink {
 public:
  bool OnHeader(const cf::Header&) override { return true; }
  bool OnLayer(std::string_view) override { return true; }
  bool OnElement(cf::Element&) override { return true; }
};

// Matches the tag and the whole name exactly: renaming METAL leaves METAL2 alone. The replaced
// member is a flag, not a count.
class CNameEdit : public cf::CCopyEdit {
 public:
  CNameEdit(uint16_t tag, const std::string& from, const std::string& to) : tag_(tag), from_(from), to_(to) {}
  int replaced = 0;
  bool Replace(uint16_t tag, std::string_view name, std::string* replacement) override {
    if (tag != tag_ || name != from_) return false;
    *replacement = to_;
    replaced = 1;
    return true;
  }

 private:
  uint16_t tag_;
  const std::string& from_;
  const std::string& to_;
};

}  // namespace

// Leaves both files open, so Finish or Prepare must follow, also after a failure.
int CCellNameEditRewriter::Run() {
  if (!file_.IsOpen() || !copy_.IsOpen()) return 0;
  formats::CFileByteSource source(&file_);
  formats::CAtomicFileSink out(&copy_);
  CAcceptAll sink;
  CNameEdit edit(tag_, old_name_, new_name_);
  cf::ReadResult r = cf::CopyCellFile(&source, cf::ReadOptions::Editor(), &sink, &out, &edit);
  bytes_read_ = r.bytes_read;
  replaced_ = edit.replaced;
  if (!r.ok) {
    error_ = r.error;
    error_offset_ = r.offset;
    return 0;
  }
  // Whatever follows the end record is copied too, so the copy is the file with the names changed.
  char rest[4096];
  for (size_t n; (n = file_.Read(rest, sizeof rest)) > 0;)
    if (!copy_.Write(rest, n)) {
      error_ = copy_.Error();
      return 0;
    }
  // The loop above ends on a read of zero bytes, which can mean the end of the file or a read
  // error; this tells them apart.
  return file_.Failed() ? 0 : 1;
}

// The source is closed before the copy replaces it, since some platforms refuse to replace an open
// file.
int CCellNameEditRewriter::Finish(int run_result) {
  file_.Close();
  if (!run_result || !replaced_) {
    copy_.Abandon();
    return run_result;
  }
  if (!copy_.Commit()) {
    error_ = copy_.Error();
    return 0;
  }
  return 1;
}

// A run that succeeded but replaced nothing gives 0 here and 1 from Finish. Replaced tells that
// case from a failed run.
int CCellNameEditRewriter::Prepare(int run_result) {
  file_.Close();
  if (!run_result || !replaced_) {
    copy_.Abandon();
    return 0;
  }
  if (!copy_.Prepare()) {
    error_ = copy_.Error();
    return 0;
  }
  return 1;
}

// Does nothing unless Prepare has finished a copy.
int CCellNameEditRewriter::Commit() {
  if (!copy_.IsPrepared()) return 0;
  if (!copy_.Commit()) {
    error_ = copy_.Error();
    return 0;
  }
  return 1;
}
