/*
 * Keeps a project's named markers in the editor's profile and turns a chosen one into the corner
 * texts for a zoom. Load parses the numbered profile values into markers_, the working copy that
 * the list control mirrors by name; Add and Remove change both, and Save writes the copy back. The
 * control sorts itself while markers_ keeps its own order, so a row is resolved through its text
 * and ValueOf, not used as an index. Go leaves its result in members that the caller reads once
 * the dialog has ended with IDOK.
 */
#include "editor/dialogs/scope_marker_dlg.h"

#include <QLineEdit>
#include <QListWidget>
#include <algorithm>
#include <cmath>

#include "editor/database/transform.h"
#include "editor/frame/view/cell_view.h"
#include "geometry/geo_text.h"
#include "platform/base/install.h"
#include "platform/base/log.h"
#include "platform/base/profile.h"
#include "platform/base/prompts.h"
#include "platform/base/text.h"

namespace {

// Both loading and saving rely on these spellings, so changing one would make lists already in the
// profile unreadable. SplitScopeMarker has its own copy of the cell tag, which must stay equal to
// this one.
constexpr char kMarkNameTag[] = "Markname:";
constexpr char kCellNameTag[] = "Cellname:";
// Loading reads one value past the limit, so a list saved by hand with 101 entries still shows them all.
constexpr int kReadLimit = CScopeMarkerDlg::kMaxMarkers + 1;

platform::CProfile Profile() {
  return platform::CProfile(platform::ProfileRoot::kCurrentUser, platform::kEditorProfileKey);
}

std::string ListValueName(int k) { return "list" + std::to_string(k); }

// A micrometre text in database units, rounded half away from zero; false when it is no number or
// lies outside the coordinate range.
bool ToDatabaseUnits(const std::string& text, int32_t* out) {
  const std::optional<double> v = platform::ParseDouble(text);
  if (!v || !std::isfinite(*v)) return false;
  // At 1000 units per micrometre "2.5" becomes 2500, and the upper end is 2147483.647. The range
  // is tested on the rounded double because casting a value that does not fit int32_t is
  // undefined.
  const double units = std::round(*v * 1000.0);
  if (units < double(INT32_MIN) || units > double(INT32_MAX)) return false;
  *out = int32_t(units);
  return true;
}

}  // namespace

// Each tag found closes the part before it. In "Cellname:INV Left:0 ..." the first part begins at
// 9 and "Left:" is found at 13; the blank at 12 is dropped, so the cell is the three characters
// "INV". Whatever follows "Top:" goes to y2 whole, and the numbers stay text, unchecked.
ScopeMarkerPlace SplitScopeMarker(const std::string& value) {
  static const char* const kTags[] = {"Cellname:", "Left:", "Bottom:", "Right:", "Top:"};
  ScopeMarkerPlace place;
  std::string* const parts[] = {&place.cell, &place.x1, &place.y1, &place.x2, &place.y2};
  size_t part_begin = 0;
  for (int i = 0; i < 5; ++i) {
    const size_t at = value.find(kTags[i], part_begin);
    // The search starts behind the previous tag, so a tag out of order counts as missing. A fresh
    // place is returned so that the caller gets no half-filled parts.
    if (at == std::string::npos) return ScopeMarkerPlace{};
    if (i > 0) {
      // A part ends before the blank that precedes the next tag.
      const size_t end = at > part_begin && value[at - 1] == ' ' ? at - 1 : at;
      *parts[i - 1] = value.substr(part_begin, end - part_begin);
    }
    part_begin = at + std::char_traits<char>::length(kTags[i]);
  }
  *parts[4] = value.substr(part_begin);
  place.valid = true;
  return place;
}

std::pair<std::string, std::string> ScopeMarkerCorners(const ScopeMarkerPlace& place, const CCellView* view) {
  std::pair<std::string, std::string> corners{place.x1 + "," + place.y1, place.x2 + "," + place.y2};
  // The stored corners serve as they are unless a cell below the top one is being edited.
  if (!view || !view->GetEditCell() || view->GetEditCell() == view->TopCell()) return corners;
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  // All four numbers must convert before either corner is mapped; otherwise one corner could be in
  // the edit cell's frame and the other in the stored one.
  if (!ToDatabaseUnits(place.x1, &x1) || !ToDatabaseUnits(place.y1, &y1) || !ToDatabaseUnits(place.x2, &x2) ||
      !ToDatabaseUnits(place.y2, &y2))
    return corners;
  const CTransform& to_edit = view->InverseEditTransform();
  // The corners are mapped one by one and not sorted again, so under a transform that turns or
  // mirrors, the first need not be the lower left. An x of 1500 units is written as "1.500000".
  const Point a = to_edit.Map(Point{x1, y1}), b = to_edit.Map(Point{x2, y2});
  const auto text = [](const Point& p) { return platform::StrFormat("%f,%f", p.x / 1000.0, p.y / 1000.0); };
  return {text(a), text(b)};
}

// --- the Marker dialog ---

CScopeMarkerDlg::CScopeMarkerDlg(std::string project_key, std::string current_cell, const Rect& current_area,
                                 const CCellView* view, QWidget* parent)
    : CDialog(parent, "Marker"),
      project_key_(std::move(project_key)),
      current_cell_(std::move(current_cell)),
      current_area_(current_area),
      view_(view) {}

std::string CScopeMarkerDlg::SectionOf(const std::string& project_key) {
  return "GlobalScopeMarkerList\\" + project_key;
}

// Go is the default button. Ok has its own id rather than IDOK, because IDOK is the result that
// tells the caller to go to a marker; OnCommand handles it.
bool CScopeMarkerDlg::Build() {
  SetDialogSize(236, 130);
  auto* list = new QListWidget(ControlParent());
  list->setSortingEnabled(true);
  AddWidget(kList, list, {7, 7, 100, 116});
  AddStatic(-1, "Cell name:", {114, 7, 60, 10});
  AddStatic(kCellName, "", {114, 18, 60, 10});
  AddStatic(-1, "Position:", {114, 32, 60, 10});
  AddStatic(kPosition, "", {114, 43, 60, 44});
  AddButton(kGo, "&Go", {180, 7, 50, 14}, true);
  AddButton(kAdd, "&Add", {180, 25, 50, 14});
  AddButton(kRemove, "&Remove", {180, 43, 50, 14});
  AddButton(kOk, "&Ok", {180, 91, 50, 14});
  AddButton(platform::IDCANCEL, "&Cancel", {180, 109, 50, 14});
  // This also covers moving through the list with the keyboard. Code that changes the list itself
  // has to block the signal if the texts beside it must not follow.
  QObject::connect(list, &QListWidget::currentRowChanged, this, [this](int row) { ShowMarker(row); });
  QObject::connect(list, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem*) { Go(); });
  return true;
}

bool CScopeMarkerDlg::OnInitDialog() {
  Load();
  return true;
}

// Rebuilds markers_ and the list from the profile and drops changes not yet saved. The two must
// end up with the same names, since rows are looked up in markers_ by their text.
void CScopeMarkerDlg::Load() {
  modified_ = false;
  markers_.clear();
  auto* list = ItemAs<QListWidget>(kList);
  // Filling the list could move the current row and call ShowMarker halfway through. The signals
  // stay blocked to the end of the function, which is why the first marker is shown by an explicit
  // call.
  const QSignalBlocker quiet(list);
  list->clear();
  const platform::CProfile profile = Profile();
  const std::string section = SectionOf(project_key_);
  for (int i = 1; i <= kReadLimit; ++i) {
    const std::string value = profile.GetString(section, ListValueName(i));
    // An empty value ends the list, while a malformed one below is only skipped and reading goes
    // on with the next number.
    if (value.empty()) break;
    const size_t cell_at = value.find(kCellNameTag);
    if (value.rfind(kMarkNameTag, 0) != 0 || cell_at == std::string::npos) continue;
    // The name ends one character (the separating blank) before the first cell tag.
    const size_t name_begin = sizeof kMarkNameTag - 1;
    // In "Markname:A Cellname:..." the name begins at 9 and the cell tag is at 11, which gives one
    // character, "A". With the tag at 10 or earlier there is no room for a name and it is empty.
    const std::string name = cell_at > name_begin + 1 ? value.substr(name_begin, cell_at - 1 - name_begin) : "";
    std::string text = value.substr(cell_at);
    const auto known = std::find_if(markers_.begin(), markers_.end(), [&](const auto& m) { return m.first == name; });
    // For a repeated name the later value wins but the earlier position stays. Adding a second row
    // would leave two rows that both lead to the same entry.
    if (known != markers_.end()) {
      known->second = std::move(text);
      continue;
    }
    markers_.emplace_back(name, std::move(text));
    list->addItem(QString::fromStdString(name));
  }
  if (!markers_.empty()) {
    list->setCurrentRow(0);
    ShowMarker(0);
  }
}

// The pointer leads into markers_ and is valid only until the vector changes. Names are compared
// exactly, so "A" and "a" are two markers.
const std::string* CScopeMarkerDlg::ValueOf(const std::string& name) const {
  for (const auto& m : markers_)
    if (m.first == name) return &m.second;
  return nullptr;
}

int CScopeMarkerDlg::HasMarker(const std::string& name) const { return ValueOf(name) ? 1 : 0; }

std::vector<std::string> CScopeMarkerDlg::MarkerNames() const {
  std::vector<std::string> names;
  for (const auto& m : markers_) names.push_back(m.first);
  return names;
}

std::vector<std::string> CScopeMarkerDlg::ListedNames() const {
  std::vector<std::string> names;
  const auto* list = ItemAs<QListWidget>(kList);
  for (int i = 0; list && i < list->count(); ++i) names.push_back(list->item(i)->text().toStdString());
  return names;
}

// When the row or its value is unusable, the texts already shown are left alone.
void CScopeMarkerDlg::ShowMarker(int row) {
  const auto* list = ItemAs<QListWidget>(kList);
  if (!list || row < 0 || row >= int(markers_.size()) || row >= list->count()) return;
  const std::string* value = ValueOf(list->item(row)->text().toStdString());
  if (!value) return;
  const ScopeMarkerPlace place = SplitScopeMarker(*value);
  if (!place.valid) return;
  SetItemText(kCellName, place.cell);
  SetItemText(kPosition, "Left:" + place.x1 + "\nBottom:" + place.y1 + "\nRight:" + place.x2 + "\nTop:" + place.y2);
}

void CScopeMarkerDlg::OnCommand(int id) {
  switch (id) {
    case kGo: return Go();
    case kAdd: return Add();
    case kRemove: return Remove();
    case kOk:
      // Ok saves without asking, and only if something was removed, since Add has written its own
      // change already.
      if (modified_) Save();
      return EndDialog(platform::IDCANCEL);
    default: return CDialog::OnCommand(id);
  }
}

void CScopeMarkerDlg::OnCancel() {
  if (modified_ && platform::ShowMessageBox("Marker change detected. Save marker change?", "",
                                            platform::MessageIcon::kQuestion,
                                            platform::MessageButtons::kYesNo) == platform::IDYES)
    Save();
  EndDialog(platform::IDCANCEL);
}

// The limit is tested before the name is asked for, so the user does not type one in vain. The
// name needs no second check here, because the name dialog does not end with IDOK while HasMarker
// finds it.
void CScopeMarkerDlg::Add() {
  if (int(markers_.size()) >= kMaxMarkers) {
    platform::ShowMessageBox("Marker number limitation exceed detected.", "", platform::MessageIcon::kStop);
    return;
  }
  CMarkerNameDlg ask(*this);
  if (ask.DoModal() != platform::IDOK) return;
  const Rect& a = current_area_;
  // The area is in database units and the stored text in micrometres, so 12500 is passed on as
  // 12.5.
  const auto um = [](int32_t v) { return FormatMicrons(v / 1000.0); };
  markers_.emplace_back(ask.Name(), std::string(kCellNameTag) + current_cell_ + " Left:" + um(a.left) + " Bottom:" +
                                        um(a.bottom) + " Right:" + um(a.right) + " Top:" + um(a.top));
  ItemAs<QListWidget>(kList)->addItem(QString::fromStdString(ask.Name()));
  // The whole of markers_ is written, so removals made earlier in this dialog are saved along with
  // the new marker. IDCANCEL then keeps the caller from zooming.
  Save();
  EndDialog(platform::IDCANCEL);
}

// Changes only the list and markers_; the profile stays as it is until a save, and modified_ makes
// Ok save and Cancel ask.
void CScopeMarkerDlg::Remove() {
  auto* list = ItemAs<QListWidget>(kList);
  const int row = list->currentRow();
  if (row < 0 || row >= list->count()) return;
  const std::string name = list->item(row)->text().toStdString();
  markers_.erase(std::remove_if(markers_.begin(), markers_.end(), [&](const auto& m) { return m.first == name; }),
                 markers_.end());
  {
    // The row that takes the selection is not shown: nothing is selected after a removal.
    const QSignalBlocker quiet(list);
    // takeItem hands the item over to the caller, so it must be deleted here. With row -1 set
    // next, Go and Remove do nothing until the user picks a row again.
    delete list->takeItem(row);
    list->setCurrentRow(-1);
  }
  SetItemText(kCellName, "");
  SetItemText(kPosition, "");
  modified_ = true;
}

void CScopeMarkerDlg::Go() {
  const auto* list = ItemAs<QListWidget>(kList);
  const int row = list->currentRow();
  if (row < 0 || row >= list->count()) return;
  const std::string* value = ValueOf(list->item(row)->text().toStdString());
  if (!value) return;
  const ScopeMarkerPlace place = SplitScopeMarker(*value);
  if (!place.valid) return;
  // The members are filled before EndDialog because the caller reads them after the dialog is
  // over.
  chosen_ = place;
  std::tie(first_corner_, second_corner_) = ScopeMarkerCorners(place, view_);
  EndDialog(platform::IDOK);
}

// Numbers the markers afresh from 1 without gaps: three markers become list1 to list3, and list4
// is written empty. With 100 markers the empty value is list101, the last one Load reads.
bool CScopeMarkerDlg::Save() {
  std::vector<std::pair<std::string, std::string>> values;
  for (const auto& [name, text] : markers_) {
    if (int(values.size()) >= kMaxMarkers) break;
    values.emplace_back(ListValueName(int(values.size()) + 1), std::string(kMarkNameTag) + name + " " + text);
  }
  // The empty value ends every later reading; older values beyond it stay as they were.
  values.emplace_back(ListValueName(int(values.size()) + 1), "");
  platform::CProfile profile = Profile();
  if (profile.WriteStrings(SectionOf(project_key_), values)) return true;
  platform::LogMessage(platform::kLogError, "ERROR>  The markers could not be saved: %s\r\n", profile.Error().c_str());
  return false;
}

// --- the Marker Name dialog ---

CMarkerNameDlg::CMarkerNameDlg(const CScopeMarkerDlg& owner)
    : CDialog(const_cast<CScopeMarkerDlg*>(&owner), "Marker Name"), owner_(owner) {}

bool CMarkerNameDlg::Build() {
  SetDialogSize(186, 46);
  AddStatic(-1, "Name :", {7, 9, 30, 10});
  AddEdit(kName, {40, 7, 139, 12});
  AddButton(platform::IDOK, "OK", {75, 25, 50, 14}, true);
  AddButton(platform::IDCANCEL, "Cancel", {129, 25, 50, 14});
  return true;
}

void CMarkerNameDlg::DoDataExchange(bool save) { ExchangeText(kName, name_, save); }

// The name has to be fetched from the edit field first, since HasMarker tests the member and not
// the control.
void CMarkerNameDlg::OnOK() {
  if (!UpdateData(true)) return;
  if (owner_.HasMarker(name_)) {
    platform::ShowMessageBox(platform::StrFormat("Marker name '%s' already exists.", name_.c_str()), "",
                             platform::MessageIcon::kStop);
    if (auto* edit = ItemAs<QLineEdit>(kName)) {
      edit->setFocus();
      edit->selectAll();
    }
    return;
  }
  EndDialog(platform::IDOK);
}
