// tolvanepro: the format converter. With a display it is the conversion dialog; without one it converts
// as its command line says and exits with a status. The argument vector is taken as it is, never joined
// and split again.
#include "converter/app/tolvane_app.h"

int main(int argc, char** argv) { return converter::TolvaneMain(argc, argv); }
