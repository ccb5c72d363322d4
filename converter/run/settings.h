#pragma once
// The converter's saved settings: one section per conversion direction under the converter's profile
// key, the last mode and the window corner. Both forms of the program read them through one table of
// (section, key, default, fix-up, field): the dialog shows the values as stored and replaces the ones out
// of range when it saves; a windowless run applies the same replacements as it reads (but keeps the
// chopping number, which a run refuses). Lengths and units are stored as thousandths, rounded half away
// from zero.

#include <string>
#include <vector>

namespace converter {

// The values of every direction, named after the page and the key that hold them.
struct ConverterSettings {
  std::string mode_name;  // "TRANSLATE" "MODE"
  int left = 0, top = 0;
  // VantrixToGds
  int m2g_case = 0, m2g_include = 1, m2g_merge = 1, m2g_chopping = 200, m2g_version = 4, m2g_ignore_group = 0;
  // VantrixToCif
  int m2c_case = 0, m2c_include = 1, m2c_merge = 1, m2c_format = 0;
  // VantrixToDxf
  int m2d_case = 0, m2d_include = 1, m2d_merge = 1;
  double m2d_units = 1.0;
  // GdsToVantrix
  int g2m_case = 0, g2m_version = 1, g2m_ignore_plex = 0;
  int g2c_case = 0, g2x_case = 0;
  // CifToVantrix
  int c2m_case = 0, c2m_format = 0, c2m_version = 1, c2m_circle = 100, c2m_path_type = 0;
  double c2m_begin = 0, c2m_end = 0;
  // CifToGds
  int c2g_case = 0, c2g_format = 0, c2g_circle = 100, c2g_path_type = 0;
  double c2g_begin = 0, c2g_end = 0;
  // DxfToVantrix
  int d2m_case = 0, d2m_version = 1, d2m_segments = 100, d2m_arc_resolution = 3, d2m_link = 0, d2m_polylines = 0;
  double d2m_unit = 1.0, d2m_tolerance = 1.0;

  // The name case of a mode's page (0-8); nullptr for anything else.
  int* NameCaseOf(int mode);
};

// The profile section of each mode 0-8, in mode order ("VantrixToGds", ...).
extern const char* const kModeSectionNames[9];

// The values as stored (defaults for missing keys).
ConverterSettings LoadConverterSettings();
// Replaces every out-of-range value as a save does; `keep_chopping` leaves the chopping number alone.
void FixConverterSettings(ConverterSettings* settings, bool keep_chopping = false);
// Fixes, then writes every key (the window corner and the mode included). False when the store refused.
bool SaveConverterSettings(ConverterSettings* settings);

// Micrometres as thousandths, rounded half away from zero.
int StoredThousandths(double value);

}  // namespace converter
