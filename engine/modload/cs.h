// The country registry and the country-module loader ("cs library").
#pragma once

#include <cstddef>
#include <cstdint>

#include "../image/image_array.h"
#include "../os/os.h"
#include "cm_abi.h"

const char* CsGetVersion(const char** major, const char** minor, const char** build, const char** name);

typedef int (*CsProgress)(const char* format, ...);
int CsInitialize(const char* version, const char* country_list, CsProgress progress);
int CsFinalize();
int CsIsInitialized();

// Queries: 1 not initialised, 3 null argument, 5 unknown code (more codes per query).
int CsCountryIndex(const char* code, int32_t* index);
int CsCountryCode(int32_t index, const char** code);
int CsCountryName(int32_t index, const char** name);
int CsGetLoadedCountries(const char** joined, int32_t* count);
int CsGetModuleVersion(const char* code, CmGetVersionFunction* entry);
int CsGetCountryInfo(const char* code, const CmCountryInfo** record);
int CsGetSyntaxModel(const char* code, const CmSyntaxModel** record);
int CsGetFontModel(const char* code, const CmFontModel** record);
int CsGetNeuralModel(const char* code, const CmNeuralModel** record);
int CsGetReadcharModel(const char* code, const CmReadcharModel** record);
int CsGetPlateStyles(const char* code, const ImageArray** pictures1, const ImageArray** pictures2,
                     const ImageArray** pictures3, const char* const** descriptions, const char* const** syntaxes,
                     int32_t* count);
int CsGetModulePath(const char* code, char* buffer, size_t size);
int CsGetLocalizedChar(const char* code, uint8_t character, uint16_t* out);

// Exposed for the registry's own tests.
int CsValidCode(const char* code);
ImageArray CsUnpackPlateImage(const CmPlateImage* picture);

// The folder the engine loads its modules from (the engine library's own folder).
const char* CsModuleFolder();
// Points the loader at another folder (tests that link the engine statically).
void CsSetModuleFolder(const char* folder);
