// The clipboard commands. The block is the editor's own format: a header ("VEDUVAVUDA", the format
// version, the source project's path and the serial of the copy), then the object count and the objects
// by class name, the first a label naming the source cell. The block may come from another running
// editor, so the reader checks every field against what remains and pastes nothing from a damaged block.
//
// A paste is journaled as one "PasteClipboard" line only when a replay of the journal recreates the same
// block first: the block carries the serial this cell copied last, and the journal holds that copy.
// Otherwise every pasted object is journaled by the command line that creates it.

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <utility>

#include "editor/database/archive.h"
#include "editor/database/cell.h"
#include "editor/database/circle.h"
#include "editor/database/instance.h"
#include "editor/database/label.h"
#include "editor/database/obj.h"
#include "editor/database/project.h"
#include "editor/document/cell_doc.h"
#include "editor/document/fresh_groups.h"
#include "geometry/geo_text.h"
#include "platform/base/file_io.h"
#include "platform/base/files.h"
#include "platform/base/log.h"
#include "platform/base/paths.h"
#include "platform/base/prompts.h"
#include "platform/base/random.h"
#include "platform/base/text.h"

namespace {

constexpr char kMagic[] = "VEDUVAVUDA";
constexpr size_t kMagicSize = 10;
constexpr uint8_t kBlockVersion = 1;
// The least bytes one object takes: its class name's length and one character.
constexpr size_t kLeastObjectBytes = 5;
constexpr int64_t kPlaneLimit = 1000000000;

// The serial of the last copy made in each cell.
std::unordered_map<const CCell*, uint64_t>& LastCopies() {
  static std::unordered_map<const CCell*, uint64_t> copies;
  return copies;
}

void FreeAll(CObjArray* list) {
  for (CObj* o : *list) delete o;
  list->RemoveAll();
}

// True when the journal of the cell holds a "copyclipboard" line (trailing blanks ignored).
bool JournalHoldsCopy(const CCell& cell) {
  const std::string path = platform::JoinPath(cell.GetFolderPath(), "Journaling.pro");
  std::string text;
  if (!platform::ReadWholeFile(path, &text)) return false;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\t' || line.back() == ' ')) line.pop_back();
    if (platform::EqualsNoCase(line, "copyclipboard")) return true;
    start = end + 1;
  }
  return false;
}

const CDocLayerPane* LayerPane() {
  CDocFrame* frame = DocFrame();
  return frame ? frame->GetLayerPane() : nullptr;
}

}  // namespace

std::string WriteClipboardBlock(const std::string& project_path, uint64_t serial, const std::string& cell_name,
                                const CObjArray& objects) {
  CArchive ar;
  ar.WriteBytes(kMagic, kMagicSize);
  ar.WriteU8(kBlockVersion);
  ar.WriteString(project_path);
  ar.WriteI32(int32_t(uint32_t(serial & 0xFFFFFFFFu)));
  ar.WriteI32(int32_t(uint32_t(serial >> 32)));
  ar.WriteI32(objects.GetSize() + 1);
  CText label;
  label.SetKind(kKindText);
  label.SetText(cell_name.c_str());
  WriteObject(ar, &label);
  for (const CObj* o : objects) WriteObject(ar, o);
  return ar.TakeBytes();
}

bool ReadClipboardBlock(const std::string& bytes, CClipboardBlock* out) {
  if (!out) return false;
  CArchive ar(bytes);
  char magic[kMagicSize];
  if (!ar.ReadBytes(magic, kMagicSize) || std::string(magic, kMagicSize) != kMagic) return false;
  if (ar.ReadU8() != kBlockVersion || ar.Failed()) return false;
  if (!ar.ReadString(&out->project_path)) return false;
  const uint32_t low = uint32_t(ar.ReadI32()), high = uint32_t(ar.ReadI32());
  out->serial = uint64_t(high) << 32 | low;
  const int32_t count = ar.ReadI32();
  if (ar.Failed() || count < 1 || size_t(count) > ar.Remaining() / kLeastObjectBytes) return false;
  CObjArray objects;
  objects.SetGrowBy(count);
  for (int32_t i = 0; i < count; ++i) {
    bool ok = false;
    CObj* o = ReadObject(ar, &ok);
    if (!o || !ok || ar.Failed()) {
      delete o;
      FreeAll(&objects);
      return false;
    }
    objects.Add(o);
  }
  auto* label = dynamic_cast<CText*>(objects.GetAt(0));
  if (!label || ar.Remaining() != 0) {
    FreeAll(&objects);
    return false;
  }
  out->cell_name = label->GetText() ? label->GetText() : "";
  delete label;
  for (int i = 1; i < objects.GetSize(); ++i) out->objects.Add(objects.GetAt(i));
  return true;
}

int CCellDoc::CopyClipboard() {
  CCell* cell = edit_;
  if (!cell) return 0;
  platform::WaitCursor wait;
  if (cell->HasFlags(kCellSwapped) && !cell->Load()) return 0;
  CObjArray selected;
  std::as_const(*cell).Selection().CopyTo(&selected);
  if (selected.GetSize() == 0) return 0;
  CDocFrame* frame = DocFrame();
  CProject* project = DocProject();
  const uint64_t serial = platform::RandomSerial64();
  const std::string block =
      WriteClipboardBlock(project ? project->GetFullPath() : std::string(), serial, cell->GetName(), selected);
  if (frame) frame->SetClipboardData(block);
  LastCopies()[cell] = serial;
  latest_command = "CopyClipboard";
  return 1;
}

int CCellDoc::CutClipboard() {
  // An empty selection copies nothing, so the clipboard keeps what it held.
  if (!CopyClipboard()) return 0;
  if (!Delete()) return 0;
  latest_command = "Cut";
  return 1;
}

namespace {

// Reads the frame's block: 0 no data, -1 damaged (after its message), 1 read. The objects on layers the
// technology lacks are dropped.
int ReadPasteBlock(CClipboardBlock* block) {
  CDocFrame* frame = DocFrame();
  std::optional<std::string> bytes = frame ? frame->GetClipboardData() : std::nullopt;
  if (!bytes) return 0;
  if (!ReadClipboardBlock(*bytes, block)) {
    platform::LogText(platform::kLogError, "ERROR>  The clipboard data cannot be read.\r\n");
    return -1;
  }
  const CDocLayerPane* pane = LayerPane();
  CObjArray kept;
  kept.SetGrowBy(std::max(16, block->objects.GetSize()));
  for (CObj* o : block->objects) {
    if (o->GetKind() != kKindInstance && (!pane || !pane->GetLayerDef(o->GetLayer()))) {
      delete o;
      continue;
    }
    o->SetId(-1);
    kept.Add(o);
  }
  block->objects.RemoveAll();
  for (CObj* o : kept) block->objects.Add(o);
  return 1;
}

}  // namespace

int CCellDoc::JournalDecision(const CClipboardBlock& block) const {
  if (!edit_) return 0;
  auto it = LastCopies().find(edit_);
  if (it == LastCopies().end() || it->second != block.serial) return 0;
  if (!platform::EqualsNoCase(block.cell_name, edit_->GetName())) return 0;
  return JournalHoldsCopy(*edit_) ? 1 : 0;
}

void CCellDoc::JournalCreation(const CObj* object) {
  std::vector<CCommandLine> lines;
  if (!BuildCreationCommands(object, kCreationJournal, &lines)) return;
  for (const CCommandLine& l : lines) RecordCommand(l.word, l.args);
}

int CCellDoc::PasteClipboard(int* as_command, const Point* at) {
  if (as_command) *as_command = 0;
  CCell* cell = edit_;
  if (!view_ || !cell) return 0;
  if (cell->HasFlags(kCellSwapped) && !cell->Load()) return 0;
  if (!cell->GetUndoChain()) return 0;
  CClipboardBlock block;
  const int read = ReadPasteBlock(&block);
  if (read <= 0) return 0;
  platform::WaitCursor wait;
  auto previous = std::make_unique<CObjArray>();
  std::as_const(*cell).Selection().CopyTo(previous.get());
  const int flag = JournalDecision(block);
  Rect extent{0, 0, 0, 0};
  if (!SelectionBoundingBox(block.objects, &extent)) {
    FreeAll(&block.objects);
    return 0;
  }
  const Point centre{int32_t((int64_t(extent.left) + extent.right) / 2),
                     int32_t((int64_t(extent.bottom) + extent.top) / 2)};
  Point target;
  if (at) {
    const Point mapped = view_->TopToEdit().Map(*at);
    target = Point{view_->SnapX(mapped.x), view_->SnapY(mapped.y)};
  } else {
    // The objects go over to the paste tool, which places them with the mouse (or frees them when it
    // ends unplaced); the journal flag travels as the record's variant.
    CToolInstall record;
    record.mode = kToolPaste;
    record.variant = flag;
    record.objects.reserve(size_t(block.objects.GetSize()));
    for (CObj* o : block.objects) record.objects.push_back(o);
    block.objects.RemoveAll();
    if (!view_->InstallTool(record)) {
      // The record frees what no tool took: nothing floats, the selection stays.
      platform::LogText(platform::kLogError, "ERROR>  PasteClipboard Fail\r\n");
      return 0;
    }
    latest_command = "PasteClipboard";
    return 1;
  }
  auto floating = std::make_unique<CObjArray>();
  floating->SetGrowBy(std::max(16, block.objects.GetSize()));
  for (CObj* o : block.objects) floating->Add(o);
  block.objects.RemoveAll();
  const int ok = PasteAtOffset(target.x - centre.x, target.y - centre.y, flag, floating.release(), previous.release());
  if (!ok) return 0;
  if (as_command) *as_command = flag;
  latest_command = "PasteClipboard";
  return 1;
}

int CCellDoc::PasteAtOffset(int32_t dx, int32_t dy, int as_command, CObjArray* floating_list,
                            CObjArray* previous_list) {
  std::unique_ptr<CObjArray> floating(floating_list), previous(previous_list);
  auto drop = [&] {
    if (floating) FreeAll(floating.get());
    return 0;
  };
  CCell* cell = edit_;
  CProject* project = DocProject();
  if (!view_ || !cell || !project || !floating) return drop();
  if (cell->HasFlags(kCellSwapped) && !cell->Load()) return drop();
  if (!cell->GetUndoChain()) return drop();
  platform::WaitCursor wait;
  // Refusals come before any change: a cycle in the hierarchy, and a place off the plane.
  for (CObj* o : *floating) {
    auto* inst = dynamic_cast<CInstance*>(o);
    if (!inst) continue;
    CCell* placed = project->FindCell(inst->GetCellName(), kFindPlain);
    if (placed && (placed == cell || placed->References(cell))) {
      platform::LogMessage(platform::kLogError,
                           "The cell '%s' cannot be pasted with this cell because of the hierarchical problem.\r\n",
                           inst->GetCellName().c_str());
      return drop();
    }
  }
  Rect box{0, 0, 0, 0};
  if (!SelectionBoundingBox(*floating, &box)) return drop();
  if (box.left + int64_t(dx) < -kPlaneLimit || box.right + int64_t(dx) > kPlaneLimit ||
      box.bottom + int64_t(dy) < -kPlaneLimit || box.top + int64_t(dy) > kPlaneLimit) {
    platform::LogText(platform::kLogError, "ERROR>\tCell boundary limitation exceed detected.\r\n");
    return drop();
  }
  const Rect box_before = cell->GetBox();
  // What was selected before gives way to the pasted objects.
  if (previous && previous->GetSize() > 0) DeselectAllObjects(0);
  const bool framed = as_command == 0 && floating->GetSize() > 1;
  if (framed) RecordCommand("StartNewUndo", {});
  cell->UndoBeginStepWithView(EditViewRect(), 1, floating->GetSize() + 1);
  if (previous) cell->UndoRecordObjects(UNDO_DESELECTED, previous.get());
  CFreshGroups groups(cell);
  Rect area{0, 0, 0, 0};
  bool any = false;
  bool missing_cell = false;
  CObjArray pasted;
  pasted.SetGrowBy(std::max(16, floating->GetSize()));
  for (CObj* o : *floating) {
    if (!o) continue;
    o->Move(dx, dy);
    o->SetId(-1);
    o->SetSelected(1);
    groups.Regroup(o);
    if (auto* inst = dynamic_cast<CInstance*>(o))
      if (!project->FindCell(inst->GetCellName(), kFindPlain)) missing_cell = true;
    if (!AddMadeObject(cell, o, true)) continue;
    if (!any)
      area = o->GetBox();
    else
      RectExpand(area, o->GetBox());
    any = true;
    InvalidateCircleCentre(o, &area, 0);
    pasted.Add(o);
    if (as_command == 0) JournalCreation(o);
  }
  floating->RemoveAll();
  groups.RecordCounts();
  // Each creation line leaves only its own object selected; the replay selects them all again, in order.
  if (as_command == 0 && pasted.GetSize() > 1) {
    RecordCommand("DeselectAll", {});
    for (const CObj* o : pasted) RecordCommand("SelectId", {std::to_string(o->GetId())});
  }
  if (framed) RecordCommand("StopNewUndo", {});
  if (any) {
    RedrawSelectionChange(pasted, 0);
    InvalidateWorldRect(view_->EditToTop().MapRect(area));
    QueueRtDrcArea(area);
  }
  SetModifiedMark(1);
  view_->SetNeedsRedraw(true);
  // A cell the project lacks gets its placeholder, as a read cell file would.
  if (missing_cell)
    project->RelinkChildren(cell);
  else
    project->LinkInstances(cell, pasted);
  if (!(cell->GetBox() == box_before)) {
    cell->RefreshDependents();
    if (view_->IsEditingInPlace()) InvalidateWorldRect(view_->EditToTop().MapRect(cell->GetBox()));
  }
  cell->RedrawDependents();
  if (cell != top_) cell->SetChangedMark(1);
  return 1;
}

int CCellDoc::PasteCoordClipboard(int* as_command) {
  if (as_command) *as_command = 0;
  CCell* cell = edit_;
  if (!view_ || !cell) return 0;
  if (cell->HasFlags(kCellSwapped) && !cell->Load()) return 0;
  CClipboardBlock block;
  if (ReadPasteBlock(&block) <= 0) return 0;
  const int flag = JournalDecision(block);
  auto previous = std::make_unique<CObjArray>();
  std::as_const(*cell).Selection().CopyTo(previous.get());
  // Instances that would make the cell contain itself are dropped; the rest goes in.
  CProject* project = DocProject();
  auto floating = std::make_unique<CObjArray>();
  for (CObj* o : block.objects) {
    auto* inst = dynamic_cast<CInstance*>(o);
    CCell* placed = inst && project ? project->FindCell(inst->GetCellName(), kFindPlain) : nullptr;
    if (placed && (placed == cell || placed->References(cell))) {
      platform::LogMessage(platform::kLogError,
                           "The cell '%s' cannot be pasted with this cell because of the hierarchical problem.\r\n",
                           inst->GetCellName().c_str());
      delete o;
      continue;
    }
    floating->Add(o);
  }
  block.objects.RemoveAll();
  if (floating->GetSize() == 0) return 0;
  if (!PasteAtOffset(0, 0, flag, floating.release(), previous.release())) return 0;
  if (as_command) *as_command = flag;
  latest_command = "PasteCoordClipboard";
  return 1;
}

int CCellDoc::CopyTo(int32_t dx, int32_t dy, int as_command) {
  CCell* cell = edit_;
  if (!view_ || !cell) return 0;
  if (cell->HasFlags(kCellSwapped) && !cell->Load()) return 0;
  CObjArray selected;
  std::as_const(*cell).Selection().CopyTo(&selected);
  if (selected.GetSize() == 0) return 0;
  Rect box{0, 0, 0, 0};
  SelectionBoundingBox(selected, &box);
  if (box.left + int64_t(dx) < -kPlaneLimit || box.right + int64_t(dx) > kPlaneLimit ||
      box.bottom + int64_t(dy) < -kPlaneLimit || box.top + int64_t(dy) > kPlaneLimit) {
    platform::LogText(platform::kLogError, "ERROR>\tCell boundary limitation exceed detected.\r\n");
    return 0;
  }
  platform::WaitCursor wait;
  const Rect box_before = cell->GetBox();
  for (CObj* o : selected) {
    o->SetSelected(0);
    cell->DetachObject(o->GetId());
  }
  cell->UndoBeginStepWithView(EditViewRect(), 1, selected.GetSize());
  CFreshGroups groups(cell);
  for (CObj* o : selected) {
    o->Move(dx, dy);
    groups.Regroup(o);
    o->SetSelected(1);
    cell->AttachObject(o->GetId(), o);
    if (o->GetGroup() > 0) cell->GroupTable().AddToGroup(o->GetId(), o->GetGroup());
    cell->UndoRecord(UNDO_ADDED, o->GetId(), nullptr, 0, 0);
    QueueRtDrcObject(o->GetId());
    if (as_command == 0) JournalCreation(o);
  }
  groups.RecordCounts();
  if (as_command == 0 && selected.GetSize() > 1) RecordCommand("StopNewUndo", {});
  Rect moved = box;
  moved.left += dx;
  moved.right += dx;
  moved.bottom += dy;
  moved.top += dy;
  cell->UpdateBox(&moved, nullptr);
  RedrawSelectionChange(selected, 0);
  if (as_command) RecordCommand("CopyTo", {FormatMicrons(dx * 0.001) + "," + FormatMicrons(dy * 0.001)});
  SetModifiedMark(1);
  view_->SetNeedsRedraw(true);
  if (CDocFrame* frame = DocFrame()) frame->QueueRtDrcMove(this, box, moved);
  if (!(cell->GetBox() == box_before)) cell->RefreshDependents();
  cell->RedrawDependents();
  if (cell != top_) cell->SetChangedMark(1);
  return 1;
}
