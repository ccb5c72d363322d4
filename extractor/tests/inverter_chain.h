#pragma once
// A two-level project for the hierarchical extraction: cell INV, an inverter whose IN, OUT, VDD and GND
// reach its bounding box on M1 and are labelled there, and cell CHAIN placing it twice side by side, so
// that the first OUT abuts the second IN and the rails abut, with M1 wires of its own on the chain's ends
// (labels A and Y). The deck is the MOS deck with wells tapped to the rails, as bulk terminals.

#include <string>
#include <vector>

#include "engine/netlist/tests/mos_layout.h"
#include "formats/cell_file_codec.h"

namespace extractor::testing {

inline std::vector<std::pair<std::string, std::vector<formats::cell_file::Element>>> InverterLayers() {
  using engine::testing::CellBox;
  using engine::testing::CellText;
  return {
      {"NDIFF", {CellBox(3000, 3000, 8000, 6000)}},
      {"PDIFF", {CellBox(3000, 12000, 8000, 17000)}},
      {"POLY", {CellBox(5000, 2000, 6000, 18000), CellBox(1500, 8500, 6000, 10500)}},
      {"CONT",
       {CellBox(2000, 9000, 3000, 10000),                                        // the gate's
        CellBox(3500, 3500, 4500, 4500), CellBox(6500, 3500, 7500, 4500),        // n source, drain
        CellBox(3500, 15500, 4500, 16500), CellBox(6500, 15500, 7500, 16500),    // p source, drain
        CellBox(8500, 500, 9500, 1000), CellBox(8500, 19000, 9500, 19500)}},     // well taps
      {"M1",
       {CellBox(0, 0, 10000, 1500), CellBox(3500, 0, 4500, 5000),            // GND
        CellBox(0, 18500, 10000, 20000), CellBox(3500, 15500, 4500, 20000),  // VDD
        CellBox(0, 8500, 3500, 10500),                                       // IN
        CellBox(6500, 3500, 7500, 16500), CellBox(6500, 9000, 10000, 10000),   // OUT
        CellText(1000, 9500, "IN"), CellText(9500, 9500, "OUT"), CellText(5000, 19500, "VDD"),
        CellText(5000, 500, "GND")}},
      {"PWELL", {CellBox(0, 0, 10000, 8000)}},
      {"NWELL", {CellBox(0, 11000, 10000, 20000)}},
  };
}

inline formats::cell_file::Element InverterAt(int32_t x) {
  formats::cell_file::Element e;
  e.kind = formats::cell_file::ElementKind::kInstance;
  e.cell_name = "INV";
  e.transform.x = x;
  e.box = {x, 0, x + 10000, 20000};
  return e;
}

inline std::vector<std::pair<std::string, std::vector<formats::cell_file::Element>>> ChainLayers() {
  using engine::testing::CellBox;
  using engine::testing::CellText;
  return {{"M1",
           {CellBox(-2000, 9000, 500, 10000), CellBox(19500, 9000, 22000, 10000), CellText(-1500, 9500, "A"),
            CellText(21500, 9500, "Y")}}};
}

// A MOS deck whose transistors take their bulk from the wells PWELL and NWELL, tapped to M1 by the
// contacts off the diffusions.
inline std::string WithTappedWells(std::string deck) {
  deck.replace(deck.find("M1 POLY NSD PSD"), 15, "M1 POLY NSD PSD PWELL NWELL");
  deck.insert(deck.find("ELEMENT MOS[N]"),
              "NOT CONT NDIFF CNOTN\nAND CNOTN PWELL PTAP\nCONNECT M1 PWELL BY PTAP\n"
              "NOT CONT PDIFF CNOTP\nAND CNOTP NWELL NTAP\nCONNECT M1 NWELL BY NTAP\n");
  for (const auto& [kind, well] : {std::pair("N", "PWELL"), std::pair("P", "NWELL")}) {
    const std::string element = std::string("ELEMENT MOS[") + kind + "] " + kind + "GATE POLY " + kind + "SD";
    deck.replace(deck.find(element), element.size(), element + " " + well);
  }
  return deck;
}

// The MOS deck with labels, the models and the well taps; `mode` its CHECK-MODE.
inline std::string InverterDeck(const std::string& mode) {
  std::string deck = engine::testing::kMosDeckHead;
  deck.replace(deck.find("CHECK-MODE = FLAT"), 17, "CHECK-MODE = " + mode + (mode == "FLAT" ? "" : "\nHCELL = INV"));
  deck.insert(deck.find("*INPUT-LAYER"), "MODEL = MOS[N], NFET MOS[P], PFET\n");
  deck.insert(deck.find("*OPERATION"), "TEXT-LAYER = M1\nATTACH M1 TO M1\n");
  return WithTappedWells(deck) + "*END\n";
}

}  // namespace extractor::testing
