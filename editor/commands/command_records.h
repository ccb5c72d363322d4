#pragma once
// The records the parsers fill for the document (editor/document/edit_records.h) and the attribute line
// that carries one attribute change record in the journal.

#include <string>
#include <vector>

#include "editor/document/edit_records.h"

// The arguments of the attribute line ("attribute" and these are one journal line): every field in
// line order, " $$" standing for a value not given. Angles and scales keep 6 decimals, lengths go
// through FormatMicrons.
std::vector<std::string> FormatAttributeLine(const CAttributeChange& change);

