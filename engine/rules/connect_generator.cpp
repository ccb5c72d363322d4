/*
 * Translates the connect layer sequence, contact chains, text layers, device definitions and ERC
 * command sets into rule steps, each appended with a payload of cells. Steps hand data on by layer
 * name: a work name that one payload gives as its result is taken up by a later payload, so the
 * order of the appends matters. GenerateConnectSteps sorts the chain members in the shared
 * settings, and GenerateErcSteps builds the same piece names from those records, so it belongs
 * after it. GenerateDeviceRegionSteps registers the terminal nets that GenerateMergeNetSteps later
 * walks. The generators stop with false at the first step that cannot be appended and do not take
 * back the earlier ones.
 */
#include "engine/rules/connect_generator.h"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "engine/layers/device_table.h"
#include "engine/layers/layer_table.h"
#include "engine/layers/run_context.h"
#include "engine/layers/run_messages.h"
#include "engine/rules/check_groups.h"
#include "engine/rules/device_tables.h"
#include "engine/rules/rule_operations.h"
#include "engine/rules/rule_state.h"
#include "engine/rules/rule_tables.h"
#include "engine/rules/step_list.h"

namespace engine {
namespace {

// Step types, the first argument of AppendRuleStep. The subtype travels in the payload and has a
// meaning only within its type: subtype 1 occurs with boolean, nodal and merge-net steps alike.
constexpr int32_t kStepBoolean = 1;
constexpr int32_t kStepRegion = 7;
constexpr int32_t kStepNodal = 8;
constexpr int32_t kStepPreAttach = 10;
constexpr int32_t kStepPostAttach = 11;
constexpr int32_t kStepVirtualWiring = 12;
constexpr int32_t kStepCellPin = 14;
constexpr int32_t kStepCreateNet = 20;
constexpr int32_t kStepMergeNet = 21;
constexpr int32_t kStepParameter = 22;
constexpr int32_t kStepDeviceNetwork = 23;
constexpr int32_t kStepMergeCap = 24;
constexpr int32_t kStepMergeDiode = 25;
constexpr int32_t kStepErcCheck = 30;
constexpr int32_t kStepShortTest = 31;
constexpr int32_t kStepSconnect = 51;
constexpr int32_t kStepRegionIdMerge = 241;

// Stands in the place of a text layer name in the attach steps, and the names of its remainders
// are formed from it in the same way.
constexpr char kAllTexts[] = "EDTXALL";

// One cell value of a payload: a plain name, an invented work name with its meaning, or an integer.
struct Cell {
  // Selects which of the fields below count. kNone, the default, makes Payload leave the target
  // cell as NewStepPayload made it.
  enum Kind { kNone, kName, kWork, kInteger, kReal } kind = kNone;
  std::string text;
  // Only the pointer is kept, so the text must outlive the cell; the callers here pass string
  // literals.
  const char* meaning = "";
  // The layer or device word from which the work name in `text` was formed.
  std::string source;
  int32_t integer = 0;
  double real = 0;

  Cell() = default;
  Cell(std::string_view name) : kind(kName), text(name) {}  // NOLINT: names are the common case
  // A null pointer becomes an empty name. Note the difference in payload lists: "" is a kName cell
  // with empty text and gets written, while {} is a kNone cell and is skipped.
  Cell(const char* name) : kind(kName), text(name ? name : "") {}  // NOLINT
  Cell(const std::string& name) : kind(kName), text(name) {}  // NOLINT
  // Integers need this named form: a literal 0 given to the constructors would convert to a null
  // const char* and become an empty name.
  static Cell Integer(int32_t value) {
    Cell cell;
    cell.kind = kInteger;
    cell.integer = value;
    return cell;
  }
  static Cell Real(double value) {
    Cell cell;
    cell.kind = kReal;
    cell.real = value;
    return cell;
  }
  static Cell Work(std::string name, const char* meaning, std::string_view source) {
    Cell cell;
    cell.kind = kWork;
    cell.text = std::move(name);
    cell.meaning = meaning;
    cell.source = source;
    return cell;
  }
};

Cell Pad() { return Cell::Work(kPadWorkLayer, "pads", kPadWorkLayer); }
Cell Fixed(const char* name) { return Cell::Work(name, "hierarchy", name); }
// Piece k of a contact belongs to member k of its chain, so the k used here must be the member's
// position after SortChainMembers.
Cell ChainPiece(int k, std::string_view contact) {
  return Cell::Work(ChainWorkName(k, contact), "contact pieces", contact);
}
// The texts still free after attach step k. Names come from ChainWorkName as for contact pieces,
// with the text layer in the place of the contact.
Cell TextRemainder(int k, std::string_view text_layer) {
  return Cell::Work(ChainWorkName(k, text_layer), "unattached texts", text_layer);
}
Cell Prefixed(const char* prefix, std::string_view layer, const char* meaning) {
  return Cell::Work(WorkLayerName(prefix, layer), meaning, layer);
}

// A payload of `type`: cell 1 on from the list; a Cell left empty leaves its payload cell empty.
StepPayload* Payload(int32_t subtype, std::initializer_list<Cell> cells) {
  StepPayload* payload = NewStepPayload(subtype);
  if (!payload) return nullptr;
  // List entry i lands in cells[i + 1]; cell 0 is not written here. The index is not checked, so a
  // list must fit the payload; the longest ones here have eight entries and end in cells[8].
  int index = 1;
  for (const Cell& cell : cells) {
    // The index moves on for a kNone cell too, which keeps the entries after a {} at their
    // positions.
    RuleOperand& target = payload->cells[index++];
    switch (cell.kind) {
      case Cell::kName: SetWorkNameCell(target, cell.text); break;
      case Cell::kWork: SetInventedNameCell(target, cell.text, cell.meaning, cell.source); break;
      case Cell::kInteger: SetIntegerCell(target, cell.integer); break;
      case Cell::kReal: SetRealCell(target, cell.real); break;
      case Cell::kNone: break;
    }
  }
  return payload;
}

bool Append(int32_t type, int32_t subtype, std::initializer_list<Cell> cells) {
  return AppendRuleStep(type, Payload(subtype, cells));
}

int CheckMode() { return CurrentRun().settings.check_mode; }
// Modes 1 to 3 add the pin steps for the composite and the HCELLs; in other modes
// GenerateConnectSteps leaves them out.
bool Hierarchical() { return CheckMode() >= 1 && CheckMode() <= 3; }

// The connect-layer sequence entries some CONNECT or SCONNECT names, in sequence order.
std::vector<std::string> UsedConnectLayers() {
  std::vector<std::string> used;
  for (const ConnectLayerEntry* e = CurrentRun().settings.connect_layers; e; e = e->next)
    if (e->value) used.emplace_back(e->layer);
  return used;
}

// One contact record with its layer indexes turned into names. members and kinds run in parallel,
// and their position k is also the number of the contact piece that meets members[k].
struct Chain {
  std::string contact;
  std::string master;
  std::vector<std::string> members;
  std::vector<int32_t> kinds;
};

// Copies the records in their present order, so a caller that numbers pieces must call it after
// SortChainMembers.
std::vector<Chain> Chains() {
  std::vector<Chain> chains;
  for (const ContactLayerRecord* r = CurrentRun().settings.contact_layers; r; r = r->next) {
    Chain chain{LayerName(r->contact), LayerName(r->master), {}, {}};
    for (int k = 0; k < r->count; ++k) {
      chain.members.emplace_back(LayerName(r->connects[k]));
      // A record without a kinds array has only CONNECT members; SortChainMembers assumes the same
      // default.
      chain.kinds.push_back(r->kinds ? r->kinds[k] : kContactConnect);
    }
    chains.push_back(std::move(chain));
  }
  return chains;
}

// Members of every chain by descending connect-layer order, in place, so that the listing shows them so.
void SortChainMembers() {
  for (ContactLayerRecord* r = CurrentRun().settings.contact_layers; r; r = r->next) {
    std::vector<ConnectOrderPair> pairs(static_cast<size_t>(r->count));
    // The kind is paired with its layer so that both move together in the sort; otherwise a
    // CONNECT could end up on an SCONNECT layer.
    for (int k = 0; k < r->count; ++k) pairs[k] = {r->kinds ? r->kinds[k] : kContactConnect, r->connects[k]};
    SortByConnectOrder(pairs.data(), r->count);
    for (int k = 0; k < r->count; ++k) {
      r->connects[k] = pairs[k].layer_index;
      // Without a kinds array the default put into the pairs is simply dropped, as Chains supplies
      // it again.
      if (r->kinds) r->kinds[k] = pairs[k].value;
    }
  }
}

const std::vector<std::string>& TextAttachOrder() { return CurrentRun().settings.text_sequence; }

// The text attach payloads of one text layer: to its named target, or down the text attach order.
// `display` adds the unattached-text listing (connectivity); the short test has none.
bool AppendTextAttach(int32_t type, int32_t attach_subtype, const TextLayerRecord& record, bool display) {
  const std::string text = LayerName(record.layer_index);
  if (!record.target.empty()) {
    // A target without a place in the connect order yields no step and no message, and still
    // counts as success.
    if (ConnectLayerOrder(record.target.c_str()) < 0) return true;
    if (!LayerExists(record.target.c_str())) {
      LogRunMessage("WARNING> '%s' LAYER HAS NOT BEEN DEFINED .", record.target.c_str());
      LogRunMessage("         TEXT OF '%s' LAYER IS IGNORED .", text.c_str());
      return true;
    }
    std::initializer_list<Cell> attach = {record.target, text, TextRemainder(0, text), Cell::Integer(0)};
    if (!Append(type, attach_subtype, attach)) return false;
    // What did not attach to the target is listed, unless the caller is the short test.
    return !display || Append(type, 13, {TextRemainder(0, text), text});
  }
  const std::vector<std::string>& order = TextAttachOrder();
  for (size_t k = 0; k < order.size(); ++k) {
    const int i = static_cast<int>(k);
    // Each layer is offered only what the layers before it left. With the order M2, M1 and text
    // layer T, the first step attaches T to M2 and leaves remainder 0, and the second attaches
    // remainder 0 to M1 and leaves remainder 1.
    const Cell from = k == 0 ? Cell(text) : TextRemainder(i - 1, text);
    if (!Append(type, attach_subtype, {order[k], from, TextRemainder(i, text), Cell::Integer(0)})) return false;
  }
  if (!display) return true;
  // With an empty attach order no attach step was made, so the text layer itself is listed as
  // unattached.
  const Cell last = order.empty() ? Cell(text) : TextRemainder(static_cast<int>(order.size()) - 1, text);
  return Append(type, 13, {last, text});
}

}  // namespace

bool GenerateConnectSteps() {
  const std::vector<std::string> used = UsedConnectLayers();
  // 1. Regions of the used connect layers.
  for (const ConnectLayerEntry* e = CurrentRun().settings.connect_layers; e; e = e->next) {
    PumpRunDialogMessages();
    // An unused entry gets a warning and no region step. The later per-layer loops go over `used`,
    // which leaves it out as well.
    if (!e->value) {
      LogRunMessage(
          "WARNING> Layer '%s' is not used in the CONNECT commands,  will delete it from the connect layer "
          "sequence",
          e->layer);
      continue;
    }
    if (!Append(kStepRegion, 0, {e->layer, e->layer})) return false;
  }
  // 2, 3. Contact pieces: on the master, then what the lower layers leave.
  SortChainMembers();
  // Taken only after the sort, because the position of a member decides which contact piece it
  // gets.
  const std::vector<Chain> chains = Chains();
  for (const Chain& chain : chains) {
    PumpRunDialogMessages();
    // Piece 0 is made from the master and the contact and serves the first member in connect
    // order.
    if (!Append(kStepBoolean, 1,
                {chain.master, chain.contact, ChainPiece(0, chain.contact), {}, {}, "", Cell::Integer(0),
                 Cell::Integer(0)}))
      return false;
    // Makes one piece fewer than there are members, since piece 0 exists already. With members A,
    // B, C: piece 1 comes from piece 0 and A, piece 2 from piece 1 and B, and nothing is made
    // after C. Writing k + 1 < size() also keeps an empty chain out, where size() - 1 would wrap
    // around.
    for (size_t k = 0; k + 1 < chain.members.size(); ++k) {
      const int i = static_cast<int>(k);
      if (!Append(kStepBoolean, 3,
                  {ChainPiece(i, chain.contact), chain.members[k], ChainPiece(i + 1, chain.contact), {}, {}, "",
                   Cell::Integer(0), Cell::Integer(0)}))
        return false;
    }
  }
  // 4. Texts to their targets; 5. all texts; 6. each layer's own texts.
  for (const TextLayerRecord& record : CurrentParsedLists().TextLayers) {
    PumpRunDialogMessages();
    if (!AppendTextAttach(kStepPreAttach, 10, record, true)) return false;
  }
  const std::vector<std::string>& order = TextAttachOrder();
  for (size_t k = 0; k < order.size(); ++k) {
    const int i = static_cast<int>(k);
    // The same hand-down as for a single text layer, except that the last cell is 1 in the first
    // step, where the source is the full text set, and 0 where it is a remainder.
    const Cell from = k == 0 ? Cell(kAllTexts) : TextRemainder(i - 1, kAllTexts);
    if (!Append(kStepPreAttach, 10, {order[k], from, TextRemainder(i, kAllTexts), Cell::Integer(k == 0 ? 1 : 0)}))
      return false;
  }
  // The check for an empty order is needed because the remainder index would otherwise be -1.
  if (!order.empty() &&
      !Append(kStepPreAttach, 13, {TextRemainder(static_cast<int>(order.size()) - 1, kAllTexts), kAllTexts}))
    return false;
  for (const std::string& layer : order) {
    // Here the layer is both the target and the source of its texts, so one attach step and one
    // listing per layer are enough.
    if (!Append(kStepPreAttach, 10, {layer, layer, TextRemainder(0, layer), Cell::Integer(1)})) return false;
    if (!Append(kStepPreAttach, 13, {TextRemainder(0, layer), layer})) return false;
  }
  // 7. The connections of every chain.
  for (const Chain& chain : chains)
    for (size_t k = 0; k < chain.members.size(); ++k)
      if (chain.kinds[k] == kContactConnect &&
          !Append(kStepNodal, 1, {ChainPiece(static_cast<int>(k), chain.contact), chain.members[k]}))
        return false;
  // 8, 9. Pins between the composite and the HCELLs, and between HCELLs.
  if (Hierarchical()) {
    // The hierarchical steps build on each other. The 9PIN_ names introduced per layer by the
    // subtype 4 steps return in the subtype 8 steps and in the node conversion below, and the
    // 6PIN_ names return in the cell pin steps of part 15.
    if (!Append(kStepNodal, 5, {Fixed("9INST"), Fixed("6PIN"), Fixed("9PIN")})) return false;
    for (const std::string& layer : used)
      if (!Append(kStepNodal, 4,
                  {Fixed("9INST"), Fixed("9PIN"), layer, Prefixed("6PIN_", layer, "composite pins"),
                   Prefixed("9PIN_", layer, "instance pins")}))
        return false;
    if (!Append(kStepNodal, 6, {})) return false;
    if (!Append(kStepNodal, 7, {Fixed("9PIN")})) return false;
    for (const std::string& layer : used)
      if (!Append(kStepNodal, 8,
                  {layer, Prefixed("9PIN_", layer, "instance pins"), Prefixed("9PIN_", layer, "instance pins")}))
        return false;
    if (!Append(kStepNodal, 9, {Fixed("9PIN")})) return false;
  }
  // 10, 11. Node conversion.
  for (const std::string& layer : used)
    if (!Append(kStepNodal, 2, {layer, layer})) return false;
  // Node conversion takes the pieces of both kinds of member, unlike part 7, which joins only the
  // CONNECT ones; the soft connection steps below use the SCONNECT pieces.
  for (const Chain& chain : chains)
    for (size_t k = 0; k < chain.members.size(); ++k)
      if (!Append(kStepNodal, 2,
                  {ChainPiece(static_cast<int>(k), chain.contact), ChainPiece(static_cast<int>(k), chain.contact)}))
        return false;
  if (!Append(kStepNodal, 3, {Fixed("9PIN")})) return false;
  if (Hierarchical())
    for (const std::string& layer : used)
      if (!Append(kStepNodal, 2,
                  {Prefixed("9PIN_", layer, "instance pins"), Prefixed("9PIN_", layer, "instance pins")}))
        return false;
  // 12, 13. Texts to nodes, virtual wires.
  if (!Append(kStepPostAttach, 0, {Cell::Work(kPreAttachWorkLayer, "gathered texts", kPreAttachWorkLayer), Pad()}))
    return false;
  // Reads and writes the pad layer under one name, so it has to follow the post-attach step that
  // brings the gathered texts there.
  if (!Append(kStepVirtualWiring, 0, {Pad(), Pad()})) return false;
  // 14. Soft connections.
  for (const Chain& chain : chains) {
    for (size_t k = 0; k < chain.members.size(); ++k) {
      // CONNECT members were already joined by the nodal steps of part 7; only the SCONNECT
      // members are handled here.
      if (chain.kinds[k] != kContactSconnect) continue;
      const std::string& member = chain.members[k];
      const LayerTableEntry* entry = LayerEntry(FindLayerIndex(member.c_str()));
      // A member without a layer table entry counts as not lower. Only a lower layer gets a 6SOFT_
      // work name in cell 3; for the others that cell is set to an empty name.
      const bool lower = entry && (entry->flags & kLayerSconnectLower);
      if (!Append(kStepSconnect, 1,
                  {member, ChainPiece(static_cast<int>(k), chain.contact),
                   lower ? Prefixed("6SOFT_", member, "soft connection") : Cell(""), Pad()}))
        return false;
    }
  }
  // 15. Cell pins.
  if (Hierarchical()) {
    // Introduces the 9FRAME layer that the per-layer steps below combine with the connect layers,
    // so it comes first.
    if (!Append(kStepCellPin, 1, {Fixed("9CELL"), Fixed("9FRAME")})) return false;
    if (!Append(kStepCellPin, 3, {Pad()})) return false;
    for (const std::string& layer : used)
      if (!Append(kStepCellPin, 2, {Fixed("9FRAME"), layer, Prefixed("6PIN_", layer, "composite pins")}))
        return false;
    if (!Append(kStepCellPin, 4, {Fixed("6PIN")})) return false;
  }
  return true;
}

// Device tail.

namespace {

const std::vector<DeviceDefinition>& Devices() { return CurrentRun().devices.definitions; }

std::string WordOf(const DeviceDefinition& e) { return DeviceWord(e.kind, e.name); }

// `source` is the device word, or word and layer, that the name had before its X8 ending.
Cell MergedNet(const std::string& name, std::string_view source) {
  return Cell::Work(name, "merged device nets", source);
}

}  // namespace

bool GenerateDeviceRegionSteps() {
  for (const DeviceDefinition& e : Devices()) {
    PumpRunDialogMessages();
    // Gives the device body its region layer under device_id. The net, parameter and network steps
    // refer to the device by that name, so these steps come first for every device.
    if (!Append(kStepRegion, 0, {e.body, e.device_id})) return false;
  }
  for (const DeviceDefinition& e : Devices()) {
    // The second condition keeps j inside the terminal arrays when the count is larger than the
    // number of slots.
    for (int j = 0; j < e.terminal_count && j < kDeviceTerminalSlots; ++j) {
      if (!Append(kStepCreateNet, 0, {e.device_id, e.terminals[j], e.terminal_ids[j]})) return false;
      // Registers the net made by the step above, so that GenerateMergeNetSteps and its search by
      // kind and layer can find it.
      AddDeviceTerminalId(e.kind, e.name, e.subtype1, e.subtype2, e.terminals[j].c_str(), e.terminal_ids[j].c_str());
    }
  }
  // The kinds are taken in this fixed order, whatever the order of the definitions.
  for (int16_t kind : {1, 2, 4, 8, 16, 32, 64, 128}) {
    const DeviceDefinition* first = nullptr;
    std::string merged;
    for (const DeviceDefinition& e : Devices()) {
      if (e.kind != kind) continue;
      if (!first) {
        first = &e;
        // The name comes from the first device of the kind. GenerateErcSteps forms it in the same
        // way from the first matching definition, so the two places must stay in step.
        merged = WordOf(e) + "X8";
        if (!Append(kStepRegionIdMerge, 1, {e.device_id, MergedNet(merged, WordOf(e))})) return false;
      } else if (kind == kDeviceMos) {
        // Further MOS devices are added to the merged region, which is therefore both input and
        // result. With two MOS devices there is one subtype 1 step and one subtype 2 step; for
        // other kinds only the first device yields a step.
        if (!Append(kStepRegionIdMerge, 2, {e.device_id, MergedNet(merged, WordOf(e)), MergedNet(merged, WordOf(e))}))
          return false;
      }
    }
  }
  return true;
}

// Appends the measuring steps for each device. A width step names the region, a terminal layer,
// that terminal's net and the layer to receive the result; area and perimeter steps name a layer
// and the receiver, here the same layer.
bool GenerateParameterSteps() {
  constexpr int32_t kWidth = 1, kArea = 2, kPerimeter = 3;
  for (const DeviceDefinition& e : Devices()) {
    PumpRunDialogMessages();
    const std::string& r = e.device_id;
    const std::string* t = e.terminals;
    const std::string* n = e.terminal_ids;
    bool ok = true;
    switch (e.kind) {
      case kDeviceMos:
        // The && chain stops at the first failed append. The layer t[1] is measured besides the
        // region because the network step of a MOS device refers to both.
        ok = Append(kStepParameter, kWidth, {r, t[1], n[1], r}) && Append(kStepParameter, kArea, {r, r}) &&
             Append(kStepParameter, kArea, {t[1], t[1]}) && Append(kStepParameter, kPerimeter, {t[1], t[1]});
        break;
      case kDeviceLdd:
        // Two widths are taken on one region, so each goes to a work name of its own; with r as
        // the receiver of both they would share one layer name.
        ok = Append(kStepParameter, kWidth, {r, t[1], n[1], Cell::Work(WorkLayerName("1", r), "gate widths", r)}) &&
             Append(kStepParameter, kWidth, {r, t[2], n[2], Cell::Work(WorkLayerName("2", r), "gate widths", r)}) &&
             Append(kStepParameter, kArea, {r, r});
        break;
      case kDeviceCap:
      case kDeviceDio:
      case kDeviceBoxElement:
        ok = Append(kStepParameter, kPerimeter, {r, r}) && Append(kStepParameter, kArea, {r, r});
        break;
      case kDeviceRes:
        ok = Append(kStepParameter, kWidth, {r, t[0], n[0], r}) && Append(kStepParameter, kArea, {r, r});
        break;
      case kDeviceBjt:
        ok = Append(kStepParameter, kArea, {r, r}) && Append(kStepParameter, kArea, {t[2], t[2]});
        break;
      // A kind without a case adds no step and is not an error, since `ok` stays true.
      default: break;
    }
    if (!ok) return false;
  }
  return true;
}

// Appends one network step per device with the device kind as the subtype. The terminal nets come
// first, then the region, then the measured terminal layers or the values from the definition.
bool GenerateDeviceNetworkSteps() {
  for (const DeviceDefinition& e : Devices()) {
    PumpRunDialogMessages();
    const std::string& r = e.device_id;
    const std::string* n = e.terminal_ids;
    const std::string* t = e.terminals;
    bool ok = true;
    switch (e.kind) {
      case kDeviceMos: ok = Append(kStepDeviceNetwork, e.kind, {n[0], n[1], n[2], r, t[1]}); break;
      case kDeviceLdd: ok = Append(kStepDeviceNetwork, e.kind, {n[0], n[1], n[2], n[3], r, t[1], t[2]}); break;
      case kDeviceCap:
        ok = Append(kStepDeviceNetwork, e.kind, {n[0], n[1], n[2], r, Cell::Real(e.value1), Cell::Real(e.value2)});
        break;
      case kDeviceRes: ok = Append(kStepDeviceNetwork, e.kind, {n[0], n[1], r, Cell::Real(e.value1)}); break;
      case kDeviceDio: ok = Append(kStepDeviceNetwork, e.kind, {n[0], n[1], n[2], r}); break;
      case kDeviceBjt: ok = Append(kStepDeviceNetwork, e.kind, {n[0], n[1], n[2], n[3], r, t[2]}); break;
      case kDeviceBoxElement:
        // A box element also passes its name and terminal count ahead of the nets, and four net
        // cells are filled whatever the count is.
        ok = Append(kStepDeviceNetwork, e.kind,
                    {e.name, Cell::Integer(e.terminal_count), n[0], n[1], n[2], n[3], r});
        break;
      default: break;
    }
    if (!ok) return false;
  }
  return true;
}

bool GenerateMergeNetSteps() {
  // 1. The (device, terminal layer) pairs, the device given with its first letter in both places.
  for (const DeviceDefinition& e : Devices()) {
    for (int j = 0; j < e.terminal_count && j < kDeviceTerminalSlots; ++j)
      AddDeviceTerminalLayer(e.kind, e.name, e.subtype1, e.subtype1, e.terminals[j].c_str());
    // ALL is treated like one more terminal layer, so part 3 merges the all-terminals nets by the
    // same rule as the others.
    AddDeviceTerminalLayer(e.kind, e.name, e.subtype1, e.subtype1, "ALL");
  }
  // 2. Each device's terminal nets into its all-terminals net.
  for (const DeviceDefinition& e : Devices()) {
    PumpRunDialogMessages();
    // A device with a single terminal has nothing to combine and gets no ALL entry.
    if (e.terminal_count <= 1) continue;
    const Cell all = e.all_terminals_id;
    // The first step takes two terminal nets because the all-terminals net does not exist yet;
    // later ones add to it. Four terminals give n0 + n1, then all + n2, then all + n3.
    if (!Append(kStepMergeNet, 1, {e.terminal_ids[0], e.terminal_ids[1], all})) return false;
    for (int j = 2; j < e.terminal_count && j < kDeviceTerminalSlots; ++j)
      if (!Append(kStepMergeNet, 1, {all, e.terminal_ids[j], all})) return false;
    // Must happen before part 3, which finds the nets for the ALL pairs through these entries.
    AddDeviceTerminalId(e.kind, e.name, e.subtype1, e.subtype2, "ALL", e.all_terminals_id.c_str());
  }
  // 3. The nets of one kind and terminal layer, whatever their letters, into one.
  const CRuleState& state = CurrentRuleState();
  for (const DeviceTerminalEntry& pair : state.DeviceTerminalLayers) {
    PumpRunDialogMessages();
    const std::string word = DeviceWord(pair.kind, pair.word);
    const Cell target = MergedNet(word + pair.layer + "X8", word + pair.layer);
    // Points into DeviceTerminalIds, which stays valid because nothing in these loops changes that
    // list.
    const std::string* held = nullptr;
    int seen = 0;
    for (const DeviceTerminalEntry& id : state.DeviceTerminalIds) {
      if (id.kind != pair.kind || id.layer != pair.layer) continue;
      // Box elements are kept apart by their word too; for the other kinds, kind and terminal
      // layer are enough.
      if (pair.kind == kDeviceBoxElement && id.word != pair.word) continue;
      ++seen;
      if (seen == 1) {
        // The first net is only held, since the step to append depends on whether a second one
        // follows. Nets a, b, c give a + b into the target and then target + c into the target.
        held = &id.terminal_id;
      } else if (seen == 2) {
        if (!Append(kStepMergeNet, 1, {*held, id.terminal_id, target})) return false;
        held = nullptr;
      } else if (!Append(kStepMergeNet, 1, {target, id.terminal_id, target})) {
        return false;
      }
    }
    // A single net is brought to the target name by a subtype 2 step of its own. With no matching
    // net at all nothing is appended.
    if (seen == 1 && !Append(kStepMergeNet, 2, {*held, target})) return false;
  }
  return true;
}

bool GenerateMergeCapSteps() {
  // Capacitors of the class kElementDevice are passed over. The leading {} leaves cell 1
  // untouched, so the region stands in cells 2 and 3.
  for (const DeviceDefinition& e : Devices())
    if (e.kind == kDeviceCap && e.device_class != kElementDevice &&
        !Append(kStepMergeCap, 0, {{}, e.device_id, e.device_id, Pad()}))
      return false;
  return true;
}

bool GenerateMergeDiodeSteps() {
  // Diodes are taken whatever their class, and their payload has the region already in cells 1 and
  // 2.
  for (const DeviceDefinition& e : Devices())
    if (e.kind == kDeviceDio && !Append(kStepMergeDiode, 0, {e.device_id, e.device_id, Pad()})) return false;
  return true;
}

// ERC.

void SortErcCommandSets() {
  CRuleState& state = CurrentRuleState();
  // Holds pointers to the existing sets; sorting only relinks them and neither copies nor frees a
  // set.
  std::vector<ErcCommandSet*> sets;
  for (ErcCommandSet* set = state.FirstErcSet; set; set = set->next) sets.push_back(set);
  // Stable, so sets of one kind keep their order. GenerateErcSteps moves a single pointer through
  // the list kind by kind and depends on this grouping.
  std::stable_sort(sets.begin(), sets.end(),
                   [](const ErcCommandSet* a, const ErcCommandSet* b) { return a->kind < b->kind; });
  state.FirstErcSet = sets.empty() ? nullptr : sets.front();
  for (size_t i = 0; i < sets.size(); ++i) sets[i]->next = i + 1 < sets.size() ? sets[i + 1] : nullptr;
  // The tail must follow the new order too, or a set linked behind LastErcSet later would cut off
  // or bypass others.
  state.LastErcSet = sets.empty() ? nullptr : sets.back();
}

namespace {

constexpr int32_t kErcReadEdge = 1;

// The marker for a missing letter is turned into a null character, which is what CommandNet passes
// on for the suffix.
char Letter(int16_t subtype) { return subtype == kNoSubtype ? '\0' : static_cast<char>(subtype); }

// Cell 2 carries the layer index. Callers pass 0 when the lookup fails or for a merged device
// region, and -1 for contact pieces, which are work layers.
bool ReadEdgeFile(const std::string& layer, int32_t index) {
  return Append(kStepErcCheck, kErcReadEdge, {layer, Cell::Integer(index)});
}

bool ReadConnectLayerEdges(const std::vector<std::string>& used) {
  for (const std::string& layer : used) {
    const int index = FindLayerIndex(layer.c_str());
    if (!ReadEdgeFile(layer, index < 0 ? 0 : index)) return false;
  }
  return true;
}

// The OUTPUT payload of an ERC OUTPUT command: its cells 1 to 4 and its message.
bool AppendErcOutput(const RuleOperation& command) {
  StepPayload* payload = NewStepPayload(10);
  if (!payload) return false;
  // Positions are kept here, unlike in AppendCountCommand, where the command's cells move up by
  // one.
  for (int i = 1; i <= 4; ++i) CopyPayloadCell(payload->cells[i], command.cells[i]);
  if (command.message) SetPayloadMessage(*payload, command.message);
  return AppendRuleStep(kStepErcCheck, payload);
}

// A device net name of an ERC command: the device word, the terminal layer, the command's letters.
std::string CommandNet(const std::string& word, const RuleOperation& command) {
  return word + OperandText(command.cells[0]) + DeviceLetterSuffix(Letter(command.subtype1), Letter(command.subtype2));
}

bool AppendCountCommand(int32_t subtype, const std::string& word, const RuleOperation& command) {
  StepPayload* payload = NewStepPayload(subtype);
  if (!payload) return false;
  // Cell 0 of the command goes into the net name instead of being copied, so command cells 1 and 2
  // become payload cells 2 and 3.
  SetWorkNameCell(payload->cells[1], CommandNet(word, command));
  CopyPayloadCell(payload->cells[2], command.cells[1]);
  CopyPayloadCell(payload->cells[3], command.cells[2]);
  SetInventedNameCell(payload->cells[4], kPadWorkLayer, "pads", kPadWorkLayer);
  return AppendRuleStep(kStepErcCheck, payload);
}

}  // namespace

bool GenerateErcSteps() {
  // Comes before FirstErcSet is read, because sorting may put another set at the head.
  SortErcCommandSets();
  const std::vector<std::string> used = UsedConnectLayers();
  const std::vector<Chain> chains = Chains();
  ErcCommandSet* set = CurrentRuleState().FirstErcSet;

  // Short paths between differently labelled nodes.
  bool short_output = false;
  std::string short_name;
  std::string short_title = "SHORT PATH";
  for (; set && set->kind == kErcMultilab; set = set->next) {
    PumpRunDialogMessages();
    // Ends joining with earlier payloads, so that this set starts a step of its own.
    BreakStepJoin();
    for (const RuleOperation* command = set->operation; command; command = command->next) {
      if (command->kind == kErcOutput) {
        // One OUTPUT command in any MULTILAB set turns on the short test below. With several, the
        // last name wins, and the title is replaced only by a message that is not empty.
        short_output = true;
        short_name = OperandText(command->cells[1]);
        if (command->message && *command->message) short_title = command->message;
        if (!AppendErcOutput(*command)) return false;
        continue;
      }
      if (!ReadConnectLayerEdges(used)) return false;
      for (const Chain& chain : chains)
        for (size_t k = 0; k < chain.members.size(); ++k)
          if (!ReadEdgeFile(ChainWorkName(static_cast<int>(k), chain.contact), -1)) return false;
      if (!Append(kStepErcCheck, 7, {Pad()})) return false;
    }
  }
  if (short_output) {
    // Gives the short test both halves of every contact: master to piece, then piece to member.
    // The kinds are not looked at, so SCONNECT members take part as well.
    for (const Chain& chain : chains) {
      for (size_t k = 0; k < chain.members.size(); ++k)
        if (!Append(kStepShortTest, 2, {chain.master, ChainPiece(static_cast<int>(k), chain.contact)})) return false;
      for (size_t k = 0; k < chain.members.size(); ++k)
        if (!Append(kStepShortTest, 2, {ChainPiece(static_cast<int>(k), chain.contact), chain.members[k]}))
          return false;
    }
    for (const std::string& layer : used)
      if (!Append(kStepShortTest, 3, {layer})) return false;
    for (const TextLayerRecord& record : CurrentParsedLists().TextLayers)
      if (!AppendTextAttach(kStepShortTest, 1, record, false)) return false;
    // Appended last in the short test, after its connections, layers and texts.
    StepPayload* output = Payload(4, {short_name});
    if (!output) return false;
    SetPayloadMessage(*output, short_title);
    if (!AppendRuleStep(kStepShortTest, output)) return false;
  }

  // Device sets (ECONNECT, NDCOUNT) and LCONNECT sets, each a step.
  for (; set && (set->kind & (kErcEconnect | kErcNdcount | kErcLconnect)); set = set->next) {
    PumpRunDialogMessages();
    BreakStepJoin();
    if (set->kind == kErcLconnect) {
      for (const RuleOperation* command = set->operation; command; command = command->next) {
        if (command->kind == kErcOutput) {
          if (!AppendErcOutput(*command)) return false;
          continue;
        }
        const std::string layer = OperandText(command->cells[0]);
        const int index = FindLayerIndex(layer.c_str());
        // Each LCONNECT command reads the edges of its own layer just before its check, rather
        // than those of all the connect layers.
        if (!ReadEdgeFile(layer, index < 0 ? 0 : index)) return false;
        StepPayload* payload = NewStepPayload(4);
        if (!payload) return false;
        CopyPayloadCell(payload->cells[1], command->cells[1]);
        CopyPayloadCell(payload->cells[2], command->cells[2]);
        SetInventedNameCell(payload->cells[3], kPadWorkLayer, "pads", kPadWorkLayer);
        if (!AppendRuleStep(kStepErcCheck, payload)) return false;
      }
      continue;
    }
    const std::string word = DeviceWord(set->device_type, set->element);
    // Stays true only if every check command of the set carries the same letters as the set;
    // OUTPUT commands do not count.
    bool own_letters = true;
    for (const RuleOperation* command = set->operation; command; command = command->next)
      if (command->kind != kErcOutput && (command->subtype1 != set->subtype1 || command->subtype2 != set->subtype2))
        own_letters = false;
    // With common letters the set concerns one particular device, and its own region can be read.
    // With mixed or no letters the merged region of the kind is read instead, except for box
    // elements, which are always looked up singly.
    const bool letters = own_letters && set->subtype1 != kNoSubtype;
    if (letters || set->device_type == kDeviceBoxElement) {
      const int entry = FindElementEntry(set->device_type, set->element, set->subtype1, set->subtype2);
      if (entry >= 0) {
        const std::string& region = Devices()[entry].device_id;
        const int index = FindLayerIndex(region.c_str());
        if (!ReadEdgeFile(region, index < 0 ? 0 : index)) return false;
      }
    } else {
      for (const DeviceDefinition& e : Devices()) {
        if (e.kind != set->device_type) continue;
        // One read is enough, as the merged region stands for the kind; the loop ends at the first
        // matching definition, the one that gave the region its name.
        if (!ReadEdgeFile(WordOf(e) + "X8", 0)) return false;
        break;
      }
    }
    for (const RuleOperation* command = set->operation; command; command = command->next) {
      if (command->kind == kErcOutput) {
        if (!AppendErcOutput(*command)) return false;
      } else if (!AppendCountCommand(command->kind == kErcEconnect ? 2 : 3, word, *command)) {
        return false;
      }
    }
  }

  // Every other set in one step after the connect layers are read: ELCOUNT, PROBE, OPEN, PATHCHK.
  if (!set) return true;
  BreakStepJoin();
  if (!ReadConnectLayerEdges(used)) return false;
  // Lives across all the remaining sets, so the subtype 14 payload is appended once, ahead of the
  // first PATHCHK, however many follow.
  bool path_table = false;
  for (; set; set = set->next) {
    PumpRunDialogMessages();
    for (const RuleOperation* command = set->operation; command; command = command->next) {
      bool ok = true;
      switch (command->kind) {
        case kErcOutput: ok = AppendErcOutput(*command); break;
        case kErcElcount:
          // The device comes from the command itself here, not from the set as with ECONNECT and
          // NDCOUNT.
          ok = AppendCountCommand(5, DeviceWord(command->device_kind, command->device_word), *command);
          break;
        case kErcProbe: ok = Append(kStepErcCheck, 8, {OperandText(command->cells[0]), Pad()}); break;
        case kErcSamelab: ok = Append(kStepErcCheck, 6, {Pad()}); break;
        case kErcPathchk:
          if (!path_table) {
            path_table = true;
            ok = Append(kStepErcCheck, 14, {});
          }
          // Testing `ok` first keeps a failed subtype 14 append from being overwritten by the
          // result of this one.
          ok = ok && Append(kStepErcCheck, 9, {Cell::Integer(command->cells[0].integer)});
          break;
        default: break;
      }
      if (!ok) return false;
    }
    // Closes each ELCOUNT set after all its commands, OUTPUT included.
    if (set->kind == kErcElcount && !Append(kStepErcCheck, 12, {})) return false;
  }
  return true;
}

}  // namespace engine
