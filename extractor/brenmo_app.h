#pragma once
// The extractor program: without a display the windowless run (batch_extract.h); with one, the main
// dialog filled from the command line and the stored settings.

namespace extractor {

class CBrenmoApp {
 public:
  // The exit status of the program.
  int InitInstance(int argc, char** argv);
};

}  // namespace extractor
