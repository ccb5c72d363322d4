#pragma once
// The polygon engines the document's commands share. Every polygon command runs them a few times, many
// per object; kept per thread, their record pools stay warm instead of being allocated afresh for each
// small outline. A caller sets the operator's post mode it needs before each run.

#include "geometry/boolean_engine.h"
#include "geometry/polygon_builder.h"
#include "geometry/polygon_checker.h"

BooleanOperator& ReusedOperator();
PolygonBuilder& ReusedBuilder();
PolygonChecker& ReusedChecker();
