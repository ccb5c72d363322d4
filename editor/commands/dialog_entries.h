#pragma once
// The dialogs whose values are plain typed arguments, asked by the command's word (the macro writers'
// form, the find and net windows, the instance group's dialogs). A row asks the dialog's entry by the
// command's word; the entry fills a values record and answers:
//   kDialogOk      the values complete the command line a user could type (`args`, appended by the row
//                  as typed arguments, so the line is echoed, journaled and undone as typed);
//   kDialogCancel  the user cancelled: the row gives its cancel result;
//   kDialogDone    the window acted itself (modeless windows such as Find);
//   kDialogMissing nobody provides that dialog: the row refuses, naming it.
// The frame installs the editor's dialogs; command_console's host answers from its ".dialog" lines. Each
// dialog adds its own entry; until it does, its rows refuse with "the ... dialog is not built yet".
// Also here: the Run Macro progress window as the macro runner sees it, Qt-free.

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

enum DialogEntryAnswer : int { kDialogMissing = -1, kDialogCancel = 0, kDialogOk = 1, kDialogDone = 2 };

struct CDialogValues {
  // What the dialog opens with (a row may preset fields), and on OK the arguments it chose.
  std::vector<std::string> args;
  // What a typed line cannot carry (a record some dialogs bring back); the entry and its row agree on it.
  std::any extra;
};

class CDialogEntries {
 public:
  using Entry = std::function<int(const std::string& word, CDialogValues* values)>;
  virtual ~CDialogEntries() = default;
  // The dialog of the command `word` (a command's full word, matched without regard to case): a
  // DialogEntryAnswer. By default the installed entry, else kDialogMissing.
  virtual int Open(const std::string& word, CDialogValues* values);
  // Installs (or with an empty entry removes) the dialog of a word.
  void SetEntry(const std::string& word, Entry entry);
  bool HasEntry(const std::string& word) const;

 private:
  std::vector<std::pair<std::string, Entry>> entries_;
};

// The dialogs in force (not owned), never null: without one installed, an empty set that answers
// kDialogMissing. The setter returns the previous one (null for the empty set).
CDialogEntries& DialogEntries();
CDialogEntries* SetDialogEntries(CDialogEntries* entries);

// Opens the dialog of `word`; when nobody provides it prints "ERROR>  %s: the %s dialog is not built
// yet.\r\n" with the word and the caption (level 2). The answer as Open gives it.
int OpenCommandDialog(const std::string& word, const char* caption, CDialogValues* values);

class CCommand;
// The dialog of the command's word for a command given without its arguments: on OK the dialog's values
// are appended to the command as typed arguments and the completed line is echoed ("Command>  ..."), so
// the row goes on down its typed path. The answer as OpenCommandDialog gives it.
int CompleteFromDialog(CCommand& command, const char* caption);

// The Run Macro progress window: shown from the first line of a run to its end, its bar from 0 to the
// file's size. Positions come often; the window updates at most every 50 ms.
class CMacroProgress {
 public:
  virtual ~CMacroProgress() = default;
  virtual void SetRange(int64_t total) = 0;
  virtual void SetPosition(int64_t position) = 0;
};
// Makes the progress window of one run (null: none is shown). The frame installs one; headless runs
// show none.
using MacroProgressFactory = std::function<std::unique_ptr<CMacroProgress>()>;
void SetMacroProgressFactory(MacroProgressFactory factory);
std::unique_ptr<CMacroProgress> MakeMacroProgress();
