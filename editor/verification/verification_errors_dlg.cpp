#include "editor/verification/verification_errors_dlg.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QStyle>

#include <cmath>

#include "editor/commands/command_host.h"
#include "editor/database/cell.h"
#include "editor/document/verification_errors.h"
#include "editor/frame/view/cell_view.h"
#include "editor/verification/error_filter_dlg.h"
#include "editor/verification/results/verification_commands.h"
#include "platform/base/install.h"
#include "platform/base/prompts.h"
#include "platform/base/profile.h"
#include "platform/ui/controls.h"
#include "platform/ui/striped_list.h"

namespace {

platform::CProfile EditorProfile() {
  return platform::CProfile(platform::ProfileRoot::kCurrentUser, platform::kEditorProfileKey);
}

constexpr char kSection[] = "ErrorDlgPosition";

// The document's dialog object lives beside it and goes with it.
struct CDialogHolder : CCellDoc::Attachment {
  std::unique_ptr<CVerificationErrorsDlg> dialog;
};

const int kKindIds[] = {CVerificationErrorsDlg::kIdDrc, CVerificationErrorsDlg::kIdErc, CVerificationErrorsDlg::kIdLvs,
                        CVerificationErrorsDlg::kIdXcal, CVerificationErrorsDlg::kIdFault};

}  // namespace

CVerificationErrorsDlg::CVerificationErrorsDlg(CCellDoc* doc) : CDialog(nullptr, "Verification Errors"), doc_(doc) {}

CVerificationErrorsDlg::~CVerificationErrorsDlg() = default;

CVerificationErrorsDlg* CVerificationErrorsDlg::ForDocument(CCellDoc* doc) {
  if (!doc) return nullptr;
  auto* holder = dynamic_cast<CDialogHolder*>(doc->GetErrorsDialog());
  if (!holder) {
    auto made = std::make_unique<CDialogHolder>();
    made->dialog = std::make_unique<CVerificationErrorsDlg>(doc);
    holder = made.get();
    doc->SetErrorsDialog(std::move(made));
  }
  return holder->dialog.get();
}

int CVerificationErrorsDlg::ShowForDocument(CCellDoc* doc, int mode) {
  if (mode < 0 || mode > 4) return 0;
  CVerificationErrorsDlg* dialog = ForDocument(doc);
  if (!dialog) return 0;
  if (dialog->IsCreated() && dialog->isVisible()) {
    // An open dialog showing old results would mislead: the kind words load again in their mode.
    if (mode == 0) {
      dialog->raise();
      return 0;
    }
    dialog->SetMode(mode);
    return 1;
  }
  auto* view = dynamic_cast<CCellView*>(doc->GetCellView());
  if (!view || !dialog->CreateForDocument(doc, view, 0)) return 0;
  dialog->SetMode(mode);
  dialog->show();
  return 1;
}

bool CVerificationErrorsDlg::CreateForDocument(CCellDoc* doc, CCellView* parent, int caption_kind) {
  if (!doc || !parent) return false;
  doc_ = doc;
  static const char* const kCaptions[] = {"Verification Errors", "Verification Errors - DRC",
                                          "Verification Errors - ERC", "Verification Errors - LVS",
                                          "Verification Errors - XCalibre"};
  SetCaption(kCaptions[caption_kind >= 1 && caption_kind <= 4 ? caption_kind : 0]);
  closing_ = false;
  if (!Create(nullptr)) return false;
  ShowItem(kIdFault, false);
  const platform::CProfile profile = EditorProfile();
  move(int(profile.GetInt(kSection, "XPos", 0)), int(profile.GetInt(kSection, "YPos", 0)));
  setWindowFlag(Qt::WindowStaysOnTopHint, false);
  folded_ = 0;
  if (profile.GetInt(kSection, "FOLDED", 0)) Fold();
  return true;
}

bool CVerificationErrorsDlg::Build() {
  SetDialogSize(202, 205);
  AddButton(kIdRestore, "", {0, 0, 16, 14})->setIcon(style()->standardIcon(QStyle::SP_TitleBarNormalButton));
  list_ = new platform::ui::CStripedListCtrl;
  AddWidget(kIdList, list_, {7, 7, 188, 90});
  list_->SetColumns({{"#", 40}, {"Message", 300}});
  list_->SetOnClick([this](int row) { PickRow(row, true); });
  list_->SetOnSelectionChange([this](int row) { PickRow(row, false); });
  AddButton(kIdMinimize, "M&inimize dialog", {7, 100, 92, 14});
  AddButton(kIdFold, "&Fold dialog", {104, 100, 91, 14});
  AddGroupBox(-1, "Verification", {7, 117, 188, 24});
  const char* const kKinds[] = {"&DRC", "&ERC", "L&VS", "&XCAL", "&FAULT"};
  for (int i = 0; i < 5; ++i) AddRadio(kKindIds[i], kKinds[i], {12 + 36 * i, 127, 34, 10});
  AddStatic(-1, "F&ont size", {7, 146, 34, 8});
  auto* spin = new platform::ui::CSpinControl;
  spin->SetRangeAndStep(-1000, 1000, 1);
  spin->SetOnStep([this](int current, int delta) {
    StepFontSize(delta);
    return current + delta;
  });
  AddWidget(kIdFontSpin, spin, {42, 144, 20, 12});
  AddCheckBox(kIdScroll, "&Scroll to error", {66, 145, 63, 10});
  AddCheckBox(kIdShowMessage, "Show &Message", {130, 145, 66, 10});
  AddButton(kIdFilter, "Error Filtering", {7, 158, 60, 14});
  AddGroupBox(-1, "Search", {70, 156, 125, 20});
  AddStatic(-1, "Search pattern", {74, 164, 53, 8});
  AddEdit(kIdPattern, {129, 162, 63, 12});
  AddButton(kIdLoad, "&Load", {7, 184, 44, 14});
  AddButton(kIdShowAll, "Show &All", {55, 184, 44, 14});
  AddButton(kIdHide, "&Hide", {103, 184, 44, 14});
  AddButton(kIdClose, "&Close", {151, 184, 44, 14});
  return true;
}

bool CVerificationErrorsDlg::OnInitDialog() {
  if (doc_) show_message_ = doc_->GetShowErrorMessages();
  UpdateData(false);
  if (QWidget* w = Item(kIdPattern)) w->setFocus();
  ShowItem(kIdRestore, false);
  return true;
}

void CVerificationErrorsDlg::DoDataExchange(bool save) {
  // Radio buttons, checks and the pattern: nothing here can fail a check.
  const int before = choice_;
  ExchangeRadio({kIdDrc, kIdErc, kIdLvs, kIdXcal, kIdFault}, choice_, save);
  if (choice_ < 0) choice_ = before;
  ExchangeCheck(kIdScroll, scroll_to_error_, save);
  ExchangeCheck(kIdShowMessage, show_message_, save);
  ExchangeText(kIdPattern, pattern_, save);
}

void CVerificationErrorsDlg::TakeControls() {
  if (IsCreated()) UpdateData(true);
}

void CVerificationErrorsDlg::SetMode(int mode) {
  if (mode == 0) {
    if (doc_ && doc_->GetErrorList()) FillList(doc_->GetErrorList());
    if (doc_ && doc_->GetLoadedErrorKind() != 0) choice_ = doc_->GetLoadedErrorKind() - 1;
    UpdateData(false);
    return;
  }
  if (mode < 1 || mode > 4) return;
  choice_ = mode - 1;
  UpdateData(false);
  LoadResults();
}

void CVerificationErrorsDlg::LoadResults() {
  TakeControls();
  CCommandHost* host = CommandHost();
  CProject* project = host ? host->GetProject() : nullptr;
  if (!doc_ || !project || !doc_->GetTopCell()) return;
  std::string xcal_path;
  if (choice_ == 3) {
    platform::FileDialogRequest request;
    request.title = "Open";
    request.overwrite_prompt = true;
    std::optional<std::string> chosen = platform::Prompts().ChooseFile(request);
    if (!chosen) return;  // cancelled: nothing changes
    xcal_path = *chosen;
  }
  ResultReader reader;
  int filtered = 0;
  std::unique_ptr<CErrorList> list = ReadDocumentErrors(doc_, project, choice_, pattern_, xcal_path, &reader, &filtered);
  if (choice_ == 3 && list) reader.CopyRuleDescriptions(&descriptions_);
  if (list) {
    CErrorList* kept = list.get();
    doc_->SetErrorList(std::move(list));
    doc_->SetLoadedErrorKind(choice_ + 1);
    FillList(kept);
  }
  RedrawView();
}

void CVerificationErrorsDlg::FillList(CErrorList* list) {
  rows_.clear();
  if (!list) {
    if (list_) list_->SetRows(0, nullptr);
    return;
  }
  CCommandHost* host = CommandHost();
  const int t = ApplyFilterFile(ErrorFilterFilePath(host ? host->GetProject() : nullptr), choice_, list);
  char text[96];
  if (t == 0)
    std::snprintf(text, sizeof text, "!!! There is no error type was filtered !!!");
  else if (t == 1)
    std::snprintf(text, sizeof text, "!!! There is %d error type was filtered !!!", t);
  else
    std::snprintf(text, sizeof text, "!!! There are %d error types were filtered !!!", t);
  status_ = text;
  rows_.reserve(list->Size());
  for (uint32_t i = 0; i < list->Size(); ++i) {
    const ErrorRecord& r = (*list)[i];
    if (r.enabled && r.has_message && !list->MessageText(r).empty()) rows_.push_back(i);
  }
  if (!list_) return;
  list_->SetRows(int(rows_.size()) + 1, [this](int row, int column) -> std::string {
    if (row == 0) return column == 0 ? std::string("-") : status_;
    const CErrorList* errors = doc_ ? doc_->GetErrorList() : nullptr;
    const uint32_t index = rows_[size_t(row - 1)];
    if (!errors || index >= errors->Size()) return std::string();
    const ErrorRecord& r = (*errors)[index];
    return column == 0 ? std::to_string(r.number) : errors->MessageText(r);
  });
}

int CVerificationErrorsDlg::ErrorOfRow(int row) const {
  if (row <= 0 || size_t(row) > rows_.size()) return -1;
  const CErrorList* errors = doc_ ? doc_->GetErrorList() : nullptr;
  const uint32_t index = rows_[size_t(row - 1)];
  return errors && index < errors->Size() ? (*errors)[index].number : -1;
}

void CVerificationErrorsDlg::PickRow(int row, bool click) {
  if (row < 0) return;
  if (row == 0) {
    if (click) OpenFilter();
    return;
  }
  CErrorList* errors = doc_ ? doc_->GetErrorList() : nullptr;
  if (!errors || !doc_->GetCellView()) return;
  const int number = ErrorOfRow(row);
  const CErrorList& list = *errors;
  if (number < 0 || size_t(number) >= list.Size() || !list[size_t(number)].has_message) return;
  errors->ShowOnly(size_t(number));
  TakeControls();
  if (scroll_to_error_)
    doc_->CenterOnError(number);
  else
    RedrawView();
  if (click && !descriptions_.empty()) {
    auto it = descriptions_.find(list.MessageText(list[size_t(number)]));
    list_->setToolTip(QString::fromStdString(it == descriptions_.end() ? std::string() : it->second));
  }
}

std::string CVerificationErrorsDlg::ListToolTip() const { return list_ ? list_->toolTip().toStdString() : ""; }

void CVerificationErrorsDlg::StepFontSize(int delta) {
  CErrorList* errors = doc_ ? doc_->GetErrorList() : nullptr;
  if (!errors || delta == 0) return;
  errors->ChangeMagnifications([delta](double m) { return delta < 0 ? m * 2 : (m > 0.03 ? m / 2 : m); });
  RedrawView();
}

void CVerificationErrorsDlg::OpenFilter() {
  TakeControls();
  if (!doc_ || (choice_ != 0 && choice_ != 1)) return;
  CErrorFilterDlg filter(doc_, choice_, this);
  filter.DoModal();
  // Read anew and filtered as the file now stands, whichever way the filter closed.
  LoadResults();
}

void CVerificationErrorsDlg::Fold() {
  platform::CProfile profile = EditorProfile();
  if (!folded_) {
    profile.WriteInt(kSection, "DialogWidth", width());
    profile.WriteInt(kSection, "DialogHeight", height());
    const QWidget* fold = Item(kIdFold);
    resize(width(), list_->height() + (fold ? fold->height() : 0) + 50);
    folded_ = 1;
  } else {
    resize(int(profile.GetInt(kSection, "DialogWidth", 183)), int(profile.GetInt(kSection, "DialogHeight", 200)));
    folded_ = 0;
  }
}

void CVerificationErrorsDlg::Minimize() {
  ShowItem(kIdRestore, true);
  list_->hide();
  saved_width_ = width();
  saved_height_ = height();
  resize(29, 25);
  minimized_ = true;
}

void CVerificationErrorsDlg::Restore() {
  ShowItem(kIdRestore, false);
  list_->show();
  resize(saved_width_, saved_height_);
  minimized_ = false;
}

void CVerificationErrorsDlg::OnCommand(int id) {
  switch (id) {
    case kIdLoad: LoadResults(); return;
    case kIdShowAll:
      if (doc_) doc_->ShowAllErrors();
      return;
    case kIdHide:
      if (doc_) doc_->HideErrors();
      return;
    case kIdClose: CloseDialog(); return;
    case kIdFilter: OpenFilter(); return;
    case kIdFold: Fold(); return;
    case kIdMinimize: Minimize(); return;
    case kIdRestore: Restore(); return;
    case kIdShowMessage:
      TakeControls();
      if (doc_) doc_->SetShowErrorMessages(show_message_);
      RedrawView();
      return;
    default: CDialog::OnCommand(id);
  }
}

void CVerificationErrorsDlg::OnCancel() { CloseDialog(); }

void CVerificationErrorsDlg::CloseDialog() {
  if (closing_) return;
  closing_ = true;
  platform::CProfile profile = EditorProfile();
  profile.WriteInt(kSection, "XPos", x());
  profile.WriteInt(kSection, "YPos", y());
  profile.WriteInt(kSection, "FOLDED", folded_);
  const CErrorList* errors = doc_ ? doc_->GetErrorList() : nullptr;
  if (errors && !errors->Empty() && (*errors)[0].has_message) {
    const double m = (*errors)[0].message.magnification * 1000;
    profile.WriteInt("Error", "ErrorFontSize", int64_t(m < 0 ? -std::floor(-m + 0.5) : std::floor(m + 0.5)));
  }
  if (minimized_) Restore();
  EndDialog(platform::IDCANCEL);
  hide();
}

void CVerificationErrorsDlg::keyPressEvent(QKeyEvent* event) {
  // Enter loads again whichever control has the focus; Esc closes. Neither goes further.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    event->accept();
    LoadResults();
    return;
  }
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    CloseDialog();
    return;
  }
  CDialog::keyPressEvent(event);
}

void CVerificationErrorsDlg::closeEvent(QCloseEvent* event) {
  CloseDialog();
  CDialog::closeEvent(event);
}

CCellView* CVerificationErrorsDlg::View() const {
  return doc_ ? dynamic_cast<CCellView*>(doc_->GetCellView()) : nullptr;
}

void CVerificationErrorsDlg::RedrawView() {
  if (!doc_ || !doc_->GetCellView()) return;
  doc_->GetCellView()->SetNeedsRedraw(true);
  doc_->GetCellView()->Redraw();
}

void InstallVerificationErrorsDialog() { CurrentShowErrorsHandler() = &CVerificationErrorsDlg::ShowForDocument; }
