#pragma once

#include "../os/os.h"

const char* RwGetVersion(const char** major, const char** minor, const char** build, const char** name);
int RwInitialize(const char* version);
int RwFinalize();
int RwIsInitialized();

// Guards every file read of the token library.
extern OsMutex g_rw_file_mutex;
