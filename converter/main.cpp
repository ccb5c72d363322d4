// tolvanepro: the format converter. Its windowless form converts and exits with a status; the argument
// vector is taken as it is, never joined and split again.
#include <cstdio>
#include <string>
#include <vector>

#include "converter/run/batch.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return converter::RunTolvane(args, stderr);
}
