/*
 * Routes questions to the user through one replaceable handler and holds helpers for file dialogs.
 * ShowMessageBox asks whatever Prompts returns: the handler set by SetPromptHandler, or else a
 * built-in one that logs the message and answers at once. The helpers work on text alone: they
 * split a filter string into entries, test a name against one and complete a file name.
 */
#include "platform/base/prompts.h"

#include "platform/base/files.h"
#include "platform/base/log.h"
#include "platform/base/text.h"

namespace platform {
namespace {

// Batch programs and tests without a script: nobody to ask.
class NonInteractivePrompts : public PromptHandler {
 public:
  int MessageBox(const std::string& text, const std::string& caption, MessageIcon icon,
                 MessageButtons buttons) override {
    const int level = icon == MessageIcon::kStop ? kLogError
                      : icon == MessageIcon::kExclamation ? kLogWarning : kLogNormal;
    // Caption "Save" and text "Disk full" log as "Save: Disk full", with a line end added unless
    // the text brings its own.
    std::string line = caption.empty() ? text : caption + ": " + text;
    if (line.empty() || line.back() != '\n') line += "\n";
    LogText(level, line);
    // Fixed answers let an unattended run go on: OK, Ignore or Yes, but No where the box itself
    // defaults to No.
    switch (buttons) {
      case MessageButtons::kOk:
      case MessageButtons::kOkCancel: return IDOK;
      case MessageButtons::kYesNoDefaultNo: return IDNO;
      case MessageButtons::kIgnoreStopSelectCancel: return IDIGNORE;
      default: return IDYES;
    }
  }
  // An empty result stands for a cancelled dialog, so callers need their cancel path here.
  std::optional<std::string> ChooseFile(const FileDialogRequest&, int*) override { return std::nullopt; }
  std::optional<std::string> ChooseFolder(const std::string&, const std::string&) override { return std::nullopt; }
  std::optional<uint32_t> ChooseColor(uint32_t) override { return std::nullopt; }
  int AskSaveCell(const std::string&) override { return kSaveCancel; }
  void SetWaitCursor(bool) override {}
};

NonInteractivePrompts& DefaultPrompts() {
  static NonInteractivePrompts prompts;
  return prompts;
}

// Not owned: whoever installs a handler keeps it alive until it is replaced. Null selects the
// built-in one.
PromptHandler* g_handler = nullptr;

// Gives one part more than there are separators, empty ones included: "a||b" yields "a", "" and
// "b". The parts are views into s and must not outlive it.
std::vector<std::string_view> Split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (;;) {
    const size_t at = s.find(sep, start);
    parts.push_back(s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return parts;
    start = at + 1;
  }
}


}  // namespace

PromptHandler& Prompts() { return g_handler ? *g_handler : DefaultPrompts(); }

// Returns the handler it replaces, so a caller can put it back later; that may be null, which is
// valid to pass in again.
PromptHandler* SetPromptHandler(PromptHandler* handler) {
  PromptHandler* previous = g_handler;
  g_handler = handler;
  return previous;
}

int ShowMessageBox(const std::string& text, const std::string& caption, MessageIcon icon,
                   MessageButtons buttons) {
  return Prompts().MessageBox(text, caption, icon, buttons);
}

// Fields alternate between title and patterns: "C|*.c; *.h" gives title "C" with "*.c" and "*.h".
// A last title without a pattern field matches everything, while the empty fields left by a
// closing "|" or "||" produce no entry.
std::vector<FileFilter> ParseFileFilter(std::string_view filter) {
  std::vector<FileFilter> out;
  const std::vector<std::string_view> fields = Split(filter, '|');
  for (size_t i = 0; i < fields.size(); i += 2) {
    FileFilter entry;
    entry.title = std::string(TrimBlanks(fields[i]));
    if (i + 1 < fields.size()) {
      for (std::string_view pattern : Split(fields[i + 1], ';')) {
        pattern = TrimBlanks(pattern);
        if (!pattern.empty()) entry.patterns.emplace_back(pattern);
      }
    } else if (!entry.title.empty()) {
      entry.patterns.push_back("*.*");
    }
    if (!entry.patterns.empty()) out.push_back(std::move(entry));
  }
  return out;
}

bool FilterMatches(const FileFilter& entry, std::string_view file_name) {
  for (const std::string& pattern : entry.patterns) {
    // Handled apart so that "*.*" also accepts names without a dot, such as "Makefile".
    if (pattern == "*.*" || pattern == "*") return true;
    if (MatchWildcard(pattern, file_name)) return true;
  }
  return false;
}

std::string WithDefaultExtension(const std::string& path, const std::string& default_extension) {
  std::string_view ext = default_extension;
  while (!ext.empty() && ext.front() == '.') ext.remove_prefix(1);
  if (ext.empty()) return path;
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  // A dot counts only after the last slash: with "txt", "/a.b/c" becomes "/a.b/c.txt", while
  // "/a/c.log" stays as it is.
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) return path;
  return path + "." + std::string(ext);
}

}  // namespace platform
