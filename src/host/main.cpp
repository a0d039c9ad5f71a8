// The executable: the host's main() with the game's entry, its window loaded from the window
// module only when a run opens one, so that a run without a window never maps SDL.
#include "flow/program.h"
#include "host/desktop/host_main.h"

int main(int argc, char** argv) { return host_main(argc, argv, talmorix_main, run_window_module); }
