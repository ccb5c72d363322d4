#pragma once
// The suite's two files written from the translator's tables: the stipple list from the stipples of the
// display device "display", and the technology file with one layer per stream entry marked for
// translation. Both are written to temporaries first; the run renames the list first and the
// technology second, so a failure before the renames leaves both old files as they were.

#include <string>
#include <vector>

#include "platform/base/atomic_write.h"
#include "translators/technology/cadence_tables.h"

namespace translators::technology {

// The most layers a technology file of the suite holds.
inline constexpr int kMaxTranslatedLayers = 256;

struct TranslatedLayer {
  std::string name;                                // StreamEntryName
  const LayerPurposeEntry* entry = nullptr;        // the stream entry
  const LayerPurposeEntry* display = nullptr;      // its layer display, or null
};

// The layer name of a stream entry: the layer's name for purpose "drawing", "<layer>.<purpose>" for any
// other, "<layer>.non" without purpose.
std::string StreamEntryName(const LayerPurposeEntry& entry);

// The stream entries marked for translation, in order. A later entry whose name differs from an earlier
// one only in case is left out with a warning (the suite's layer names ignore case). More than 256 fail
// with an error.
bool CollectTranslatedLayers(CCadenceTables& tables, std::vector<TranslatedLayer>* layers);

// The file texts, CR LF line ends.
bool FormatStippleList(CCadenceTables& tables, std::string* text);
std::string FormatTranslatedTech(const CCadenceTables& tables, const std::vector<TranslatedLayer>& layers,
                                 const std::string& stipple_path);

// Write the text into a prepared temporary of `path` (not yet renamed). False after the error line.
bool PrepareStippleList(CCadenceTables& tables, const std::string& path, platform::CAtomicFile* file);
bool PrepareTranslatedTech(CCadenceTables& tables, const std::string& path, const std::string& stipple_path,
                           platform::CAtomicFile* file);
// Renames a prepared file over its target; `what` is "STIPPLE" or "TECHNOLOGY" for the error line.
bool CommitTranslatorFile(CCadenceTables& tables, platform::CAtomicFile* file, const char* what);

// One file each, written and renamed at once.
bool WriteStippleList(CCadenceTables& tables, const std::string& path);
bool WriteTranslatedTech(CCadenceTables& tables, const std::string& path, const std::string& stipple_path);

}  // namespace translators::technology
