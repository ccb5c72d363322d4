/*
 * Turns calls and answers into byte frames and back, and finds the editors that can be called. A
 * client gets a method's id by name and hands it with the arguments to EncodeCall; the receiving
 * end gives the frame to DecodeCall, which holds it against the same table, and the BOOL travels
 * back through EncodeAnswer and DecodeAnswer. The frames do not hold their own total length, so
 * the transport has to deliver each one whole. The endpoint functions tie a process id to a file
 * name in the private folder, which is how a client finds an editor.
 */
#include "platform/ipc/automation_protocol.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/base/paths.h"
#include "platform/base/process.h"
#include "platform/base/text.h"

namespace platform::ipc {
namespace {

// The entry with id n stands at index n - 1, and the lookups by id rely on that, so ids run from 1
// without gaps. The parameter letters are part of the wire format: two ends with different letters
// for a method refuse each other's calls of it.
const AutomationMethod kMethods[kAutomationMethodCount] = {
    {1, "Execute", "s", false},
    {2, "NewProject", "ss", true},
    {3, "OpenProject", "s", true},
    {4, "SaveProject", "", true},
    {5, "CloseProject", "", true},
    {6, "ReadOnlyProject", "", true},
    {7, "BindLibrary", "hs", true},
    {8, "UnBindLibraryByNumber", "h", true},
    {9, "UnBindLibraryByName", "s", true},
    {10, "MergeLibrary", "h", true},
    {11, "Import", "ss", true},
    {12, "Export", "s", true},
    {13, "Exit", "", true},
    {14, "NewCell", "s", true},
    {15, "OpenCell", "s", true},
    {16, "SaveCell", "s", true},
    {17, "SaveCellAs", "s", true},
    {18, "CellOperations", "", true},
    {19, "DeleteCell", "s", true},
    {20, "RenameCell", "ss", true},
    {21, "FindCell", "", true},
    {22, "ReadOnlyCell", "s", true},
    {23, "Status", "", true},
    {24, "Print", "", true},
    {25, "PrintPreview", "", true},
    {26, "PrintSetup", "", true},
    {27, "CloseCell", "s", true},
    {28, "Undo", "", true},
    {29, "Redo", "", true},
    {30, "Copy", "", true},
    {31, "Cut", "", true},
    {32, "Paste", "dd", true},
    {33, "PasteWithCoords", "", true},
    {34, "Delete", "", true},
    {35, "Move", "dddd", true},
    {36, "MoveOrigin", "dd", true},
    {37, "FitOnGrid", "", true},
    {38, "WindowStretch", "dddddddd", true},
    {39, "SelectAll", "", true},
    {40, "DeSelectAll", "", true},
    {41, "Find", "", true},
    {42, "FlattenPath", "", true},
    {43, "FlattenPathWidth", "", true},
    {44, "FlattenLabel", "", true},
    {45, "Group", "", true},
    {46, "UnGroup", "", true},
    {47, "LatestCommand", "", true},
    {48, "Attributes", "", true},
    {49, "MoveOriginToCenter", "", true},
    {50, "Redraw", "", true},
    {51, "Zoom", "dddd", true},
    {52, "ZoomFit", "", true},
    {53, "ZoomIn2", "", true},
    {54, "ZoomOut2", "", true},
    {55, "ZoomScale", "d", true},
    {56, "ZoomSelected", "", true},
    {57, "Pan", "dddd", true},
    {58, "PreviousViewArea", "", true},
    {59, "NextViewArea", "", true},
    {60, "ViewOnlyEditLevel", "", true},
    {61, "DrawRuler", "s", true},
    {62, "ClearAllRulers", "", true},
    {63, "DrawAngle", "s", true},
    {64, "ClearLastRuler", "", true},
    {65, "ShowRulers", "b", true},
    {66, "ShowAngleRulers", "b", true},
    {67, "ShowDimensionRulers", "b", true},
    {68, "SnapMode", "s", true},
    {69, "Gravity", "s", true},
    {70, "Rectangle", "sdddd", true},
    {71, "Square", "sdddd", true},
    {72, "Polygon", "ss", true},
    {73, "Ellipse", "sdddd", true},
    {74, "Circle", "sddd", true},
    {75, "Arc", "sddddd", true},
    {76, "Donut", "sdddddd", true},
    {77, "Path", "ss", true},
    {78, "Label", "", true},
    {79, "Instance", "sdd", true},
    {80, "AddRectangle", "dddd", true},
    {81, "SubtractRectangle", "dddd", true},
    {82, "IntersectRectangle", "dddd", true},
    {83, "CutoutRectangle", "dddd", true},
    {84, "AddPolygon", "s", true},
    {85, "SubtractPolygon", "s", true},
    {86, "IntersectPolygon", "s", true},
    {87, "CutoutPolygon", "s", true},
    {88, "Merge", "", true},
    {89, "Subtract", "", true},
    {90, "Intersect", "", true},
    {91, "ConnectPath", "", true},
    {92, "BreakPath", "dd", true},
    {93, "Size", "", true},
    {94, "Reflect", "s", true},
    {95, "Rotate", "hhdd", true},
    {96, "ShowErrorMessageBox", "", true},
    {97, "HideErrorMessageBox", "", true},
    {98, "Repeat", "hhdd", true},
    {99, "AddVertex", "dd", true},
    {100, "DeleteVertex", "dd", true},
    {101, "EditVertex", "", true},
    {102, "Punch", "", true},
};

void Put16(Bytes* b, uint32_t v) {
  b->push_back(uint8_t(v));
  b->push_back(uint8_t(v >> 8));
}
void Put32(Bytes* b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b->push_back(uint8_t(v >> (8 * i)));
}

// Get checks nothing itself, so a Has for the same number of bytes must come first; that also
// keeps `at` within the frame. Has compares with what is left instead of adding to `at`, so a huge
// length cannot wrap around.
struct Reader {
  const Bytes& b;
  size_t at = 0;
  bool Has(size_t n) const { return b.size() - at >= n; }
  uint32_t Get(int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= uint32_t(b[at++]) << (8 * i);
    return v;
  }
};

}  // namespace

// An id outside the table gives the nearest end, 0 the first entry and 200 the last, so the result
// cannot tell whether an id exists.
const AutomationMethod& AutomationMethodAt(int id) { return kMethods[std::clamp(id, 1, kAutomationMethodCount) - 1]; }

// The pointer leads into the constant table and stays valid; null means no such name.
const AutomationMethod* FindAutomationMethod(std::string_view name) {
  for (const AutomationMethod& m : kMethods)
    if (EqualsNoCase(name, m.name)) return &m;
  return nullptr;
}

// Writes each argument by its own type letter without consulting the table; a mismatch is refused
// in DecodeCall.
Bytes EncodeCall(int id, const std::vector<AutomationValue>& args) {
  size_t size = 4;
  // Eight bytes is the most a value other than a string takes, so the reserve is never too small,
  // only generous for 'h' and 'b'.
  for (const AutomationValue& a : args) size += 1 + (a.type == 's' ? 4 + a.text.size() : 8);
  Bytes b;
  b.reserve(size);
  b.push_back('C');
  Put16(&b, uint32_t(id));
  b.push_back(uint8_t(args.size()));
  for (const AutomationValue& a : args) {
    b.push_back(uint8_t(a.type));
    switch (a.type) {
      case 's':
        Put32(&b, uint32_t(a.text.size()));
        b.insert(b.end(), a.text.begin(), a.text.end());
        break;
      case 'd': {
        uint64_t bits = 0;
        // The bits are copied, not converted, so every double arrives exactly. The low half goes
        // first: 1.0 travels as six zero bytes, then F0 3F.
        std::memcpy(&bits, &a.number, 8);
        Put32(&b, uint32_t(bits));
        Put32(&b, uint32_t(bits >> 32));
        break;
      }
      case 'h':
        // Going through int16_t keeps the sign: -90 becomes FFA6 and travels as A6 FF. A fraction
        // is dropped.
        Put16(&b, uint32_t(int16_t(a.number)));
        break;
      default:
        b.push_back(a.number != 0 ? 1 : 0);
        break;
    }
  }
  return b;
}

// The outputs count only when the result is true: args is overwritten as decoding goes on, and id
// is set even when the sole failure is bytes left over at the end.
bool DecodeCall(const Bytes& frame, int* id, std::vector<AutomationValue>* args) {
  Reader r{frame};
  if (!r.Has(4) || r.Get(1) != 'C') return false;
  const int method = int(r.Get(2));
  const size_t count = r.Get(1);
  // Checked before the id is used as an index into the table.
  if (method < 1 || method > kAutomationMethodCount) return false;
  const char* params = kMethods[method - 1].params;
  // With the counts equal, params[i] below stays inside its string. A call with "hhdd" is 4 + 3 +
  // 3 + 9 + 9 = 28 bytes long.
  if (count != std::strlen(params)) return false;
  args->assign(count, {});
  for (size_t i = 0; i < count; ++i) {
    AutomationValue& a = (*args)[i];
    // Once the letter equals the table's, the default case below can only be 'b'.
    if (!r.Has(1) || (a.type = char(r.Get(1))) != params[i]) return false;
    switch (a.type) {
      case 's': {
        if (!r.Has(4)) return false;
        const size_t size = r.Get(4);
        // The claimed length is held against the bytes present before anything is copied, so a
        // false length costs no memory.
        if (!r.Has(size)) return false;
        a.text.assign(reinterpret_cast<const char*>(frame.data() + r.at), size);
        r.at += size;
        break;
      }
      case 'd': {
        if (!r.Has(8)) return false;
        uint64_t bits = r.Get(4);
        bits |= uint64_t(r.Get(4)) << 32;
        std::memcpy(&a.number, &bits, 8);
        break;
      }
      case 'h':
        if (!r.Has(2)) return false;
        // The step through uint16_t and int16_t brings the sign back: A6 FF reads as 65446 and
        // becomes -90.
        a.number = int16_t(uint16_t(r.Get(2)));
        break;
      default: {
        if (!r.Has(1)) return false;
        const uint32_t v = r.Get(1);
        if (v > 1) return false;
        a.number = v;
        break;
      }
    }
  }
  *id = method;
  // Bytes after the last argument make the whole frame invalid.
  return r.at == frame.size();
}

Bytes EncodeAnswer(AutomationOutcome outcome, bool result) { return Bytes{'R', uint8_t(outcome), uint8_t(result ? 1 : 0)}; }

bool DecodeAnswer(const Bytes& frame, AutomationOutcome* outcome, bool* result) {
  // The outcome's range is checked before the cast, so callers get only the three named values,
  // and nothing is written on failure.
  if (frame.size() != 3 || frame[0] != 'R' || frame[1] > kBadCall || frame[2] > 1) return false;
  *outcome = AutomationOutcome(frame[1]);
  *result = frame[2] == 1;
  return true;
}

std::string AutomationEndpointName(int process_id) { return kAutomationEndpointPrefix + std::to_string(process_id); }

int AutomationEndpointProcess(std::string_view name) {
  const std::string_view prefix = kAutomationEndpointPrefix;
  if (name.substr(0, prefix.size()) != prefix) return 0;
  const std::optional<int32_t> pid = ParseInt32(name.substr(prefix.size()));
  // Rebuilding the name and comparing lets one spelling through for each process:
  // "automation-0042" gives 0 whatever the parser makes of the leading zeros.
  return pid && *pid > 0 && AutomationEndpointName(*pid) == name ? *pid : 0;
}

std::vector<std::string> RunningAutomationEndpoints() {
  std::vector<std::string> names;
  const std::string folder = PrivateFolder();
  if (folder.empty()) return names;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return names;
  while (const dirent* e = ::readdir(dir)) {
    // Other files in the folder, "." and ".." included, give 0 and are left alone, so only files
    // named as endpoints can be removed below.
    const int pid = AutomationEndpointProcess(e->d_name);
    if (pid == 0) continue;
    // The process id alone is tested, not the socket, so connecting to a listed name can still
    // fail.
    if (ProcessExists(pid))
      names.push_back(e->d_name);
    else
      ::unlink(JoinPath(folder, e->d_name).c_str());
  }
  ::closedir(dir);
  // The folder is read in no fixed order. The sort is by text, so "automation-100" comes before
  // "automation-20".
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace platform::ipc
