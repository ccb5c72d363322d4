#pragma once
// What the checker's dialog and its windowless run read before a run: the project's cells and technology
// path, and the technology's DRC rule file. Keys match without case; values keep their spelling.

#include <string>
#include <vector>

namespace engine {

struct CheckerProject {
  std::vector<std::string> cells;  // sorted without regard to case; cells without a folder left out
  std::string tech_path;           // absolute, against the project folder
};

// False when the project file cannot be read.
bool ReadCheckerProject(const std::string& project_path, CheckerProject* project);
// The last DRC_RULE value of the technology's rule section, as written ("=" allowed before it). False
// when the file cannot be read or holds none.
bool ReadDrcRuleFromTechnology(const std::string& tech_path, std::string* rule);
// The same for any key of the rule section ("DRC_RULE", the extractor's "EXTRACTION_RULE").
bool ReadRuleFromTechnology(const std::string& tech_path, const std::string& key, std::string* rule);
// The install folder of the suite.
std::string FindInstallDirectory();

}  // namespace engine
