/*
 * Lets the user print either fitted to a number of columns or at a scale, and keeps the numbers
 * that follow from the choice up to date. OnInitDialog loads the profile's settings,
 * DoDataExchange moves them between options_ and the controls, and text or combo changes then
 * drive UpdateRows, UpdatePageCounts and OnLabelTypeChange. The first two work from page_ and
 * area_, so the caller has to give these through SetContext before the dialog runs. Nothing here
 * writes the profile; the caller reads the outcome from Options().
 */
#include "editor/frame/dialogs/print_options_dlg.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>

#include "platform/base/install.h"
#include "platform/base/profile.h"
#include "platform/base/text.h"

namespace {

platform::CProfile Profile() {
  return platform::CProfile(platform::ProfileRoot::kCurrentUser, platform::kEditorProfileKey);
}

}  // namespace

bool CPrintOptionsDlg::Build() {
  SetDialogSize(250, 220);
  AddGroupBox(0, "Print Size", {7, 4, 236, 62});
  AddRadio(kFit, "&Fit to Paper", {14, 15, 60, 10});
  AddStatic(0, "Columns", {78, 16, 31, 8});
  AddEdit(kColumns, {110, 14, 30, 12});
  AddStatic(0, "Rows", {148, 16, 22, 8});
  AddEdit(kRows, {172, 14, 30, 12});
  AddRadio(kScaleRadio, "&Scale", {14, 34, 40, 10});
  AddEdit(kScale, {78, 32, 62, 12});
  AddStatic(0, "(", {146, 34, 4, 8});
  AddEdit(kScaleColumns, {152, 32, 24, 12})->setReadOnly(true);
  AddStatic(0, "X", {178, 34, 6, 8});
  AddEdit(kScaleRows, {186, 32, 24, 12})->setReadOnly(true);
  AddStatic(0, ")", {212, 34, 4, 8});
  AddCheckBox(kFrame, "Print &Frame", {14, 50, 60, 10});
  AddCheckBox(kHatch, "&Use Hatch Pattern", {80, 50, 90, 10});
  AddGroupBox(0, "Title Block", {7, 70, 236, 120});
  AddRadio(kTagBox, "&Tag Box", {14, 82, 50, 10});
  AddRadio(kSingleLine, "Sin&gle Line", {70, 82, 60, 10});
  for (int row = 0; row < 3; ++row) {
    // The label rows lie 28 units apart, at y 100, 128 and 156. Their name and value ids
    // interleave: row 1 has type 1084, name 1088 and value 1089.
    const int y = 100 + row * 28;
    QComboBox* kinds = AddComboBox(TypeId(row), {14, y, 50, 60}, false);
    // The position of an entry is the kind that gets stored, and OnLabelTypeChange compares it
    // with kPrintLabelCustom, so reordering the entries would change what saved settings mean.
    kinds->addItems({"None", "Title", "Date", "Custom"});
    QObject::connect(kinds, &QComboBox::currentIndexChanged, this, [this, row](int) { OnLabelTypeChange(row); });
    AddEdit(NameId(row), {70, y, 70, 12});
    AddEdit(ValueId(row), {146, y, 90, 12});
  }
  AddButton(kPrinterSetup, "&Printer Setup", {7, 198, 70, 14});
  AddButton(platform::IDOK, "&OK", {137, 198, 50, 14}, true);
  AddButton(platform::IDCANCEL, "&Cancel", {193, 198, 50, 14});
  QObject::connect(ItemAs<QLineEdit>(kColumns), &QLineEdit::textChanged, this, [this] { UpdateRows(); });
  QObject::connect(ItemAs<QLineEdit>(kScale), &QLineEdit::textChanged, this, [this] { UpdatePageCounts(); });
  return true;
}

bool CPrintOptionsDlg::OnInitDialog() {
  stored_ = LoadPrintOptions(Profile(), true);
  options_ = stored_;
  loading_ = true;
  const bool ok = CDialog::OnInitDialog();
  // A combo that already stands at the stored index emits no change signal, so each row is brought
  // in line by hand.
  for (int row = 0; row < 3; ++row) OnLabelTypeChange(row);
  loading_ = false;
  EnableScaleControls();
  UpdatePageCounts();
  return ok;
}

void CPrintOptionsDlg::DoDataExchange(bool save) {
  int scale_mode = options_.scale_mode;
  ExchangeRadio({kFit, kScaleRadio}, scale_mode, save);
  options_.scale_mode = scale_mode;
  // Writing Columns can fire UpdateRows on load; the stored row count is written after it and so
  // has the last word.
  ExchangeInt(kColumns, options_.columns, save, 1, 1000);
  ExchangeInt(kRows, options_.rows, save, 1, 1000000);
  ExchangeDouble(kScale, options_.scale, save, 0.001, 1e9, "%g");
  ExchangeCheck(kFrame, options_.frame, save);
  ExchangeCheck(kHatch, options_.use_hatch, save);
  ExchangeRadio({kTagBox, kSingleLine}, options_.tag_type, save);
  for (int row = 0; row < 3; ++row) {
    PrintLabelRow& label = options_.labels[size_t(row)];
    ExchangeIndex(TypeId(row), label.kind, save);
    ExchangeText(NameId(row), label.name, save);
    ExchangeText(ValueId(row), label.value, save);
  }
}

void CPrintOptionsDlg::EnableScaleControls() {
  const bool scale = ItemAs<QAbstractButton>(kScaleRadio) && ItemAs<QAbstractButton>(kScaleRadio)->isChecked();
  EnableItem(kScale, scale);
  EnableItem(kColumns, !scale);
  EnableItem(kRows, false);  // Rows follows Columns
}

void CPrintOptionsDlg::OnCommand(int id) {
  if (id == kFit || id == kScaleRadio) return EnableScaleControls();
  if (id == kPrinterSetup) {
    if (printer_setup_) page_ = printer_setup_();
    // Another page changes both the rows that fit and the counts the scale gives, so both are
    // worked out again.
    UpdateRows();
    return UpdatePageCounts();
  }
  CDialog::OnCommand(id);
}

void CPrintOptionsDlg::OnLabelTypeChange(int row) {
  auto* kinds = ItemAs<QComboBox>(TypeId(row));
  if (!kinds) return;
  const int kind = kinds->currentIndex();
  const bool custom = kind == kPrintLabelCustom;
  // A custom row shows its stored texts again; the others show what they print.
  PrintLabelRow shown{kind, stored_.labels[size_t(row)].name, stored_.labels[size_t(row)].value};
  if (!custom) {
    const auto texts = PrintLabelTexts(shown, "<structure name>", std::time(nullptr));
    shown.name = texts.first, shown.value = texts.second;
  }
  SetItemText(NameId(row), shown.name);
  SetItemText(ValueId(row), shown.value);
  EnableItem(NameId(row), custom);
  EnableItem(ValueId(row), custom);
}

// Derives Rows from Columns, using the frame option in force and not the box ticked in this
// dialog. Empty, unreadable or below-1 input leaves the old row count standing, as happens while
// the user is still typing.
void CPrintOptionsDlg::UpdateRows() {
  const std::string text = ItemText(kColumns);
  const std::optional<int32_t> columns = platform::ParseInt32(text);
  if (text.empty() || !columns || *columns < 1) return;
  SetItemText(kRows, platform::StrFormat("%d", FitRows(page_, frame_in_force_, area_, *columns)));
}

void CPrintOptionsDlg::UpdatePageCounts() {
  const std::string text = ItemText(kScale);
  const std::optional<double> scale = platform::ParseDouble(text);
  // An emptied box keeps the last counts, while a scale that cannot be read or gives no page
  // geometry blanks them.
  if (text.empty()) return;
  PageGeometry g;
  if (!scale || !ComputePageGeometry(page_, *scale, area_, &g)) {
    SetItemText(kScaleColumns, "");
    SetItemText(kScaleRows, "");
    return;
  }
  options_.scale_columns = int(g.columns), options_.scale_rows = int(g.rows);
  SetItemText(kScaleColumns, platform::StrFormat("%d", options_.scale_columns));
  SetItemText(kScaleRows, platform::StrFormat("%d", options_.scale_rows));
}
