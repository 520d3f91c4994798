/*
 * Ties the loader to the registry: the loader fills a CountryEntry per module, hands it over
 * through CsInsertEntry, and sets the initialised flag once the list is done, because the record
 * queries refuse to answer before that.
 */
#pragma once

#include "cs.h"

typedef int (*JpGetVersionFunction)(const char**, const char**, const char**, const char**);
typedef int (*JpInitializeFunction)(const char* version, const char** out_version);
typedef int (*JpFinalizeFunction)();
typedef int (*JpCharacterReconfirmFunction)();

struct JpModule {
  ModuleRecord* record;
  JpGetVersionFunction get_version;
  JpInitializeFunction initialize;
  JpFinalizeFunction finalize;
  JpCharacterReconfirmFunction reconfirm;
};

struct CountryEntry {
  CountryEntry* self;
  ModuleRecord* module;
  char* code;
  char* display_name;
  CmInitializeFunction initialize;
  CmGetVersionFunction get_version;
  CmGetLocalizedCharFunction get_localized_char;
  const CmModelSet* models;
  int32_t style_count;
  ImageArray* pictures[3];
  // The entry owns these two arrays, but the strings they point to belong to the module's own
  // records.
  const char** descriptions;
  const char** syntaxes;
  JpModule* companion;
};

// Inserts in code order; 211 for a code already present, 4 no memory.
int CsInsertEntry(CountryEntry* entry);
void CsFreeEntry(CountryEntry* entry);
void CsResetRegistry();
void CsSetInitialized(int value);
int CsEntryCount();
CountryEntry* CsEntryAt(int index);
