// Placeholder until the TIFF reader lands: there is no file library to silence yet.
#include "im_library.h"

void ImSilenceFileLibraries() {}
