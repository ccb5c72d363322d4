#pragma once
// Project scope markers: named places (a cell and a rectangle of it) kept per project in the editor's
// profile, section "GlobalScopeMarkerList\<project base name>", values "list1", "list2", ... each
// "Markname:<name> Cellname:<cell> Left:<x1> Bottom:<y1> Right:<x2> Top:<y2>" in micrometres; the first
// empty value ends the list.
//
// The modal "Marker" dialog lists them; Add asks for a name ("Marker Name" dialog) and stores the
// calling window's area under it at once, Remove drops one until Ok saves (Cancel asks), and Go (or a
// double click) ends the dialog with IDOK and the cell and two corner texts the caller opens and zooms
// to. Every other way out ends it with IDCANCEL.

#include <string>
#include <utility>
#include <vector>

#include "geometry/geo_types.h"
#include "platform/ui/dialog.h"

class CCellView;

// The parts of a marker's value text; `valid` is false when a tag is missing or out of order.
struct ScopeMarkerPlace {
  bool valid = false;
  std::string cell, x1, y1, x2, y2;
};

// Splits "Cellname:c Left:x1 Bottom:y1 Right:x2 Top:y2" by its tags in that order.
ScopeMarkerPlace SplitScopeMarker(const std::string& value);

// The two corner texts ("x1,y1" and "x2,y2") the Zoom command takes in `view`. While the view edits an
// instance in place they are the stored corners mapped into the edit cell, with six decimals; otherwise
// (or for a coordinate that is not a number in range) the stored texts as they are.
std::pair<std::string, std::string> ScopeMarkerCorners(const ScopeMarkerPlace& place, const CCellView* view);

class CScopeMarkerDlg : public platform::ui::CDialog {
 public:
  enum : int { kList = 1160, kCellName = 1371, kPosition = 1376, kGo = 1373, kAdd = 1339, kRemove = 1374, kOk = 1377 };
  static constexpr int kMaxMarkers = 100;

  // `project_key` names the profile section, `current_cell` and `current_area` (database units, the
  // view's frame) are what Add stores; `view` is the window Go converts the corners for (may be null).
  CScopeMarkerDlg(std::string project_key, std::string current_cell, const Rect& current_area,
                  const CCellView* view, QWidget* parent = nullptr);

  // The profile section of a project's markers.
  static std::string SectionOf(const std::string& project_key);

  // 1 when a marker of exactly that name (case counts) is listed, else 0.
  int HasMarker(const std::string& name) const;
  // Names in the order they are saved.
  std::vector<std::string> MarkerNames() const;
  // The names as the list shows them (sorted).
  std::vector<std::string> ListedNames() const;
  bool IsModified() const { return modified_; }

  // After Go: the marker's cell, its corners as the Zoom command takes them, and its stored parts.
  const std::string& CellName() const { return chosen_.cell; }
  const std::string& FirstCorner() const { return first_corner_; }
  const std::string& SecondCorner() const { return second_corner_; }
  const ScopeMarkerPlace& ChosenPlace() const { return chosen_; }

 protected:
  bool Build() override;
  bool OnInitDialog() override;
  void OnCommand(int id) override;
  void OnCancel() override;

 private:
  void Load();
  // Shows the marker at a row of the list; nothing for a row outside the markers or a malformed value.
  void ShowMarker(int row);
  void Add();
  void Remove();
  void Go();
  // Writes the first 100 markers as list1..listk and list(k+1) empty (list1 when there are none), in one
  // write. False (and a message) when the profile cannot be written.
  bool Save();
  const std::string* ValueOf(const std::string& name) const;

  std::string project_key_;
  std::string current_cell_;
  Rect current_area_;
  const CCellView* view_;
  bool modified_ = false;
  // Name and value text, in the order read and added; a repeated name keeps its first place.
  std::vector<std::pair<std::string, std::string>> markers_;
  std::string first_corner_, second_corner_;
  ScopeMarkerPlace chosen_;
};

// The modal "Marker Name" dialog: one name, refused while `owner` already lists it (the dialog stays
// open with the name selected).
class CMarkerNameDlg : public platform::ui::CDialog {
 public:
  enum : int { kName = 1375 };
  explicit CMarkerNameDlg(const CScopeMarkerDlg& owner);
  const std::string& Name() const { return name_; }

 protected:
  bool Build() override;
  void DoDataExchange(bool save) override;
  void OnOK() override;

 private:
  const CScopeMarkerDlg& owner_;
  std::string name_;
};
