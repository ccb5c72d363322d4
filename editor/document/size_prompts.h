#pragma once
// The two questions of the size operations: the "Size Message" (objects that sizing converts: ellipses,
// arcs, donuts and paths to polygons, circles to ellipses) and the "Circle/Ellipse Size Message" (an
// outline whose edge count is not a multiple of 4 sizes inexactly). CDocFrame::AskSizePrompt asks them;
// by default the answer comes, in this order, from the innermost in-memory scope that has answered the
// question (a size tool keeps one for its life), from the profile ("ShowMessage" 0 with a stored answer
// of 0 or 1), from the dialog the dialogs install, and without one it is OK. Nothing here writes the
// profile: the dialogs store what their user chose.

#include <functional>

enum SizePromptKind : int {
  kSizePromptConvert = 0,        // "SizeOperation": "ShowMessage", "ConvertDataType"
  kSizePromptCircleEllipse = 1,  // "CircleEllipseSize": "ShowMessage", "IgnoreInaccuracy"
};

// Shows the question's dialog: 1 OK, 0 Cancel.
using SizePromptDialog = std::function<int(int kind)>;
SizePromptDialog& CurrentSizePromptDialog();

// Answers given while it lives are kept in memory and given again without asking; scopes nest (the
// innermost one answers). Only an OK is kept: a cancelled question is asked again.
class CSizePromptScope {
 public:
  CSizePromptScope();
  ~CSizePromptScope();
  CSizePromptScope(const CSizePromptScope&) = delete;
  CSizePromptScope& operator=(const CSizePromptScope&) = delete;
  bool Answered(int kind) const { return kind >= 0 && kind < 2 && ok_[kind]; }

 private:
  friend int AnswerSizePrompt(int kind);
  bool ok_[2] = {false, false};
  CSizePromptScope* outer_;
};

// The default answer chain of CDocFrame::AskSizePrompt: 1 OK, 0 Cancel.
int AnswerSizePrompt(int kind);

// The remembered-answer rule the question's dialogs keep: a click of "Do not show this message
// again." writes "ShowMessage" at once (0 ticked, 1 not); OK and Cancel write it the same way and the
// answer (1 OK, 0 Cancel) under the question's key. While "ShowMessage" is 0 the stored answer is given
// without asking (AnswerSizePrompt).
void RecordSizePromptBox(int kind, bool ticked);
void RecordSizePromptAnswer(int kind, bool ticked, int ok);
