// Fuzz entry point of the Cadence file reader: the pre-pass in both modes and the grammar over the
// bytes and over the reading copy, then both writers' texts from whatever the tables hold.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/base/testing/fuzz_driver.h"
#include "translators/technology/cadence_parse.h"
#include "translators/technology/prepass.h"
#include "translators/technology/tech_writers.h"

namespace cadence_fuzz {

using platform::testing::FuzzRequire;
namespace tt = translators::technology;

int FuzzOne(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  tt::CCadenceTables tables;
  bool errors = false;
  tables.SetLog([&errors](std::string_view line) { errors = errors || line.substr(0, 7) == "ERROR> "; });
  const bool ok = tt::ParseCadenceText(text, tables);
  FuzzRequire(ok != errors, "a parse fails exactly when it logged an error");
  for (int mode : {0, 3}) {
    tt::PrepassResult copy = tt::RunCadencePrepass(text, mode, tables);
    (void)tt::ParseCadenceText(copy.text, tables);
  }
  std::vector<tt::TranslatedLayer> layers;
  if (tt::CollectTranslatedLayers(tables, &layers)) {
    FuzzRequire(layers.size() <= size_t(tt::kMaxTranslatedLayers), "at most 256 layers are written");
    (void)tt::FormatTranslatedTech(tables, layers, "stipple.lst");
  }
  std::string list;
  (void)tt::FormatStippleList(tables, &list);
  tables.Reset();
  return 0;
}

}  // namespace cadence_fuzz
