#pragma once
// The verification words: "Drc", "Extract" ("ext"), "ExtractShape" ("exts") and "Lvs" start a batch
// checker on the active document's saved top cell; "LoadResult" ("err"), "LoadResDRC" ("errdrc"),
// "LoadResERC", "LoadResLVS" and "LoadResXCal" open the document's Verification Errors dialog in a mode
// (CCellDoc::ShowVerificationErrors); "NextError" ("errn"), "PreviousError" ("errp"), "ShowAllError"
// ("erra") and "HideError" ("errh") step through, show and hide the loaded errors.
//
// The checkers are started by argument vector from the editor's own folder, never through a shell: the
// command line of a run is data (a cell or project name with blanks or quotes stays one argument).

#include <string>
#include <vector>

#include "editor/verification/results/result_reader.h"

class CCellDoc;
class CCommandInterpreter;
class CProject;

// The four runs, as their words name them.
enum VerifierRun : int { kRunDrc = 1, kRunExtract = 2, kRunExtractShape = 3, kRunLvs = 4 };

// The result kind a run's end loads: 1 DRC, 2 ERC (both extractions), 3 LVS.
int RunResultKind(int run);
// "DRC", "Extract & ERC", "Extract & ERC with Shape", "LVS": the name the run's messages use.
const char* RunDisplayName(int run);

struct VerifierCommand {
  std::string program;  // "pradexpro", "brenmopro", "quillonpro"
  std::vector<std::string> args;
};
// The program and arguments of a run on `cell` of the project file `project_path`. A windowless editor
// adds "-ok" so that the checker runs and ends without a window.
VerifierCommand BuildVerifierCommand(int run, const std::string& project_path, const std::string& cell,
                                     bool windowless);

// What the words need of the editor around the document: starting a program.
class CVerifierStarter {
 public:
  virtual ~CVerifierStarter() = default;
  // Starts the run for the document (saved, with a top cell); 1 when the program started, else 0
  // after its "failed" message.
  virtual int StartRun(CCellDoc* doc, int run, const VerifierCommand& command) = 0;
};

// The shared start of every run: the document must be saved ("ERROR>  You must save cell to run
// %s.\r\n" otherwise), then the starter runs the command. 0 silently without document, top cell or
// project.
int StartVerifierRun(CCellDoc* doc, const CProject* project, int run, CVerifierStarter* starter, bool windowless);

// Loads the result of `choice` (kResultDrc..kResultXcal; XCAL from `xcal_path`) for the document's top
// cell into a new list, filtered by the project's filter file. Null when nothing was read (the readers
// said why); `filtered` gets the number of message types the filter took out.
std::unique_ptr<CErrorList> ReadDocumentErrors(CCellDoc* doc, const CProject* project, int choice,
                                               const std::string& pattern, const std::string& xcal_path,
                                               ResultReader* reader, int* filtered);

// The document whose top cell is named `cell` (byte for byte), the active one first; null with
// "ERROR>  '%s' is not opened, \r\n" when none is open.
CCellDoc* FindDocumentOfCell(const std::string& cell);

// Installs the words with `starter` (not owned) as the runs' starter; while none is set (after
// ClearVerifierStarter of the one set) the start words start nothing.
void InstallVerificationCommands(CCommandInterpreter& interpreter, CVerifierStarter* starter);
void ClearVerifierStarter(const CVerifierStarter* starter);
