/*
 * Runs a text script of rule builder calls against a fresh run and returns, as text, the records
 * they left and the log. RunBuildScript makes the run current, loads the technology layers, and
 * then looks up the first word of a script line in Builders and hands the other words over as
 * Args. When the script ends, the Dump functions walk the layer table, the settings, the devices
 * and the operations in a fixed order, so two results can be compared as strings. Builders and
 * dumps both work on the current run, so the scope has to stay alive until the dump is done.
 */
#include "engine/rules/tests/rule_build_script.h"

#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>
#include <vector>

#include "engine/layers/device_table.h"
#include "engine/layers/layer_table.h"
#include "engine/layers/record_pools.h"
#include "engine/layers/run_context.h"
#include "engine/rules/check_groups.h"
#include "engine/rules/device_tables.h"
#include "engine/rules/rule_operations.h"
#include "engine/rules/rule_state.h"
#include "engine/rules/rule_tables.h"
#include "platform/base/text.h"

namespace engine::testing {

namespace {

using platform::StrFormat;

// Reads the words of a script line by position. A position past the end gives null, zero or no
// subtype, so a line may leave out its last arguments.
struct Args {
  std::vector<std::string> words;  // without the builder name
  const char* S(size_t i) const {
    // "-" gives null like a missing word, which lets a script skip an argument in the middle of a
    // line. The other pointers lead into `words` and are good as long as this Args lives.
    if (i >= words.size() || words[i] == "-") return nullptr;
    return words[i].c_str();
  }
  // atoi reads decimal and gives 0 for what it cannot read, so "-" is 0 and so is "0x10".
  int I(size_t i) const { return i < words.size() ? std::atoi(words[i].c_str()) : 0; }
  // A subtype written as its character, "-" for none.
  int16_t Sub(size_t i) const {
    if (i >= words.size() || words[i] == "-") return kNoSubtype;
    // The cast through unsigned char keeps codes above 127 positive; a negative value would be
    // shown as no subtype in the dump. Characters after the first are ignored, so "NP" means 'N'.
    return static_cast<int16_t>(static_cast<unsigned char>(words[i][0]));
  }
  double D(size_t i) const { return i < words.size() ? std::strtod(words[i].c_str(), nullptr) : 0; }
  // The words from i on, as names.
  std::vector<const char*> Rest(size_t i) const {
    // "-" becomes a null entry and keeps its place. If `i` is past the end the list is empty.
    std::vector<const char*> rest;
    for (size_t k = i; k < words.size(); ++k) rest.push_back(S(k));
    return rest;
  }
};

using Builder = std::function<bool(const Args&)>;

int16_t I16(int value) { return static_cast<int16_t>(value); }

// Maps a call name to a small function that takes the words in the order of the builder's
// parameters and converts each to its type. The map is built at the first use and shared by later
// scripts. A builder whose parameters change needs its positions changed here too.
const std::map<std::string, Builder>& Builders() {
  static const std::map<std::string, Builder> builders = {
      {"AddDeletedCellName", [](const Args& a) { return AddDeletedCellName(a.S(0)); }},
      {"AddEdtextFile", [](const Args& a) { return AddEdtextFile(a.S(0)); }},
      {"AddHedtextFile", [](const Args& a) { return AddHedtextFile(a.S(0)); }},
      {"AddGroundNode", [](const Args& a) { return AddGroundNode(a.S(0)); }},
      {"AddPowerNode", [](const Args& a) { return AddPowerNode(a.S(0)); }},
      {"AddCellBoundaryLayer", [](const Args& a) { return AddCellBoundaryLayer(a.S(0)); }},
      {"SetSubstrateLayer", [](const Args& a) { return SetSubstrateLayer(a.S(0)); }},
      {"AddConnectLayer", [](const Args& a) { return AddConnectLayer(a.S(0)); }},
      {"AddTextLayer", [](const Args& a) { return AddTextLayer(a.S(0)); }},
      {"DeclareAttach", [](const Args& a) { return DeclareAttach(a.S(0), a.S(1)); }},
      {"SetTextSequence",
       [](const Args& a) {
         // The list needs a name of its own, because the call gets a bare pointer to its elements
         // along with the count.
         auto names = a.Rest(0);
         return SetTextSequence(static_cast<int>(names.size()), names.data());
       }},
      {"DeclareTemporaryLayer", [](const Args& a) { return DeclareTemporaryLayer(a.S(0)); }},
      {"DefineIdTextLayer", [](const Args& a) { return DefineIdTextLayer(a.S(0), a.S(1)); }},
      {"RegisterContactMaster",
       [](const Args& a) { return RegisterContactMaster(a.I(0), a.S(1), a.S(2), a.S(3)); }},
      {"AddBackAnnotation", [](const Args& a) { return AddBackAnnotation(a.S(0), a.S(1), a.S(2)); }},
      {"AddOutputEntry", [](const Args& a) { return AddOutputEntry(a.S(0), I16(a.I(1)), I16(a.I(2))); }},
      {"CheckElementTerminals",
       [](const Args& a) {
         // "CheckElementTerminals 1 N - MOS 2 GATE SD M1" gives kind 1, subtype 'N' and no second
         // one, the word MOS, the number 2 and three layers. Positions 8 and 9 are past the end
         // and arrive as null.
         return CheckElementTerminals(I16(a.I(0)), a.Sub(1), a.Sub(2), a.S(3), a.I(4), a.S(5), a.S(6),
                                      a.S(7), a.S(8), a.S(9));
       }},
      {"CheckParasiticTerminals",
       [](const Args& a) {
         // Takes one name fewer than the element call above, so a tenth word in the script would
         // be ignored.
         return CheckParasiticTerminals(I16(a.I(0)), a.Sub(1), a.Sub(2), a.S(3), a.I(4), a.S(5), a.S(6),
                                        a.S(7), a.S(8));
       }},
      {"SetElementParameters",
       [](const Args& a) {
         return SetElementParameters(I16(a.I(0)), a.Sub(1), a.Sub(2), a.S(3), a.I(4), a.D(5), a.D(6));
       }},
      {"SetParasiticAttributes",
       [](const Args& a) {
         return SetParasiticAttributes(I16(a.I(0)), a.Sub(1), a.Sub(2), a.S(3), a.I(4), a.D(5), a.D(6));
       }},
      {"AddDeviceModel",
       [](const Args& a) { return AddDeviceModel(I16(a.I(0)), a.Sub(1), a.Sub(2), a.S(3), a.S(4)); }},
      {"AddBooleanOperation",
       [](const Args& a) { return AddBooleanOperation(a.S(0), a.S(1), a.S(2), a.S(3)); }},
      {"AddSelectOperation",
       [](const Args& a) {
         // Labels start at the eleventh word. Unlike in SetTextSequence, their number is not
         // worked out here: the call gets just the numbers written in the script.
         auto labels = a.Rest(10);
         return AddSelectOperation(a.I(0), a.S(1), a.S(2), a.S(3), a.I(4), a.I(5), a.I(6), a.I(7),
                                   static_cast<uint32_t>(a.I(8)), a.I(9), labels.data());
       }},
      {"AddConnectOperation",
       [](const Args& a) { return AddConnectOperation(a.I(0), a.S(1), a.S(2), a.S(3)); }},
      {"AddStampOperation", [](const Args& a) { return AddStampOperation(a.S(0), a.S(1)); }},
      {"AddFlattenOperation", [](const Args& a) { return AddFlattenOperation(a.S(0), a.S(1)); }},
      {"AddRelocateOperation",
       [](const Args& a) { return AddRelocateOperation(a.S(0), a.S(1), a.D(2), a.D(3), a.D(4)); }},
      {"AddSizeOperation", [](const Args& a) { return AddSizeOperation(a.S(0), a.S(1), a.D(2)); }},
      {"AddOctbiasOperation", [](const Args& a) { return AddOctbiasOperation(a.S(0), a.S(1), a.D(2)); }},
      {"AddAreaOperation",
       [](const Args& a) { return AddAreaOperation(a.S(0), a.S(1), I16(a.I(2)), a.D(3), a.D(4), a.S(5)); }},
      {"AddPathLengthOperation",
       [](const Args& a) {
         return AddPathLengthOperation(a.S(0), a.S(1), I16(a.I(2)), a.D(3), a.D(4), a.S(5));
       }},
      {"AddAngleOperation", [](const Args& a) { return AddAngleOperation(a.S(0), a.S(1), a.I(2), a.S(3)); }},
      {"AddErrorOperation", [](const Args& a) { return AddErrorOperation(a.S(0), a.S(1), a.S(2)); }},
      {"AddGrowOperation",
       [](const Args& a) {
         return AddGrowOperation(a.S(0), a.S(1), a.D(2), a.D(3), a.D(4), a.D(5), a.I(6));
       }},
      {"AddShrinkOperation",
       [](const Args& a) {
         return AddShrinkOperation(a.S(0), a.S(1), a.D(2), a.D(3), a.D(4), a.D(5), a.I(6));
       }},
      {"AddCornerOperation",
       [](const Args& a) { return AddCornerOperation(a.I(0), a.S(1), a.I(2), a.D(3), a.S(4)); }},
      {"AddSoftCheckOperation",
       [](const Args& a) {
         return AddSoftCheckOperation(a.S(0), a.S(1), a.I(2), a.S(3), I16(a.I(4)), I16(a.I(5)));
       }},
      {"AddOutputOperation",
       [](const Args& a) {
         return AddOutputOperation(a.I(0), a.I(1), a.S(2), a.S(3), I16(a.I(4)), I16(a.I(5)));
       }},
      {"AddDrcCheck",
       [](const Args& a) {
         // The two unsigned arguments also go through atoi, so a script has to write them in
         // decimal.
         return AddDrcCheck(a.I(0), static_cast<uint32_t>(a.I(1)), static_cast<uint32_t>(a.I(2)), a.S(3),
                            a.S(4), a.S(5), I16(a.I(6)), a.D(7), a.D(8), a.S(9));
       }},
      {"AddCheckOutput",
       [](const Args& a) { return AddCheckOutput(a.S(0), a.S(1), a.S(2), I16(a.I(3)), I16(a.I(4))); }},
      {"AddEconnectCommand",
       [](const Args& a) {
         // The last word is a name here, but a number in the two count commands that follow.
         return AddEconnectCommand(I16(a.I(0)), a.Sub(1), a.Sub(2), a.S(3), a.S(4), a.S(5), a.S(6));
       }},
      {"AddNdcountCommand",
       [](const Args& a) {
         return AddNdcountCommand(I16(a.I(0)), a.Sub(1), a.Sub(2), a.S(3), a.S(4), a.S(5), a.I(6));
       }},
      {"AddElcountCommand",
       [](const Args& a) {
         return AddElcountCommand(I16(a.I(0)), a.Sub(1), a.Sub(2), a.S(3), a.S(4), a.S(5), a.I(6));
       }},
      {"AddLconnectCommand", [](const Args& a) { return AddLconnectCommand(a.S(0), a.S(1), a.S(2)); }},
      {"AddProbeCommand", [](const Args& a) { return AddProbeCommand(a.S(0)); }},
      {"AddSamelabCommand", [](const Args&) { return AddSamelabCommand(); }},
      {"AddMultilabCommand", [](const Args&) { return AddMultilabCommand(); }},
      {"AddPathchkCommand", [](const Args& a) { return AddPathchkCommand(a.I(0)); }},
      {"AddErcOutputCommand",
       [](const Args& a) {
         return AddErcOutputCommand(a.S(0), a.S(1), I16(a.I(2)), I16(a.I(3)), a.S(4));
       }},
      {"Conjunction",
       [](const Args& a) {
         // This name and the two after it call no builder. They set a value directly, and a script
         // puts them ahead of the calls that should see it.
         CurrentRuleState().ConjunctionPending = a.I(0) != 0;
         return true;
       }},
      {"Lambda",
       [](const Args& a) {
         CurrentRun().settings.lambda = a.D(0);
         return true;
       }},
      {"Resolution",
       [](const Args& a) {
         CurrentDeck().ResolutionSetting = a.D(0);
         return true;
       }},
  };
  return builders;
}

// Splits at runs of white space, so tabs and a trailing CR vanish and a blank line gives no words.
// There is no quoting: an argument cannot contain a space.
std::vector<std::string> SplitWords(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  std::string word;
  while (in >> word) words.push_back(word);
  return words;
}

std::string Subtypes(int16_t first, int16_t second) {
  // A negative subtype prints as "-", so 'N' with no second subtype reads "N-".
  auto one = [](int16_t s) { return s < 0 ? std::string("-") : std::string(1, static_cast<char>(s)); };
  return one(first) + one(second);
}

std::string Operand(const RuleOperand& cell) {
  switch (cell.kind) {
    // The quotes keep a name made of digits apart from a number: '5' is a name and 5 an integer.
    case kOperandName: return StrFormat("'%s'", OperandText(cell));
    case kOperandInteger: return StrFormat("%d", cell.integer);
    case kOperandReal: return platform::FormatDouble(cell.real);
    default: return "";
  }
}

// The cells up to the last one set; empty cells inside show as "_".
std::string Cells(const RuleOperation& op) {
  // Cells after the last one set are dropped, while gaps before it must show or the later cells
  // would seem to move. A name, an empty cell and the integer 3 print as " 'A' _ 3".
  int last = -1;
  for (int i = 0; i < kOperationCells; ++i)
    if (op.cells[i].kind != kOperandEmpty) last = i;
  std::string out;
  for (int i = 0; i <= last; ++i) {
    std::string cell = Operand(op.cells[i]);
    out += " " + (cell.empty() ? std::string("_") : cell);
  }
  return out;
}

void DumpLayers(std::string& out) {
  out += "layers\n";
  for (int i = 0; i < LayerCount(); ++i) {
    const LayerTableEntry* entry = LayerEntry(i);
    out += StrFormat("  %d %s flags=0x%x source=%d gds=%d\n", i, entry->name.c_str(), entry->flags,
                     entry->source_layer, entry->gds_number);
  }
}

// The title is printed even when there are no names, so an empty table leaves a line in the dump
// as well.
void DumpNames(std::string& out, const char* title, const std::vector<std::string>& names) {
  out += title;
  for (const std::string& name : names) out += " " + name;
  out += "\n";
}

// Linked lists are printed from head to tail. The boundary layers, text layers and back-annotation
// pairs are vectors and are walked from the back, so their newest entry comes first.
void DumpTables(std::string& out) {
  const RunSettings& settings = CurrentRun().settings;
  const CRuleState& state = CurrentRuleState();
  std::vector<std::string> names;
  for (const NameEntry* e = settings.delcel_patterns; e; e = e->next) names.emplace_back(e->name);
  DumpNames(out, "delcel", names);
  DumpNames(out, "ground", settings.ground_nodes);
  DumpNames(out, "power", settings.power_nodes);
  DumpNames(out, "edtext", settings.edtext_files);
  DumpNames(out, "hedtext", settings.hedtext_files);
  // The two reverse iterators make the list braces call the range constructor, which copies the
  // layers in reverse order.
  DumpNames(out, "cellbndy", {CurrentDeck().CellBoundaryLayers.rbegin(), CurrentDeck().CellBoundaryLayers.rend()});
  out += "substrate " + settings.substrate_layer + "\n";
  out += "connect-layers";
  for (const ConnectLayerEntry* e = settings.connect_layers; e; e = e->next)
    out += StrFormat(" %s:%d%s", e->layer, e->id, e->value ? "+used" : "");
  out += "\n";
  DumpNames(out, "text-sequence", settings.text_sequence);
  out += "text-layers";
  for (auto it = CurrentParsedLists().TextLayers.rbegin(); it != CurrentParsedLists().TextLayers.rend(); ++it)
    out += StrFormat(" %s->%s", LayerName(it->layer_index), it->target.empty() ? "-" : it->target.c_str());
  out += "\n";
  out += "contact-masters\n";
  for (const ContactLayerRecord* r = settings.contact_layers; r; r = r->next) {
    out += StrFormat("  %s master=%s", LayerName(r->contact), LayerName(r->master));
    // `count` bounds both `kinds` and `connects`, which are read side by side: an entry prints as
    // kind:layer.
    for (int i = 0; i < r->count; ++i) out += StrFormat(" %d:%s", r->kinds[i], LayerName(r->connects[i]));
    out += "\n";
  }
  out += StrFormat("back-annotation mask=%u", state.BackAnnotationMask);
  for (auto it = state.BackAnnotationPairs.rbegin(); it != state.BackAnnotationPairs.rend(); ++it)
    out += StrFormat(" %s/%s", LayerName(it->nodal_layer), LayerName(it->technology_layer));
  out += "\n";
  out += "outputs";
  for (const OutputNameEntry* e = settings.output_names; e; e = e->next)
    out += StrFormat(" %s/%d/%d", e->name, e->layer_number, e->datatype);
  out += "\n";
}

void DumpDevices(std::string& out) {
  out += "devices\n";
  const auto& definitions = CurrentRun().devices.definitions;
  for (size_t i = 0; i < definitions.size(); ++i) {
    const DeviceDefinition& d = definitions[i];
    // The strings made for this call live until the end of the whole statement, so their c_str()
    // pointers are still good while StrFormat reads them.
    out += StrFormat("  %zu kind=%d word=%s sub=%s class=%d values=%s,%s body=%s terminals=", i, d.kind, d.name,
                     Subtypes(d.subtype1, d.subtype2).c_str(), d.device_class,
                     platform::FormatDouble(d.value1).c_str(), platform::FormatDouble(d.value2).c_str(),
                     d.body.c_str());
    // The comma goes before every terminal but the first, giving "SD,M1". `terminal_count` governs
    // the terminal ids below in the same way.
    for (int t = 0; t < d.terminal_count; ++t) out += (t ? "," : "") + d.terminals[t];
    out += " id=" + d.device_id + " terminal-ids=";
    for (int t = 0; t < d.terminal_count; ++t) out += (t ? "," : "") + d.terminal_ids[t];
    out += " all=" + d.all_terminals_id + "\n";
  }
  const CRuleState& state = CurrentRuleState();
  out += "models";
  for (auto it = state.DeviceModels.rbegin(); it != state.DeviceModels.rend(); ++it)
    out += StrFormat(" %d/%s/%s=%s", it->kind, it->word.c_str(), Subtypes(it->subtype1, it->subtype2).c_str(),
                     it->model.c_str());
  out += "\n";
}

std::string CheckLine(const RuleCheckRecord& c) {
  return StrFormat("    check kind=%d options=0x%x layer-options=0x%x layers=%d,%d range=%d %s %s num=%d/%d "
                   "output='%s' message='%s'\n",
                   c.check_kind, c.option_bits, c.layer_option_bits, c.first_layer, c.second_layer,
                   c.range_relation, platform::FormatDouble(c.lower).c_str(),
                   platform::FormatDouble(c.upper).c_str(), c.layer_number, c.datatype, c.output_layer,
                   c.message);
}

// Prints the operations with their checks indented below them, then the ERC sets with their
// commands. The commands are RuleOperation records too, but they hang from their set and are
// reached through it.
void DumpOperations(std::string& out) {
  out += "operations\n";
  for (const RuleOperation* op = FirstRuleOperation(); op; op = op->next) {
    // Cells starts with its own space, or is empty when no cell is set, so the format leaves no
    // gap before it.
    out += StrFormat("  #%u kind=%d%s", op->id, op->kind, Cells(*op).c_str());
    // Null and empty messages are both left out, so the dump does not tell one from the other.
    if (op->message && op->message[0]) out += StrFormat(" message='%s'", op->message);
    out += "\n";
    for (const RuleCheckRecord* c = op->checks; c; c = c->next) out += CheckLine(*c);
  }
  out += "erc-sets\n";
  for (const ErcCommandSet* set = FirstErcCommandSet(); set; set = set->next) {
    out += StrFormat("  set key=%d device=%d word=%s sub=%s\n", set->kind, set->device_type, set->element,
                     Subtypes(set->subtype1, set->subtype2).c_str());
    for (const RuleOperation* c = set->operation; c; c = c->next) {
      out += StrFormat("    command kind=%d device=%d word=%s sub=%s%s", c->kind, c->device_kind, c->device_word,
                       Subtypes(c->subtype1, c->subtype2).c_str(), Cells(*c).c_str());
      if (c->message && c->message[0]) out += StrFormat(" message='%s'", c->message);
      out += "\n";
    }
  }
}

}  // namespace

// Reads one layer per line, a name and an optional GDS number: "M1 31" adds M1, marks it as coming
// from the technology and gives it number 31. Blank lines are skipped.
void LoadTechnologyLayers(const std::string& layer_list) {
  std::istringstream in(layer_list);
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> words = SplitWords(line);
    if (words.empty()) continue;
    // The name has to be in the table first, because the mark and the index lookup below work by
    // that name.
    AddLayerName(words[0].c_str());
    MarkLayerFromTechnology(words[0].c_str());
    if (words.size() > 1) SetLayerGdsNumber(FindLayerIndex(words[0].c_str()), I16(std::atoi(words[1].c_str())));
  }
}

// Needs a current run. The order of the parts belongs to the result, since callers get one string.
std::string DumpRuleRecords() {
  std::string out;
  DumpLayers(out);
  DumpTables(out);
  DumpDevices(out);
  DumpOperations(out);
  return out;
}

std::string RunBuildScript(const std::string& script, const std::string& layer_list, int dracula) {
  // Declared before the run, so it is destroyed after it: the echo function keeps a reference to
  // it and may be called as long as the run lives.
  std::string log;
  CRunSetup setup;
  setup.echo = [&log](std::string_view text) { log.append(text); };
  CRunContext run(setup);
  // Must come before the pools and layers are set up, as those calls take no run and work on the
  // current one.
  CRunScope scope(run);
  run.dialect = dracula;
  InitRunPools();
  LoadTechnologyLayers(layer_list);
  std::istringstream in(script);
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> words = SplitWords(line);
    // A line whose first word starts with "#" is a comment and does not reach the log either.
    if (words.empty() || words[0][0] == '#') continue;
    // Echoed messages go to the same string, so whatever a call reports lands between its "> "
    // line and its "< " line.
    log += "> " + line + "\n";
    auto it = Builders().find(words[0]);
    if (it == Builders().end()) {
      // An unknown name is noted and the script goes on, so one misspelt call does not hide the
      // results of the rest.
      log += "< unknown call\n";
      continue;
    }
    CRuleState& state = CurrentRuleState();
    // The flags live in the rule state and would carry over from the line before. Clearing them
    // ties the verdict to this one call.
    state.StatementErrorFlag = false;
    state.StatementWarningFlag = false;
    Args args{{words.begin() + 1, words.end()}};
    bool ok = it->second(args);
    std::string verdict = ok ? "true" : "false";
    // The flags are shown beside the answer because they are separate from it: a call can give
    // "true warning" or "false error".
    if (state.StatementErrorFlag) verdict += " error";
    if (state.StatementWarningFlag) verdict += " warning";
    log += "< " + verdict + "\n";
  }
  std::string out = DumpRuleRecords();
  out += "log\n" + log;
  return out;
}

}  // namespace engine::testing
