/*
 * Loads, repairs and saves the converter's settings through one static table that ties each
 * profile key to a field of ConverterSettings. Loading only reads and converts, so out-of-range
 * values stay in the struct until FixConverterSettings is called; saving calls it first. Doubles
 * travel as integer thousandths in both directions. The mode name and the window corner are
 * handled outside the table, so no fix-up touches them.
 */
#include "converter/run/settings.h"

#include <cmath>
#include <cstdint>

#include "converter/core/values.h"
#include "platform/base/install.h"
#include "platform/base/profile.h"

namespace converter {

const char* const kModeSectionNames[9] = {"VantrixToGds", "VantrixToCif", "VantrixToDxf", "GdsToVantrix", "GdsToCif",
                                          "GdsToText",    "CifToVantrix", "CifToGds",     "DxfToVantrix"};

// The pointers lead into this object, so they are valid only while it lives. Their order must
// match kModeSectionNames, since the same mode number indexes both.
int* ConverterSettings::NameCaseOf(int mode) {
  int* cases[9] = {&m2g_case, &m2c_case, &m2d_case, &g2m_case, &g2c_case, &g2x_case, &c2m_case, &c2g_case, &d2m_case};
  return mode >= 0 && mode < 9 ? cases[mode] : nullptr;
}

int StoredThousandths(double value) { return RoundHalfAway(value * 1000.0); }

namespace {

enum class Fix {
  kNone,
  kNonZeroIsOne,  // any non-zero becomes 1
  kOnlyOne,       // anything but 1 becomes 0
  kRange,         // outside [low, high] becomes `fallback`
  kStoredRange,   // a double whose stored thousandths lie outside (low, high] becomes `fallback`
};

// Exactly one of the two member pointers is set, and the loops choose the int or the double path
// by testing for null. The default stands in for a missing key, while the fallback replaces a
// value that is out of range.
struct Entry {
  const char* section;
  const char* key;
  int64_t stored_default;
  Fix fix;
  int64_t low, high;
  double fallback;
  int ConverterSettings::*int_field;
  double ConverterSettings::*double_field;
};

using S = ConverterSettings;
constexpr double kNoDouble = 0;

Entry I(const char* section, const char* key, int64_t def, Fix fix, int S::*field, int64_t low = 0, int64_t high = 0,
        double fallback = 0) {
  return {section, key, def, fix, low, high, fallback, field, nullptr};
}
// The bounds are in stored thousandths, so a range-checked double may run from 0.001 to 1000.0.
// Entries with Fix::kNone never use their fallback.
Entry D(const char* section, const char* key, int64_t def, Fix fix, double S::*field, double fallback = kNoDouble) {
  return {section, key, def, fix, 0, 1000000, fallback, nullptr, field};
}
Entry Case(const char* section, int S::*field) { return I(section, "CASESENSITIVE", 0, Fix::kRange, field, 0, 2, 0); }

// Built once, on the first call. Default and fallback may differ: a missing CIRCLE_SIZE loads as
// 100, but a stored 2 is below the minimum of 3 and is fixed to 200.
const std::vector<Entry>& Table() {
  static const std::vector<Entry> table = {
      I("VantrixToGds", "INCLUDE_LIBRARY", 1, Fix::kNonZeroIsOne, &S::m2g_include),
      I("VantrixToGds", "MERGE_LIBRARY", 1, Fix::kOnlyOne, &S::m2g_merge),
      Case("VantrixToGds", &S::m2g_case),
      I("VantrixToGds", "CHOPPING_NUMBER", 200, Fix::kRange, &S::m2g_chopping, 4, 7000, 200),
      I("VantrixToGds", "GDS_VERSION", 4, Fix::kRange, &S::m2g_version, 0, 4, 4),
      I("VantrixToGds", "IGNORE_GROUP", 0, Fix::kOnlyOne, &S::m2g_ignore_group),
      I("VantrixToCif", "INCLUDE_LIBRARY", 1, Fix::kNonZeroIsOne, &S::m2c_include),
      I("VantrixToCif", "MERGE_LIBRARY", 1, Fix::kOnlyOne, &S::m2c_merge),
      Case("VantrixToCif", &S::m2c_case),
      I("VantrixToCif", "CIF_FORMAT", 0, Fix::kRange, &S::m2c_format, 0, 1, 0),
      I("VantrixToDxf", "INCLUDE_LIBRARY", 1, Fix::kNonZeroIsOne, &S::m2d_include),
      I("VantrixToDxf", "MERGE_LIBRARY", 1, Fix::kOnlyOne, &S::m2d_merge),
      Case("VantrixToDxf", &S::m2d_case),
      D("VantrixToDxf", "UNIT_IN_DXF", 1000, Fix::kStoredRange, &S::m2d_units, 1.0),
      Case("GdsToVantrix", &S::g2m_case),
      I("GdsToVantrix", "VERSION", 1, Fix::kRange, &S::g2m_version, 0, 1, 1),
      I("GdsToVantrix", "IGNORE_PLEX", 0, Fix::kOnlyOne, &S::g2m_ignore_plex),
      Case("GdsToCif", &S::g2c_case),
      Case("GdsToText", &S::g2x_case),
      Case("CifToVantrix", &S::c2m_case),
      I("CifToVantrix", "CIF_FORMAT", 0, Fix::kRange, &S::c2m_format, 0, 1, 0),
      I("CifToVantrix", "VERSION", 1, Fix::kRange, &S::c2m_version, 0, 1, 1),
      I("CifToVantrix", "CIRCLE_SIZE", 100, Fix::kRange, &S::c2m_circle, 3, 10000, 200),
      I("CifToVantrix", "PATH_TYPE", 0, Fix::kRange, &S::c2m_path_type, 0, 3, 0),
      D("CifToVantrix", "BEGIN_EXTENSION", 0, Fix::kNone, &S::c2m_begin),
      D("CifToVantrix", "END_EXTENSION", 0, Fix::kNone, &S::c2m_end),
      Case("CifToGds", &S::c2g_case),
      I("CifToGds", "CIF_FORMAT", 0, Fix::kRange, &S::c2g_format, 0, 1, 0),
      I("CifToGds", "CIRCLE_SIZE", 100, Fix::kRange, &S::c2g_circle, 3, 10000, 200),
      I("CifToGds", "PATH_TYPE", 0, Fix::kRange, &S::c2g_path_type, 0, 3, 0),
      D("CifToGds", "BEGIN_EXTENSION", 0, Fix::kNone, &S::c2g_begin),
      D("CifToGds", "END_EXTENSION", 0, Fix::kNone, &S::c2g_end),
      Case("DxfToVantrix", &S::d2m_case),
      I("DxfToVantrix", "VERSION", 1, Fix::kRange, &S::d2m_version, 0, 1, 1),
      I("DxfToVantrix", "CIRCLE_SEGMENT", 100, Fix::kRange, &S::d2m_segments, 3, 10000, 200),
      D("DxfToVantrix", "UNIT_IN_DXF", 1000, Fix::kStoredRange, &S::d2m_unit, 1.0),
      I("DxfToVantrix", "ARC_RESOLUTION", 3, Fix::kRange, &S::d2m_arc_resolution, 1, 100, 3),
      I("DxfToVantrix", "LINK_LINE_ARC", 0, Fix::kOnlyOne, &S::d2m_link),
      I("DxfToVantrix", "LINK_POLYLINE", 0, Fix::kOnlyOne, &S::d2m_polylines),
      D("DxfToVantrix", "LINK_TOLERANCE", 1000, Fix::kStoredRange, &S::d2m_tolerance, 0.0),
  };
  return table;
}

platform::CProfile Profile() {
  return platform::CProfile(platform::ProfileRoot::kCurrentUser, platform::kConverterProfileKey);
}

// Saturates instead of casting, so a huge stored number stays out of range for the later fix-up. A
// plain cast could wrap 4294967297 to 1, which would pass as a valid choice.
int ClampToInt(int64_t v) { return v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : int(v); }

}  // namespace

ConverterSettings LoadConverterSettings() {
  const platform::CProfile profile = Profile();
  ConverterSettings s;
  for (const Entry& e : Table()) {
    const int64_t v = profile.GetInt(e.section, e.key, e.stored_default);
    if (e.int_field) s.*e.int_field = ClampToInt(v);
    else s.*e.double_field = double(v) * 0.001;
  }
  s.mode_name = profile.GetString("TRANSLATE", "MODE", "");
  s.left = ClampToInt(profile.GetInt("NormalPosition", "LEFT", 0));
  s.top = ClampToInt(profile.GetInt("NormalPosition", "TOP", 0));
  return s;
}

// Changes the struct in place, and a second pass changes nothing more.
void FixConverterSettings(ConverterSettings* s, bool keep_chopping) {
  for (const Entry& e : Table()) {
    if (keep_chopping && e.int_field == &S::m2g_chopping) continue;
    if (e.double_field) {
      double& v = s->*e.double_field;
      // The check uses the rounded thousandths, the form a save writes, not the raw double. For
      // example, 0.0004 rounds to 0, fails the exclusive lower bound and takes the fallback, while
      // 1000.0 gives 1000000 and is kept.
      const int stored = StoredThousandths(v);
      if (e.fix == Fix::kStoredRange && !(stored > e.low && stored <= e.high)) v = e.fallback;
      continue;
    }
    int& v = s->*e.int_field;
    switch (e.fix) {
      case Fix::kNonZeroIsOne: v = v != 0 ? 1 : 0; break;
      case Fix::kOnlyOne: v = v == 1 ? 1 : 0; break;
      case Fix::kRange:
        if (v < e.low || v > e.high) v = int(e.fallback);
        break;
      default: break;
    }
  }
}

// The caller's struct is fixed too, so after the call it holds the values that were passed to the
// store.
bool SaveConverterSettings(ConverterSettings* s) {
  FixConverterSettings(s);
  platform::CProfile profile = Profile();
  bool ok = profile.WriteString("TRANSLATE", "MODE", s->mode_name);
  // Each write stands before "&& ok", so a failed key does not stop the later ones from being
  // tried, yet the result still ends up false.
  for (const Entry& e : Table())
    ok = profile.WriteInt(e.section, e.key, e.int_field ? s->*e.int_field : StoredThousandths(s->*e.double_field)) && ok;
  ok = profile.WriteInt("NormalPosition", "LEFT", s->left) && ok;
  ok = profile.WriteInt("NormalPosition", "TOP", s->top) && ok;
  return ok;
}

}  // namespace converter
