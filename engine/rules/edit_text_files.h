#pragma once
// The text coordinate files of EDTEXT and HEDTEXT statements: one label a line,
//   NAME X = x Y = y [ATTACH = LAYER]          (EDTEXT)
//   NAME X = x Y = y [ATTACH = LAYER] CELL     (HEDTEXT)
// coordinates in user units. Each label is appended to an edit-text file (".ETX"): EDTEXT's to the run's
// "EDTXALL" or to the named connect layer's file, HEDTEXT's to those of the named HCELL's work folder.
// Lines are upper-cased; empty lines and lines beginning with ";" are skipped; the name may be indented.
// A line with an error writes nothing and is reported with its number and the file name; reading goes on
// and the file then counts as failed.

namespace engine {

// False when the file had a line in error. A file that cannot be opened is skipped with a warning.
bool ReadEditTextFile(const char* file_name);
bool ReadHierEditTextFile(const char* file_name);
// The run's edit-text files: the empty files, then every EDTEXT file and, in the hierarchical check modes,
// the empty files of every HCELL and every HEDTEXT file, newest statement first. False at the first
// file that fails.
bool GenerateEditTexts();

}  // namespace engine
