// pradexpro: the design rule checker.
#include "engine/app/pradex_app.h"

int main(int argc, char** argv) {
  engine::CPradexApp app;
  return app.InitInstance(argc, argv);
}
