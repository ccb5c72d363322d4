#pragma once
// Every engine message goes through LogRunMessage or LogTaggedMessage: the line is appended to the run
// log "drc.log" in the project folder (one write a line, so the file is complete after every line, also
// after an abort) and handed to the run's echo (the dialog's log pane, or standard output). While the
// rule file is read, tagged lines are also copied into the rule report "DRC.REP". Messages have no
// length limit. Without a current run the lines go to the message sink.

#include <string>
#include <string_view>

namespace engine {

void LogRunMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Level 1 "ERROR> ", level 2 "WARNING> ", other levels no tag; also to an open DRC.REP ("--- " for 1, 2).
void LogTaggedMessage(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
// `text` as formatted, with its own line end: to the run log, then to the echo.
void AppendToRunLog(std::string_view text);
void ShowInLogPane(std::string_view text);

// DRC.REP in the report folder: written atomically when closed; lines are dropped while it is closed.
void CreateRuleReport();
void CloseRuleReport();
bool RuleReportIsOpen();
void WriteRuleReportLine(int level, std::string_view text);

// Fixed-format listings.
void ListCells();
void ListCellObjectCounts(const char* cell, int polygons, int paths, int texts, int single_placements,
                          int array_placements, int circles, int ellipses);
struct ConnectLayerEntry;
struct ContactLayerRecord;
void ListConnectLayerSequence(const ConnectLayerEntry* first);
void ListMasterLayers(const ContactLayerRecord* first);
// The operations that report errors call this while the error and report writers are not available:
// logs "ERROR> CANNOT REPORT <what> ERRORS: THE ERROR REPORT WRITER IS NOT AVAILABLE...", marks the run
// failed and answers false. The operation has stored its output layers before.
bool FailReportWriterNotAvailable(const char* what);
// An empty line (nothing in the pane), 62 "*", the title behind 22 blanks, 62 "*".
void LogStepTitle(const char* title);

}  // namespace engine
