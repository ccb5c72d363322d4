#pragma once
// The rule file reader. The statement parsers are not built yet: this reads that the deck is there,
// makes the run's work folder afresh, resets the two counts and writes an empty rule report.

namespace engine {

// True when the deck was read without error (and the step list built).
bool ParseRuleFile();

}  // namespace engine
