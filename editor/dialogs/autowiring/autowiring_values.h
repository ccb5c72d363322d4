#pragma once
// What the AutoWiring windows hold, without widgets: the port groups and choices of a one-side wiring
// (horizontal or vertical) or of a wiring around a corner, the command line Run sends, the document's
// parameters a preview builds from, the checks before Run, the registry section they are kept in and
// the ".awp" parameter file both windows exchange.
//
// Labels are named by object id with the text and origin they had when the list was filled; the window
// marks an entry missing once its label has left the cell, and a missing entry is never used.

#include <cstdint>
#include <string>
#include <vector>

#include "editor/document/cell_doc.h"
#include "geometry/geo_types.h"

namespace platform {
class CProfile;
}

struct CWirePort {
  double x = 0, y = 0, width = 0, length = 0, space = 0, offset = 0;  // micrometres
  int use_label_pos = 0;
  int label = 0;  // index into the label list, -1 none chosen
};

struct CWireLabel {
  int32_t id = -1;
  std::string text;
  Point origin;
  bool present = true;
};

struct CAutoWiringSetup {
  bool hv = false;  // the corner window
  int mode = 0;     // one side: 0 horizontal (right and left port), 1 vertical (upper and lower)
  int type = 0;     // corner: 0 "LeftBottom", 1 "LeftTop", 2 "RightBottom", 3 "RightTop"
  int wires = 1;
  int inclination = 0;  // 0 "Same", 1 "Different"
  int align = 0;        // one side: "Top"/"Left", "Center", "Bottom"/"Right"
  CWirePort ports[3];   // one side: right (upper), left (lower); corner: H, C (no offset), V
  int zoom = 0;
  int make_instance = 0;
  int instance_count = 0;
  int PortCount() const { return hv ? 3 : 2; }
};

// The list words.
const char* AutoWiringTypeWord(int type);      // "LeftBottom" ..
const char* AutoWiringAlignWord(int mode, int align);

// The argument line of "AutoWiring" (reals "%f").
std::vector<std::string> AutoWiringArgs(const CAutoWiringSetup& setup);
// The document's parameters of the same wiring.
AutoWiringParams OneSideParams(const CAutoWiringSetup& setup);
AutoWiringHVParams CornerParams(const CAutoWiringSetup& setup);
// The one-side window's checks before Run: the first failing message, or empty.
std::string AutoWiringRunCheck(const CAutoWiringSetup& setup);

// Sets a port's coordinates from its chosen label when "label pos" is on; false when the label is
// missing (the coordinates stay).
bool ApplyLabelPosition(CWirePort* port, const std::vector<CWireLabel>& labels);

// Registry: section "AutoWiringH", "AutoWiringV" or "AUTOWIRING_HV".
const char* AutoWiringSection(const CAutoWiringSetup& setup);
void LoadAutoWiringSetup(const platform::CProfile& profile, const std::vector<CWireLabel>& labels, CAutoWiringSetup* setup);
void SaveAutoWiringSetup(platform::CProfile& profile, const std::vector<CWireLabel>& labels, const CAutoWiringSetup& setup);

// The ".awp" text of the setup, and the setup read back from one (warnings through the message sink).
std::string FormatAutoWiringFile(const CAutoWiringSetup& setup, const std::vector<CWireLabel>& labels);
void ReadAutoWiringFile(const std::string& text, const std::vector<CWireLabel>& labels, CAutoWiringSetup* setup);
// Through the file: Export writes atomically and says so when it cannot; Import warns when it cannot read.
bool ExportAutoWiringFile(const std::string& path, const CAutoWiringSetup& setup, const std::vector<CWireLabel>& labels);
bool ImportAutoWiringFile(const std::string& path, const std::vector<CWireLabel>& labels, CAutoWiringSetup* setup);
