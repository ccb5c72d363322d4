/*
 * Looks up dialog callbacks by command word, ignoring case, and turns a confirmed dialog into
 * arguments of the command that asked. CompleteFromDialog asks the set in force through
 * OpenCommandDialog, then appends the chosen values to the command and logs the finished line. The
 * set in force is a borrowed pointer, so its owner must replace it through SetDialogEntries before
 * destroying it.
 */
#include "editor/commands/dialog_entries.h"

#include <utility>

#include "editor/commands/command.h"
#include "platform/base/log.h"
#include "platform/base/quoted_words.h"
#include "platform/base/text.h"

namespace {

CDialogEntries* g_entries = nullptr;
MacroProgressFactory g_progress;

}  // namespace

int CDialogEntries::Open(const std::string& word, CDialogValues* values) {
  for (auto& [w, entry] : entries_)
    if (platform::EqualsNoCase(w, word)) return entry(word, values);
  return kDialogMissing;
}

void CDialogEntries::SetEntry(const std::string& word, Entry entry) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it)
    if (platform::EqualsNoCase(it->first, word)) {
      // Erasing invalidates the iterator, so the loop must stop here; one match is enough because
      // this method keeps at most one entry per word.
      entries_.erase(it);
      break;
    }
  if (entry) entries_.emplace_back(word, std::move(entry));
}

bool CDialogEntries::HasEntry(const std::string& word) const {
  for (const auto& e : entries_)
    if (platform::EqualsNoCase(e.first, word)) return true;
  return false;
}

CDialogEntries& DialogEntries() {
  static CDialogEntries none;
  return g_entries ? *g_entries : none;
}

CDialogEntries* SetDialogEntries(CDialogEntries* dialogs) { return std::exchange(g_entries, dialogs); }

int OpenCommandDialog(const std::string& word, const char* caption, CDialogValues* values) {
  const int answer = DialogEntries().Open(word, values);
  if (answer == kDialogMissing)
    platform::LogMessage(platform::kLogError, "ERROR>  %s: the %s dialog is not built yet.\r\n", word.c_str(), caption);
  return answer;
}

int CompleteFromDialog(CCommand& command, const char* caption) {
  CDialogValues values;
  // The dialog opens on the arguments already typed, while its answer is appended after them.
  values.args = command.Args();
  const int answer = OpenCommandDialog(command.GetName(), caption, &values);
  if (answer != kDialogOk) return answer;
  std::string line = command.GetName();
  for (const std::string& a : values.args) {
    command.AddArg(std::string_view(a));
    line += ' ';
    platform::AppendQuotedWord(&line, a);
  }
  platform::LogMessage(platform::kLogNormal, "Command>  %s\r\n", line.c_str());
  return answer;
}

void SetMacroProgressFactory(MacroProgressFactory factory) { g_progress = std::move(factory); }

std::unique_ptr<CMacroProgress> MakeMacroProgress() { return g_progress ? g_progress() : nullptr; }
