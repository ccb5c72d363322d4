#pragma once
// What a cell file "layout.1" may hold: the one table of limits that its readers apply and its writers
// check before they write, so that no writer of the suite produces a file a reader of it refuses. A
// writer that meets a value beyond a limit refuses the object with the message these checks return (an
// importer may leave the object out instead, with a warning naming it).

#include <cstdint>
#include <string>
#include <string_view>

#include "formats/cell_file_codec.h"

namespace formats::cell_file {

// The plane a cell holds its objects in (inclusive on both sides): an object whose box lies wholly
// outside it can be neither found nor saved, so the readers refuse it.
inline constexpr int32_t kPlaneMin = -1073741824;
inline constexpr int32_t kPlaneMax = 1073741823;
inline constexpr Box kPlane{kPlaneMin, kPlaneMin, kPlaneMax, kPlaneMax};

// A string's 16-bit length word counts its bytes and the terminating NUL: 1 to 32767.
inline constexpr int32_t kMinStringWord = 1;
inline constexpr int32_t kMaxStringWord = 32767;
inline constexpr size_t kMaxStringBytes = size_t(kMaxStringWord) - 1;

// Layers one cell (and one technology) can name.
inline constexpr int kMaxLayers = 256;

// The characters of a label's text, its lines joined by line feeds; the editor keeps no more.
inline constexpr size_t kMaxLabelText = 2047;

// True when the box (in any corner order) has a point in the plane.
bool BoxTouchesPlane(const Box& box);
bool PointInPlane(int32_t x, int32_t y);

// The fault of a string a writer is about to write ("" when it fits): longer than the length word holds.
std::string StringFault(std::string_view text);
// A layer record's name: not empty, no NUL byte (the reader compares the length with the text up to the
// first NUL), within the length word.
std::string LayerNameFault(std::string_view name);
// A placement the readers can build: a finite magnification other than 0 and a finite angle.
std::string TransformFault(const Transform& t);
// An instance or array of a cell whose box is `placed` (in the placed cell's coordinates): every corner
// of the array's span mapped through the placement lies in the 32-bit coordinate range.
bool PlacementFits(const Transform& t, const Box& placed, int32_t columns, int32_t rows, int32_t column_spacing,
                   int32_t row_spacing);
// Everything of one element the readers check without knowing other cells: its box touches the plane,
// its strings fit their length words, a label's origin lies in the plane, a placement can be built, an
// array has at least one column and row. "" when the element fits.
std::string ElementFault(const Element& e);

}  // namespace formats::cell_file
