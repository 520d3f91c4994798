#pragma once

#include "korvane.h"

int KorvaneReportProgress(const char* format, ...) __attribute__((format(printf, 1, 2)));
const char* KorvaneGetAvailableCountries();
int KorvaneIsLoadedCountry(int32_t registry_index);
// Every installed country module, as a country list (the codes of the module files beside the engine).
char* KorvaneInstalledCountryList();
