/*
 * Declares the start, stop and version entry points of the font-template, matching and
 * character-reading parts; both initializers take the usable countries as a string.
 */
#pragma once

const char* FontGetVersion(const char** major, const char** minor, const char** build, const char** name);
const char* MatchGetVersion(const char** major, const char** minor, const char** build, const char** name);
int FontInitialize(const char* version, const char* usable_countries);
int FontFinalize();
int FontFreeTemplates();

const char* RcGetVersion(const char** major, const char** minor, const char** build, const char** name);
int RcInitialize(const char* major, const char* minor, const char* usable_countries);
int RcFinalize();
