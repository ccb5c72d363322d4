/*
 * Fills the deck's tables from parsed statements and answers lookups on them. The Add, Set and
 * Declare functions check their names first, report through the rule state and return false on an
 * error; a harmless repeat is mostly a warning that returns true. Data lives in three places: the
 * run settings, the parsed lists and the rule state, whose maps and sets serve as indexes. Connect
 * layers must be declared before contacts, because contact registration takes the master layer
 * from their order.
 */
#include "engine/rules/rule_tables.h"

#include <cstdlib>
#include <cstring>
#include <unordered_set>

#include "engine/layers/engine_helpers.h"
#include "engine/layers/layer_table.h"
#include "engine/layers/net_names.h"
#include "engine/layers/record_pools.h"
#include "engine/layers/run_context.h"
#include "engine/rules/rule_state.h"
#include "platform/base/text.h"

namespace engine {

namespace {

RunSettings& Settings() { return CurrentRun().settings; }

bool Empty(const char* text) { return text == nullptr || *text == '\0'; }

// Copies a name already checked against kMaxRuleName into a 256-byte record field.
template <size_t N>
void CopyName(char (&field)[N], const char* name) {
  // The array size is deduced from the field, so one too short for 255 characters and a terminator
  // stops the build. strncpy adds no terminator when the name fills N - 1 bytes, hence the
  // explicit last byte; a null name becomes an empty string.
  static_assert(N > kMaxRuleName);
  std::strncpy(field, name ? name : "", N - 1);
  field[N - 1] = '\0';
}

bool NotDefined(const char* name) {
  return ReportRuleError("'%s' HAS NOT BEEN PREVIOUSLY DEFINED .", name ? name : "");
}

bool RefuseNonTechnologyLayer(const char* name) {
  ReportRuleError("ONLY TECHNOLOGY DEFINED LAYER IS ALLOWED.");
  ReportRuleDetail("       '%s' ISN'T INPUT-DEFINED LAYER ...", name ? name : "");
  return false;
}

// An index without a table entry reads as having no flags, so a flag test on it fails instead of
// following a null pointer.
uint32_t LayerFlags(int index) {
  const LayerTableEntry* entry = LayerEntry(index);
  return entry ? entry->flags : 0;
}

// GROUND and POWER are mirror images: `own` is the list the name joins, `other_test` the test that
// keeps a name out of it.
bool AddSupplyNode(const char* word, char suffix_letter, const char* list_word,
                   bool (*other_test)(const char*), const char* other_word,
                   std::vector<std::string>& own) {
  // The suffix is compared only when the word was split, and case does not matter: for a power
  // node "VDD:P" and "VDD:p" both store VDD, while "VDD:G" is an error. The name without its
  // suffix is what gets checked and stored.
  std::string name;
  std::string suffix;
  if (SplitAtColon(word, &name, &suffix) && !platform::EqualsNoCase(suffix, std::string_view(&suffix_letter, 1)))
    return ReportRuleError("SYNTAX ERROR : CANNOT USE THE ':%s' OF '%s' AS %s NODE TYPE...", suffix.c_str(),
                           word, list_word);
  if (!CheckRuleNameLength(name)) return false;
  if (other_test(name.c_str()))
    return ReportRuleError("SYNTAX ERROR : CANNOT USE THE '%s' AS %s NODE BECAUSE OF %s NODE...", name.c_str(),
                           list_word, other_word);
  // Newest first: after VDD and then VCC the list reads VCC, VDD.
  own.insert(own.begin(), name);
  return true;
}

// The head comes in by reference, so the caller's own list pointer moves to the new entry. Nothing
// is linked until the name has been checked and the entry allocated.
bool AddNameEntry(NameEntry*& head, const char* name) {
  if (!CheckRuleNameLength(name ? name : "")) return false;
  NameEntry* entry = NewNameEntry();
  if (!entry) return FailOutOfMemory();
  CopyName(entry->name, name);
  entry->next = head;
  head = entry;
  return true;
}

}  // namespace

bool AddDeletedCellName(const char* name) { return AddNameEntry(Settings().delcel_patterns, name); }

bool AddEdtextFile(const char* file_name) {
  if (!CheckRuleNameLength(file_name ? file_name : "")) return false;
  // Inserting at the front puts the latest file at index 0. The HEDTEXT list below is kept the
  // same way.
  auto& files = Settings().edtext_files;
  files.insert(files.begin(), file_name ? file_name : "");
  return true;
}

bool AddHedtextFile(const char* file_name) {
  if (!CheckRuleNameLength(file_name ? file_name : "")) return false;
  auto& files = Settings().hedtext_files;
  files.insert(files.begin(), file_name ? file_name : "");
  return true;
}

bool AddGroundNode(const char* word) {
  return AddSupplyNode(word, 'G', "GROUND", IsPowerNet, "POWER", Settings().ground_nodes);
}

bool AddPowerNode(const char* word) {
  return AddSupplyNode(word, 'P', "POWER", IsGroundNet, "GROUND", Settings().power_nodes);
}

bool AddCellBoundaryLayer(const char* layer) {
  int index = FindLayerIndex(layer);
  // An unknown layer and a known one that did not come from the technology get the same report;
  // the index test must come first so that flags are read for a found layer only.
  if (index < 0 || !(LayerFlags(index) & kLayerFromTechnology)) return RefuseNonTechnologyLayer(layer);
  CurrentDeck().CellBoundaryLayers.emplace_back(layer);
  return true;
}

bool SetSubstrateLayer(const char* layer) {
  std::string& substrate = Settings().substrate_layer;
  // The first definition wins. A second one is discarded with a warning and still returns true, so
  // the statement does not fail for it.
  if (!substrate.empty()) {
    ReportRuleWarning("SUBSTRATE LAYER HAS BEEN MULTIPLY DEFINED ...");
    ReportRuleDetail("         '%-10s' LAYER WILL BE DISCARDED ...", layer ? layer : "");
    return true;
  }
  if (LayerExists(layer)) return ReportRuleError(" '%s' HAS BEEN PREVIOUSLY DEFINED .", layer ? layer : "");
  if (!CheckRuleNameLength(layer ? layer : "")) return false;
  // The substrate must be a new layer name, which is entered in the layer table here. The setting
  // is written last, so a failure on the way leaves it empty and a later statement can still
  // define it.
  if (!AddLayerName(layer)) return MarkStatementFailed();
  MarkLayerDefined(layer);
  substrate = layer;
  return true;
}

bool AddConnectLayer(const char* layer) {
  CRuleState& state = CurrentRuleState();
  if (!CheckRuleNameLength(layer ? layer : "")) return false;
  std::string name = layer ? layer : "";
  // Tested before the counter is touched, so a refused repeat uses up no position. The map
  // compares exact names: "M1" and "m1" count as two layers.
  if (state.ConnectPositions.count(name))
    return ReportRuleError("LAYER '%s' IS MULTIPLY DEFINED IN CONNECT-LAYER SEQUENCE ...", name.c_str());
  ConnectLayerEntry* entry = AllocConnectLayerEntry();
  // Only the flag is set, without the out-of-memory report that FailOutOfMemory would add.
  if (!entry) return MarkStatementFailed();
  RunSettings& settings = Settings();
  // Positions count up from 0 in order of declaration, so a higher number means a later layer. The
  // list is linked newest first, but the id carries the order, and the map gets the same number to
  // spare lookups the walk.
  entry->id = static_cast<int16_t>(settings.connect_layer_id_counter++);
  entry->value = 0;
  CopyName(entry->layer, name.c_str());
  entry->next = settings.connect_layers;
  settings.connect_layers = entry;
  state.ConnectPositions.emplace(std::move(name), entry->id);
  return true;
}

bool IsConnectLayer(const char* name) { return ConnectLayerOrder(name) >= 0; }

// Returns -1 for a name outside the sequence, null included unless an empty name was entered.
// Position 0 is a valid answer, so callers have to test the sign.
int ConnectLayerOrder(const char* layer) {
  const auto& positions = CurrentRuleState().ConnectPositions;
  auto it = positions.find(layer ? layer : "");
  return it == positions.end() ? -1 : it->second;
}

void MarkConnectLayerUsed(const char* name) {
  for (ConnectLayerEntry* entry = Settings().connect_layers; entry; entry = entry->next)
    if (StrCompare(entry->layer, name) == 0) entry->value = 1;
}

// Sorts in place with the latest connect layer first: positions 0, 2, 1 become 2, 0, 1 after the
// first pass and 2, 1, 0 after the second. Layers outside the sequence count as -1 and end up
// last. Both names are looked up again for each comparison, which suits short arrays.
void SortByConnectOrder(ConnectOrderPair* pairs, int count) {
  for (int i = 0; i < count; ++i) {
    for (int j = i + 1; j < count; ++j) {
      if (ConnectLayerOrder(LayerName(pairs[j].layer_index)) > ConnectLayerOrder(LayerName(pairs[i].layer_index)))
        std::swap(pairs[i], pairs[j]);
    }
  }
}

bool AddTextLayer(const char* layer) {
  int index = FindLayerIndex(layer);
  if (index < 0) return NotDefined(layer);
  ParsedRuleLists& state = CurrentParsedLists();
  if (state.TextLayerByIndex.count(index)) {
    ReportRuleWarning("'%s' HAS BEEN PREVIOUSLY DEFINED AS TEXT LAYER. IT IS IGNORED ...", layer);
    return true;
  }
  if (LayerFlags(index) & kLayerIdText) {
    ReportRuleWarning("'%s' HAS BEEN PREVIOUSLY DEFINED AS IDTEXT. IT IS IGNORED ...", layer);
    return true;
  }
  // The map stores a place in the vector, so it must be filled before the push: with two records
  // present, the size 2 is the place the third will take. Removing or reordering records would
  // break these places.
  state.TextLayerByIndex.emplace(index, state.TextLayers.size());
  state.TextLayers.push_back({static_cast<int16_t>(index), -1, {}});
  return true;
}

// A layer not yet known as a text layer becomes one here, with its target. One declared earlier
// without a target gets it filled in, and one that has a target keeps it; the second attach only
// warns, even when it names the same target.
bool DeclareAttach(const char* text_layer, const char* target) {
  int index = FindLayerIndex(text_layer);
  if (index < 0) return ReportRuleError("'%s' HAS NOT BEEN PREVIOUSLY DEFINED.", text_layer ? text_layer : "");
  if (LayerFlags(index) & kLayerIdText) {
    ReportRuleWarning("'%s' HAS BEEN PREVIOUSLY DEFINED AS IDTEXT. IT IS IGNORED ...", text_layer);
    return true;
  }
  if (!CheckRuleNameLength(target ? target : "")) return false;
  ParsedRuleLists& state = CurrentParsedLists();
  auto it = state.TextLayerByIndex.find(index);
  if (it == state.TextLayerByIndex.end()) {
    state.TextLayerByIndex.emplace(index, state.TextLayers.size());
    state.TextLayers.push_back({static_cast<int16_t>(index), -1, target ? target : ""});
    return true;
  }
  TextLayerRecord& record = state.TextLayers[it->second];
  if (!record.target.empty()) {
    ReportRuleWarning("ATTACH BETWEEN '%s' AND '%s' HAS BEEN PREVIOUSLY DEFINED. IT IS IGNORED ...", text_layer,
                      target ? target : "");
    return true;
  }
  record.target = target ? target : "";
  return true;
}

// The pointer leads into a vector, so adding another text layer may invalidate it. Use it at once
// or look it up again.
const TextLayerRecord* FindTextLayerRecord(int layer_index) {
  const ParsedRuleLists& state = CurrentParsedLists();
  auto it = state.TextLayerByIndex.find(layer_index);
  return it == state.TextLayerByIndex.end() ? nullptr : &state.TextLayers[it->second];
}

// Replaces the whole table and stores it backwards: A, B, C becomes C, B, A, so the first name
// given has the highest index, here 2. Repeats are found by folded name. Since the walk starts at
// the end, the earlier of two equal names is the one reported, and the names entered before it
// stay in the table.
bool SetTextSequence(int count, const char* const* names) {
  std::vector<std::string>& table = Settings().text_sequence;
  table.clear();
  table.reserve(count > 0 ? count : 0);
  std::unordered_set<std::string> entered;
  for (int i = count - 1; i >= 0; --i) {
    const char* name = names[i] ? names[i] : "";
    if (!entered.insert(FoldName(name)).second)
      return ReportRuleError("LAYER '%s' HAS BEEN PREVIOUSLY DEFINED IN TEXTSEQUENCE ORDER.", name);
    table.emplace_back(name);
  }
  return true;
}

// The index counts in the reversed table, so a larger result means the name stood earlier in the
// statement; -1 means it is not there.
int FindTextSequenceIndex(const char* name) {
  const std::vector<std::string>& table = Settings().text_sequence;
  for (size_t i = 0; i < table.size(); ++i)
    if (platform::EqualsNoCase(table[i], name ? name : "")) return static_cast<int>(i);
  return -1;
}

bool DeclareTemporaryLayer(const char* layer) {
  // A new name is entered in the layer table first; an existing ordinary layer is simply marked as
  // temporary. For one already temporary the mark is repeated after the warning, and the result is
  // still true.
  if (!LayerExists(layer)) {
    if (!CheckRuleNameLength(layer ? layer : "")) return false;
    if (!AddLayerName(layer)) return MarkStatementFailed();
  } else if (IsTemporaryLayer(layer)) {
    ReportRuleWarning("'%s' HAS BEEN PREVIOUSLY DEFINED AS TEMPORARY-LAYER.", layer);
  }
  MarkLayerTemporary(layer);
  return true;
}

bool DefineIdTextLayer(const char* source, const char* layer) {
  int source_index = FindLayerIndex(source);
  if (source_index < 0) return NotDefined(source);
  if (!(LayerFlags(source_index) & kLayerFromTechnology))
    return ReportRuleError("'%s' HAS NOT BEEN DEFINED IN TECHNOLOGY .", source);
  if (LayerExists(layer)) return ReportRuleError("'%s' HAS BEEN PREVIOUSLY DEFINED .", layer);
  if (!CheckRuleNameLength(layer ? layer : "")) return false;
  if (!AddLayerName(layer)) {
    return ReportPlainRuleError("ERROR> CANNOT INSERT '%s' IDTEXT LAYER ...", layer ? layer : "");
  }
  // The new layer's index is looked up after the insertion, since AddLayerName tells only whether
  // it worked. The entry then records which technology layer it came from, and its flag makes
  // later text-layer and attach statements ignore it with a warning.
  LayerTableEntry* entry = CurrentRun().layers.MutableEntry(FindLayerIndex(layer));
  entry->source_layer = static_cast<int16_t>(source_index);
  entry->flags |= kLayerIdText;
  return true;
}

// Ties a contact layer to its master, the connected layer with the later position. With first at
// position 1 and second at 3, second is the master and first is stored as the lower layer, so the
// order of the two arguments does not matter. A contact may join its master to several lower
// layers, one entry for each call, but a different master is refused.
bool RegisterContactMaster(int32_t kind, const char* first, const char* second, const char* contact) {
  int first_order = ConnectLayerOrder(first);
  int second_order = ConnectLayerOrder(second);
  if (first_order < 0) return ReportRuleError("LAYER '%s' IS NOT DEFINED IN CONNECT-LAYER.", first ? first : "");
  if (second_order < 0) return ReportRuleError("LAYER '%s' IS NOT DEFINED IN CONNECT-LAYER.", second ? second : "");
  const char* master = first_order > second_order ? first : second;
  const char* lower = first_order > second_order ? second : first;
  int master_index = FindLayerIndex(master);
  int lower_index = FindLayerIndex(lower);
  int contact_index = FindLayerIndex(contact);
  // Connect positions do not prove that a name is in the layer table, so all three are checked
  // here; the first one missing, in the order master, lower, contact, is named in the report.
  for (auto [index, name] : {std::pair{master_index, master}, {lower_index, lower}, {contact_index, contact}})
    if (index < 0) return ReportRuleError("LAYER '%s' HAS NOT BEEN PREVIOUSLY DEFINED.", name ? name : "");
  // The lookup returns a const record for readers. The cast is sound because the list in the run
  // settings holds records that are not const.
  ContactLayerRecord* record = const_cast<ContactLayerRecord*>(FindContactMasterRecord(contact_index));
  if (record && record->master != master_index)
    return ReportRuleError("THE CONTACT LAYER : '%s' HAS MORE THAN ONE MASTER LAYERS : '%s' and '%s'.", contact,
                           LayerName(record->master), master);
  if (!record) {
    record = NewContactLayerRecord(0);
    if (!record) return FailOutOfMemory();
    record->contact = static_cast<int16_t>(contact_index);
    record->master = static_cast<int16_t>(master_index);
    AddContactMasterRecord(record);
  }
  if (!AppendContactEntry(record, kind, static_cast<int16_t>(lower_index))) return FailOutOfMemory();
  // Both layers are marked as used only after the entry is stored, so a refused contact leaves
  // their marks unchanged.
  MarkConnectLayerUsed(first);
  MarkConnectLayerUsed(second);
  return true;
}

void AddContactMasterRecord(ContactLayerRecord* record) {
  RunSettings& settings = Settings();
  record->next = settings.contact_layers;
  settings.contact_layers = record;
}

// The two arrays run in parallel: place i of one belongs to place i of the other. Room grows from
// 0 to 8 and then doubles, so the ninth entry makes it 16.
bool AppendContactEntry(ContactLayerRecord* record, int32_t kind, int16_t lower_layer) {
  if (record->count == record->capacity) {
    int32_t capacity = record->capacity < 8 ? 8 : record->capacity * 2;
    auto* connects = static_cast<int16_t*>(std::realloc(record->connects, sizeof(int16_t) * size_t(capacity)));
    if (!connects) return false;
    // Stored at once, because a successful realloc has already given up the old block. The
    // capacity is raised only after both arrays have grown; if the second call fails, the old
    // capacity is still true for both and the existing entries stay usable.
    record->connects = connects;
    auto* kinds = static_cast<int32_t*>(std::realloc(record->kinds, sizeof(int32_t) * size_t(capacity)));
    if (!kinds) return false;
    record->kinds = kinds;
    record->capacity = capacity;
  }
  record->connects[record->count] = lower_layer;
  record->kinds[record->count] = kind;
  ++record->count;
  return true;
}

const ContactLayerRecord* FindContactMasterRecord(int contact_index) {
  // A walk of the run's list (one record per contact layer), which FreeParseLists may empty.
  for (const ContactLayerRecord* record = Settings().contact_layers; record; record = record->next)
    if (record->contact == contact_index) return record;
  return nullptr;
}

bool AddBackAnnotation(const char* word, const char* technology_layer, const char* nodal_layer) {
  int technology_index = FindLayerIndex(technology_layer);
  int nodal_index = FindLayerIndex(nodal_layer);
  if (technology_index < 0) return NotDefined(technology_layer);
  if (nodal_index < 0) return NotDefined(nodal_layer);
  if (!(LayerFlags(technology_index) & kLayerFromTechnology)) return RefuseNonTechnologyLayer(technology_layer);
  // Both layers are checked for any word, but only BACK-ANNOTATE-NET records something; other
  // words end here with success.
  if (StrCompare(word, "BACK-ANNOTATE-NET") != 0) return true;
  // A technology layer can be annotated once. Its flag is the memory of that, and it is set after
  // the pair is stored, so a refused statement does not block a later one.
  if (LayerFlags(technology_index) & kLayerBackAnnotated)
    return ReportRuleError("LAYER '%s' IS MULTIPLY BACK-ANNOATED IN BACK-ANNOTATE-NET ...", technology_layer);
  if (!(LayerFlags(nodal_index) & kLayerNodal))
    return ReportRuleError("'%s' DOESN'T HAVE NODAL INFORMATION .", nodal_layer);
  // The nodal layer comes first in the pair, the reverse of this function's argument order.
  AddBackAnnotationPair({static_cast<int16_t>(nodal_index), static_cast<int16_t>(technology_index)});
  CurrentRun().layers.MutableEntry(technology_index)->flags |= kLayerBackAnnotated;
  return true;
}

void AddBackAnnotationPair(const BackAnnotationPair& pair) {
  CRuleState& state = CurrentRuleState();
  state.BackAnnotationPairs.push_back(pair);
  state.BackAnnotationMask |= 1u;
}

// Stores the target twice: a list entry with the name as given and its datatype, and a key in the
// set that IsOutputCellDefined asks. A repeat is not refused here; it adds a list entry and leaves
// the set unchanged.
bool AddOutputEntry(const char* cell_name, int16_t layer_number, int16_t datatype) {
  if (!CheckRuleNameLength(cell_name ? cell_name : "")) return false;
  OutputNameEntry* entry = NewOutputNameEntry();
  if (!entry) return FailOutOfMemory();
  CopyName(entry->name, cell_name);
  entry->layer_number = layer_number;
  entry->datatype = datatype;
  RunSettings& settings = Settings();
  entry->next = settings.output_names;
  settings.output_names = entry;
  CurrentRuleState().OutputFiles.insert(OutputFileKey(cell_name, layer_number));
  return true;
}

bool IsOutputCellDefined(const char* cell_name, int layer_number) {
  // An empty cell name is reported as not defined, even if an entry with an empty name was added.
  if (Empty(cell_name)) return false;
  return CurrentRuleState().OutputFiles.count(OutputFileKey(cell_name, layer_number)) != 0;
}

// Adding and lookup must both build their keys here to match. Cell TOP on layer 5 gives "TOP5"
// before folding; the datatype is left out, so targets that differ only in it share a key.
std::string OutputFileKey(const char* cell_name, int layer_number) {
  return FoldName(platform::StrFormat("%s%d", cell_name ? cell_name : "", layer_number));
}

}  // namespace engine
