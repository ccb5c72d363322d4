/*
 * Extracts from two text files what has to be known before a run. ReadCheckerProject takes the
 * cell names and the technology path from the project file, and that path is then the input of
 * ReadRuleFromTechnology, which scans the technology for one key. Both return false when their
 * file cannot be opened, and an empty path counts as such a failure.
 */
#include "engine/app/checker_inputs.h"

#include <algorithm>

#include "engine/layers/engine_helpers.h"
#include "formats/project_file.h"
#include "platform/base/file_io.h"
#include "platform/base/files.h"
#include "platform/base/install.h"
#include "platform/base/paths.h"
#include "platform/base/text.h"

namespace engine {

// The result is reset before the file is opened, so a failed read leaves it empty instead of
// holding an earlier project. A readable file that names neither cells nor a technology still
// gives true.
bool ReadCheckerProject(const std::string& project_path, CheckerProject* project) {
  namespace pf = formats::project_file;
  *project = CheckerProject();
  std::string text;
  if (project_path.empty() || !platform::ReadWholeFile(project_path, &text)) return false;
  pf::ProjectFileData data;
  pf::ParseProjectFile(text, pf::ParseOptions::Checker(), &data, false);
  for (const pf::CellLine& cell : data.cells) {
    if (cell.name.empty() || cell.folder.empty()) continue;
    // Names that differ only in case count as one cell and the first spelling stays: "INV"
    // followed by "inv" gives just "INV".
    const bool known = std::any_of(project->cells.begin(), project->cells.end(),
                                   [&cell](const std::string& c) { return platform::EqualsNoCase(c, cell.name); });
    if (!known) project->cells.push_back(cell.name);
  }
  std::stable_sort(project->cells.begin(), project->cells.end(),
                   [](const std::string& a, const std::string& b) { return platform::CompareNoCase(a, b) < 0; });
  if (!data.tech_file.empty())
    project->tech_path = ResolveNamedFile(platform::PathFolder(platform::NormalizeSeparators(project_path)), data.tech_file);
  return true;
}

bool ReadDrcRuleFromTechnology(const std::string& tech_path, std::string* rule) {
  return ReadRuleFromTechnology(tech_path, "DRC_RULE", rule);
}

// rule is written only when the key is found, so on false the caller's string is unchanged.
bool ReadRuleFromTechnology(const std::string& tech_path, const std::string& key, std::string* rule) {
  platform::CLineReader reader;
  if (tech_path.empty() || !reader.Open(tech_path)) return false;
  bool in_rule = false, found = false;
  std::string line;
  while (reader.ReadLine(&line)) {
    std::string_view text = platform::TrimBlanks(line);
    if (text.empty()) continue;
    if (text[0] == '%') {
      // Each line starting with % ends the current section, and only the name RULE opens one that
      // is searched.
      in_rule = platform::EqualsNoCase(platform::TrimBlanks(text.substr(1)), "RULE");
      continue;
    }
    if (!in_rule || !platform::StartsWithNoCase(text, key)) continue;
    // "DRC_RULE = deck.rul" leaves "= deck.rul" after the key and "deck.rul" once the sign and
    // blanks are gone. A key without a value still counts as found and gives an empty string.
    std::string_view value = platform::TrimBlanks(text.substr(key.size()));
    if (!value.empty() && value[0] == '=') value = platform::TrimBlanks(value.substr(1));
    *rule = std::string(value);
    found = true;
  }
  return found;
}

std::string FindInstallDirectory() { return platform::GetHomeDirectory(platform::kSuiteHomeKey); }

}  // namespace engine
