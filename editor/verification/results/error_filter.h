#pragma once
// The error filter: message types switched off for DRC and ERC results, kept in "Verification.flt" in
// the project folder until the project is next opened.
//
// The file holds two sections, the kind saved last first:
//   #----------------------------------------------
//   %<TAB>DRC_RULE                    (or EXTRACTION_RULE)
//   #----------------------------------------------
//   "message"<TAB x 5>DISABLE         (or ENABLE), one line per message type
//   #----------------------------------------------
//   (empty line)
//   #----------------------------------------------
//   %<TAB>EXTRACTION_RULE             (the other kind, its entries kept from the old file)
//   #----------------------------------------------
//   ...
//   #----------------------------------------------
// A double quote inside a message is written twice and read back as one. Written atomically with "\n"
// line ends; "\r\n" files read the same. Messages match without regard to case.

#include <string>
#include <vector>

#include "editor/document/verification_errors.h"

class CProject;

// The project folder's filter file, or empty without a project (or folder).
std::string ErrorFilterFilePath(const CProject* project);

// One row of the Error Filter dialog: a distinct message (case ignored), checked when filtered out.
struct ErrorFilterRow {
  std::string text;
  bool checked = false;
};

// The distinct non-empty messages of the list in order of first appearance, ignoring case.
std::vector<ErrorFilterRow> ErrorFilterRows(const CErrorList& list);
// Checks the rows the file's section of `kind` (0 DRC, 1 ERC) disables; every other row stays clear.
void CheckRowsFromFilterFile(const std::string& path, int kind, std::vector<ErrorFilterRow>* rows);
// Writes this kind's section from the rows and keeps the other kind's entries. False, with
// "ERROR>  Failed to Save the error filter. Cannot write the filter file.\r\n", when it cannot (the old
// file stays).
bool WriteFilterFile(const std::string& path, int kind, const std::vector<ErrorFilterRow>& rows);
// Sets the errors' "enabled" flags from the section of `kind` (0 DRC, 1 ERC; other kinds filter nothing)
// and returns the number of DISABLE entries that matched an error.
int ApplyFilterFile(const std::string& path, int kind, CErrorList* list);
