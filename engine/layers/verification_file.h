#pragma once
// The run's result files and the verification error file's writer.
//
// Four files leave a run: the verification error file "DRC_bin.1" and the report "DRC.1" in the checked
// cell's result folder, the summary "DRC.sum" and the result GDSII "RESULT.GDS" in the project folder.
// Each is written to a temporary name through the atomic writer, every write checked, and the four are
// committed together when the run flow's last stage succeeds (CommitResultFiles). Until then a failed,
// stopped or aborted run abandons all of them (DiscardVerificationFiles) and the previous results stay.
// A file that cannot be created logs its message; a failed write logs "ERROR> CANNOT WRITE THE '<file>'
// FILE ..."; both mark the run failed, and the writers of that file then do nothing.
//
// The error writers do nothing while no error file is current, so checks may call them unconditionally.
// Coordinates are database units of the top cell; the grouping per placement is check_errors.h's.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace platform {
class CAtomicFile;
}

namespace engine {

// Logs "   OPEN THE '<name>' FILE TO RECORD THE VERIFICATION ERRORS", then OpenVerificationErrorFile.
bool StartVerificationErrorFile(const char* name);
// Creates "<name>_bin.1" in the result folder and writes tag 64. False after "ERROR> CAN NOT OPEN FILE
// <name>" with the run marked failed.
bool OpenVerificationErrorFile(const char* name);
// Logs "   CLOSE THE '<name>' FILE TO RECORD THE VERIFICATION ERRORS", then CloseVerificationErrorFile.
bool FinishVerificationErrorFile(const char* name);
// Writes tag 65 and readies the file for the common commit. Nothing (true) without a current file; false
// when the file could not be written.
bool CloseVerificationErrorFile(const char* name);
bool VerificationErrorFileIsOpen();

void BeginErrorGroup();
void EndErrorGroup();
// Tag 68 with the two ends.
void WriteErrorEdge(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// Tag 69 with the ring (x1,y1) (x2,y2) (x4,y4) (x3,y3) (x1,y1) of two trapezoid edges.
void WriteErrorPolygon(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t x4,
                       int32_t y4);
// Tag 70 when a file is current and the text is not empty; adds 1 to the run's DISPLAY count in every case.
void WriteErrorText(int32_t x, int32_t y, const char* text);

// The ERROR operation: the input layer merged, stored as the output layer and, with a message, every
// merged polygon written as one error with a report block ("ERROR").
bool RunErrorCommand(const char* input, const char* output, const char* message);

// The common commit and discard of the result files. A writer hands its file here once it is complete
// and prepared (flushed and synced under its temporary name).
void AddPreparedResultFile(std::unique_ptr<platform::CAtomicFile> file);
// Renames every prepared file into place. False after a message with the run marked failed (the files
// not yet renamed are abandoned).
bool CommitResultFiles();
// Abandons every result file, open or prepared; the previous ones stay.
void DiscardVerificationFiles();
// Logs "ERROR> CANNOT WRITE THE '<file>' FILE ..." and marks the run failed; false.
bool FailResultFileWrite(std::string_view file_name);
// Creates a result file's temporary at `path` (an existing read-only target is made writable first, as the
// close would leave it). False, with the file closed, when it cannot be created.
bool OpenResultFile(platform::CAtomicFile* file, const std::string& path);

}  // namespace engine
