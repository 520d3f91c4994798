#pragma once

const char* SyntaxGetVersion(const char** major, const char** minor, const char** build, const char** name);
// 0; -16 version refused; -7 the country list cannot be copied.
int SyntaxInitialize(const char* version, const char* usable_countries);
void SyntaxFinalize();
int SyntaxIsInitialized();
