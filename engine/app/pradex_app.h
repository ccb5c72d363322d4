#pragma once
// The checker program: without a display the windowless run (batch_run.h); with one, the main dialog
// filled from the command line and the stored settings.

namespace engine {

class CPradexApp {
 public:
  // The exit status of the program.
  int InitInstance(int argc, char** argv);
};

}  // namespace engine
