#pragma once

const char* PreprocGetVersion(const char** major, const char** minor, const char** build, const char** name);
void PreprocInitialize();
void PreprocFinalize();

const char* NeuralGetVersion(const char** major, const char** minor, const char** build, const char** name);
int NeuralInitialize(const char* version, const char* usable_countries);
void NeuralFinalize();
