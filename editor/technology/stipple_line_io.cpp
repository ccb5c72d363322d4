/*
 * Converts between a parsed list line and a CStipple, in both directions. Loading picks a hatch
 * module, creates the binding and then feeds it the line's hatch text; writing asks the binding
 * for its identifier and frozen state.
 */
#include "editor/technology/stipple_line_io.h"

std::unique_ptr<CStipple> NewStipplePattern(const std::string& name, CHatchModule* module) {
  auto pattern = std::make_unique<CStipple>();
  pattern->SetName(name);
  pattern->hatch = std::make_unique<CHatchBinding>();
  pattern->hatch->Create(module);
  return pattern;
}

std::unique_ptr<CStipple> NewEmptyStipple(const CHatchManager& hatches) {
  auto empty = NewStipplePattern("empty", hatches.PlainModule());
  // The built-ins carry a bitmap too, so MakeBrush gives a pattern brush for them, not a null one.
  empty->has_bitmap = true;
  for (uint16_t& row : empty->bitmap.rows) row = 0xffff;  // no ink
  return empty;
}

std::unique_ptr<CStipple> NewSolidStipple(const CHatchManager& hatches) {
  auto solid = NewStipplePattern("solid", hatches.SolidModule());
  solid->has_bitmap = true;  // all ink: every bit 0
  return solid;
}

std::unique_ptr<CStipple> MakeListStipple(const formats::stipple::StippleLine& line, const CHatchManager& hatches) {
  CHatchModule* module = hatches.PlainModule();
  bool kept = false;
  if (!line.hatch_word.empty()) {
    const int plugin = hatches.FindByIdentifier(line.hatch_word);
    // No plug-in answers to the word: the keeper module holds the text, and the word itself goes
    // into kept_hatch_word.
    kept = plugin < 0;
    module = kept ? hatches.KeeperModule() : hatches.PluginModule(plugin);
  }
  auto pattern = NewStipplePattern(line.name, module);
  pattern->from_list = true;
  pattern->has_bitmap = true;
  // Ink is 1 in the list and 0 in memory: word 0x8001 becomes 0x7ffe.
  for (int r = 0; r < 16; ++r) pattern->bitmap.rows[r] = static_cast<uint16_t>(~line.rows[r]);
  if (!line.hatch_word.empty()) {
    pattern->hatch->Melt(line.hatch_text + "\n");
    if (kept) pattern->kept_hatch_word = line.hatch_word;
  }
  return pattern;
}

std::string FormatListStipple(const CStipple& stipple) {
  uint16_t rows[16];
  for (int r = 0; r < 16; ++r) rows[r] = stipple.FileRow(r);
  const std::string identifier = stipple.hatch ? stipple.hatch->GetIdentifier() : std::string();
  // A stipple without a binding, or whose binding has no identifier, is written with the hollow
  // hatch.
  if (identifier.empty()) return formats::stipple::FormatStippleLine(stipple.name, rows, formats::stipple::kHollowHatch);
  const CHatchModule* module = stipple.hatch->Module();
  const bool keeper = module && module->BuiltInType() == 0;
  // The keeper's own identifier must not replace the missing plug-in's word, or that plug-in would
  // not be found by a later load.
  std::string part = keeper && !stipple.kept_hatch_word.empty() ? stipple.kept_hatch_word : identifier;
  part += ' ';
  part += stipple.hatch->Freeze();
  return formats::stipple::FormatStippleLine(stipple.name, rows, part);
}
