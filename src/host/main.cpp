// The executable: the host's main() with the game's entry.
#include "flow/program.h"
#include "host/desktop/host_main.h"

int main(int argc, char** argv) { return host_main(argc, argv, talmorix_main); }
