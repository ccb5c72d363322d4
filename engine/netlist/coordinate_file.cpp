/*
 * Writes device and instance locations, cell by cell, to a text file held by the current netlist
 * outputs. OpenCoordinateFile comes first, as it also sets the unit divisor; then each cell runs
 * begin, its location lines and end, and CloseCoordinateFile finishes the file. Location lines
 * collect in a block with a counter per card kind, because the counts are printed ahead of them.
 * While the file is not open, nothing is written.
 */
#include "engine/netlist/coordinate_file.h"

#include <algorithm>
#include <string>

#include "engine/layers/run_context.h"
#include "engine/layers/run_messages.h"
#include "engine/layers/work_files.h"
#include "engine/netlist/netlist_outputs.h"
#include "platform/base/text.h"

namespace engine {
namespace {

constexpr char kCoordinateFileName[] = "coord.1";
const std::string kFrame = std::string(40, '*') + "\n";

NetlistOutputs* Open() {
  NetlistOutputs* out = CurrentNetlistOutputs();
  return out && out->coordinates.IsOpen() ? out : nullptr;
}

}  // namespace

bool OpenCoordinateFile() {
  NetlistOutputs* out = CurrentNetlistOutputs();
  if (!out) return true;
  CRunContext& run = CurrentRun();
  if (!out->coordinates.Open(BuildResultFilePath(kCoordinateFileName), kCoordinateFileName)) {
    LogRunMessage("ERROR> CAN'T CREATE THE COORDINATE FILE '%s' ...", kCoordinateFileName);
    MarkRunFailed();
    return false;
  }
  const double s = run.user_unit;
  // A user unit of 1 gives 1000, so 2500 prints as 2.5; with 0.5 the divisor is 500 and it prints
  // as 5. A unit of zero or less falls back to 1000.
  out->unit_divisor = s > 0 ? 1000.0 * s : 1000.0;
  const int mode = run.settings.check_mode;
  out->coordinates.Append(mode == 1 || mode == 2 ? "*VERSION RAR2004 HIER\n" : "*VERSION RAR2004 FLAT\n");
  return true;
}

bool CloseCoordinateFile() {
  NetlistOutputs* out = Open();
  return !out || out->coordinates.Finish();
}

void BeginCoordinateBlock(NetlistOutputs& out) {
  // Cleared before the open test, so counts of the previous cell never carry over.
  std::fill(std::begin(out.coordinate_lines), std::end(out.coordinate_lines), 0);
  out.coordinate_block.clear();
  if (!Open()) return;
  out.coordinates.Append(kFrame);
  if (out.cell_is_top)
    out.coordinates.Format("*SUBCKT TOP %-27s*\n", out.cell_name.c_str());
  else
    out.coordinates.Format("*SUBCKT %-31s*\n", CellOutputName(out.cell_name.c_str()).c_str());
  out.coordinates.Append(kFrame);
}

void EndCoordinateBlock(NetlistOutputs& out) {
  if (!Open()) return;
  // The order must follow the card kind numbers, which also index the counters.
  static const char* const kCountLetters[kCardKinds] = {"M", "Q", "C", "R", "D", "B", "X"};
  for (int kind = 0; kind < kCardKinds; ++kind)
    out.coordinates.Format("*%s\t%d\n", kCountLetters[kind], out.coordinate_lines[kind]);
  out.coordinates.Append(out.coordinate_block);
  out.coordinates.Append("*ENDS\n");
  out.coordinate_block.clear();
}

void WriteDeviceCoordinate(NetlistOutputs& out, int kind, int32_t number, int32_t x, int32_t y) {
  // The kind indexes the counters, so one outside the range is dropped.
  if (!Open() || kind < 0 || kind >= kCardKinds) return;
  out.coordinate_block += platform::StrFormat("%s%d\t\t%g\t%g\n", CardPrefix(kind), number, x / out.unit_divisor,
                                              y / out.unit_divisor);
  ++out.coordinate_lines[kind];
}

void WriteInstanceCoordinate(NetlistOutputs& out, int32_t number, int32_t x, int32_t y,
                             const PlacementRecord& placement) {
  if (!Open()) return;
  // The location is divided into user units, but the placement offsets stay in database units. A
  // mirror value other than -1 prints as 1.
  out.coordinate_block += platform::StrFormat(
      "X%d\t\t%g\t%g [ %g %g %d %d %d ]\n", number, x / out.unit_divisor, y / out.unit_divisor, placement.angle,
      placement.magnification, placement.mirror == -1 ? -1 : 1, placement.offset_x, placement.offset_y);
  ++out.coordinate_lines[kCardX];
}

}  // namespace engine
