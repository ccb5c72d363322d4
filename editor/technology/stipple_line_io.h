#pragma once
// A pattern of the stipple list and its line, as the technology's pattern table and the stipple editor's
// list both read and write it: the binding of the hatch part to a module of the owner's hatch manager,
// and the hatch part written back (a pattern whose plug-in is missing keeps its text unchanged).

#include <memory>
#include <string>

#include "editor/technology/hatch_manager.h"
#include "editor/technology/stipple.h"
#include "formats/stipple_lines.h"

// A new pattern named `name` (cut to kStippleNameMax) without a bitmap, bound with a fresh state to
// `module`.
std::unique_ptr<CStipple> NewStipplePattern(const std::string& name, CHatchModule* module);

// The two patterns every list starts with in slots 0 and 1: "empty" (no ink, plain hatch) and "solid"
// (all ink, solid hatch).
std::unique_ptr<CStipple> NewEmptyStipple(const CHatchManager& hatches);
std::unique_ptr<CStipple> NewSolidStipple(const CHatchManager& hatches);

// The pattern of a parsed list line: its name cut to kStippleNameMax, its bitmap, and its hatch part bound
// to the plug-in of that identifier, else kept by built-in module 0; a line without a hatch part is bound
// to built-in module 1.
std::unique_ptr<CStipple> MakeListStipple(const formats::stipple::StippleLine& line, const CHatchManager& hatches);

// The line of `stipple` as the list writes it, its line end included.
std::string FormatListStipple(const CStipple& stipple);
