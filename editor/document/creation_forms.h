#pragma once
// The forms of BuildCreationCommands (cell_doc.h) besides the journal's: the macro form that MakeMacro
// and MakeVbs write (the creation words of the macro files, a path's settings as modifier lines after
// its points, an instance's spacing without its keyword).

inline constexpr int kCreationMacro = 1;
