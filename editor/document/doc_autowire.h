#pragma once
// The wires "AutoWiring" would add to the document's edit cell, built and handed to the caller without
// touching the cell: the command adds exactly these (CCellDoc::AutoWiring and AutoWiringHV are the
// builders followed by the adding step), so a preview built here shows what the command creates.

#include "editor/document/cell_doc.h"

// False (and `out` unchanged) without an edit cell, for a word the command does not know, when a
// generator fails, when the two runs around a corner give different numbers of wires, or when no wire
// results. The caller owns what is appended to `out`.
bool BuildAutoWiring(const CCellDoc& doc, const AutoWiringParams& params, CObjArray* out);
bool BuildAutoWiringHV(const CCellDoc& doc, const AutoWiringHVParams& params, CObjArray* out);
