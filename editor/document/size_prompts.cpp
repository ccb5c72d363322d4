/*
 * Answers the size questions with 1 or 0 and writes the user's choices to the profile. Live scopes
 * form a linked list through outer_, headed by one static pointer that constructors push onto and
 * destructors unlink from. The Record functions write the sections and keys that AnswerSizePrompt
 * reads, so both mappings must stay alike.
 */
#include "editor/document/size_prompts.h"

#include "editor/document/doc_services.h"
#include "platform/base/install.h"
#include "platform/base/profile.h"

namespace {

CSizePromptScope*& InnermostScope() {
  static CSizePromptScope* scope = nullptr;
  return scope;
}

}  // namespace

SizePromptDialog& CurrentSizePromptDialog() {
  static SizePromptDialog dialog;
  return dialog;
}

CSizePromptScope::CSizePromptScope() : outer_(InnermostScope()) { InnermostScope() = this; }

CSizePromptScope::~CSizePromptScope() {
  // Scopes end in the reverse order of their start; one ending out of order is unlinked where it is.
  for (CSizePromptScope** s = &InnermostScope(); *s; s = &(*s)->outer_) {
    // s addresses the link itself, the head or some scope's outer_, so one assignment unlinks the
    // innermost scope or one further out.
    if (*s == this) {
      *s = outer_;
      break;
    }
  }
}

int AnswerSizePrompt(int kind) {
  // kind indexes ok_ below, so any other value ends here as Cancel.
  if (kind != kSizePromptConvert && kind != kSizePromptCircleEllipse) return 0;
  CSizePromptScope* scope = InnermostScope();
  for (CSizePromptScope* s = scope; s; s = s->outer_)
    if (s->ok_[kind]) return 1;
  const char* section = kind == kSizePromptConvert ? "SizeOperation" : "CircleEllipseSize";
  const char* answer_key = kind == kSizePromptConvert ? "ConvertDataType" : "IgnoreInaccuracy";
  int ok = -1;
  {
    platform::CProfile profile(platform::ProfileRoot::kCurrentUser, platform::kEditorProfileKey);
    if (profile.GetInt(section, "ShowMessage", 1) == 0) {
      // A missing answer reads as 2 and fails the test below, so a hidden message without a usable
      // answer still reaches the dialog.
      const int64_t stored = profile.GetInt(section, answer_key, 2);
      if (stored == 0 || stored == 1) ok = int(stored);
    }
  }
  if (ok < 0) ok = CurrentSizePromptDialog() ? (CurrentSizePromptDialog()(kind) ? 1 : 0) : 1;
  // Only the innermost scope keeps the OK, so it is forgotten when that scope ends, even if an
  // outer one lives on.
  if (ok && scope) scope->ok_[kind] = true;
  return ok;
}

int CDocFrame::AskSizePrompt(int kind) { return AnswerSizePrompt(kind); }

namespace {

void PromptKeys(int kind, const char** section, const char** answer_key) {
  *section = kind == kSizePromptConvert ? "SizeOperation" : "CircleEllipseSize";
  *answer_key = kind == kSizePromptConvert ? "ConvertDataType" : "IgnoreInaccuracy";
}

}  // namespace

void RecordSizePromptBox(int kind, bool ticked) {
  const char *section = nullptr, *answer_key = nullptr;
  PromptKeys(kind, &section, &answer_key);
  platform::CProfile(platform::ProfileRoot::kCurrentUser, platform::kEditorProfileKey)
      .WriteInt(section, "ShowMessage", ticked ? 0 : 1);
}

// Ticked with Cancel stores 0 under both keys, after which AnswerSizePrompt returns 0 without
// asking unless a live scope holds an OK.
void RecordSizePromptAnswer(int kind, bool ticked, int ok) {
  const char *section = nullptr, *answer_key = nullptr;
  PromptKeys(kind, &section, &answer_key);
  platform::CProfile profile(platform::ProfileRoot::kCurrentUser, platform::kEditorProfileKey);
  profile.WriteInt(section, "ShowMessage", ticked ? 0 : 1);
  profile.WriteInt(section, answer_key, ok ? 1 : 0);
}
