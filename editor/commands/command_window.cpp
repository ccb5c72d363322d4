/*
 * Turns keys, typing and list clicks from the display into history moves, completion and command
 * runs, and writes messages to a coloured output pane. Enter travels from the window's key handler
 * through recall and parsing to the interpreter, then the line is cleared and the history stored.
 * The combo box and the window share one display, so the text is read back from it instead of
 * being kept here. List indexes refer to the list being shown, which is the full history or the
 * narrowed one, and the cursor must be reset whenever that list changes length.
 */
#include "editor/commands/command_window.h"

#include <algorithm>
#include <utility>

#include "editor/commands/command.h"
#include "editor/commands/command_host.h"
#include "editor/commands/command_interpreter.h"
#include "editor/database/cell.h"
#include "geometry/geo_text.h"
#include "platform/base/prompts.h"
#include "platform/base/text.h"

namespace {

constexpr platform::Color kBlack = platform::Rgb(0, 0, 0);
constexpr platform::Color kBlue = platform::Rgb(0, 0, 255);
constexpr platform::Color kRed = platform::Rgb(255, 0, 0);

// Strips only the space character, so tabs at the ends stay. A text of nothing but spaces gives an
// empty string.
std::string TrimSpaces(std::string_view text) {
  size_t b = text.find_first_not_of(' ');
  if (b == std::string_view::npos) return std::string();
  size_t e = text.find_last_not_of(' ');
  return std::string(text.substr(b, e - b + 1));
}

}  // namespace

// ---------------------------------------------------------------- input line

CCommandComboBox::CCommandComboBox(platform::CCommandDisplay* display, CHistoryStore* store)
    : display_(display), store_(store) {}

// The reference points into live state: adding, deleting or refiltering can invalidate it, so
// callers copy the entry they need before changing the list.
const std::vector<std::string>& CCommandComboBox::Entries() const {
  return filtering_ ? filtered_ : history_.Entries();
}

void CCommandComboBox::RefreshList() {
  if (display_->ShowsList()) display_->ShowListEntries(Entries());
}

// The name falls back from the one given to LoadHistory, to the entry prefix, to "Last". Loading,
// saving and deleting all ask here, so they agree on the name.
std::string CCommandComboBox::LastTextName() const {
  if (!last_name_.empty()) return last_name_;
  return prefix_.empty() ? "Last" : prefix_;
}

void CCommandComboBox::LoadHistory(const std::string& section, const std::string& prefix, int save_last,
                                   const std::string& last_name) {
  section_ = section;
  prefix_ = prefix;
  save_last_ = save_last;
  last_name_ = last_name;
  history_.Clear();
  filtering_ = false;
  if (store_) {
    for (int i = 0;; ++i) {
      // Values are added in rising number order, so the highest number read ends up newest. A gap
      // in the numbering ends the loading there.
      auto value = store_->Read(section_, prefix_ + std::to_string(i));
      if (!value || value->empty()) break;
      history_.Add(*value);
    }
    if (save_last_) {
      auto last = store_->Read(section_, LastTextName());
      if (last && !last->empty()) last_text_ = *last;
    }
  }
  display_->SetInputText("");
  RefreshList();
  SetCursorToEnd();
}

void CCommandComboBox::AddToHistory(std::string_view text) {
  std::string entry = TrimSpaces(text);
  last_text_ = entry;
  history_.Add(entry);
  filtering_ = false;
  RefreshList();
}

void CCommandComboBox::SaveHistory(int add_current) {
  // Without a section, as before LoadHistory has run, there is no place to write, so nothing is
  // stored or added.
  if (section_.empty() || !store_) return;
  if (add_current) {
    std::string current(platform::TrimBlanks(display_->InputText()));
    if (!current.empty()) AddToHistory(current);
  }
  std::vector<std::pair<std::string, std::string>> values;
  std::vector<std::string> newest = history_.Newest(kStoredMaximum);
  // Numbering restarts at 0 on each save, so 5 entries fill the prefix with 0 to 4 and leave
  // higher numbers as they were; OnRightClick deletes those itself.
  for (size_t i = 0; i < newest.size(); ++i) values.emplace_back(prefix_ + std::to_string(i), newest[i]);
  if (save_last_) values.emplace_back(LastTextName(), display_->InputText());
  store_->Write(section_, values);
}

// An index outside the list only clears the highlight and leaves the input text alone. That
// happens when Down moves the cursor one past the newest entry.
void CCommandComboBox::SelectEntry(int index) {
  const std::vector<std::string>& entries = Entries();
  if (index < 0 || index >= int(entries.size())) {
    display_->SelectListEntry(-1);
    return;
  }
  display_->SelectListEntry(index);
  display_->SetInputText(entries[size_t(index)]);
}

void CCommandComboBox::ShowFullHistory() {
  if (filtering_) {
    filtering_ = false;
    RefreshList();
  }
}

// The cursor runs from 0 to EntryCount(), where the top value means no entry is chosen. With 3
// entries it starts at 3, Up selects entry 2, and Down from there returns to 3.
bool CCommandComboBox::OnKey(CommandKey key) {
  switch (key) {
    case CommandKey::kUp:
      if (cursor_ > 0) SelectEntry(--cursor_);
      return true;
    case CommandKey::kDown:
      if (cursor_ < EntryCount()) {
        ++cursor_;
        SelectEntry(cursor_);
      }
      return true;
    case CommandKey::kEscape:
      display_->SetDropped(false);
      display_->SetInputText("");
      ShowFullHistory();
      SetCursorToEnd();
      return true;
    case CommandKey::kBackspace:
    case CommandKey::kDelete:
      // OnTextEdited ignores changes until a key has set this, so text put in by the program
      // before then starts no completion.
      key_pressed_ = 1;
      // This key is about to empty the line, and OnTextEdited returns early on empty text, so the
      // full list has to be restored here.
      if (display_->InputText().size() == 1) {
        display_->SetDropped(false);
        ShowFullHistory();
        SetCursorToEnd();
      }
      return false;
    case CommandKey::kEnter:
      return false;
    case CommandKey::kOther:
      key_pressed_ = 1;
      return false;
  }
  return false;
}

void CCommandComboBox::OnTextEdited() {
  if (!key_pressed_) return;
  std::string typed = display_->InputText();
  if (typed.empty()) return;
  int sel_start = 0, sel_end = 0;
  display_->GetInputSelection(&sel_start, &sel_end);
  std::vector<std::string> matches;
  for (const std::string& entry : history_.Items()) {
    if (!platform::StartsWithNoCase(entry, typed)) continue;
    // The typed letters keep their case and only the tail comes from the history: "rec" against
    // "Rectangle 0,0 1,1" shows "rectangle 0,0 1,1". Entries that differ only in case therefore
    // collapse into one match.
    std::string shown = typed + entry.substr(typed.size());
    bool duplicate = std::any_of(matches.begin(), matches.end(),
                                 [&](const std::string& m) { return platform::EqualsNoCase(m, shown); });
    if (!duplicate) matches.push_back(std::move(shown));
  }
  if (!matches.empty()) {
    filtered_ = std::move(matches);
    filtering_ = true;
    RefreshList();
    display_->SetDropped(true);
    // While the user deletes characters the line keeps what is typed.
    const bool deleting = previous_typed_.size() > typed.size() && previous_typed_.compare(0, typed.size(), typed) == 0;
    std::string line = deleting ? typed : filtered_.back();
    display_->SetInputText(line);
    // The completed tail is selected so that the next typed character replaces it. For "rec"
    // completed to "rectangle" the selection is 3 to 9.
    display_->SetInputSelection(int(typed.size()), int(line.size()));
    SetCursorToEnd();
  }
  previous_typed_ = typed;
}

void CCommandComboBox::OnEntryChosen(int index) {
  const std::vector<std::string>& entries = Entries();
  if (index < 0 || index >= int(entries.size())) return;
  // The text is copied first because the display calls that follow may lead back into this object.
  std::string text = entries[size_t(index)];
  display_->SetInputText(text);
  display_->SetInputSelection(int(text.size()), int(text.size()));
  // Up and Down continue from the picked entry.
  cursor_ = index;
}

void CCommandComboBox::OnRightClick() {
  int index = display_->HighlightedEntry();
  const std::vector<std::string>& entries = Entries();
  if (!display_->IsDropped() || index < 0 || index >= int(entries.size())) return;
  std::string text = display_->InputText();
  int sel_start = 0, sel_end = 0;
  display_->GetInputSelection(&sel_start, &sel_end);
  std::string removed = entries[size_t(index)];
  std::vector<std::string> remaining = entries;
  remaining.erase(remaining.begin() + index);
  // The index counts in the shown list, which may be narrowed, so the history entry is found by
  // its text.
  history_.RemoveNoCase(removed);
  std::erase_if(remaining, [&](const std::string& e) { return platform::EqualsNoCase(e, removed); });
  if (store_ && !section_.empty()) {
    std::vector<std::string> names;
    // The stored numbers are wiped before saving because a shorter history would not overwrite the
    // last one: after 5 entries become 4, number 4 would survive and be loaded again.
    for (int i = 0; i <= kStoredMaximum; ++i) names.push_back(prefix_ + std::to_string(i));
    names.push_back(LastTextName());
    store_->Delete(section_, names);
  }
  filtering_ = false;
  SaveHistory(1);
  // The list keeps showing what it showed, less the deleted entry.
  filtered_ = std::move(remaining);
  filtering_ = true;
  RefreshList();
  display_->SetInputText(text);
  display_->SetInputSelection(sel_start, sel_end);
}

// ---------------------------------------------------------------- window

CCommandWindow::CCommandWindow(platform::CCommandDisplay* display, CHistoryStore* store, CCommandInterpreter* interpreter)
    : display_(display), interpreter_(interpreter), combo_(display, store) {}

void CCommandWindow::AppendOutput(std::string_view text, platform::Color color) {
  // Trimming comes before the append, so the pane may exceed the limit until the next call. At 103
  // lines the oldest 3 go, and a one-line message then makes 101.
  if (lines_ > kMaxOutputLines) {
    display_->RemoveFirstOutputLines(lines_ - kMaxOutputLines);
    lines_ = kMaxOutputLines;
  }
  display_->AppendOutput(text, color);
  lines_ += int(std::count(text.begin(), text.end(), '\n'));
}

void CCommandWindow::ShowMessage(int level, std::string_view text) {
  switch (level) {
    case platform::kLogNormal:
      AppendOutput(text, kBlack);
      break;
    case platform::kLogWarning:
      AppendOutput(text, kBlue);
      break;
    case platform::kLogError: {
      AppendOutput(text, kRed);
      CCommandHost* host = CommandHost();
      const CCommandSettings* settings = host ? host->GetSettings() : nullptr;
      if (settings && settings->show_error_message)
        platform::ShowMessageBox(std::string(text), "", platform::MessageIcon::kStop, platform::MessageButtons::kOk);
      break;
    }
    default:
      break;
  }
}

platform::LogReceiver CCommandWindow::Receiver() {
  // The receiver captures this window, so it must not be called after the window is destroyed.
  return [this](int level, std::string_view text) {
    ShowMessage(level, text);
    if (level == platform::kLogNormal && text.starts_with("Select> ")) ShowSelectionStatus(text);
  };
}

void CCommandWindow::ShowSelectionStatus(std::string_view text) {
  CCommandHost* host = CommandHost();
  CCell* cell = ActiveEditCellQuiet();
  if (!host || !cell) return;
  std::string status;
  // The prefix is cut by length alone; the caller has already checked that the text starts with
  // it.
  for (char ch : text.substr(std::string_view("Select> ").size()))
    if (ch != '\r' && ch != '\n') status += ch;
  host->SetWindowText(platform::TrimBlanks(status));
  host->SetStatusText(std::to_string(std::as_const(*cell).Selection().GetSize()));
}

// The number of "!" decides, wherever they stand: none leaves the line as it is, two recall the
// newest entry, three or more are simply removed and the rest runs.
bool CCommandWindow::RecallHistory(std::string* line) {
  const size_t marks = size_t(std::count(line->begin(), line->end(), '!'));
  if (marks == 0) return true;
  std::string rest;
  for (char ch : *line)
    if (ch != '!') rest += ch;
  const CHistoryList& history = combo_.History();
  auto report = [&](const char* what) {
    AppendOutput(std::string(">  ") + what + rest + "\r\n", kBlue);
    display_->SetInputText("");
    return false;
  };
  if (marks == 2) {
    *line = history.Empty() ? std::string() : history.Items().back();
    return true;
  }
  if (marks >= 3) {
    *line = rest;
    return true;
  }
  if (rest.empty() || line->front() != '!') return report("Please input correct command... ");
  for (auto it = history.Items().rbegin(); it != history.Items().rend(); ++it) {
    // A single mark searches from the newest entry back and respects letter case, so "!Rec" does
    // not find "rectangle".
    if (it->compare(0, rest.size(), rest) == 0) {
      *line = *it;
      return true;
    }
  }
  return report("This command was not used... ");
}

int CCommandWindow::EnterLine() {
  std::string line = display_->InputText();
  if (!RecallHistory(&line)) return 0;
  CCommand command;
  if (!command.ParseLine(line)) {
    display_->SetInputText("");
    return 1;
  }
  AppendOutput("Command>  " + line + "\r\n", kBlack);
  CCommandHost* host = CommandHost();
  CCommandInterpreter* interpreter = interpreter_ ? interpreter_ : host ? host->GetInterpreter() : nullptr;
  // Only recognised commands enter the history, and they do so before running, so a command that
  // fails can still be recalled.
  if (interpreter && interpreter->IsCommand(command)) combo_.AddToHistory(line);
  int result = interpreter ? interpreter->Execute(command) : 0;
  combo_.SetCursorToEnd();
  // Clearing comes before SaveHistory(1), which would otherwise add the text of the input line to
  // the history, even one that is no command.
  display_->SetInputText("");
  combo_.SaveHistory(1);
  return result;
}

bool CCommandWindow::OnKey(CommandKey key) {
  bool used = combo_.OnKey(key);
  if (key == CommandKey::kEnter) {
    EnterLine();
    display_->SetDropped(false);
    return true;
  }
  return used;
}

void CCommandWindow::AppendCoordinate(Point point) {
  // Coordinates are divided by 1000 to give micrometres, so an x of 1500 is formatted from 1.5.
  std::string text = display_->InputText() + " " + FormatMicrons(point.x / 1000.0) + "," + FormatMicrons(point.y / 1000.0);
  display_->SetInputText(text);
}
