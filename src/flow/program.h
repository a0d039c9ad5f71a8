// The program entry, its start-up and shut-down, and the main loop through the screens.
#pragma once

#include <cstdint>

#include "platform/dos/dos.h"
#include "text/image_loader.h"

extern char program_directory[DOS_PATH_MAX];
extern ImageBlock* character_images;
extern bool skip_title;

char* directory_of(const char* path, char* target);
int talmorix_main(int argc, char** argv);  // the DOS program: its exit status
