// marlox_batch: the technology editor's headless form (see batch_run.h).
#include <clocale>
#include <iostream>

#include "technology_editor/tools/batch_run.h"

int main(int argc, char** argv) {
  std::setlocale(LC_NUMERIC, "C");
  std::vector<std::string> args(argv + 1, argv + argc);
  return RunMarloxBatch(args, std::cout);
}
