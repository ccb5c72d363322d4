#pragma once
// Magic and netgen as the peers of the device and netlist tests: Magic extracts a GDSII cell with the
// scmos technology ("extract all", "ext2spice" flat, unscaled, without parasitic capacitors), and netgen
// compares two sets of MOS cards with source and drain permutable. The cards are compared as
// "name d g s BULK model w l": every bulk on one node (the peers tie wells differently), W and L kept,
// Magic's nfet/pfet as NFET/PFET, comment lines dropped (netgen 1.5 drops the line after a lone "*").

#include <cctype>
#include <map>
#include <sstream>
#include <string>

#include "platform/base/files.h"
#include "platform/base/paths.h"
#include "platform/base/process.h"

namespace engine::testing {

inline constexpr char kMagicPath[] = "/usr/bin/magic";
inline constexpr char kNetgenPath[] = "/usr/bin/netgen-lvs";

inline bool MagicPeersPresent() { return platform::FileExists(kMagicPath) && platform::FileExists(kNetgenPath); }

inline std::string PeerModel(std::string m) {
  for (char& c : m) c = char(std::toupper(static_cast<unsigned char>(c)));
  return m == "NFET" || m == "MOS[N]" ? "NFET" : "PFET";
}

// One compared card; `counts` gains its model.
inline std::string PeerCard(const std::string& name, const std::string& d, const std::string& g, const std::string& s,
                            const std::string& model, const std::string& w, const std::string& l,
                            std::map<std::string, int>* counts) {
  const std::string m = PeerModel(model);
  ++(*counts)[m];
  return name + " " + d + " " + g + " " + s + " BULK " + m + " " + w + " " + l + "\n";
}

// The M cards of a SPICE text whose fields are "name d g s [bulk] model w l ..." (`with_bulk` says
// whether the bulk field is there), as compared cards.
inline std::string PeerCardsOf(const std::string& spice, bool with_bulk, std::map<std::string, int>* counts) {
  std::istringstream lines(spice);
  std::string line, out = "* compared\n";
  while (std::getline(lines, line)) {
    if (line.empty() || (line[0] != 'M' && line[0] != 'm')) continue;
    std::istringstream words(line);
    std::string name, d, g, s, b, model, w, l;
    words >> name >> d >> g >> s;
    if (with_bulk) words >> b;
    words >> model >> w >> l;
    for (std::string* v : {&w, &l})
      for (char& c : *v) c = char(std::tolower(static_cast<unsigned char>(c)));
    out += PeerCard(name, d, g, s, model, w, l, counts);
  }
  return out + ".end\n";
}

// Magic's flat extraction of `cell` from `gds` (a file in `folder`): its SPICE text, or empty with
// *log holding Magic's output.
inline std::string MagicSpice(const std::string& folder, const std::string& gds, const std::string& cell,
                              std::string* log) {
  std::string error;
  const std::string script = "gds read " + gds + "\nload " + cell +
                             "\nextract all\next2spice hierarchy off\next2spice scale off\n"
                             "ext2spice cthresh infinite\next2spice\nquit -noprompt\n";
  if (!platform::WriteWholeFile(platform::JoinPath(folder, "magic.tcl"), script, &error)) return {};
  platform::StartOptions options;
  options.working_folder = folder;
  options.output_file = platform::JoinPath(folder, "magic.log");
  platform::RunProcess(kMagicPath, {"-dnull", "-noconsole", "-T", "scmos", "magic.tcl"}, options);
  std::string spice;
  platform::ReadWholeFile(platform::JoinPath(folder, "magic.log"), log, &error);
  platform::ReadWholeFile(platform::JoinPath(folder, cell + ".spice"), &spice, &error);
  return spice;
}

// netgen's report comparing the two card sets (written into `folder`).
inline std::string NetgenReport(const std::string& folder, const std::string& ours, const std::string& theirs) {
  std::string error;
  platform::WriteWholeFile(platform::JoinPath(folder, "ours.spice"), ours, &error);
  platform::WriteWholeFile(platform::JoinPath(folder, "peer.spice"), theirs, &error);
  platform::WriteWholeFile(platform::JoinPath(folder, "setup.tcl"), "permute transistors\n", &error);
  platform::StartOptions options;
  options.working_folder = folder;
  options.output_file = platform::JoinPath(folder, "netgen.log");
  platform::RunProcess(kNetgenPath, {"-batch", "lvs", "ours.spice ours.spice", "peer.spice peer.spice", "setup.tcl", "out"},
                       options);
  std::string report;
  platform::ReadWholeFile(platform::JoinPath(folder, "out"), &report, &error);
  return report;
}

// Whether the report says the netlists match without a property error.
inline bool NetgenMatched(const std::string& report) {
  std::string lower = report;
  for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
  return report.find("Netlists match") != std::string::npos && lower.find("property error") == std::string::npos;
}

}  // namespace engine::testing
