// brenmopro: the extractor and electrical rule checker.
#include "extractor/brenmo_app.h"

int main(int argc, char** argv) {
  extractor::CBrenmoApp app;
  return app.InitInstance(argc, argv);
}
