#pragma once
// The textual pre-pass over a Cadence technology file: a reading copy beside it that comments out the
// header keywords the grammar does not know, drops the sections it cannot parse, and, for a file
// without its own stream table, appends one that translates every user-defined layer.

#include <string>
#include <vector>

#include "translators/technology/cadence_tables.h"

namespace translators::technology {

struct UserDefinedLayer {
  std::string name;
  std::string number;  // empty when the block gave none in 0..255
};

// -1 when the file cannot be read. Else the first "streamLayers(" line ends the scan with 3 when a
// "layerRules(" line (any case) came before it and 2 when not; without one, 1 or 0 the same way.
int CheckLayerRuleSections(const std::string& path);

// The copy's name: the path without its last three characters, "_", the first number of 0..99 whose
// file does not exist, and ".tf". Empty when all hundred are taken.
std::string ReadingCopyName(const std::string& path, int number);

// Writes the reading copy for `mode` (CheckLayerRuleSections' result). True when the copy is to be read
// instead of `path`; `copy_path` then names it. False (nothing left behind) when no copy is needed or
// none can be made: the technology file itself is read. Warnings go to the tables' log; a damaged file
// reports an error there (the tables' error mark) and makes no copy.
bool PrepareCadenceTechFile(const std::string& path, int mode, CCadenceTables& tables, std::string* copy_path);

// The same over text in memory: the copy's text, and whether it differs from what was read.
struct PrepassResult {
  std::string text;
  bool changed = false;
  // The text ends inside a section the pass drops (an error was reported): the file is damaged.
  bool failed = false;
  std::vector<UserDefinedLayer> user_layers;
};
PrepassResult RunCadencePrepass(std::string_view text, int mode, CCadenceTables& tables);

}  // namespace translators::technology
