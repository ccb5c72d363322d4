#pragma once
// Transistor layouts for the device tests and the device benchmark: boundary boxes and labels of the cell
// file model, and the MOS deck over NDIFF, PDIFF, POLY, CONT and M1 (gates where POLY crosses a diffusion,
// source/drain regions the rest of it, contacts to M1 on each).

#include <cstdint>
#include <string>

#include "formats/cell_file_codec.h"

namespace engine::testing {

inline formats::cell_file::Element CellBox(int32_t l, int32_t b, int32_t r, int32_t t) {
  formats::cell_file::Element e;
  e.kind = formats::cell_file::ElementKind::kBoundary;
  e.points = {{l, b}, {r, b}, {r, t}, {l, t}, {l, b}};
  e.box = {l, b, r, t};
  return e;
}

inline formats::cell_file::Element CellText(int32_t x, int32_t y, const std::string& content) {
  formats::cell_file::Element e;
  e.kind = formats::cell_file::ElementKind::kLabel;
  e.origin = {x, y};
  e.texts = {content};
  return e;
}

// Everything of the deck but its "*END" line, so that checks can follow.
inline constexpr char kMosDeckHead[] = R"(*DESCRIPTION
CHECK-MODE = FLAT
*INPUT-LAYER
CONNECT-LAYER = M1 POLY NSD PSD
*OPERATION
AND POLY NDIFF NGATE
NOT NDIFF POLY NSD
AND POLY PDIFF PGATE
NOT PDIFF POLY PSD
AND CONT POLY POC
AND CONT NSD NC
AND CONT PSD PC
CONNECT M1 POLY BY POC
CONNECT M1 NSD BY NC
CONNECT M1 PSD BY PC
ELEMENT MOS[N] NGATE POLY NSD
ELEMENT MOS[P] PGATE POLY PSD
)";

}  // namespace engine::testing
