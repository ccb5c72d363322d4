/*
 * Lets the user choose what a bitmap capture contains and where it goes, and remembers the choices
 * in the profile. OnInitDialog loads them into choices_, DoDataExchange moves them between that
 * member and the controls, and OnCapture checks and stores them before closing. The capture itself
 * is left to the caller, which receives the choices through the installed dialog entry.
 */
#include "editor/frame/dialogs/create_bitmap_dlg.h"

#include "editor/commands/command_dialogs.h"
#include "platform/base/install.h"
#include "platform/base/log.h"
#include "platform/base/profile.h"
#include "platform/base/prompts.h"
#include "platform/base/text.h"

namespace {

platform::CProfile Profile() {
  return platform::CProfile(platform::ProfileRoot::kCurrentUser, platform::kEditorProfileKey);
}

// The length test comes first because size() - 4 would wrap around for a shorter name. Case is
// ignored, so "chip.BMP" passes.
bool HasBmpExtension(const std::string& name) {
  return name.size() >= 4 && platform::EqualsNoCase(std::string_view(name).substr(name.size() - 4), ".bmp");
}

}  // namespace

bool CCreateBitmapDlg::Build() {
  SetDialogSize(218, 150);
  AddGroupBox(0, "Options", {7, 4, 204, 66});
  AddCheckBox(kBackground, "Use Background Color", {14, 15, 94, 10});
  AddCheckBox(kLineColour, "Use Line Color", {14, 28, 90, 10});
  AddCheckBox(kFill, "Use Fill Pattern", {14, 41, 90, 10});
  AddCheckBox(kErrors, "Draw Verification Errors", {110, 15, 98, 10});
  AddCheckBox(kRulers, "Draw Rulers", {110, 28, 98, 10});
  AddGroupBox(0, "Area", {7, 72, 98, 36});
  AddRadio(kFullScreen, "Full Screen", {14, 82, 80, 10});
  AddRadio(kDesignatedArea, "Designated Area", {14, 94, 80, 10});
  AddGroupBox(0, "Destination", {110, 72, 101, 36});
  AddRadio(kClipboard, "ClipBoard", {117, 82, 80, 10});
  AddRadio(kBitmapFile, "Bitmap File", {117, 94, 80, 10});
  AddEdit(kFileName, {7, 113, 150, 12});
  AddButton(kBrowse, "&Browse", {161, 112, 50, 14});
  AddButton(kCapture, "Capture", {52, 131, 50, 14}, true);
  AddButton(kCancel, "Cancel", {116, 131, 50, 14});
  return true;
}

bool CCreateBitmapDlg::OnInitDialog() {
  // Mode 1 only hides the two boxes. Their values are still loaded and exchanged below, so a
  // capture in this mode does not reset them in the profile.
  if (mode_ == 1) {
    ShowItem(kErrors, false);
    ShowItem(kRulers, false);
  }
  const platform::CProfile profile = Profile();
  // The second argument is what a user without stored choices gets: line colours and fill patterns
  // on, the rest off, full screen, to the clipboard.
  const auto get = [&](const char* name, int fallback) { return int(profile.GetInt(kSection, name, fallback)); };
  choices_.background = get("UseBackGroundColor", 0);
  choices_.line_colour = get("UseLineColor", 1);
  choices_.fill = get("UseFillPattern", 1);
  choices_.errors = get("DrawVerificationErrors", 0);
  choices_.rulers = get("DrawRulers", 0);
  choices_.area = get("Area", 0);
  choices_.destination = get("Destination", 0);
  choices_.file = profile.GetString(kSection, "BitmapFileName", "");
  // Called last, once choices_ holds the stored values, because nothing else in this method passes
  // them to the controls.
  return CDialog::OnInitDialog();
}

void CCreateBitmapDlg::DoDataExchange(bool save) {
  ExchangeCheck(kBackground, choices_.background, save);
  ExchangeCheck(kLineColour, choices_.line_colour, save);
  ExchangeCheck(kFill, choices_.fill, save);
  ExchangeCheck(kErrors, choices_.errors, save);
  ExchangeCheck(kRulers, choices_.rulers, save);
  // The order of the ids gives the stored number: 0 for the full screen and 1 for a designated
  // area, and below 0 for the clipboard and 1 for a file. OnCapture relies on the latter.
  ExchangeRadio({kFullScreen, kDesignatedArea}, choices_.area, save);
  ExchangeRadio({kClipboard, kBitmapFile}, choices_.destination, save);
  ExchangeText(kFileName, choices_.file, save);
}

void CCreateBitmapDlg::OnCommand(int id) {
  switch (id) {
    case kCapture: return OnCapture();
    case kBrowse: return OnBrowse();
    // Leaves without writing the profile, so changes made in the dialog are dropped.
    case kCancel: return EndDialog(platform::IDCANCEL);
    default: return CDialog::OnCommand(id);
  }
}

void CCreateBitmapDlg::OnBrowse() {
  platform::FileDialogRequest request;
  request.save = true;
  request.title = "Select Destination File";
  request.filter = "BITMAP Files (*.bmp)|;*.bmp|All files (*.*)|*.*||";
  request.default_extension = "bmp";
  const std::optional<std::string> chosen = platform::Prompts().ChooseFile(request);
  if (!chosen) return;
  // Takes in the current state of the controls first, since the later UpdateData(false) rewrites
  // all of them and would undo unsaved clicks. The chosen name is set between the two calls
  // because the first one also reads the old file name.
  UpdateData(true);
  choices_.file = *chosen;
  UpdateData(false);
}

void CCreateBitmapDlg::OnCapture() {
  if (!UpdateData(true)) return;
  // The name matters only when a file is the destination; a clipboard capture accepts an empty or
  // different one. On refusal nothing is stored and the dialog stays open for a correction.
  if (choices_.destination == 1 && !HasBmpExtension(choices_.file)) {
    platform::LogText(platform::kLogError, "ERROR>  File name must have extension bmp\r\n");
    return;
  }
  platform::CProfile profile = Profile();
  profile.WriteInt(kSection, "Destination", choices_.destination);
  profile.WriteString(kSection, "BitmapFileName", choices_.file);
  profile.WriteInt(kSection, "UseBackGroundColor", choices_.background);
  profile.WriteInt(kSection, "UseFillPattern", choices_.fill);
  profile.WriteInt(kSection, "UseLineColor", choices_.line_colour);
  profile.WriteInt(kSection, "DrawVerificationErrors", choices_.errors);
  profile.WriteInt(kSection, "DrawRulers", choices_.rulers);
  profile.WriteInt(kSection, "Area", choices_.area);
  // Ends with the button's own id, which the installed entry compares against to tell a capture
  // from any other way out.
  EndDialog(kCapture);
}

void InstallCreateBitmapDialog(CCommandDialogs& dialogs, QWidget* parent) {
  // The entry keeps the parent pointer, so the parent has to live as long as the entry can be
  // called. values may be null: the dialog then opens in mode 0 and its choices reach only the
  // profile.
  dialogs.SetEntry("CreateBitmap", [parent](const std::string&, CDialogValues* values) {
    CCreateBitmapDlg dlg(parent);
    if (values && !values->args.empty() && values->args[0] == "1") dlg.SetMode(1);
    if (dlg.DoModal() != CCreateBitmapDlg::kCapture) return kDialogCancel;
    if (values) values->extra = dlg.Choices();
    return kDialogOk;
  });
}
