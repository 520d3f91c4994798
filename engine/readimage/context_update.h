// Builds, refreshes or keeps the recognition context cached in a settings handle.
#pragma once

#include "korvane.h"

// KORVANE_RETURN_OK, or KORVANE_RETURN_OUT_OF_MEMORY with the old context kept (still not valid).
KorvaneReturnCode KorvaneUpdateRecognitionContext(KorvaneSettings settings);
