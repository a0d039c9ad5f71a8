// The program entry, its start-up and shut-down, and the main loop through the screens.
#pragma once

#include <cstdint>

#include "text/image_loader.h"

extern ImageBlock* character_images;
extern bool skip_title;

int talmorix_main(int argc, char** argv);  // the DOS program: its exit status

// The two ends of the program, in their fixed orders, for whoever runs a screen of the game
// on its own: start_up ends the process (status 1, with its message) on a failure.
void start_up(int argc, char** argv);
void shut_down();
