/*
 * Runs macro files through the command interpreter and writes the selected objects out as
 * replayable command text. RunMacro cuts the comment from each line, parses it and executes it,
 * all inside one undo bracket; a line that runs another macro comes back into RunMacro, so the
 * file-wide depth counter bounds the nesting. In the other direction MakeMacro and MakeVbs share
 * WriteSelection, which sorts a copy of the selection and lets MacroText build the text. The
 * progress factory is also file-wide state and has to be installed before a run to have an effect
 * on it.
 */
#include "editor/commands/macros.h"

#include <algorithm>
#include <array>
#include <utility>

#include "editor/commands/command.h"
#include "editor/commands/command_host.h"
#include "editor/commands/command_interpreter.h"
#include "editor/commands/undo_bracket.h"
#include "editor/database/cell.h"
#include "editor/database/obj.h"
#include "editor/database/undo_chain.h"
#include "editor/document/cell_doc.h"
#include "editor/document/creation_forms.h"
#include "platform/base/atomic_write.h"
#include "platform/base/clock.h"
#include "platform/base/file_io.h"
#include "platform/base/files.h"
#include "platform/base/log.h"
#include "platform/base/prompts.h"
#include "platform/base/quoted_words.h"
#include "platform/base/text.h"

namespace {

// Empty until SetMacroProgressFactory is called; while it is empty MakeMacroProgress gives null
// and runs go without a window.
MacroProgressFactory g_progress;

// Runs nested deeper than this are refused: a macro that runs itself would never end.
constexpr int kMaxMacroNesting = 16;
// The number of RunMacro calls now on the stack. Only DepthScope changes it.
int g_macro_depth = 0;

// Lowers the count again on every way out of RunMacro. Copying is off because a copy would lower
// it a second time without having raised it.
struct DepthScope {
  DepthScope() { ++g_macro_depth; }
  ~DepthScope() { --g_macro_depth; }
  DepthScope(const DepthScope&) = delete;
  DepthScope& operator=(const DepthScope&) = delete;
};

// A swapped cell is loaded before anyone reads its objects; null when the load fails. A null
// document also gives null, so callers need to check the cell alone.
CCell* LoadedEditCell(CCellDoc* doc) {
  CCell* cell = doc ? doc->GetEditCell() : nullptr;
  if (cell && cell->HasFlags(kCellSwapped) && !cell->Load()) return nullptr;
  return cell;
}

// The line without its comment: ";" outside a quoted run starts it.
std::string_view CutComment(std::string_view line) {
  // For example, MLabel "a;b" ;note keeps everything up to the second semicolon. The result is a
  // view into the caller's line and lasts only as long as that buffer is unchanged.
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') quoted = !quoted;  // a doubled quote toggles twice
    else if (line[i] == ';' && !quoted) return line.substr(0, i);
  }
  return line;
}

// Only the arguments are quoted; the command word goes out as it is.
std::string CommandText(const CCommandLine& line) {
  std::string text = line.word;
  for (const std::string& a : line.args) {
    text += ' ';
    platform::AppendQuotedWord(&text, a);
  }
  return text;
}

// A VBScript string literal of the text: quotes doubled.
std::string ScriptString(const std::string& text) {
  // The command text MLabel "a b" becomes "MLabel ""a b""" here, so the script passes the original
  // quotes on to the interpreter.
  std::string out = "\"";
  for (char ch : text) {
    if (ch == '"') out += '"';
    out += ch;
  }
  return out + "\"";
}

// The path with the writer's extension; empty when its folder does not exist.
std::string OutputPath(const std::string& path, const char* extension) {
  const size_t cut = path.find_last_of("/\\");
  // A bare file name without a folder is refused.
  if (cut == std::string::npos) return std::string();
  // With the separator at position 0 the folder is the root itself, which an empty substring would
  // lose.
  const std::string folder = cut == 0 ? path.substr(0, 1) : path.substr(0, cut);
  if (!platform::FolderExists(folder)) return std::string();
  std::string out = path;
  // Only the part after the last separator is compared, without regard to case: /out/a becomes
  // /out/a.mcr, while /out/a.MCR stays.
  if (!platform::EndsWithNoCase(path.substr(cut + 1), extension)) out += extension;
  return out;
}

// Everything that can refuse the request is checked before the file is touched. The objects are
// copied to a list of their own, so sorting leaves the selection's order alone.
int WriteSelection(CCellDoc* doc, const std::string& path, int sort_mode, bool script) {
  CCell* cell = LoadedEditCell(doc);
  if (!cell || path.empty()) return 0;
  const CSelection& selection = std::as_const(*cell).Selection();
  if (selection.GetSize() == 0) return 0;
  const std::string out = OutputPath(path, script ? ".vbs" : ".mcr");
  if (out.empty()) return 0;
  std::vector<CObj*> objects;
  // Null entries are dropped while copying, because SortObjectsByKey reads the key of each object
  // without a check.
  objects.reserve(size_t(selection.GetSize()));
  for (CObj* o : selection)
    if (o) objects.push_back(o);
  if (sort_mode == 1 || sort_mode == 2) SortObjectsByKey(&objects, sort_mode);
  CCommandHost* host = CommandHost();
  if (!host || !host->GetLayerPane()) return 0;
  platform::WaitCursor wait;
  std::string error;
  if (!platform::AtomicWriteFile(out, MacroText(objects, script), &error)) {
    platform::LogMessage(platform::kLogError, "ERROR>  %s\r\n", error.c_str());
    return 0;
  }
  return 1;
}

}  // namespace

// Script and macro carry the same commands; the script wraps each one in an Execute call with the
// line as a string literal.
std::string MacroText(const std::vector<CObj*>& objects, bool script) {
  std::string text;
  if (script)
    text = "Dim Result\n'run Kelvor, set the object name as Kelvor\nSet KelvorPro = CreateObject(\"KelvorPro.Application\")\n";
  std::vector<CCommandLine> lines;
  for (const CObj* o : objects) {
    lines.clear();
    // An object for which no creation commands can be built is left out, and the rest are still
    // written.
    if (!BuildCreationCommands(o, kCreationMacro, &lines)) continue;
    for (const CCommandLine& line : lines) {
      if (script)
        text += "KelvorPro.Execute(" + ScriptString(CommandText(line)) + ")\n";
      else
        text += CommandText(line) + "\n";
    }
  }
  text += script ? "\nKelvorPro.Execute(\"deselectall\")" : "\ndeselectall\n";
  return text;
}

void SortObjectsByKey(std::vector<CObj*>* objects, int mode) {
  if (mode != 1 && mode != 2) return;
  auto key = [mode](const CObj* o) -> uint8_t { return mode == 1 ? o->GetLayer() : o->GetKind(); };
  // A counting sort by the byte key: linear, and stable, whatever order the selection was made in.
  std::array<size_t, 257> start{};
  // Each count is stored one place above its key, so after the running sum start[k] is the number
  // of objects with a smaller key, that is, the first slot of key k. Keys 5, 2, 5 give start[2] =
  // 0 and start[5] = 1: the 2 lands in slot 0, the two 5s in slots 1 and 2 in their old order. Key
  // 255 is why the table has 257 entries.
  for (const CObj* o : *objects) ++start[size_t(key(o)) + 1];
  for (size_t k = 1; k < start.size(); ++k) start[k] += start[k - 1];
  std::vector<CObj*> sorted(objects->size());
  for (CObj* o : *objects) sorted[start[key(o)]++] = o;
  objects->swap(sorted);
}

int RunMacro(CCellDoc* doc, const std::string& path) {
  CCell* cell = LoadedEditCell(doc);
  if (path.empty() || !cell) return 0;
  CCommandHost* host = CommandHost();
  CCommandInterpreter* interpreter = host ? host->GetInterpreter() : nullptr;
  CUndoChain* chain = cell->GetUndoChain();
  if (!interpreter || !chain) return 0;
  // With 16 runs active the next one is refused, which makes the line that asked for it fail if
  // its command passes the 0 on.
  if (g_macro_depth >= kMaxMacroNesting) {
    platform::LogMessage(platform::kLogError, "ERROR>  Macros nest too deep: '%s'.\r\n", path.c_str());
    return 0;
  }
  platform::FileInfo info;
  platform::CLineReader reader;
  if (!platform::GetFileInfo(path, &info) || !reader.Open(path)) {
    platform::LogMessage(platform::kLogError, "ERROR>  Can't open '%s'\r\n", path.c_str());
    return 0;
  }
  // Raised only after the refusals above. The bracket below takes a tenth of the file's bytes,
  // held between 10 and 1,048,576: 5,000 bytes give 500, 40 bytes give 10.
  DepthScope depth;
  platform::WaitCursor wait;
  // A replay of the journal puts the macro's lines back into one step as well.
  CUndoBracket step(doc, int(std::clamp<int64_t>(info.size / 10, 10, 1 << 20)));
  std::unique_ptr<CMacroProgress> progress = MakeMacroProgress();
  if (progress && info.size > 0) {
    progress->SetRange(info.size);
    progress->SetPosition(0);
  }
  int64_t consumed = 0;
  int64_t line_number = 0;
  std::string line;
  CCommand command;
  int result = 1;
  while (reader.ReadLine(&line)) {
    // Counted before any line is skipped, so the number in the error message matches the line in
    // the file.
    ++line_number;
    std::string_view text = CutComment(line);
    if (text.empty()) continue;
    consumed += int64_t(text.size()) + 1;
    // A line that yields no command, such as one with blanks before its comment, is passed over
    // and does not stop the run.
    if (!command.ParseLine(platform::TrimBlanks(text))) continue;
    if (!interpreter->Execute(command)) {
      platform::LogMessage(platform::kLogError, "ERROR>  Error was found at line %lld.\nERROR>  Stop running macro.\r\n",
                           static_cast<long long>(line_number));
      result = 0;
      break;
    }
    if (progress && consumed > 0) progress->SetPosition(consumed);
  }
  if (result && reader.Failed()) platform::LogMessage(platform::kLogError, "ERROR>  %s\r\n", reader.Error().c_str());
  // Replaces whatever the macro's own commands left there, so a repeat means the macro command and
  // not its last line. After a failed run the value stays as the lines set it.
  if (result) doc->latest_command = "Macro";
  return result;
}

// The result tells only that the host was started; what the script does later is not reported
// here.
int RunVbs(CCellDoc* doc, const std::string& path) {
  if (path.empty() || !doc || !doc->GetEditCell()) return 0;
  CCommandHost* host = CommandHost();
  if (!host || !host->StartScriptHost(path)) {
    platform::LogText(platform::kLogError, "ERROR>  VBS failed.\r\n");
    return 0;
  }
  return 1;
}

int MakeMacro(CCellDoc* doc, const std::string& path, int sort_mode) { return WriteSelection(doc, path, sort_mode, false); }

int MakeVbs(CCellDoc* doc, const std::string& path, int sort_mode) { return WriteSelection(doc, path, sort_mode, true); }

// Only the word is kept, so commands with defaults take them afresh: after MWidth 0.5 a repeat
// applies the current layer's path width, not 0.5.
int RepeatLatestCommand(CCellDoc* doc) {
  if (!doc || doc->latest_command.empty()) return 0;
  CCommandHost* host = CommandHost();
  CCommandInterpreter* interpreter = host ? host->GetInterpreter() : nullptr;
  if (!interpreter) return 0;
  // LatestCommand itself is never repeated: it would repeat itself forever.
  if (interpreter->Resolve(doc->latest_command) == 0x313) return 0;
  CCommand command;
  command.SetName(std::string_view(doc->latest_command));
  return interpreter->Execute(command);
}

void SetMacroProgressFactory(MacroProgressFactory factory) { g_progress = std::move(factory); }

std::unique_ptr<CMacroProgress> MakeMacroProgress() { return g_progress ? g_progress() : nullptr; }
