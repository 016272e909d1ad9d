// What a file that ought to be a regular one is instead, for the refusal that names it.
#pragma once
#include <sys/stat.h>

// "a directory", "a FIFO", "a socket", "a device", "a symbolic link", or "not a regular file".
const char* filekind(mode_t mode);
