// Fuzz entry point of the technology file's line and section grammar under both programs' rules: every
// line and word is a piece of the input, and a head's section is found as TecSectionIs says.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/tec_lines.h"
#include "platform/base/testing/fuzz_driver.h"

namespace tec_lines_fuzz {

using platform::testing::FuzzRequire;

namespace tec = formats::tec;

namespace {

// Compares addresses, not characters: a copy with the same text would fail. An empty part passes
// wherever it points, since it may have no position in the line at all.
bool Inside(std::string_view part, std::string_view whole) {
  return part.empty() || (part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size());
}

}  // namespace

// Runs one input under both rules and checks only what must hold for any bytes, since no expected
// result exists for random text.
int FuzzOne(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  static const std::vector<std::string_view> kSections = {"definition", "cif_name", "gds_number", "datatype",
                                                          "dxf_name",   "color",    "stipple_file"};
  for (const tec::TecLineOptions& options : {tec::TecLineOptions::Editor(), tec::TecLineOptions::Converter()}) {
    std::vector<std::string> lines;
    tec::SplitTecText(text, options, &lines);
    size_t bytes = 0;
    for (const std::string& line : lines) {
      FuzzRequire(line.find('\n') == std::string::npos, "no line holds a line feed");
      // Only a rule with cr_ends_line promises this; under the editor's a lone CR may stay inside
      // a line.
      FuzzRequire(!options.cr_ends_line || line.find('\r') == std::string::npos, "a CR ends the line");
      bytes += line.size();
      // The parsed views point into `line`, so they are used only within this turn of the loop.
      const tec::TecLine parsed = tec::ParseTecLine(line, options);
      FuzzRequire(parsed.text == line, "the line is kept whole");
      FuzzRequire(Inside(parsed.section, line), "the section name is a piece of the line");
      for (std::string_view field : parsed.fields) {
        FuzzRequire(!field.empty() && Inside(field, line), "every word is a piece of the line");
        FuzzRequire(field.find_first_of(" \t\r") == std::string_view::npos, "no word holds a separator");
      }
      if (parsed.kind == tec::TecLineKind::kSection) {
        // The answer is -1 for no match or an index from 0 to 6 in the seven names. The index is
        // used only after the test for -1.
        const int found = tec::FindTecSection(parsed.section, kSections, options);
        FuzzRequire(found >= -1 && found < int(kSections.size()), "a section index within the list");
        if (found >= 0) FuzzRequire(tec::TecSectionIs(parsed.section, kSections[size_t(found)], options),
                                    "the section found is one the name selects");
      }
      FuzzRequire(Inside(tec::TecRestAfterFirstWord(line), line), "the rest is a piece of the line");
    }
    // Line ends are dropped and nothing is added: the four bytes "a\r\nb" give two lines of one
    // byte each.
    FuzzRequire(bytes <= size, "the lines hold no byte the text did not");
  }
  return 0;
}

}  // namespace tec_lines_fuzz
