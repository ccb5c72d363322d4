/*
 * Checks device definitions and keeps them in the current run's device table, together with their
 * values and derived names. The two terminal checks test the count for the kind and then share
 * AddDevice, which verifies the layers, appends the entry and has BuildDeviceNames fill in its
 * ids. Values are attached to an entry that already exists, so a definition has to come before its
 * PARAMETER or ATTRIBUTE statement. Models and terminal lists are held in the rule state instead.
 * Throughout, a box element is told apart by its shortened word and the other kinds by their
 * subtypes.
 */
#include "engine/rules/device_tables.h"

#include <array>

#include "engine/layers/device_table.h"
#include "engine/layers/engine_helpers.h"
#include "engine/layers/layer_table.h"
#include "engine/layers/run_context.h"
#include "engine/rules/rule_state.h"

namespace engine {

namespace {

DeviceDefinitionTable& Devices() { return CurrentRun().devices; }

// Turns a null name into an empty one, because neither std::string nor a %s argument may be given
// a null pointer.
const char* Text(const char* text) { return text ? text : ""; }

// The word of a device's messages: "MOS", ... (DIO is "DIODE" in the value messages).
const char* KindWord(DeviceKind kind, bool diode_in_full = false) {
  switch (kind) {
    case kDeviceMos: return "MOS";
    case kDeviceLdd: return "LDD";
    case kDeviceCap: return "CAP";
    case kDeviceRes: return "RES";
    case kDeviceDio: return diode_in_full ? "DIODE" : "DIO";
    case kDeviceBjt: return "BJT";
    case kDevicePad: return "PAD";
    // Box elements have no fixed word. Callers must handle that kind before they print the result,
    // as RefuseTerminalCount and SetDeviceValues do.
    default: return nullptr;
  }
}

// Keeps the first three characters; shorter words stay whole. Box elements are stored and compared
// in this form, so two words with the same first three characters count as one device.
std::string ShortWord(const char* device) { return std::string(Text(device)).substr(0, 3); }

// The match used by the lookups below. With `any_subtype`, a request without a subtype matches
// each device of the kind; without it, "no subtype" is a value of its own and matches only an
// entry that has none either.
bool SameDevice(const DeviceDefinition& entry, DeviceKind kind, const char* device, int16_t subtype1,
                int16_t subtype2, bool any_subtype) {
  if (entry.kind != kind) return false;
  // Box elements all share one kind, so the word decides and the subtypes aren't looked at.
  if (kind == kDeviceBoxElement) return ShortWord(device) == entry.name;
  if (any_subtype && subtype1 == kNoSubtype) return true;
  return entry.subtype1 == subtype1 && entry.subtype2 == subtype2;
}

// A subtype is stored as a character code. 'N' alone gives "N", 'N' and 'P' give "NP", and a
// second subtype without a first gives an empty text.
std::string SubtypeText(int16_t subtype1, int16_t subtype2) {
  std::string text;
  if (subtype1 != kNoSubtype) text.push_back(static_cast<char>(subtype1));
  if (subtype1 != kNoSubtype && subtype2 != kNoSubtype) text.push_back(static_cast<char>(subtype2));
  return text;
}

// `counts` may be null for a box element, whose message has its counts written out.
bool RefuseTerminalCount(DeviceKind kind, const char* device, const char* counts) {
  if (kind == kDeviceBoxElement)
    return ReportRuleError("THE ELEMENT '%s' REQUIRES ('1','4') TERMINAL LAYERS ...", Text(device));
  return ReportRuleError("THE ELEMENT %s REQUIRES %s TERMINAL LAYERS ...", KindWord(kind), counts);
}

// The value statements share their steps; `parameter` is PARAMETER, else ATTRIBUTE.
bool SetDeviceValues(bool parameter, DeviceKind kind, int16_t subtype1, int16_t subtype2, const char* device,
                     int count, double value1, double value2) {
  const bool dracula = InDraculaMode();
  const char* statement = parameter ? "PARAMETER" : "ATTRIBUTE";
  // Only capacitors and resistors carry values. The box element has its own message because
  // KindWord gives null for it.
  if (kind != kDeviceCap && kind != kDeviceRes) {
    if (kind == kDeviceBoxElement)
      return parameter ? ReportRuleError("ELEMENT '%s' HAS NOT ANY PARAMETER ...", Text(device))
                       : ReportRuleError("ATTRIBUTE '%s' CAN NOT BE DEFINED ...", Text(device));
    return parameter ? ReportRuleError("ELEMENT %s HAS NOT ANY PARAMETER ...", KindWord(kind, true))
                     : ReportRuleError("ATTRIBUTE %s CAN NOT BE DEFINED ...", KindWord(kind, true));
  }
  const bool cap = kind == kDeviceCap;
  // A capacitor needs two values and a resistor one.
  const int needed = cap ? 2 : 1;
  if (parameter) {
    if (count != needed)
      return ReportRuleError("THE ELEMENT %s REQUIRES '%d' PARAMETER VALUE ...", KindWord(kind), needed);
  } else if (count != needed) {
    // Two surplus values are tolerated here, for ATTRIBUTE only: four for a capacitor or three for
    // a resistor. PARAMETER always needs the exact count.
    if (dracula && count == needed + 2) {
      ReportRuleWarning(cap ? "'3'TH AND '4'TH ATTRIBUTE VALUES OF ATTRIBUTE CAP IS IGNORED ..."
                            : "'2'TH AND '3'TH ATTRIBUTE VALUES OF ATTRIBUTE RES IS IGNORED ...");
    } else if (dracula) {
      return ReportRuleError(cap ? "THE ATTRIBUTE CAP REQUIRES '2' OR '4' ATTRIBUTE VALUES ..."
                                 : "THE ATTRIBUTE RES REQUIRES '1' OR '3' ATTRIBUTE VALUES ...");
    } else {
      return ReportRuleError(cap ? "THE ATTRIBUTE CAP REQUIRES '2' ATTRIBUTE VALUES ..."
                                 : "THE ATTRIBUTE RES REQUIRES '1' ATTRIBUTE VALUES ...");
    }
  }
  // The lookup below needs one particular device, so a statement that names just the kind is
  // refused.
  if (subtype1 == kNoSubtype) return ReportRuleError("DEVICE SUBTYPE MUST BE GIVEN IN %s COMMAND ...", statement);
  int index = FindElementEntry(kind, Text(device), subtype1, subtype2);
  if (index < 0) return ReportRuleError("DEVICE '%s' IS NOT DEFINED YET ...", Text(device));
  DeviceDefinition& entry = Devices().definitions[index];
  // PARAMETER belongs to element devices and ATTRIBUTE to parasitic ones. The entry was found
  // without regard to its class, so the class is tested here, before any value is written.
  if (parameter && entry.device_class != kElementDevice)
    return ReportRuleError("ATTRIBUTE CAN BE ATTACHED TO ELEMENT DEVICE ..");
  if (!parameter && entry.device_class != kParasiticDevice)
    return ReportRuleError("ATTRIBUTE CAN BE ATTACHED TO PARASITIC DEVICE ..");
  entry.value1 = value1;
  entry.value2 = value2;
  return true;
}

// Tells whether the list already has this layer for this device. The layer name must be equal in
// full; the device is compared by word for a box element and by both subtypes otherwise.
bool HasTerminalEntry(const std::vector<DeviceTerminalEntry>& list, DeviceKind kind, const char* device,
                      int16_t subtype1, int16_t subtype2, const char* layer) {
  for (const DeviceTerminalEntry& entry : list) {
    if (entry.kind != kind || entry.layer != Text(layer)) continue;
    if (kind == kDeviceBoxElement ? entry.word == ShortWord(device)
                                  : entry.subtype1 == subtype1 && entry.subtype2 == subtype2)
      return true;
  }
  return false;
}

}  // namespace

bool CheckElementTerminals(DeviceKind kind, int16_t subtype1, int16_t subtype2, const char* device,
                           int terminal_count, const char* body, const char* terminal1, const char* terminal2,
                           const char* terminal3, const char* terminal4) {
  // The permitted range of terminals for a kind, both ends included and the body not counted, with
  // the text for the message.
  struct Counts {
    DeviceKind kind;
    int low, high;
    const char* text;
  };
  static constexpr Counts kCounts[] = {
      {kDeviceMos, 2, 3, "'2' OR '3'"}, {kDeviceLdd, 3, 4, "'3' OR '4'"}, {kDeviceCap, 2, 3, "'2' OR '3'"},
      {kDeviceRes, 1, 2, "'1' OR '2'"}, {kDeviceDio, 2, 3, "'2' OR '3'"}, {kDeviceBjt, 3, 4, "'3' OR '4'"},
      {kDevicePad, 1, 1, "'1'"},        {kDeviceBoxElement, 1, 4, nullptr},
  };
  for (const Counts& c : kCounts) {
    if (c.kind != kind) continue;
    // The box element row has a null text, which RefuseTerminalCount doesn't use for that kind.
    if (terminal_count < c.low || terminal_count > c.high) return RefuseTerminalCount(kind, device, c.text);
    // Terminals beyond the count may be null. AddDevice reads only the first `terminal_count` of
    // them.
    const char* terminals[kDeviceTerminalSlots] = {terminal1, terminal2, terminal3, terminal4};
    return AddDevice(kind, device, subtype1, subtype2, terminal_count, kElementDevice, body, terminals);
  }
  // A kind without a row in the table ends here and is refused with the box element message.
  return RefuseTerminalCount(kDeviceBoxElement, device, nullptr);
}

// Limits which kinds can be parasitic: capacitor, resistor and diode. Each has its own count rule,
// and whatever passes goes to AddDevice as a parasitic device.
bool CheckParasiticTerminals(DeviceKind kind, int16_t subtype1, int16_t subtype2, const char* device,
                             int terminal_count, const char* body, const char* terminal1,
                             const char* terminal2, const char* terminal3) {
  switch (kind) {
    case kDeviceCap:
      if (terminal_count != 2) return ReportRuleError("THE PARASITIC CAP REQUIRES '2' TERMINAL LAYERS ...");
      break;
    case kDeviceRes:
      if (terminal_count < 1 || terminal_count > 2)
        return ReportRuleError("THE PARASITIC RES REQUIRES '2' OR '3' TERMINAL LAYERS ...");
      break;
    case kDeviceDio:
      if (terminal_count == 2) break;
      if (!InDraculaMode())
        return ReportRuleError("THE PARASITIC DIO REQUIRES '2' TERMINAL LAYERS ...");
      if (terminal_count != 3 && terminal_count != 4)
        return ReportRuleError("THE PARASITIC DIO REQUIRES ('2','4') TERMINAL LAYERS ...");
      ReportRuleWarning("'3'TH AND/OR '4'TH TERMINALS OF PARASITIC DIO IS IGNORED ...");
      // The count is lowered to two, so the surplus terminals are neither checked for existence
      // nor stored.
      terminal_count = 2;
      break;
    case kDeviceMos:
    case kDeviceLdd:
    case kDeviceBjt:
    case kDevicePad:
      return ReportRuleError("PARASITIC %s CAN NOT BE DEFINED ...", KindWord(kind));
    default:
      return ReportRuleError("PARASITIC '%s' CAN NOT BE DEFINED ...", Text(device));
  }
  // Names beyond the count are replaced by null, so that the array holds just the terminals that
  // the count covers.
  const char* terminals[kDeviceTerminalSlots] = {terminal1, terminal_count > 1 ? terminal2 : nullptr,
                                                 terminal_count > 2 ? terminal3 : nullptr, nullptr};
  return AddDevice(kind, device, subtype1, subtype2, terminal_count, kParasiticDevice, body, terminals);
}

// Runs all checks before it touches the table, so a refused device leaves no partial entry. The
// existence of the layers is tested first because the later checks use the terminal names.
bool AddDevice(DeviceKind kind, const char* device, int16_t subtype1, int16_t subtype2, int terminal_count,
               int16_t device_class, const char* body, const char* const terminals[kDeviceTerminalSlots]) {
  // Keeps the loops below inside the terminal array for any caller, whatever count it passes.
  if (terminal_count < 1 || terminal_count > kDeviceTerminalSlots)
    return RefuseTerminalCount(kDeviceBoxElement, device, nullptr);
  // Collects the result instead of returning at once, so one statement reports each of its
  // undefined layers. ReportRuleError answers false, and the negation turns that into true.
  bool missing = false;
  if (!LayerExists(body)) missing = !ReportRuleError("'%s' HAS NOT BEEN PREVIOUSLY DEFINED .", Text(body));
  for (int i = 0; i < terminal_count; ++i) {
    if (!LayerExists(terminals[i]))
      missing = !ReportRuleError("'%s' HAS NOT BEEN PREVIOUSLY DEFINED .", Text(terminals[i]));
  }
  if (missing) return false;
  DeviceDefinitionTable& table = Devices();
  if (static_cast<int>(table.definitions.size()) >= kMaxDeviceDefinitions)
    return ReportRuleError("TOO MANY DEVICE DEFINITION ...");
  // The match takes subtypes exactly, so a MOS without subtype and a MOS with subtype N can both
  // be defined. The device class isn't compared: an element and a parasitic device of the same
  // kind and subtypes exclude each other.
  if (FindSameDevice(kind, device, subtype1, subtype2)) return ReportRuleError("MULTIPLY DEFINED DEVICE ...");
  for (int i = 0; i < terminal_count; ++i) {
    // Terminals have to carry node information. The body is only required to exist.
    if (!LayerHasNodalInfo(terminals[i])) {
      ReportRuleError("LAYER '%s' DO NOT CONVEY NODE INFORMATION,  ", terminals[i]);
      ReportRuleDetail("       USE STAMP OR CONNECT TO GET NODE INFORMATION");
      return false;
    }
  }
  // Compares each pair of terminals once. BuildDeviceNames puts only the first kTerminalNamePrefix
  // characters of a layer into a terminal id, so two layers that agree in them would get the same
  // id.
  for (int i = 0; i < terminal_count; ++i) {
    for (int j = i + 1; j < terminal_count; ++j) {
      if (StrCompareN(terminals[i], terminals[j], kTerminalNamePrefix) == 0)
        return ReportRuleError(
            "CONNECT-LAYER USED IN ELEMENT/PARASITIC COMMAND FIRST %d CHARACTERS MUST BE DIFFERENT: '%s' AND '%s'",
            static_cast<int>(kTerminalNamePrefix), terminals[i], terminals[j]);
    }
  }
  DeviceDefinition entry;
  entry.kind = kind;
  std::string word = ShortWord(device);
  // Copies at most three characters and no terminating zero. BuildDeviceNames reads the name up to
  // a zero, so the array has to start out cleared and have room for one.
  std::copy(word.begin(), word.end(), entry.name);
  entry.subtype1 = subtype1;
  entry.subtype2 = subtype2;
  entry.device_class = device_class;
  entry.terminal_count = static_cast<int16_t>(terminal_count);
  entry.body = body;
  for (int i = 0; i < terminal_count; ++i) entry.terminals[i] = terminals[i];
  table.definitions.push_back(std::move(entry));
  // Called after the append because it works on the table entry through its index; the local entry
  // has been moved from by then.
  BuildDeviceNames(static_cast<int>(table.definitions.size()) - 1);
  return true;
}

// Derives the ids from the word, an "X" and the subtypes. For MOS with subtype N the device id is
// "MOSXN" and the id for all terminals "MOSALLXN"; without a subtype they are "MOSX" and
// "MOSALLX". A terminal id has the layer's prefix in the place of "ALL".
void BuildDeviceNames(int entry_index) {
  DeviceDefinition& entry = Devices().definitions[entry_index];
  const std::string word = entry.name;
  const std::string subtype = "X" + SubtypeText(entry.subtype1, entry.subtype2);
  entry.device_id = word + subtype;
  for (int i = 0; i < kDeviceTerminalSlots; ++i) {
    // Slots beyond the terminal count get an empty id.
    entry.terminal_ids[i] =
        i < entry.terminal_count ? word + entry.terminals[i].substr(0, kTerminalNamePrefix) + subtype : "";
  }
  entry.all_terminals_id = word + "ALL" + subtype;
}

// The strict lookup for duplicates: a missing subtype matches only a device defined without one.
bool FindSameDevice(DeviceKind kind, const char* device, int16_t subtype1, int16_t subtype2) {
  for (const DeviceDefinition& entry : Devices().definitions)
    if (SameDevice(entry, kind, device, subtype1, subtype2, false)) return true;
  return false;
}

// The loose lookup: a request without a first subtype is satisfied by any device of the kind,
// except for a box element, whose word must match.
bool IsDeviceDefined(DeviceKind kind, const char* device, int16_t subtype1, int16_t subtype2) {
  for (const DeviceDefinition& entry : Devices().definitions)
    if (SameDevice(entry, kind, device, subtype1, subtype2, true)) return true;
  return false;
}

bool IsDeviceTerminal(DeviceKind kind, const char* device, int16_t subtype1, int16_t subtype2,
                      const char* layer) {
  for (const DeviceDefinition& entry : Devices().definitions) {
    // Goes on to the next entry when this one doesn't match or lacks the layer. A request without
    // a subtype can match several devices, and the layer may belong to any of them.
    if (!SameDevice(entry, kind, device, subtype1, subtype2, true)) continue;
    for (int i = 0; i < entry.terminal_count; ++i)
      if (entry.terminals[i] == Text(layer)) return true;
  }
  return false;
}

bool SetElementParameters(DeviceKind kind, int16_t subtype1, int16_t subtype2, const char* device, int count,
                          double value1, double value2) {
  return SetDeviceValues(true, kind, subtype1, subtype2, device, count, value1, value2);
}

bool SetParasiticAttributes(DeviceKind kind, int16_t subtype1, int16_t subtype2, const char* device, int count,
                            double value1, double value2) {
  return SetDeviceValues(false, kind, subtype1, subtype2, device, count, value1, value2);
}

// Allows one model for each device; a second one is an error and the first stays. Subtypes are
// compared exactly, so a model for the plain kind and one for a subtype can stand side by side.
// The device doesn't have to be defined yet.
bool AddDeviceModel(DeviceKind kind, int16_t subtype1, int16_t subtype2, const char* device, const char* model) {
  auto& models = CurrentRuleState().DeviceModels;
  for (const DeviceModelRecord& record : models) {
    bool same = record.kind == kind && (kind == kDeviceBoxElement ? record.word == ShortWord(device)
                                                                  : record.subtype1 == subtype1 &&
                                                                        record.subtype2 == subtype2);
    if (same) return ReportRuleError("SYNTAX ERROR : THE MODEL OF '%s' DEVICE HAS BEEN PREVIOUSLY DEFINED ...",
                                     Text(device));
  }
  if (!CheckRuleNameLength(Text(model))) return false;
  models.push_back({kind, subtype1, subtype2, ShortWord(device), Text(model)});
  return true;
}

void AddDeviceTerminalLayer(DeviceKind kind, const char* device, int16_t subtype1, int16_t subtype2,
                            const char* layer) {
  auto& list = CurrentRuleState().DeviceTerminalLayers;
  // A repeated layer is skipped silently, so callers may add the same one again without creating a
  // second entry.
  if (HasTerminalEntry(list, kind, device, subtype1, subtype2, layer)) return;
  list.push_back({kind, subtype1, subtype2, ShortWord(device), Text(layer), {}});
}

void AddDeviceTerminalId(DeviceKind kind, const char* device, int16_t subtype1, int16_t subtype2,
                         const char* layer, const char* terminal_id) {
  auto& list = CurrentRuleState().DeviceTerminalIds;
  // The id isn't part of the comparison. When the same device and layer come again with another
  // id, the first id stays.
  if (HasTerminalEntry(list, kind, device, subtype1, subtype2, layer)) return;
  list.push_back({kind, subtype1, subtype2, ShortWord(device), Text(layer), Text(terminal_id)});
}

}  // namespace engine
