#pragma once
// The body of a run once the deck is compiled. The run steps are not built yet.

namespace engine {

bool RunFlow();

}  // namespace engine
