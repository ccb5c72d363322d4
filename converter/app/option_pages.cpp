/*
 * Builds and runs the page for one conversion mode: path fields with browse buttons, plus the
 * options of that mode. Typed text arrives through Edited and a chosen file through Browse; both
 * store the path, let FollowNames derive the paired path and ask the owner to refresh its buttons.
 * Options move between the controls and the owner's settings in DoDataExchange, which on loading
 * also decides what is enabled. Handlers that reload the page read the controls first with
 * UpdateData(true), so that typing not yet exchanged is kept. The mode, 0 to 8, selects the
 * layout, the settings and the following rule.
 */
#include "converter/app/option_pages.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "converter/app/selection_dialogs.h"
#include "converter/app/tolvane_dlg.h"
#include "platform/base/prompts.h"
#include "platform/base/text.h"
#include "platform/ui/controls.h"

namespace converter {

namespace {

// Indexed by mode, so the order must match the cases in Build, DoDataExchange and FollowNames: 0
// to 2 export from Vantrix, 3, 6 and 8 import into it, and 4, 5 and 7 convert between the other
// formats.
const char* const kCaptions[9] = {" Vantrix To GDSII ", " Vantrix To CIF ", " Vantrix To DXF", " GDSII To Vantrix ",
                                  " GDSII To CIF ",     " GDSII To Text  ", " CIF To Vantrix ", " CIF To GDSII ",
                                  " DXF To Vantrix"};

// What the file dialog needs for one browse button. `filter` holds pairs of label and pattern
// parted by bars, with a double bar at the end.
struct BrowseKind {
  int button;
  const char* title;
  const char* filter;
  const char* extension;
};
// OnCommand scans this table to recognise a file browse, so a new button needs a row here and a
// field in FieldOfBrowse. The top cell button is left out because it opens a list of cells, not a
// file dialog.
const BrowseKind kBrowses[] = {
    {kProjectBrowse, "Open Project", "Projects (*.prj)|*.prj||", "prj"},
    {kCifBrowse, "Open CIF File", "CIF files (*.cif)|*.cif|All files (*.*)|*.*||", "cif"},
    {kGdsBrowse, "Open GDSII File", "GDSII Stream files (*.gds;*.sf)|*.gds;*.sf|All files (*.*)|*.*||", "gds"},
    {kDxfBrowse, "Open DXF File", "DXF files (*.dxf)|*.dxf|All files (*.*)|*.*||", "dxf"},
    {kTechBrowse, "Open Technology", "Technology files (*.tec)|*.tec||", "tec"},
    {kTextBrowse, "Open Text", "Text files (*.txt)|*.txt||", "txt"},
};

// The path field a browse button fills on a page of `mode`.
int FieldOfBrowse(int mode, int button) {
  // The project button has the same id on every page that has one, but mode 3 keeps its project in
  // a field with another id. The default covers kTextBrowse, the one table entry without a case.
  switch (button) {
    case kProjectBrowse: return mode == 3 ? kImportProjectEdit : kProjectEdit;
    case kCifBrowse: return kCifEdit;
    case kGdsBrowse: return kGdsEdit;
    case kDxfBrowse: return kDxfEdit;
    case kTechBrowse: return kTechEdit;
    default: return kTextEdit;
  }
}

// The following-names rule: the input path less its ending, with the paired ending.
bool Follow(const std::string& input, const std::vector<std::string>& endings, const std::string& paired,
            std::string* out) {
  // The first matching ending wins, whatever its case, and something must stand before it. With
  // the endings .gds and .sf and the paired ending .cif, "chip.SF" loses three characters and
  // becomes "chip.cif", while a bare ".gds" does not match.
  for (const std::string& e : endings) {
    if (input.size() > e.size() && platform::EndsWithNoCase(input, e)) {
      const size_t cut = e == ".sf" ? 3 : 4;
      *out = input.substr(0, input.size() - cut) + paired;
      return true;
    }
  }
  // `*out` is untouched here, so the callers leave the paired path as it was.
  return false;
}

}  // namespace

COptionPage::COptionPage(CTolvaneDlg& owner, int mode) : CDialog(nullptr, ""), owner_(owner), mode_(mode) {}

// Rows are stacked by `y`, in dialog units, and each helper moves it past what it added. In mode 8
// three paths take it from 12 to 60, three unwrapped numbers to 108 and four rows of 13 to 160;
// the tolerance field placed there ends at 172, inside the height of 188.
bool COptionPage::Build() {
  // Two dialog units lower than the frame it sits in, so the page stays inside it.
  SetDialogSize(250, 188);
  // The mode is used as an index before the switch can sort out unknown values, so it must be 0 to
  // 8.
  AddGroupBox(-1, kCaptions[mode_], {2, 0, 246, 188});
  int y = 12;
  auto path = [&](int edit, int browse, const char* label) {
    AddStatic(-1, label, {8, y + 2, 60, 8});
    QLineEdit* e = AddEdit(edit, {70, y, 140, 12});
    // Qt sends textEdited for typing but not for text set by code, so loading the page does not
    // run the following rule.
    QObject::connect(e, &QLineEdit::textEdited, this, [this, edit] { Edited(edit); });
    if (browse) AddButton(browse, "...", {214, y, 24, 12});
    y += 16;
  };
  auto check = [&](int id, const char* text) {
    AddCheckBox(id, text, {8, y, 230, 10});
    y += 13;
  };
  // A long label wraps onto a second line beside its field.
  auto number = [&](int id, const char* label) {
    QLabel* text = AddStatic(-1, label, {8, y + 2, 130, 8});
    // The label's natural width is compared with its box of 130 units. One that does not fit gets
    // 18 units of height for two lines, its field drops by 3 units to sit beside them, and the row
    // takes 22 units instead of 16.
    if (text->sizeHint().width() > text->width()) {
      text->setWordWrap(true);
      text->setGeometry(ToPixels({8, y, 130, 18}));
      AddEdit(id, {140, y + 3, 50, 12});
      y += 22;
      return;
    }
    AddEdit(id, {140, y, 50, 12});
    y += 16;
  };
  // Each pair of radios is a group of its own within the page.
  auto pair = [&](int first, const char* a, int second, const char* b) {
    // Qt makes radio buttons under one parent exclude each other. Without separate groups,
    // choosing a version in mode 6 would clear the chosen CIF format.
    auto* group = new QButtonGroup(this);
    group->addButton(AddRadio(first, a, {8, y, 140, 10}));
    group->addButton(AddRadio(second, b, {150, y, 92, 10}));
    y += 13;
  };
  auto version = [&] { pair(kVersionOld, "V7.1 and previous", kVersionNew, "Pro 2004 and above"); };
  auto cif_format = [&](bool recommended) {
    pair(kCifStandard, recommended ? "Standard Format  ( recommended )" : "Standard Format", kCifCadence, "Cadence Format");
  };
  auto path_type = [&] {
    AddStatic(-1, "Type", {8, y + 2, 30, 8});
    QComboBox* list = AddComboBox(kPathTypeList, {40, y, 190, 60}, false);
    // The setting is exchanged by position in this list, not by pathtype number: index 3 is
    // Pathtype 4.
    for (const char* t : {"Pathtype 0 : Square-Ended Path", "Pathtype 1 : Round-Ended Path",
                          "Pathtype 2 : Square-Ended Path", "Pathtype 4 : Square-Ended Path"})
      list->addItem(t);
    y += 16;
  };
  switch (mode_) {
    case 0: {
      path(kProjectEdit, kProjectBrowse, "Project");
      path(kGdsEdit, kGdsBrowse, "GDSII File");
      path(kTechEdit, kTechBrowse, "Technology");
      number(kChoppingEdit, "chopping polygons whose  number of vertices is greater than this number.");
      check(kMergeCheck, "Merging reference libraries into a single stream");
      check(kIncludeCheck, "Including reference libraries");
      check(kIgnoreGroupCheck, "Ignore group");
      // This list is exchanged by position too, so reordering its items would change what a saved
      // setting selects.
      QComboBox* list = AddComboBox(kGdsVersionList, {8, y, 150, 60}, false);
      for (const char* t : {"Less than 3.0", "GDSII Ver 3.0", "GDSII Ver 4.0", "GDSII Ver 5.0", "GDSII Ver 6.0 (recommended)"})
        list->addItem(t);
      break;
    }
    case 1:
      path(kProjectEdit, kProjectBrowse, "Project");
      path(kCifEdit, kCifBrowse, "CIF File");
      path(kTechEdit, kTechBrowse, "Technology");
      cif_format(true);
      check(kMergeCheck, "Merging reference libraries into a single stream");
      check(kIncludeCheck, "Including reference libraries");
      break;
    case 2:
      path(kProjectEdit, kProjectBrowse, "Project");
      path(kDxfEdit, kDxfBrowse, "DXF File");
      path(kTechEdit, kTechBrowse, "Technology");
      // This row holds a cell name, not a file path, but it is stored and exchanged like the
      // paths.
      path(kTopCellEdit, kTopCellBrowse, "Top Cell");
      number(kDxfUnitsEdit, "1 um in Vantrix is ... unit in DXF");
      check(kMergeCheck, "Merging reference libraries into a single stream");
      check(kIncludeCheck, "Including reference libraries");
      break;
    case 3:
      path(kTechEdit, kTechBrowse, "Technology");
      path(kImportProjectEdit, kProjectBrowse, "Project");
      path(kGdsEdit, kGdsBrowse, "GDSII File");
      version();
      check(kIgnorePlexCheck, "Ignore PLEX");
      check(kDefaultTechGds, "Use a default techfile");
      break;
    case 4:
      path(kGdsEdit, kGdsBrowse, "GDSII File");
      path(kCifEdit, kCifBrowse, "CIF File");
      path(kTechEdit, kTechBrowse, "Technology");
      break;
    case 5:
      path(kGdsEdit, kGdsBrowse, "GDSII File");
      path(kTextEdit, kTextBrowse, "Text File");
      break;
    // Both conversions from CIF share the extension, circle and path type rows. Only the one into
    // a project adds the version and default techfile choices.
    case 6:
    case 7:
      path(kCifEdit, kCifBrowse, "CIF File");
      if (mode_ == 6) path(kProjectEdit, kProjectBrowse, "Project");
      else path(kGdsEdit, kGdsBrowse, "GDSII File");
      path(kTechEdit, kTechBrowse, "Technology");
      cif_format(mode_ == 7);
      number(kBeginEdit, "Begin Extension (only Pathtype 4)");
      number(kEndEdit, "End Extension (only Pathtype 4)");
      number(kCircleEdit, "Circle Size (number of segments)");
      path_type();
      if (mode_ == 6) {
        version();
        check(kDefaultTechCif, "Use a default techfile");
      }
      break;
    case 8:
      path(kDxfEdit, kDxfBrowse, "DXF File");
      path(kProjectEdit, kProjectBrowse, "Project");
      path(kTechEdit, kTechBrowse, "Technology");
      number(kDxfUnitsEdit, "1 unit in DXF is ... um");
      number(kArcResolutionEdit, "Arc Resolution (degree)");
      number(kSegmentsEdit, "# of circle/ellipse segment");
      check(kLinkCheck, "Link Lines/Arcs");
      version();
      check(kDefaultTechDxf, "Use a default techfile");
      check(kPolylineCheck, "Include Polyline/Lwpolyline");
      // This row does not use `number` because its labels need ids of their own: ApplyLinkEnabling
      // greys them together with the field.
      AddStatic(kToleranceLabel, "Tolerance range", {8, y + 2, 80, 8});
      AddEdit(kToleranceEdit, {90, y, 50, 12});
      AddStatic(kToleranceUnit, "unit in DXF", {144, y + 2, 50, 8});
      break;
    default: break;
  }
  return true;
}

// Finds the string behind a field, or null for a control that holds no path. The two project
// fields can share one string because a page has at most one of them.
std::string* COptionPage::PathOf(int id) {
  switch (id) {
    case kProjectEdit: case kImportProjectEdit: return &paths_.project;
    case kGdsEdit: return &paths_.gds;
    case kCifEdit: return &paths_.cif;
    case kDxfEdit: return &paths_.dxf;
    case kTechEdit: return &paths_.tech;
    case kTopCellEdit: return &paths_.top_cell;
    // The tolerance field of mode 8 has the same id as the text field. Without the mode test, its
    // number would be exchanged as a path.
    case kTextEdit: return mode_ == 5 ? &paths_.text : nullptr;
    default: return nullptr;
  }
}

// With `save` the values go from the controls into the paths and settings, otherwise the other
// way. Settings are changed in place, so ApplyLinkEnabling sees a new value right after the
// exchange.
void COptionPage::DoDataExchange(bool save) {
  ConverterSettings& s = owner_.Settings();
  // One list serves all modes: Item drops the fields this page lacks, and PathOf those that are
  // not paths here.
  for (int id : {kProjectEdit, kImportProjectEdit, kGdsEdit, kCifEdit, kDxfEdit, kTechEdit, kTopCellEdit, kTextEdit})
    if (Item(id) && PathOf(id)) ExchangeText(id, *PathOf(id), save);
  auto version = [&](int& v) { ExchangeRadio({kVersionOld, kVersionNew}, v, save); };
  auto format = [&](int& v) { ExchangeRadio({kCifStandard, kCifCadence}, v, save); };
  // Bounds this wide leave the page with practically no limit of its own on the numbers.
  const double kBig = 1e9;
  switch (mode_) {
    case 0:
      ExchangeInt(kChoppingEdit, s.m2g_chopping, save, INT32_MIN, INT32_MAX);
      ExchangeCheck(kMergeCheck, s.m2g_merge, save);
      ExchangeCheck(kIncludeCheck, s.m2g_include, save);
      ExchangeCheck(kIgnoreGroupCheck, s.m2g_ignore_group, save);
      ExchangeIndex(kGdsVersionList, s.m2g_version, save);
      break;
    case 1:
      format(s.m2c_format);
      ExchangeCheck(kMergeCheck, s.m2c_merge, save);
      ExchangeCheck(kIncludeCheck, s.m2c_include, save);
      break;
    case 2:
      ExchangeDouble(kDxfUnitsEdit, s.m2d_units, save, -kBig, kBig);
      ExchangeCheck(kMergeCheck, s.m2d_merge, save);
      ExchangeCheck(kIncludeCheck, s.m2d_include, save);
      break;
    case 3:
      version(s.g2m_version);
      ExchangeCheck(kIgnorePlexCheck, s.g2m_ignore_plex, save);
      // This box is state of the page, not one of the saved settings, so it starts unchecked for
      // each new page.
      ExchangeCheck(kDefaultTechGds, use_default_tech_, save);
      break;
    case 6:
      format(s.c2m_format);
      ExchangeDouble(kBeginEdit, s.c2m_begin, save, -kBig, kBig);
      ExchangeDouble(kEndEdit, s.c2m_end, save, -kBig, kBig);
      ExchangeInt(kCircleEdit, s.c2m_circle, save, INT32_MIN, INT32_MAX);
      ExchangeIndex(kPathTypeList, s.c2m_path_type, save);
      version(s.c2m_version);
      ExchangeCheck(kDefaultTechCif, use_default_tech_, save);
      break;
    case 7:
      format(s.c2g_format);
      ExchangeDouble(kBeginEdit, s.c2g_begin, save, -kBig, kBig);
      ExchangeDouble(kEndEdit, s.c2g_end, save, -kBig, kBig);
      ExchangeInt(kCircleEdit, s.c2g_circle, save, INT32_MIN, INT32_MAX);
      ExchangeIndex(kPathTypeList, s.c2g_path_type, save);
      break;
    case 8:
      ExchangeDouble(kDxfUnitsEdit, s.d2m_unit, save, -kBig, kBig);
      ExchangeInt(kArcResolutionEdit, s.d2m_arc_resolution, save, INT32_MIN, INT32_MAX);
      ExchangeInt(kSegmentsEdit, s.d2m_segments, save, INT32_MIN, INT32_MAX);
      ExchangeCheck(kLinkCheck, s.d2m_link, save);
      version(s.d2m_version);
      ExchangeCheck(kDefaultTechDxf, use_default_tech_, save);
      ExchangeCheck(kPolylineCheck, s.d2m_polylines, save);
      ExchangeDouble(kToleranceEdit, s.d2m_tolerance, save, -kBig, kBig);
      break;
    // Modes 4 and 5 have paths but no options, so the loop above has done all their work.
    default: break;
  }
  // Comes last because the enabling depends on the values just loaded.
  if (!save) ApplyLinkEnabling();
}

// Looks at the settings and `use_default_tech_`, not at the check boxes, so a click handler has to
// call UpdateData(true) first or it would act on the state before the click.
void COptionPage::ApplyLinkEnabling() {
  if (mode_ == 8) {
    const bool on = owner_.Settings().d2m_link == 1;
    for (int id : {kPolylineCheck, kToleranceEdit, kToleranceLabel, kToleranceUnit}) EnableItem(id, on);
  }
  if (mode_ <= 2) {
    const int merge = mode_ == 0 ? owner_.Settings().m2g_merge : mode_ == 1 ? owner_.Settings().m2c_merge
                                                                             : owner_.Settings().m2d_merge;
    // Merging greys the including box but leaves its setting alone, so the old choice is back when
    // merging is switched off.
    EnableItem(kIncludeCheck, merge != 1);
  }
  if (mode_ == 3 || mode_ == 6 || mode_ == 8) {
    EnableItem(kTechEdit, !use_default_tech_);
    EnableItem(kTechBrowse, !use_default_tech_);
  }
}

void COptionPage::SetUseDefaultTechnology(bool on) {
  // The other modes have no such box; for them the call changes nothing, not even the technology
  // path.
  if (mode_ != 3 && mode_ != 6 && mode_ != 8) return;
  use_default_tech_ = on ? 1 : 0;
  // The path is dropped, not set aside: switching the box off again enables an empty field.
  if (on) paths_.tech.clear();
  // Loading also runs ApplyLinkEnabling, which greys or frees the technology field and its button.
  UpdateData(false);
}

// File browses are matched first, and Browse refreshes the owner's buttons itself. The other
// commands handled here reach the refresh at the end, unless the controls cannot be read or the
// cell list is cancelled. Unknown ids go to the base class.
void COptionPage::OnCommand(int id) {
  for (const BrowseKind& b : kBrowses)
    if (b.button == id) return Browse(id);
  if (id == kDefaultTechGds || id == kDefaultTechCif || id == kDefaultTechDxf) {
    if (!UpdateData(true)) return;
    SetUseDefaultTechnology(use_default_tech_ != 0);
  } else if (id == kLinkCheck || id == kMergeCheck) {
    if (!UpdateData(true)) return;
    ApplyLinkEnabling();
  } else if (id == kTopCellBrowse) {
    if (!UpdateData(true)) return;
    std::string chosen;
    // The cells are read at each press, from the project path just exchanged. The dialog writes to
    // a local string, so a cancel leaves the previous top cell in place.
    CTopCellDlg dlg(ReadProjectCells(owner_.Resolve(paths_.project)), chosen);
    if (dlg.DoModal() != platform::IDOK) return;
    paths_.top_cell = chosen;  // empty when no cell was checked
    UpdateData(false);
  } else {
    return CDialog::OnCommand(id);
  }
  owner_.UpdateButtons();
}

// The page is only a part of the dialog, so a cancel on it is passed on as a request to close the
// whole dialog.
void COptionPage::OnCancel() { owner_.OnClose(); }

void COptionPage::Browse(int id) {
  // OnCommand passes only ids it found in the table, so the loop is sure to set this.
  const BrowseKind* kind = nullptr;
  for (const BrowseKind& b : kBrowses)
    if (b.button == id) kind = &b;
  platform::FileDialogRequest request;
  request.title = kind->title;
  request.filter = kind->filter;
  request.default_extension = kind->extension;
  request.initial_folder = owner_.BaseFolder();
  owner_.SetBrowseOpen(true);
  const auto chosen = platform::Prompts().ChooseFile(request);
  // Reset before the test for a cancel, so the owner's flag does not stay on when no file is
  // chosen.
  owner_.SetBrowseOpen(false);
  if (!chosen) return;
  // The controls are read before the chosen path is stored. In the other order the old field text
  // would overwrite the choice, and without the read the reload below would drop typed options.
  UpdateData(true);
  const int field = FieldOfBrowse(mode_, id);
  if (std::string* p = PathOf(field)) *p = *chosen;
  // The old top cell was named for the previous project and need not exist in the new one.
  if (mode_ == 2 && field == kProjectEdit) paths_.top_cell.clear();
  FollowNames(field, false);
  UpdateData(false);
  owner_.UpdateButtons();
}

void COptionPage::Edited(int id) {
  if (filling_) return;
  // Reads just the edited field. A full UpdateData(true) at each keystroke would also exchange
  // number fields that are still half typed.
  if (std::string* p = PathOf(id)) *p = ItemText(id);
  FollowNames(id, true);
  owner_.UpdateButtons();
}

// Works from `paths_`, so the changed path must be stored before the call. A field that leads no
// other in this mode changes nothing, and a path without a known ending leaves its partner as it
// was.
void COptionPage::FollowNames(int field, bool typed) {
  std::string out;
  auto set = [&](int target, std::string* value) {
    *value = out;
    // Edited returns at once while this is set, so filling the partner cannot start another round
    // of following.
    filling_ = true;
    SetItemText(target, out);
    filling_ = false;
  };
  const std::vector<std::string> gds_endings = {".gds", ".sf"};
  switch (mode_) {
    case 0: case 1: case 2:
      if (field != kProjectEdit) return;
      if (Follow(paths_.project, {typed || mode_ == 1 ? ".prj" : "prj"}, mode_ == 0 ? ".gds" : mode_ == 1 ? ".cif" : ".dxf", &out))
        set(mode_ == 0 ? kGdsEdit : mode_ == 1 ? kCifEdit : kDxfEdit, mode_ == 0 ? &paths_.gds : mode_ == 1 ? &paths_.cif : &paths_.dxf);
      if (!typed) {
        // A browsed project brings its technology along.
        const std::string tech = ProjectTechnology(owner_.Resolve(paths_.project));
        // A project that yields no technology keeps the one already entered.
        if (!tech.empty()) {
          paths_.tech = tech;
          filling_ = true;
          SetItemText(kTechEdit, tech);
          filling_ = false;
        }
      }
      break;
    case 3:
      // Either GDSII ending leads to the project name: "chip.gds" and "chip.sf" both give
      // "chip.prj".
      if (field == kGdsEdit && Follow(paths_.gds, gds_endings, ".prj", &out)) set(kImportProjectEdit, &paths_.project);
      // Clearing the typed project refills it from a GDSII path ending in ".gds" only.
      if (field == kImportProjectEdit && typed && paths_.project.empty() && Follow(paths_.gds, {".gds"}, ".prj", &out))
        set(kImportProjectEdit, &paths_.project);
      break;
    case 4: case 5:
      if (field == kGdsEdit && Follow(paths_.gds, gds_endings, mode_ == 4 ? ".cif" : ".txt", &out))
        set(mode_ == 4 ? kCifEdit : kTextEdit, mode_ == 4 ? &paths_.cif : &paths_.text);
      break;
    case 6: case 7:
      if (field == kCifEdit && Follow(paths_.cif, {".cif"}, mode_ == 6 ? ".prj" : ".gds", &out))
        set(mode_ == 6 ? kProjectEdit : kGdsEdit, mode_ == 6 ? &paths_.project : &paths_.gds);
      break;
    case 8:
      if (field == kDxfEdit && Follow(paths_.dxf, {".dxf"}, ".prj", &out)) set(kProjectEdit, &paths_.project);
      break;
    default: break;
  }
}

}  // namespace converter
