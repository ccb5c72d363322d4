/*
 * Plays prepared answers to prompts and records what was asked. While the object lives it is the
 * installed handler: the Answer functions fill a queue, and each message box, chooser or Save Cell
 * prompt builds a PromptCall and passes it through Take. Take hands out the front answer if its
 * kind fits; otherwise it records an error and the prompt returns its fallback. Wait cursor calls
 * are only counted.
 */
#include "platform/base/scripted_prompts.h"

#include "platform/base/text.h"

namespace platform {

const char* ScriptedPrompts::Name(PromptKind kind) {
  switch (kind) {
    case PromptKind::kMessageBox: return "MessageBox";
    case PromptKind::kChooseFile: return "ChooseFile";
    case PromptKind::kChooseFolder: return "ChooseFolder";
    case PromptKind::kChooseColor: return "ChooseColor";
    case PromptKind::kSaveCell: return "SaveCell";
  }
  return "?";
}

const char* ScriptedPrompts::Name(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::kNone: return "none";
    case MessageIcon::kStop: return "stop";
    case MessageIcon::kQuestion: return "question";
    case MessageIcon::kExclamation: return "exclamation";
    case MessageIcon::kInformation: return "information";
  }
  return "?";
}

// These words appear in Describe and so in the error texts.
const char* ScriptedPrompts::Name(MessageButtons buttons) {
  switch (buttons) {
    case MessageButtons::kOk: return "ok";
    case MessageButtons::kOkCancel: return "okcancel";
    case MessageButtons::kYesNo: return "yesno";
    case MessageButtons::kYesNoDefaultNo: return "yesno-defaultno";
    case MessageButtons::kYesNoCancel: return "yesnocancel";
    case MessageButtons::kYesYesAllNoNoAllCancel: return "yesallnoall";
    case MessageButtons::kIgnoreStopSelectCancel: return "ignorestopselectcancel";
  }
  return "?";
}

// What text and caption hold depends on the kind: for the choosers of files and folders text is
// the title, and for a folder caption is the initial folder.
std::string PromptCall::Describe() const {
  switch (kind) {
    case PromptKind::kMessageBox:
      return StrFormat("MessageBox %s %s '%s' '%s'", ScriptedPrompts::Name(icon), ScriptedPrompts::Name(buttons),
                       caption.c_str(), text.c_str());
    case PromptKind::kChooseFile:
      return StrFormat("ChooseFile %s '%s' filter='%s' ext=%s", file.save ? "save" : "open", text.c_str(),
                       file.filter.c_str(), file.default_extension.c_str());
    case PromptKind::kChooseFolder: return StrFormat("ChooseFolder '%s' '%s'", text.c_str(), caption.c_str());
    case PromptKind::kChooseColor: return StrFormat("ChooseColor %06x", static_cast<unsigned>(initial_color));
    case PromptKind::kSaveCell: return StrFormat("SaveCell '%s'", text.c_str());
  }
  return "?";
}

// Installing returns the handler that was in force, which the destructor puts back. Nested objects
// must therefore end in reverse order of their creation.
ScriptedPrompts::ScriptedPrompts() : previous_(SetPromptHandler(this)) {}
ScriptedPrompts::~ScriptedPrompts() { SetPromptHandler(previous_); }

void ScriptedPrompts::AnswerMessageBox(int answer) { answers_.push_back({PromptKind::kMessageBox, answer, {}, {}}); }
void ScriptedPrompts::AnswerFile(std::optional<std::string> path, int chosen_filter) {
  // The number field carries the filter index here, where message boxes and Save Cell keep their
  // answer.
  answers_.push_back({PromptKind::kChooseFile, chosen_filter, std::move(path), {}});
}
void ScriptedPrompts::AnswerFolder(std::optional<std::string> path) {
  // An empty optional plays a cancelled chooser.
  answers_.push_back({PromptKind::kChooseFolder, 0, std::move(path), {}});
}
void ScriptedPrompts::AnswerColor(std::optional<uint32_t> color) {
  answers_.push_back({PromptKind::kChooseColor, 0, {}, color});
}
void ScriptedPrompts::AnswerSaveCell(int answer) { answers_.push_back({PromptKind::kSaveCell, answer, {}, {}}); }

std::optional<ScriptedPrompts::Answer> ScriptedPrompts::Take(PromptCall call) {
  // Recorded before any check, so unexpected prompts are listed too. From here on c must be used,
  // as call has been moved from.
  calls_.push_back(std::move(call));
  const PromptCall& c = calls_.back();
  std::string error;
  if (answers_.empty()) {
    error = "unexpected prompt: " + c.Describe();
  } else if (answers_.front().kind != c.kind) {
    error = std::string("expected ") + Name(answers_.front().kind) + ", got " + c.Describe();
  }
  // An answer of the wrong kind stays in the queue. If a file answer is in front and a message box
  // comes, the error reads "expected ChooseFile, got MessageBox ..." and the next file prompt
  // still gets its answer.
  if (!error.empty()) {
    errors_.push_back(error);
    if (on_unexpected_) on_unexpected_(error);
    return std::nullopt;
  }
  Answer a = std::move(answers_.front());
  answers_.pop_front();
  return a;
}

int ScriptedPrompts::MessageBox(const std::string& text, const std::string& caption, MessageIcon icon,
                                MessageButtons buttons) {
  PromptCall call;
  call.kind = PromptKind::kMessageBox;
  call.text = text;
  call.caption = caption;
  call.icon = icon;
  call.buttons = buttons;
  auto a = Take(std::move(call));
  // The scripted number is returned without comparing it to the buttons. IDCANCEL is the fallback
  // even for a box that has no Cancel button.
  return a ? a->number : IDCANCEL;
}

std::optional<std::string> ScriptedPrompts::ChooseFile(const FileDialogRequest& request, int* chosen_filter) {
  PromptCall call;
  call.kind = PromptKind::kChooseFile;
  call.text = request.title;
  call.file = request;
  auto a = Take(std::move(call));
  if (!a) return std::nullopt;
  // Written only when a path was chosen, so a cancelled dialog leaves the caller's index alone.
  if (chosen_filter && a->path) *chosen_filter = a->number;
  return a->path;
}

std::optional<std::string> ScriptedPrompts::ChooseFolder(const std::string& title, const std::string& initial) {
  PromptCall call;
  call.kind = PromptKind::kChooseFolder;
  call.text = title;
  call.caption = initial;
  auto a = Take(std::move(call));
  // A scripted cancel and a failed Take both give nullopt; only the latter adds an error.
  return a ? a->path : std::nullopt;
}

std::optional<uint32_t> ScriptedPrompts::ChooseColor(uint32_t initial) {
  PromptCall call;
  call.kind = PromptKind::kChooseColor;
  call.initial_color = initial;
  auto a = Take(std::move(call));
  return a ? a->color : std::nullopt;
}

int ScriptedPrompts::AskSaveCell(const std::string& text) {
  PromptCall call;
  call.kind = PromptKind::kSaveCell;
  call.text = text;
  call.icon = MessageIcon::kQuestion;
  auto a = Take(std::move(call));
  // The fallback is the value for a dialog that could not be made, not kSaveCancel.
  return a ? a->number : -1;
}

void ScriptedPrompts::SetWaitCursor(bool on) {
  if (on) {
    ++wait_depth_;
    // Only ever goes up, so it still shows that the cursor was used after the depth is back at 0.
    ++wait_count_;
  } else if (wait_depth_ > 0) {
    // The depth stops at 0, so a surplus call with false has no effect.
    --wait_depth_;
  }
}

}  // namespace platform
