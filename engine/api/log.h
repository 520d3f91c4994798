// The engine log: a plain-text trace switched on through the environment store.
#pragma once

#include "korvane.h"

constexpr int kKorvaneLogNameSize = 500;

void KorvaneLogFileName(char* buffer);
void KorvaneLogPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
int KorvaneLogEnabled(int level, int test_level);
void KorvaneLogEnter(const char* name);
void KorvaneLogMessage(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
void KorvaneLogLeave(int level, KorvaneReturnCode code, const char* name);
KorvaneReturnCode KorvaneLogStart();
void KorvaneLogEnvironment();
