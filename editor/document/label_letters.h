#pragma once
// A label's letters as layout geometry: the stroke font's strokes as paths of one width, or each
// stroke's outline united into one polygon. The Label command creates them and the label tool previews
// them with the same code, so the preview shows what the click makes.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "editor/database/obj.h"
#include "editor/database/transform.h"

class CVectorFont;
struct LayerDef;

// kind 1 (paths) or 2 (polygons). The paths take the path style of `layer_def` (a layer without one draws
// them plain) with `width`; every object is marked selected and carries layer, datatype and group. A
// stroke whose union builds nothing is left out. Nothing without a font.
std::vector<std::unique_ptr<CObj>> BuildLabelLetters(int kind, int layer, int datatype, int group,
                                                     const CVectorFont* font, const LayerDef* layer_def,
                                                     const CTransform& placement, int justification,
                                                     std::string_view text, int32_t width);

// A label's text within what a cell file keeps (formats::cell_file::kMaxLabelText characters); when it is
// longer, the error "ERROR>  A label holds at most 2047 characters; this text has N." and false, so the
// command refuses the label before anything changes.
bool LabelTextFits(std::string_view text);
