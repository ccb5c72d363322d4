#pragma once
// Reading one Cadence technology or display resource file through the grammar into the run's tables.

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "translators/technology/cadence_scanner.h"
#include "translators/technology/cadence_tables.h"

namespace translators::technology {

// One parse: the scanner, the tables the actions fill and the texts the semantic values index.
struct CadenceParseState {
  CadenceParseState(std::string_view text, CCadenceTables* t) : scanner(text), tables(t) {
    strings.push_back("(");
    strings.push_back(")");
    for (int& i : single) i = -1;
  }

  // Index of a stored copy of `text`, or -1 when memory ran out (reported).
  int Store(std::string_view text);
  // A new text: the first followed by the second.
  int Join(int first, int second);
  // "ERROR> '<text>' AT OR NEAR '<current word>' IN '<line>' LINE".
  void ReportSyntaxError(std::string_view text);

  CCadenceScanner scanner;
  CCadenceTables* tables;
  // Token values are views into the text parsed; joined line patterns are kept in `joined`.
  std::vector<std::string_view> strings;
  std::deque<std::string> joined;
  // One entry per one-character word ("0", "1", "t" fill stipple rows and flags by the thousand).
  int single[256];
  std::string_view current_word;
};

// The generated parser; true when it accepted the text.
bool RunCadenceGrammar(CadenceParseState* state);

// Parses `text` (a zero byte ends it). False when an "ERROR>" line was logged while reading it.
bool ParseCadenceText(std::string_view text, CCadenceTables& tables);
// Reads the file whole and parses it. False without a message when the file cannot be read.
bool ParseCadenceFile(const std::string& path, CCadenceTables& tables);

}  // namespace translators::technology
