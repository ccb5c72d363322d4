#pragma once
// The result GDSII library "RESULT.GDS" (RuleSettings::GdsiiResultName) in the project folder, written at
// the end of a run from the output cell list "9OUT.OUT" and the OUTPUT files of the work folders: release
// 6.0, units 0.001 and 1e-9, the top structure "PRIMARY" and one structure per output (its OUTPUT file's
// name without "OUTPUT_"), and in CELL and HIER runs under CELL-ERROR-REP ONCE or HIER one structure
// "<cell>_CELL" per hierarchical cell referenced at its placements (ONCE: the first). Under ALL the
// sub-cells' shapes are copied into the output structures at every placement. Edges become zero-width
// paths, quadrilaterals five-point boundaries; the file is padded with zero bytes to a multiple of 2048.
// The dates are the run's (the clock's) date and time, two-digit years. The file is a result file of the
// run (engine/layers/verification_file.h): committed with the others at the end of the flow.

namespace engine {

// False after a message with the run marked failed: the library cannot be created or written, an OUTPUT
// file or a placement history is damaged, or one structure name would be used twice. A missing list
// writes nothing (true); a list line that does not read as "%s %s %d %d" is skipped with a warning.
bool WriteResultGdsii();

}  // namespace engine
