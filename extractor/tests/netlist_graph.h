#pragma once
// The transistors of a netlist as a graph, for comparing a hierarchical netlist with a flat one: the
// ".SUBCKT" blocks are expanded at their X cards (ports to the caller's nodes, inner nodes made unique
// per call), and two graphs are compared by colour refinement over nets and devices, so net names and
// card order do not matter.

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace extractor::testing {

struct NetlistDevice {
  std::string model;
  std::vector<std::string> nodes;  // drain, gate, source, bulk (when given)
};

struct NetlistGraph {
  std::vector<NetlistDevice> devices;
  size_t subcircuit_calls = 0;
};

namespace detail {

inline std::string Upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

struct Block {
  std::vector<std::string> ports;
  std::vector<std::vector<std::string>> cards;  // M and X cards as words
};

inline void Expand(const std::map<std::string, Block>& blocks, const Block& block, const std::string& prefix,
                   const std::map<std::string, std::string>& outer, NetlistGraph* graph, int depth) {
  const auto node = [&](const std::string& n) {
    const auto found = outer.find(n);
    return found != outer.end() ? found->second : prefix + n;
  };
  for (const std::vector<std::string>& card : block.cards) {
    if (card[0][0] == 'X') {
      ++graph->subcircuit_calls;
      const auto callee = blocks.find(Upper(card.back()));
      if (callee == blocks.end() || depth > 20) continue;
      std::map<std::string, std::string> ports;
      for (size_t i = 0; i < callee->second.ports.size() && i + 1 < card.size() - 1; ++i)
        ports[callee->second.ports[i]] = node(card[i + 1]);
      Expand(blocks, callee->second, prefix + card[0] + "/", ports, graph, depth + 1);
      continue;
    }
    NetlistDevice d;
    for (size_t i = 1; i < card.size(); ++i) {
      const std::string word = Upper(card[i]);
      if (word == "NFET" || word == "PFET") {
        d.model = word;
        break;
      }
      d.nodes.push_back(node(card[i]));
    }
    graph->devices.push_back(d);
  }
}

}  // namespace detail

// The transistors of a netlist, every subcircuit call expanded.
inline NetlistGraph ReadNetlistGraph(const std::string& netlist) {
  std::vector<std::string> lines;
  std::istringstream in(netlist);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line[0] == '+' && !lines.empty()) lines.back() += " " + line.substr(1);
    else lines.push_back(line);
  }
  std::map<std::string, detail::Block> blocks;
  detail::Block top;
  detail::Block* current = &top;
  for (const std::string& line : lines) {
    std::istringstream words_in(line);
    std::vector<std::string> words;
    for (std::string w; words_in >> w;) words.push_back(w);
    if (words.empty() || words[0][0] == '*') continue;
    const std::string head = detail::Upper(words[0]);
    if (head == ".SUBCKT" && words.size() >= 2) {
      current = &blocks[detail::Upper(words[1])];
      current->ports.assign(words.begin() + 2, words.end());
    } else if (head == ".ENDS") {
      current = &top;
    } else if ((head[0] == 'M' || head[0] == 'X') && words.size() >= 3) {
      words[0] = head;
      current->cards.push_back(words);
    }
  }
  NetlistGraph graph;
  detail::Expand(blocks, top, "", {}, &graph, 0);
  return graph;
}

// Colour refinement: every device starts with its model, every net alike; each round a device takes its
// model and its terminals' colours (drain and source as a set), a net the sorted colours of its device
// terminals. The sorted colours of both kinds after a few rounds.
inline std::string GraphSignature(const NetlistGraph& graph) {
  std::map<std::string, std::string> net;
  for (const NetlistDevice& d : graph.devices)
    for (const std::string& n : d.nodes) net[n] = "n";
  std::vector<std::string> device(graph.devices.size());
  const auto h = [](const std::string& s) { return std::to_string(std::hash<std::string>()(s)); };
  for (int round = 0; round < 4; ++round) {
    for (size_t i = 0; i < graph.devices.size(); ++i) {
      const NetlistDevice& d = graph.devices[i];
      std::vector<std::string> c;
      for (const std::string& n : d.nodes) c.push_back(net[n]);
      if (c.size() >= 3 && c[2] < c[0]) std::swap(c[0], c[2]);
      std::string s = d.model;
      for (const std::string& x : c) s += "|" + x;
      device[i] = h(s);
    }
    std::map<std::string, std::vector<std::string>> incident;
    for (size_t i = 0; i < graph.devices.size(); ++i) {
      const NetlistDevice& d = graph.devices[i];
      for (size_t t = 0; t < d.nodes.size(); ++t)
        incident[d.nodes[t]].push_back(device[i] + (t == 1 ? "g" : t == 3 ? "b" : "sd"));
    }
    for (auto& [n, list] : incident) {
      std::sort(list.begin(), list.end());
      std::string s;
      for (const std::string& x : list) s += x + ",";
      net[n] = h(s);
    }
  }
  std::vector<std::string> nets, devices = device;
  for (const auto& [n, c] : net) nets.push_back(c);
  std::sort(nets.begin(), nets.end());
  std::sort(devices.begin(), devices.end());
  std::string out = std::to_string(devices.size()) + " devices, " + std::to_string(nets.size()) + " nets:";
  for (const std::string& d : devices) out += " " + d;
  out += " /";
  for (const std::string& n : nets) out += " " + n;
  return out;
}

}  // namespace extractor::testing
