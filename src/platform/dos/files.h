// The files of the running program, as the DOS file handles hold them.
#pragma once

// Every open file closed; a file being written is discarded, its old contents kept.
void files_close_all();
