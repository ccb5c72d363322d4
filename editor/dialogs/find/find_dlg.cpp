/*
 * Searches the document's edit cell for labels, instances, nets or devices by name, selects or
 * marks the hits and moves the view to them. Labels and instances are found by walking the cell's
 * object slots and selected through interpreter lines; nets and devices come from a list read for
 * the cell's folder and are drawn through CFindMarkSource. Both ways share position_, the current
 * slot or list index, where -1 makes the next search start afresh. CreateModeless has to run
 * before a search, since it sets the view that Alive tests.
 */
#include "editor/dialogs/find/find_dlg.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <optional>

#include "editor/commands/command.h"
#include "editor/commands/command_dialogs.h"
#include "editor/commands/command_host.h"
#include "editor/commands/command_interpreter.h"
#include "editor/commands/undo_bracket.h"
#include "editor/database/cell.h"
#include "editor/database/label.h"
#include "editor/dialogs/document_dialog.h"
#include "editor/document/cell_doc.h"
#include "editor/frame/app/main_frame.h"
#include "editor/frame/drawing/view_marks.h"
#include "editor/frame/view/cell_view.h"
#include "editor/verification/nets/shape_file_reader.h"
#include "platform/base/install.h"
#include "platform/base/log.h"
#include "platform/base/log_filter.h"
#include "platform/base/profile.h"
#include "platform/base/prompts.h"
#include "platform/base/text.h"
#include "platform/ui/dialog_position.h"

namespace {

constexpr char kSection[] = "FindCell";

// The singular and plural of each kind as the messages name them.
constexpr const char* kNames[4] = {"label", "instance", "net", "device"};

platform::CProfile EditorProfile() {
  return platform::CProfile(platform::ProfileRoot::kCurrentUser, platform::kEditorProfileKey);
}

using FindDialogs = CDocumentDialogs<CFindDlg>;

// Null stands for the default, a ShapeFileReader made for the one read in ReadFoundList.
CShapeFileSource*& ShapeSource() {
  static CShapeFileSource* source = nullptr;
  return source;
}

// Y grows upwards here, so a bottom above the top is empty. A box with equal sides, such as a
// single point, is not.
bool IsEmptyBox(const Rect& r) { return r.left > r.right || r.bottom > r.top; }

// Answers 0 without a host or interpreter, so callers need no check of their own.
int Run(const std::string& word, const std::vector<std::string>& args) {
  CCommandHost* host = CommandHost();
  CCommandInterpreter* interpreter = host ? host->GetInterpreter() : nullptr;
  if (!interpreter) return 0;
  CCommand command;
  command.SetName(word);
  for (const std::string& a : args) command.AddArg(a);
  return interpreter->Execute(command);
}

// A find's selection lines: one undo step and one journal bracket, and the selection count reported
// once when it ends instead of after every line.
class CFindSelection {
 public:
  explicit CFindSelection(CCellDoc* doc, int expected)
      : doc_(doc), bracket_(doc, expected), quiet_([](int level, std::string_view text) {
          // Holds back only normal-level lines that begin with the seven characters "Select>";
          // other messages still reach the log.
          return level == platform::kLogNormal && text.substr(0, 7) == "Select>";
        }) {}
  ~CFindSelection() {
    // The filter has to end first, or it would still be in force for the one count that is meant
    // to show. The undo bracket closes after this body, when the members are destroyed.
    quiet_.reset();
    doc_->ReportSelectionCount();
  }
  CFindSelection(const CFindSelection&) = delete;
  CFindSelection& operator=(const CFindSelection&) = delete;

 private:
  CCellDoc* doc_;
  CUndoBracket bracket_;
  std::optional<platform::ScopedLogFilter> quiet_;
};

}  // namespace

CFindDlg* CFindDlg::ForDocument(CCellDoc* doc) {
  return FindDialogs::For(doc, [](CCellDoc* d, QWidget* parent) { return new CFindDlg(d, parent); });
}

CFindDlg* CFindDlg::Existing(const CCellDoc* doc) { return FindDialogs::Find(doc); }

// Answers the source that was set before, so a caller can put it back; null returns to reading the
// files.
CShapeFileSource* CFindDlg::SetShapeSource(CShapeFileSource* source) {
  CShapeFileSource* before = ShapeSource();
  ShapeSource() = source;
  return before;
}

CFindDlg::CFindDlg(CCellDoc* doc, QWidget* parent) : CDialog(parent, "Find"), doc_(doc) {}

CFindDlg::~CFindDlg() { FindDialogs::Forget(doc_, this); }

// The document is checked for being open before doc_ is dereferenced. The view must also still be
// the one the document shows.
bool CFindDlg::Alive() const { return view_ && DocumentIsOpen(doc_) && doc_->GetCellView() == view_; }

bool CFindDlg::IsWindowOpen() const { return IsCreated() && isVisible(); }

bool CFindDlg::Build() {
  SetDialogSize(270, 96);
  AddStatic(-1, "Name/No.", {7, 9, 36, 8});
  QLineEdit* text = AddEdit(kText, {45, 7, 160, 12});
  // textEdited comes from the user's typing only, not from text set by the program, so SetFound
  // resets position_ itself.
  connect(text, &QLineEdit::textEdited, this, [this] { position_ = -1; });
  AddGroupBox(-1, "Find", {7, 23, 198, 24});
  const int kinds[4] = {kLabel, kInstance, kNet, kDevice};
  const char* const names[4] = {"&Label", "&Instance", "Ne&t", "&Device"};
  for (int i = 0; i < 4; ++i) {
    // The buttons start at 13, 60, 107 and 154; the last ends at 200, inside the group's right
    // edge at 205.
    AddRadio(kinds[i], names[i], {13 + 47 * i, 33, 46, 10});
  }
  AddCheckBox(kWhole, "Match &whole word only", {7, 52, 120, 10});
  AddCheckBox(kCase, "Match c&ase", {7, 63, 120, 10});
  AddCheckBox(kRegular, "Regular &expression", {7, 74, 120, 10});
  AddCheckBox(kScroll, "&Scroll to found label", {7, 85, 120, 10});
  const std::pair<int, const char*> buttons[4] = {
      {kFindNext, "Find &Next"}, {kFindPrev, "Find &Prev"}, {kShowAll, "S&how All"}, {kClose, "&Close"}};
  for (int i = 0; i < 4; ++i) {
    // Enter is Find Next wherever the focus is: no button takes it for itself.
    QPushButton* b = AddButton(buttons[i].first, buttons[i].second, {213, 6 + 17 * i, 50, 14});
    b->setAutoDefault(false);
    b->setDefault(false);
  }
  return true;
}

void CFindDlg::DoDataExchange(bool save) {
  ExchangeCheck(kWhole, options_.match_whole, save);
  ExchangeCheck(kCase, options_.match_case, save);
  ExchangeCheck(kRegular, options_.regular, save);
  ExchangeCheck(kScroll, options_.scroll_to, save);
  ExchangeText(kText, text_, save);
  // Exchanged through a copy, so that a group with no button checked cannot put a negative index
  // into kind_.
  int kind = kind_;
  ExchangeRadio({kLabel, kInstance, kNet, kDevice}, kind, save);
  if (save && kind >= 0) kind_ = kind;
}

// Shows the window again if it was made before, and reads the options from the profile on each
// call. Without stored values, regular expressions and scrolling are on and the other two are off.
void CFindDlg::CreateModeless(CCellDoc* doc, CCellView* view) {
  if (!doc || !view) return;
  doc_ = doc;
  view_ = view;
  if (!IsCreated() && !Create(nullptr)) return;
  // kind_ indexes kNames and picks the radio button, so a value out of range becomes the label
  // kind first.
  if (kind_ < kFindLabel || kind_ > kFindDevice) kind_ = kFindLabel;
  // Keeps the first search from taking the kind for a changed one.
  previous_kind_ = kind_;
  const platform::CProfile profile = EditorProfile();
  const auto flag = [&](const char* key, int fallback) { return profile.GetInt(kSection, key, fallback) ? 1 : 0; };
  options_.match_whole = flag("MatchWhole", 0);
  options_.match_case = flag("MatchCase", 0);
  options_.regular = flag("Regular", 1);
  options_.scroll_to = flag("ScrollTo", 1);
  UpdateData(false);
  ApplyKind();
  EnableItem(kWhole, !options_.regular);
  platform::ui::RestorePosition(*this, profile, kSection);
  show();
  raise();
}

// For nets the check box reads "Scroll to found net". Show All is greyed for nets and devices
// because it selects cell objects by id, which those records do not supply.
void CFindDlg::ApplyKind() {
  SetItemText(kScroll, std::string("&Scroll to found ") + kNames[std::clamp(kind_, 0, 3)]);
  EnableItem(kShowAll, kind_ == kFindLabel || kind_ == kFindInstance);
}

void CFindDlg::OnRegular() {
  position_ = -1;
  // Read before the next line, which greys whole-word matching while regular expressions are on.
  UpdateData(true);
  EnableItem(kWhole, !options_.regular);
}

void CFindDlg::OnCommand(int id) {
  switch (id) {
    case kFindNext: OnFindNext(); return;
    case kFindPrev: OnFindPrev(); return;
    case kShowAll: OnShowAll(); return;
    case kClose: CloseStep(); return;
    case kWhole:
    // Only the position is dropped here; Search reads the boxes themselves before it looks for
    // anything.
    case kCase: position_ = -1; return;
    case kRegular: OnRegular(); return;
    case kLabel:
    case kInstance:
    case kNet:
    case kDevice:
      // The position is left alone: FindObject and FindRecord compare kind_ with previous_kind_
      // and start afresh when it has changed.
      UpdateData(true);
      ApplyKind();
      return;
    default: CDialog::OnCommand(id);
  }
}

void CFindDlg::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    event->accept();
    OnFindNext();
    return;
  }
  CDialog::keyPressEvent(event);
}

bool CFindDlg::MatchText(const std::string& name, const std::string& pattern) const {
  return MatchFindText(name, pattern, options_);
}

void CFindDlg::SetFound(int kind, const std::string& text, bool show_all) {
  if (!IsWindowOpen()) return;
  // The controls are read first so that options the user has ticked survive the UpdateData(false)
  // below, which writes every field back.
  UpdateData(true);
  text_ = text;
  kind_ = kind;
  position_ = -1;
  UpdateData(false);
  ApplyKind();
  if (show_all && kind <= kFindInstance)
    OnShowAll();
  else
    OnFindNext();
}

void CFindDlg::SetFoundLabel(const std::string& text, bool show_all) { SetFound(kFindLabel, text, show_all); }
void CFindDlg::SetFoundInstance(const std::string& text, bool show_all) { SetFound(kFindInstance, text, show_all); }
void CFindDlg::SetFoundNet(const std::string& text) { SetFound(kFindNet, text, false); }
void CFindDlg::SetFoundDevice(const std::string& text) { SetFound(kFindDevice, text, false); }

CCell* CFindDlg::LoadedEditCell() const {
  CCell* cell = Alive() ? doc_->GetEditCell() : nullptr;
  // A swapped-out cell has to be loaded before its object slots can be read; a failed load counts
  // as no cell.
  if (cell && cell->HasFlags(kCellSwapped) && !cell->Load()) return nullptr;
  return cell;
}

void CFindDlg::Message(const char* what) const { platform::ShowMessageBox(what, "Find"); }

void CFindDlg::OnFindNext() { Search(1); }
void CFindDlg::OnFindPrev() { Search(-1); }

void CFindDlg::Search(int direction) {
  if (!Alive()) return;
  // Text, kind and options must be current before the kind chooses the way to search.
  UpdateData(true);
  if (kind_ == kFindLabel || kind_ == kFindInstance)
    FindObject(direction);
  else
    FindRecord(direction);
}

void CFindDlg::FindObject(int direction) {
  if (kind_ != previous_kind_) {
    previous_kind_ = kind_;
    position_ = -1;
  }
  // A label or instance search forgets the net's mark without redrawing it.
  marked_box_ = kEmptyBox;
  CCell* cell = LoadedEditCell();
  if (!cell) return;
  std::optional<platform::WaitCursor> wait;
  if (direction > 0) wait.emplace();
  const std::string name = kNames[kind_];
  // With 10 slots, Find Next starts at slot 0 and Find Prev at slot 9 when position_ is -1. From a
  // hit in slot 4 they start at 5 and 3.
  const int from = position_ == -1 ? (direction > 0 ? 0 : cell->GetObjectSlots() - 1) : position_ + direction;
  int found = FindMatchingSlot(*cell, kind_, from, direction, text_, options_);
  if (found >= 0) {
    if (direction > 0)
      platform::LogMessage(platform::kLogNormal, "Find>  The %s '%s' is found.\r\n", name.c_str(),
                           FindCandidateText(cell->GetObjectAt(found), kind_));
    position_ = found;
    ShowFoundObject(found);
    return;
  }
  const std::string none = "No " + name + " found.";
  // The search began at the end of the slots, so all of them have been tried and a second pass
  // would find nothing.
  if (position_ == -1) {
    Message(none.c_str());
    return;
  }
  // The second pass runs from the far end over all slots, the current hit included. A single match
  // is therefore found again, with the message that the end was passed.
  found = FindMatchingSlot(*cell, kind_, direction > 0 ? 0 : cell->GetObjectSlots() - 1, direction, text_, options_);
  // Even the earlier hit no longer matches, for instance because the object has gone from the
  // cell.
  if (found < 0) {
    position_ = -1;
    Message(none.c_str());
    return;
  }
  position_ = found;
  ShowFoundObject(found);
  Message(("End of found " + name + "s passed.").c_str());
}

void CFindDlg::ShowFoundObject(int id) {
  CCell* cell = doc_->GetEditCell();
  const CObj* object = cell ? cell->GetObjectAt(id) : nullptr;
  if (!object) return;
  {
    // The block ends the undo step and reports the count before the view moves.
    CFindSelection selection(doc_, 4);
    Run("DeselectAll", {"FALSE"});
    Run("SelectID", {std::to_string(id)});
  }
  // Alive is asked again because interpreter lines have run since the last check and view_ is used
  // next.
  if (!options_.scroll_to || !Alive()) return;
  const Rect& b = object->GetBox();
  if (object->GetKind() == kKindText) {
    const Point& at = static_cast<const CText*>(object)->GetOrigin();
    CentreView(at.x, at.y);
  } else {
    // Added in 64 bits: two edges at 2000000000 sum to 4000000000, beyond int32, while the halved
    // result fits again.
    CentreView(int32_t((int64_t(b.left) + b.right) / 2), int32_t((int64_t(b.bottom) + b.top) / 2));
  }
}

// Takes a point in the edit cell's coordinates and moves the visible area without changing its
// size. With an area of 0 to 100 by 0 to 60 and a mapped point (80, 50), the centre (50, 30) moves
// by 30 and 20, giving 30 to 130 by 20 to 80.
void CFindDlg::CentreView(int32_t x, int32_t y) {
  int32_t tx = x, ty = y;
  view_->EditToTop().MapXYTo(x, y, &tx, &ty);
  const Rect area = view_->VisibleWorldRect();
  const int64_t dx = int64_t(tx) - (int64_t(area.left) + area.right) / 2;
  const int64_t dy = int64_t(ty) - (int64_t(area.bottom) + area.top) / 2;
  const auto moved = [](int32_t v, int64_t d) {
    // At the end of the coordinate range an edge stops instead of wrapping round; the area can
    // then become smaller.
    return int32_t(std::clamp<int64_t>(v + d, INT32_MIN, INT32_MAX));
  };
  view_->SetViewArea(Rect{moved(area.left, dx), moved(area.bottom, dy), moved(area.right, dx), moved(area.top, dy)});
  view_->SetNeedsRedraw(true);
  view_->Redraw(false);
}

void CFindDlg::OnShowAll() {
  if (!Alive()) return;
  UpdateData(true);
  if (kind_ != kFindLabel && kind_ != kFindInstance) return;
  CCell* cell = LoadedEditCell();
  if (!cell) return;
  platform::WaitCursor wait;
  std::vector<int> ids;
  Rect box = kEmptyBox;
  // All hits are gathered before any line runs, so the selection commands cannot disturb the walk.
  // Each step resumes one slot after the last hit and a negative answer ends it.
  for (int at = FindMatchingSlot(*cell, kind_, 0, 1, text_, options_); at >= 0;
       at = FindMatchingSlot(*cell, kind_, at + 1, 1, text_, options_)) {
    ids.push_back(at);
    RectExpand(box, cell->GetObjectAt(at)->GetBox());
  }
  {
    // Ten hits give 14. The limit of 1048576 is applied before the narrowing to int, so a huge
    // count cannot overflow.
    CFindSelection selection(doc_, int(std::min<size_t>(ids.size() + 4, 1 << 20)));
    // Runs even when nothing matched, so a Show All without hits leaves the selection empty.
    Run("DeselectAll", {"FALSE"});
    for (int id : ids) Run("SelectID", {std::to_string(id)});
  }
  // The lines above have run through the interpreter, so the document and view are checked again
  // before the view is used.
  if (!Alive()) return;
  if (ids.empty())
    Message(("No " + std::string(kNames[kind_]) + " found.").c_str());
  else if (options_.scroll_to)
    CentreView(int32_t((int64_t(box.left) + box.right) / 2), int32_t((int64_t(box.bottom) + box.top) / 2));
  view_->SetNeedsRedraw(true);
  view_->Redraw(false);
}

// Takes a box in the edit cell's coordinates and maps it to the top cell's. An empty box is
// ignored, so callers may pass marked_box_ when nothing is marked.
void CFindDlg::RedrawEditRect(const Rect& box) {
  if (IsEmptyBox(box) || !Alive()) return;
  doc_->InvalidateWorldRect(view_->EditToTop().MapRect(box));
}

bool CFindDlg::ReadFoundList(CCell* cell) {
  // The old list goes first, so a failed read cannot leave records from an earlier search behind.
  found_.reset();
  found_cell_ = nullptr;
  CCommandHost* host = CommandHost();
  if (!host || !host->GetProject() || !cell) return false;
  ShapeFileReader reader;
  CShapeFileSource* source = ShapeSource() ? ShapeSource() : &reader;
  const std::string folder = cell->GetFolderPath();
  found_ = kind_ == kFindNet ? source->ReadNetShapes(this, folder, text_) : source->ReadDeviceShapes(this, folder, text_);
  // An empty list is treated as none: after this, a list that is present has at least one record.
  if (found_ && found_->empty()) found_.reset();
  // Remembered so that FoundHighlight gives the mark to this cell alone.
  found_cell_ = found_ ? cell : nullptr;
  return found_ != nullptr;
}

// Steps through the list of matching nets or devices. The list is read only when position_ is -1;
// later steps use the one in found_, so changed files show up only after a fresh start.
void CFindDlg::FindRecord(int direction) {
  if (kind_ != previous_kind_) {
    previous_kind_ = kind_;
    position_ = -1;
  }
  std::optional<platform::WaitCursor> wait;
  if (direction > 0) wait.emplace();
  // The old mark's area is invalidated now, while marked_box_ still holds it; ShowFoundRecord
  // overwrites it.
  RedrawEditRect(marked_box_);
  if (position_ == -1) {
    CCell* cell = LoadedEditCell();
    if (!ReadFoundList(cell)) {
      position_ = -1;
      return;
    }
  }
  if (!found_ || found_->empty()) {
    position_ = -1;
    return;
  }
  const int count = int(found_->size());
  bool wrapped = false;
  int at = 0;
  // With three records, Next goes from 2 to 0 and Prev from 0 to 2, both counted as wrapped. From
  // -1, Next begins at 0 and Prev at 2 without the message.
  if (direction > 0) {
    at = position_ + 1;
    if (at >= count) at = 0, wrapped = true;
  } else if (position_ == -1) {
    at = count - 1;
  } else {
    at = position_ - 1;
    if (at < 0) at = count - 1, wrapped = true;
  }
  position_ = at;
  const NetRecord& record = (*found_)[size_t(at)];
  // A record without a name is reported by its number.
  const std::string name = record.Name().empty() ? std::to_string(record.number) : record.Name();
  if (direction > 0)
    platform::LogMessage(platform::kLogNormal, "Find>  The %s '%s' is found.\r\n", kNames[kind_], name.c_str());
  ShowFoundRecord(record);
  if (wrapped) Message(("End of found " + std::string(kNames[kind_]) + "s passed.").c_str());
}

void CFindDlg::ShowFoundRecord(const NetRecord& record) {
  // Mark and highlight are set before any repaint, because drawing reads both through
  // FoundHighlight.
  marked_box_ = record.box;
  highlight_.box = record.box;
  highlight_.shapes = record.CopyPolygons();
  if (options_.scroll_to && !IsEmptyBox(record.box)) {
    CentreView(int32_t((int64_t(record.box.left) + record.box.right) / 2),
               int32_t((int64_t(record.box.bottom) + record.box.top) / 2));
  } else {
    // Without scrolling only the record's area needs painting; CentreView redraws the view itself.
    RedrawEditRect(record.box);
  }
}

// Null as soon as another kind is chosen, even though the list is still held. The pointer leads
// into found_ and is valid until the list is read again or CloseStep drops it.
const NetRecord* CFindDlg::GetFoundItem() const {
  if ((kind_ != kFindNet && kind_ != kFindDevice) || !found_ || position_ < 0 || position_ >= int(found_->size()))
    return nullptr;
  return &(*found_)[size_t(position_)];
}

const HighlightRecord* CFindDlg::FoundHighlight(const CCell* cell) const {
  // The cell is compared by address with the one the list was read for, so the shapes are not
  // drawn over another cell.
  if (!IsWindowOpen() || !GetFoundItem() || !cell || cell != found_cell_ || IsEmptyBox(marked_box_)) return nullptr;
  return &highlight_;
}

bool CFindDlg::EraseFoundMark() {
  if (!GetFoundItem() || IsEmptyBox(marked_box_)) return false;
  // Position and box stay as they were, so the next search continues from this record.
  RedrawEditRect(marked_box_);
  return true;
}

void CFindDlg::CloseStep() {
  // Read first, so the options stored below are the ones on screen.
  UpdateData(true);
  // Has to come before marked_box_ is emptied, since an empty box redraws nothing.
  if (position_ != -1) RedrawEditRect(marked_box_);
  found_.reset();
  found_cell_ = nullptr;
  highlight_ = HighlightRecord();
  position_ = -1;
  marked_box_ = kEmptyBox;
  platform::CProfile profile = EditorProfile();
  platform::ui::SavePosition(*this, profile, kSection);
  profile.WriteInt(kSection, "MatchWhole", options_.match_whole);
  profile.WriteInt(kSection, "MatchCase", options_.match_case);
  profile.WriteInt(kSection, "Regular", options_.regular);
  profile.WriteInt(kSection, "ScrollTo", options_.scroll_to);
  hide();
}

namespace {

// The found net or device of the document's Find window over its edit cell.
class CFindMarkSource : public CViewMarkSource {
 public:
  explicit CFindMarkSource(CCellView* view) : view_(view) {}
  void DrawResultHighlights(CLayoutPainter& painter, CCell* cell, const Rect& world_clip,
                            const CTransform& placement) override {
    CCellDoc* doc = view_ ? view_->Document() : nullptr;
    // Uses Existing, not ForDocument, so that painting a view never makes a Find window.
    CFindDlg* find = doc && cell == doc->GetEditCell() ? CFindDlg::Existing(doc) : nullptr;
    if (const HighlightRecord* found = find ? find->FoundHighlight(cell) : nullptr)
      DrawHighlightShapes(painter, view_->Drawer(), {found}, found->box, placement, world_clip);
  }
  bool ClearDialogMarks() override {
    CFindDlg* find = view_ ? CFindDlg::Existing(view_->Document()) : nullptr;
    return find && find->EraseFoundMark();
  }

 private:
  CCellView* view_;
};

}  // namespace

void InstallFindDialog(CCommandDialogs& dialogs, CMainFrame* frame) {
  AddViewMarkSourceFactory("find", [](CCellView* view) -> std::unique_ptr<CViewMarkSource> {
    return std::make_unique<CFindMarkSource>(view);
  });
  const auto entry = [frame](const std::string& word, CDialogValues* values) -> DialogAnswer {
    CCellView* view = frame ? frame->ActiveCellView() : nullptr;
    CCellDoc* doc = view ? view->Document() : nullptr;
    CFindDlg* dialog = CFindDlg::ForDocument(doc);
    if (!dialog) return kDialogCancel;
    // A window that is already open keeps its options and kind; only a closed one is set up from
    // the profile.
    if (!dialog->IsWindowOpen()) dialog->CreateModeless(doc, view);
    if (!dialog->IsWindowOpen()) return kDialogCancel;
    dialog->raise();
    const std::vector<std::string> none;
    const std::vector<std::string>& a = values ? values->args : none;
    // Without a text the command just opens the window or brings it to the front.
    if (a.empty() || a[0].empty()) return kDialogDone;
    const bool all = a.size() > 1 && platform::EqualsNoCase(a[1], "all");
    const auto is = [&word](const char* w) { return platform::EqualsNoCase(word, w); };
    // findlabel with "VDD" and "ALL" selects every matching label, with "VDD" alone the first one.
    // Nets and devices take no "all", and plain "find" matches no branch, so its text is not used.
    if (is("findlabel")) dialog->SetFoundLabel(a[0], all);
    else if (is("findinstance")) dialog->SetFoundInstance(a[0], all);
    else if (is("findnet")) dialog->SetFoundNet(a[0]);
    else if (is("finddevice")) dialog->SetFoundDevice(a[0]);
    return kDialogDone;
  };
  // The five words share one entry, which tells them apart by the word it is given.
  for (const char* word : {"find", "findlabel", "findinstance", "findnet", "finddevice"}) dialogs.SetEntry(word, entry);
}
