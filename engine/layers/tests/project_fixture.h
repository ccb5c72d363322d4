#pragma once
// A small project on disk for the run tests: "proj/demo.prj" with its technology (naming "rules.rul" in
// its rule section), the rule deck and the cells' folders, the top cell's with an empty cell file.

#include <string>

#include "formats/cell_file_codec.h"
#include "platform/base/files.h"
#include "platform/base/testing/test_fixture.h"

namespace engine::testing {

struct ProjectSpec {
  std::string cells = "CELL\ttop\ttop._00\nCELL\t\"via\"\tvia._00\n";
  std::string tech_line = "TECH_FILE\tdemo.tec";
  std::string rule_section = "%\trule\nDRC_RULE\t\trules.rul\n";
  bool write_rule = true;
};

class ProjectTest : public platform::testing::TempDirTest {
 protected:
  // Returns the project path.
  std::string WriteProject(const ProjectSpec& spec = {}) {
    WriteTempFile("proj/demo.prj", "[CHIP]\n" + spec.tech_line + "\nLIB 3 libs/io.lib 1700000000\n[COMMON]\n" +
                                        spec.cells);
    WriteTempFile("proj/demo.tec", "%\tdefinition\nmetal1\npoly\n%\tgds_num\nmetal1\t4\n" + spec.rule_section);
    if (spec.write_rule) WriteTempFile("proj/rules.rul", "*DESCRIPTION\n*END\n");
    else platform::RemoveFile(TempPath("proj/rules.rul"));
    platform::CreateFolders(TempPath("proj/top._00"));
    platform::CreateFolders(TempPath("proj/via._00"));
    std::string cell, error;
    formats::cell_file::WriteCellFileModel(formats::cell_file::CellFileModel(), formats::cell_file::WriteOptions(),
                                           &cell, &error);
    WriteTempFile("proj/top._00/layout.1", cell);
    return TempPath("proj/demo.prj");
  }
  std::string ProjectFile(const std::string& name) const { return ReadFileBytes(TempPath("proj/" + name)); }
  bool ProjectHas(const std::string& name) const {
    return platform::GetPathKind(TempPath("proj/" + name)) != platform::PathKind::kMissing;
  }
};

// The last `n` lines of a log ("" entries for lines that are not there).
inline std::vector<std::string> LastLines(const std::string& text, size_t n) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  if (lines.size() > n) lines.erase(lines.begin(), lines.end() - long(n));
  return lines;
}

}  // namespace engine::testing
