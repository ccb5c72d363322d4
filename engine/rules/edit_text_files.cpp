/*
 * Turns lines of label text into TextRecord entries appended to edit-text files, either the run's
 * own or those in one HCELL's work folder. GenerateEditTexts drives the run: it creates the empty
 * files, then hands each listed file to ReadTextCoordinateFile, which splits it into lines for
 * ReadEditTextLine. Labels go to disk line by line, so the empty files of a folder have to exist
 * before labels are appended there. The current work folder is shared state, and code here that
 * changes it puts it back before going on.
 */
#include "engine/rules/edit_text_files.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "engine/layers/engine_helpers.h"
#include "engine/layers/run_context.h"
#include "engine/layers/run_messages.h"
#include "engine/layers/text_files.h"
#include "engine/layers/transforms.h"
#include "engine/layers/work_files.h"
#include "engine/rules/rule_tokenizer.h"
#include "platform/base/files.h"
#include "platform/base/text.h"

namespace engine {
namespace {

constexpr size_t kLineLimit = 512;
constexpr size_t kNameLimit = 63;

// The file name is borrowed from the caller. The line number starts at 1 and counts skipped lines
// too, so it matches what a text editor shows.
struct LineContext {
  const char* file;
  long line;
};

// The result is false in every case, so a caller can report and fail in one return statement.
bool LineError(const LineContext& at, const char* what) {
  LogRunMessage("ERROR> SYNTAX ERROR : %s ['%ld' LINE IN '%s' FILE] ...", what, at.line, at.file);
  return false;
}

// The comparison ignores case because the name comes from an upper-cased line, while the list
// entry may be spelled otherwise.
bool IsConnectLayer(const std::string& layer) {
  for (const ConnectLayerEntry* e = CurrentRun().settings.connect_layers; e; e = e->next)
    if (platform::EqualsNoCase(e->layer, layer)) return true;
  return false;
}

// Appends the label to the ".ETX" file `name` of the current work folder.
bool AppendEditText(const char* name, const TextRecord& label) {
  // Append mode keeps the labels of earlier lines and earlier files; the record is written as raw
  // bytes, so the file is a plain array of TextRecord.
  std::FILE* file = OpenWorkEtxFile(name, "ab");
  bool ok = file && std::fwrite(&label, sizeof label, 1, file) == 1;
  // Buffered data may reach the disk only at the close, so a failed close counts as a failed
  // write.
  if (file && CloseWorkEtxFile(file, name, 0) != 0) ok = false;
  if (!ok) {
    LogRunMessage("ERROR> CANNOT OPEN THE '%s' EDIT TEXT FILE.", name);
    MarkRunFailed();
  }
  return ok;
}

// "X = x Y = y" after the name into database units.
bool ReadCoordinates(const char*& cursor, const LineContext& at, int32_t* x, int32_t* y) {
  double vx = 0, vy = 0;
  if (!ExpectKeyword(cursor, "X")) return LineError(at, "MISSING 'X'");
  if (!ExpectKeyword(cursor, "=")) return LineError(at, "MISSING '='");
  if (!ReadNumberOrConstant(cursor, vx)) return LineError(at, "MISSING X COORDINATE");
  if (!ExpectKeyword(cursor, "Y")) return LineError(at, "MISSING 'Y'");
  if (!ExpectKeyword(cursor, "=")) return LineError(at, "MISSING '='");
  if (!ReadNumberOrConstant(cursor, vy)) return LineError(at, "MISSING Y COORDINATE");
  // The factor turns user units into database units: X = 1.25 becomes 1250. A value that
  // RoundToCoordinate refuses makes the whole line an error, before anything is written.
  if (!RoundToCoordinate(vx * 1000.0, x) || !RoundToCoordinate(vy * 1000.0, y))
    return LineError(at, "COORDINATE OUT OF RANGE");
  return true;
}

// "ATTACH = LAYER" with the layer checked against the CONNECT-LAYER sequence; the cursor stands after ATTACH.
bool ReadAttachLayer(const char*& cursor, const LineContext& at, std::string* layer) {
  if (!ExpectKeyword(cursor, "=")) return LineError(at, "MISSING '='");
  if (!ReadNameToken(cursor, *layer)) return LineError(at, "MISSING LAYER");
  if (!IsConnectLayer(*layer)) {
    LogRunMessage("ERROR> LAYER '%s' IS NOT DEFINED IN CONNECT-LAYER ['%ld' LINE IN '%s' FILE] ...", layer->c_str(),
                  at.line, at.file);
    return false;
  }
  return true;
}

// One line: false on an error of the line. `hier` selects HEDTEXT's form.
bool ReadEditTextLine(const std::string& text, const LineContext& at, bool hier) {
  // A line of exactly 512 characters still passes; the caller has already removed the line end, so
  // that is not counted.
  if (text.size() > kLineLimit) return LineError(at, "THE LINE IS LONGER THAN 512 CHARACTERS");
  const std::string upper = platform::ToUpperAscii(text);
  const char* cursor = upper.c_str();
  while (IsRuleBlank(*cursor)) ++cursor;
  if (*cursor == '\0' || *cursor == ';') return true;
  const char* name_start = cursor;
  while (*cursor && !IsRuleBlank(*cursor)) ++cursor;
  const std::string name(name_start, cursor);
  if (name.size() > kNameLimit) return LineError(at, "THE LABEL NAME IS LONGER THAN 63 CHARACTERS");
  // Zeroed first, because the whole record goes to disk, including fields that are not set here.
  TextRecord label{};
  if (!ReadCoordinates(cursor, at, &label.x, &label.y)) return false;
  SetLabelName(&label, name);
  // A label refused here is dropped without making the line an error. The rest of the line, ATTACH
  // and cell name included, is then not looked at.
  if (!CheckPowerGroundLabel(label.name)) return true;

  std::string word, layer;
  // The word after the coordinates may be ATTACH or already the cell name, so the cursor is put
  // back when it is not ATTACH.
  const char* before = cursor;
  const bool has_word = ReadToken(cursor, word);
  if (has_word && word == "ATTACH") {
    if (!ReadAttachLayer(cursor, at, &layer)) return false;
  } else {
    cursor = before;
  }
  if (!hier) return AppendEditText(layer.empty() ? kAllEditTextsName : layer.c_str(), label);

  std::string cell_name;
  if (!ReadNameToken(cursor, cell_name)) return LineError(at, "MISSING CELL NAME");
  const CellRecord* cell = FindCellByName(cell_name.c_str());
  // An unknown cell and a cell that is no HCELL both cost only this label: the line is warned
  // about, and the file does not fail.
  if (!cell || !cell->hcell) {
    LogRunMessage(cell ? "WARNING> '%s' CELL IS NOT A HCELL ['%ld' LINE IN '%s' FILE] ...."
                       : "WARNING> '%s' CELL DOES NOT EXIST ['%ld' LINE IN '%s' FILE] ....",
                  cell_name.c_str(), at.line, at.file);
    LogRunMessage("         '%s' TEXT IS IGNORED ...", label.name);
    return true;
  }
  // The cell's folder is entered from the verify folder, not from wherever the run stands. The
  // folder to return to is the one in `saved`; `verify` only receives what EnterCellWorkDir hands
  // back.
  std::string saved;
  ResetToVerifyDir(&saved);
  std::string verify;
  EnterCellWorkDir(cell->name, &verify);
  const bool ok = AppendEditText(layer.empty() ? kAllEditTextsName : layer.c_str(), label);
  RestoreWorkDir(saved);
  return ok;
}

bool ReadTextCoordinateFile(const char* file_name, bool hier) {
  const std::string path = ResolveNamedFile(ReportDir(), file_name ? file_name : "");
  std::string bytes;
  if (!platform::ReadWholeFile(path, &bytes)) {
    LogRunMessage("WARNING> CANNOT OPEN THE '%s' TEXT COORDINATE FILE.", file_name);
    return true;
  }
  bool ok = true;
  long line = 0;
  // A last line without a newline is still read, and a final newline adds no empty line: for
  // "A\nB" the starts are 0 and 2, then 4 ends the loop.
  for (size_t start = 0; start < bytes.size();) {
    size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    std::string text = bytes.substr(start, end - start);
    if (!text.empty() && text.back() == '\r') text.pop_back();
    ++line;
    PumpRunDialogMessages();
    // The failure is remembered and reading goes on, so one run reports the errors of all lines in
    // the file.
    if (!ReadEditTextLine(text, {file_name, line}, hier)) ok = false;
    start = end + 1;
  }
  if (!ok) MarkRunFailed();
  return ok;
}

}  // namespace

bool ReadEditTextFile(const char* file_name) { return ReadTextCoordinateFile(file_name, false); }
bool ReadHierEditTextFile(const char* file_name) { return ReadTextCoordinateFile(file_name, true); }

bool GenerateEditTexts() {
  CRunContext& run = CurrentRun();
  if (!CreateEditTextFiles()) return false;
  for (const std::string& file : run.settings.edtext_files)
    if (!ReadEditTextFile(file.c_str())) return false;
  // Outside modes 1 to 3 the HEDTEXT files are not read at all, and no HCELL folder gets edit-text
  // files.
  const int mode = run.settings.check_mode;
  if (mode < 1 || mode > 3) return true;
  for (LibraryRecord* lib = run.libraries; lib; lib = lib->next) {
    for (CellRecord* cell = lib->cells; cell; cell = cell->next) {
      if (!cell->hcell) continue;
      std::string saved;
      EnterCellWorkDir(cell->name, &saved);
      const bool ok = CreateEditTextFiles();
      // The folder is restored before the result is tested, so a failure does not leave the run
      // inside the cell's folder.
      RestoreWorkDir(saved);
      if (!ok) return false;
    }
  }
  for (const std::string& file : run.settings.hedtext_files)
    if (!ReadHierEditTextFile(file.c_str())) return false;
  return true;
}

}  // namespace engine
