#include "engine/rules/run_flow.h"

#include "engine/layers/run_messages.h"

namespace engine {

bool RunFlow() {
  LogRunMessage(">> RUNNING THE STEPS: THE RUN FLOW IS NOT BUILT YET.");
  return true;
}

}  // namespace engine
