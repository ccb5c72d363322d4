#pragma once
// One run of the Cadence translator, as its dialog's Translate starts it: the display resource file,
// then the technology file through its reading copy, then the stipple list and the technology file.
// Every line goes to the tables' log; the run ends with the success or the failure banner.

#include <string>

#include "translators/technology/cadence_tables.h"

namespace translators::technology {

struct DovrinPaths {
  std::string cadence_technology;  // input .tf
  std::string display_resource;    // input .drf
  std::string vantrix_technology;  // output .tec
  std::string vantrix_stipple;     // output .lst
};

struct DovrinRunResult {
  bool ran = false;        // false when a path was empty: nothing happened
  bool ok = false;         // the success banner was logged
  std::string copy_path;   // the reading copy that stays after a failed run, if one was made
};

DovrinRunResult RunDovrinTranslation(const DovrinPaths& paths, CCadenceTables& tables);

}  // namespace translators::technology
