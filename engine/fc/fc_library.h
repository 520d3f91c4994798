/*
 * Declares the version query and the version-checked start-up.
 */
#pragma once

const char* FcGetVersion(const char** major, const char** minor, const char** build, const char** name);
int FcInitialize(const char* major, const char* minor);
