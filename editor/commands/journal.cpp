/*
 * Writes a cell's editing commands to disk as text and runs them again on request. A recorded
 * command passes through FormatLine to WriteLine, which opens the file on first need; OpenFile
 * writes the header and snapshot when it has to create it. In the other direction Replay reads
 * line after line, ParseLine either acts on a line itself or fills a CCommand, and the interpreter
 * executes that. While replaying_ is set nothing is recorded, so a replay does not append to the
 * file it is reading. Renumbering and the undo bracket carry over from line to line, so lines must
 * be parsed in file order.
 */
#include "editor/commands/journal.h"
#include "editor/commands/option_settings.h"

#include <algorithm>

#include "editor/commands/command.h"
#include "editor/commands/command_host.h"
#include "editor/commands/command_interpreter.h"
#include "editor/commands/journal_codes.h"
#include "editor/database/cell.h"
#include "platform/base/file_io.h"
#include "platform/base/files.h"
#include "platform/base/log.h"
#include "platform/base/paths.h"
#include "platform/base/prompts.h"
#include "platform/base/quoted_words.h"
#include "platform/base/text.h"

namespace {

// Written as the first line of a new file and compared whole by Replay, so changing it makes
// Replay ignore files already on disk.
constexpr char kVersionLine[] = "[VERSION=PRO]";

const char* OnOff(int flag) { return flag ? "ON" : "OFF"; }

// Object-part codes of VKind and SKind with their kind-flag positions.
const struct {
  const char* code;
  // Indexes the flag arrays directly, so it must stay below kKindSlots. Positions without a row
  // here, such as 2 or 4, are not written to the snapshot.
  int slot;
} kKindCodes[] = {{"BD", 1}, {"CB", 3}, {"EB", 5}, {"PB", 7}, {"PC", 8},
                  {"TX", 10}, {"TO", 11}, {"SE", 13}, {"SO", 14}, {"PR", 16}};

// The comparison is case-sensitive; RecordCommand passes the word cut from the formatted line,
// which is already lower case.
bool IsCreationWord(std::string_view word) {
  static const char* const words[] = {"rectangle", "polygon", "ellipse", "circle", "arc",
                                      "donut", "path", "label", "instance"};
  return std::any_of(std::begin(words), std::end(words), [&](const char* w) { return word == w; });
}

// The blank goes in even when the line is still empty. LayerLines relies on that: its lists start
// with a blank and can be joined straight to "ON" or "OFF".
void AppendArg(std::string* line, std::string_view arg) {
  *line += ' ';
  *line += CJournal::QuoteArgument(arg);
}

// Sorts the codes into one ON line and one OFF line. With just slots 1 and 3 set, VKind gives
// "VKind ON BD CB" and "VKind OFF EB PB PC TX TO SE SO PR".
void KindLines(const char* word, const std::array<uint8_t, kKindSlots>& flags, std::vector<std::string>* out) {
  std::string on = std::string(word) + " ON", off = std::string(word) + " OFF";
  bool any_on = false, any_off = false;
  for (const auto& k : kKindCodes) {
    bool set = flags[size_t(k.slot)] != 0;
    (set ? on : off) += std::string(" ") + k.code;
    (set ? any_on : any_off) = true;
  }
  // A side without codes gets no line, so a bare "VKind ON" is not written.
  if (any_on) out->push_back(on);
  if (any_off) out->push_back(off);
}

// Lists names only when the layers differ: M1 visible and M2 hidden give "VLayer ON M1" and
// "VLayer OFF M2", while two visible layers give the single line "VLayer ON ALL".
void LayerLines(const char* word, const CCommandLayerPane& pane, bool selectable, std::vector<std::string>* out) {
  std::string on, off;
  for (int i = 0; i < pane.LayerSlots(); ++i) {
    std::string name = pane.LayerName(i);
    // The lines address layers by name, so a slot without one cannot be written.
    if (name.empty()) continue;
    bool set = selectable ? pane.IsLayerSelectable(i) : pane.IsLayerVisible(i);
    AppendArg(set ? &on : &off, name);
  }
  std::string w(word);
  if (!on.empty() && !off.empty()) {
    out->push_back(w + " ON" + on);
    out->push_back(w + " OFF" + off);
  } else if (!on.empty()) {
    out->push_back(w + " ON ALL");
  } else {
    // Also reached when no slot has a name, as both lists are then empty.
    out->push_back(w + " OFF ALL");
  }
}

// What the snapshot's option commands may change, so a replay can put it back.
struct SettingsState {
  bool has_settings = false;
  CCommandSettings settings;
  int snap = 0;
  std::string layer;
  // Visible and selectable flag of each layer slot, in slot order.
  std::vector<std::pair<bool, bool>> layer_flags;
  bool has_options = false;
  COptionState options;

  // A part the host does not have is left at its default, and has_settings and has_options tell
  // Restore whether there is something to put back.
  static SettingsState Capture(const CCommandHost& host) {
    SettingsState s;
    if (const COptionSettings* o = OptionSettings()) {
      s.has_options = true;
      s.options = o->Capture();
    }
    if (const CCommandSettings* settings = host.GetSettings()) {
      s.has_settings = true;
      s.settings = *settings;
    }
    s.snap = host.GetSnapMode();
    if (const CCommandLayerPane* pane = host.GetLayerPane()) {
      s.layer = pane->GetCurrentLayerName();
      for (int i = 0; i < pane->LayerSlots(); ++i) s.layer_flags.emplace_back(pane->IsLayerVisible(i), pane->IsLayerSelectable(i));
    }
    return s;
  }
  void Restore(CCommandHost& host) const {
    if (CCommandSettings* settings = host.GetSettings(); settings && has_settings) *settings = this->settings;
    // The settings object holds what the command core's mirror reads.
    if (COptionSettings* o = OptionSettings(); o && has_options) {
      // The refresh must follow the restore, otherwise the mirror would be filled from the values
      // the replay left behind.
      o->Restore(options);
      RefreshCommandSettings();
    }
    host.SetSnapMode(snap);
    if (CCommandLayerPane* pane = host.GetLayerPane()) {
      // An empty name means no current layer was captured, so the present one stays.
      if (!layer.empty()) pane->SetCurrentLayer(layer);
      // Flags go back by slot index; the second bound covers a pane that now has fewer slots than
      // at the capture.
      for (size_t i = 0; i < layer_flags.size() && int(i) < pane->LayerSlots(); ++i) {
        pane->SetLayerVisible(int(i), layer_flags[i].first);
        pane->SetLayerSelectable(int(i), layer_flags[i].second);
      }
    }
  }
};

}  // namespace

// The id is taken now because later commands move the cell's counter on, while the file may not be
// created until the first of them is recorded.
CJournal::CJournal(CCell* owner) : owner_(owner), saved_next_id_(owner ? owner->GetNextObjectId() : 0) {}

// The file is closed before it is removed, since an open file may refuse deletion. An empty path
// means SetPath has not yet found a folder.
CJournal::~CJournal() {
  CloseFile();
  if (!path_.empty() && platform::FileExists(path_)) platform::RemoveFile(path_);
}

// The journal lies beside the cell file: "/lib/a/top" gives the folder "/lib/a". Both slash forms
// count as separators, and a path without either leaves the journal where it was.
void CJournal::SetPath(const std::string& cell_file_path) {
  size_t cut = cell_file_path.find_last_of("/\\");
  if (cut == std::string::npos) return;
  std::string folder = cell_file_path.substr(0, cut);
  std::string path = platform::JoinPath(folder, kJournalFileName);
  // An unchanged path returns early, which keeps the open file open.
  if (path == path_) return;
  CloseFile();
  folder_ = std::move(folder);
  path_ = std::move(path);
}

// An argument that needs no quotes is written without any escaping, and SplitLine leaves unquoted
// words alone in return. The two functions must change together. For example, say "hi" becomes
// "say ""hi""".
std::string CJournal::QuoteArgument(std::string_view arg) {
  // The splitter's quoting, and a line feed quoted too, so the line stays one line.
  if (!platform::NeedsQuotedWord(arg) && arg.find('\n') == std::string_view::npos) return std::string(arg);
  std::string out = "\"";
  for (size_t i = 0; i < arg.size(); ++i) {
    const char ch = arg[i];
    if (ch == '\n') {
      out += "\\n";
      continue;
    }
    if (ch == '"') out += '"';
    // A backslash the reader would take for the start of an escape is doubled.
    if (ch == '\\' && i + 1 < arg.size() && (arg[i + 1] == 'n' || arg[i + 1] == '\\' || arg[i + 1] == '\n'))
      out += '\\';
    out += ch;
  }
  return out + '"';
}

// The arguments keep their case, as names and label texts may depend on it; "Move" with "1,2"
// gives "move 1,2".
std::string CJournal::FormatLine(std::string_view word, const std::vector<std::string>& args) {
  std::string line = platform::ToLowerAscii(word);
  for (const std::string& a : args) AppendArg(&line, a);
  return line;
}

std::vector<std::string> CJournal::SplitLine(std::string_view line) {
  std::vector<std::string> words;
  std::vector<unsigned char> quoted;
  SplitLine(line, &words, &quoted);
  return words;
}

// Works in two passes: the splitter strips the quotes and marks which words had them, then the
// escapes are decoded in the marked words only.
void CJournal::SplitLine(std::string_view line, std::vector<std::string>* words_out, std::vector<unsigned char>* quoted_out) {
  std::vector<std::string>& words = *words_out;
  std::vector<unsigned char>& quoted = *quoted_out;
  platform::SplitQuotedWords(line, &words, &quoted);
  // Inside quotes \n stands for a line feed and \\ for a backslash; any other backslash is itself.
  for (size_t k = 0; k < words.size(); ++k) {
    // An unquoted word such as C:\new was written without escapes, so decoding it would turn its
    // \n into a line feed.
    if (!quoted[k] || words[k].find('\\') == std::string::npos) continue;
    std::string& w = words[k];
    std::string out;
    out.reserve(w.size());
    for (size_t i = 0; i < w.size(); ++i) {
      if (w[i] == '\\' && i + 1 < w.size() && (w[i + 1] == 'n' || w[i + 1] == '\\')) {
        // The increment consumes the second character of the escape. A doubled backslash followed
        // by n therefore reads back as a backslash and an n, not as a line feed.
        out += w[++i] == 'n' ? '\n' : '\\';
        continue;
      }
      out += w[i];
    }
    w = std::move(out);
  }
}

// Each line comes back through ParseLine in a replay, so its word must be one the interpreter
// resolves and IsReplayableCode accepts. Parts the host lacks are left out, and without a host the
// list is empty.
std::vector<std::string> CJournal::SnapshotLines() const {
  std::vector<std::string> out;
  CCommandHost* host = CommandHost();
  if (!host) return out;
  static const char* const snap_words[] = {"straight", "vert", "hor", "1seg", "2seg"};
  int snap = host->GetSnapMode();
  // The mode is the index into snap_words; a value outside 0 to 4 has no word and gives no line.
  if (snap >= 0 && snap <= 4) out.push_back(std::string("SnapMode ") + snap_words[snap]);
  const CCommandLayerPane* pane = host->GetLayerPane();
  if (pane) {
    std::string current = pane->GetCurrentLayerName();
    if (!current.empty()) {
      std::string line = "Layer";
      AppendArg(&line, current);
      out.push_back(line);
    }
  }
  if (const CCommandSettings* s = host->GetSettings()) {
    out.push_back(platform::StrFormat("SCircleSize %d", s->circle_size));
    // Scales are kept to three decimals, so a replay sets the rounded value.
    out.push_back(platform::StrFormat("SGscale %.3f %.3f", s->grid_scale_x, s->grid_scale_y));
    out.push_back(platform::StrFormat("SGrid %d %d", s->grid_minor, s->grid_major));
    out.push_back(std::string("SAutoGroup ") + OnOff(s->auto_group));
    out.push_back(std::string("SAutoDeselect ") + OnOff(s->auto_deselect));
    out.push_back(std::string("SAllowInvalidPolygon ") + OnOff(s->allow_invalid_polygon));
    out.push_back(std::string("SKeep ") + OnOff(s->keep));
    // The booleans, cuts and reverse pattern read these two: a replay after a change must see it.
    out.push_back(std::string("SAllowHole ") + OnOff(s->allow_hole));
    out.push_back(std::string("SIgnoreLayer ") + OnOff(s->ignore_layer));
    out.push_back(platform::StrFormat("SUndoHistory %d", s->undo_history));
    out.push_back(std::string("SUndoSelection ") + OnOff(s->undo_selection));
    KindLines("VKind", s->visible_kinds, &out);
    KindLines("SKind", s->selectable_kinds, &out);
  }
  if (pane) {
    LayerLines("VLayer", *pane, false, &out);
    LayerLines("SLayer", *pane, true, &out);
  }
  return out;
}

void CJournal::CloseFile() { file_.Close(); }

// Warns once in the journal's lifetime, so a folder that cannot be written does not bring a
// message with every command.
void CJournal::ReportWriteFailure() {
  if (warned_) return;
  warned_ = true;
  platform::LogMessage(platform::kLogWarning, "WARNING>  The journal of cell '%s' cannot be written.\r\n",
                       owner_ ? owner_->GetName().c_str() : "");
}

bool CJournal::OpenFile() {
  // The journal alone removes its file, closing it first; so an open file is still in place.
  if (file_.IsOpen()) return true;
  if (path_.empty()) return false;
  // An existing file is continued without a new header, as it is taken to have one from its
  // creation.
  if (platform::FileExists(path_)) return file_.Open("", path_, false);
  if (!file_.Open("", path_, true)) return false;
  // Header and snapshot are joined into one text and written by a single call.
  std::string header = kVersionLine;
  for (const std::string& line : SnapshotLines()) header += "\n" + line;
  // Written only for a saved cell. ParseLine refuses negative ids, hence the lower bound of 0.
  if (owner_ && owner_->WasSaved()) header += platform::StrFormat("\nsetitemnumber %d", std::max(0, saved_next_id_));
  return file_.WriteLine(header);
}

// The text may hold several lines joined by line feeds, as Append passes it. A failure to open and
// a failure to write both give the warning and 0.
int CJournal::WriteLine(std::string_view line) {
  if (!OpenFile() || !file_.WriteLine(line)) {
    ReportWriteFailure();
    return 0;
  }
  return 1;
}

int CJournal::RecordCommand(const std::string& word, const std::vector<std::string>& args) {
  // Any recorded command ends the replay offer, even when the line itself is then not written.
  replay_offer_ = 0;
  // Commands run by a replay already stand in the file; writing them again would lengthen it while
  // it is being read.
  if (replaying_) return 1;
  CCommandHost* host = CommandHost();
  const CCommandSettings* settings = host ? host->GetSettings() : nullptr;
  // Missing settings count as journaling switched off. Both cases return 1, so the caller does not
  // take them for a failed write.
  if (!settings || settings->disable_journaling) return 1;
  std::string line = FormatLine(word, args);
  creation_ = IsCreationWord(std::string_view(line).substr(0, line.find(' '))) ? 1 : 0;
  return WriteLine(line);
}

int CJournal::RecordAttributes(const CAttributeChange& change) { return RecordCommand("attribute", FormatAttributeLine(change)); }

void CJournal::Append() {
  // Without a file there is nothing to bring up to date: OpenFile writes the settings of that
  // moment when it creates one.
  if (replaying_ || path_.empty() || !platform::FileExists(path_)) return;
  std::vector<std::string> lines = SnapshotLines();
  std::string text;
  for (const std::string& l : lines) text += (text.empty() ? "" : "\n") + l;
  if (!text.empty()) WriteLine(text);
}

bool CJournal::ParseLine(std::string_view line, int line_number, CCommand* command) {
  int code = -1;
  const std::string* completed = nullptr;
  return ParseLine(line, line_number, command, &code, &completed);
}

// A false result does not mean nothing happened: the journal's own words take effect here and
// leave nothing to execute. The views point into the line or into words_, so neither may change
// before the arguments are handed over.
bool CJournal::ParseLine(std::string_view line, int line_number, CCommand* command, int* code,
                         const std::string** completed) {
  command->Reset();
  *code = -1;
  *completed = nullptr;
  // The words as views of the line: a line without quotes (almost every line) is split where it lies,
  // one with quotes through the unquoting split into the kept words.
  std::vector<std::string_view>& tokens = views_;
  tokens.clear();
  // Without a double quote there are no escapes to decode, so cutting at blanks and tabs gives the
  // same words as the full split.
  if (line.find('"') == std::string_view::npos) {
    size_t i = 0;
    for (;;) {
      while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
      if (i >= line.size()) break;
      const size_t start = i;
      while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
      tokens.push_back(line.substr(start, i - start));
    }
  } else {
    SplitLine(line, &words_, &quoted_);
    tokens.assign(words_.begin(), words_.end());
  }
  if (tokens.empty()) return false;
  const std::string_view word = tokens[0];
  CUndoChain* undo = owner_ ? owner_->GetUndoChain() : nullptr;
  if (word == "startnewundo") {
    // A nested start joins the open bracket.
    if (!undo_bracket_ && undo) undo->BeginStepSuspended(1, 0);
    undo_bracket_ = 1;
    return false;
  }
  if (word == "stopnewundo") {
    if (undo) undo->Resume();
    undo_bracket_ = 0;
    return false;
  }
  if (word == kClearReferenceWord) {
    CCommandHost* host = CommandHost();
    if (CCommandView* view = host ? host->GetActiveView() : nullptr)
      view->SetReferencePoint({kNoReferencePoint, kNoReferencePoint});
    return false;
  }
  if (word == "setitemnumber") {
    // Example: the file says 120 and the cell's next id is now 300, so the offset is -180 and a
    // later "selectid 125" selects 305. Ids below 120 existed before the save and go through the
    // cell's own map.
    auto n = tokens.size() > 1 ? platform::ParseInt32(tokens[1]) : std::nullopt;
    // Object ids are never negative; a number outside them would make the translation overflow.
    if (n && *n >= 0) {
      base_id_ = *n;
      id_offset_ = *n - (owner_ ? owner_->GetNextObjectId() : 0);
      renumbering_ = 1;
    } else {
      // A refused number leaves any earlier renumbering in force.
      platform::LogMessage(platform::kLogWarning, "WARNING>  Journal line %d skipped: '%s' is no object id.\r\n",
                           line_number, tokens.size() > 1 ? std::string(tokens[1]).c_str() : "");
    }
    return false;
  }
  CCommandHost* host = CommandHost();
  CCommandInterpreter* interpreter = host ? host->GetInterpreter() : nullptr;
  int resolved = -1;
  // The list is used during a replay only; a single parse outside one asks the interpreter each
  // time.
  if (interpreter && replaying_) {
    if (resolved_by_ != interpreter) {
      resolved_.clear();
      resolved_by_ = interpreter;
    }
    const ResolvedWord* known = nullptr;
    for (const ResolvedWord& r : resolved_)
      if (r.word == word) {
        known = &r;
        break;
      }
    if (known) {
      resolved = known->code;
      *completed = known->completed;
    } else {
      resolved = interpreter->Resolve(word, completed);
      // The limit keeps the linear search short. Further words still work but are resolved again
      // on each line, and refused words are remembered like the others.
      if (resolved_.size() < 32) resolved_.push_back({std::string(word), resolved, *completed});
    }
  } else if (interpreter) {
    resolved = interpreter->Resolve(word, completed);
  }
  // Applies to remembered words too, so each line with a refused word gets its own warning.
  if (!interpreter || !IsReplayableCode(resolved)) {
    platform::LogMessage(platform::kLogWarning, "WARNING>  Journal line %d skipped: '%s' is not an editing command.\r\n",
                         line_number, std::string(word).c_str());
    *completed = nullptr;
    return false;
  }
  *code = resolved;
  const bool ids = renumbering_ && (word == "selectid" || word == "deselectid");
  command->SetName(word);
  for (size_t i = 1; i < tokens.size(); ++i) {
    if (ids) {
      if (auto id = platform::ParseInt32(tokens[i])) {
        // Computed in 64 bits, because a large id minus a negative offset can exceed the 32-bit
        // range. An argument that is no number passes unchanged below.
        int64_t mapped = *id < base_id_ ? (owner_ ? owner_->MapJournalId(*id) : *id) : int64_t(*id) - id_offset_;
        command->AddArg(std::string_view(std::to_string(mapped)));
        continue;
      }
    }
    command->AddArg(tokens[i]);
  }
  return true;
}

void CJournal::Replay() {
  // The offer is used up by the call itself, even when no file is found.
  replay_offer_ = 0;
  CCommandHost* host = CommandHost();
  CCommandInterpreter* interpreter = host ? host->GetInterpreter() : nullptr;
  if (!interpreter || path_.empty()) return;
  platform::CLineReader reader;
  if (!reader.Open(path_)) return;
  std::string line;
  if (!reader.ReadLine(&line) || line != kVersionLine) return;
  int answer = platform::ShowMessageBox("Will you execute the journaling file?", "", platform::MessageIcon::kQuestion,
                                        platform::MessageButtons::kOkCancel);
  if (answer != platform::IDOK) {
    // Both the reader and the journal's own handle are closed before the file is removed.
    reader.Close();
    CloseFile();
    platform::RemoveFile(path_);
    if (owner_) owner_->ClearIdMap();
    return;
  }
  // Must come before the first line runs, since the snapshot at the head of the file changes these
  // settings.
  SettingsState before = SettingsState::Capture(*host);
  resolved_.clear();
  resolved_by_ = nullptr;
  replaying_ = 1;
  // Ids stay as written until a "setitemnumber" line switches the translation on.
  renumbering_ = 0;
  undo_bracket_ = 0;
  // One command object carries line after line, and each word is resolved once, by the parse.
  CCommand command;
  while (reader.ReadLine(&line)) {
    std::string_view text = platform::TrimBlanks(line);
    int code = -1;
    const std::string* completed = nullptr;
    if (ParseLine(text, int(reader.LineNumber()), &command, &code, &completed))
      interpreter->ExecuteResolved(command, code, completed);
  }
  // The reader lets go of the file before Append writes to it.
  reader.Close();
  // A bracket left open must not keep the chain suspended.
  if (undo_bracket_ && owner_ && owner_->GetUndoChain()) owner_->GetUndoChain()->Resume();
  undo_bracket_ = 0;
  // Must be cleared before Append, which returns at once while it is set.
  replaying_ = 0;
  resolved_.clear();
  resolved_by_ = nullptr;
  // Restoring first makes the appended snapshot describe the settings that later commands will
  // really run under.
  before.Restore(*host);
  Append();
  if (owner_) owner_->ClearIdMap();
}
