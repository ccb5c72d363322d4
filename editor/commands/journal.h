#pragma once
// CJournal: one cell's "Journaling.pro", the editing commands given since the cell was opened or last
// saved. The file starts with "[VERSION=PRO]", a snapshot of the settings written as option commands and,
// for a cell saved in this session, "setitemnumber" with the next object id as it stood at that save;
// then one line per command: the lower-case word and its arguments, an argument holding a blank, a tab,
// a double quote or a line feed written in double quotes with inner quotes doubled, a line feed as \n
// and a backslash doubled where it would otherwise start \n or \\ (so a multi-line label stays one
// line that reads back as the same text). The file stays open for
// appending and every line is one write, so it is complete after each command. Destroying the journal
// deletes the file.
//
// A replay (offered when the cell's window first shows) runs the lines again through the interpreter,
// only editing commands and the snapshot's option words; it translates the object ids of selectid and
// deselectid lines to the ids the replay produces, brackets "startnewundo"/"stopnewundo" into one undo
// step, clears the window's reference point at a "clearreferencepoint" line (a click in the window
// clears the point, and the commands after it turn about another centre), and afterwards restores the
// settings it found and appends a fresh snapshot.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "editor/commands/command_records.h"
#include "editor/database/cell_journal.h"
#include "platform/base/run_log.h"

class CCell;
class CCommand;
class CCommandInterpreter;

class CJournal : public CCellJournal {
 public:
  explicit CJournal(CCell* owner);
  ~CJournal() override;
  CJournal(const CJournal&) = delete;
  CJournal& operator=(const CJournal&) = delete;

  void SetPath(const std::string& cell_file_path) override;
  int RecordCommand(const std::string& word, const std::vector<std::string>& args) override;
  int IsReplaying() const override { return replaying_; }

  // Appends the attribute line of the Attributes command.
  int RecordAttributes(const CAttributeChange& change);
  // Appends a settings snapshot when the file exists (the settings changed).
  void Append();
  // Offers the replay ("Will you execute the journaling file?", OK/Cancel) when the file starts right,
  // and runs it on OK; Cancel deletes the file. A file with another first line is left alone.
  void Replay();
  // Fills `command` from one journal line; false when the line is not to be run (empty, one of the
  // journal's own words, or not an editing command: then with a warning naming `line_number`).
  bool ParseLine(std::string_view line, int line_number, CCommand* command);
  // The same, with the code the word resolved to and the key it was completed to (null when it was a
  // key itself), so the replay runs the command without resolving its word again.
  bool ParseLine(std::string_view line, int line_number, CCommand* command, int* code, const std::string** completed);

  int IsReplayOffered() const { return replay_offer_; }
  const std::string& GetPath() const { return path_; }
  const std::string& GetFolder() const { return folder_; }
  // The snapshot lines as written now.
  std::vector<std::string> SnapshotLines() const;

  // One argument as the journal writes it: as it stands, or quoted and escaped (see above). The tools'
  // echo lines use the same form.
  static std::string QuoteArgument(std::string_view arg);
  // The line of a command: the word lower-cased, each argument after a blank, quoted when needed.
  static std::string FormatLine(std::string_view word, const std::vector<std::string>& args);
  // Splits a journal line, reading quoted arguments back as one.
  static std::vector<std::string> SplitLine(std::string_view line);
  // The same into `words`, reusing their storage; `quoted` is the splitter's scratch.
  static void SplitLine(std::string_view line, std::vector<std::string>* words, std::vector<unsigned char>* quoted);
  // The journal's own line for a reference point cleared by a click (no command word clears it).
  static constexpr const char* kClearReferenceWord = "clearreferencepoint";

 private:
  int WriteLine(std::string_view line);
  bool OpenFile();
  void CloseFile();
  void ReportWriteFailure();

  CCell* owner_;
  int replay_offer_ = 1;
  int replaying_ = 0;
  std::string folder_;
  std::string path_;
  int base_id_ = 0;
  int id_offset_ = 0;
  int creation_ = 0;
  int renumbering_ = 0;
  int undo_bracket_ = 0;
  // The cell's next object id when this journal began (right after the save that renewed it).
  int saved_next_id_ = 0;
  bool warned_ = false;
  platform::CRunLog file_;
  // The words of the line being parsed: a replay splits line after line into the same storage.
  std::vector<std::string> words_;
  std::vector<unsigned char> quoted_;
  std::vector<std::string_view> views_;
  // The command words a replay has resolved, as written, with their codes and completions: a journal
  // repeats a few words a million times, and the interpreter's keywords never change once built. Kept
  // for one replay and one interpreter only.
  struct ResolvedWord {
    std::string word;
    int code = -1;
    const std::string* completed = nullptr;
  };
  std::vector<ResolvedWord> resolved_;
  const CCommandInterpreter* resolved_by_ = nullptr;
};

// Makes every new cell's journal; the editor (and command_console) installs one.
class CJournalFactory : public CCellJournalFactory {
 public:
  std::unique_ptr<CCellJournal> MakeJournal(CCell* cell) override { return std::make_unique<CJournal>(cell); }
};
