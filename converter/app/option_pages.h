#pragma once
// The option pages of the conversion dialog, one per mode: frameless child dialogs inside its frame. Each
// keeps its own paths; its options are the dialog's saved settings, exchanged in place. Ids repeat
// across pages, so a control is addressed as page(mode).Item(id).

#include <string>

#include "converter/run/settings.h"
#include "platform/ui/dialog.h"

namespace converter {

class CTolvaneDlg;

// The paths a page holds (what it does not have stays empty).
struct PagePaths {
  std::string project, gds, cif, dxf, text, tech, top_cell;
};

// Control ids of the pages.
enum PageId {
  kProjectEdit = 1016, kGdsEdit = 1017, kTechEdit = 1018, kProjectBrowse = 1019, kGdsBrowse = 1020,
  kTechBrowse = 1021, kTopCellEdit = 1023, kChoppingEdit = 1025, kIncludeCheck = 1026, kMergeCheck = 1027,
  kCifEdit = 1029, kCifBrowse = 1030, kCifStandard = 1031, kCifCadence = 1032, kDxfUnitsEdit = 1033,
  kDxfEdit = 1034, kArcResolutionEdit = 1035, kDxfBrowse = 1036, kSegmentsEdit = 1037, kImportProjectEdit = 1038,
  kTextEdit = 1039, kToleranceEdit = 1039, kTextBrowse = 1040, kLinkCheck = 1041, kCircleEdit = 1046,
  kPathTypeList = 1047, kBeginEdit = 1048, kEndEdit = 1049, kVersionOld = 1051, kVersionNew = 1052,
  kTopCellBrowse = 1060, kIgnorePlexCheck = 1065, kIgnoreGroupCheck = 1067, kGdsVersionList = 1068,
  kDefaultTechGds = 1069, kDefaultTechCif = 1070, kDefaultTechDxf = 1071, kPolylineCheck = 1072,
  kToleranceLabel = 1073, kToleranceUnit = 1074,
};

class COptionPage : public platform::ui::CDialog {
 public:
  COptionPage(CTolvaneDlg& owner, int mode);

  int Mode() const { return mode_; }
  PagePaths& Paths() { return paths_; }
  const PagePaths& Paths() const { return paths_; }
  bool UsesDefaultTechnology() const { return use_default_tech_ != 0; }
  // The check box's effect, as the dialog applies -notech at start.
  void SetUseDefaultTechnology(bool on);
  // The id of the page's project field (1038 on the GDSII import page, else 1016).
  int ProjectId() const { return mode_ == 3 ? kImportProjectEdit : kProjectEdit; }

 protected:
  bool Build() override;
  void DoDataExchange(bool save) override;
  void OnCommand(int id) override;
  void OnOK() override {}
  void OnCancel() override;

 private:
  void Browse(int id);
  // The paired path rebuilt from the input field's ending; `typed` tells a typed change from a browse.
  void FollowNames(int field, bool typed);
  void ApplyLinkEnabling();
  void Edited(int id);
  int DefaultTechId() const { return mode_ == 3 ? kDefaultTechGds : mode_ == 6 ? kDefaultTechCif : kDefaultTechDxf; }
  std::string* PathOf(int id);

  CTolvaneDlg& owner_;
  int mode_;
  PagePaths paths_;
  int use_default_tech_ = 0;
  bool filling_ = false;
};

}  // namespace converter
