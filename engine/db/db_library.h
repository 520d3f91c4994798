/*
 * Declares the start, stop and key-character checks of the plate database.
 */
#pragma once

int DbInitialize(const char* version);
int DbFinalize();
int DbIsInitialized();
int DbKeyCharAllowed(unsigned char c);
