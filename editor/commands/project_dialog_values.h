#pragma once
// What the project, library, cell and converter dialogs hand back to their commands beyond a typed
// line (in CDialogValues::extra), and the completion of a command whose dialog gives its whole argument
// list.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "editor/commands/command_dialogs.h"

class CCell;
class CCommand;
class CDbTechnology;

// Delete Cell: the cells to delete, both questions answered.
struct DeleteCellDialogValues {
  std::vector<std::string> names;
};

// Merge Library and both forms of Merge Library with Selected Cells: the library, its chosen cells (the
// cell forms), and the layers kept (null: every layer, no filter).
struct MergeDialogValues {
  int32_t number = 0;
  std::vector<CCell*> cells;
  std::shared_ptr<const CDbTechnology> filter;
};

// Import: the files, the format word (GDS, CIF or DXF) and the two flags.
struct ImportDialogValues {
  std::string input, tech, project, format = "GDS";
  int run_at_once = 1;
  int no_tech = 0;
};

// Export: the file, the format word and the two flags.
struct ExportDialogValues {
  std::string output, format = "GDS";
  int preserve_case = 1;
  int run_at_once = 1;
};

// Opens the dialog of the command's word with `preset` as the values it opens with; on OK the dialog's
// arguments replace the command's and the completed line is echoed ("Command>  ..."); `extra` (when
// given) receives the record. The answer as OpenCommandDialog gives it.
DialogAnswer CompleteWithDialog(CCommand& command, const char* caption, std::vector<std::string> preset,
                                std::any* extra = nullptr);
