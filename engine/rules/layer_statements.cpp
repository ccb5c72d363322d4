// The input-layer block: text and attach layers, the connect-layer and text sequences, temporary,
// substrate, cell-boundary and id-text layers, and the layer-name lines of the Dracula dialect.
#include <string>
#include <vector>

#include "engine/layers/layer_table.h"
#include "engine/layers/record_pools.h"
#include "engine/layers/run_context.h"
#include "engine/rules/rule_state.h"
#include "engine/rules/rule_tables.h"
#include "engine/rules/rule_tokenizer.h"
#include "engine/rules/statement_parsers.h"

namespace engine {
namespace {

// "= name [,] name ...": the names in order; false after the first missing name.
bool ReadLayerList(RuleStatement& s, std::vector<std::string>& names) {
  if (!RequireEquals(s.cursor)) return false;
  // True at the start and after each comma, meaning that a name must follow. "= A, B C" gives A, B
  // and C, as the comma is optional; an empty list, "= A,,B" and "= A," all end with it true and
  // are refused.
  bool need_name = true;
  std::string word;
  while (ReadToken(s.cursor, word)) {
    if (word == ",") {
      if (need_name) break;
      need_name = true;
      continue;
    }
    names.push_back(word);
    need_name = false;
  }
  if (need_name) return ReportRuleError("SYNTAX ERROR : MISSING LAYER ...");
  return true;
}

// Rebuilds the text sequence only if a connect-layer statement has marked it stale, so several
// such statements in a row cost one rebuild. Code that reads the sequence has to call this first.
void RefreshTextSequence() {
  CRuleState& state = CurrentRuleState();
  if (!state.TextSequenceStale) return;
  BuildTextSequenceTable();
  state.TextSequenceStale = false;
}

// An error inside the options of a Dracula layer-name line: the line goes on, the deck fails.
void OptionError() { CurrentRuleState().DeckErrorFlag = true; }

// The ANGLE values that are recognised and then ignored with a warning; other values are an option
// error.
bool IsLayerNameAngle(const std::string& value) {
  return value == "ALL" || value == "90" || value == "45" || value == "NON-45" || value == "ACUTE" ||
         value == "NON-90" || value == "NON-ACUTE";
}

// "= a[:b]" of a TEXT option or a TEXT line (the "=" already read): each technology layer of the range
// becomes a text layer and is noted for a following ATTACH.
void ReadTextRange(const char*& cursor, std::vector<int>& text_layers) {
  int16_t first = 0;
  int16_t last = 0;
  std::string message;
  if (!ReadLayerNumberRange(cursor, first, last, message)) {
    ReportRuleError("%s", message.c_str());
    OptionError();
    return;
  }
  // The counter is an int, so a range ending at 32767 still terminates; an int16_t could not step
  // past that value.
  for (int n = first; n <= last; ++n) {
    const int index = FindLayerByGdsNumber(static_cast<int16_t>(n));
    // One unknown number does not end the range. For 3:5 with no layer 4, layers 3 and 5 still
    // become text layers, but the deck is marked as failed.
    if (index < 0) {
      ReportRuleError("GDS NUMBER OF 'TEXT=%d' IS DIFFERENT FROM TECHNOLOGY GIVEN IN PROJECT ...", n);
      OptionError();
      continue;
    }
    if (!AddTextLayer(LayerName(index))) OptionError();
    text_layers.push_back(index);
  }
}

// An optional "=" before an option's value; its absence is an option error (reading goes on).
void OptionalEquals(const char*& cursor, const char* missing) {
  const char* before = cursor;
  std::string word;
  if (ReadToken(cursor, word) && word == "=") return;
  // The token was not "=", so it is handed back to be read as the option's value.
  cursor = before;
  // A null message makes the "=" truly optional: DATATYPE passes null, so "DATATYPE 5" and
  // "DATATYPE = 5" are read alike and neither is reported.
  if (missing) {
    ReportRuleError("%s", missing);
    OptionError();
  }
}

// The options of forms 2 and 3 of a layer-name line. False only when an ATTACH failed.
bool ReadLayerNameOptions(const char*& cursor, const std::string& name, bool text_line,
                          std::vector<int>& text_layers) {
  std::string word;
  // Becomes true after the first word of whatever sort. On a TEXT line an unknown word is
  // therefore taken as a layer purpose only in first place; later it is an unknown key word.
  bool after_option = false;
  while (ReadToken(cursor, word)) {
    // OFFGRID, DATATYPE and TEXT are options of a named layer only. On a TEXT line these words
    // fall through to the last two branches.
    if (word == "OFFGRID" && !text_line) {
      OptionalEquals(cursor, "SYNTAX ERROR : MISSING '=' IN OFFGRID ...");
      double value = 0;
      if (!ReadNumberOrConstant(cursor, value)) {
        ReportRuleError("SYNTAX ERROR : SYNTAX ERROR : MISSING REAL NUMBER IN 'OFFGRID' ...");
        OptionError();
      } else if (value > 0 && value < 1) {
        ReportRuleWarning("'OFFGRID' IN '%s' LAYER NAME DEFINITION IS IGNORED ...", name.c_str());
      } else {
        ReportRuleError("GRID VALUE MUST BE A REAL NUMBER GREATER THAN '0.0' BUT LESS THAN '1.0'...");
        OptionError();
      }
    } else if (word == "DATATYPE" && !text_line) {
      OptionalEquals(cursor, nullptr);
      int32_t value = 0;
      if (ReadIntegerToken(cursor, value)) {
        ReportRuleWarning("'%d' DATATYPE IN '%s' LAYER NAME DEFINITION IS IGNORED ...", value, name.c_str());
      } else {
        ReportRuleError("INVALID DATATYPE NUMBER IN 'DATATYPE' ...");
        OptionError();
      }
    } else if (word == "TEXT" && !text_line) {
      OptionalEquals(cursor, "SYNTAX ERROR : MISSING '=' IN 'TEXT' ...");
      ReadTextRange(cursor, text_layers);
    } else if (word == "TEXTTYPE") {
      int32_t value = 0;
      if (ReadIntegerToken(cursor, value)) {
        ReportRuleWarning("'%d' TEXTTYPE IN '%s' LAYER NAME DEFINITION IS IGNORED ...", value, name.c_str());
      } else {
        ReportRuleError("INVALID TEXTTYPE NUMBER IN 'TEXTTYPE' ...");
        OptionError();
      }
    } else if (word == "ATTACH") {
      std::string target;
      if (!ReadToken(cursor, target)) {
        ReportRuleError("SYNTAX ERROR : MISSING LAYER IN 'ATTACH' ...");
        OptionError();
      } else {
        // Attaches the text layers noted so far on this line, so TEXT has to stand before ATTACH;
        // with none noted the loop does nothing. A failed attach ends the line at once, unlike
        // option errors, which only set the deck's error flag.
        for (int index : text_layers)
          if (!DeclareAttach(LayerName(index), target.c_str())) return false;
      }
    } else if (word == "ANGLE") {
      OptionalEquals(cursor, "SYNTAX ERROR : MISSING '=' IN 'ANGLE' ...");
      std::string value;
      if (!ReadToken(cursor, value)) {
        ReportRuleError("SYNTAX ERROR : MISSING OPTION IN 'ANGLE' ...");
        OptionError();
      } else if (IsLayerNameAngle(value)) {
        ReportRuleWarning("'%s' ANGLE OPTION IN '%s' LAYER NAME DEFINITION IS IGNORED ...", value.c_str(),
                          name.c_str());
      } else {
        ReportRuleError("INVALID '%s' ANGLE OPTION IN 'ANGLE' ...", value.c_str());
        OptionError();
      }
    } else if (text_line && !after_option) {
      ReportRuleWarning("'%s' LAYER-PURPOSE IS IGNORED ...", word.c_str());
    } else {
      ReportRuleError("UNKNOWN KEY WORD '%s' ...", word.c_str());
      OptionError();
    }
    after_option = true;
  }
  return true;
}

}  // namespace

// Reads "text-layer TO target" and passes it to DeclareAttach, the same call that the ATTACH
// option of a Dracula layer-name line ends in.
bool ParseAttachStatement(RuleStatement& s) {
  std::string text_layer;
  std::string target;
  if (!ReadLayerName(s.cursor, text_layer)) return false;
  if (!ExpectKeyword(s.cursor, "TO")) return ReportRuleError("SYNTAX ERROR : MISSING 'TO' ...");
  if (!ReadLayerName(s.cursor, target)) return false;
  return DeclareAttach(text_layer.c_str(), target.c_str());
}

bool ParseLayerListStatement(RuleStatement& s) {
  std::vector<std::string> names;
  // The whole list is parsed before the first layer is added, so a syntax error leaves the tables
  // unchanged. A failure while adding keeps the names before it.
  if (!ReadLayerList(s, names)) return false;
  for (const std::string& name : names) {
    bool ok = true;
    // The statement code picks the table: 404 adds connect layers, 417 declares temporary layers,
    // and other codes add text layers.
    if (s.code == 404) ok = AddConnectLayer(name.c_str());
    else if (s.code == 417) ok = DeclareTemporaryLayer(name.c_str());
    else ok = AddTextLayer(name.c_str());
    if (!ok) return false;
  }
  // The text sequence follows the connect-layer sequence; it is rebuilt once, when next read.
  if (s.code == 404) CurrentRuleState().TextSequenceStale = true;
  return true;
}

// Accepts the statement in the description block as well as in the input-layer block. The block is
// tested before the cursor moves, and a wrong block also marks the deck as failed.
bool ParseSubstrateStatement(RuleStatement& s) {
  if (s.block != kDescriptionBlock && s.block != kInputLayerBlock) {
    CurrentRuleState().DeckErrorFlag = true;
    return ReportRuleError("'%s' COMMAND MUST BE IN THE LAYER BLOCK OR \n\tDESCRIPTION BLOCK IN OLD VERSION...",
                           s.word.c_str());
  }
  std::string layer;
  if (!RequireEquals(s.cursor) || !ReadLayerName(s.cursor, layer)) return false;
  return SetSubstrateLayer(layer.c_str());
}

bool ParseTextSequence(RuleStatement& s) {
  std::vector<std::string> names;
  if (!ReadLayerList(s, names)) return false;
  // Has to come before the lookups below: after a connect-layer statement the table is out of
  // date, and the names would be checked against the old sequence.
  RefreshTextSequence();
  std::vector<const char*> pointers;
  for (const std::string& name : names) {
    if (FindTextSequenceIndex(name.c_str()) < 0)
      return ReportRuleError("LAYER '%s' HAS NOT BEEN PREVIOUSLY DEFINED IN TEXTSEQUENCE ORDER.", name.c_str());
    // The pointers refer to strings inside `names`, which is not changed again, so they stay valid
    // through the call to SetTextSequence.
    pointers.push_back(name.c_str());
  }
  return SetTextSequence(static_cast<int>(pointers.size()), pointers.data());
}

// The value depends on the dialect: a layer name normally, but AUTO or a GDS number in Dracula
// mode. Both forms that define a layer end in AddCellBoundaryLayer.
bool ParseCellBoundaryLayer(RuleStatement& s) {
  if (!RequireEquals(s.cursor)) return false;
  if (!InDraculaMode()) {
    std::string layer;
    if (!ReadLayerName(s.cursor, layer)) return false;
    return AddCellBoundaryLayer(layer.c_str());
  }
  std::string word;
  ReadToken(s.cursor, word);
  if (word == "AUTO") {
    ReportRuleWarning("'AUTO' IN 'CELLBNDY' IS IGNORED ...");
    return true;
  }
  int32_t number = 0;
  // The empty test covers a line that stops after the "=".
  if (word.empty() || !ParseIntegerText(word, number))
    return ReportRuleError("SYNTAX ERROR : MISSING LAYER NUMBER ...");
  // The range is tested before the narrowing cast. Without it 65537 would become 1 and select the
  // wrong layer; out-of-range numbers are instead reported as undefined.
  const int index = number >= 0 && number <= INT16_MAX ? FindLayerByGdsNumber(static_cast<int16_t>(number)) : -1;
  if (index < 0) return ReportRuleError("LAYER WITH '%d' GDS NUMBER HAS NOT BEEN DEFINED IN TECHNOLOGY.", number);
  // DATATYPE may be left out, but when present it needs a valid number, although that number has
  // no effect on the layer chosen.
  if (ExpectKeyword(s.cursor, "DATATYPE")) {
    int32_t datatype = 0;
    if (!ReadIntegerToken(s.cursor, datatype)) return ReportRuleError("INVALID DATA-TYPE NUMBER ...");
    ReportRuleWarning("DATA-TYPE IN 'CELLBNDY' IS IGNORED ...");
  }
  return AddCellBoundaryLayer(LayerName(index));
}

// The order matters: the first name is the source layer, the second the id-text layer defined from
// it.
bool ParseIdTextLayer(RuleStatement& s) {
  std::string source;
  std::string layer;
  if (!RequireEquals(s.cursor) || !ReadLayerName(s.cursor, source) || !ReadLayerName(s.cursor, layer)) return false;
  return DefineIdTextLayer(source.c_str(), layer.c_str());
}

// `accepted` tells the caller whether the line was taken as a layer-name line. It stays false for
// a wrong block, a missing "=" or a name that is no known layer; once it is true, the return value
// is the outcome of the statement itself.
bool ParseDraculaLayerName(RuleStatement& s, bool& accepted) {
  accepted = false;
  if (!CheckStatementBlock(kInputLayerBlock, s.block, s.word.c_str(), true)) return false;
  // A copy of the cursor is moved, so s.cursor still stands at the start of the operands when the
  // line is not accepted.
  const char* cursor = s.cursor;
  if (!ExpectKeyword(cursor, "=")) return false;
  const std::string& name = s.word;
  const char* value_start = cursor;
  std::string word;
  // One token is read ahead to detect IDTEXT; for other values the cursor goes back, so that the
  // number range is read from its start.
  const char* before = cursor;
  ReadToken(cursor, word);
  if (word == "IDTEXT") {
    accepted = true;
    int32_t number = 0;
    if (!ReadIntegerToken(cursor, number)) return ReportRuleError("INVALID GDS NUMBER IN 'IDTEXT' ...");
    // As with the cell boundary, the range is tested first so that the cast cannot wrap onto
    // another layer's number.
    const int index = number >= 0 && number <= INT16_MAX ? FindLayerByGdsNumber(static_cast<int16_t>(number)) : -1;
    if (index < 0) return ReportRuleError("GDS NUMBER OF 'IDTEXT %d' IS NO DEFINED IN TECHNOLOGY ...", number);
    return DefineIdTextLayer(LayerName(index), name.c_str());
  }
  cursor = before;
  std::vector<int> text_layers;
  // Tested before the layer lookup, so a line named TEXT is a text line even if a layer of that
  // name exists.
  if (name == "TEXT") {
    accepted = true;
    ReadTextRange(cursor, text_layers);
    return ReadLayerNameOptions(cursor, name, true, text_layers);
  }
  const int layer = FindLayerIndex(name.c_str());
  if (layer < 0) return false;
  accepted = true;
  int16_t first = 0;
  int16_t last = 0;
  std::string message;
  // A value that is no layer number or range is not an error here: the line is warned about with
  // its original text and counts as done, its options unread.
  if (!ReadLayerNumberRange(cursor, first, last, message)) {
    while (IsRuleBlank(*value_start)) ++value_start;
    ReportRuleWarning("'%s=%s' IS IGNORED ...", name.c_str(), value_start);
    return true;
  }
  // The technology's number is kept and the deck's is only compared with it. If the layer has
  // number 8, "8:10" warns for 9 and 10, and the options are still read.
  const int16_t gds = LayerEntry(layer)->gds_number;
  for (int n = first; n <= last; ++n)
    if (n != gds) ReportRuleWarning("NAME OF '%s=%d' IS DIFFERENT FROM TECHNOLOGY GIVEN IN PROJECT ...", name.c_str(), n);
  // The list is still empty here; a TEXT option on the line fills it for a later ATTACH.
  return ReadLayerNameOptions(cursor, name, false, text_layers);
}

}  // namespace engine
