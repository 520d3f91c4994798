#include "neural_library.h"

#include "../api/version_info.h"

namespace {
constexpr KvVersion kPreprocVersion = {"1", "0", "6", "no information available",
                                       "1.0.6 (built on Apr  9 2009 11:39:21)"};
constexpr KvVersion kNeuralVersion = {"2", "0", "11", "Neural 2.0.11: neural model",
                                      "2.0.11 (built on Apr  9 2009 12:44:31)"};
int g_neural_initialized = 0;
}  // namespace

const char* PreprocGetVersion(const char** major, const char** minor, const char** build, const char** name) {
  return KvVersionInfo(kPreprocVersion, major, minor, build, name);
}

void PreprocInitialize() {}
void PreprocFinalize() {}

const char* NeuralGetVersion(const char** major, const char** minor, const char** build, const char** name) {
  return KvVersionInfo(kNeuralVersion, major, minor, build, name);
}

int NeuralInitialize(const char* version, const char*) {
  if (g_neural_initialized) return 0;
  if (!KvVersionAgrees(version, "2.0.11")) return 4;
  g_neural_initialized = 1;
  return 0;
}

void NeuralFinalize() { g_neural_initialized = 0; }
