/* A small country module for the loader tests. One source, built once per way a
 * module can behave: FIXTURE_CODE names it, the other macros pick its faults. */
#include <stddef.h>
#include <string.h>

#include "cm_abi.h"

#define CAT3(a, b, c) a##b##c
#define NAME(fn, code) CAT3(Cm, fn, code)
#define ENTRY(fn) NAME(fn, FIXTURE_SUFFIX)

#ifndef FIXTURE_VERSION
#define FIXTURE_VERSION "5.0.0"
#endif

static int g_initialized;

/* A 2 x 3 grey picture (bytes 0..5) and a 1 x 2 colour one. */
static const CmPlateImage kGrey = {2, 3, 0, "AAECAwQF"};
static const CmPlateImage kColour = {1, 2, 1, "CgsUFR4f"};
static const CmPlateStyle kStyles[] = {
    {"P1", "fixture one-row style", FIXTURE_CODE_TEXT, "NORMAL", "FX", {&kGrey, NULL, NULL}, "BLACK", "WHITE",
     "LL DDD", "FRONT_AND_REAR", 520, 110, 1, 0},
    {"P2", "fixture two-row style", FIXTURE_CODE_TEXT, "NORMAL", "FX", {&kColour, &kGrey, NULL}, "BLACK", "YELLOW",
     "LL/DDD", "REAR", 340, 200, 2, 0},
};
static const CmSeriesEntry kSeries[] = {{"NORMAL", "normal series"}};
static const CmFontEntry kFonts[] = {{"FX", "fixture font"}};
static const CmCountryInfo kCountry = {"Fixture country " FIXTURE_CODE_TEXT, FIXTURE_CODE_TEXT, "FX-" FIXTURE_CODE_TEXT,
                                       1, kSeries, 1, kFonts, 2, kStyles};
static const CmModelSet kModels = {&kCountry, NULL, NULL, NULL, NULL};

KORVANE_CM_EXPORT int ENTRY(Finalize)(const char* text) {
  (void)text;
  g_initialized = 0;
  return 0;
}

#ifdef FIXTURE_OLD_INTERFACE
/* The older three-argument form; the first four-argument call sees its out slots shifted. */
KORVANE_CM_EXPORT int ENTRY(Initialize)(const char* version, const char** out_version, const CmModelSet** out_models) {
  (void)version;
  if (g_initialized) return 0;
  *out_version = FIXTURE_VERSION;
  if (out_models) *out_models = NULL;
  g_initialized = 1;
  /* Only the second call (after Finalize) gets real out slots. */
  static int calls;
  if (++calls >= 2) *out_models = &kModels;
  return 0;
}
#else
KORVANE_CM_EXPORT int ENTRY(Initialize)(const char* version, const CmEngineCallbacks* callbacks,
                                        const char** out_version, const CmModelSet** out_models) {
  (void)callbacks;
  if (!version || strcmp(version, KORVANE_CM_INTERFACE_VERSION) != 0) return 1;
#ifdef FIXTURE_INIT_FAILS
  return 3;
#endif
  if (g_initialized) return 0;
  *out_version = FIXTURE_VERSION;
  *out_models = &kModels;
  g_initialized = 1;
  return 0;
}
#endif

#ifndef FIXTURE_NO_VERSION_ENTRY
KORVANE_CM_EXPORT const char* ENTRY(GetVersion)(const char** major, const char** minor, const char** build,
                                                const char** description) {
  if (major) *major = "1";
  if (minor) *minor = "2";
  if (build) *build = "3";
  if (description) *description = "fixture module";
  return "1.2.3 (built on Dec 19 2026 10:00:00)";
}
#endif

#ifdef FIXTURE_LOCALIZED
/* Maps 'a' to U+0101 to show the module's answer is used. */
KORVANE_CM_EXPORT int ENTRY(GetLocalizedChar)(uint8_t character, uint16_t* out) {
  if (!out) return 2;
  *out = character == 'a' ? 0x0101 : character;
  return 0;
}
#endif

#ifdef FIXTURE_CHECKINIT_REFUSES
int g_checkinit_calls;
KORVANE_CM_EXPORT int ModuleCheckInit(void) { return ++g_checkinit_calls, 1; }
#endif

#ifdef FIXTURE_COUNTS_UNLOAD
KORVANE_CM_EXPORT int g_fixture_unloads;
KORVANE_CM_EXPORT void ModuleUnload(void) { ++g_fixture_unloads; }
#endif
