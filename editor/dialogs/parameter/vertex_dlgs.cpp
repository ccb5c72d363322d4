/*
 * Collects the settings for thinning out the vertices of the selected objects and runs them as
 * interpreter command lines. Remove Unnecessary Vertices has one reader, Read, that checks the
 * controls and fills the members used by both preview and OK. Reduce Vertices has no preview of
 * its own; instead it passes its range and reverse flag to the vertex-deletion tool, if that is
 * current, as the user changes them. Each dialog loads its stored values from its own profile
 * section when it opens and writes them back on an accepted OK.
 */
#include "editor/dialogs/parameter/vertex_dlgs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>
#include <memory>

#include "editor/database/boundary.h"
#include "editor/database/cell.h"
#include "editor/database/circle.h"
#include "editor/database/ellipse.h"
#include "editor/database/path.h"
#include "editor/dialogs/parameter/corner_dlgs.h"
#include "editor/dialogs/parameter/preview_dialog.h"
#include "editor/dialogs/preview/edit_preview_tool.h"
#include "editor/document/cell_doc.h"
#include "editor/frame/view/cell_view.h"
#include "editor/tools/mouse_tool.h"
#include "editor/tools/vertex_delete_tool.h"
#include "geometry/geo_text.h"
#include "platform/base/install.h"
#include "platform/base/profile.h"
#include "platform/base/text.h"
#include "platform/ui/controls.h"

namespace {

platform::CProfile Profile() { return platform::CProfile(platform::ProfileRoot::kCurrentUser, platform::kEditorProfileKey); }

void Stop(const char* text) { platform::ShowMessageBox(text, "", platform::MessageIcon::kStop); }
void Note(const char* text) { platform::ShowMessageBox(text, ""); }

constexpr char kRemoveSection[] = "RemoveUnnecessaryPointsDialog";
constexpr char kReduceSection[] = "ReducePoints";

double StoredDouble(const platform::CProfile& p, const char* section, const char* key, double fallback) {
  const std::string text = p.GetString(section, key, "");
  // A missing, empty or unreadable entry gives the fallback; v is set again after a failed read so
  // that nothing the read left in it gets out.
  double v = fallback;
  if (!text.empty() && !ReadNumberText(text, &v)) v = fallback;
  return v;
}

const CCell* ActiveCell() {
  // Null when no cell view is active, so callers must test the result.
  CCellView* view = CPreviewDialog::ActiveCellView();
  return view ? view->GetEditCell() : nullptr;
}

// The vertex count Reduce Vertices checks its indices against: 5 for a rectangle, the vertices of a
// polygon, circle or ellipse, the centre points of a path, 0 for anything else.
int VertexCount(const CObj& o) {
  switch (o.GetKind()) {
    case kKindBox: return 5;
    case kKindPath: return int(static_cast<const CPath&>(o).GetCentre().size());
    case kKindBoundary: return static_cast<const CBoundary&>(o).GetVertexCount();
    case kKindCircle:
    case kKindEllipse: {
      // A circle or ellipse has no vertices of its own, so the polygon it converts to is counted.
      // The unique_ptr owns that temporary object and frees it on return; if there is no polygon,
      // the cast gives null and the count is 0.
      std::unique_ptr<CObj> outline(o.GetKind() == kKindCircle ? static_cast<const CCircle&>(o).ToBoundary()
                                                                : static_cast<const CEllipse&>(o).ToBoundary());
      const auto* b = dynamic_cast<const CBoundary*>(outline.get());
      return b ? b->GetVertexCount() : 0;
    }
    default: return 0;
  }
}

}  // namespace

// --- Remove Unnecessary Vertices ---

CRemoveVerticesDlg::CRemoveVerticesDlg(QWidget* parent)
    : CPreviewDialog(parent, "Remove Unnecessary Vertices", kModeEditPreview) {}

bool CRemoveVerticesDlg::Build() {
  SetDialogSize(250, 64);
  platform::ui::CCheckBox* edge = AddCheckBox(kEdge, "Remove Points where edges smaller than: ", {7, 10, 176, 10});
  QLineEdit* length = AddEdit(kLength, {186, 8, 40, 13});
  AddStatic(kUnit, "um", {229, 10, 14, 10});
  platform::ui::CCheckBox* redundant = AddCheckBox(kRedundant, "Remove Redundant points", {7, 28, 150, 10});
  AddButton(platform::IDOK, "OK", {7, 44, 50, 14}, true);
  AddButton(platform::IDCANCEL, "Cancel", {64, 44, 50, 14});
  QPushButton* preview = AddButton(kPreview, "Preview", {121, 44, 50, 14});
  connect(preview, &QPushButton::clicked, this, [this] { Preview(); });
  connect(edge, &QCheckBox::clicked, this, [this] {
    EnableLength();
    FieldChanged();
  });
  connect(redundant, &QCheckBox::clicked, this, [this] { FieldChanged(); });
  connect(length, &QLineEdit::textEdited, this, [this] { FieldChanged(); });
  return true;
}

// Keeps the length field and its unit usable only while the edge box is ticked. It must be called
// after setChecked too, since that does not send the clicked signal that otherwise leads here.
void CRemoveVerticesDlg::EnableLength() {
  const bool on = ItemAs<QCheckBox>(kEdge)->isChecked();
  EnableItem(kLength, on);
  EnableItem(kUnit, on);
}

bool CRemoveVerticesDlg::OnInitDialog() {
  const platform::CProfile p = Profile();
  // The members' current values serve as defaults, so with nothing stored the dialog opens with
  // both boxes clear and a length of 0. Any nonzero stored flag becomes 1.
  edge_ = p.GetInt(kRemoveSection, "EDGE", edge_) ? 1 : 0;
  length_ = StoredDouble(p, kRemoveSection, "Length", length_);
  redundant_ = p.GetInt(kRemoveSection, "REDUNDANT", redundant_) ? 1 : 0;
  ItemAs<QCheckBox>(kEdge)->setChecked(edge_ != 0);
  ItemAs<QCheckBox>(kRedundant)->setChecked(redundant_ != 0);
  SetItemText(kLength, platform::StrFormat("%f", length_));
  EnableLength();
  return true;
}

// Works on local copies and fills the members only when every check has passed, so a refused entry
// leaves the last good settings in place. With quiet set it fails in the same cases but shows no
// message.
bool CRemoveVerticesDlg::Read(bool quiet) {
  const int edge = ItemAs<QCheckBox>(kEdge)->isChecked() ? 1 : 0;
  const int redundant = ItemAs<QCheckBox>(kRedundant)->isChecked() ? 1 : 0;
  double length = 0;
  if (!ReadNumberText(ItemText(kLength), &length)) {
    // Only a length that is used must read as a number.
    if (edge) {
      if (!quiet) Stop("Please enter a number.");
      return false;
    }
    length = 0;
  }
  if (!edge && !redundant) {
    if (!quiet) Stop("You need to check at least one.");
    return false;
  }
  // Tests the length in whole thousandths of a um: 0.0004 gives 0.4, which rounds to 0 and is
  // refused, as is a negative length. Exactly 0 skips the test, which lets through the 0 put in
  // for an unreadable length that is not used.
  if (length != 0 && !(std::llround(length * 1000) > 0)) {
    if (!quiet) Stop("The length of edge cannot be smaller than 0.001.");
    return false;
  }
  edge_ = edge, redundant_ = redundant, length_ = length;
  return true;
}

void CRemoveVerticesDlg::OnOK() {
  if (!Read(false)) return;
  if (!ActiveCellView()) return;
  // The preview is closed before the command runs, so the two are not active together.
  EndPreview();
  std::vector<std::string> args;
  // The length comes first and the word second, and each is left out when its box is clear. With
  // only the redundant box ticked, the line has that one argument.
  if (edge_) args.push_back(FormatMicrons(length_));
  if (redundant_) args.push_back("redundant");
  CMouseTool::RunLine("RemoveUnnecessaryVertices", args);
  platform::CProfile p = Profile();
  p.WriteInt(kRemoveSection, "EDGE", edge_);
  p.WriteString(kRemoveSection, "Length", platform::StrFormat("%f", length_));
  p.WriteInt(kRemoveSection, "REDUNDANT", redundant_);
  Close(platform::IDOK);
}

std::unique_ptr<CPreviewTool> CRemoveVerticesDlg::MakeTool(CCellView* view) {
  return std::make_unique<CEditPreviewTool>(view);
}

bool CRemoveVerticesDlg::CheckForPreview(bool quiet) { return Read(quiet); }

int CRemoveVerticesDlg::RunEngine(CPreviewTool& tool) {
  // Uses the members Read has filled, so CheckForPreview has to succeed first. The cast relies on
  // MakeTool building this tool type.
  return static_cast<CEditPreviewTool&>(tool).PreviewRemoveVertices(edge_, length_, redundant_);
}

// --- Reduce Vertices ---

CReduceVerticesDlg::CReduceVerticesDlg(QWidget* parent) : CDialog(parent, "Reduce Vertices") {}

// Looks the tool up afresh on each call instead of keeping a pointer, so a change of tool or view
// while the dialog is open cannot leave a stale one. A tool of this class in another mode counts
// as none.
CVertexDeleteTool* CReduceVerticesDlg::VertexTool() {
  CCellView* view = CPreviewDialog::ActiveCellView();
  auto* tool = view ? dynamic_cast<CVertexDeleteTool*>(view->Tool()) : nullptr;
  return tool && tool->Mode() == kModeVertexDelete ? tool : nullptr;
}

void CReduceVerticesDlg::TellToolRange() {
  if (CVertexDeleteTool* tool = VertexTool()) {
    int first = 0, last = 0;
    // Goes through GetVertexRange so that the tool gets the same pair OnOK builds its arguments
    // from, including (0, 0) for all vertices.
    GetVertexRange(&first, &last);
    tool->SetVertexRange(first, last);
  }
}

void CReduceVerticesDlg::OnCancel() {
  // The reverse flag was passed to the tool while the dialog was open, so cancelling sets it back
  // to 0 there.
  if (CVertexDeleteTool* tool = VertexTool()) tool->SetObject(0);
  CDialog::OnCancel();
}

void CReduceVerticesDlg::SetVertexRange(int first, int last) {
  // The order of the arguments does not matter: (7, 3) is kept as first 3, last 7. OnInitDialog
  // uses up preset_, which is what limits the preset to one opening.
  first_ = std::min(first, last);
  last_ = std::max(first, last);
  preset_ = true;
}

void CReduceVerticesDlg::GetVertexRange(int* first, int* last) const {
  *first = all_ ? 0 : first_;
  *last = all_ ? 0 : last_;
}

bool CReduceVerticesDlg::Build() {
  SetDialogSize(200, 92);
  AddStatic(-1, "Reduce to", {7, 10, 40, 10});
  QLineEdit* value = AddEdit(kValue, {50, 8, 44, 13});
  auto* spin = AddSpinBuddy(*this, kValueSpin, value, {94, 8, 10, 13}, 0, 32767, 1);
  spin->SetOnStep([this](int, int delta) {
    // Picks up typed text first, so the step starts from what the field shows. Percentages move by
    // 10 and counts by 1, never below 0: 12.5 % goes up to 22.5, and 5 % goes down to 0. The
    // returned whole number is capped at the spin's limit of 32767, while value_ keeps its
    // fraction.
    ReadControls();
    const double step = method_ == 0 ? 10 : 1;
    value_ = std::max(0.0, value_ + (delta > 0 ? step : -step));
    ShowValue();
    return int(std::min(value_, 32767.0));
  });
  QComboBox* method = AddComboBox(kMethod, {108, 8, 40, 60}, false);
  method->addItem("%");
  method->addItem("count");
  AddCheckBox(kAll, "All vertices", {7, 28, 80, 10});
  AddStatic(kBetween, "Vertex between", {7, 44, 56, 10});
  QLineEdit* first = AddEdit(kFirst, {64, 42, 30, 13});
  AddSpinBuddy(*this, kFirstSpin, first, {94, 42, 10, 13}, 0, INT32_MAX, 1);
  AddStatic(kAnd, "and", {108, 44, 16, 10});
  QLineEdit* last = AddEdit(kLast, {126, 42, 30, 13});
  AddSpinBuddy(*this, kLastSpin, last, {156, 42, 10, 13}, 0, INT32_MAX, 1);
  AddCheckBox(kReverse, "Reverse", {7, 60, 60, 10});
  AddButton(platform::IDOK, "OK", {86, 72, 50, 14}, true);
  AddButton(platform::IDCANCEL, "Cancel", {143, 72, 50, 14});
  connect(ItemAs<QCheckBox>(kAll), &QCheckBox::clicked, this, [this] {
    all_ = ItemAs<QCheckBox>(kAll)->isChecked() ? 1 : 0;
    const CCell* cell = ActiveCell();
    // The kinds are bit flags joined into one mask. One rectangle, polygon, circle or ellipse in
    // the selection is enough to offer Reverse; paths do not count.
    const bool reversible =
        cell && CountSelectedOfKinds(cell, kKindBox | kKindBoundary | kKindCircle | kKindEllipse) > 0;
    for (int id : {kBetween, kAnd, kFirst, kLast, kFirstSpin, kLastSpin}) EnableItem(id, !all_);
    EnableItem(kReverse, !all_ && reversible);
    TellToolRange();
  });
  connect(ItemAs<QCheckBox>(kReverse), &QCheckBox::clicked, this, [this] {
    reverse_ = ItemAs<QCheckBox>(kReverse)->isChecked() ? 1 : 0;
    if (CVertexDeleteTool* tool = VertexTool()) tool->SetObject(reverse_);
  });
  for (int id : {kFirst, kLast})
    connect(ItemAs<QLineEdit>(id), &QLineEdit::textChanged, this, [this] {
      // textChanged also fires when code sets the text. Without this guard, filling the first
      // field on opening would read the last field before it is filled and overwrite last_.
      if (!ready_) return;
      ReadControls();
      TellToolRange();
    });
  return true;
}

void CReduceVerticesDlg::ShowValue() { SetItemText(kValue, platform::StrFormat("%f", value_)); }

bool CReduceVerticesDlg::OnInitDialog() {
  const platform::CProfile p = Profile();
  reverse_ = p.GetInt(kReduceSection, "Reverse", 0) ? 1 : 0;
  const int64_t m = p.GetInt(kReduceSection, "Method", 0);
  // A stored method other than 0 (percent) or 1 (count) falls back to percent, and a negative
  // stored value becomes 0.
  method_ = (m == 0 || m == 1) ? int(m) : 0;
  value_ = std::max(0.0, StoredDouble(p, kReduceSection, "Value", 0.0));
  // A range left from an earlier opening is dropped unless SetVertexRange was called since.
  if (!preset_) first_ = last_ = 0;
  preset_ = false;
  all_ = 0;
  run_args_.clear();
  ItemAs<QComboBox>(kMethod)->setCurrentIndex(method_);
  ItemAs<QCheckBox>(kAll)->setChecked(false);
  const CCell* cell = ActiveCell();
  // Stays -1 unless exactly one object is selected, which marks that there is no single vertex
  // count to limit the indices by.
  int n = -1;
  if (cell && cell->Selection().GetSize() == 1) {
    for (const CObj* o : cell->Selection())
      if (o) {
        n = VertexCount(*o);
        // Reverse does not apply to a path, so a stored tick is cleared as well as the box
        // disabled; otherwise the flag would still reach the tool and the command line.
        if (o->GetKind() == kKindPath) reverse_ = 0;
        EnableItem(kReverse, o->GetKind() != kKindPath);
      }
  } else {
    EnableItem(kReverse, cell && CountSelectedOfKinds(cell, kKindBox | kKindBoundary | kKindCircle | kKindEllipse) > 0);
  }
  for (int id : {kFirstSpin, kLastSpin})
    ItemAs<platform::ui::CSpinControl>(id)->SetRangeAndStep(0, n > 0 ? n - 1 : INT32_MAX, 1);
  ItemAs<QCheckBox>(kReverse)->setChecked(reverse_ != 0);
  ShowValue();
  ready_ = false;
  SetItemText(kFirst, platform::StrFormat("%d", first_));
  SetItemText(kLast, platform::StrFormat("%d", last_));
  ready_ = true;
  // The vertex tool the dialog works beside shows the same run.
  if (CVertexDeleteTool* tool = VertexTool()) {
    tool->SetObject(reverse_);
    TellToolRange();
  }
  return true;
}

// Brings the members up to date with the controls. A field that does not read as a number keeps
// its member's former value, and an index loses its fraction, so 3.7 becomes 3.
void CReduceVerticesDlg::ReadControls() {
  method_ = ItemAs<QComboBox>(kMethod)->currentIndex() == 1 ? 1 : 0;
  double v = 0;
  if (ReadNumberText(ItemText(kValue), &v)) value_ = v;
  if (ReadNumberText(ItemText(kFirst), &v)) first_ = int(v);
  if (ReadNumberText(ItemText(kLast), &v)) last_ = int(v);
  reverse_ = ItemAs<QCheckBox>(kReverse)->isChecked() ? 1 : 0;
  all_ = ItemAs<QCheckBox>(kAll)->isChecked() ? 1 : 0;
}

void CReduceVerticesDlg::OnOK() {
  ReadControls();
  const CCell* cell = ActiveCell();
  if (!cell) return;
  if (cell->Selection().GetSize() == 1) {
    // Stays 0 for a kind VertexCount does not know, and then the first test below refuses even
    // index 0.
    int n = 0;
    for (const CObj* o : cell->Selection())
      if (o) n = VertexCount(*o);
    const char* refusal = nullptr;
    if (first_ >= n || last_ >= n)
      refusal = "The index of vertex must be smaller than the count of vertices.";
    else if (first_ < 0 || last_ < 0)
      refusal = "The index of vertex must be greater than or equal to 0.";
    else if (value_ <= 0)
      refusal = "The value must be bigger than 0.0.";
    else if (method_ == 1 && value_ < 2)
      refusal = "The count must be bigger than 2.";
    else if (method_ == 0 && value_ >= 100)
      refusal = "The percentage must be smaller than 100.";
    // The first failed test supplies the message. Returning here leaves the dialog open with
    // nothing stored and no command run.
    if (refusal) {
      Note(refusal);
      return;
    }
  }
  platform::CProfile p = Profile();
  // Method, reverse flag and value are stored for the next opening; the vertex range is not.
  p.WriteInt(kReduceSection, "Method", method_);
  p.WriteInt(kReduceSection, "Reverse", reverse_);
  p.WriteString(kReduceSection, "Value", platform::StrFormat("%f", value_));
  std::vector<std::string> args;
  // A count is sent as a whole number, so 12.6 goes out as 13; a percentage keeps six decimals, as
  // in 25.000000.
  args.push_back(method_ == 1 ? platform::StrFormat("%lld", static_cast<long long>(std::llround(value_)))
                              : platform::StrFormat("%f", value_));
  int first = 0, last = 0;
  GetVertexRange(&first, &last);
  // Equal indices mean no range is sent, which is how the (0, 0) of "All vertices" leaves the
  // value alone on the line. For 2 to 6 the line gets 2 and 6, followed by FALSE when Reverse is
  // ticked; that word is never sent without a range.
  if (first != last && first >= 0 && last >= 0) {
    args.push_back(platform::StrFormat("%d", first));
    args.push_back(platform::StrFormat("%d", last));
    if (reverse_) args.push_back("FALSE");
  }
  run_args_ = args;
  CMouseTool::RunLine("ReduceVertices", args);
  EndDialog(platform::IDOK);
}
