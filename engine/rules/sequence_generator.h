#pragma once
// Turns a clean deck into the run's step list (step_list.h): the identified-text layers, the layer
// operations in statement order with the connectivity at the last CONNECT, the design-rule groups, then
// the device and ERC tail; then lists the whole sequence in the run log. Runs once per run, after a clean
// parse.

#include "engine/layers/rule_records.h"

namespace engine {

// False when a payload could not be allocated (the run is marked failed) or when an invented work name
// took the name of another layer (a deck error, logged); the run then executes nothing.
bool GenerateCommandSequence();
// The step list without its listing (sequence_listing.h lists it).
bool BuildCommandSequence();

// The parts of the sequence, each appending its payloads (connect_generator.h has the connectivity,
// device and ERC parts). False after a failed allocation.
bool GenerateIdLabelSteps();
bool GenerateIdTextSteps();
bool GenerateOperationSteps(const RuleOperation& operation);
bool GenerateDrcGroupSteps(const RuleCheckRecord* first);

}  // namespace engine
