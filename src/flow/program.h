// The program entry, its start-up and shut-down, and the main loop through the screens.
#pragma once

#include <cstdint>

#include "text/image_loader.h"

extern ImageBlock* character_images;
extern bool skip_title;

int talmorix_main(int argc, char** argv);  // the DOS program: its exit status
