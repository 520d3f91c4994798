#pragma once

#include "../os/os.h"

const char* ImGetVersion(const char** major, const char** minor, const char** build, const char** name);
int ImInitialize(const char* version);
int ImFinalize();
int ImIsInitialized();

// Guards every image file load and save.
extern OsMutex g_im_file_mutex;

// Turns off the file libraries' own warning and error output (defined with the file readers).
void ImSilenceFileLibraries();
