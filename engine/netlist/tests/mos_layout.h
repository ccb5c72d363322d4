#pragma once
// Transistor layouts for the device tests and the device benchmark: boundary boxes and labels of the cell
// file model, and the MOS deck over NDIFF, PDIFF, POLY, CONT and M1 (gates where POLY crosses a diffusion,
// source/drain regions the rest of it, contacts to M1 on each).

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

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

// A two-input NAND gate in database units: gates A (x 3-5 um) and B (x 7-9 um) over the n diffusion (4 um
// high) and the p diffusion (6 um high), contacts, and M1 for GND, VDD and OUT with their labels.
inline std::vector<std::pair<std::string, std::vector<formats::cell_file::Element>>> Nand2Layers() {
  return {
      {"NDIFF", {CellBox(0, 0, 12000, 4000)}},
      {"PDIFF", {CellBox(0, 10000, 12000, 16000)}},
      {"POLY", {CellBox(3000, -1000, 5000, 17000), CellBox(7000, -1000, 9000, 17000)}},
      {"CONT",
       {CellBox(1000, 1500, 2000, 2500), CellBox(10000, 1500, 11000, 2500), CellBox(1000, 12500, 2000, 13500),
        CellBox(5500, 12500, 6500, 13500), CellBox(10000, 12500, 11000, 13500)}},
      {"M1",
       {CellBox(500, -3000, 2500, 3000),  // GND
        // VDD
        CellBox(500, 12000, 2500, 19000), CellBox(9500, 12000, 11500, 19000), CellBox(500, 17500, 11500, 19000),
        // OUT
        CellBox(5000, 5000, 7000, 14000), CellBox(5000, 5000, 11500, 6000), CellBox(9500, 1000, 11500, 6000),
        CellText(1500, 18000, "VDD"), CellText(1500, -2000, "GND"), CellText(6000, 8000, "OUT")}},
  };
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
