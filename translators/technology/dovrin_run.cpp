/*
 * Runs the translation as a fixed chain of steps over one shared set of tables: read the display
 * resources, read the technology file, warn about layers left out, then prepare and commit the two
 * outputs. A step that fails skips the rest and leads to the failure banner. The tables are
 * emptied at the start and again at the end, so nothing carries over between runs.
 */
#include "translators/technology/dovrin_run.h"

#include "platform/base/atomic_write.h"
#include "platform/base/files.h"
#include "platform/base/text.h"
#include "translators/technology/cadence_parse.h"
#include "translators/technology/prepass.h"
#include "translators/technology/tech_writers.h"

namespace translators::technology {

namespace {

constexpr const char* kStars = "*************************************************";

// The technology file holds only layers with a stream entry marked for translation; every other
// user-defined layer is named here with the reason, so nothing goes missing without a word.
int ReportUntranslatedLayers(CCadenceTables& tables) {
  int dropped = 0;
  for (const NumberedName* layer : tables.UserLayers()) {
    bool translated = false, listed = false;
    for (const auto& entry : tables.StreamEntries().Entries()) {
      // Layers are matched by address, not by spelling. One entry marked for translation is
      // enough: a layer with a nil and a marked entry is kept, one with only nil entries gets the
      // first warning, and one without entries the second.
      if (entry->layer != layer) continue;
      listed = true;
      translated = translated || entry->translate;
    }
    if (translated) continue;
    ++dropped;
    tables.ReportWarning(listed ? "LAYER '%s' IS NOT TRANSLATED: ITS STREAM LAYER ENTRIES ARE MARKED nil."
                                : "LAYER '%s' IS NOT TRANSLATED: IT HAS NO STREAM LAYER ENTRY.",
                         layer->name.c_str());
  }
  return dropped;
}

}  // namespace

DovrinRunResult RunDovrinTranslation(const DovrinPaths& paths, CCadenceTables& tables) {
  DovrinRunResult result;
  if (paths.cadence_technology.empty() || paths.display_resource.empty() || paths.vantrix_technology.empty() ||
      paths.vantrix_stipple.empty())
    return result;
  result.ran = true;
  tables.Reset();
  std::string tech_path = paths.cadence_technology;
  bool ok = false;
  int dropped = 0;
  // The loop body runs once; each break leaves ok false and lands on the failure branch.
  do {
    tables.TranslatorLog(
        platform::StrFormat(">> READING CADENCE DISPLAY RESOURCE FILE '%s' ...", paths.display_resource.c_str()));
    if (!ParseCadenceFile(paths.display_resource, tables)) break;
    tables.TranslatorLog(platform::StrFormat(">> READING CADENCE TECHNOLOGY FILE '%s' ...", tech_path.c_str()));
    const int mode = CheckLayerRuleSections(tech_path);
    if (mode < 0) break;
    std::string copy;
    // Cleared here so that the test below sees only errors raised while preparing the copy, not
    // those from the display resource file.
    tables.ClearErrorMark();
    // False without an error mark means no copy is used, and the original file is parsed.
    if (PrepareCadenceTechFile(tech_path, mode, tables, &copy)) {
      tech_path = copy;
      result.copy_path = copy;
    }
    if (tables.ErrorMark()) break;
    if (!ParseCadenceFile(tech_path, tables)) break;
    dropped = ReportUntranslatedLayers(tables);
    // Both outputs are prepared before either is committed, so a failure while preparing the
    // technology commits neither.
    platform::CAtomicFile stipple, technology;
    tables.TranslatorLog(
        platform::StrFormat(">> WRITING VANTRIX STIPPLE FILE '%s' ...", paths.vantrix_stipple.c_str()));
    if (!PrepareStippleList(tables, paths.vantrix_stipple, &stipple)) break;
    tables.TranslatorLog(
        platform::StrFormat(">> WRITING VANTRIX TECHNOLOGY FILE '%s' ...", paths.vantrix_technology.c_str()));
    if (!PrepareTranslatedTech(tables, paths.vantrix_technology, paths.vantrix_stipple, &technology)) break;
    // The list first: the technology names it.
    if (!CommitTranslatorFile(tables, &stipple, "STIPPLE")) break;
    if (!CommitTranslatorFile(tables, &technology, "TECHNOLOGY")) break;
    ok = true;
  } while (false);
  if (ok) {
    // The copy is removed only on success; after a failure its path stays in the result for the
    // caller.
    if (!result.copy_path.empty()) {
      platform::RemoveFile(result.copy_path);
      result.copy_path.clear();
    }
    // Logging goes on after this, so Reset must leave the log sink in place. The dropped count is
    // a local and survives it.
    tables.Reset();
    tables.TranslatorLog(kStars);
    tables.TranslatorLog("* TECHNOLOGY FILE TRANSLATION HAS SUCCESSED.    *");
    tables.TranslatorLog(kStars);
    if (dropped > 0)
      tables.TranslatorLog(platform::StrFormat("%d LAYER(S) WITHOUT A TRANSLATED STREAM LAYER ENTRY LEFT OUT.", dropped));
  } else {
    tables.TranslatorLog(kStars);
    tables.TranslatorLog("* TECHNOLOGY FILE TRANSLATION HAS FAILED.       *");
    tables.TranslatorLog(kStars);
    tables.Reset();
  }
  result.ok = ok;
  return result;
}

}  // namespace translators::technology
