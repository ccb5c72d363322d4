#pragma once
// The NAND gate of mos_layout.h as scmos GDSII for the peers (Magic reads it with "-T scmos"): a KLayout
// script that writes it, the diffusions with their selects and wells grown around them, poly, active
// contacts and metal 1.

#include <string>
#include <utility>
#include <vector>

#include "engine/netlist/tests/mos_layout.h"

namespace engine::testing {

inline std::string Nand2GdsScript(const std::string& out) {
  namespace cf = formats::cell_file;
  std::string py = "import pya\nly = pya.Layout()\nly.dbu = 0.001\ntop = ly.create_cell('nand2')\n"
                   "def b(n, l, bb, r, t, g=0):\n  top.shapes(ly.layer(n, 0)).insert(pya.Box(l - g, bb - g, r + g, t + g))\n";
  for (const auto& [layer, elements] : Nand2Layers()) {
    for (const cf::Element& e : elements) {
      if (e.kind != cf::ElementKind::kBoundary) continue;
      const std::string box = std::to_string(e.box.left) + ", " + std::to_string(e.box.bottom) + ", " +
                              std::to_string(e.box.right) + ", " + std::to_string(e.box.top);
      std::vector<std::pair<int, int>> layers;  // GDS layer, growth
      if (layer == "NDIFF") layers = {{43, 0}, {45, 1000}, {41, 2000}};
      if (layer == "PDIFF") layers = {{43, 0}, {44, 1000}, {42, 3000}};
      if (layer == "POLY") layers = {{46, 0}};
      if (layer == "CONT") layers = {{48, 0}};
      if (layer == "M1") layers = {{49, 0}};
      for (auto [n, g] : layers) py += "b(" + std::to_string(n) + ", " + box + ", " + std::to_string(g) + ")\n";
    }
  }
  return py + "ly.write('" + out + "')\n";
}

}  // namespace engine::testing
