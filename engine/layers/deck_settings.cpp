/*
 * Hands out references into the current run's deck state, so callers read and change the live
 * settings, not a copy.
 */
#include "engine/layers/deck_settings.h"

#include "engine/layers/run_context.h"

namespace engine {

DeckState& CurrentDeck() { return CurrentRun().deck; }
RuleSettings& CurrentRuleSettings() { return CurrentDeck().Settings; }
ProblemGeometryFlags& CurrentProblemFlags() { return CurrentDeck().ProblemFlags; }
ParsedRuleLists& CurrentParsedLists() { return CurrentDeck().Lists; }
const CellRecord* CurrentRunCell() { return CurrentDeck().RunCell; }

}  // namespace engine
