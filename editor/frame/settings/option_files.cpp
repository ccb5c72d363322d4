// The option files: key-and-value lines with "#" comments. Keys match without regard to case over the
// key word's own length, first in the reader's fixed order; bad lines are skipped one by one.

#include <cmath>
#include <limits>
#include <string_view>
#include <vector>

#include "editor/database/project.h"
#include "editor/frame/settings/editor_settings.h"
#include "platform/base/atomic_write.h"
#include "platform/base/file_io.h"
#include "platform/base/files.h"
#include "platform/base/text.h"

namespace {

using Words = std::vector<std::string_view>;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The words are views into `line`, not copies, so they live only as long as its text;
// ReadDatatypeList relies on this for its pointer arithmetic.
Words SplitWords(std::string_view line) {
  Words words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    const size_t start = i;
    while (i < line.size() && !IsBlank(line[i])) ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

// The word is a prefix of `key` (case ignored): "SLev" means "SLevel", "SLevelX" nothing.
bool AbbreviatesNoCase(std::string_view word, std::string_view key) {
  // The empty word is ruled out because it is a beginning of every key and would match the first
  // one.
  return !word.empty() && word.size() <= key.size() && platform::StartsWithNoCase(key, word);
}

// The first key of the order that the word begins, or -1.
int MatchKey(std::string_view word, const std::string_view* keys, int count) {
  // There is no test for ambiguity: "SAuto" fits several preference keys and takes SAutogroup, the
  // first of them.
  for (int i = 0; i < count; ++i)
    if (AbbreviatesNoCase(word, keys[i])) return i;
  return -1;
}

// A decimal integer at the start of the word (as the C library's scan reads it), saturated to int32.
bool ReadNumber(const Words& w, size_t index, int32_t* field) {
  if (index >= w.size()) return false;
  std::string_view t = w[index];
  size_t i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
  // A digit is required after the optional sign, and what follows the digits is ignored: "12abc"
  // gives 12, while "abc" and "-" are refused and leave the field alone.
  if (i >= t.size() || t[i] < '0' || t[i] > '9') return false;
  int64_t v = 0;
  // The cap at 2^40 keeps v * 10 within int64 for digit strings of any length, yet lies beyond
  // int32, so "99999999999999" still saturates to 2147483647.
  for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) v = std::min<int64_t>(v * 10 + (t[i] - '0'), int64_t(1) << 40);
  if (negative) v = -v;
  *field = SaturateToInt32(v);
  return true;
}

// Text to real as the C library reads it: no number reads as 0.
double ReadReal(const Words& w, size_t index) {
  // A missing word, text without a number, infinity and NaN all come out as 0, which SGscale then
  // replaces by 0.5.
  if (index >= w.size()) return 0;
  size_t used = 0;
  const auto v = platform::ParseDoublePrefix(w[index], &used);
  return v && std::isfinite(*v) ? *v : 0;
}

// Preference flag: ON when the value starts with "ON"; no value word leaves the field.
void ReadPreferenceFlag(const Words& w, int32_t* field) {
  // Here "ONLY" counts as ON, and all else, "O" and "1" included, as OFF. Only a missing value
  // keeps the old setting.
  if (w.size() < 2) return;
  *field = platform::StartsWithNoCase(w[1], "ON") ? 1 : 0;
}

// Project flag: the value abbreviates "ON" (1) or else "OFF" (0); any other word leaves the field.
void ReadProjectFlag(const Words& w, int32_t* field) {
  // The test runs the other way from ReadPreferenceFlag: the value has to be a beginning of the
  // key word. "O" gives 1 because ON is tried first, "OF" gives 0 and "ONLY" changes nothing.
  if (w.size() < 2) return;
  if (AbbreviatesNoCase(w[1], "ON"))
    *field = 1;
  else if (AbbreviatesNoCase(w[1], "OFF"))
    *field = 0;
}

// "VDtype OFF 3 7": every datatype shown but the listed ones; the line is ignored unless the value
// starts with "OF" and only blanks and digits follow it.
void ReadDatatypeList(std::string_view line, const Words& w, DatatypeSet* set) {
  if (w.size() < 2 || !platform::StartsWithNoCase(w[1], "OF")) return;
  const size_t rest = size_t(w[1].data() + w[1].size() - line.data());
  // Checked before the set is touched, so one stray character, a minus sign or a trailing comment
  // included, leaves the old set whole.
  for (size_t i = rest; i < line.size(); ++i)
    if (!IsBlank(line[i]) && (line[i] < '0' || line[i] > '9')) return;
  set->fill(0xFF);
  for (size_t i = 2; i < w.size(); ++i) {
    int32_t d = 0;
    // Clears bit d % 8 of byte d / 8: "OFF 3 7" turns byte 0 from 0xFF into 0x77. Numbers above
    // 255 are skipped.
    if (ReadNumber(w, i, &d) && d >= 0 && d <= 255) (*set)[d >> 3] &= uint8_t(~(1u << (d & 7)));
  }
}

// "VKind OFF so pr": every slot on but those whose code the words begin with; "ON" lines are only
// informative.
void ReadKindList(const Words& w, KindFlags* kinds) {
  if (w.size() < 2 || !platform::StartsWithNoCase(w[1], "OF")) return;
  // Starts from all on, so the OFF line alone fixes the whole set and a bare "VKind OFF" turns
  // everything on. Group slots have no code and stay 1.
  kinds->fill(1);
  for (size_t i = 2; i < w.size(); ++i) {
    // Only the first two characters are compared, case ignored: "select" switches off SE, and
    // one-letter or unknown words do nothing.
    if (w[i].size() < 2) continue;
    for (const KindCode& k : kKindCodes)
      if (platform::EqualsNoCase(w[i].substr(0, 2), k.code)) (*kinds)[k.slot] = 0;
  }
}

template <class LineFn>
void ForEachOptionLine(std::string_view text, LineFn fn) {
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // A "#" starts a comment only in the first column. After leading blanks it becomes part of a
    // word that matches no key, so the line is still dropped, but by MatchKey.
    if (line.empty() || line[0] == '#') continue;
    const Words w = SplitWords(line);
    if (!w.empty()) fn(line, w);
  }
}

// The whole file, or false when it cannot be read (nothing changes then).
bool ReadWholeText(const std::string& path, std::string* text) {
  platform::CLineReader reader;
  if (!reader.Open(path)) return false;
  std::string line;
  while (reader.ReadLine(&line)) {
    *text += line;
    *text += '\n';
  }
  // On failure `text` may already hold the lines read so far, so a caller must clear it before
  // using it again.
  return !reader.Failed();
}

// Any nonzero value is written as ON, so a flag stored as 2 comes back from the file as 1.
const char* OnOff(int32_t v) { return v ? "ON" : "OFF"; }

bool WriteOptionFile(const std::string& path, const std::string& text) {
  // A path with no slash, or only the root's, needs no folder. The result comes from the atomic
  // write alone; the outcome of CreateFolders is not looked at.
  const size_t slash = path.find_last_of('/');
  if (slash != std::string::npos && slash > 0 && !platform::FolderExists(path.substr(0, slash)))
    platform::CreateFolders(path.substr(0, slash));
  return platform::AtomicWriteFile(path, text);
}

// Order matters twice. ParsePreferences uses the position as an index into kEntries, and a key
// that begins another one must come first: with SAutoSaveTime ahead of SAutoSave, the full word
// "SAutoSave" would be taken for the time. SAutoPan and SAutoPanStep are the same case.
constexpr std::string_view kPreferenceKeys[] = {
    "SCursor", "SLevel", "SAutogroup", "SKeep", "SAutoSave", "SAutoSaveTime", "SMovingVertexEdgeRuler",
    "SSmartSelection", "SDisableInvalidPolygonCheck10000Points", "SDisableRemoveRedundantPointsCheck",
    "SDisableJournaling", "SAutoDeselect", "SAllowInvalidPolygon", "SAutoPan", "SAutoPanStep",
    "SUndoHistory", "SUndoSelection", "SSlimSize", "SHideSlim", "SInstanceImageCache", "SInstanceSlimSize",
    "SDisplayUseHatch", "SArefOption", "SIncludeAll", "SIgnoreLayer", "SShowErrorMessage",
    "SDetailInstance", "SDragZoom", "SAllowHole", "SZoomAtMousePoint", "SLayerNumber"};

// The positions are the case numbers in ParseProjectOptions, so a key moved or inserted here means
// renumbering the switch. An abbreviation goes to the first fit: "SG" means SGscale.
constexpr std::string_view kProjectKeys[] = {"SGscale",      "SGrid",         "SCirclesize",
                                             "VDtype",       "SDtype",        "VKind",
                                             "SKind",        "SSnapEnable",   "SSnapDistance",
                                             "SSnapIncludeRuler", "SGravityMode", "SCreateCEADtoPolygon"};

}  // namespace

void CEditorSettings::ParsePreferences(std::string_view text) {
  struct Entry {
    int32_t CEditorSettings::*field;
    bool number;
  };
  // Parallel to kPreferenceKeys.
  static const Entry kEntries[] = {{&CEditorSettings::Cursor, true},
                                   {&CEditorSettings::Level, true},
                                   {&CEditorSettings::Autogroup, false},
                                   {&CEditorSettings::Keep, false},
                                   {&CEditorSettings::AutoSave, false},
                                   {&CEditorSettings::AutoSaveTime, true},
                                   {&CEditorSettings::MovingVertexEdgeRuler, false},
                                   {&CEditorSettings::SmartSelection, false},
                                   {&CEditorSettings::DisableInvalidPolygonCheck10000Points, false},
                                   {&CEditorSettings::DisableRemoveRedundantPointsCheck, false},
                                   {&CEditorSettings::DisableJournaling, false},
                                   {&CEditorSettings::AutoDeselect, false},
                                   {&CEditorSettings::AllowInvalidPolygon, false},
                                   {&CEditorSettings::AutoPan, false},
                                   {&CEditorSettings::AutoPanStep, true},
                                   {&CEditorSettings::UndoHistory, true},
                                   {&CEditorSettings::UndoSelection, false},
                                   {&CEditorSettings::SlimSize, true},
                                   {&CEditorSettings::HideSlim, false},
                                   {&CEditorSettings::InstanceImageCache, false},
                                   {&CEditorSettings::InstanceSlimSize, true},
                                   {&CEditorSettings::DisplayUseHatch, false},
                                   {&CEditorSettings::ArefOption, false},
                                   {&CEditorSettings::IncludeAll, false},
                                   {&CEditorSettings::IgnoreLayer, false},
                                   {&CEditorSettings::ShowErrorMessage, false},
                                   {&CEditorSettings::DetailInstance, false},
                                   {&CEditorSettings::DragZoom, false},
                                   {&CEditorSettings::AllowHole, false},
                                   {&CEditorSettings::ZoomAtMousePoint, false},
                                   {&CEditorSettings::LayerNumber, true}};
  // Compares only the lengths; two rows swapped in one table would still compile and send values
  // to the wrong fields.
  static_assert(std::size(kEntries) == std::size(kPreferenceKeys));
  ForEachOptionLine(text, [&](std::string_view, const Words& w) {
    const int key = MatchKey(w[0], kPreferenceKeys, int(std::size(kPreferenceKeys)));
    if (key < 0) return;
    int32_t* field = &(this->*kEntries[key].field);
    if (kEntries[key].number)
      ReadNumber(w, 1, field);
    else
      ReadPreferenceFlag(w, field);
    // The pane is told at once because the reader raises no pending flag. It happens for each
    // SLayerNumber line, even one whose number could not be read.
    if (field == &LayerNumber)
      if (CSettingsHost* host = SettingsHost()) host->UpdateLayerPane();
  });
  PreferencesLoaded = 1;
  // The fields were stored without their setters, so undo limit and circle size are passed on
  // here.
  PushDatabaseDefaults();
}

void CEditorSettings::ParseProjectOptions(std::string_view text) {
  // The distance is held back until all lines are read, since its unit depends on SGravityMode,
  // which may come later. Of several SSnapDistance lines the last one counts.
  bool snap_seen = false;
  double snap = 0;
  ForEachOptionLine(text, [&](std::string_view line, const Words& w) {
    switch (MatchKey(w[0], kProjectKeys, int(std::size(kProjectKeys)))) {
      case 0: {
        // A scale that is missing, zero or not a number becomes 0.5: "SGscale 0.2" gives 0.2 by
        // 0.5.
        const double x = ReadReal(w, 1), y = ReadReal(w, 2);
        GscaleX = x == 0 ? 0.5 : x;
        GscaleY = y == 0 ? 0.5 : y;
        break;
      }
      case 1:
        ReadNumber(w, 1, &GridMinor);
        ReadNumber(w, 2, &GridMajor);
        break;
      case 2: ReadNumber(w, 1, &Circlesize); break;
      case 3: ReadDatatypeList(line, w, &VDtype); break;
      case 4: ReadDatatypeList(line, w, &SDtype); break;
      case 5: ReadKindList(w, &VKind); break;
      case 6: ReadKindList(w, &SKind); break;
      case 7: ReadProjectFlag(w, &SnapEnable); break;
      case 8:
        snap_seen = true;
        snap = ReadReal(w, 1);
        break;
      case 9: ReadProjectFlag(w, &SnapIncludeRuler); break;
      case 10:
        if (w.size() >= 2 && AbbreviatesNoCase(w[1], "DC"))
          GravityCoordMode = 1;
        else if (w.size() >= 2 && AbbreviatesNoCase(w[1], "WC"))
          GravityCoordMode = 0;
        break;
      case 11: ReadProjectFlag(w, &CreateCEADtoPolygon); break;
      default: break;
    }
  });
  // The gravity mode in force after the whole file decides the unit, whatever the lines' order.
  if (snap_seen) {
    // "SSnapDistance 0.125" gives 125 in mode 0; in mode 1 the fraction is simply cut, which
    // leaves 0. Without an SGravityMode line the mode already in the object applies.
    const double v = GravityCoordMode == 1 ? snap : snap * 1000.0;
    SnapDistance = TruncToInt32(std::trunc(v));
  }
  PushDatabaseDefaults();
}

// Full key names are written, and MatchKey resolves each to itself, so the lines may stand in
// another order than kPreferenceKeys. A new preference needs a line here as well as a row in
// kPreferenceKeys and kEntries.
std::string CEditorSettings::PreferencesText() const {
  std::string t = "#\n# Vantrix Station Layout Editor Preference Configuration\n#\n";
  const auto num = [&](const char* key, int32_t v) { t += platform::StrFormat("%s %d\n", key, v); };
  const auto flag = [&](const char* key, int32_t v) { t += platform::StrFormat("%s %s\n", key, OnOff(v)); };
  num("SCursor", Cursor);
  num("SLevel", Level);
  flag("SAutogroup", Autogroup);
  flag("SKeep", Keep);
  flag("SAutoSave", AutoSave);
  num("SAutoSaveTime", AutoSaveTime);
  flag("SSmartSelection", SmartSelection);
  flag("SDisableInvalidPolygonCheck10000Points", DisableInvalidPolygonCheck10000Points);
  flag("SDisableRemoveRedundantPointsCheck", DisableRemoveRedundantPointsCheck);
  flag("SDisableJournaling", DisableJournaling);
  flag("SMovingVertexEdgeRuler", MovingVertexEdgeRuler);
  flag("SAutoDeselect", AutoDeselect);
  flag("SAllowInvalidPolygon", AllowInvalidPolygon);
  flag("SAutoPan", AutoPan);
  num("SAutoPanStep", AutoPanStep);
  num("SUndoHistory", UndoHistory);
  flag("SUndoSelection", UndoSelection);
  num("SSlimSize", SlimSize);
  flag("SHideSlim", HideSlim);
  flag("SInstanceImageCache", InstanceImageCache);
  num("SInstanceSlimSize", InstanceSlimSize);
  flag("SDisplayUseHatch", DisplayUseHatch);
  flag("SArefOption", ArefOption);
  flag("SIncludeAll", IncludeAll);
  flag("SIgnoreLayer", IgnoreLayer);
  flag("SShowErrorMessage", ShowErrorMessage);
  flag("SDetailInstance", DetailInstance);
  flag("SDragZoom", DragZoom);
  flag("SAllowHole", AllowHole);
  flag("SZoomAtMousePoint", ZoomAtMousePoint);
  num("SLayerNumber", LayerNumber);
  return t;
}

std::string CEditorSettings::ProjectOptionsText() const {
  std::string t = "#\n# Vantrix Station Layout Editor Project Configuration\n#\n";
  t += platform::StrFormat("SGscale %.3f %.3f\n", GscaleX, GscaleY);
  t += platform::StrFormat("SGrid %d %d\n", GridMinor, GridMajor);
  t += platform::StrFormat("SSnapEnable %s\n", OnOff(SnapEnable));
  // The reader multiplies by 1000 in this mode, so 125 is written as "0.125".
  if (GravityCoordMode == 0)
    t += platform::StrFormat("SSnapDistance %.3f\n", SnapDistance * 0.001);
  else
    t += platform::StrFormat("SSnapDistance %d\n", SnapDistance);
  t += platform::StrFormat("SSnapIncludeRuler %s\n", OnOff(SnapIncludeRuler));
  if (GravityCoordMode == 0) t += "SGravityMode WC\n";
  if (GravityCoordMode == 1) t += "SGravityMode DC\n";
  // Lists the datatypes that are off. With all on, the line is just "VDtype OFF", which
  // ReadDatatypeList reads as all on.
  const auto datatypes = [&](const DatatypeSet& set) {
    for (int d = 0; d < 256; ++d)
      if (!((set[d >> 3] >> (d & 7)) & 1)) t += platform::StrFormat(" %d", d);
  };
  t += "VDtype OFF";
  datatypes(VDtype);
  t += "\nSDtype OFF";
  datatypes(SDtype);
  t += "\n";
  const auto kinds = [&](const KindFlags& k, bool on) {
    for (const KindCode& c : kKindCodes)
      if ((k[c.slot] != 0) == on) t += platform::StrFormat(" %s", c.code);
  };
  t += "VKind ON";
  kinds(VKind, true);
  t += "\nVKind OFF";
  kinds(VKind, false);
  t += "\nSKind ON";
  kinds(SKind, true);
  t += "\nSKind OFF";
  kinds(SKind, false);
  t += "\n";
  t += platform::StrFormat("SCirclesize %d\n", Circlesize);
  t += platform::StrFormat("SCreateCEADtoPolygon %s\n", OnOff(CreateCEADtoPolygon));
  return t;
}

int CEditorSettings::ReadPreferences(const std::string& path) {
  std::string file = path;
  if (file.empty()) {
    file = UserPreferencePath();
    // The choice rests on existence alone: a user's file that exists but cannot be read gives 0,
    // with no second try in the data folder.
    if (!platform::FileExists(file)) file = DataOptionPath(kPreferenceFileName);
  }
  std::string text;
  if (!ReadWholeText(file, &text)) return 0;
  ParsePreferences(text);
  return 1;
}

int CEditorSettings::WritePreferences(const std::string& path) const {
  return WriteOptionFile(path.empty() ? UserPreferencePath() : path, PreferencesText()) ? 1 : 0;
}

int CEditorSettings::ReadProjectOptions(const std::string& path) {
  CSettingsHost* host = SettingsHost();
  CProject* project = host ? host->GetProject() : nullptr;
  if (!project) return 0;
  std::string text;
  if (!path.empty()) {
    if (!ReadWholeText(path, &text)) return 0;
  } else if (!ReadWholeText(ProjectOptionsPath(project->GetFolder(), project->GetBaseName()), &text)) {
    // ReadWholeText appends, so lines left from a failed read would end up in front of the
    // defaults.
    text.clear();
    if (!ReadWholeText(DataOptionPath(kDefaultOptionsFileName), &text)) return 0;
  }
  ParseProjectOptions(text);
  return 1;
}

int CEditorSettings::ReadProjectOptionsForOpenedProject() {
  CSettingsHost* host = SettingsHost();
  // Checked before the reset, so without an open project the present options stay.
  if (!host || !host->GetProject()) return 0;
  ResetProjectOptions();
  return ReadProjectOptions("");
}

int CEditorSettings::WriteProjectOptions(const std::string& path) const {
  CSettingsHost* host = SettingsHost();
  CProject* project = host ? host->GetProject() : nullptr;
  // Without a project even an explicit path is refused, as in ReadProjectOptions.
  if (!project) return 0;
  const std::string file = path.empty() ? ProjectOptionsPath(project->GetFolder(), project->GetBaseName()) : path;
  return WriteOptionFile(file, ProjectOptionsText()) ? 1 : 0;
}
