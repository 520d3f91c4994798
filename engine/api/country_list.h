#pragma once

#include "korvane.h"

int KorvaneCheckCountryList(const char* text);
// A new text (caller frees) of the expanded, sorted, duplicate-free codes joined by ','.
KorvaneReturnCode KorvaneExpandCountryList(const char* text, char** expanded);
