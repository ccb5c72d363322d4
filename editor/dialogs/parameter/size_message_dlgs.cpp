/*
 * Puts up the two warnings about sizing and turns the user's reply into 1 (go on) or 0 (stop).
 * InstallSizeQuestionDialogs stores a function in the shared prompt slot; called with a kind, it
 * builds the matching dialog, runs it modally and translates its result. The shared base class
 * picks title and text from that kind. Clicks on the box and the final answer go to the prompt
 * records, so nothing has to outlive the dialog object.
 */
#include "editor/dialogs/parameter/size_message_dlgs.h"

#include <QCheckBox>
#include <QLabel>

#include "editor/document/size_prompts.h"
#include "platform/ui/controls.h"

CSizeQuestionDlg::CSizeQuestionDlg(int kind, QWidget* parent)
    : CDialog(parent, kind == kSizePromptConvert ? "Size Message" : "Circle/Ellipse Size Message"), kind_(kind) {}

CSizeMessageDlg::CSizeMessageDlg(QWidget* parent) : CSizeQuestionDlg(kSizePromptConvert, parent) {}

CCircleEllipseSizeMessageDlg::CCircleEllipseSizeMessageDlg(QWidget* parent)
    : CSizeQuestionDlg(kSizePromptCircleEllipse, parent) {}

bool CSizeQuestionDlg::Build() {
  SetDialogSize(260, 124);
  // Running top edge of the text blocks: each takes 9 units a line plus a gap of 4. The conversion
  // texts (2, 2, 2 and 1 lines) move it from 7 to 86, just above the box at 88.
  int y = 7;
  const auto text = [&](const char* t, int lines) {
    QLabel* l = AddStatic(-1, t, {7, y, 246, 9 * lines});
    l->setWordWrap(true);
    y += 9 * lines + 4;
  };
  if (kind_ == kSizePromptConvert) {
    text("A ellipse object which rotation is  not a multiple of 90 will be converted to a polygon after size "
         "operation.  ", 2);
    text("A circle object will be converted to an ellipse by the different ratio size at the x-axis and y-axis.", 2);
    text("An arc, donut and path object will be converted to a polygon if the ratios on x-axis and y-axis are "
         "different.", 2);
    text("Click \"OK\" to continue the operation, or click \"Cancel\" to stop it.", 1);
  } else {
    text("The size of the selected circle/ellipse/arc/donut is not  a multiple of 4. There will be inaccuracy in "
         "the operation. \n \nClick \"OK\" to continue the operation, or click \"Cancel\" to stop it.", 5);
  }
  platform::ui::CCheckBox* box = AddCheckBox(kDoNotShow, "Do not show this message again.", {7, 88, 130, 10});
  // Qt sends clicked for the user's clicks but not for setChecked, so clearing the box in
  // OnInitDialog records nothing.
  connect(box, &QCheckBox::clicked, this, [this] { RecordSizePromptBox(kind_, Ticked()); });
  AddButton(platform::IDOK, "OK", {146, 104, 50, 14}, true);
  AddButton(platform::IDCANCEL, "Cancel", {203, 104, 50, 14});
  return true;
}

bool CSizeQuestionDlg::OnInitDialog() {
  ItemAs<QCheckBox>(kDoNotShow)->setChecked(false);
  return true;
}

bool CSizeQuestionDlg::Ticked() const { return ItemAs<QCheckBox>(kDoNotShow)->isChecked(); }

void CSizeQuestionDlg::OnOK() {
  RecordSizePromptAnswer(kind_, Ticked(), 1);
  EndDialog(platform::IDOK);
}

void CSizeQuestionDlg::OnCancel() {
  RecordSizePromptAnswer(kind_, Ticked(), 0);
  EndDialog(platform::IDCANCEL);
}

void InstallSizeQuestionDialogs(QWidget* parent) {
  if (!parent) {
    CurrentSizePromptDialog() = nullptr;
    return;
  }
  // The function keeps the bare parent pointer, so parent must live until another call replaces or
  // clears the slot.
  CurrentSizePromptDialog() = [parent](int kind) {
    if (kind == kSizePromptConvert) {
      CSizeMessageDlg dialog(parent);
      return dialog.DoModal() == platform::IDOK ? 1 : 0;
    }
    CCircleEllipseSizeMessageDlg dialog(parent);
    return dialog.DoModal() == platform::IDOK ? 1 : 0;
  };
}
