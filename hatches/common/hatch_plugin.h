#pragma once
// What each plug-in defines for the exports it is built with (hatch_exports.cpp): its one pattern.

#include "hatches/common/hatch_state.h"

namespace hatch {

const PatternDescriptor& PluginPattern();

}  // namespace hatch
