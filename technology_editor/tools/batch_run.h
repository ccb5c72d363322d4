#pragma once
// The technology editor without its window, for tests and the demo:
//
//   marlox_batch IN.tec [EDIT]... (-save OUT.tec | -save-old OUT.tec)
//
// Edits, applied in order after the read: -set LAYER SECTION FIELD... (one data line of that section, as
// the reader applies it), -insert NAME, -delete NAME, -rename OLD NEW, -move NAME -1|+1,
// -sys KEYWORD R G B, -confirm-sys. -answer yes|no answers every message box (default no); file
// dialogs are cancelled. Every box's text is printed as it is shown; after the save come the form, the
// layer and stipple counts, the paths as held and the technology's log.
//
// Exit status: 0 saved; 1 the read failed (or the command line is wrong); 2 the save failed.

#include <ostream>
#include <string>
#include <vector>

int RunMarloxBatch(const std::vector<std::string>& args, std::ostream& out);
