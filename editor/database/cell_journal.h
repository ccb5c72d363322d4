#pragma once
// The journal a cell keeps of its edits since its last save ("Journaling.pro" in the cell's folder).
// The cell owns it; destroying it deletes the file. The editor installs the factory that makes them:
// cells of programs without one (batch programs, demo tools) keep no journal and leave a pending file
// alone.

#include <memory>
#include <string>
#include <vector>

class CCell;

class CCellJournal {
 public:
  // Implementations delete their file.
  virtual ~CCellJournal() = default;
  // Points the journal at the folder of `cell_file_path` (the cell's "layout.1"); a path without a
  // folder changes nothing.
  virtual void SetPath(const std::string& cell_file_path) = 0;
  // Appends one command line; 1 when written (or nothing had to be written), 0 when it could not be.
  virtual int RecordCommand(const std::string& word, const std::vector<std::string>& args) = 0;
  // Set while a replay runs: nothing is recorded then, and option files are not written.
  virtual int IsReplaying() const = 0;
};

class CCellJournalFactory {
 public:
  virtual ~CCellJournalFactory() = default;
  virtual std::unique_ptr<CCellJournal> MakeJournal(CCell* cell) = 0;
};

// The factory in force (not owned), or null; returns the previous one.
CCellJournalFactory* CellJournalFactory();
CCellJournalFactory* SetCellJournalFactory(CCellJournalFactory* factory);
