// Fuzz entry point of the project file codec: both parse presets, and what the editor formats from a
// parsed file must parse again.
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <string_view>

#include "formats/project_file.h"
#include "platform/base/testing/fuzz_driver.h"

namespace project_file_fuzz {

using platform::testing::FuzzRequire;

namespace pf = formats::project_file;

int FuzzOne(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)pf::RawTechFileValue(text);
  for (const pf::ParseOptions& options : {pf::ParseOptions::Editor(), pf::ParseOptions::Converter()}) {
    pf::ProjectFileData parsed;
    const pf::ParseResult r = pf::ParseProjectFile(text, options, &parsed);
    if (!r.ok) {
      FuzzRequire(!r.error.empty(), "a refusal has its message");
      continue;
    }
    std::string again, error;
    if (!pf::FormatProjectFile(parsed, pf::FormatOptions(), &again, &error)) continue;
    pf::ProjectFileData back;
    FuzzRequire(pf::ParseProjectFile(again, pf::ParseOptions::Editor(), &back).ok, "what was formatted parses");
  }
  return 0;
}

}  // namespace project_file_fuzz
