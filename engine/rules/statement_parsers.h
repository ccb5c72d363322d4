#pragma once
// The statement parsers of the rule file reader. Each takes the statement (cursor behind its word) and
// returns true when it was accepted, warnings included, false after an error; the reader has done the
// block check its dispatch table names. Shared readers of the parsers are declared here too.

#include <cstdint>
#include <string>

#include "engine/rules/rule_file_reader.h"

namespace engine {

using StatementParser = bool (*)(RuleStatement& statement);

// Description block.
bool ParseCheckMode(RuleStatement& s);
bool ParseCellErrorRep(RuleStatement& s);
bool ParseYesNoSetting(RuleStatement& s);
bool ParseFlagOffgrid(RuleStatement& s);
bool ParseEnvironmentMax(RuleStatement& s);
bool ParseResolution(RuleStatement& s);
bool ParseDrcToleranceFactor(RuleStatement& s);
bool ParseLambda(RuleStatement& s);
bool ParseConstantStatement(RuleStatement& s);
bool ParseNameListStatement(RuleStatement& s);
bool ParseHcellStatement(RuleStatement& s);
bool ParseHcellFile(RuleStatement& s);
bool ParseHcellRule(RuleStatement& s);
bool ParseModeStatement(RuleStatement& s);
bool ParseModelStatement(RuleStatement& s);
bool ParseNetlistFormat(RuleStatement& s);
bool ParseFilterOption(RuleStatement& s);
bool ParseWindowStatement(RuleStatement& s);

// Input-layer block.
bool ParseAttachStatement(RuleStatement& s);
bool ParseLayerListStatement(RuleStatement& s);
bool ParseSubstrateStatement(RuleStatement& s);
bool ParseTextSequence(RuleStatement& s);
bool ParseCellBoundaryLayer(RuleStatement& s);
bool ParseIdTextLayer(RuleStatement& s);
// A Dracula line whose first word is no keyword. `accepted` says whether the line is a layer-name line
// (option errors then fail the deck themselves); false from `accepted` means "unknown key word".
bool ParseDraculaLayerName(RuleStatement& s, bool& accepted);

// Operation block.
bool ParseBooleanOperation(RuleStatement& s);
bool ParseSelectOperation(RuleStatement& s);
bool ParseConnectOperation(RuleStatement& s);
bool ParseStampOperation(RuleStatement& s);
bool ParseFlattenOperation(RuleStatement& s);
bool ParseRelocateOperation(RuleStatement& s);
bool ParseSizeOperation(RuleStatement& s);
bool ParseErrorOperation(RuleStatement& s);
bool ParseGrowShrinkOperation(RuleStatement& s);
bool ParseCornerOperation(RuleStatement& s);
bool ParseSoftCheck(RuleStatement& s);
bool ParseTextFileStatement(RuleStatement& s);
bool ParseCheckStatement(RuleStatement& s);
bool ParseDeviceDefinition(RuleStatement& s);
bool ParseDeviceValues(RuleStatement& s);
bool ParseErcStatement(RuleStatement& s);
bool ParseLvsCheck(RuleStatement& s);

// The OUTPUT clause after a statement's operands: nothing (true), or OUTPUT|OUT c-name l-num [d-num]
// recorded for `source` (null: "6TEMP") with the statement's kind and marker.
bool ParseOutputClause(RuleStatement& s, int32_t kind, int32_t marker, const char* source);
// c-name l-num [d-num] after OUTPUT; with `number_optional` a missing l-num gives -1, -1.
bool ReadOutputTarget(RuleStatement& s, std::string& cell_name, int32_t& layer_number, int32_t& datatype,
                      bool number_optional);
// "=" next, else the error "SYNTAX ERROR : MISSING '=' ...".
bool RequireEquals(const char*& cursor);
// A layer name next, else the error "SYNTAX ERROR : MISSING LAYER ...".
bool ReadLayerName(const char*& cursor, std::string& layer);
// OUTPUT or OUT.
bool IsOutputWord(const std::string& word);
// The next word without consuming it ("" at the end of the statement or at ";").
std::string PeekWord(const char* cursor);

}  // namespace engine
