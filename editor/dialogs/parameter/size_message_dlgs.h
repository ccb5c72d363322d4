#pragma once
// The two questions of the size operations, behind CDocFrame::AskSizePrompt: "Size Message" (objects
// sizing converts) and "Circle/Ellipse Size Message" (sizing that cannot be exact). Each has the box
// "Do not show this message again."; what it remembers follows RecordSizePromptBox/Answer, and while
// it is ticked AnswerSizePrompt gives the last answer without showing the dialog.

#include "platform/ui/dialog.h"

class CSizeQuestionDlg : public platform::ui::CDialog {
 public:
  enum : int { kDoNotShow = 1409 };
  // kind: a SizePromptKind.
  CSizeQuestionDlg(int kind, QWidget* parent);

 protected:
  bool Build() override;
  bool OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

 private:
  bool Ticked() const;
  int kind_;
};

class CSizeMessageDlg : public CSizeQuestionDlg {
 public:
  explicit CSizeMessageDlg(QWidget* parent = nullptr);
};

class CCircleEllipseSizeMessageDlg : public CSizeQuestionDlg {
 public:
  explicit CCircleEllipseSizeMessageDlg(QWidget* parent = nullptr);
};

// Makes the size questions show these dialogs over `parent` (null: no dialog, OK).
void InstallSizeQuestionDialogs(QWidget* parent);
